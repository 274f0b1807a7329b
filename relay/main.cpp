// The program's entry point. There is no C runtime to call a main function: the linker is told to
// start here (relay/CMakeLists.txt), and RunRelay ends the process with ExitProcess(0).
#include "relay.h"

// A 32-bit program on purpose: it serves 32- and 64-bit applications alike (a window handle fits in
// 32 bits on every Windows), and one program is one thing to ship and to sign.
static_assert(sizeof(void*) == 4, "jumptask-relay.exe is a 32-bit program; build it with the windows-x86 preset");

extern "C" void RelayEntry() noexcept {
    jumptask::RunRelay();
}
