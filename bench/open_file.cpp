// A file opened through the opener: how long from the opener's start to the running application's
// second-start callback, against the relay's click-to-task time and a second start of the application
// itself, interleaved in one run; and, with no instance running, how long the application takes to be
// started with its file through the opener, against its own start and the opener's own life. It
// measures and reports; it asserts nothing.
//   open_file compare ROUNDS        alternate the relay, the opener and the second start, ROUNDS of each
//                                   while the application runs; then ROUNDS of the application alone and
//                                   through the opener, with none running
//   open_file serve NAME            the running application (NAME: the run's own objects)
//   open_file start NAME FILE       the application started with a file: hands it to the running one,
//                                   or, with none, says when it has it and ends
// The application is this program, in its "start" form: it links and touches what a desktop application
// does (desktop_libraries.h), so that its start costs what a real one's does. The opener, the relay and
// this program lie side by side, as an application ships them.
#include "desktop_libraries.h"

#include "jumptask/owner.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using jumptask::bench::TouchTheDesktopLibraries;

// What the application writes for the driver: when it handled a task or a second start, or had its
// own file as a first instance, and how many times.
struct Handled {
    std::int64_t time;
    volatile LONG count;
};

std::wstring IdOf(const std::wstring& name) {
    return L"JumpTaskRelay.Bench.OpenFile." + name;
}

HANDLE HandledEvent(const std::wstring& name) {
    return CreateEventW(nullptr, FALSE, FALSE, (L"Local\\jumptask.bench.open." + name + L".handled").c_str());
}

Handled* MapHandled(const std::wstring& name) {
    const HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE,
                                              nullptr,
                                              PAGE_READWRITE,
                                              0,
                                              sizeof(Handled),
                                              (L"Local\\jumptask.bench.open." + name + L".record").c_str());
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

// ---- The application ----

struct Serving {
    HANDLE handled = nullptr;
    Handled* record = nullptr;
};

void Handle(Serving& serving) noexcept {
    serving.record->time = Now();
    InterlockedIncrement(&serving.record->count);
    SetEvent(serving.handled);
}

void HandleTask(std::uint32_t, void* context) noexcept {
    Handle(*static_cast<Serving*>(context));
}

bool HandleStart(const jumptask::SecondStart&, void* context) noexcept {
    Handle(*static_cast<Serving*>(context));
    return true;
}

int Serve(const std::wstring& name) {
    TouchTheDesktopLibraries();
    const std::wstring id = IdOf(name);
    const jumptask::StartupResult startup = jumptask::HandOverStartupTask(id.c_str(), L"serve");
    Serving serving{HandledEvent(name), MapHandled(name)};
    const jumptask::JumpTaskReceiver receiver{jumptask::ReceiverOptions{.appUserModelId = id.c_str(),
                                                                        .delivery = jumptask::Delivery::callback,
                                                                        .taskCallback = HandleTask,
                                                                        .secondStartCallback = HandleStart,
                                                                        .context = &serving}};
    std::printf("window %08X\n", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(receiver.Window())));
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}

// A start of the application with a file: handed to the running instance, or, as the first instance,
// the moment it has its file.
int Start(const std::wstring& name) {
    TouchTheDesktopLibraries();
    const jumptask::StartupResult startup = jumptask::HandOverStartup(IdOf(name).c_str());
    if (startup.action == jumptask::StartupAction::handedOver) {
        return 0;
    }
    Serving serving{HandledEvent(name), MapHandled(name)};
    Handle(serving);
    return 0;
}

// ---- The driver ----

struct Process {
    HANDLE handle = nullptr;
    std::int64_t started = 0;
};

