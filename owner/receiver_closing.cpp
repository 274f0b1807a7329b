// Closing, and the list's life across the application's instances and the session. Of several
// instances, the list names one window; a closing instance asks the others, one after another, to
// republish their own list for their own window, and publishes the application form only when none
// takes it. A receiver that is closing declines such requests, so that two instances closing at once
// cannot hand the list to each other and leave it naming a window that is gone.
#include "receiver_closing.h"
#include "failure.h"
#include "instances.h"
#include "receiver_queue.h"
#include "receiver_window.h"

#include <new>

namespace jumptask {
namespace {

using State = ReceiverState;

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

// What closing did with the list, and the application form's publication when it was made.
CloseResult HandOver(State& state) noexcept {
    CloseResult result;
    // The publication in progress ends, within the bound, before the list is handed on, so that no
    // relay form goes up after it.
    const bool publisherEnded = state.publisher.Stop(PublicationBound(state));
    result.otherProcess = HandListToAnotherInstance(state);
    const std::shared_ptr<const JumpListCopy> list = state.publisher.Latest();
    if (result.otherProcess != 0) {
        result.handOver = ListHandOver::toAnotherInstance;
    } else if (list && !publisherEnded) {
        // The shell still works on the last publication: a second one beside it would race it.
        result.published.failure = Fail(Step::waitForPublication, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
        result.handOver = ListHandOver::applicationFormFailed;
    } else if (list) {
        result.published = PublishJumpList(list->List(), JumpListForm::application, state.window, state.seams.services);
        result.handOver =
            Succeeded(result.published) ? ListHandOver::applicationForm : ListHandOver::applicationFormFailed;
    } else {
        result.handOver = ListHandOver::nothingToPublish;
    }
    return result;
}

// The result kept for every later close; without its lists and path when there is no memory for them.
void Keep(State& state, const CloseResult& result) noexcept {
    try {
        state.closeResult = result;
    } catch (const std::bad_alloc&) {
        CloseResult kept;
        kept.handOver = result.handOver;
        kept.otherProcess = result.otherProcess;
        kept.published.slots = result.published.slots;
        kept.published.failure.step = result.published.failure.step;
        kept.published.failure.error = result.published.failure.error;
        kept.published.failure.category = result.published.failure.category;
        kept.published.failure.item = result.published.failure.item;
        state.closeResult = std::move(kept);
    }
}

} // namespace

CloseResult CloseReceiver(State& state) noexcept {
    const std::lock_guard once{state.closeMutex};
    if (state.closeResult) {
        return *state.closeResult;
    }
    if (!Succeeded(state.status)) {
        return {};
    }
    // From here on the publisher takes no order, so that the receiver declines other instances'
    // requests to republish (two instances closing at once cannot hand the list to each other) and no
    // list goes up in the relay form; then it declines tasks, so that none is taken that closing would
    // not hand on.
    state.publisher.StopOrders();
    {
        const std::lock_guard lock{state.queueMutex};
        state.closing = true;
    }
    // A second start not yet taken is declined, so that its start runs now rather than wait; and starts
    // to come wait for this process no more.
    state.exchange.Close(GetTickCount64());
    LeaveClosedSign();
    CloseResult result = HandOver(state);
    StopWindowThread(state);
    Keep(state, result);
    MarkClosed(state);
    return result;
}

LRESULT AnswerRepublish(State& state) noexcept {
    // A closing receiver's publisher takes no order: it declines too.
    if (state.sessionEnding) {
        return 0;
    }
    return state.publisher.Republish(JumpListForm::relay) ? 1 : 0;
}

void OnSessionEnd(State& state, bool ending) noexcept {
    // Ending: the process may be ended any moment after this returns, so the application form goes up
    // now, and the receiver keeps receiving (an item then starts the application, which hands its task
    // to this instance). Cancelled: the relay form again. A forged message costs no task, only the
    // speed of the items.
    if (ending) {
        if (!state.sessionEnding.exchange(true) && state.publisher.Republish(JumpListForm::application)) {
            state.publisher.WaitUntilIdle(PublicationBound(state));
        }
    } else if (state.sessionEnding.exchange(false)) {
        state.publisher.Republish(JumpListForm::relay);
    }
}

} // namespace jumptask
