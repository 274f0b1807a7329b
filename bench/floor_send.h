#pragma once

// The least a relay run can do, shared by the two floors so that they differ in their start-up
// alone: register the name and send the same message to the same window as the measured relay run,
// from hard-coded values.
#include <windows.h>

inline void SendTheRelaysMessageFromHardCodedValues() noexcept {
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
}
