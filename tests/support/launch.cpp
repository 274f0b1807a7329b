/*
 * Starts helper programs for tests and watches them from outside, through their exit codes, the
 * time they take and the lines they write to a log file. LaunchAndWait blocks until the process
 * has ended, while a Started object leaves it running and ends it in its destructor. The timing
 * functions rest on the performance counter, which also limits how long WaitForLogLine polls.
 */
#include "launch.h"

#include <cstdint>
#include <cwchar>
#include <fstream>
#include <vector>

namespace jumptask::testing {

std::wstring ThisProgram() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return {path, length};
}

std::wstring BesideThisProgram(const wchar_t* fileName) {
    std::wstring beside = ThisProgram();
    beside.erase(beside.find_last_of(L"\\/") + 1);
    return beside + fileName;
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

double SecondsSince(LARGE_INTEGER start) {
    const LARGE_INTEGER end = Now();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::vector<std::string> LogLines(const std::wstring& log, const std::string& start) {
    std::vector<std::string> found;
    std::ifstream in{log.c_str()};
    for (std::string line; std::getline(in, line);) {
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // prefix test.
        if (line.rfind(start, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

std::optional<std::string> WaitForLogLine(const std::wstring& log, const std::string& start, double seconds) {
    const LARGE_INTEGER began = Now();
    // The file is opened afresh on each round, so one that does not exist yet merely gives no
    // lines. It is looked at once even when `seconds` is 0.
    do {
        std::vector<std::string> found = LogLines(log, start);
        if (!found.empty()) {
            return found.front();
        }
        Sleep(20);
    } while (SecondsSince(began) < seconds);
    return std::nullopt;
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
    const LARGE_INTEGER start = Now();
    launch.started =
        CreateProcessW(
            program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != FALSE;
    if (!launch.started) {
        return launch;
    }
    // Both handles are closed on return. Until then the open process handle keeps the system from
    // giving the id to another process, so the id passed to `whileRunning` stays this one's even
    // if the program has already ended.
    const UniqueHandle thread{process.hThread};
    const UniqueHandle owned{process.hProcess};
    launch.processId = process.dwProcessId;
    if (whileRunning != nullptr) {
        whileRunning(process.dwProcessId, context);
    }
    WaitForSingleObject(owned.get(), INFINITE);
    // The clock started before CreateProcessW, so the time covers the start and the callback as
    // well as the wait.
    launch.seconds = SecondsSince(start);
    GetExitCodeProcess(owned.get(), &launch.exitCode);
    return launch;
}

Started::Started(const std::wstring& program,
                 const std::wstring& commandLine,
                 const std::wstring& output,
                 const std::wstring& input,
                 const std::wstring& directory) {
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // TRUE makes the files' handles inheritable; the child gets them only because CreateProcessW
    // is also told to inherit.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const auto open = [&](const std::wstring& path, bool writing) {
        return path.empty() ? UniqueFileHandle{}
                            : UniqueFileHandle{CreateFileW(path.c_str(),
                                                           writing ? GENERIC_WRITE : GENERIC_READ,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                           &inherited,
                                                           writing ? CREATE_ALWAYS : OPEN_EXISTING,
                                                           FILE_ATTRIBUTE_NORMAL,
                                                           nullptr)};
    };
    const UniqueFileHandle out = open(output, true);
    const UniqueFileHandle in = open(input, false);
    const bool redirected = out || in;
    if (redirected) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        // With STARTF_USESTDHANDLES the child takes all three handles from here, so those not
        // redirected must be filled with this process's own.
        startup.hStdInput = in ? in.get() : GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out ? out.get() : GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = out ? out.get() : GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION started{};
    const BOOL inherit = redirected ? TRUE : FALSE;
    if (CreateProcessW(program.c_str(),
                       line.data(),
                       nullptr,
                       nullptr,
                       inherit,
                       0,
                       nullptr,
                       directory.empty() ? nullptr : directory.c_str(),
                       &startup,
                       &started) != FALSE) {
        // On failure none of this runs: the handle stays null and the id 0, and Exit then gives
        // STILL_ACTIVE without waiting.
        CloseHandle(started.hThread);
        process.reset(started.hProcess);
        id = started.dwProcessId;
    }
}

Started::~Started() {
    // A wait of 0 only asks whether the process still runs. The member handle is closed after this
    // body, so it is still usable here.
    if (process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.get(), 1);
    }
}

DWORD Started::Exit(DWORD milliseconds) const {
    DWORD code = STILL_ACTIVE;
    if (process && WaitForSingleObject(process.get(), milliseconds) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.get(), &code);
    }
    return code;
}

std::wstring HexHandle(HWND window) {
    wchar_t digits[16];
    // Pads with zeros, so 0x1A2B becomes 00001A2B; the cast keeps the low 32 bits.
    std::swprintf(digits, 16, L"%08X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
    return digits;
}

} // namespace jumptask::testing
