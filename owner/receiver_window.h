#pragma once

// The receiver's own thread: the message-only window the list names and the hidden top-level one
// that hears of the end of the session, their window procedures and the checks of what they are sent,
// and the thread's loop, which dispatches only what is its windows' own. Private to the owner's library.

#include "receiver_state.h"

namespace jumptask {

// Starts the thread and waits until its windows exist: startThread or createSessionWindow when they
// cannot be made.
Failure StartWindowThread(ReceiverState& state) noexcept;

// Ends the thread, and with it its windows (from any thread; nothing when it is not running).
void StopWindowThread(ReceiverState& state) noexcept;

// Whether a window or the thread is gone while the receiver has not destroyed them itself.
bool WindowsLost(const ReceiverState& state) noexcept;

} // namespace jumptask
