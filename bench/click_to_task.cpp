// Click to handled task: how long from the start of the process a Jump List item starts to the task
// handled in the running application, for the relay and for a relaunch of the application itself,
// which is what a framework's Jump List does (the application's own executable, with its C and C++
// runtime and the DLLs a desktop application links, started again to forward the task to its first
// instance). And how long relays wait under a burst, with the receiver object and with a window that
// does the work inside WM_COPYDATA. And, beside them, a second start of a single-instance application
// (a file opened while it runs): the same executable started with a file, handing its command line
// over (HandOverStartup) to the running application's callback. It measures and reports; it asserts
// nothing.
//   click_to_task compare ROUNDS           alternate the relay, the relaunch and the second start, ROUNDS
//                                          of each: a Markdown table and the ratio
//   click_to_task burst COUNT WORK-MS      COUNT relays at once, a callback of WORK-MS, for the receiver
//                                          object and for a window of the application's thread: two
//                                          rows of a Markdown table (receiving window, task, relays,
//                                          tasks handled, relay's life median and at most, time-outs)
//   click_to_task answer ROUNDS WORK-MS    second starts to a callback of 0 ms and of WORK-MS: how long
//                                          after the callback returns each start ends, and its processor
//                                          time (what waiting for the answer costs it): a Markdown table,
//                                          and what one ask costs
//   click_to_task serve WORK-MS [inline]   the running application (started by the two above)
//   click_to_task --jump-task=N            the relaunch: forwards task N to the running application
//   click_to_task open FILE                the second start: hands its command line to the running one
// Before <windows.h>, which would bring the old <winsock.h> along.
#include "desktop_libraries.h"

#include "jumptask/owner.h"
#include "jumptask/sys/second_start_send.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using jumptask::bench::TouchTheDesktopLibraries;

constexpr wchar_t applicationId[] = L"JumpTaskRelay.Bench.ClickToTask";
constexpr wchar_t handledEvent[] = L"Local\\jumptask.bench.handled";
constexpr wchar_t handledRecord[] = L"Local\\jumptask.bench.record";

// What the running application writes for the driver: when it handled the last task, and how many.
struct Handled {
    std::int64_t time;
    volatile LONG count;
    std::int64_t returned; // when the last callback returned
};

Handled* MapHandled() {
    const HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Handled), handledRecord);
    return static_cast<Handled*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(Handled)));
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

std::wstring BesideThisProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    std::wstring beside{path, GetModuleFileNameW(nullptr, path, MAX_PATH)};
    return beside.erase(beside.find_last_of(L"\\/") + 1) + name;
}

// ---- The running application ----

struct Serving {
    DWORD workMilliseconds = 0;
    HANDLE handled = nullptr;
    Handled* record = nullptr;
};

void Handle(std::uint32_t, void* context) noexcept {
    auto& serving = *static_cast<Serving*>(context);
    serving.record->time = Now();
    InterlockedIncrement(&serving.record->count);
    SetEvent(serving.handled);
    Sleep(serving.workMilliseconds);
    serving.record->returned = Now();
}

bool HandleStart(const jumptask::SecondStart&, void* context) noexcept {
    Handle(0, context);
    return true;
}

