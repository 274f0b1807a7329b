// The relay's floor as it was with the C runtime: register the name and send the same message to the
// same window as the measured relay run, from hard-coded values, from a wWinMain.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const UINT message = RegisterWindowMessageW(L"OLBA.JMPTASK");
    COPYDATASTRUCT record{};
    record.dwData = 7;
    DWORD_PTR reply = 0;
    SendMessageTimeoutW(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF1234)),
                        WM_COPYDATA,
                        message,
                        reinterpret_cast<LPARAM>(&record),
                        SMTO_BLOCK,
                        20000,
                        &reply);
    ExitProcess(0);
}
