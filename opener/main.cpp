// The program's entry point. There is no C runtime to call a main function: the linker is told to
// start here (opener/CMakeLists.txt), and RunOpener ends the process with its status.
#include "opener.h"

// A 32-bit program, as the relay is: it starts 32- and 64-bit applications alike, and one program is
// one thing to ship and to sign.
static_assert(sizeof(void*) == 4, "jumptask-opener.exe is a 32-bit program; build it with the windows-x86 preset");

extern "C" void OpenerEntry() noexcept {
    jumptask::RunOpener();
}