// The application's own window doing the work inside WM_COPYDATA, as applications did by hand.
LRESULT CALLBACK InlineProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (jumptask::ReadJumpTask(message, wParam, lParam)) {
        Handle(0, reinterpret_cast<void*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int Serve(DWORD workMilliseconds, bool inlineWork) {
    TouchTheDesktopLibraries();
    const jumptask::StartupResult startup = jumptask::HandOverStartupTask(applicationId, L"serve");
    Serving serving{workMilliseconds, CreateEventW(nullptr, FALSE, FALSE, handledEvent), MapHandled()};
    HWND window = nullptr;
    std::optional<jumptask::JumpTaskReceiver> receiver;
    if (inlineWork) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = InlineProcedure;
        windowClass.lpszClassName = L"jumptask.bench.inline";
        RegisterClassExW(&windowClass);
        window =
            CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&serving));
    } else {
        receiver.emplace(jumptask::ReceiverOptions{.appUserModelId = applicationId,
                                                   .delivery = jumptask::Delivery::callback,
                                                   .taskCallback = Handle,
                                                   .secondStartCallback = HandleStart,
                                                   .context = &serving});
        window = receiver->Window();
    }
    std::printf("window %08X\n", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

// ---- The relaunch ----

int Relaunch() {
    TouchTheDesktopLibraries();
    const jumptask::StartupResult startup = jumptask::HandOverStartupTask(applicationId);
    return startup.action == jumptask::StartupAction::handedOver ? 0 : 1;
}

// A file opened while the application runs: the whole command line to the running instance.
int OpenAgain() {
    TouchTheDesktopLibraries();
    const jumptask::StartupResult startup = jumptask::HandOverStartup(applicationId);
    return startup.action == jumptask::StartupAction::handedOver ? 0 : 1;
}

// ---- The driver ----

struct Process {
    HANDLE handle = nullptr;
    std::int64_t started = 0;
};

Process Start(const std::wstring& program, const std::wstring& arguments, HANDLE output = nullptr) {
    std::wstring line = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION process{};
    Process started;
    started.started = Now();
    if (CreateProcessW(program.c_str(),
                       line.data(),
                       nullptr,
                       nullptr,
                       output != nullptr ? TRUE : FALSE,
                       0,
                       nullptr,
                       nullptr,
                       &startup,
                       &process) != FALSE) {
        CloseHandle(process.hThread);
        started.handle = process.hProcess;
    }
    return started;
}

// The serving application, started, and its window as it printed it.
struct Server {
    Process process;
    HWND window = nullptr;
};

Server StartServer(DWORD workMilliseconds, bool inlineWork) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    CreatePipe(&reading, &writing, &inherited, 0);
    SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
    Server server;
    server.process = Start(BesideThisProgram(L"click_to_task.exe"),
                           L"serve " + std::to_wstring(workMilliseconds) + (inlineWork ? L" inline" : L""),
                           writing);
    CloseHandle(writing);
    char line[32] = {};
    DWORD read = 0;
    ReadFile(reading, line, sizeof line - 1, &read, nullptr);
    CloseHandle(reading);
    unsigned value = 0;
    std::sscanf(line, "window %X", &value);
    server.window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
    return server;
}

