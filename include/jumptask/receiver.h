#pragma once

// The application's whole Jump List life in one object: the window the list names, tasks received
// without keeping the relay waiting, the list published while the application runs and handed on when
// it closes. A start of the application, its task and the instance mark are in <jumptask/startup.h>.
// Windows only. Every function is noexcept; failure is a value (<jumptask/result.h>).

#include "jumptask/enumerations.h"
#include "jumptask/jump_list.h"
#include "jumptask/message.h"
#include "jumptask/result.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace jumptask {

// What the application does with a task. It runs on the thread that created the receiver, from that
// thread's message loop, one task at a time, in the order the tasks arrived. `context` is the
// receiver's, handed on untouched.
using TaskCallback = void (*)(std::uint32_t taskNumber, void* context) noexcept;

// How long closing waits for another instance to answer, when ReceiverOptions says 0.
inline constexpr std::uint32_t defaultHandOverMilliseconds = 5000;
// The most tasks the receiver holds for the application at once; it declines more (the relay then
// ends as for a window that does not answer), rather than grow without limit.
inline constexpr std::size_t maximumWaitingTasks = 4096;

struct ReceiverOptions {
    // Required: the application's AppUserModelID, at most 128 characters. It names the Jump List
    // (SetAppID) and the application's instances, which find each other by it.
    const wchar_t* appUserModelId = nullptr;
    // The list to publish, copied whole: the caller's texts may go once the receiver exists. None
    // (null): the receiver publishes nothing, and receives all the same.
    const JumpList* list = nullptr;
    // Required: what runs for each task.
    TaskCallback callback = nullptr;
    void* context = nullptr;
    // How long closing waits for another instance to answer, in milliseconds; 0: the default,
    // defaultHandOverMilliseconds. (0 means the default in every wait of this library.)
    std::uint32_t handOverMilliseconds = 0;
};

// How a receiver is doing.
struct ReceiverStatus {
    // None while it receives and hands each task on in time. Otherwise why not: a step of its own
    // (checkOptions, alreadyInProcess, createSessionWindow, startThread; windowLost when one of its
    // windows is gone, wrongThread; applicationStalled when a task has waited for the application's
    // thread for stalledApplicationMilliseconds or more, <jumptask/protocol.h>), or, when the list's
    // description was refused, that refusal whole (its step, category, item and path).
    Failure failure;
    // The last publication of the list: none when it was published or there is nothing to publish,
    // otherwise its failure whole (a relay that is not there: checkRelayPath, with the path checked).
    Failure publication;
    // The tasks taken and not yet handed to the application, and how long the oldest has waited.
    std::uint32_t waitingTasks = 0;
    std::uint32_t oldestWaitMilliseconds = 0;
};

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),
// What closing did with the list.
enum class ListHandOver : std::uint32_t { JUMPTASK_HAND_OVERS(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

struct CloseResult {
    ListHandOver handOver = ListHandOver::notClosed;
    DWORD otherProcess = 0;   // the instance that took the list (toAnotherInstance)
    JumpListResult published; // the application form's publication (applicationForm)
};

struct ShellServices;  // <jumptask/sys/shell.h>
struct ReceiverState;  // the receiver's inner workings, shared with its threads

// The receiver. Made on the application's thread (the one that runs its message loop); that thread
// then owns it and must destroy it.
//
// - It owns a message-only window, Window(), on a thread of its own that runs nothing of the
//   application's: the window the list's relay items name. That thread answers each relay at once,
//   queues the task, and hands it to the creating thread (a posted message to a hidden top-level
//   window there), so that no relay ever waits for the application, however long a callback takes.
//   The window lets WM_COPYDATA through its message filter (AllowJumpTaskMessages).
// - The callback runs when the creating thread's message loop (any framework's) dispatches that
//   message: on a thread that never pumps messages, the tasks wait in the queue until it does.
//   Callbacks do not nest: a callback that runs a modal loop holds the next task until it returns.
//   The relay passed the right to come forward to this process, so a callback may call
//   SetForegroundWindow on the application's window.
// - Made with a list, it publishes the list's relay form for Window() (LastPublication()). When it
//   closes (Close(), destruction, or the end of the session, which reaches the hidden top-level window
//   and not a message-only one), it asks another running instance of the same executable (same
//   AppUserModelID, same path) to republish its own list for its own receiver, and publishes the
//   application form only when none takes it. A receiver that is closing declines such requests, so
//   two instances closing at once both publish the application form.
// - One receiver per process: a second one fails with alreadyInProcess. It may be destroyed from
//   inside its own callback; the tasks still queued then are dropped, as they are whenever it closes.
// Never copied or moved: its threads hold its address.
class JumpTaskReceiver {
public:
    explicit JumpTaskReceiver(const ReceiverOptions& options) noexcept;
    ~JumpTaskReceiver();
    JumpTaskReceiver(const JumpTaskReceiver&) = delete;
    JumpTaskReceiver& operator=(const JumpTaskReceiver&) = delete;

    ReceiverStatus Status() const noexcept;
    // The window the list names; null when the receiver did not start.
    HWND Window() const noexcept;
    // The last publication of the relay form (none made: success, no slots).
    JumpListResult LastPublication() const noexcept;
    // Hands the list on (see above) and stops receiving: from now on a relay finds no window. Closing
    // again gives the first close's result.
    CloseResult Close() noexcept;

protected:
    // The seam for tests and embedders (<jumptask/sys/shell.h>: ReceiverWithServices).
    JumpTaskReceiver(const ReceiverOptions& options, const ShellServices& services) noexcept;

private:
    std::unique_ptr<ReceiverState> state;
};


} // namespace jumptask
