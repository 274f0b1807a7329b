#include "live_window.h"

#include <windows.h>

#include <cstdint>

namespace jumptask {
namespace {

std::u16string TextOf(const wchar_t* text, std::size_t length) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return {reinterpret_cast<const char16_t*>(text), length};
}

// The mandatory integrity level of a process's token, its last sub-authority.
std::optional<std::uint32_t> IntegrityOf(HANDLE process) {
    HANDLE token = nullptr;
    if (OpenProcessToken(process, TOKEN_QUERY, &token) == FALSE) {
        return std::nullopt;
    }
    alignas(TOKEN_MANDATORY_LABEL) unsigned char buffer[128];
    DWORD length = 0;
    std::optional<std::uint32_t> level;
    if (GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &length) != FALSE) {
        const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
        const UCHAR count = *GetSidSubAuthorityCount(sid);
        if (count > 0) {
            level = static_cast<std::uint32_t>(*GetSidSubAuthority(sid, count - 1u));
        }
    }
    CloseHandle(token);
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
    check.answers = IsHungAppWindow(window) == FALSE;
    if (const HANDLE owner = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process)) {
        check.executable = ExecutableName(owner);
        check.integrity = IntegrityOf(owner);
        CloseHandle(owner);
    }
    return check;
}

} // namespace jumptask
