// A receiving window that starts the relay beside it with a task for itself, and waits for the task.
// Exit status 0 when the task arrived, 1 when it did not within ten seconds, 2 when nothing could start.
#include <jumptask/owner.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr std::uint32_t task = 31337;
constexpr UINT_PTR giveUp = 1;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const std::optional<std::uint32_t> received = jumptask::ReadJumpTask(message, wParam, lParam)) {
        std::printf("consumer: received task %lu\n", static_cast<unsigned long>(*received));
        PostQuitMessage(*received == task ? 0 : 1);
        return TRUE;
    }
    if (message == WM_TIMER && wParam == giveUp) {
        std::printf("consumer: no task arrived\n");
        PostQuitMessage(1);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"jumptask.consumer";
    RegisterClassExW(&windowClass);
    const HWND window = CreateWindowExW(
        0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    const std::optional<jumptask::JumpTaskArgument> argument = jumptask::FormatJumpTaskArgument(task, window);
    if (window == nullptr || !argument) {
        return 2;
    }

    wchar_t path[MAX_PATH];
    std::wstring relay{path, GetModuleFileNameW(nullptr, path, MAX_PATH)};
    relay.erase(relay.find_last_of(L"\\/") + 1);
    relay += L"jumptask-relay.exe";
    std::wstring commandLine = L"\"" + relay + L"\" " + jumptask::WideText(*argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(
            relay.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("consumer: could not start %ls\n", relay.c_str());
        return 2;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    SetTimer(window, giveUp, 10000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
