// The floor: no C runtime, as the relay is built. The relay's message, then the end of the process.
#include "floor_send.h"

extern "C" void ProgramEntry() noexcept {
    SendTheRelaysMessageFromHardCodedValues();
    ExitProcess(0);
}
