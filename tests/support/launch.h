#pragma once

#include "jumptask/handles.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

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

// The lines of the file `log` (a helper program's) that begin with `start`, in order; and the first
// of them, looked for again every 20 ms until there is one, for up to `seconds`.
std::vector<std::string> LogLines(const std::wstring& log, const std::string& start);
std::optional<std::string> WaitForLogLine(const std::wstring& log, const std::string& start, double seconds);

// Starts `program` with exactly `commandLine` as its command line, waits for it to end.
// `whileRunning` is called once, right after the start, with the new process's id.
Launch LaunchAndWait(const std::wstring& program,
                     const std::wstring& commandLine,
                     void (*whileRunning)(DWORD processId, void* context) = nullptr,
                     void* context = nullptr);

// A program started and not waited for: its process handle (null when it did not start) and id,
// closed (and the process ended, if it still runs) with the object.
class Started {
public:
    // Starts `program` with exactly `commandLine`; its standard output and error go to the file
    // `output` when one is named ("NUL" too), its standard input comes from the file `input`; it runs
    // in the folder `directory` when one is named, in this process's otherwise.
    Started(const std::wstring& program,
            const std::wstring& commandLine,
            const std::wstring& output = L"",
            const std::wstring& input = L"",
            const std::wstring& directory = L"");
    ~Started();
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    bool Running() const { return static_cast<bool>(process); }
    DWORD Id() const { return id; }
    // The exit code once the process has ended, within `milliseconds`; STILL_ACTIVE otherwise.
    DWORD Exit(DWORD milliseconds = 30000) const;

private:
    UniqueHandle process;
    DWORD id = 0;
};

// The handle as eight upper-case hexadecimal digits.
std::wstring HexHandle(HWND window);

} // namespace jumptask::testing
