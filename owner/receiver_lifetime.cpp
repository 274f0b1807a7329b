// The receiver's state from its making to its freeing. The receiver's windows and threads point at the
// state, so it is freed only once none of them can reach it: after its own thread ended and, by
// callback, on the creating thread, which alone can destroy the delivery window there; a callback that
// destroys the receiver leaves the freeing to the frame that runs it.
#include "receiver_lifetime.h"
#include "failure.h"
#include "instances.h"
#include "list_copy.h"
#include "receiver_closing.h"
#include "receiver_queue.h"
#include "receiver_window.h"

#include <ntsecapi.h>

#include <cwchar>
#include <new>

namespace jumptask {
namespace {

using State = ReceiverState;

// One receiver per process: it answers for the process's instance.
std::atomic<bool> receiverInProcess{false};

Failure CheckOptions(const ReceiverOptions& options) noexcept {
    const bool callbacks = options.taskCallback != nullptr || options.publicationCallback != nullptr ||
                           options.secondStartCallback != nullptr;
    const bool queued = options.queueSecondStarts || options.queuePublications;
    const bool delivers = (options.delivery == Delivery::callback && options.taskCallback != nullptr && !queued) ||
                          (options.delivery == Delivery::queue && !callbacks);
    if (options.appUserModelId == nullptr || options.appUserModelId[0] == L'\0' ||
        std::wcslen(options.appUserModelId) > longestAppUserModelId || !delivers) {
        return Fail(Step::checkOptions, E_INVALIDARG);
    }
    return {};
}

// Windows, threads, handles, the process's slot: what remains once the receiver has closed and handed
// on its items. What nobody took is dropped: a second start that was never claimed runs by itself.
void Release(State& state) noexcept {
    state.publisher.Stop(PublicationBound(state));
    StopWindowThread(state);
    EndCallbackDelivery(state);
    {
        const std::lock_guard lock{state.queueMutex};
        state.queue.clear();
    }
    for (UniqueHandle* handle : {&state.thread, &state.ready, &state.stop, &state.itemsEvent}) {
        handle->reset();
    }
    if (state.ownsProcessSlot) {
        receiverInProcess = false;
        state.ownsProcessSlot = false;
    }
}

} // namespace

std::uint32_t RandomTicket(void*) noexcept {
    std::uint32_t ticket = 0;
    if (RtlGenRandom(&ticket, sizeof ticket) == FALSE) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        ticket = static_cast<std::uint32_t>(now.QuadPart) ^ GetCurrentThreadId();
    }
    return ticket;
}

ULONGLONG ReceiverClock(const State& state) noexcept {
    return state.seams.clock != nullptr ? state.seams.clock() : GetTickCount64();
}

DWORD PublicationBound(const State& state) noexcept {
    return state.seams.publicationWaitMilliseconds != 0 ? state.seams.publicationWaitMilliseconds
                                                        : publicationWaitMilliseconds;
}

HRESULT LastErrorResult() noexcept {
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
        return E_OUTOFMEMORY;
    }
    return HRESULT_FROM_WIN32(error == ERROR_SUCCESS ? ERROR_INVALID_FUNCTION : error);
}

std::unique_ptr<State> MakeState() noexcept {
    try {
        return std::make_unique<State>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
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

Failure StartReceiver(State& state, const ReceiverOptions& options, const ReceiverSeams& seams) noexcept {
    state.creatingThread = GetCurrentThreadId();
    state.delivery = options.delivery;
    if (Failure checked = CheckOptions(options); !Succeeded(checked)) {
        return checked;
    }
    if (receiverInProcess.exchange(true)) {
        return Fail(Step::alreadyInProcess, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
    }
    state.ownsProcessSlot = true;
    state.taskCallback = options.taskCallback;
    state.publicationCallback = options.publicationCallback;
    state.secondStartCallback = options.secondStartCallback;
    state.context = options.context;
    state.takesSecondStarts = options.secondStartCallback != nullptr || options.queueSecondStarts;
    state.takesPublications = options.publicationCallback != nullptr || options.queuePublications;
    state.handOverMilliseconds =
        options.handOverMilliseconds != 0 ? options.handOverMilliseconds : defaultHandOverMilliseconds;
    state.seams = seams;
    try {
        state.appUserModelId = options.appUserModelId;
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
    if (Failure delivering =
            state.delivery == Delivery::callback ? StartCallbackDelivery(state) : StartQueueDelivery(state);
        !Succeeded(delivering)) {
        return delivering;
    }
    if (Failure started = StartWindowThread(state); !Succeeded(started)) {
        return started;
    }
    if (Failure started = state.publisher.Start(state.window, state.seams.services, QueueNotice, &state);
        !Succeeded(started)) {
        return started;
    }
    if (list) {
        state.publisher.Publish(std::move(list), JumpListForm::relay);
    }
    return {};
}

bool RunCallbackFrame(State& state, WaitingItem& item) noexcept {
    state.inCallback = true;
    DeliverToCallback(state, item);
    state.inCallback = false;
    if (!state.ownerGone) {
        return true;
    }
    // The callback destroyed the receiver: what it took before closing runs here, in order.
    for (std::optional<WaitingItem> left = NextItem(state); left; left = NextItem(state)) {
        state.inCallback = true;
        DeliverToCallback(state, *left);
        state.inCallback = false;
    }
    Release(state);
    delete &state;
    return false;
}

void DestroyOnCreatingThread(State* state) noexcept {
    static_cast<void>(CloseReceiver(*state)); // destroyed: nobody asks what closing did
    if (state->inCallback) {
        state->ownerGone = true;
        return;
    }
    if (state->delivery == Delivery::callback && !RunRemaining(*state)) {
        return;
    }
    Release(*state);
    delete state;
}

void DestroyElsewhere(State* state) noexcept {
    if (!state->deliveryWindow) {
        // Nothing of the receiver lives on the creating thread: its own threads end here.
        static_cast<void>(CloseReceiver(*state)); // destroyed: nobody asks what closing did
        Release(*state);
        delete state;
        return;
    }
    // The delivery window, which points at the state, lives on the creating thread and only that
    // thread can destroy it. The closing is handed there; when it cannot be (that thread's window is
    // gone or its queue full), the state is left to the windows that point at it.
    state->destroyHandedOver = true;
    if (!PostDestroy(*state)) {
        state->destroyHandedOver = false;
    }
}

} // namespace jumptask
