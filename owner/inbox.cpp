#include "jumptask/inbox.h"
#include "receiver_second_starts.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

namespace jumptask {

namespace {

// What a caller asks of the inbox thread, which alone touches the receiver.
enum class Request : std::uint8_t { none, status, lastPublication, update, waitForPublications, close, stop };

} // namespace

struct InboxState {
    // The queue: a ring of `room` items, `capacity` of them for the receiver's tasks and the rest for
    // what closing runs, guarded by `lock`.
    mutable SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE arrived = CONDITION_VARIABLE_INIT;
    std::unique_ptr<Received[]> items;
    std::unique_ptr<std::uint32_t[]> tickets; // each second start's in the receiver's exchange, by place
    SecondStartExchange* exchange = nullptr;
    std::size_t capacity = 0;
    std::size_t room = 0;
    std::size_t first = 0;
    std::size_t count = 0;
    bool closing = false; // from the close on: second starts are declined
    bool closed = false;
    HANDLE event = nullptr; // manual reset: items wait, or closed
    HANDLE space = nullptr; // auto reset: a take made room in a full inbox

    // One request at a time, served by the thread.
    SRWLOCK requestLock = SRWLOCK_INIT;
    HANDLE requested = nullptr; // auto reset
    HANDLE served = nullptr;    // auto reset
    Request request = Request::none;
    ReceiverStatus status;
    JumpListResult publication;
    CloseResult closeResult;
    bool closeDone = false;
    const JumpList* list = nullptr; // update's, during the request
    Failure updated;
    std::uint32_t waitMilliseconds = 0;
    bool waited = false;

    // The thread and what it made.
    HANDLE thread = nullptr;
    HANDLE started = nullptr;
    const ReceiverOptions* options = nullptr; // during the start only
    bool secondStarts = true;
    HWND window = nullptr;
    Failure failure; // the inbox's own, when it did not start
    std::optional<JumpTaskReceiver> receiver;

