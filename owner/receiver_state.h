#pragma once

// The receiver's one state: what its options said, its threads and windows, its one queue, and how far
// closing has come. Shared by the receiver's files, each of one job (receiver_window: its own thread,
// the window procedures and their checks; receiver_queue: the queue and its delivery by callback or by
// take; receiver_closing: closing, the list's hand-over between instances and at the end of the
// session; receiver_lifetime: the state made, started and freed) and by its threads. Private to the
// owner's library.

#include "jumptask/handles.h"
#include "jumptask/receiver.h"
#include "jumptask/startup.h"
#include "jumptask/sys/receiver.h"
#include "publisher.h"
#include "second_start_exchange.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace jumptask {

// Another start's command line as it waits, and its ticket in the receiver's exchange.
struct QueuedSecondStart {
    ReceivedSecondStart start;
    std::uint32_t ticket = 0;
};

// A ticket no other program can foretell: the system's random numbers; only when they fail, the clock's.
std::uint32_t RandomTicket(void* context) noexcept;

// The exchange's bound is the receiver's, whichever way it delivers.
static_assert(mostHeldSecondStarts == maximumWaitingSecondStarts);

// What waits for the application, in the order of arrival: a task taken from a relay, a second start,
// a publication's notice; with the moment it was queued (the receiver's clock) and its number.
struct WaitingItem {
    ReceivedKind kind = ReceivedKind::task;
    std::uint32_t task = 0;
    ULONGLONG queuedAt = 0;
    std::uint64_t number = 0;
    std::unique_ptr<QueuedSecondStart> secondStart; // a second start's
    std::unique_ptr<Publication> publication;       // a notice's
};

struct ReceiverState {
    // What the options said.
    std::wstring appUserModelId;
    TaskCallback taskCallback = nullptr;
    PublicationCallback publicationCallback = nullptr;
    SecondStartCallback secondStartCallback = nullptr;
    void* context = nullptr;
    Delivery delivery = Delivery::callback;
    std::uint32_t handOverMilliseconds = 0;
    bool takesSecondStarts = false; // a callback decides each, or the queue holds them
    bool takesPublications = false; // a callback hears of each, or the queue holds their notices
    bool ownsProcessSlot = false;
    ReceiverSeams seams;
    // The publishing thread, with the latest list (none: nothing to publish) and the last relay form's
    // publication.
    Publisher publisher;
    // The second starts' tickets and answers, which their starts ask for (it holds at most
    // maximumWaitingSecondStarts records: the one bound on them).
    SecondStartExchange exchange{RandomTicket, nullptr};

    Failure status; // the failure to start, if any
    InstanceMark mark;

    // The receiver's own thread: the message-only window the list names, and a hidden top-level one
    // for the end of the session (only top-level windows hear of it), both owned by that thread.
    HWND window = nullptr;
    HWND sessionWindow = nullptr;
    DWORD creatingThread = 0;
    DWORD windowThread = 0;
    UniqueHandle thread;
    UniqueHandle ready;
    UniqueHandle stop;     // set: the receiver's thread destroys its windows and ends
    Failure threadFailure; // why its windows could not be made

    // By callback: the hidden message-only window on the creating thread that the wakes go to.
    UniqueWindow deliveryWindow;
    // By queue: a manual-reset event, signalled while an item waits and once closing has ended.
    UniqueHandle itemsEvent;

    // The one queue, shared with the receiver's own thread and the publishing thread: under queueMutex.
    std::mutex queueMutex;
    std::condition_variable arrived; // by queue: an item came, or closing ended
    std::deque<WaitingItem> queue;
    std::uint64_t taken = 0;
    bool closing = false;  // from the first moment of closing: tasks and requests are declined
    bool closed = false;   // closing has ended (by queue: a take then gives what is left)
    bool wakeOwed = false; // by callback: a wake is posted, or the callback that runs posts the next one
    // By callback, the creating thread's alone.
    bool inCallback = false;
    bool ownerGone = false; // destroyed inside a callback: the frame that runs the callback frees this

    // Set by one thread, read by another.
    std::atomic<bool> sessionEnding{false};     // between WM_ENDSESSION(TRUE) and WM_ENDSESSION(FALSE)
    std::atomic<bool> destroyingWindows{false}; // the receiver destroys its own windows
    std::atomic<bool> destroyHandedOver{false}; // destroyed on another thread: the creating one frees
    std::atomic<bool> misused{false};           // by callback, Close called on another thread

    // Closing, once; a second close (by queue, from another thread at once) waits for the first.
    std::mutex closeMutex;
    std::optional<CloseResult> closeResult;
};

// The receiver's clock, in milliseconds (the seam's, or GetTickCount64).
ULONGLONG ReceiverClock(const ReceiverState& state) noexcept;

// How long closing and the end of the session wait for a publication in progress.
DWORD PublicationBound(const ReceiverState& state) noexcept;

// The platform's last error as an HRESULT, never a success; running out of memory as E_OUTOFMEMORY, the
// library's one rule for it.
HRESULT LastErrorResult() noexcept;

} // namespace jumptask