Process Run(const std::wstring& program, const std::wstring& arguments, HANDLE output = nullptr) {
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

struct Server {
    Process process;
    HWND window = nullptr;
};

Server StartServer(const std::wstring& name) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    CreatePipe(&reading, &writing, &inherited, 0);
    SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
    Server server;
    server.process = Run(BesideThisProgram(L"open_file.exe"), L"serve " + name, writing);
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

double Best(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// From its creation to its exit, in milliseconds, by the process's own times.
double Lifetime(HANDLE process) {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& at) {
        return static_cast<double>((static_cast<std::uint64_t>(at.dwHighDateTime) << 32) | at.dwLowDateTime);
    };
    return (ticks(exited) - ticks(created)) / 1e4;
}

int Compare(int rounds) {
    const std::wstring name = std::to_wstring(GetCurrentProcessId());
    const HANDLE handled = HandledEvent(name);
    const Handled* record = MapHandled(name);
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    const std::wstring opener = BesideThisProgram(L"jumptask-opener.exe");
    const std::wstring application = BesideThisProgram(L"open_file.exe");
    const std::wstring openerPrefix =
        L"--app-id \"" + IdOf(name) + L"\" --application \"" + application + L"\" -- start " + name + L" ";
    const auto file = [](int round) {
        return L"\"C:\\Documents\\notes " + std::to_wstring(round) + L".txt\"";
    };
    // One start and the moment its file or task was handled, in milliseconds from the start.
    const auto timed = [&](const std::wstring& program, const std::wstring& arguments, double* lifetime) {
        const Process process = Run(program, arguments);
        if (process.handle == nullptr || WaitForSingleObject(handled, 30000) != WAIT_OBJECT_0) {
            return -1.0;
        }
        const double took = Milliseconds(record->time - process.started);
        WaitForSingleObject(process.handle, 30000);
        if (lifetime != nullptr) {
            *lifetime = Lifetime(process.handle);
        }
        CloseHandle(process.handle);
        return took;
    };

    Server server = StartServer(name);
    std::vector<double> times[3];
    std::vector<double> ratios;
    const char* ways[] = {"through the relay", "through the opener", "by a second start"};
    for (int round = -1; round < rounds; ++round) { // round -1 warms all three up
        double measured[3] = {0, 0, 0};
        for (int turn = 0; turn < 3; ++turn) {
            // The order turns with the round, so that a slow stretch of the machine falls on all alike.
            const int way = (turn + round + 3) % 3;
            const std::uint32_t task = static_cast<std::uint32_t>(round + 2);
            measured[way] =
                way == 0
                    ? timed(relay, jumptask::WideText(*jumptask::FormatJumpTaskArgument(task, server.window)), nullptr)
                : way == 1 ? timed(opener, openerPrefix + file(round), nullptr)
                           : timed(application, L"start " + name + L" " + file(round), nullptr);
            if (measured[way] < 0) {
                std::printf("round %d: the file or task did not arrive %s\n", round, ways[way]);
                StopServer(server);
                return 1;
            }
        }
        if (round >= 0) {
            for (int way = 0; way < 3; ++way) {
                times[way].push_back(measured[way]);
            }
            ratios.push_back(measured[1] / measured[0]);
        }
    }
    StopServer(server);
    std::printf("while the application runs (%d rounds, interleaved):\n", rounds);
    std::printf("  relay          median %7.2f ms   best %7.2f ms   (click to the task's callback)\n",
                Median(times[0]),
                Best(times[0]));
    std::printf(
        "  opener         median %7.2f ms   best %7.2f ms   (the opener's start to the second-start callback)\n",
        Median(times[1]),
        Best(times[1]));
    std::printf("  second start   median %7.2f ms   best %7.2f ms   (the application started with the file)\n",
                Median(times[2]),
                Best(times[2]));
    std::printf("  opener / relay: %.2f by median; median of the rounds' own ratios %.2f; second start / relay %.2f\n",
                Median(times[1]) / Median(times[0]),
                Median(ratios),
                Median(times[2]) / Median(times[0]));

    // None running: the application's own start with its file, and the same through the opener.
    std::vector<double> alone;
    std::vector<double> through;
    std::vector<double> openerLives;
    for (int round = -1; round < rounds; ++round) {
        double openerLife = 0;
        const bool openerFirst = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool viaOpener = (turn == 0) == openerFirst;
            const double took = viaOpener ? timed(opener, openerPrefix + file(round), &openerLife)
                                          : timed(application, L"start " + name + L" " + file(round), nullptr);
            if (took < 0) {
                std::printf(
                    "round %d: the application did not start %s\n", round, viaOpener ? "through the opener" : "");
                return 1;
            }
            if (round >= 0) {
                (viaOpener ? through : alone).push_back(took);
            }
        }
        if (round >= 0) {
            openerLives.push_back(openerLife);
        }
    }
    std::printf("with no instance running (%d rounds, interleaved):\n", rounds);
    std::printf("  application    median %7.2f ms   best %7.2f ms   (started with the file, to having it)\n",
                Median(alone),
                Best(alone));
    std::printf(
        "  through opener median %7.2f ms   best %7.2f ms   (the opener's start to the application having it)\n",
        Median(through),
        Best(through));
    std::printf("  opener's life  median %7.2f ms   best %7.2f ms   (its start to its exit, the application started)\n",
                Median(openerLives),
                Best(openerLives));
    std::printf("  through opener - (application + opener's life): %+.2f ms by median\n",
                Median(through) - (Median(alone) + Median(openerLives)));
    return 0;
}

} // namespace

int wmain(int count, wchar_t** arguments) {
    if (count == 3 && std::wcscmp(arguments[1], L"serve") == 0) {
        return Serve(arguments[2]);
    }
    if (count >= 3 && std::wcscmp(arguments[1], L"start") == 0) {
        return Start(arguments[2]);
    }
    if (count == 3 && std::wcscmp(arguments[1], L"compare") == 0) {
        const unsigned long rounds = std::wcstoul(arguments[2], nullptr, 10);
        if (rounds == 0 || rounds > 100000) {
            std::fprintf(stderr, "open_file: ROUNDS is a whole number from 1 to 100000\n");
            return 2;
        }
        return Compare(static_cast<int>(rounds));
    }
    if (count == 2 && (std::wcscmp(arguments[1], L"--help") == 0 || std::wcscmp(arguments[1], L"-h") == 0)) {
        std::printf("usage: open_file compare ROUNDS\n"
                    "  the opener's start to the running application's callback, against the relay's click to\n"
                    "  task and a second start of the application, interleaved; then, with none running, the\n"
                    "  application's start with its file alone and through the opener\n");
        return 0;
    }
    std::fprintf(stderr, "usage: open_file compare ROUNDS | --help\n");
    return 2;
}
