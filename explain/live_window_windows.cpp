#include "live_window.h"

#include "jumptask/handles.h"
#include "jumptask/protocol.h"

#include <windows.h>

#include <cstdint>
#include <limits>

namespace jumptask {
namespace {

std::u16string TextOf(const wchar_t* text, std::size_t length) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return {reinterpret_cast<const char16_t*>(text), length};
}

// The mandatory integrity level of a process's token, its last sub-authority.
std::optional<std::uint32_t> IntegrityOf(HANDLE process) {
    UniqueHandle token;
    if (OpenProcessToken(process, TOKEN_QUERY, token.put()) == FALSE) {
        return std::nullopt;
    }
    alignas(TOKEN_MANDATORY_LABEL) unsigned char buffer[128];
    DWORD length = 0;
    std::optional<std::uint32_t> level;
    if (GetTokenInformation(token.get(), TokenIntegrityLevel, buffer, sizeof buffer, &length) != FALSE) {
        const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
        const UCHAR count = *GetSidSubAuthorityCount(sid);
        if (count > 0) {
            level = static_cast<std::uint32_t>(*GetSidSubAuthority(sid, count - 1u));
        }
    }
    return level;
}

std::u16string ExecutableName(HANDLE process) {
    wchar_t path[MAX_PATH * 4];
    DWORD length = static_cast<DWORD>(std::size(path));
    if (QueryFullProcessImageNameW(process, 0, path, &length) == FALSE) {
        return {};
    }
    std::size_t name = length;
    while (name > 0 && path[name - 1] != L'\\' && path[name - 1] != L'/') {
        --name;
    }
    return TextOf(path + name, length - name);
}

// Sends `message` and waits at most windowAnswerMilliseconds for the window's thread (none at all for
// a thread the platform already takes for hung); the answer, or nothing.
std::optional<DWORD_PTR> Ask(HWND window, UINT message, WPARAM question, UINT flags) {
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, message, question, 0, flags, windowAnswerMilliseconds, &answer) == 0) {
        return std::nullopt;
    }
    return answer;
}

// Whether the window's thread answers a message that asks nothing: it runs its message loop now.
// Unknown when the platform does not let this process ask (a window above its integrity level).
std::optional<bool> AnswersNow(HWND window) {
    SetLastError(ERROR_SUCCESS);
    if (Ask(window, WM_NULL, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK)) {
        return true;
    }
    if (GetLastError() == ERROR_ACCESS_DENIED) {
        return std::nullopt;
    }
    return false;
}

// A count as the receiver answers it; a larger answer than a count can be reads as the largest.
std::uint32_t CountOf(DWORD_PTR answer) {
    constexpr DWORD_PTR largest = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(answer < largest ? answer : largest);
}

// Asks the window the receiver query: a receiver of the owner's library answers with its version,
// then its counts; any other window answers 0, and the check keeps none.
void AskAsReceiver(HWND window, WindowCheck& check) {
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    const UINT query = RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(receiverQueryMessageName));
    if (query == 0) {
        return;
    }
    const auto ask = [&](ReceiverQuery question) {
        return Ask(window, query, static_cast<WPARAM>(question), SMTO_ABORTIFHUNG | SMTO_BLOCK);
    };
    const std::optional<DWORD_PTR> version = ask(ReceiverQuery::version);
    if (!version || *version != receiverQueryVersion) {
        return;
    }
    const std::optional<DWORD_PTR> waiting = ask(ReceiverQuery::waitingTasks);
    const std::optional<DWORD_PTR> oldest = ask(ReceiverQuery::oldestWaitMilliseconds);
    if (waiting && oldest) {
        check.waitingTasks = CountOf(*waiting);
        check.oldestWaitMilliseconds = CountOf(*oldest);
    }
    // Kept only when it names one of the deliveries: 0 is a receiver that does not say.
    const std::optional<DWORD_PTR> delivery = ask(ReceiverQuery::delivery);
    if (delivery && (*delivery == static_cast<DWORD_PTR>(Delivery::callback) ||
                     *delivery == static_cast<DWORD_PTR>(Delivery::queue))) {
        check.delivery = static_cast<Delivery>(*delivery);
    }
}

WindowKind KindOf(HWND window) {
    if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0) {
        return WindowKind::child;
    }
    // A message-only window's parent is the message window, not the desktop.
    const HWND parent = GetAncestor(window, GA_PARENT);
    return parent == nullptr || parent == GetDesktopWindow() ? WindowKind::topLevel : WindowKind::messageOnly;
}

} // namespace

WindowCheck InspectWindow(std::uint32_t value) {
    WindowCheck check;
    check.looked = true;
    check.explainerIntegrity = IntegrityOf(GetCurrentProcess());
    const auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
    DWORD process = 0;
    if (IsWindow(window) == FALSE || GetWindowThreadProcessId(window, &process) == 0) {
        return check;
    }
    check.exists = true;
    check.processId = process;
    wchar_t className[256];
    const int length = GetClassNameW(window, className, static_cast<int>(std::size(className)));
    check.className = TextOf(className, length > 0 ? static_cast<std::size_t>(length) : 0);
    check.kind = KindOf(window);
    // IsHungAppWindow takes a thread for hung only after it has looked at no message for five seconds:
    // the window itself is asked instead, and a thread that has stopped since is told at once.
    check.answers = AnswersNow(window);
    if (check.answers == true) {
        AskAsReceiver(window, check);
    }
    if (const UniqueHandle owner{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process)}) {
        check.executable = ExecutableName(owner.get());
        check.integrity = IntegrityOf(owner.get());
    }
    return check;
}

} // namespace jumptask
