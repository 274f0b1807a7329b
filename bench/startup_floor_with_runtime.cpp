// The floor with the C runtime, as the relay was built before: the same message from a wWinMain.
#include "floor_send.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    SendTheRelaysMessageFromHardCodedValues();
    ExitProcess(0);
}
