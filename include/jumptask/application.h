#pragma once

// The whole start of a single-instance application in one object: a start that the running instance
// takes over ends there; any other sets the process's AppUserModelID, makes the receiver with the
// application's list and handlers, and hands the task a click started while the application was closed
// to the same handler, in order with whatever arrives next. Windows only. Every function is noexcept;
// failure is a value (<jumptask/result.h>).

#include "jumptask/receiver.h"
#include "jumptask/result.h"
#include "jumptask/startup.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace jumptask {

struct ApplicationOptions {
    // The receiver's (<jumptask/receiver.h>): the AppUserModelID, which also names the instances and
    // the process; the list; how it delivers (Delivery::callback: the handlers and their context, on the
    // thread that makes the Application, from its message loop, its own, a framework's or
    // RunMessageLoop below; Delivery::queue: Receiver()'s Wait, Take and Event(), from any one thread,
    // with no message loop at all, and whether the queue holds second starts and notices).
    ReceiverOptions receiver = {};
    // What a start hands the running instance, and how long it waits (<jumptask/startup.h>).
    StartupOptions startup = {};
};

// The start of a single-instance application, and its receiver and instance mark for as long as the
// object lives: make it first thing in wmain or wWinMain, before any window, and keep it until the
// application ends.
//
// - HandOverStartup (<jumptask/startup.h>) first: a start with a task (--jump-task=N) or without one
//   that the running instance of the same executable and AppUserModelID took over makes HandedOver()
//   true, and nothing more is done: end the process, making no window. The object then holds nothing.
// - Otherwise this process is the instance: it sets its AppUserModelID
//   (SetCurrentProcessExplicitAppUserModelID, so that the taskbar shows the list on its windows), makes
//   the receiver with the options' list and handlers, and when the start carried a task (a click while
//   the application was closed) hands that task to the receiver as the relay would. The task then
//   reaches the task callback (or the queue) like any other: from the message loop, after the object
//   exists, in arrival order with the tasks and starts that reach the receiver from now on. Nothing
//   runs inside the constructor: a task or another start that arrives before the application's window
//   exists waits in the receiver's queue until the loop runs (Status() says applicationStalled past
//   stalledApplicationMilliseconds). A start's own files are the application's to open from its
//   command line, as in any program; later starts' arrive through the second-start callback.
// - When something could not be set up, the application still runs, and SetupFailure() says the
//   first thing that went wrong: the start's failure (StartupResult::failure: a command line that could
//   not be read, an ID that is null, empty or longer than 128 characters, a mark not made, an instance
//   still starting that had no receiver in time); setProcessAppId with its HRESULT; the receiver's
//   failure to start (ReceiverStatus::failure). A list the receiver refuses (its step, category and
//   item) still leaves a receiving instance: the receiver is made again without the list, so that
//   the application stays single-instance. queueStartupTask when the start's task could not be handed
//   to the receiver; the task is then not run, and Startup().taskNumber still names it.
// - Destroyed, it destroys the receiver first (which hands the list to another instance or publishes
//   the application form, and runs the tasks taken before: <jumptask/receiver.h>), then gives the
//   instance mark up.
//
// On the thread that runs the application's message loop (Delivery::callback): the receiver's rules
// for threads are its own. Never copied or moved.
class Application {
public:
    explicit Application(const ApplicationOptions& options) noexcept;
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The running instance took this start over: end the process (return from wmain), the sooner the
    // better, since that instance may already be showing what the start asked for.
    bool HandedOver() const noexcept { return startup.action == StartupAction::handedOver; }
    // How the start went: its action, task, fault, the second start's outcome, the instance it went
    // to; and the instance mark, which this object keeps.
    const StartupResult& Startup() const noexcept { return startup; }
    // The first thing that could not be set up (see above); none when everything was.
    const Failure& SetupFailure() const noexcept { return setupFailure; }
    // The receiver, whichever way it delivers; null when HandedOver(), or when there was no memory to
    // make it. It may have failed to start: its Status() says so.
    JumpTaskReceiver* Receiver() noexcept { return receiver.get(); }
    const JumpTaskReceiver* Receiver() const noexcept { return receiver.get(); }

private:
    void StartReceiving(const ApplicationOptions& options) noexcept;
    HWND Window() const noexcept;
    void Note(const Failure& failure) noexcept;

    // Declared first, destroyed last: the mark outlives the receiver.
    StartupResult startup;
    Failure setupFailure;
    std::unique_ptr<JumpTaskReceiver> receiver;
};

// Runs the calling thread's message loop until a WM_QUIT (PostQuitMessage, from a callback for
// instance) and gives that message's exit code: for a program that has no loop of its own. Messages to
// the thread's windows are translated and dispatched; messages posted to the thread itself are
// dropped, since they name no window to run. A WM_TIMER or WM_SYSTIMER that names a procedure
// (lParam) is dropped too, wherever it is posted: another program of the user can post one naming any
// address, and Wine calls it. Timers that name a window and no procedure (SetTimer(window, id,
// milliseconds, nullptr)) reach the window as usual. It reads with PeekMessageW, so that only a WM_QUIT
// ends it (GetMessageW fails under Wine after another program's WM_COPYDATA of 8 MiB).
int RunMessageLoop() noexcept;

} // namespace jumptask
