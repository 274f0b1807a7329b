#pragma once

#include <windows.h>

#include <string>

namespace jumptask::testing {

struct Launch {
    bool started = false;
    DWORD exitCode = 0;
    DWORD processId = 0;
    double seconds = 0; // from start to exit
};

// The full path of the running program, and of a program that lies beside it.
std::wstring ThisProgram();
std::wstring BesideThisProgram(const wchar_t* fileName);

// A moment, and the seconds that have passed since it.
LARGE_INTEGER Now();
double SecondsSince(LARGE_INTEGER start);

// Starts `program` with exactly `commandLine` as its command line, waits for it to end.
// `whileRunning` is called once, right after the start, with the new process's id.
Launch LaunchAndWait(const std::wstring& program,
                     const std::wstring& commandLine,
                     void (*whileRunning)(DWORD processId, void* context) = nullptr,
                     void* context = nullptr);

// The handle as eight upper-case hexadecimal digits.
std::wstring HexHandle(HWND window);

} // namespace jumptask::testing
