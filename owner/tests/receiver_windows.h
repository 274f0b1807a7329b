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

// The message-only window of class jumptask.delivery on this thread; null when none. Other test
// programs' delivery windows come and go meanwhile, and a step from one destroyed since ends a walk of
// FindWindowExW early: such a walk is taken again.
inline HWND DeliveryWindow() {
    for (int walk = 0; walk < 100; ++walk) {
        HWND last = nullptr;
        for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"jumptask.delivery", nullptr); window != nullptr;
             window = FindWindowExW(HWND_MESSAGE, last, L"jumptask.delivery", nullptr)) {
            if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
                return window;
            }
            last = window;
        }
        if (last == nullptr || IsWindow(last) != FALSE) {
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace jumptask::testing
