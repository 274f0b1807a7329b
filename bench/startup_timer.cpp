// Times one run of a command from start to exit: wall time, the CPU time of the command (and of
// the processes it waited for), and the CPU time a server process spent meanwhile (under Wine, the
// Wine server does part of a program's work, such as sending its messages).
// Usage: startup_timer SERVER_PID COMMAND [ARGUMENT]...   (SERVER_PID 0: no server)
// Prints one line: "<wall µs> <command CPU µs> <server CPU µs>". The command's output goes nowhere.
// For Linux hosts: it reads the server's CPU time from /proc/PID/schedstat, in nanoseconds.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The time the process has run on a CPU, in nanoseconds; 0 when there is no such process.
std::uint64_t ServerNanoseconds(const std::string& pid) {
    if (pid == "0") {
        return 0;
    }
    std::ifstream schedstat{"/proc/" + pid + "/schedstat"};
    std::uint64_t nanoseconds = 0;
    schedstat >> nanoseconds;
    return nanoseconds;
}

std::int64_t Microseconds(const timeval& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000 + time.tv_usec;
}

} // namespace

int main(int count, char** arguments) {
    if (count < 3) {
        std::fprintf(stderr, "usage: startup_timer SERVER_PID COMMAND [ARGUMENT]...\n");
        return 2;
    }
    const std::string server = arguments[1];
    const std::uint64_t serverBefore = ServerNanoseconds(server);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_RDWR);
        dup2(nowhere, 0);
        dup2(nowhere, 1);
        dup2(nowhere, 2);
        execvp(arguments[2], arguments + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        std::fprintf(stderr, "startup_timer: could not run %s\n", arguments[2]);
        return 1;
    }
    const auto end = std::chrono::steady_clock::now();
    const std::uint64_t serverAfter = ServerNanoseconds(server);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        std::fprintf(stderr, "startup_timer: %s did not run to its end\n", arguments[2]);
        return 1;
    }
    const std::int64_t wall = std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
    const std::int64_t cpu = Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime);
    const std::uint64_t serverCpu = (serverAfter - serverBefore) / 1000;
    std::printf("%lld %lld %llu\n",
                static_cast<long long>(wall),
                static_cast<long long>(cpu),
                static_cast<unsigned long long>(serverCpu));
    return 0;
}