    InboxState() = default;
    InboxState(const InboxState&) = delete;
    InboxState& operator=(const InboxState&) = delete;
    ~InboxState() {
        for (HANDLE handle : {event, space, requested, served, started, thread}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }
};

namespace {

bool Full(const InboxState& state) noexcept {
    AcquireSRWLockShared(&state.lock);
    const bool full = state.count >= state.capacity;
    ReleaseSRWLockShared(&state.lock);
    return full;
}

// The receiver's callback, on the inbox thread.
void Push(std::uint32_t taskNumber, void* context) noexcept {
    auto& state = *static_cast<InboxState*>(context);
    AcquireSRWLockExclusive(&state.lock);
    // Room is kept for every task closing runs; beyond it (never, by the receiver's own bound) the
    // task would have nowhere to go.
    if (state.count < state.room) {
        Received& item = state.items[(state.first + state.count) % state.room];
        item.kind = ReceivedKind::task;
        item.taskNumber = taskNumber;
        ++state.count;
        SetEvent(state.event);
        WakeAllConditionVariable(&state.arrived);
    }
    ReleaseSRWLockExclusive(&state.lock);
}

// The receiver's second start, on the inbox thread: copied into the inbox and accepted while it has room
// for one and is not closing; declined otherwise, so that the start runs by itself.
bool PushSecondStart(const SecondStart& start, std::uint32_t ticket, void* context) noexcept {
    auto& state = *static_cast<InboxState*>(context);
    Received item;
    item.kind = ReceivedKind::secondStart;
    try {
        item.secondStart.arguments.assign(start.arguments.begin(), start.arguments.end());
        item.secondStart.workingDirectory = start.workingDirectory;
        item.secondStart.data.assign(start.data.begin(), start.data.end());
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    item.secondStart.process = start.process;
    AcquireSRWLockExclusive(&state.lock);
    const bool taken = !state.closing && state.count < state.capacity;
    if (taken) {
        state.items[(state.first + state.count) % state.room] = std::move(item);
        state.tickets[(state.first + state.count) % state.room] = ticket;
        ++state.count;
        SetEvent(state.event);
        WakeAllConditionVariable(&state.arrived);
    }
    ReleaseSRWLockExclusive(&state.lock);
    return taken;
}

// The receiver hands second starts to PushSecondStart; this callback only says that the inbox takes them.
bool TakesSecondStarts(const SecondStart&, void*) noexcept {
    return false;
}

void MarkClosing(InboxState& state) noexcept {
    AcquireSRWLockExclusive(&state.lock);
    state.closing = true;
    ReleaseSRWLockExclusive(&state.lock);
}

void MarkClosed(InboxState& state) noexcept {
    AcquireSRWLockExclusive(&state.lock);
    state.closed = true;
    SetEvent(state.event);
    WakeAllConditionVariable(&state.arrived);
    ReleaseSRWLockExclusive(&state.lock);
}

// Serves the request waiting; false for the request to stop.
bool Serve(InboxState& state) noexcept {
    switch (state.request) {
    case Request::status:
        state.status = state.receiver->Status();
        break;
    case Request::lastPublication:
        state.publication = state.receiver->LastPublication();
        break;
    case Request::update:
        state.updated = state.receiver->Update(*state.list);
        break;
    case Request::waitForPublications:
        state.waited = state.receiver->WaitForPublications(state.waitMilliseconds);
        break;
    case Request::close:
        if (!state.closeDone) {
            MarkClosing(state);
            state.closeResult = state.receiver->Close();
            state.closeDone = true;
            MarkClosed(state);
        }
        break;
    case Request::stop:
    case Request::none:
        break;
    }
    const bool stop = state.request == Request::stop;
    SetEvent(state.served);
    return !stop;
}

// Dispatches what the thread's windows got. A message posted to the thread itself (no window) is no one's
// here, and a WM_TIMER naming a procedure is not the receiver's (it sets none): neither is dispatched,
// since another program may post them.
void Pump(InboxState& state, bool full) noexcept {
    MSG message{};
    if (full) {
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE); // sent messages only
        return;
    }
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        if (message.hwnd == nullptr || (message.message == WM_TIMER && message.lParam != 0)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (Full(state)) {
            return;
        }
    }
}

DWORD WINAPI Run(void* context) noexcept {
    auto& state = *static_cast<InboxState*>(context);
    ReceiverOptions options = *state.options;
    options.callback = Push;
    options.context = &state;
    options.published = nullptr;
    options.secondStart = state.secondStarts ? TakesSecondStarts : nullptr;
    state.receiver.emplace(options);
    state.exchange = ReceiverSecondStarts::Defer(*state.receiver, PushSecondStart);
    state.window = state.receiver->Window();
    SetEvent(state.started);
    for (;;) {
        // While the inbox is full, the posted messages that hand tasks on wait: the receiver's own queue
        // fills and it declines further relays. Messages sent to the thread's windows still run.
        const bool full = Full(state);
        HANDLE handles[] = {state.requested, state.space};
        const DWORD woken = full ? MsgWaitForMultipleObjectsEx(2, handles, INFINITE, QS_SENDMESSAGE, 0)
                                 : MsgWaitForMultipleObjectsEx(1, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        const DWORD input = WAIT_OBJECT_0 + (full ? 2 : 1);
        if (woken == WAIT_OBJECT_0) {
            if (!Serve(state)) {
                break;
            }
        } else if (woken == input) {
            Pump(state, full);
        } else if (woken != WAIT_OBJECT_0 + 1) {
            break; // the handles are gone: nothing can be served
        }
    }
    state.receiver.reset();
    return 0;
}

// One caller's exchange with the inbox thread at a time: its arguments, the request, its results.
class Exchange {
public:
    explicit Exchange(InboxState& inbox) noexcept : state{inbox} { AcquireSRWLockExclusive(&state.requestLock); }
    ~Exchange() { ReleaseSRWLockExclusive(&state.requestLock); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Runs `request` on the inbox thread and waits for it; false when the thread has ended.
    bool Ask(Request request) noexcept {
        state.request = request;
        SetEvent(state.requested);
        HANDLE handles[] = {state.served, state.thread};
        const DWORD done = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        state.request = Request::none;
        return done == WAIT_OBJECT_0;
    }

private:
    InboxState& state;
};

bool Ask(InboxState& state, Request request) noexcept {
    Exchange exchange{state};
    return exchange.Ask(request);
}

Failure InboxFailure(Step step, HRESULT error) noexcept {
    Failure failure;
    failure.step = step;
    failure.error = error;
    return failure;
}

} // namespace

Inbox::Inbox(const InboxOptions& options) noexcept : state{new (std::nothrow) InboxState} {
    if (state == nullptr) {
        return;
    }
    state->capacity = options.capacity != 0 ? options.capacity : defaultInboxCapacity;
    state->room = state->capacity + maximumWaitingTasks;
    state->items.reset(new (std::nothrow) Received[state->room]);
    state->tickets.reset(new (std::nothrow) std::uint32_t[state->room]);
    if (state->items == nullptr || state->tickets == nullptr) {
        state->failure = InboxFailure(Step::checkOptions, E_OUTOFMEMORY);
        return;
    }
    state->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state->space = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    state->requested = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    state->served = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    state->started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (state->event == nullptr || state->space == nullptr || state->requested == nullptr || state->served == nullptr ||
        state->started == nullptr) {
        state->failure = InboxFailure(Step::startThread, HRESULT_FROM_WIN32(GetLastError()));
        return;
    }
    state->options = &options.receiver;
    state->secondStarts = options.secondStarts;
    state->thread = CreateThread(nullptr, 0, Run, state.get(), 0, nullptr);
    if (state->thread == nullptr) {
        state->failure = InboxFailure(Step::startThread, HRESULT_FROM_WIN32(GetLastError()));
        return;
    }
    HANDLE handles[] = {state->started, state->thread};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) {
        state->failure = InboxFailure(Step::startThread, HRESULT_FROM_WIN32(ERROR_INVALID_THREAD_ID));
    }
    state->options = nullptr;
}

Inbox::~Inbox() {
    if (state == nullptr || state->thread == nullptr) {
        return;
    }
    static_cast<void>(Close()); // destroyed: nobody asks what closing did
    Ask(*state, Request::stop);
    WaitForSingleObject(state->thread, INFINITE);
}

ReceiverStatus Inbox::Status() const noexcept {
    ReceiverStatus status;
    if (state == nullptr) {
        status.failure = InboxFailure(Step::checkOptions, E_OUTOFMEMORY);
    } else if (state->thread == nullptr || !Succeeded(state->failure)) {
        status.failure = state->failure;
    } else {
        Exchange exchange{*state};
        if (exchange.Ask(Request::status)) {
            status = std::move(state->status);
        } else {
            status.failure = InboxFailure(Step::windowLost, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));
        }
    }
    return status;
}

HWND Inbox::Window() const noexcept {
    return state != nullptr ? state->window : nullptr;
}

JumpListResult Inbox::LastPublication() const noexcept {
    if (state == nullptr || state->thread == nullptr) {
        return {};
    }
    Exchange exchange{*state};
    if (!exchange.Ask(Request::lastPublication)) {
        return {};
    }
    return std::move(state->publication);
}

Failure Inbox::Update(const JumpList& list) noexcept {
    if (state == nullptr || state->thread == nullptr || !Succeeded(state->failure)) {
        return Status().failure;
    }
    Exchange exchange{*state};
    state->list = &list; // the caller's until the request is served
    if (!exchange.Ask(Request::update)) {
        return InboxFailure(Step::windowLost, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));
    }
    return std::move(state->updated);
}

bool Inbox::WaitForPublications(std::uint32_t milliseconds) const noexcept {
    if (state == nullptr || state->thread == nullptr) {
        return true;
    }
    Exchange exchange{*state};
    state->waitMilliseconds = milliseconds;
    return !exchange.Ask(Request::waitForPublications) || state->waited;
}

CloseResult Inbox::Close() noexcept {
    if (state == nullptr || state->thread == nullptr) {
        if (state != nullptr && state->event != nullptr) {
            MarkClosed(*state);
        }
        return {};
    }
    Exchange exchange{*state};
    if (!exchange.Ask(Request::close)) {
        MarkClosed(*state);
        return {};
    }
    return state->closeResult;
}

namespace {

// Takes the oldest item; the caller holds the lock and has seen one. A second start is the application's
// only when its ticket is claimed now (its start may have given up and run by itself): otherwise it is
// passed over, and `taken` is false.
Received Pop(InboxState& state, bool& taken) noexcept {
    taken = true;
    if (state.items[state.first].kind == ReceivedKind::secondStart) {
        const std::uint32_t ticket = state.tickets[state.first];
        taken = state.exchange != nullptr && state.exchange->Claim(ticket, GetTickCount64());
        if (taken) {
            state.exchange->Settle(ticket, true, GetTickCount64());
        }
    }
    Received item = std::move(state.items[state.first]);
    state.items[state.first] = Received{}; // what was moved from is left empty
    state.first = (state.first + 1) % state.room;
    if (state.count-- == state.capacity) {
        SetEvent(state.space);
    }
    if (state.count == 0 && !state.closed) {
        ResetEvent(state.event);
    }
    return item;
}

} // namespace

InboxResult Inbox::Wait(std::uint32_t milliseconds, Received& item) noexcept {
    if (state == nullptr || state->items == nullptr) {
        return InboxResult::closed;
    }
    InboxState& inbox = *state;
    const ULONGLONG start = GetTickCount64();
    AcquireSRWLockExclusive(&inbox.lock);
    InboxResult result = InboxResult::noneWaiting;
    for (;;) {
        if (inbox.count > 0) {
            bool taken = false;
            Received popped = Pop(inbox, taken);
            if (!taken) {
                continue;
            }
            item = std::move(popped);
            result = InboxResult::received;
            break;
        }
        if (inbox.closed || inbox.event == nullptr) {
            result = InboxResult::closed;
            break;
        }
        DWORD left = INFINITE;
        if (milliseconds != waitForever) {
            const ULONGLONG passed = GetTickCount64() - start;
            if (passed >= milliseconds) {
                break;
            }
            left = static_cast<DWORD>(milliseconds - passed);
        }
        SleepConditionVariableSRW(&inbox.arrived, &inbox.lock, left, 0);
    }
    ReleaseSRWLockExclusive(&inbox.lock);
    return result;
}

InboxResult Inbox::Take(Received& item) noexcept {
    return Wait(0, item);
}

HANDLE Inbox::Event() const noexcept {
    return state != nullptr && state->thread != nullptr ? state->event : nullptr;
}

std::size_t Inbox::Count() const noexcept {
    if (state == nullptr) {
        return 0;
    }
    AcquireSRWLockShared(&state->lock);
    const std::size_t count = state->count;
    ReleaseSRWLockShared(&state->lock);
    return count;
}

} // namespace jumptask
