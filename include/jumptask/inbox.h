#pragma once

// A receiver for a program whose threads run no Win32 message loop (a Go, Rust or Node program, a
// service, a console tool): the tasks wait in a queue that any one thread takes from, with a time-out
// or without waiting, or through an event it can wait on among its own handles. Windows only. Every
// function is noexcept; failure is a value (<jumptask/result.h>).

#include "jumptask/enumerations.h"
#include "jumptask/receiver.h"
#include "jumptask/result.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jumptask {

// A second start as the inbox keeps it (SecondStart, <jumptask/receiver.h>, copied whole).
struct ReceivedSecondStart {
    std::vector<std::wstring> arguments; // argument 0 the program as it was started
    std::wstring workingDirectory;
    std::vector<std::byte> data;
    DWORD process = 0;
};

// An item of the inbox (ReceivedKind, <jumptask/receiver.h>): a task, or another start of the
// application, each with its own field.
struct Received {
    ReceivedKind kind = ReceivedKind::task;
    std::uint32_t taskNumber = 0;    // for a task
    ReceivedSecondStart secondStart; // for a second start
};

// How a wait or a take went.
enum class InboxResult : std::uint32_t {
    received,    // the oldest item, removed from the inbox
    noneWaiting, // nothing came within the time given (at once, for a take)
    closed,      // closed, and every item it had was taken: nothing more will come
};

// Wait's time-out that never ends.
inline constexpr std::uint32_t waitForever = INFINITE;

// How many items the inbox holds when InboxOptions says 0.
inline constexpr std::size_t defaultInboxCapacity = maximumWaitingTasks;

struct InboxOptions {
    // The receiver's: appUserModelId, list and handOverMilliseconds as in ReceiverOptions. Its callback,
    // secondStart and context are the inbox's own, and published is ignored (a queue receiver gives no
    // publication notices). A second start is taken over when a wait or take gives it to the application
    // (its start waits for that, and ends then); it comes in arrival order with the tasks. One the inbox
    // cannot hold (full or closing, or no memory to copy it), one still in the inbox when it closes, and
    // one whose start gave up waiting before it was taken, runs as an instance of its own, and a wait or
    // take passes it over: none is lost, none runs twice.
    ReceiverOptions receiver;
    // The most items the inbox holds (0: defaultInboxCapacity). While it is full its thread takes
    // nothing more from the receiver, whose own queue then fills (maximumWaitingTasks) and which then
    // declines the relays; what closing runs is kept all the same, so the inbox holds at most
    // capacity + maximumWaitingTasks items.
    std::size_t capacity = 0;
    // false: the caller reads no second starts, so the inbox declines every one, and each runs as an
    // instance of its own (rather than be taken over and never read).
    bool secondStarts = true;
};

struct InboxState; // the inbox's inner workings, shared with its thread

// A JumpTaskReceiver made, run and destroyed on a thread of the inbox's own, which runs its message
// loop: the thread that makes the inbox need not run one. The receiver's tasks go, in the order they
// arrived, into a bounded queue guarded by a lock, and an event is signalled while any item waits.
//
// Threads: one thread at a time waits or takes (Wait, Take; a second one at once is a misuse: both are
// served, in no stated order). Close, Status, Window, LastPublication, Update, WaitForPublications
// and Event from any thread, at
// any time while the inbox exists; Close wakes a wait in progress, which then gives the items left
// and then `closed`. The destructor closes (if Close was not called), ends the thread and frees
// everything: only once no other call of this inbox runs.
//
// The receiver behaves as a callback receiver does (<jumptask/receiver.h>): one per process, the list
// published for Window() and handed on when it closes, every message of another program answered by
// the receiver itself. The inbox thread ignores anything posted to it (WM_QUIT included).
// Never copied or moved: its thread holds its address.
class Inbox {
public:
    explicit Inbox(const InboxOptions& options) noexcept;
    ~Inbox();
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    // The receiver's, or the inbox's own failure to start (startThread, or outOfMemory at checkOptions
    // for the queue) in `failure`; the waiting tasks are those of the receiver's queue (not yet in the
    // inbox).
    ReceiverStatus Status() const noexcept;
    // The receiver's window; null when it did not start (Status() says why).
    HWND Window() const noexcept;
    JumpListResult LastPublication() const noexcept;
    // The receiver's Update and WaitForPublications, run on its thread (which takes no tasks meanwhile).
    Failure Update(const JumpList& list) noexcept;
    bool WaitForPublications(std::uint32_t milliseconds = 0) const noexcept;
    // Closes the receiver on its thread (see JumpTaskReceiver::Close: the hand-over, the tasks taken
    // before it, which go into the inbox) and wakes a wait. Closing again gives the first close's result.
    CloseResult Close() noexcept;

    // The oldest item, waiting up to `milliseconds` for one (waitForever: without limit; 0: not at all).
    InboxResult Wait(std::uint32_t milliseconds, Received& item) noexcept;
    // The same without waiting.
    InboxResult Take(Received& item) noexcept;
    // A manual-reset event, signalled while an item waits, and from the close on (a take then gives the
    // items left, then `closed`); otherwise reset. The inbox owns it: never close it. Null when the inbox
    // did not start.
    HANDLE Event() const noexcept;
    // The items now in the inbox.
    std::size_t Count() const noexcept;

private:
    std::unique_ptr<InboxState> state;
};

} // namespace jumptask
