#pragma once

// How a queue receiver (owner/inbox.cpp) takes second starts from the receiver it runs: the receiver
// hands each record to the queue without claiming it, and the queue's take claims it in the receiver's
// exchange, so that a start that gives up before the application takes its record is never also taken
// over. Private to the owner's library.

#include "jumptask/receiver.h"
#include "second_start_exchange.h"

#include <cstdint>

namespace jumptask {

// Takes `start` (valid during the call) into the queue with its `ticket`: true when the queue holds it
// (its take claims the ticket and settles it accepted), false when it declines it.
using DeferredSecondStart = bool (*)(const SecondStart& start, std::uint32_t ticket, void* context) noexcept;

struct ReceiverSecondStarts {
    // From now on `receiver` hands its second starts to `take` (with the receiver's context) rather than
    // to its SecondStartCallback, which must be set for the receiver to take any. Call on the thread
    // that made the receiver, before it runs its message loop. The receiver's exchange, valid while the
    // receiver exists; null for a receiver that did not start.
    static SecondStartExchange* Defer(JumpTaskReceiver& receiver, DeferredSecondStart take) noexcept;
};

} // namespace jumptask
