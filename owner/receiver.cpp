// The receiver: the message-only window on a thread of its own, the queue, the hand-over to the
// creating thread, and the list's life across instances.
#include "failure.h"
#include "jumptask/receiver.h"
#include "instances.h"
#include "jumptask/com.h"
#include "jumptask/startup.h"
#include "jumptask/sys/shell.h"
#include "list_copy.h"

#include <atomic>
#include <cwchar>
#include <deque>
#include <mutex>
#include <optional>

namespace jumptask {

struct ReceiverState {
    std::wstring appUserModelId;
    TaskCallback callback = nullptr;
    void* context = nullptr;
    std::uint32_t handOverMilliseconds = 0;
    ShellServices services;
    std::unique_ptr<JumpListCopy> list; // none: nothing to publish

    Failure status;
    bool ownsProcessSlot = false;
    InstanceMark mark;
    HWND sessionWindow = nullptr; // hidden, top-level, on the creating thread
    HWND window = nullptr;        // message-only, on the receiver's own thread
    HANDLE thread = nullptr;
    HANDLE ready = nullptr;
    HRESULT threadError = S_OK;

    // Shared with the receiver's own thread.
    std::atomic<bool> closing{false};
    std::atomic<bool> wakePending{false};
    std::mutex queueMutex;
    std::deque<std::uint32_t> queue;

