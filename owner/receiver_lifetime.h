#pragma once

// The receiver's state from its making to its freeing: its options checked and copied, its threads and
// windows started, the one receiver of the process, its end on the thread that made it or on another,
// and the frame that takes the state over when a callback destroys the receiver. Private to the
// owner's library.

#include "list_copy.h"
#include "receiver_state.h"

#include <memory>

namespace jumptask {

// A state, or none when there is not the memory for it.
std::unique_ptr<ReceiverState> MakeState() noexcept;

// Checks the options, takes the process's one receiver, and starts everything: the receiver's failure
// to start, if any (see ReceiverStatus::failure).
Failure StartReceiver(ReceiverState& state, const ReceiverOptions& options, const ReceiverSeams& seams) noexcept;

// A list checked as a receiver publishes it and copied whole, named by the receiver's AppUserModelID.
Failure
CopyList(const JumpList& list, const wchar_t* appUserModelId, std::shared_ptr<const JumpListCopy>& copy) noexcept;

// Runs one item's callback, on the creating thread. When that callback destroyed the receiver, this
// frame takes the state over: it runs the items still queued, in order, and frees the state (false).
bool RunCallbackFrame(ReceiverState& state, WaitingItem& item) noexcept;

// The receiver's end on the thread that made it: closed, its items run (by callback), freed; inside a
// callback, closed, and the rest left to the frame that runs the callback.
void DestroyOnCreatingThread(ReceiverState* state) noexcept;
// Its end on another thread: by queue (nothing of it lives on the creating thread) as above; by
// callback handed to the creating thread through the delivery window, or, when it cannot be, left as it
// is, since its windows point at it.
void DestroyElsewhere(ReceiverState* state) noexcept;

} // namespace jumptask
