// The receiver's own thread and its two windows. Any program of the user can send any message to
// either window, or post any to the thread. So the windows act only on what the receiver itself does:
// they are destroyed only by the receiver (a flag only it sets lets the destruction through); the
// thread ends only on its own stop event (never on a WM_QUIT, never on a failing GetMessage); and its
// loop dispatches nothing that is not its windows' own: a message posted to the thread itself, or a
// WM_TIMER naming a procedure (which DispatchMessageW would call, under Wine whoever posted it), is
// passed over. Everything here answers at once and runs nothing of the application's.
#include "receiver_window.h"
#include "failure.h"
#include "instances.h"
#include "receiver_closing.h"
#include "receiver_queue.h"
#include "second_start.h"

#include <cwchar>
#include <iterator>
#include <new>
#include <optional>
#include <string>

namespace jumptask {
namespace {

using State = ReceiverState;

constexpr wchar_t sessionClass[] = L"jumptask.session";

// The most messages handled between two looks at the stop event, so that a flood delays no stop.
constexpr int messagesPerLook = 64;

State* StateOf(HWND window) noexcept {
    return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

UINT QueryMessage() noexcept {
    static const UINT message = RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(receiverQueryMessageName));
    return message;
}

// The answers to the explainer's questions (<jumptask/protocol.h>).
LRESULT Answer(State& state, WPARAM question) noexcept {
    switch (static_cast<ReceiverQuery>(question)) {
    case ReceiverQuery::version:
        return receiverQueryVersion;
    case ReceiverQuery::waitingTasks:
        return static_cast<LRESULT>(CountWaiting(state).waiting);
    case ReceiverQuery::oldestWaitMilliseconds:
        return static_cast<LRESULT>(CountWaiting(state).oldestWaitMilliseconds);
    case ReceiverQuery::delivery:
        return static_cast<LRESULT>(state.delivery);
    }
    return 0;
}

// Queues a relay's task; false declines it.
bool TakeTask(State& state, std::uint32_t task) noexcept {
    WaitingItem item;
    item.task = task;
    return QueueItem(state, std::move(item));
}

// Whether the message is a second start's record (its wParam and data not yet looked at).
bool IsSecondStart(UINT message, LPARAM lParam) noexcept {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    return message == WM_COPYDATA && data != nullptr && SecondStartMessage() != 0 &&
           data->dwData == SecondStartMessage();
}

// Whether a record reached this thread in time for its answer to reach the start: its wParam is the
// tick count past which the start stops waiting (it wraps; so does this difference).
bool InTime(WPARAM answerBy) noexcept {
    const std::uint32_t left = static_cast<std::uint32_t>(answerBy) - GetTickCount();
    return left >= secondStartLeastAnswerMilliseconds && left < 0x8000'0000u;
}

// The record's texts as the application gets them.
std::unique_ptr<QueuedSecondStart> Copied(const SecondStartRecord& record, std::uint32_t ticket) {
    auto queued = std::make_unique<QueuedSecondStart>();
    queued->start.arguments.reserve(record.arguments.size());
    for (const std::u16string& argument : record.arguments) {
        queued->start.arguments.emplace_back(argument.begin(), argument.end());
    }
    queued->start.workingDirectory.assign(record.workingDirectory.begin(), record.workingDirectory.end());
    queued->start.data = record.data;
    queued->start.process = record.process;
    queued->ticket = ticket;
    return queued;
}

// Queues another start's command line: its ticket, secondStartClosing, or secondStartRefused for a record
// that is malformed, too late, this process's own, a receiver that takes no second starts or holds
// maximumWaitingSecondStarts already (the exchange's bound).
LRESULT TakeSecondStart(State& state, WPARAM answerBy, LPARAM lParam) noexcept {
    const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::optional<SecondStartRecord> record = ReadSecondStartRecord(data.lpData, data.cbData);
    if (!record || !state.takesSecondStarts || !InTime(answerBy) || record->process == GetCurrentProcessId()) {
        return secondStartRefused;
    }
    {
        const std::lock_guard lock{state.queueMutex};
        if (state.closing) {
            return secondStartClosing;
        }
    }
    const std::uint32_t ticket = state.exchange.Register(GetTickCount64());
    if (ticket == 0) {
        const std::lock_guard lock{state.queueMutex};
        return state.closing ? secondStartClosing : secondStartRefused; // closing began meanwhile, or full
    }
    WaitingItem item;
    item.kind = ReceivedKind::secondStart;
    try {
        item.secondStart = Copied(*record, ticket);
    } catch (const std::bad_alloc&) {
        state.exchange.Forget(ticket);
        return secondStartRefused;
    }
    if (QueueItem(state, std::move(item))) {
        return static_cast<LRESULT>(ticket);
    }
    state.exchange.Forget(ticket);
    const std::lock_guard lock{state.queueMutex};
    return state.closing ? secondStartClosing : secondStartRefused;
}

// A start's question about its ticket (wParam), ask or withdraw (lParam).
LRESULT AnswerSecondStart(State& state, WPARAM ticket, LPARAM question) noexcept {
    if (ticket > 0xFFFF'FFFFu || (question != static_cast<LPARAM>(SecondStartQuestion::ask) &&
                                  question != static_cast<LPARAM>(SecondStartQuestion::withdraw))) {
        return static_cast<LRESULT>(SecondStartState::unknown);
    }
    return static_cast<LRESULT>(state.exchange.Answer(
        static_cast<std::uint32_t>(ticket), static_cast<SecondStartQuestion>(question), GetTickCount64()));
}

// Only the receiver destroys its windows; a WM_CLOSE, WM_DESTROY or WM_NCDESTROY from anyone else
// does nothing.
bool ForeignDestruction(const State& state, UINT message) noexcept {
    return (message == WM_CLOSE || message == WM_DESTROY || message == WM_NCDESTROY) && !state.destroyingWindows;
}

LRESULT CALLBACK ReceiverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State* state = StateOf(window);
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (const std::optional<std::uint32_t> task = ReadJumpTask(message, wParam, lParam)) {
        return TakeTask(*state, *task) ? TRUE : FALSE;
    }
    if (IsSecondStart(message, lParam)) {
        return TakeSecondStart(*state, wParam, lParam);
    }
    if (message == SecondStartAskMessage() && message != 0) {
        return AnswerSecondStart(*state, wParam, lParam);
    }
    if (message == RepublishMessage()) {
        return AnswerRepublish(*state);
    }
    if (message == QueryMessage() && message != 0) {
        return Answer(*state, wParam);
    }
    if (ForeignDestruction(*state, message)) {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK SessionProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State* state = StateOf(window);
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        OnSessionEnd(*state, wParam != FALSE);
        return 0;
    default:
        if (ForeignDestruction(*state, message)) {
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterClassOf(const wchar_t* name, WNDPROC procedure) noexcept {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The receiver's thread's two windows, destroyed with it, session window first.
struct ThreadWindows {
    UniqueWindow window;
    UniqueWindow session;
};

// Both windows, or the step that failed; on the receiver's thread.
Failure MakeWindows(State& state, ThreadWindows& made) noexcept {
    std::wstring title;
    try {
        title = InstanceTitle(state.appUserModelId.c_str());
    } catch (const std::bad_alloc&) {
        return Fail(Step::startThread, E_OUTOFMEMORY);
    }
    if (RegisterClassOf(receiverClass, ReceiverProcedure)) {
        made.window.reset(CreateWindowExW(
            0, receiverClass, title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr));
    }
    if (!made.window) {
        return Fail(Step::startThread, LastErrorResult());
    }
    SetWindowLongPtrW(made.window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    if (RegisterClassOf(sessionClass, SessionProcedure)) {
        // Top-level and never shown: only top-level windows hear of the end of the session.
        made.session.reset(CreateWindowExW(WS_EX_TOOLWINDOW,
                                           sessionClass,
                                           title.c_str(),
                                           WS_POPUP,
                                           0,
                                           0,
                                           0,
                                           0,
                                           nullptr,
                                           nullptr,
                                           GetModuleHandleW(nullptr),
                                           nullptr));
    }
    if (!made.session) {
        return Fail(Step::createSessionWindow, LastErrorResult());
    }
    SetWindowLongPtrW(made.session.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    // An elevated application's window takes the relay's message, another instance's request, a start's
    // question and the explainer's question. Refused, the window takes only what a program of its own
    // level sends (the status does not say so).
    static_cast<void>(AllowJumpTaskMessages(made.window.get()));
    ChangeWindowMessageFilterEx(made.window.get(), RepublishMessage(), MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(made.window.get(), SecondStartAskMessage(), MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(made.window.get(), QueryMessage(), MSGFLT_ALLOW, nullptr);
    return {};
}

// Handles what waits, at most messagesPerLook messages. PeekMessageW, not GetMessageW: under Wine a
// WM_COPYDATA too large to deliver makes GetMessageW return a negative value, and a WM_QUIT anyone posts
// is passed over here with every other message posted to the thread itself.
void HandleMessages() noexcept {
    MSG message;
    for (int count = 0; count < messagesPerLook && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE; ++count) {
        if (message.hwnd != nullptr && !NamesTimerProcedure(message)) {
            DispatchMessageW(&message);
        }
    }
}

DWORD WINAPI ReceiverThread(void* parameter) {
    State& state = *static_cast<State*>(parameter);
    ThreadWindows windows;
    state.threadFailure = MakeWindows(state, windows);
    if (!Succeeded(state.threadFailure)) {
        SetEvent(state.ready.get());
        return 1;
    }
    state.window = windows.window.get();
    state.sessionWindow = windows.session.get();
    state.windowThread = GetCurrentThreadId();
    SetEvent(state.ready.get());
    // Ends on the stop event alone.
    const HANDLE stop = state.stop.get();
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &stop, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) {
            break;
        }
        HandleMessages();
    }
    return 0;
}

} // namespace

Failure StartWindowThread(State& state) noexcept {
    state.ready.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    state.stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!state.ready || !state.stop) {
        return Fail(Step::startThread, LastErrorResult());
    }
    state.thread.reset(CreateThread(nullptr, 0, ReceiverThread, &state, 0, nullptr));
    if (!state.thread) {
        return Fail(Step::startThread, LastErrorResult());
    }
    WaitForSingleObject(state.ready.get(), INFINITE);
    if (!Succeeded(state.threadFailure)) {
        WaitForSingleObject(state.thread.get(), INFINITE);
        return state.threadFailure;
    }
    return {};
}

void StopWindowThread(State& state) noexcept {
    if (!state.thread) {
        return;
    }
    state.destroyingWindows = true;
    SetEvent(state.stop.get());
    WaitForSingleObject(state.thread.get(), INFINITE);
}

bool WindowsLost(const State& state) noexcept {
    if (state.destroyingWindows) {
        return false;
    }
    return GetWindowThreadProcessId(state.window, nullptr) != state.windowThread ||
           GetWindowThreadProcessId(state.sessionWindow, nullptr) != state.windowThread ||
           WaitForSingleObject(state.thread.get(), 0) != WAIT_TIMEOUT ||
           (state.delivery == Delivery::callback &&
            GetWindowThreadProcessId(state.deliveryWindow.get(), nullptr) != state.creatingThread);
}

} // namespace jumptask
