// Process start and exit alone, with no C runtime, for comparison.
#include <windows.h>

extern "C" void ProgramEntry() noexcept {
    ExitProcess(0);
}
