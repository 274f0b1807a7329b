#pragma once

// What a desktop application links and touches at start-up besides the relay's two DLLs, for the
// benchmarks' stand-ins for an application: a start that pays what a real one pays. Include it before
// <windows.h>, which would bring the old <winsock.h> along.

#include <winsock2.h>

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <dwmapi.h>
#include <mmsystem.h>
#include <shlwapi.h>
#include <uxtheme.h>

#include <sstream>
#include <string>

namespace jumptask::bench {

inline void TouchTheDesktopLibraries() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CommDlgExtendedError();
    BOOL composition = FALSE;
    DwmIsCompositionEnabled(&composition);
    IsThemeActive();
    timeGetTime();
    PathIsRelativeW(L"x");
    WSADATA sockets;
    if (WSAStartup(MAKEWORD(2, 2), &sockets) == 0) {
        WSACleanup();
    }
    GetStockObject(DEFAULT_GUI_FONT);
    std::wostringstream words;
    words << L"started " << GetCurrentProcessId();
    static const std::wstring kept = words.str();
}

} // namespace jumptask::bench
