#pragma once

// A start of the application: the task its command line carries, the mark of a running instance, and
// the one call at start-up that hands a start's task to the instance that runs. Windows only. Every
// function is noexcept; failure is a value (<jumptask/result.h>).

#include "jumptask/enumerations.h"
#include "jumptask/handles.h"
#include "jumptask/message.h"
#include "jumptask/result.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace jumptask {

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),
// The task a start carries, as the list's application form writes it: one argument
// "--jump-task=<task>" (ReadStartupArgument). none: no argument begins with --jump-task; task: exactly
// one, well-formed; malformed: an argument begins with --jump-task but is not of the form, or there are
// several (StartupTaskFault says which).
enum class StartupTaskKind : std::uint32_t { JUMPTASK_STARTUP_TASK_KINDS(JUMPTASK_ENUMERATOR) };
// What is wrong with a malformed task: severalTasks (two or more arguments begin with --jump-task,
// whatever their form), notANumber (--jump-task=abc, --jump-task=7x, or nothing after the =),
// outOfRange (plain decimal above 4294967294), valueForm (a number in a form it does not take: a sign,
// blanks, hexadecimal with 0x, a leading zero; or anything but "=" right after --jump-task:
// --jump-task 7, --jump-tasks=7).
enum class StartupTaskFault : std::uint32_t { JUMPTASK_STARTUP_TASK_FAULTS(JUMPTASK_ENUMERATOR) };
// What a start should do: run (no task), runTask (start and run `taskNumber`: no running instance took
// it), handedOver (a running instance took the task: end this process), malformedTask (the command
// line's --jump-task is malformed: no task was handed over, and no running instance took the start).
enum class StartupAction : std::uint32_t { JUMPTASK_STARTUP_ACTIONS(JUMPTASK_ENUMERATOR) };
// How a start's command line fared (HandOverStartup, a start without a task): notTried (a task start,
// or nothing to hand over), handedOver (the running instance took it: end this
// process), noneRunning, closing (the instance that runs is closing), declined (its receiver refused
// the record, takes no second starts, or its callback said no), notAnswering (hung, too slow, or it
// ended on the way). All but handedOver: run as an instance of its own, with the command line.
enum class SecondStartOutcome : std::uint32_t { JUMPTASK_SECOND_STARTS(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

struct [[nodiscard]] StartupTask {
    StartupTaskKind kind = StartupTaskKind::none;
    std::uint32_t taskNumber = 0;                    // for `task`
    StartupTaskFault fault = StartupTaskFault::none; // for `malformed`
    Failure failure; // readCommandLine when the command line could not be split (kind is then none)
};

// Reads the task of `commandLine` (GetCommandLineW's form; split as the platform splits it,
// CommandLineToArgvW). Null: the process's own command line.
StartupTask ReadStartupTask(const wchar_t* commandLine = nullptr) noexcept;

// How long a start waits for an instance that is still starting, when HandOverStartupTask is given 0.
inline constexpr std::uint32_t defaultStartupWaitMilliseconds = 10000;

// The mark of a running instance, a mutex of the user's session named after the AppUserModelID: it
// exists from the first instance's start-up to the last one's end, so that a start finds a first
// instance whose receiver does not exist yet. Held for the object's lifetime. A hint only: another
// program of the user may make an object of that name first, a mutex (then OthersRunning() says yes)
// or anything else (then the mark is not Held() and Error() says why, ERROR_INVALID_HANDLE); either
// way it stops nothing, and HandOverStartupTask waits only for a process of the same executable.
class InstanceMark {
public:
    InstanceMark() noexcept = default;
    explicit InstanceMark(const wchar_t* appUserModelId) noexcept;

    bool Held() const noexcept { return static_cast<bool>(mutex); }
    // A mutex of the mark's name existed before: another instance's, or another program's.
    bool OthersRunning() const noexcept { return others; }
    // Why the mark is not held: the platform's error (ERROR_INVALID_PARAMETER for an ID that is null,
    // empty or longer than 128 characters); ERROR_SUCCESS when it is, or none was asked for.
    DWORD Error() const noexcept { return error; }

private:
    UniqueHandle mutex; // move-only: a moved mark is its new owner's alone
    bool others = false;
    DWORD error = ERROR_SUCCESS;
};

// What a start should do, and this instance's mark, which must be kept for the life of the process:
// a result dropped unnoticed gives the mark up at once.
struct [[nodiscard]] StartupResult {
    StartupAction action = StartupAction::run;
    std::uint32_t taskNumber = 0;                    // for runTask and handedOver
    StartupTaskFault fault = StartupTaskFault::none; // for malformedTask
    // An earlier process of the same executable runs (when the call returned): an instance, or one
    // still starting.
    bool otherInstanceRunning = false;
    DWORD otherProcess = 0; // the instance that took the task (handedOver)
    // The first thing that went wrong on the way, when anything did; the action says what to do all
    // the same. readCommandLine (nothing was read: run); handOver with E_INVALIDARG (an ID that is
    // null, empty or longer than 128 characters: nothing was marked or handed over), or with
    // HRESULT_FROM_WIN32(ERROR_TIMEOUT) (an instance still starting had no receiver in time: runTask);
    // markInstance (the mark could not be made, InstanceMark::Error()).
    Failure failure;
    InstanceMark mark; // keep it for the life of the process
    // For HandOverStartup's start without a task: how its command line fared (action handedOver when
    // it was handed over, otherwise run).
    SecondStartOutcome secondStartOutcome = SecondStartOutcome::notTried;
};

// The one call at the very start of the application, before its window or receiver exist: reads the
// task of `commandLine` (null: the process's own), marks this instance, and when another instance of
// the same executable (its path, letter case aside) runs, hands it the task by the relay's own message,
// passing it the right to come forward, and says `handedOver`. A process never hands a task to itself.
//
// The wait is bounded: only while a process of the same executable that was created before this one
// runs, and the mark says an instance may (another process made it, or the name is taken by another
// program's object), does the start wait, up to `waitMilliseconds` (0: defaultStartupWaitMilliseconds),
// for that instance's receiver to appear. The wait ends at once when those processes have ended, or
// when an instance declines the task because it is closing; the task is then this process's to run
// (`runTask`). Each send to a receiver gives up at once on a hung thread and waits for a busy one as
// long as the start waits, and no less than a second.
[[nodiscard]] StartupResult HandOverStartupTask(const wchar_t* appUserModelId,
                                                const wchar_t* commandLine = nullptr,
                                                std::uint32_t waitMilliseconds = 0) noexcept;

// What HandOverStartup hands over besides the command line, and how long it waits.
struct StartupOptions {
    const wchar_t* commandLine = nullptr;      // null: the process's own (GetCommandLineW)
    const wchar_t* workingDirectory = nullptr; // null: the process's current directory
    // Bytes of the application's own for the running instance, at most longestSecondStartData
    // (<jumptask/protocol.h>, 64 KiB); none: null and 0.
    const void* data = nullptr;
    std::size_t dataSize = 0;
    // How long the start waits for an instance still starting, and for a running one's answer; 0:
    // defaultStartupWaitMilliseconds.
    std::uint32_t waitMilliseconds = 0;
};

// The one call at the very start of the application, before its window or receiver exist, for a
// single-instance application (Application, <jumptask/application.h>, makes it). A start with a task
// (--jump-task=N) does exactly what HandOverStartupTask does. Any other start, one with a malformed
// --jump-task too (malformedTask when it runs by itself, handedOver when it was taken), hands the running instance of
// the same executable and AppUserModelID its whole command line (split as CommandLineToArgvW splits it), its working
// directory and `data`, after passing it the right to come forward (AllowSetForegroundWindow): the
// instance's SecondStartCallback (<jumptask/receiver.h>) gets them on its application thread, and this
// start gets `handedOver` (end this process) or, when it should run as an instance of its own with its
// arguments, `run` and secondStartOutcome saying why not.
//
// Bounded: it waits as HandOverStartupTask does for an instance that is still starting (the instance
// mark), up to `waitMilliseconds`, but not for a process whose receiver has closed; each send to a
// receiver gives up at once on a hung thread (SMTO_ABORTIFHUNG) and waits for a busy one up to the wait,
// at least one and at most ten seconds; a receiver that queued the command line then has up to the wait,
// counted from the send, for the application to take it (after which the start withdraws it and runs,
// unless it was taken just before), and from the moment the start sees it taken up to the wait again for
// the callback's answer (the callback has the command line by then: past that time the start takes it
// as handed over, since running it too would do it twice). The start asks the instance for the answer
// (10 to 100 ms apart) and runs no message loop. So a start ends within about twice the wait for each running
// instance, and at once when that instance ends (handed over once it was taken).
//
// Fails (and hands nothing over: secondStartOutcome notTried, action run) at handOver with E_INVALIDARG for
// an ID as HandOverStartupTask refuses it, data over its bound or texts too long for the record; with
// HRESULT_FROM_WIN32(ERROR_TIMEOUT) when an instance still starting had no receiver in time
// (notAnswering); and as HandOverStartupTask does at readCommandLine and markInstance.
[[nodiscard]] StartupResult HandOverStartup(const wchar_t* appUserModelId, const StartupOptions& options = {}) noexcept;

} // namespace jumptask
