// The receiver: the message-only window on a thread of its own, the bounded queue, the hand-over to
// the creating thread one task per wake, and the list's life across instances and the session.
//
// Any program of the user can send any message to either window. So the windows act only on what the
// receiver itself does: they are destroyed only by the receiver (a flag only it sets lets the
// destruction through), the receiver's thread ends only on its own stop event (never on a WM_QUIT,
// never on a failing GetMessage), and the private messages posted to the session window do nothing
// the receiver did not ask for: a wake runs only a task that waits anyway, a republish or the
// destruction only when a flag set before the post says it is owed.
#include "jumptask/receiver.h"
#include "failure.h"
#include "instances.h"
#include "jumptask/com.h"
#include "jumptask/startup.h"
#include "jumptask/sys/shell.h"
#include "list_copy.h"
#include "publisher.h"
#include "receiver_second_starts.h"
#include "second_start.h"
#include "second_start_exchange.h"

#include <ntsecapi.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <deque>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace jumptask {

// Another start's command line, and its ticket in the receiver's exchange.
struct WaitingSecondStart {
    SecondStartRecord record;
    std::uint32_t ticket = 0;
};

namespace {

// A ticket no other program can foretell: the system's random numbers. Only when they fail, the clock's.
std::uint32_t RandomTicket(void*) noexcept {
    std::uint32_t ticket = 0;
    if (RtlGenRandom(&ticket, sizeof ticket) == FALSE) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        ticket = static_cast<std::uint32_t>(now.QuadPart) ^ GetCurrentThreadId();
    }
    return ticket;
}

} // namespace
static_assert(mostHeldSecondStarts == maximumWaitingSecondStarts);

// What waits for the creating thread: a task taken from a relay, a publication's notice, or another
// start's command line; with the moment it was queued and its place in the order of arrival.
enum class WaitingKind { task, publication, secondStart };
struct WaitingTask {
    std::uint32_t task = 0;
    ULONGLONG takenAt = 0; // GetTickCount64
    std::uint64_t number = 0;
    WaitingKind kind = WaitingKind::task;
    std::shared_ptr<const Publication> publication = {};        // a notice's
    std::shared_ptr<const WaitingSecondStart> secondStart = {}; // a second start's
};

struct ReceiverState {
    std::wstring appUserModelId;
    TaskCallback callback = nullptr;
    SecondStartCallback secondStartCallback = nullptr;
    // A queue receiver's, whose take claims: set on the creating thread before it runs any callback.
    DeferredSecondStart deferredSecondStart = nullptr;
    SecondStartExchange exchange{RandomTicket, nullptr};
    void* context = nullptr;
    std::uint32_t handOverMilliseconds = 0;
    ShellServices services;
    PublicationCallback published = nullptr;
    // The publishing thread, with the latest list (none: nothing to publish) and the last relay form's
    // publication.
    Publisher publisher;

    Failure status;
    bool ownsProcessSlot = false;
    InstanceMark mark;
    DWORD creatingThread = 0;
    HWND sessionWindow = nullptr; // hidden, top-level, on the creating thread
    HWND window = nullptr;        // message-only, on the receiver's own thread
    DWORD windowThread = 0;
    HANDLE thread = nullptr;
    HANDLE ready = nullptr;
    HANDLE stop = nullptr; // set: the receiver's thread destroys its window and ends
    HRESULT threadError = S_OK;

    // Shared with the receiver's own thread, under queueMutex.
    std::mutex queueMutex;
    bool closing = false;  // from the first moment of closing: tasks and requests are declined
    bool wakeOwed = false; // a wake is posted, or the callback that runs posts the next one
    std::deque<WaitingTask> queue;
    std::uint64_t taken = 0;

    // Set by one thread, read by the other.
    std::atomic<bool> sessionEnding{false};     // between WM_ENDSESSION(TRUE) and WM_ENDSESSION(FALSE)
    std::atomic<bool> destroyingWindows{false}; // the receiver destroys its own windows
    std::atomic<bool> destroyHandedOver{false}; // destroyed on another thread: the creating one frees
    std::atomic<bool> misused{false};           // Close called on another thread

    // The creating thread's alone.
    bool inCallback = false;
    bool ownerGone = false; // destroyed inside a callback: the frame that runs the callback frees this
    std::optional<CloseResult> closed;
};