void StopServer(Server& server) {
    TerminateProcess(server.process.handle, 0);
    WaitForSingleObject(server.process.handle, INFINITE);
    CloseHandle(server.process.handle);
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int Compare(int rounds) {
    const HANDLE handled = CreateEventW(nullptr, FALSE, FALSE, handledEvent);
    const Handled* record = MapHandled();
    Server server = StartServer(0, false);
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    const std::wstring relaunch = BesideThisProgram(L"click_to_task.exe");
    std::vector<double> relayTimes;
    std::vector<double> relaunchTimes;
    std::vector<double> secondStartTimes;
    std::vector<double> ratios;
    const char* ways[] = {"through the relay", "by relaunch", "by a second start"};
    for (int round = -1; round < rounds; ++round) { // round -1 warms all three up
        double measured[3] = {0, 0, 0};
        for (int turn = 0; turn < 3; ++turn) {
            // The order turns with the round, so that a slow stretch of the machine falls on all alike.
            const int way = (turn + round + 3) % 3;
            const std::uint32_t task = static_cast<std::uint32_t>(round + 2);
            const Process process =
                way == 0   ? Start(relay, jumptask::WideText(*jumptask::FormatJumpTaskArgument(task, server.window)))
                : way == 1 ? Start(relaunch, jumptask::WideText(*jumptask::FormatStartupArgument(task)))
                           : Start(relaunch, L"open \"C:\\Documents\\notes " + std::to_wstring(task) + L".txt\"");
            if (WaitForSingleObject(handled, 30000) != WAIT_OBJECT_0) {
                std::fprintf(stderr, "click_to_task: round %d: the task did not arrive %s\n", round, ways[way]);
                return 1;
            }
            measured[way] = Milliseconds(record->time - process.started);
            WaitForSingleObject(process.handle, 30000);
            CloseHandle(process.handle);
        }
        if (round >= 0) {
            relayTimes.push_back(measured[0]);
            relaunchTimes.push_back(measured[1]);
            secondStartTimes.push_back(measured[2]);
            ratios.push_back(measured[1] / measured[0]);
        }
    }
    StopServer(server);
    std::printf("| way | median | best | rounds |\n| --- | ---: | ---: | ---: |\n");
    const auto row = [rounds](const char* way, const std::vector<double>& times) {
        std::printf("| %s | %.2f ms | %.2f ms | %d |\n",
                    way,
                    Median(times),
                    *std::min_element(times.begin(), times.end()),
                    rounds);
    };
    row("the relay", relayTimes);
    row("a relaunch of the application (a task)", relaunchTimes);
    row("a second start (a file, its command line)", secondStartTimes);
    std::printf("\nrelaunch / relay = **%.2f** by median (the median of the rounds' own ratios: %.2f).\n",
                Median(relaunchTimes) / Median(relayTimes),
                Median(ratios));
    return 0;
}

// Second starts to a running application whose callback takes 0 ms, then `workMilliseconds`: how long
// after the callback returned each start ended (the answer's way back: the start asks every 10 ms), and
// the start's own processor time (the Wine server's share of each ask is not in it).
int Answer(int rounds, DWORD workMilliseconds) {
    const HANDLE handled = CreateEventW(nullptr, FALSE, FALSE, handledEvent);
    const Handled* record = MapHandled();
    const std::wstring program = BesideThisProgram(L"click_to_task.exe");
    double processor[2] = {0, 0};
    std::printf("| the callback takes | the start ends after it returns, median | best | worst | the start's "
                "processor time, median | rounds |\n| --- | ---: | ---: | ---: | ---: | ---: |\n");
    for (int pass = 0; pass < 2; ++pass) {
        const DWORD work = pass == 0 ? 0 : workMilliseconds;
        Server server = StartServer(work, false);
        std::vector<double> latencies;
        std::vector<double> times;
        for (int round = -1; round < rounds; ++round) { // round -1 warms up
            const Process process = Start(program, L"open \"C:\\Documents\\answer.txt\"");
            if (WaitForSingleObject(handled, 30000) != WAIT_OBJECT_0 ||
                WaitForSingleObject(process.handle, 30000) != WAIT_OBJECT_0) {
                std::fprintf(
                    stderr, "click_to_task: round %d: the start did not reach the callback, or did not end\n", round);
                return 1;
            }
            const std::int64_t ended = Now();
            FILETIME created{};
            FILETIME exited{};
            FILETIME kernel{};
            FILETIME user{};
            GetProcessTimes(process.handle, &created, &exited, &kernel, &user);
            CloseHandle(process.handle);
            const auto ticks = [](const FILETIME& time) {
                return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                           time.dwLowDateTime);
            };
            if (round >= 0) {
                latencies.push_back(Milliseconds(ended - record->returned));
                times.push_back((ticks(kernel) + ticks(user)) / 1e4);
            }
        }
        StopServer(server);
        processor[pass] = Median(times);
        std::printf("| %lu ms | %.2f ms | %.2f ms | %.2f ms | %.2f ms | %d |\n",
                    static_cast<unsigned long>(work),
                    Median(latencies),
                    *std::min_element(latencies.begin(), latencies.end()),
                    *std::max_element(latencies.begin(), latencies.end()),
                    processor[pass],
                    rounds);
    }
    std::printf("\n- the start's processor time grows by %.2f ms a second of waiting (the process times Wine reports,"
                " without the Wine server's share)\n",
                workMilliseconds != 0 ? (processor[1] - processor[0]) * 1000.0 / workMilliseconds : 0.0);
    // What one ask costs, asked back to back of a ticket the receiver does not know, and how many a start
    // makes while it waits (the intervals of <jumptask/sys/second_start_send.h>).
    Server server = StartServer(0, false);
    const UINT ask = RegisterWindowMessageW(L"jumptask.second-start.ask");
    constexpr int asks = 2000;
    const std::int64_t first = Now();
    for (int each = 0; each < asks; ++each) {
        DWORD_PTR state = 0;
        SendMessageTimeoutW(server.window, ask, 12345, 0, SMTO_BLOCK, 1000, &state);
    }
    const double perAsk = Milliseconds(Now() - first) / asks;
    StopServer(server);
    int made = 0;
    DWORD interval = jumptask::secondStartAskMilliseconds;
    for (DWORD waited = 0; waited < workMilliseconds; waited += interval) {
        ++made;
        interval = std::min(interval * 2, jumptask::secondStartLongestAskMilliseconds);
    }
    std::printf(
        "- one ask takes %.1f µs back to back (%d asks); a start waiting %lu ms asks %d times: %.2f ms in all\n",
        perAsk * 1000.0,
        asks,
        static_cast<unsigned long>(workMilliseconds),
        made,
        perAsk * made);
    return 0;
}

