#include "relay.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    jumptask::RunRelay();
}
