#pragma once

// The receiver's windows besides Window(), as a test finds them: the hidden top-level one on the
// receiver's own thread that hears of the end of the session, and, by callback, the message-only one
// on the creating thread that the wakes go to.

#include <windows.h>

#include <string>

namespace jumptask::testing {

inline BOOL CALLBACK FindSessionWindow(HWND window, LPARAM found) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring{name} == L"jumptask.session") {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The top-level window of class jumptask.session on the thread of `receiverWindow`; null when none.
inline HWND SessionWindowOf(HWND receiverWindow) {
    HWND session = nullptr;
    EnumThreadWindows(
        GetWindowThreadProcessId(receiverWindow, nullptr), FindSessionWindow, reinterpret_cast<LPARAM>(&session));
    return session;
}

// The message-only window of class jumptask.delivery on this thread; null when none.
inline HWND DeliveryWindow() {
    for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"jumptask.delivery", nullptr); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, L"jumptask.delivery", nullptr)) {
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
            return window;
        }
    }
    return nullptr;
}

} // namespace jumptask::testing
