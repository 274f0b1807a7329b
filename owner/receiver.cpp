// The receiver's public face: each member says which thread may call it and hands the work to the file
// whose job it is (receiver_lifetime, receiver_window, receiver_queue, receiver_closing).
#include "jumptask/receiver.h"
#include "failure.h"
#include "receiver_closing.h"
#include "receiver_lifetime.h"
#include "receiver_queue.h"
#include "receiver_window.h"

#include <new>
#include <utility>

namespace jumptask {
namespace {

// A failure record copied; without its path when there is no memory for it.
Failure CopyOf(const Failure& failure) noexcept {
    try {
        return failure;
    } catch (const std::bad_alloc&) {
        return Fail(failure.step, failure.error, failure.category, failure.item);
    }
}

// A receiver whose state could not be made.
Failure NoState() noexcept {
    return Fail(Step::checkOptions, E_OUTOFMEMORY);
}

bool OnOtherThread(const ReceiverState& state) noexcept {
    return state.delivery == Delivery::callback && GetCurrentThreadId() != state.creatingThread;
}

} // namespace

JumpTaskReceiver::JumpTaskReceiver(const ReceiverOptions& options) noexcept
    : JumpTaskReceiver{options, ReceiverSeams{}} {}

JumpTaskReceiver::JumpTaskReceiver(const ReceiverOptions& options, const ReceiverSeams& seams) noexcept
    : state{MakeState()} {
    if (state) {
        state->status = StartReceiver(*state, options, seams);
    }
}

JumpTaskReceiver::~JumpTaskReceiver() {
    if (!state) {
        return;
    }
    if (state->delivery == Delivery::callback && GetCurrentThreadId() == state->creatingThread) {
        DestroyOnCreatingThread(state.release());
    } else {
        DestroyElsewhere(state.release());
    }
}

ReceiverStatus JumpTaskReceiver::Status() const noexcept {
    ReceiverStatus status;
    if (!state) {
        status.failure = NoState();
        return status;
    }
    const QueueCounts counts = CountWaiting(*state);
    status.waitingTasks = counts.waiting;
    status.oldestWaitMilliseconds = counts.oldestWaitMilliseconds;
    status.publication = state->publisher.LastRelayFailure();
    if (!Succeeded(state->status)) {
        status.failure = CopyOf(state->status);
    } else if (state->misused) {
        status.failure = Fail(Step::wrongThread, RPC_E_WRONG_THREAD);
    } else if (WindowsLost(*state)) {
        status.failure = Fail(Step::windowLost, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));
    } else if (counts.oldestWaitMilliseconds >= stalledApplicationMilliseconds) {
        status.failure = Fail(state->delivery == Delivery::callback ? Step::applicationStalled : Step::queueStalled,
                              HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    } else if (!Succeeded(status.publication)) {
        status.failure = CopyOf(status.publication); // the list does not work, although the receiver receives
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
    if (!state) {
        return NoState();
    }
    if (!Succeeded(state->status)) {
        return CopyOf(state->status);
    }
    if (OnOtherThread(*state)) {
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
}

bool JumpTaskReceiver::WaitForPublications(std::uint32_t milliseconds) const noexcept {
    return !state || state->publisher.WaitUntilIdle(milliseconds != 0 ? milliseconds : publicationWaitMilliseconds);
}

CloseResult JumpTaskReceiver::Close() noexcept {
    if (!state) {
        return {};
    }
    if (OnOtherThread(*state)) {
        state->misused = true;
        return {};
    }
    CloseResult result = CloseReceiver(*state);
    if (state->delivery == Delivery::callback) {
        // Outside a callback the items taken before closing run now; inside one, after it returns, one
        // per wake as before (the delivery window stays until the receiver is destroyed). A callback
        // run here may destroy the receiver: nothing of it is touched afterwards.
        RunRemaining(*state);
    }
    return result;
}

TakeResult JumpTaskReceiver::Wait(std::uint32_t milliseconds, Received& item) noexcept {
    if (!state || state->delivery != Delivery::queue || !Succeeded(state->status)) {
        return TakeResult::notQueued;
    }
    return TakeItem(*state, milliseconds == 0 ? INFINITE : milliseconds, item);
}

TakeResult JumpTaskReceiver::Take(Received& item) noexcept {
    if (!state || state->delivery != Delivery::queue || !Succeeded(state->status)) {
        return TakeResult::notQueued;
    }
    return TakeItem(*state, 0, item);
}

HANDLE JumpTaskReceiver::Event() const noexcept {
    return state && state->delivery == Delivery::queue && Succeeded(state->status) ? state->itemsEvent.get() : nullptr;
}

} // namespace jumptask
