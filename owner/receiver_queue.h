#pragma once

// The receiver's one queue and its two deliveries: by callback (a wake posted to a window on the
// creating thread, one item per wake) and by take (Wait, Take, the event, from any one thread); and
// the one place where the taking side claims a second start from its process and settles it. Private
// to the owner's library.

#include "receiver_state.h"

#include <windows.h>

#include <cstdint>
#include <optional>

namespace jumptask {

// Queues an item, on the receiver's or the publishing thread. False declines it: closing, the queue
// full (maximumWaitingTasks), or by callback no wake could be posted (the item is taken back out: an
// item said yes to reaches the application). A second start's record is the exchange's already, whose
// bound is maximumWaitingSecondStarts.
bool QueueItem(ReceiverState& state, WaitingItem item) noexcept;

// The publishing thread's notice of a publication: queued when the application takes notices, and
// dropped when the queue is full (LastPublication() still says).
void QueueNotice(void* context, Publication&& publication) noexcept;

// How many items wait, and how long the oldest has, by the receiver's clock.
struct QueueCounts {
    std::uint32_t waiting = 0;
    std::uint32_t oldestWaitMilliseconds = 0;
};
QueueCounts CountWaiting(ReceiverState& state) noexcept;

// The oldest item, out of the queue; none when it is empty.
std::optional<WaitingItem> NextItem(ReceiverState& state) noexcept;

// Closing has ended: by queue, every take waiting wakes, and gives what is left, then closed.
void MarkClosed(ReceiverState& state) noexcept;

// By callback: the delivery window, made on the creating thread (createDeliveryWindow), and destroyed
// there.
Failure StartCallbackDelivery(ReceiverState& state) noexcept;
void EndCallbackDelivery(ReceiverState& state) noexcept;
// Asks the creating thread to destroy the receiver (DestroyOnCreatingThread) the next time its message
// loop runs, acted on only while destroyHandedOver says so; false when it cannot be asked.
bool PostDestroy(ReceiverState& state) noexcept;
// The item's callback (a second start is claimed first, and its answer settled after); on the
// creating thread.
void DeliverToCallback(ReceiverState& state, WaitingItem& item) noexcept;
// Every item still queued, one after another, when no callback runs; false when one of their callbacks
// destroyed the receiver (its state is then freed).
bool RunRemaining(ReceiverState& state) noexcept;

// By queue: the event (startThread when it cannot be made), and the oldest item handed out, waiting up
// to `milliseconds` (INFINITE: without limit; 0: not at all) for one.
Failure StartQueueDelivery(ReceiverState& state) noexcept;
TakeResult TakeItem(ReceiverState& state, DWORD milliseconds, Received& item) noexcept;

// A second start, as the taking side hands it to the application: claimed in the exchange first
// (false: the start withdrew it, or the receiver closed: it runs by itself, and the item is dropped),
// then settled with the application's answer (true: taken over, the start ends), which the start asks
// for.
bool ClaimSecondStart(ReceiverState& state, const QueuedSecondStart& start) noexcept;
void SettleSecondStart(ReceiverState& state, const QueuedSecondStart& start, bool accepted) noexcept;

} // namespace jumptask
