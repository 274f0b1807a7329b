// A stand-in for the owning application: a window that waits for one task from the relay.
// It prints its window handle and the argument that reaches it, then what it received, each on a line
// of its own. Without a display, Wine makes only message-only windows (HWND_MESSAGE), so this is one.
#include "jumptask/owner.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

constexpr UINT_PTR giveUpTimer = 1;
constexpr UINT giveUpMilliseconds = 60000;

LRESULT CALLBACK ReceiverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const std::optional<std::uint32_t> task = jumptask::ReadJumpTask(message, wParam, lParam)) {
        std::printf("received task %lu (message 0x%04X, window 0x%08X)\n",
                    static_cast<unsigned long>(*task),
                    static_cast<unsigned>(wParam),
                    static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
        std::fflush(stdout);
        PostQuitMessage(0);
        return TRUE;
    }
    if (message == WM_TIMER && wParam == giveUpTimer) {
        std::printf("no task arrived within %u seconds\n", giveUpMilliseconds / 1000);
        std::fflush(stdout);
        PostQuitMessage(1);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int wmain() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ReceiverProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"jumptask.sample.receiver";
    RegisterClassExW(&windowClass);
    const HWND window = CreateWindowExW(
        0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "could not create the receiving window\n");
        return 2;
    }
    SetTimer(window, giveUpTimer, giveUpMilliseconds, nullptr);

    // The handle as the relay needs it: hexadecimal digits straight after the '$', no "0x".
    const std::optional<jumptask::JumpTaskArgument> argument = jumptask::FormatJumpTaskArgument(7, window);
    std::printf("window 0x%08X\n", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
    std::printf("argument %ls (task 7; any other task number may take the place of 7)\n",
                argument ? jumptask::WideText(*argument) : L"(none)");
    std::fflush(stdout);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
