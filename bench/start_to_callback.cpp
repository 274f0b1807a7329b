// Start to callback: from the moment a process is started to hand a running application its task (the
// relay, started as the shell starts it for a click on a Jump List task: CreateProcess from a process
// of its own) to the moment the application's callback runs, for several receiving programs, in one
// run, the order turning with the round so that a slow stretch of the machine falls on all of them
// alike. One clock (QueryPerformanceCounter) in this one process: the time is taken just before
// CreateProcessW and when the receiving program's event wakes this process. It measures and reports;
// it asserts nothing.
//   start_to_callback ROUNDS ROWS-FILE
// ROWS-FILE (UTF-8) holds a row a line, three fields separated by tabs; empty lines and lines that start
// with # are left out:
//   NAME      what the row measures, as the table shows it
//   RECEIVER  the command line of the receiving program. It finds in its environment
//             JUMPTASK_BENCH_APP_ID, the AppUserModelID to make its receiver with, and
//             JUMPTASK_BENCH_EVENT, the name of an event it sets each time its callback runs
//   STARTED   the command line started for each round (the relay with its argument, say), in which
//             {task} is the round's number and {window} the receiver's window in hexadecimal
// It prints a Markdown table, a row a receiving program: the median and the best of ROUNDS rounds,
// after a round that warms each up. Exit status 1 when a receiving program did not start or a round's
// callback did not run within 30 seconds, 2 for a usage error.
#include "owner/instances.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Row {
    std::wstring name;
    std::wstring receiver;
    std::wstring started;
    std::wstring appUserModelId;
    HANDLE event = nullptr;
    HANDLE process = nullptr;
    HWND window = nullptr;
    std::vector<double> times;
    std::wstring problem;
};

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

bool ReadRows(const wchar_t* path, std::vector<Row>& rows) {
    std::ifstream file{path, std::ios::binary};
    if (!file) {
        return false;
    }
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream stream{line};
        for (std::string field; std::getline(stream, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() != 3) {
            std::fprintf(stderr, "start_to_callback: not three fields separated by tabs: %s\n", line.c_str());
            return false;
        }
        Row row;
        row.name = Wide(fields[0]);
        row.receiver = Wide(fields[1]);
        row.started = Wide(fields[2]);
        rows.push_back(std::move(row));
    }
    return !rows.empty();
}

std::wstring Replaced(std::wstring text, const std::wstring& placeholder, const std::wstring& value) {
    for (std::size_t at = text.find(placeholder); at != std::wstring::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::int64_t Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Milliseconds(std::int64_t ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

// Starts a command line as the shell starts a link's: no handles inherited, no window of its own.
HANDLE Start(const std::wstring& commandLine) {
    std::wstring line = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) ==
        FALSE) {
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Starts the row's receiving program and waits up to two minutes for its receiver's window (a start of
// Windows Node under Wine takes seconds); the row's problem when there is none.
void StartReceiver(Row& row, std::size_t index) {
    const std::wstring suffix = std::to_wstring(index) + L"." + std::to_wstring(GetCurrentProcessId());
    row.appUserModelId = L"JumpTaskRelay.Bench.StartToCallback." + suffix;
    const std::wstring eventName = L"Local\\jumptask.bench.start-to-callback." + suffix;
    row.event = CreateEventW(nullptr, FALSE, FALSE, eventName.c_str());
    SetEnvironmentVariableW(L"JUMPTASK_BENCH_APP_ID", row.appUserModelId.c_str());
    SetEnvironmentVariableW(L"JUMPTASK_BENCH_EVENT", eventName.c_str());
    row.process = Start(row.receiver);
    if (row.event == nullptr || row.process == nullptr) {
        row.problem = L"did not start";
        return;
    }
    const std::wstring title = jumptask::InstanceTitle(row.appUserModelId.c_str());
    for (int wait = 0; wait < 1200; ++wait) {
        row.window = FindWindowExW(HWND_MESSAGE, nullptr, jumptask::receiverClass, title.c_str());
        if (row.window != nullptr) {
            return;
        }
        if (WaitForSingleObject(row.process, 100) == WAIT_OBJECT_0) {
            DWORD status = 0;
            GetExitCodeProcess(row.process, &status);
            row.problem = L"ended with status " + std::to_wstring(status) + L" before its receiver was up";
            return;
        }
    }
    row.problem = L"made no receiver within two minutes";
}

// One round of a row; the row's problem when the callback did not run within 30 seconds.
void Measure(Row& row, std::uint32_t task, bool counted) {
    wchar_t window[17];
    std::swprintf(
        window, 17, L"%lX", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(row.window) & 0xFFFFFFFFu));
    const std::wstring line = Replaced(Replaced(row.started, L"{task}", std::to_wstring(task)), L"{window}", window);
    ResetEvent(row.event);
    const std::int64_t started = Now();
    const HANDLE process = Start(line);
    if (process == nullptr) {
        row.problem = L"could not start " + line;
        return;
    }
    const bool arrived = WaitForSingleObject(row.event, 30000) == WAIT_OBJECT_0;
    const std::int64_t handled = Now();
    WaitForSingleObject(process, 30000);
    CloseHandle(process);
    if (!arrived) {
        row.problem = L"no callback within 30 s of " + line;
    } else if (counted) {
        row.times.push_back(Milliseconds(handled - started));
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int wmain(int count, wchar_t** arguments) {
    wchar_t* end = nullptr;
    const unsigned long rounds = count == 3 ? std::wcstoul(arguments[1], &end, 10) : 0;
    std::vector<Row> rows;
    if (count != 3 || rounds == 0 || *end != L'\0' || rounds > 100000) {
        std::fprintf(stderr, "usage: start_to_callback ROUNDS ROWS-FILE\n");
        return 2;
    }
    if (!ReadRows(arguments[2], rows)) {
        std::fprintf(stderr, "start_to_callback: no rows in %ls\n", arguments[2]);
        return 2;
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
        StartReceiver(rows[index], index);
    }
    // Round 0 warms each up; the order of the rows turns with the round. A row that failed is left out
    // of the rounds that follow.
    for (unsigned long round = 0; round <= rounds; ++round) {
        for (std::size_t turn = 0; turn < rows.size(); ++turn) {
            Row& row = rows[(turn + round) % rows.size()];
            if (row.problem.empty()) {
                Measure(row, static_cast<std::uint32_t>(round), round > 0);
            }
        }
    }
    bool measured = true;
    std::printf("| receiving program | median | best | rounds |\n| --- | ---: | ---: | ---: |\n");
    for (Row& row : rows) {
        if (row.process != nullptr) {
            TerminateProcess(row.process, 0);
            WaitForSingleObject(row.process, 10000);
            CloseHandle(row.process);
        }
        if (!row.problem.empty()) {
            std::printf("| %s | not measured: %s | | |\n", Narrow(row.name).c_str(), Narrow(row.problem).c_str());
            measured = false;
            continue;
        }
        std::printf("| %s | %.2f ms | %.2f ms | %u |\n",
                    Narrow(row.name).c_str(),
                    Median(row.times),
                    *std::min_element(row.times.begin(), row.times.end()),
                    static_cast<unsigned>(row.times.size()));
    }
    return measured ? 0 : 1;
}