// COUNT relays started at once; how long each lived, from its own process times.
int Burst(std::uint32_t count, DWORD workMilliseconds) {
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    for (const bool inlineWork : {false, true}) {
        Handled* record = MapHandled();
        record->count = 0;
        Server server = StartServer(workMilliseconds, inlineWork);
        std::vector<HANDLE> relays;
        for (std::uint32_t task = 0; task < count; ++task) {
            const Process process =
                Start(relay, jumptask::WideText(*jumptask::FormatJumpTaskArgument(task, server.window)));
            if (process.handle != nullptr) {
                relays.push_back(process.handle);
            }
        }
        std::vector<double> lifetimes;
        int timedOut = 0;
        for (const HANDLE process : relays) {
            WaitForSingleObject(process, INFINITE);
            FILETIME created{};
            FILETIME exited{};
            FILETIME kernel{};
            FILETIME user{};
            GetProcessTimes(process, &created, &exited, &kernel, &user);
            const auto ticks = [](const FILETIME& at) {
                return static_cast<double>((static_cast<std::uint64_t>(at.dwHighDateTime) << 32) | at.dwLowDateTime);
            };
            const double seconds = (ticks(exited) - ticks(created)) / 1e7;
            lifetimes.push_back(seconds);
            timedOut += seconds >= 19.5 ? 1 : 0;
            CloseHandle(process);
        }
        // Every relay has ended; the queued tasks may still be running, one callback at a time.
        for (LONG seen = -1; seen != record->count;) {
            seen = record->count;
            Sleep(workMilliseconds + 1000);
        }
        const LONG arrived = record->count;
        StopServer(server);
        std::printf("| %s | %lu ms | %u | %ld | %.2f s | %.2f s | %d |\n",
                    inlineWork ? "work inside `WM_COPYDATA`" : "receiver object",
                    static_cast<unsigned long>(workMilliseconds),
                    count,
                    static_cast<long>(arrived),
                    Median(lifetimes),
                    lifetimes.empty() ? 0.0 : *std::max_element(lifetimes.begin(), lifetimes.end()),
                    timedOut);
    }
    return 0;
}

} // namespace

int wmain(int count, wchar_t** arguments) {
    if (count == 2 && std::wcsncmp(arguments[1], L"--jump-task=", 12) == 0) {
        return Relaunch();
    }
    if (count >= 3 && std::wcscmp(arguments[1], L"serve") == 0) {
        return Serve(std::wcstoul(arguments[2], nullptr, 10), count > 3);
    }
    if (count == 3 && std::wcscmp(arguments[1], L"open") == 0) {
        return OpenAgain();
    }
    if (count == 3 && std::wcscmp(arguments[1], L"compare") == 0) {
        return Compare(static_cast<int>(std::wcstoul(arguments[2], nullptr, 10)));
    }
    if (count == 4 && std::wcscmp(arguments[1], L"answer") == 0) {
        return Answer(static_cast<int>(std::wcstoul(arguments[2], nullptr, 10)),
                      std::wcstoul(arguments[3], nullptr, 10));
    }
    if (count == 4 && std::wcscmp(arguments[1], L"burst") == 0) {
        return Burst(static_cast<std::uint32_t>(std::wcstoul(arguments[2], nullptr, 10)),
                     std::wcstoul(arguments[3], nullptr, 10));
    }
    std::fprintf(stderr, "usage: click_to_task compare ROUNDS | burst COUNT WORK-MS | answer ROUNDS WORK-MS\n");
    return 2;
}
