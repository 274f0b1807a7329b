#pragma once

// The application's whole Jump List life in one object: the window the list names, tasks received
// without keeping the relay waiting, the list published while the application runs and handed on when
// it closes; and the task a start of the application carries. Windows only. Every function is
// noexcept; failure is a value.

#include "jumptask/jump_list.h"
#include "jumptask/message.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace jumptask {

// What the application does with a task. It runs on the thread that created the receiver, from that
// thread's message loop, one task at a time, in the order the tasks arrived. `context` is the
// receiver's, handed on untouched.
using TaskCallback = void (*)(std::uint32_t taskNumber, void* context) noexcept;

struct ReceiverOptions {
    // Required: the application's AppUserModelID. It names the Jump List (SetAppID) and the
    // application's instances, which find each other by it.
    const wchar_t* appUserModelId = nullptr;
    // The list to publish, copied whole: the caller's texts may go once the receiver exists. None
    // (null): the receiver publishes nothing, and receives all the same.
    const JumpList* list = nullptr;
    // Required: what runs for each task.
    TaskCallback callback = nullptr;
    void* context = nullptr;
    // How long closing waits for another instance to answer, in milliseconds.
    std::uint32_t handOverMilliseconds = 5000;
    // Where publishing gets the shell's objects (tests put stand-ins here).
    JumpListServices services = {};
};

enum class ReceiverStep {
    none,                // the receiver runs
    checkOptions,        // no AppUserModelID (or one longer than 128 characters), or no callback: E_INVALIDARG
    alreadyInProcess,    // a receiver exists in this process already: HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)
    checkList,           // the list fails the checks of its application form (PlanJumpList): their error
    markInstance,        // the instance mark (InstanceMark) could not be made
    createSessionWindow, // the hidden top-level window on the creating thread
    startThread,         // the receiver's own thread, or its window there
};

// What became of making a receiver: the step that failed, and its HRESULT.
struct ReceiverResult {
    ReceiverStep failedStep = ReceiverStep::none;
    HRESULT error = S_OK;
    bool Started() const noexcept { return failedStep == ReceiverStep::none; }
};

const char* ReceiverStepName(ReceiverStep step) noexcept;

// What closing did with the list.
enum class ListHandOver {
    notClosed,         // the receiver has not closed yet
    toAnotherInstance, // a running instance of the same executable republishes its own list
    applicationForm,   // no instance took it: the list's application form was published (see `published`)
    nothingToPublish,  // no instance took it, and the receiver has no list
};

struct CloseResult {
    ListHandOver handOver = ListHandOver::notClosed;
    DWORD otherProcess = 0;   // the instance that took the list (toAnotherInstance)
    JumpListResult published; // the application form's publication (applicationForm)
};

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

    ReceiverResult Status() const noexcept;
    // The window the list names; null when the receiver did not start.
    HWND Window() const noexcept;
    // The last publication of the relay form (none made: failedStep none and no slots).
    JumpListResult LastPublication() const noexcept;
    // Hands the list on (see above) and stops receiving: from now on a relay finds no window. Closing
    // again gives the first close's result.
    CloseResult Close() noexcept;

    struct State; // the receiver's inner workings, shared with its threads

private:
    std::unique_ptr<State> state;
};

// The task a start of the application carries on its command line, as the list's application form
// writes it: one argument "--jump-task=<task>" (ReadStartupArgument).
enum class StartupTaskKind {
    none,      // no argument begins with --jump-task
    task,      // exactly one, well-formed
    malformed, // an argument begins with --jump-task but is not of the form, or there are several
};

struct StartupTask {
    StartupTaskKind kind = StartupTaskKind::none;
    std::uint32_t taskNumber = 0; // for `task`
};

// Reads the task of `commandLine` (GetCommandLineW's form; split as the platform splits it,
// CommandLineToArgvW). Null: the process's own command line.
StartupTask ReadStartupTask(const wchar_t* commandLine = nullptr) noexcept;

// What a start should do.
enum class StartupAction {
    run,           // start as usual: no task
    runTask,       // start and run `taskNumber` (no running instance took it)
    handedOver,    // a running instance took the task: end this process
    malformedTask, // the command line's --jump-task is malformed: nothing was handed over
};

// The mark of a running instance, a mutex of the user's session named after the AppUserModelID: it
// exists from the first instance's start-up to the last one's end, so that a start finds a first
// instance whose receiver does not exist yet. Held for the object's lifetime.
class InstanceMark {
public:
    InstanceMark() noexcept = default;
    explicit InstanceMark(const wchar_t* appUserModelId) noexcept;
    ~InstanceMark();
    InstanceMark(InstanceMark&& other) noexcept;
    InstanceMark& operator=(InstanceMark&& other) noexcept;
    InstanceMark(const InstanceMark&) = delete;
    InstanceMark& operator=(const InstanceMark&) = delete;

    bool Held() const noexcept { return mutex != nullptr; }
    // Another instance had made the mark before this one.
    bool OthersRunning() const noexcept { return others; }

private:
    HANDLE mutex = nullptr;
    bool others = false;
};

struct StartupResult {
    StartupAction action = StartupAction::run;
    std::uint32_t taskNumber = 0; // for runTask and handedOver
    bool otherInstanceRunning = false;
    DWORD otherProcess = 0; // the instance that took the task (handedOver)
    InstanceMark mark;      // keep it for the life of the process
};

// The one call at the very start of the application, before its window or receiver exist: reads the
// task of `commandLine` (null: the process's own), marks this instance, and when another instance of
// the same executable runs, hands it the task by the relay's own message and says `handedOver`. An
// instance that is still starting gets up to `waitMilliseconds` for its receiver to appear; an
// instance that is closing declines, and the task is this process's to run (`runTask`).
StartupResult HandOverStartupTask(const wchar_t* appUserModelId,
                                  const wchar_t* commandLine = nullptr,
                                  std::uint32_t waitMilliseconds = 10000) noexcept;

} // namespace jumptask
