#include "launch.h"

#include <cstdint>
#include <cwchar>
#include <vector>

namespace jumptask::testing {

std::wstring BesideThisProgram(const wchar_t* fileName) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring beside{path, length};
    beside.erase(beside.find_last_of(L"\\/") + 1);
    return beside + fileName;
}

Launch LaunchAndWait(const std::wstring& program,
                     const std::wstring& commandLine,
                     void (*whileRunning)(DWORD processId, void* context),
                     void* context) {
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0'); // CreateProcessW may write to the command line it is given
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    Launch launch;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    launch.started =
        CreateProcessW(
            program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != FALSE;
    if (!launch.started) {
        return launch;
    }
    launch.processId = process.dwProcessId;
    if (whileRunning != nullptr) {
        whileRunning(process.dwProcessId, context);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    QueryPerformanceCounter(&end);
    GetExitCodeProcess(process.hProcess, &launch.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    launch.seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    return launch;
}

std::wstring HexHandle(HWND window) {
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
    return digits;
}

} // namespace jumptask::testing