    // The creating thread's alone.
    bool draining = false;
    bool* alive = nullptr; // while a callback runs: cleared when the receiver goes meanwhile
    JumpListResult lastPublication;
    std::optional<CloseResult> closed;
};

namespace {

using State = ReceiverState;

constexpr wchar_t sessionClass[] = L"jumptask.session";
// Posted to the session window, which is this library's own, so that private message numbers do.
constexpr UINT wakeMessage = WM_APP + 1;      // tasks wait in the queue
constexpr UINT republishMessage = WM_APP + 2; // another instance closed and asked for this list

// One receiver per process: it answers for the process's instance.
std::atomic<bool> receiverInProcess{false};

State* StateOf(HWND window) noexcept {
    return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

Failure Failed(Step step, HRESULT error) noexcept {
    return Fail(step, error);
}

HRESULT LastError() noexcept {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error == ERROR_SUCCESS ? ERROR_INVALID_FUNCTION : error);
}

CloseResult CloseReceiver(State& state) noexcept;

JumpListResult Publish(State& state, JumpListForm form) noexcept {
    JumpListResult result = PublishJumpList(state.list->List(), form, state.window, state.services);
    if (form == JumpListForm::relay) {
        state.lastPublication = result;
    }
    return result;
}

// The callbacks for the tasks in the queue, one at a time, in their order.
void Drain(State& state) noexcept {
    if (state.draining) {
        return; // a callback's own message loop: the running drain takes the task next
    }
    state.draining = true;
    bool alive = true;
    state.alive = &alive;
    while (!state.closing) {
        // Cleared before the queue is looked at, so that a task queued from now on posts a new wake.
        state.wakePending = false;
        std::uint32_t task = 0;
        {
            const std::lock_guard lock{state.queueMutex};
            if (state.queue.empty()) {
                break;
            }
            task = state.queue.front();
            state.queue.pop_front();
        }
        state.callback(task, state.context);
        if (!alive) {
            return; // the callback destroyed the receiver
        }
    }
    state.alive = nullptr;
    state.draining = false;
}

LRESULT CALLBACK SessionProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State* state = StateOf(window);
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
    case wakeMessage:
        Drain(*state);
        return 0;
    case republishMessage:
        if (!state->closing && state->list) {
            Publish(*state, JumpListForm::relay);
        }
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends: the process may be ended any moment after this returns.
        if (wParam != FALSE) {
            CloseReceiver(*state);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// On the receiver's own thread: answers at once, and never runs anything of the application's.
LRESULT CALLBACK ReceiverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State* state = StateOf(window);
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (const std::optional<std::uint32_t> task = ReadJumpTask(message, wParam, lParam)) {
        if (state->closing) {
            return FALSE; // declined: the receiver is closing
        }
        {
            const std::lock_guard lock{state->queueMutex};
            state->queue.push_back(*task);
        }
        if (!state->wakePending.exchange(true)) {
            PostMessageW(state->sessionWindow, wakeMessage, 0, 0);
        }
        return TRUE;
    }
    if (message == RepublishMessage()) {
        if (state->closing || PostMessageW(state->sessionWindow, republishMessage, 0, 0) == FALSE) {
            return 0;
        }
        return 1;
    }
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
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

DWORD WINAPI ReceiverThread(void* parameter) {
    State& state = *static_cast<State*>(parameter);
    const std::wstring title = InstanceTitle(state.appUserModelId.c_str());
    if (RegisterClassOf(receiverClass, ReceiverProcedure)) {
        state.window = CreateWindowExW(
            0, receiverClass, title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    if (state.window == nullptr) {
        state.threadError = LastError();
        SetEvent(state.ready);
        return 1;
    }
    SetWindowLongPtrW(state.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    // An elevated application's window takes the relay's message, and another instance's request.
    AllowJumpTaskMessages(state.window);
    ChangeWindowMessageFilterEx(state.window, RepublishMessage(), MSGFLT_ALLOW, nullptr);
    SetEvent(state.ready);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

Failure CheckOptions(const ReceiverOptions& options) noexcept {
    if (options.appUserModelId == nullptr || options.appUserModelId[0] == L'\0' ||
        std::wcslen(options.appUserModelId) > longestAppUserModelId || options.callback == nullptr) {
        return Failed(Step::checkOptions, E_INVALIDARG);
    }
    return {};
}

Failure Start(State& state, const ReceiverOptions& options, const ShellServices& services) noexcept {
    state.appUserModelId = options.appUserModelId;
    state.callback = options.callback;
    state.context = options.context;
    state.handOverMilliseconds =
        options.handOverMilliseconds != 0 ? options.handOverMilliseconds : defaultHandOverMilliseconds;
    state.services = services;
    if (options.list != nullptr) {
        // The receiver's ID names the list.
        JumpList named = *options.list;
        named.appUserModelId = options.appUserModelId;
        JumpListPlan plan = PlanJumpList(named, JumpListForm::application);
        if (!Succeeded(plan.failure)) {
            return std::move(plan.failure); // the refusal whole: its step, category, item and path
        }
        state.list = std::make_unique<JumpListCopy>(named);
    }

    // A hint for starts to come: a mark another program keeps from being made stops nothing.
    state.mark = InstanceMark{options.appUserModelId};
    const std::wstring title = InstanceTitle(options.appUserModelId);
    if (RegisterClassOf(sessionClass, SessionProcedure)) {
        // Top-level and never shown: only top-level windows hear of the end of the session.
        state.sessionWindow = CreateWindowExW(WS_EX_TOOLWINDOW,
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
                                              nullptr);
    }
    if (state.sessionWindow == nullptr) {
        return Failed(Step::createSessionWindow, LastError());
    }
    SetWindowLongPtrW(state.sessionWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

    state.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state.ready == nullptr) {
        return Failed(Step::startThread, LastError());
    }
    state.thread = CreateThread(nullptr, 0, ReceiverThread, &state, 0, nullptr);
    if (state.thread == nullptr) {
        return Failed(Step::startThread, LastError());
    }
    WaitForSingleObject(state.ready, INFINITE);
    if (state.window == nullptr) {
        WaitForSingleObject(state.thread, INFINITE);
        return Failed(Step::startThread, state.threadError);
    }
    if (state.list) {
        Publish(state, JumpListForm::relay);
    }
    return {};
}

// Ends the receiver's own thread, and with it its window.
void StopThread(State& state) noexcept {
    if (state.thread == nullptr) {
        return;
    }
    if (state.window != nullptr) {
        PostMessageW(state.window, WM_CLOSE, 0, 0);
    }
    WaitForSingleObject(state.thread, INFINITE);
    CloseHandle(state.thread);
    state.thread = nullptr;
    state.window = nullptr;
}

// Asks the other instances, one after another, to republish their list; the one that took it, or 0.
DWORD HandListToAnotherInstance(const State& state) noexcept {
    const wchar_t* id = state.appUserModelId.c_str();
    for (HWND other = NextInstanceWindow(id, nullptr); other != nullptr; other = NextInstanceWindow(id, other)) {
        DWORD_PTR reply = 0;
        const LRESULT sent = SendMessageTimeoutW(other,
                                                 RepublishMessage(),
                                                 static_cast<WPARAM>(GetCurrentProcessId()),
                                                 0,
                                                 SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                                 state.handOverMilliseconds,
                                                 &reply);
        if (sent != 0 && reply == 1) {
            DWORD process = 0;
            GetWindowThreadProcessId(other, &process);
            return process;
        }
    }
    return 0;
}

// Hands the list on and stops receiving; the first close's result ever after.
CloseResult CloseReceiver(State& state) noexcept {
    if (state.closed) {
        return *state.closed;
    }
    CloseResult result;
    if (!Succeeded(state.status)) {
        return result;
    }
    // From here on the receiver declines tasks and requests, so that two instances closing at once
    // cannot hand the list to each other.
    state.closing = true;
    result.otherProcess = HandListToAnotherInstance(state);
    if (result.otherProcess != 0) {
        result.handOver = ListHandOver::toAnotherInstance;
    } else if (state.list) {
        result.published = Publish(state, JumpListForm::application);
        result.handOver = ListHandOver::applicationForm;
    } else {
        result.handOver = ListHandOver::nothingToPublish;
    }
    StopThread(state);
    state.closed = result;
    return result;
}

} // namespace

JumpTaskReceiver::JumpTaskReceiver(const ReceiverOptions& options) noexcept
    : JumpTaskReceiver{options, ShellServices{}} {}

JumpTaskReceiver::JumpTaskReceiver(const ReceiverOptions& options, const ShellServices& services) noexcept
    : state{std::make_unique<State>()} {
    state->status = CheckOptions(options);
    if (!Succeeded(state->status)) {
        return;
    }
    if (receiverInProcess.exchange(true)) {
        state->status = Failed(Step::alreadyInProcess, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
        return;
    }
    state->ownsProcessSlot = true;
    state->status = Start(*state, options, services);
}

JumpTaskReceiver::~JumpTaskReceiver() {
    CloseReceiver(*state);
    StopThread(*state);
    if (state->alive != nullptr) {
        *state->alive = false; // destroyed from inside the callback: the drain stops at once
    }
    if (state->sessionWindow != nullptr) {
        DestroyWindow(state->sessionWindow);
    }
    if (state->ready != nullptr) {
        CloseHandle(state->ready);
    }
    if (state->ownsProcessSlot) {
        receiverInProcess = false;
    }
}

ReceiverStatus JumpTaskReceiver::Status() const noexcept {
    ReceiverStatus status;
    status.failure = state->status;
    status.publication = state->lastPublication.failure;
    return status;
}

HWND JumpTaskReceiver::Window() const noexcept {
    return Succeeded(state->status) ? state->window : nullptr;
}

JumpListResult JumpTaskReceiver::LastPublication() const noexcept {
    return state->lastPublication;
}

CloseResult JumpTaskReceiver::Close() noexcept {
    return CloseReceiver(*state);
}

} // namespace jumptask