namespace {

using State = ReceiverState;

constexpr wchar_t sessionClass[] = L"jumptask.session";
// Posted to the session window, which is this library's own, so that private message numbers do.
// A forged one does nothing the receiver did not ask for (see above).
constexpr UINT wakeMessage = WM_APP + 1; // tasks wait in the queue
// WM_APP + 2 was the republish request, which now goes to the publishing thread.
constexpr UINT destroyMessage = WM_APP + 3; // the receiver was destroyed on another thread
// When a wake cannot be posted (the thread's queue is full), a timer, which takes no room there.
constexpr UINT_PTR wakeTimer = 1;
constexpr UINT wakeTimerMilliseconds = 10;

// One receiver per process: it answers for the process's instance.
std::atomic<bool> receiverInProcess{false};

State* StateOf(HWND window) noexcept {
    return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HRESULT LastError() noexcept {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error == ERROR_SUCCESS ? ERROR_INVALID_FUNCTION : error);
}

UINT QueryMessage() noexcept {
    static const UINT message = RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(receiverQueryMessageName));
    return message;
}

CloseResult CloseReceiver(State& state) noexcept;
void DestroyOnCreatingThread(State* state) noexcept;

// A publication's notice, on the publishing thread: queued with the tasks, for the creating thread.
// When no wake can be posted, it waits for the next one.
void QueueNotice(void* context, Publication&& publication) noexcept {
    State& state = *static_cast<State*>(context);
    if (state.published == nullptr) {
        return;
    }
    bool post = false;
    try {
        auto notice = std::make_shared<const Publication>(std::move(publication));
        const std::lock_guard lock{state.queueMutex};
        if (state.queue.size() >= maximumWaitingTasks) {
            return;
        }
        state.queue.push_back({.takenAt = GetTickCount64(),
                               .number = ++state.taken,
                               .kind = WaitingKind::publication,
                               .publication = notice});
        post = !state.wakeOwed;
        state.wakeOwed = true;
    } catch (const std::bad_alloc&) {
        return;
    }
    if (post && PostMessageW(state.sessionWindow, wakeMessage, 0, 0) == FALSE) {
        const std::lock_guard lock{state.queueMutex};
        state.wakeOwed = false; // the next task taken posts a wake
    }
}

// --- The receiver's own thread -------------------------------------------------------------------

bool Queue(State& state, WaitingTask item) noexcept;

// Queues a relay's task; false declines it (closing, the queue full, or no wake could be posted).
bool Take(State& state, std::uint32_t task) noexcept {
    WaitingTask item;
    item.task = task;
    return Queue(state, std::move(item));
}

bool Queue(State& state, WaitingTask item) noexcept {
    std::uint64_t number = 0;
    bool post = false;
    {
        const std::lock_guard lock{state.queueMutex};
        if (state.closing || state.queue.size() >= maximumWaitingTasks) {
            return false;
        }
        number = ++state.taken;
        item.takenAt = GetTickCount64();
        item.number = number;
        try {
            state.queue.push_back(std::move(item));
        } catch (const std::bad_alloc&) {
            return false;
        }
        post = !state.wakeOwed;
        state.wakeOwed = true;
    }
    if (!post || PostMessageW(state.sessionWindow, wakeMessage, 0, 0) != FALSE) {
        return true;
    }
    // No wake can reach the creating thread (its window is gone, or its queue full): a task said yes
    // to would never run, so the task is taken back and the relay told no.
    const std::lock_guard lock{state.queueMutex};
    state.wakeOwed = false;
    for (auto waiting = state.queue.rbegin(); waiting != state.queue.rend(); ++waiting) {
        if (waiting->number == number) {
            // No wake was owed, so no task waited before it: the next task taken posts a wake.
            state.queue.erase(std::next(waiting).base());
            return false;
        }
    }
    return true; // a forged wake ran it meanwhile
}

