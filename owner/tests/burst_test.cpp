// The receiver under bursts of real relays: none of them waits for the application's callback, so
// every task arrives however slow the callback is.
#include "jumptask/owner.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace jumptask::testing {
namespace {

const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");

struct Slow {
    std::vector<std::uint32_t> tasks;
    DWORD firstMilliseconds = 0; // the first task's work
    DWORD eachMilliseconds = 0;  // every other task's
};

void Work(std::uint32_t task, void* context) noexcept {
    auto& slow = *static_cast<Slow*>(context);
    Sleep(slow.tasks.empty() ? slow.firstMilliseconds : slow.eachMilliseconds);
    slow.tasks.push_back(task);
}

struct Burst {
    std::size_t started = 0;
    std::size_t exitedWithZero = 0;
    double slowestRelay = 0; // seconds from its start to its end
    double allDelivered = 0; // seconds from the first start to the last callback
    double slowestPing = 0;  // the longest a message of the application's own waited meanwhile
    std::size_t pings = 0;
};

// Starts one relay for each task at once, then runs this thread's message loop until every relay has
// ended and the callback has seen every task, or `limit` seconds have passed.
Burst RunBurst(HWND window, std::uint32_t count, const Slow& slow, double limit) {
    struct Running {
        HANDLE process;
        bool ended;
    };
    std::vector<Running> relays;
    Burst burst;
    const LARGE_INTEGER began = Now();
    for (std::uint32_t task = 0; task < count; ++task) {
        std::wstring line = L"\"" + relay + L"\" " + WideText(*FormatJumpTaskArgument(task, window));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(
                relay.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) !=
            FALSE) {
            CloseHandle(process.hThread);
            relays.push_back({process.hProcess, false});
        }
    }
    burst.started = relays.size();
    // The application's own messages meanwhile: a ping posted to a window of its thread, again each
    // time the last one has run, and how long each waited behind the tasks.
    const HWND application = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    constexpr UINT ping = WM_APP + 40;
    LARGE_INTEGER pinged{};
    bool pingWaiting = false;
    std::size_t ended = 0;
    while (SecondsSince(began) < limit && (ended < relays.size() || slow.tasks.size() < count)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (message.hwnd == application && message.message == ping) {
                burst.slowestPing = std::max(burst.slowestPing, SecondsSince(pinged));
                ++burst.pings;
                pingWaiting = false;
                continue;
            }
            DispatchMessageW(&message);
            if (!pingWaiting && !slow.tasks.empty() && slow.tasks.size() < count) {
                pinged = Now();
                pingWaiting = PostMessageW(application, ping, 0, 0) != FALSE;
            }
        }
        for (Running& running : relays) {
            if (!running.ended && WaitForSingleObject(running.process, 0) == WAIT_OBJECT_0) {
                running.ended = true;
                DWORD code = 1;
                GetExitCodeProcess(running.process, &code);
                burst.exitedWithZero += code == 0 ? 1 : 0;
                // The process's own times: this loop looks only between callbacks.
                FILETIME created{};
                FILETIME exited{};
                FILETIME kernel{};
                FILETIME user{};
                GetProcessTimes(running.process, &created, &exited, &kernel, &user);
                const auto ticks = [](const FILETIME& time) {
                    return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                               time.dwLowDateTime);
                };
                burst.slowestRelay = std::max(burst.slowestRelay, (ticks(exited) - ticks(created)) / 1e7);
                ++ended;
            }
        }
    }
    burst.allDelivered = SecondsSince(began);
    DestroyWindow(application);
    for (const Running& running : relays) {
        if (!running.ended) {
            TerminateProcess(running.process, 1);
        }
        CloseHandle(running.process);
    }
    return burst;
}

class ReceiverBurst : public ::testing::Test {
protected:
    void SetUp() override {
        receiver = std::make_unique<JumpTaskReceiver>(ReceiverOptions{.appUserModelId = L"JumpTaskRelay.Test.Burst",
                                                                      .delivery = Delivery::callback,
                                                                      .taskCallback = Work,
                                                                      .context = &slow});
        ASSERT_TRUE(Succeeded(receiver->Status()));
    }
    Slow slow;
    std::unique_ptr<JumpTaskReceiver> receiver;
};

// 200 relays at once, a callback of 150 ms: every task arrives, each once, and the application's own
// messages run between two tasks all the while, not after the whole burst.
TEST_F(ReceiverBurst, TwoHundredRelaysAtOnceAllArrive) {
    slow.firstMilliseconds = slow.eachMilliseconds = 150;
    const Burst burst = RunBurst(receiver->Window(), 200, slow, 120);
    EXPECT_EQ(burst.started, 200u);
    EXPECT_EQ(burst.exitedWithZero, 200u);
    ASSERT_EQ(slow.tasks.size(), 200u);
    EXPECT_EQ(std::set<std::uint32_t>(slow.tasks.begin(), slow.tasks.end()).size(), 200u);
    EXPECT_GE(burst.pings, 100u);
    EXPECT_LT(burst.slowestPing, 1.0) << "the application's own message waited for the burst";
    std::printf("200 relays, callback 150 ms: slowest relay %.2f s, all handled after %.2f s; "
                "%zu pings meanwhile, the slowest ran after %.0f ms\n",
                burst.slowestRelay,
                burst.allDelivered,
                burst.pings,
                burst.slowestPing * 1000);
}

// A callback that takes 25 seconds, longer than any relay waits: nothing is lost either.
TEST_F(ReceiverBurst, ACallbackLongerThanTheRelaysTimeOutLosesNothing) {
    slow.firstMilliseconds = 25000;
    const Burst burst = RunBurst(receiver->Window(), 5, slow, 60);
    EXPECT_EQ(burst.exitedWithZero, 5u);
    EXPECT_LT(burst.slowestRelay, 10.0) << "a relay waited for the callback";
    EXPECT_EQ(slow.tasks.size(), 5u);
    std::printf("5 relays, first callback 25 s: slowest relay %.2f s\n", burst.slowestRelay);
}

} // namespace
} // namespace jumptask::testing
