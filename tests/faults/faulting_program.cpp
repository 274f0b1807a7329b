// A GoogleTest program whose cases fail in the ways a Windows test program can fail without saying so,
// for tests/faults/check_faults.cmake: run under Wine, judged (scripts/wine-run --googletest), each
// must fail. Its cases are disabled, so that nothing runs them but a run that names them.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

// A write to memory that is not there, as a pointer read from freed memory gives.
void WriteThroughAFreedPointer() {
    *reinterpret_cast<volatile std::uint32_t*>(static_cast<std::uintptr_t>(0xDDDDDDDDu)) = 1;
}

constexpr UINT faultMessage = WM_APP + 1;

LRESULT CALLBACK FaultingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == faultMessage) {
        WriteThroughAFreedPointer();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeFaultingWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = FaultingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"jumptask.tests.faulting";
    RegisterClassW(&windowClass);
    return CreateWindowExW(
        0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
}

TEST(Faults, DISABLED_Nowhere) {
    EXPECT_EQ(1 + 1, 2);
}

TEST(Faults, DISABLED_FailsAnExpectation) {
    EXPECT_EQ(1 + 1, 3);
}

TEST(Faults, DISABLED_InAWorkerThread) {
    std::thread{WriteThroughAFreedPointer}.join();
}

// DispatchMessage calls the procedure itself: the exception goes up the thread's own stack.
TEST(Faults, DISABLED_InAWindowProcedureOfAPostedMessage) {
    const HWND window = MakeFaultingWindow();
    ASSERT_NE(window, nullptr);
    PostMessageW(window, faultMessage, 0, 0);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
}

// A message sent from another thread (as a relay sends its task) runs the procedure inside GetMessage,
// which Wine, as 64-bit Windows, leaves with the exception passed over: the test goes on and passes.
TEST(Faults, DISABLED_InAWindowProcedureOfASentMessage) {
    const HWND window = MakeFaultingWindow();
    ASSERT_NE(window, nullptr);
    const DWORD testThread = GetCurrentThreadId();
    std::thread sender{[window, testThread] {
        SendMessageW(window, faultMessage, 0, 0);
        PostThreadMessageW(testThread, WM_QUIT, 0, 0);
    }};
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    sender.join();
}

DWORD WINAPI FaultOnceExiting(void* exiting) {
    WaitForSingleObject(static_cast<HANDLE>(exiting), INFINITE);
    WriteThroughAFreedPointer();
    return 0;
}

// After main has returned, while the C runtime runs the static destructors: GoogleTest's summary is
// out, and the process may still end with status 0.
TEST(Faults, DISABLED_OnAnotherThreadAfterMainReturned) {
    struct FaultAtExit {
        HANDLE exiting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE thread = nullptr;
        ~FaultAtExit() {
            SetEvent(exiting);
            WaitForSingleObject(thread, 10000);
        }
    };
    static FaultAtExit atExit;
    atExit.thread = CreateThread(nullptr, 0, FaultOnceExiting, atExit.exiting, 0, nullptr);
    ASSERT_NE(atExit.thread, nullptr);
}

// A process ended with status 0 in the middle of a case, as a foreign message that runs ExitProcess
// would end it: no summary.
TEST(Faults, DISABLED_EndsTheProcessWithStatus0) {
    ExitProcess(0);
}

} // namespace
