#pragma once

// A start of the application: the task its command line carries, the mark of a running instance, and
// the one call at start-up that hands a start's task to the instance that runs. Windows only. Every
// function is noexcept; failure is a value (<jumptask/result.h>).

#include "jumptask/enumerations.h"
#include "jumptask/message.h"
#include "jumptask/result.h"

#include <windows.h>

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
// line's --jump-task is malformed: nothing was handed over).
enum class StartupAction : std::uint32_t { JUMPTASK_STARTUP_ACTIONS(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

struct StartupTask {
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
    ~InstanceMark();
    InstanceMark(InstanceMark&& other) noexcept;
    InstanceMark& operator=(InstanceMark&& other) noexcept;
    InstanceMark(const InstanceMark&) = delete;
    InstanceMark& operator=(const InstanceMark&) = delete;

    bool Held() const noexcept { return mutex != nullptr; }
    // A mutex of the mark's name existed before: another instance's, or another program's.
    bool OthersRunning() const noexcept { return others; }
    // Why the mark is not held: the platform's error (ERROR_INVALID_PARAMETER for an ID that is null,
    // empty or longer than 128 characters); ERROR_SUCCESS when it is, or none was asked for.
    DWORD Error() const noexcept { return error; }

private:
    HANDLE mutex = nullptr;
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

} // namespace jumptask
