#pragma once

// The whole run of jumptask-opener.exe, which the shell starts as a file type's open command
// (<jumptask/protocol.h>): it reads its command line by position, hands the start to the running
// instance of the application that command line names (hand_over.h), and otherwise starts that
// application itself with the same arguments and working directory. A start that fails is shown to
// the user (report.h), never dropped.

#include <windows.h>

namespace jumptask {

// The exit status: the shell does not look at it, but a program that starts the opener may.
enum class OpenerStatus : UINT {
    opened = 0,        // handed over, or the application started
    notStarted = 1,    // the application could not be started; the user was told
    notItsCommand = 2, // the command line is not the opener's; the user was told, and nothing started
};

// Opens, then ends the process with its status.
[[noreturn]] void RunOpener() noexcept;

} // namespace jumptask