// The answers to the explainer's questions (<jumptask/protocol.h>).
LRESULT Answer(State& state, WPARAM question) noexcept {
    const std::lock_guard lock{state.queueMutex};
    switch (static_cast<ReceiverQuery>(question)) {
    case ReceiverQuery::version:
        return receiverQueryVersion;
    case ReceiverQuery::waitingTasks:
        return static_cast<LRESULT>(state.queue.size());
    case ReceiverQuery::oldestWaitMilliseconds:
        if (state.queue.empty()) {
            return 0;
        }
        return static_cast<LRESULT>(static_cast<std::uint32_t>(
            std::min<ULONGLONG>(GetTickCount64() - state.queue.front().takenAt, 0xFFFF'FFFFu)));
    }
    return 0;
}

// Another instance closes and asks this one to republish its list: yes only when there is a list,
// the receiver is not closing and the session is not ending; the publishing thread publishes it.
LRESULT AnswerRepublish(State& state) noexcept {
    {
        const std::lock_guard lock{state.queueMutex};
        if (state.closing) {
            return 0;
        }
    }
    if (state.sessionEnding) {
        return 0;
    }
    return state.publisher.Republish(JumpListForm::relay) ? 1 : 0;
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

// Queues another start's command line: its ticket, secondStartClosing, or secondStartRefused for a record
// that is malformed, too late, this process's own, a receiver that takes no second starts or holds
// maximumWaitingSecondStarts already.
LRESULT TakeSecondStart(State& state, WPARAM answerBy, LPARAM lParam) noexcept {
    const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::optional<SecondStartRecord> record = ReadSecondStartRecord(data.lpData, data.cbData);
    if (!record || state.secondStartCallback == nullptr || !InTime(answerBy) ||
        record->process == GetCurrentProcessId()) {
        return secondStartRefused;
    }
    {
        const std::lock_guard lock{state.queueMutex};
        if (state.closing) {
            return secondStartClosing;
        }
    }
    // The exchange holds at most maximumWaitingSecondStarts records, wherever they wait.
    const std::uint32_t ticket = state.exchange.Register(GetTickCount64());
    if (ticket == 0) {
        const std::lock_guard lock{state.queueMutex};
        return state.closing ? secondStartClosing : secondStartRefused; // closing began meanwhile, or full
    }
    WaitingTask item;
    item.kind = WaitingKind::secondStart;
    try {
        item.secondStart = std::make_shared<const WaitingSecondStart>(WaitingSecondStart{std::move(*record), ticket});
    } catch (const std::bad_alloc&) {
        state.exchange.Forget(ticket);
        return secondStartRefused;
    }
    if (Queue(state, std::move(item))) {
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

// Answers at once, and never runs anything of the application's.
LRESULT CALLBACK ReceiverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State* state = StateOf(window);
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (const std::optional<std::uint32_t> task = ReadJumpTask(message, wParam, lParam)) {
        return Take(*state, *task) ? TRUE : FALSE;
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

bool RegisterClassOf(const wchar_t* name, WNDPROC procedure) noexcept {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The most messages handled between two looks at the stop event, so that a flood delays no stop.
constexpr int messagesPerLook = 64;

DWORD WINAPI ReceiverThread(void* parameter) {
    State& state = *static_cast<State*>(parameter);
    std::wstring title;
    try {
        title = InstanceTitle(state.appUserModelId.c_str());
    } catch (const std::bad_alloc&) {
        state.threadError = E_OUTOFMEMORY;
        SetEvent(state.ready);
        return 1;
    }
    HWND window = nullptr;
    if (RegisterClassOf(receiverClass, ReceiverProcedure)) {
        window = CreateWindowExW(
            0, receiverClass, title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    if (window == nullptr) {
        state.threadError = LastError();
        SetEvent(state.ready);
        return 1;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    // An elevated application's window takes the relay's message, another instance's request and the
    // explainer's question.
    // Refused, the window takes only what a program of its own level sends (the status does not say so).
    static_cast<void>(AllowJumpTaskMessages(window));
    ChangeWindowMessageFilterEx(window, RepublishMessage(), MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(window, QueryMessage(), MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(window, SecondStartAskMessage(), MSGFLT_ALLOW, nullptr);
    state.window = window;
    state.windowThread = GetCurrentThreadId();
    SetEvent(state.ready);
    // Ends on the stop event alone. PeekMessageW, not GetMessageW: under Wine a WM_COPYDATA too large
    // to deliver makes GetMessageW return a negative value, and a WM_QUIT anyone posts is dropped here.
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &state.stop, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) {
            break;
        }
        MSG message;
        for (int count = 0; count < messagesPerLook && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
             ++count) {
            if (message.message != WM_QUIT) {
                DispatchMessageW(&message);
            }
        }
    }
    DestroyWindow(window);
    return 0;
}

// --- The creating thread ------------------------------------------------------------------------

void PostWake(State& state) noexcept {
    if (PostMessageW(state.sessionWindow, wakeMessage, 0, 0) == FALSE) {
        SetTimer(state.sessionWindow, wakeTimer, wakeTimerMilliseconds, nullptr);
    }
}

// Windows, handles, the process's slot: what remains once the receiver has closed and run its tasks.
void Release(State& state) noexcept {
    state.publisher.Stop(publicationWaitMilliseconds);
    state.destroyingWindows = true;
    if (state.stop != nullptr) {
        SetEvent(state.stop);
    }
    if (state.thread != nullptr) {
        WaitForSingleObject(state.thread, INFINITE);
        CloseHandle(state.thread);
        state.thread = nullptr;
    }
    if (state.sessionWindow != nullptr) {
        KillTimer(state.sessionWindow, wakeTimer);
        DestroyWindow(state.sessionWindow);
        state.sessionWindow = nullptr;
    }
    for (HANDLE* handle : {&state.ready, &state.stop}) {
        if (*handle != nullptr) {
            CloseHandle(*handle);
            *handle = nullptr;
        }
    }
    if (state.ownsProcessSlot) {
        receiverInProcess = false;
        state.ownsProcessSlot = false;
    }
}

std::optional<WaitingTask> NextTask(State& state) noexcept {
    const std::lock_guard lock{state.queueMutex};
    if (state.queue.empty()) {
        return std::nullopt;
    }
    const WaitingTask next = state.queue.front();
    state.queue.pop_front();
    return next;
}

// Another start's command line: claimed (the start may have withdrawn it and run by itself meanwhile:
// then nothing runs), handed to the callback, and its answer settled for the start to ask. A queue
// receiver's take claims it instead, when the application takes it from that queue.
void DeliverSecondStart(State& state, const WaitingSecondStart& start) noexcept {
    if (state.deferredSecondStart == nullptr && !state.exchange.Claim(start.ticket, GetTickCount64())) {
        return;
    }
    bool accepted = false;
    try {
        std::vector<const wchar_t*> arguments;
        arguments.reserve(start.record.arguments.size());
        for (const std::u16string& argument : start.record.arguments) {
            arguments.push_back(reinterpret_cast<const wchar_t*>(argument.c_str()));
        }
        SecondStart handed;
        handed.arguments = arguments;
        handed.workingDirectory = reinterpret_cast<const wchar_t*>(start.record.workingDirectory.c_str());
        handed.data = start.record.data;
        handed.process = start.record.process;
        if (state.deferredSecondStart != nullptr) {
            if (state.deferredSecondStart(handed, start.ticket, state.context)) {
                return; // the queue's take claims it
            }
            state.exchange.Claim(start.ticket, GetTickCount64()); // declined below
        } else {
            accepted = state.secondStartCallback(handed, state.context);
        }
    } catch (const std::bad_alloc&) {
        state.exchange.Claim(start.ticket, GetTickCount64()); // no memory to hand it over: the start runs
    }
    state.exchange.Settle(start.ticket, accepted, GetTickCount64());
}

enum class Ran { nothing, one, stateFreed };

void Deliver(State& state, const WaitingTask& waiting) noexcept {
    if (waiting.kind == WaitingKind::publication) {
        state.published(*waiting.publication, state.context);
    } else if (waiting.kind == WaitingKind::secondStart) {
        DeliverSecondStart(state, *waiting.secondStart);
    } else {
        state.callback(waiting.task, state.context);
    }
}

// The next task's callback, when no callback runs. A callback that destroyed the receiver left the
// state to this frame: the tasks still queued run here, in order, and the state is freed.
Ran RunOne(State& state) noexcept {
    if (state.inCallback) {
        return Ran::nothing; // a callback's own message loop: the task waits for the callback to return
    }
    const std::optional<WaitingTask> next = NextTask(state);
    if (!next) {
        return Ran::nothing;
    }
    state.inCallback = true;
    Deliver(state, *next);
    state.inCallback = false;
    if (!state.ownerGone) {
        return Ran::one;
    }
    for (std::optional<WaitingTask> left = NextTask(state); left; left = NextTask(state)) {
        state.inCallback = true;
        Deliver(state, *left);
        state.inCallback = false;
    }
    Release(state);
    delete &state;
    return Ran::stateFreed;
}

// One task per wake, so that the application's own messages run between two tasks.
void OnWake(State& state) noexcept {
    if (state.inCallback) {
        return; // the wake stays owed: the callback that runs posts it again when it returns
    }
    if (RunOne(state) == Ran::stateFreed) {
        return;
    }
    {
        const std::lock_guard lock{state.queueMutex};
        if (state.queue.empty()) {
            state.wakeOwed = false;
            return;
        }
    }
    PostWake(state);
}

// Every task still queued, when no callback runs; false when a callback destroyed the receiver.
bool RunRemaining(State& state) noexcept {
    for (;;) {
        switch (RunOne(state)) {
        case Ran::nothing:
            return true;
        case Ran::stateFreed:
            return false;
        case Ran::one:
            break;
        }
    }
}

LRESULT CALLBACK SessionProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    State* state = StateOf(window);
    if (state == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
    case wakeMessage:
        OnWake(*state);
        return 0;
    case WM_TIMER:
        if (wParam == wakeTimer) {
            KillTimer(window, wakeTimer);
            OnWake(*state);
        }
        return 0;
    case destroyMessage:
        if (state->destroyHandedOver.exchange(false)) {
            DestroyOnCreatingThread(state);
        }
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The session ends (TRUE): the process may be ended any moment after this returns, so the
        // application form goes up now, and the receiver keeps receiving (an item then starts the
        // application, which hands its task to this instance). The end was cancelled (FALSE): the
        // relay form again. A forged message costs no task, only the speed of the items.
        if (wParam != FALSE) {
            if (!state->sessionEnding.exchange(true) && !state->closed &&
                state->publisher.Republish(JumpListForm::application)) {
                state->publisher.WaitUntilIdle(publicationWaitMilliseconds);
            }
        } else if (state->sessionEnding.exchange(false) && !state->closed) {
            state->publisher.Republish(JumpListForm::relay);
        }
        return 0;
    default:
        if (ForeignDestruction(*state, message)) {
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

Failure CheckOptions(const ReceiverOptions& options) noexcept {
    if (options.appUserModelId == nullptr || options.appUserModelId[0] == L'\0' ||
        std::wcslen(options.appUserModelId) > longestAppUserModelId || options.callback == nullptr) {
        return Fail(Step::checkOptions, E_INVALIDARG);
    }
    return {};
}

Failure
CopyList(const JumpList& list, const wchar_t* appUserModelId, std::shared_ptr<const JumpListCopy>& copy) noexcept {
    try {
        // The receiver's ID names the list.
        JumpList named = list;
        named.appUserModelId = appUserModelId;
        JumpListPlan plan = PlanJumpList(named, JumpListForm::application);
        if (!Succeeded(plan.failure)) {
            return std::move(plan.failure); // the refusal whole: its step, category, item and path
        }
        copy = std::make_shared<JumpListCopy>(named);
        return {};
    } catch (const std::bad_alloc&) {
        return Fail(Step::checkList, E_OUTOFMEMORY);
    }
}

Failure Start(State& state, const ReceiverOptions& options, const ShellServices& services) noexcept {
    state.callback = options.callback;
    state.secondStartCallback = options.secondStart;
    state.context = options.context;
    state.handOverMilliseconds =
        options.handOverMilliseconds != 0 ? options.handOverMilliseconds : defaultHandOverMilliseconds;
    state.services = services;
    state.published = options.published;
    std::wstring title;
    try {
        state.appUserModelId = options.appUserModelId;
        title = InstanceTitle(options.appUserModelId);
    } catch (const std::bad_alloc&) {
        return Fail(Step::checkOptions, E_OUTOFMEMORY);
    }
    std::shared_ptr<const JumpListCopy> list;
    if (options.list != nullptr) {
        if (Failure copied = CopyList(*options.list, options.appUserModelId, list); !Succeeded(copied)) {
            return copied;
        }
    }

    // A hint for starts to come: a mark another program keeps from being made stops nothing.
    state.mark = InstanceMark{options.appUserModelId};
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
        return Fail(Step::createSessionWindow, LastError());
    }
    SetWindowLongPtrW(state.sessionWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));

    state.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state.ready == nullptr || state.stop == nullptr) {
        return Fail(Step::startThread, LastError());
    }
    state.thread = CreateThread(nullptr, 0, ReceiverThread, &state, 0, nullptr);
    if (state.thread == nullptr) {
        return Fail(Step::startThread, LastError());
    }
    WaitForSingleObject(state.ready, INFINITE);
    if (state.window == nullptr) {
        WaitForSingleObject(state.thread, INFINITE);
        return Fail(Step::startThread, state.threadError);
    }
    if (Failure started = state.publisher.Start(state.window, state.services, QueueNotice, &state);
        !Succeeded(started)) {
        return started;
    }
    if (list) {
        state.publisher.Publish(std::move(list), JumpListForm::relay);
    }
    return {};
}

// Ends the receiver's own thread, and with it its window.
void StopThread(State& state) noexcept {
    if (state.thread == nullptr) {
        return;
    }
    state.destroyingWindows = true;
    SetEvent(state.stop);
    WaitForSingleObject(state.thread, INFINITE);
    CloseHandle(state.thread);
    state.thread = nullptr;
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

// Hands the list on and stops receiving; the first close's result ever after. The tasks already
// taken stay queued: the caller runs them.
CloseResult CloseReceiver(State& state) noexcept {
    if (state.closed) {
        return *state.closed;
    }
    CloseResult result;
    if (!Succeeded(state.status)) {
        return result;
    }
    // From here on the receiver declines tasks and requests, so that two instances closing at once
    // cannot hand the list to each other, and no task is taken that closing would not run.
    {
        const std::lock_guard lock{state.queueMutex};
        state.closing = true;
    }
    // A second start not yet taken is declined, so that its start runs now rather than wait; and starts
    // to come wait for this process no more.
    state.exchange.Close(GetTickCount64());
    LeaveClosedSign();
    // What waits is dropped; the publication in progress ends, within the bound, before the list is
    // handed on, so that no relay form goes up after it.
    const bool publisherEnded = state.publisher.Stop(publicationWaitMilliseconds);
    result.otherProcess = HandListToAnotherInstance(state);
    const std::shared_ptr<const JumpListCopy> list = state.publisher.Latest();
    if (result.otherProcess != 0) {
        result.handOver = ListHandOver::toAnotherInstance;
    } else if (list && !publisherEnded) {
        result.published.failure.step = Step::waitForPublication;
        result.published.failure.error = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        result.handOver = ListHandOver::applicationForm;
    } else if (list) {
        result.published = PublishJumpList(list->List(), JumpListForm::application, state.window, state.services);
        result.handOver = ListHandOver::applicationForm;
    } else {
        result.handOver = ListHandOver::nothingToPublish;
    }
    StopThread(state);
    state.closed = result;
    return result;
}

// The receiver's end on the thread that made it: closed, its tasks run, freed; inside a callback,
// closed, and the rest left to the frame that runs the callback.
void DestroyOnCreatingThread(State* state) noexcept {
    static_cast<void>(CloseReceiver(*state)); // destroyed: nobody asks what closing did
    if (state->inCallback) {
        state->ownerGone = true;
        return;
    }
    if (!RunRemaining(*state)) {
        return;
    }
    Release(*state);
    delete state;
}

} // namespace

namespace {

// The state, or none when there is not the memory for it (its queue allocates as it is made).
std::unique_ptr<State> MakeState() noexcept {
    try {
        return std::make_unique<State>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

JumpTaskReceiver::JumpTaskReceiver(const ReceiverOptions& options) noexcept
    : JumpTaskReceiver{options, ShellServices{}} {}

JumpTaskReceiver::JumpTaskReceiver(const ReceiverOptions& options, const ShellServices& services) noexcept
    : state{MakeState()} {
    if (!state) {
        return;
    }
    state->creatingThread = GetCurrentThreadId();
    state->status = CheckOptions(options);
    if (!Succeeded(state->status)) {
        return;
    }
    if (receiverInProcess.exchange(true)) {
        state->status = Fail(Step::alreadyInProcess, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
        return;
    }
    state->ownsProcessSlot = true;
    state->status = Start(*state, options, services);
}

JumpTaskReceiver::~JumpTaskReceiver() {
    if (!state) {
        return;
    }
    if (GetCurrentThreadId() == state->creatingThread) {
        DestroyOnCreatingThread(state.release());
        return;
    }
    // Another thread: the session window, which points at the state, lives on the creating thread and
    // only that thread can destroy it. The closing is handed there; when it cannot be (that thread's
    // window is gone or its queue full), the state is left to the windows that point at it.
    State* handed = state.release();
    handed->destroyHandedOver = true;
    if (handed->sessionWindow == nullptr || PostMessageW(handed->sessionWindow, destroyMessage, 0, 0) == FALSE) {
        handed->destroyHandedOver = false;
    }
}

ReceiverStatus JumpTaskReceiver::Status() const noexcept {
    ReceiverStatus status;
    if (!state) {
        status.failure.step = Step::checkOptions;
        status.failure.error = E_OUTOFMEMORY;
        return status;
    }
    {
        const std::lock_guard lock{state->queueMutex};
        status.waitingTasks = static_cast<std::uint32_t>(state->queue.size());
        if (!state->queue.empty()) {
            status.oldestWaitMilliseconds = static_cast<std::uint32_t>(
                std::min<ULONGLONG>(GetTickCount64() - state->queue.front().takenAt, 0xFFFF'FFFFu));
        }
    }
    status.publication = state->publisher.LastRelayFailure();
    if (!Succeeded(state->status)) {
        status.failure = state->status;
    } else if (state->misused) {
        status.failure = Fail(Step::wrongThread, RPC_E_WRONG_THREAD);
    } else if (!state->closed && (GetWindowThreadProcessId(state->window, nullptr) != state->windowThread ||
                                  GetWindowThreadProcessId(state->sessionWindow, nullptr) != state->creatingThread ||
                                  WaitForSingleObject(state->thread, 0) != WAIT_TIMEOUT)) {
        status.failure = Fail(Step::windowLost, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));
    } else if (status.oldestWaitMilliseconds >= stalledApplicationMilliseconds) {
        status.failure = Fail(Step::applicationStalled, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    }
    return status;
}

HWND JumpTaskReceiver::Window() const noexcept {
    return state && Succeeded(state->status) ? state->window : nullptr;
}

JumpListResult JumpTaskReceiver::LastPublication() const noexcept {
    return state ? state->publisher.LastRelayPublication() : JumpListResult{};
}

Failure JumpTaskReceiver::Update(const JumpList& list) noexcept {
    try {
        if (!state) {
            return Fail(Step::checkOptions, E_OUTOFMEMORY);
        }
        if (!Succeeded(state->status)) {
            return state->status;
        }
        if (GetCurrentThreadId() != state->creatingThread) {
            return Fail(Step::wrongThread, RPC_E_WRONG_THREAD);
        }
        {
            const std::lock_guard lock{state->queueMutex};
            if (state->closing) {
                return Fail(Step::checkOptions, HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
            }
        }
        std::shared_ptr<const JumpListCopy> copy;
        if (Failure copied = CopyList(list, state->appUserModelId.c_str(), copy); !Succeeded(copied)) {
            return copied;
        }
        // While the session ends, the list goes up in the form that works once it is gone.
        const JumpListForm form = state->sessionEnding ? JumpListForm::application : JumpListForm::relay;
        if (!state->publisher.Publish(std::move(copy), form)) {
            return Fail(Step::checkOptions, HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
        }
        return {};
    } catch (const std::bad_alloc&) {
        return Fail(Step::checkList, E_OUTOFMEMORY);
    }
}

bool JumpTaskReceiver::WaitForPublications(std::uint32_t milliseconds) const noexcept {
    return !state || state->publisher.WaitUntilIdle(milliseconds != 0 ? milliseconds : publicationWaitMilliseconds);
}

CloseResult JumpTaskReceiver::Close() noexcept {
    if (!state) {
        return {};
    }
    if (GetCurrentThreadId() != state->creatingThread) {
        state->misused = true;
        return {};
    }
    CloseResult result = CloseReceiver(*state);
    // Outside a callback the tasks taken before closing run now; inside one, after it returns, one per
    // wake as before (the session window stays until the receiver is destroyed).
    RunRemaining(*state);
    return result;
}

SecondStartExchange* ReceiverSecondStarts::Defer(JumpTaskReceiver& receiver, DeferredSecondStart take) noexcept {
    if (!receiver.state || !Succeeded(receiver.state->status)) {
        return nullptr;
    }
    receiver.state->deferredSecondStart = take;
    return &receiver.state->exchange;
}

} // namespace jumptask
