#pragma once

// Closing the receiver, and the list's hand-over between the application's instances and at the end
// of the session: another instance asked to republish its own list, the application form published
// when none takes it; a closing instance's request answered. Private to the owner's library.

#include "receiver_state.h"

#include <windows.h>

namespace jumptask {

// Declines tasks and requests from its first moment, waits for the publication in progress (within
// the bound), hands the list on, ends the receiver's thread and windows, and marks the queue closed.
// The items taken before stay queued, for the caller to hand on. Once: every later call (by queue, from
// another thread at once, too) gives the first one's result. A receiver that did not start closes
// nothing (notClosed), and asks no other instance.
CloseResult CloseReceiver(ReceiverState& state) noexcept;

// Another instance, closing, asks this one to republish its own list: 1 when it does (it has a list,
// is not closing, and the session does not end), 0 otherwise.
LRESULT AnswerRepublish(ReceiverState& state) noexcept;

// The session ends (`ending`): the application form goes up, and this waits for it within the bound,
// since the process may end once this returns; its end was cancelled: the relay form again.
void OnSessionEnd(ReceiverState& state, bool ending) noexcept;

} // namespace jumptask
