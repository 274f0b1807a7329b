// The receiver's one queue, and what hands its items to the application: callbacks on the creating
// thread, one per posted wake, or takes from any one thread. The bounds, the order and the stall
// are the queue's, whichever way it delivers.
//
// A wake owed is one flag, set by the receiver's thread and cleared by the creating one under the
// queue's lock: there is always a wake posted, or a callback running that posts it, while an item
// waits. A forged wake (anyone can post to the delivery window) runs only an item that waits anyway.
#include "receiver_queue.h"
#include "failure.h"
#include "instances.h"
#include "receiver_lifetime.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace jumptask {
namespace {

using State = ReceiverState;

constexpr wchar_t deliveryClass[] = L"jumptask.delivery";
// Posted to the delivery window, which is this library's own, so that private message numbers do.
constexpr UINT wakeMessage = WM_APP + 1;    // items wait in the queue
constexpr UINT destroyMessage = WM_APP + 3; // the receiver was destroyed on another thread
// When a wake cannot be posted (the thread's queue is full), a timer, which takes no room there.
constexpr UINT_PTR wakeTimer = 1;
constexpr UINT wakeTimerMilliseconds = 10;

State* StateOf(HWND window) noexcept {
    return reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

std::uint32_t Milliseconds(ULONGLONG elapsed) noexcept {
    return static_cast<std::uint32_t>(std::min<ULONGLONG>(elapsed, 0xFFFF'FFFFu));
}

// Under the queue's lock: the oldest item out, the counts and the event kept.
WaitingItem Pop(State& state) noexcept {
    WaitingItem item = std::move(state.queue.front());
    state.queue.pop_front();
    if (state.queue.empty() && !state.closed && state.itemsEvent) {
        ResetEvent(state.itemsEvent.get());
    }
    return item;
}

// --- By callback ---------------------------------------------------------------------------------

void PostWake(State& state) noexcept {
    if (PostMessageW(state.deliveryWindow.get(), wakeMessage, 0, 0) == FALSE) {
        SetTimer(state.deliveryWindow.get(), wakeTimer, wakeTimerMilliseconds, nullptr);
    }
}

enum class Ran { nothing, one, stateFreed };

// The next item's callback, when no callback runs.
Ran RunOne(State& state) noexcept {
    if (state.inCallback) {
        return Ran::nothing; // a callback's own message loop: the item waits for the callback to return
    }
    std::optional<WaitingItem> next = NextItem(state);
    if (!next) {
        return Ran::nothing;
    }
    return RunCallbackFrame(state, *next) ? Ran::one : Ran::stateFreed;
}

// One item per wake, so that the application's own messages run between two items.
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

// Only the receiver destroys its windows; a WM_CLOSE, WM_DESTROY or WM_NCDESTROY from anyone else does
// nothing. Its private messages act only when the receiver owes them.
LRESULT CALLBACK DeliveryProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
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
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_NCDESTROY:
        if (!state->destroyingWindows) {
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Another start's command line: claimed (the start may have withdrawn it and run by itself meanwhile:
// then nothing runs), handed to the callback, and its answer settled.
void DeliverSecondStart(State& state, const QueuedSecondStart& queued) noexcept {
    if (!ClaimSecondStart(state, queued)) {
        return;
    }
    bool accepted = false;
    try {
        std::vector<const wchar_t*> arguments;
        arguments.reserve(queued.start.arguments.size());
        for (const std::wstring& argument : queued.start.arguments) {
            arguments.push_back(argument.c_str());
        }
        SecondStart handed;
        handed.arguments = arguments;
        handed.workingDirectory = queued.start.workingDirectory.c_str();
        handed.data = queued.start.data;
        handed.process = queued.start.process;
        accepted = state.secondStartCallback(handed, state.context);
    } catch (const std::bad_alloc&) {
        accepted = false; // no memory to hand it over: the start runs by itself
    }
    SettleSecondStart(state, queued, accepted);
}

// A task's, notice's or start's item into the caller's record; false for a start that could not be
// claimed (passed over).
bool HandOut(State& state, WaitingItem& next, Received& item) noexcept {
    if (next.kind == ReceivedKind::secondStart) {
        if (!ClaimSecondStart(state, *next.secondStart)) {
            return false;
        }
        SettleSecondStart(state, *next.secondStart, true); // the take hands it over
        item.secondStart = std::move(next.secondStart->start);
    } else if (next.kind == ReceivedKind::publication) {
        item.publication = std::move(*next.publication);
    }
    item.kind = next.kind;
    item.taskNumber = next.task;
    return true;
}

} // namespace

// The one place where the taking side claims a second start and settles it, whichever way it delivers.
bool ClaimSecondStart(State& state, const QueuedSecondStart& start) noexcept {
    return state.exchange.Claim(start.ticket, GetTickCount64());
}

void SettleSecondStart(State& state, const QueuedSecondStart& start, bool accepted) noexcept {
    state.exchange.Settle(start.ticket, accepted, GetTickCount64());
}

bool QueueItem(State& state, WaitingItem item) noexcept {
    std::uint64_t number = 0;
    bool post = false;
    {
        const std::lock_guard lock{state.queueMutex};
        if (state.closing || state.queue.size() >= maximumWaitingTasks) {
            return false;
        }
        number = ++state.taken;
        item.queuedAt = ReceiverClock(state);
        item.number = number;
        try {
            state.queue.push_back(std::move(item));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (state.delivery == Delivery::queue) {
            SetEvent(state.itemsEvent.get());
            state.arrived.notify_all();
            return true;
        }
        post = !state.wakeOwed;
        state.wakeOwed = true;
    }
    if (!post || PostMessageW(state.deliveryWindow.get(), wakeMessage, 0, 0) != FALSE) {
        return true;
    }
    // No wake can reach the creating thread (its window is gone, or its queue full): an item said yes
    // to would never be handed on, so it is taken back and the sender told no.
    const std::lock_guard lock{state.queueMutex};
    state.wakeOwed = false;
    for (auto waiting = state.queue.rbegin(); waiting != state.queue.rend(); ++waiting) {
        if (waiting->number == number) {
            // No wake was owed, so no item waited before it: the next item queued posts a wake.
            state.queue.erase(std::next(waiting).base());
            return false;
        }
    }
    return true; // a forged wake ran it meanwhile
}

void QueueNotice(void* context, Publication&& publication) noexcept {
    State& state = *static_cast<State*>(context);
    if (!state.takesPublications) {
        return;
    }
    WaitingItem item;
    item.kind = ReceivedKind::publication;
    try {
        item.publication = std::make_unique<Publication>(std::move(publication));
    } catch (const std::bad_alloc&) {
        return;
    }
    QueueItem(state, std::move(item));
}

QueueCounts CountWaiting(State& state) noexcept {
    const std::lock_guard lock{state.queueMutex};
    QueueCounts counts;
    counts.waiting = static_cast<std::uint32_t>(state.queue.size());
    if (!state.queue.empty()) {
        counts.oldestWaitMilliseconds = Milliseconds(ReceiverClock(state) - state.queue.front().queuedAt);
    }
    return counts;
}

std::optional<WaitingItem> NextItem(State& state) noexcept {
    const std::lock_guard lock{state.queueMutex};
    if (state.queue.empty()) {
        return std::nullopt;
    }
    return Pop(state);
}

void MarkClosed(State& state) noexcept {
    const std::lock_guard lock{state.queueMutex};
    state.closed = true;
    if (state.itemsEvent) {
        SetEvent(state.itemsEvent.get());
    }
    state.arrived.notify_all();
}

Failure StartCallbackDelivery(State& state) noexcept {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DeliveryProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = deliveryClass;
    if (RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
        state.deliveryWindow.reset(CreateWindowExW(
            0, deliveryClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr));
    }
    if (!state.deliveryWindow) {
        return Fail(Step::createDeliveryWindow, LastErrorResult());
    }
    SetWindowLongPtrW(state.deliveryWindow.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    return {};
}

void EndCallbackDelivery(State& state) noexcept {
    if (state.deliveryWindow) {
        KillTimer(state.deliveryWindow.get(), wakeTimer);
        state.deliveryWindow.reset();
    }
}

bool PostDestroy(State& state) noexcept {
    return PostMessageW(state.deliveryWindow.get(), destroyMessage, 0, 0) != FALSE;
}

void DeliverToCallback(State& state, WaitingItem& item) noexcept {
    switch (item.kind) {
    case ReceivedKind::task:
        state.taskCallback(item.task, state.context);
        break;
    case ReceivedKind::publication:
        state.publicationCallback(*item.publication, state.context);
        break;
    case ReceivedKind::secondStart:
        DeliverSecondStart(state, *item.secondStart);
        break;
    }
}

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

Failure StartQueueDelivery(State& state) noexcept {
    state.itemsEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!state.itemsEvent) {
        return Fail(Step::startThread, LastErrorResult());
    }
    return {};
}

TakeResult TakeItem(State& state, DWORD milliseconds, Received& item) noexcept {
    // The time-out is the caller's, on the real clock (the seam measures only the items' waits).
    const ULONGLONG began = GetTickCount64();
    std::unique_lock lock{state.queueMutex};
    for (;;) {
        if (!state.queue.empty()) {
            WaitingItem next = Pop(state);
            lock.unlock();
            if (HandOut(state, next, item)) {
                return TakeResult::received;
            }
            lock.lock();
            continue; // a start that gave up: the next item
        }
        if (state.closed) {
            return TakeResult::closed;
        }
        if (milliseconds == INFINITE) {
            state.arrived.wait(lock);
            continue;
        }
        const ULONGLONG passed = GetTickCount64() - began;
        if (passed >= milliseconds) {
            return TakeResult::noneWaiting;
        }
        state.arrived.wait_for(lock, std::chrono::milliseconds{milliseconds - passed});
    }
}

} // namespace jumptask
