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

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = value,
// The task a start carries, as the list's application form writes it: one argument
// "--jump-task=<task>" (ReadStartupArgument). none: no argument begins with --jump-task; task: exactly
// one, well-formed; malformed: an argument begins with --jump-task but is not of the form, or there are
// several (StartupTaskFault says which).
enum class StartupTaskKind : std::uint32_t { JUMPTASK_STARTUP_TASK_KINDS(JUMPTASK_ENUMERATOR) };
// What is wrong with a malformed task: severalTasks (two arguments begin with --jump-task), notANumber
// (--jump-task=abc, or nothing after the =), outOfRange (more than 4294967294), valueForm (a number in a
// form it does not take: a sign, blanks, hexadecimal, a leading zero, or no "=": --jump-task 7).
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
// instance whose receiver does not exist yet. Held for the object's lifetime. A hint only: a mark
// that cannot be made (another program holds an object of that name) stops nothing.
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

// What a start should do, and this instance's mark, which must be kept for the life of the process:
// a result dropped unnoticed gives the mark up at once.
struct [[nodiscard]] StartupResult {
    StartupAction action = StartupAction::run;
    std::uint32_t taskNumber = 0;                    // for runTask and handedOver
    StartupTaskFault fault = StartupTaskFault::none; // for malformedTask
    bool otherInstanceRunning = false;
    DWORD otherProcess = 0; // the instance that took the task (handedOver)
    Failure failure;        // what went wrong on the way, when anything did (the action says what to do)
    InstanceMark mark;      // keep it for the life of the process
};

// The one call at the very start of the application, before its window or receiver exist: reads the
// task of `commandLine` (null: the process's own), marks this instance, and when another instance of
// the same executable runs, hands it the task by the relay's own message and says `handedOver`. An
// instance that is still starting gets up to `waitMilliseconds` (0: defaultStartupWaitMilliseconds)
// for its receiver to appear; an instance that is closing declines, and the task is this process's to
// run (`runTask`).
[[nodiscard]] StartupResult HandOverStartupTask(const wchar_t* appUserModelId,
                                                const wchar_t* commandLine = nullptr,
                                                std::uint32_t waitMilliseconds = 0) noexcept;

} // namespace jumptask
