#pragma once

// The relay's message, sent: the one send that both the relay program and a start's hand-over to a
// running instance make, each with the flags and time-out it needs. Windows only; header-only and
// without the C runtime, so that the relay, which links nothing of the owner's library, uses it too.
// What this header declares may change in any release.

#include <windows.h>

#include <cstdint>

namespace jumptask {

// Sends `window` the WM_COPYDATA that carries `taskNumber`: wParam `relayMessage` (the registered
// number of "OLBA.JMPTASK"), a record with dwData the task number, cbData 0 and lpData null, through
// SendMessageTimeoutW with `flags` and `timeoutMilliseconds`. First, when the window exists, passes this
// process's right to come forward on to the window's process (AllowSetForegroundWindow), so that the
// task may bring the receiver's application to the front; `windowProcess`, when given, gets that
// process's id (0 when the window does not exist).
//
// True when the send succeeded and the receiver answered TRUE (it took the task); false when the window
// does not exist, the send failed or timed out, or the receiver declined (any other answer).
inline bool SendJumpTask(HWND window,
                         UINT relayMessage,
                         std::uint32_t taskNumber,
                         UINT flags,
                         UINT timeoutMilliseconds,
                         DWORD* windowProcess = nullptr) noexcept {
    DWORD process = 0;
    if (GetWindowThreadProcessId(window, &process) != 0) {
        AllowSetForegroundWindow(process);
    }
    if (windowProcess != nullptr) {
        *windowProcess = process;
    }
    COPYDATASTRUCT record{};
    record.dwData = taskNumber;
    record.cbData = 0;
    record.lpData = nullptr;
    DWORD_PTR reply = 0;
    // wParam carries the relay message number where WM_COPYDATA usually carries the sender's window.
    const LRESULT sent = SendMessageTimeoutW(window,
                                             WM_COPYDATA,
                                             static_cast<WPARAM>(relayMessage),
                                             reinterpret_cast<LPARAM>(&record),
                                             flags,
                                             timeoutMilliseconds,
                                             &reply);
    return sent != 0 && reply == TRUE;
}

} // namespace jumptask
