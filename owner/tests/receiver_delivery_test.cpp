// What the receiver guarantees whichever way it delivers: each test runs once by callback (the
// creating thread's message loop hands the items on) and once by queue (this thread takes them), and
// expects the same. Tasks in order; the bound; what another program may post to its threads.
#include "jumptask/owner.h"
#include "receiver_windows.h"
#include "stand_ins.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace jumptask::testing {
namespace {

const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
const JumpItem tasks[] = {{.title = L"New window", .taskNumber = 1}};
const JumpList list{.tasks = tasks, .relayPath = relay.c_str()};

// What reached the application, in order, whichever way it came.
struct Arrived {
    ReceivedKind kind = ReceivedKind::task;
    std::uint32_t task = 0;
    std::vector<std::wstring> arguments = {}; // a second start's
    Publication publication = {};             // a notice's
};

// What the callbacks saw.
struct Seen {
    std::vector<Arrived> arrived;
    bool acceptSecondStarts = true;
};

void OnTask(std::uint32_t task, void* context) noexcept {
    static_cast<Seen*>(context)->arrived.push_back({.task = task});
}

void OnPublication(const Publication& publication, void* context) noexcept {
    static_cast<Seen*>(context)->arrived.push_back({.kind = ReceivedKind::publication, .publication = publication});
}

bool OnSecondStart(const SecondStart& start, void* context) noexcept {
    auto& seen = *static_cast<Seen*>(context);
    Arrived arrived{.kind = ReceivedKind::secondStart};
    for (const wchar_t* argument : start.arguments) {
        arrived.arguments.emplace_back(argument);
    }
    seen.arrived.push_back(std::move(arrived));
    return seen.acceptSecondStarts;
}

// The relay's message, sent from another thread as the relay sends it: the reply, or nothing when the
// send failed.
std::optional<LRESULT> SendTask(HWND window, std::uint32_t task, UINT timeout = 5000) {
    std::optional<LRESULT> reply;
    std::thread sender{[&] {
        COPYDATASTRUCT record{};
        record.dwData = task;
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(window,
                                WM_COPYDATA,
                                JumpTaskMessage(),
                                reinterpret_cast<LPARAM>(&record),
                                SMTO_BLOCK,
                                timeout,
                                &answer) != 0) {
            reply = static_cast<LRESULT>(answer);
        }
    }};
    sender.join();
    return reply;
}

std::string NameOf(const ::testing::TestParamInfo<Delivery>& info) {
    return info.param == Delivery::callback ? "ByCallback" : "ByQueue";
}

class ReceiverDelivery : public ::testing::TestWithParam<Delivery> {
protected:
    void SetUp() override {
        ResetStandIns();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        id = L"JumpTaskRelay.Delivery." + std::wstring(name.begin(), name.end());
        for (wchar_t& unit : id) {
            unit = unit == L'/' ? L'.' : unit;
        }
    }

    // The options of this row's delivery, with every kind of item taken.
    ReceiverOptions Options(const JumpList* published = &list) {
        ReceiverOptions options{.appUserModelId = id.c_str(), .list = published, .delivery = GetParam()};
        if (GetParam() == Delivery::callback) {
            options.taskCallback = OnTask;
            options.publicationCallback = OnPublication;
            options.secondStartCallback = OnSecondStart;
            options.context = &seen;
        } else {
            options.queueSecondStarts = true;
            options.queuePublications = true;
        }
        return options;
    }

    std::unique_ptr<ReceiverWithServices> Make(const ReceiverOptions& options,
                                               const ReceiverSeams& seams = {.services = StandInServices()}) {
        auto made = std::make_unique<ReceiverWithServices>(options, seams);
        EXPECT_TRUE(Succeeded(made->Status())) << StepName(made->Status().failure.step);
        return made;
    }

    // Until `count` items have arrived or `seconds` have passed: by callback this thread's loop runs,
    // by queue this thread takes. Everything that arrived so far.
    const std::vector<Arrived>& TakeUntil(JumpTaskReceiver& receiver, std::size_t count, double seconds = 10) {
        return TakeWhile(
            receiver, [&] { return seen.arrived.size() < count; }, seconds);
    }
    template <typename More>
    const std::vector<Arrived>& TakeWhile(JumpTaskReceiver& receiver, More more, double seconds = 10) {
        const LARGE_INTEGER began = Now();
        while (more() && SecondsSince(began) < seconds) {
            if (GetParam() == Delivery::callback) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
                MSG message;
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
                    DispatchMessageW(&message);
                }
                continue;
            }
            Received item;
            if (receiver.Wait(20, item) != TakeResult::received) {
                continue;
            }
            Arrived arrived{.kind = item.kind, .task = item.taskNumber, .publication = std::move(item.publication)};
            arrived.arguments = std::move(item.secondStart.arguments);
            seen.arrived.push_back(std::move(arrived));
        }
        return seen.arrived;
    }

    std::vector<std::uint32_t> TasksTaken() const {
        std::vector<std::uint32_t> numbers;
        for (const Arrived& arrived : seen.arrived) {
            if (arrived.kind == ReceivedKind::task) {
                numbers.push_back(arrived.task);
            }
        }
        return numbers;
    }

    std::wstring id;
    Seen seen;
};

INSTANTIATE_TEST_SUITE_P(EitherWay, ReceiverDelivery, ::testing::Values(Delivery::callback, Delivery::queue), NameOf);

// Each relay is answered at once, before the application takes anything; the tasks come out in the
// order they arrived, each once.
TEST_P(ReceiverDelivery, TasksArriveInOrderAndEachRelayIsAnsweredAtOnce) {
    const auto receiver = Make(Options(nullptr));
    for (std::uint32_t task = 0; task < 20; ++task) {
        const LARGE_INTEGER sent = Now();
        ASSERT_EQ(SendTask(receiver->Window(), task * 7), TRUE) << task;
        EXPECT_LT(SecondsSince(sent), 2.0) << "a relay waited for the application";
    }
    EXPECT_TRUE(seen.arrived.empty()) << "taken without the application";
    TakeUntil(*receiver, 20);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t task = 0; task < 20; ++task) {
        expected.push_back(task * 7);
    }
    EXPECT_EQ(TasksTaken(), expected);
    TakeUntil(*receiver, 21, 0.2);
    EXPECT_EQ(seen.arrived.size(), 20u) << "a task came twice";
}

// A flood is declined past maximumWaitingTasks, however it delivers; once taken, there is room again.
TEST_P(ReceiverDelivery, TasksPastTheBoundAreDeclined) {
    const auto receiver = Make(Options(nullptr));
    std::size_t taken = 0;
    std::optional<LRESULT> past;
    std::thread sender{[&] {
        for (std::size_t task = 0; task < maximumWaitingTasks; ++task) {
            COPYDATASTRUCT record{};
            record.dwData = task;
            DWORD_PTR reply = 0;
            SendMessageTimeoutW(receiver->Window(),
                                WM_COPYDATA,
                                JumpTaskMessage(),
                                reinterpret_cast<LPARAM>(&record),
                                SMTO_BLOCK,
                                2000,
                                &reply);
            taken += reply == TRUE ? 1u : 0u;
        }
    }};
    sender.join();
    past = SendTask(receiver->Window(), 99999);
    EXPECT_EQ(taken, maximumWaitingTasks);
    EXPECT_EQ(past, FALSE) << "a task past the bound was taken";
    EXPECT_EQ(receiver->Status().waitingTasks, maximumWaitingTasks);
    TakeUntil(*receiver, maximumWaitingTasks, 60);
    ASSERT_EQ(seen.arrived.size(), maximumWaitingTasks);
    EXPECT_EQ(seen.arrived.back().task, maximumWaitingTasks - 1);
    EXPECT_EQ(SendTask(receiver->Window(), 99999), TRUE) << "the queue ran empty: room again";
    TakeUntil(*receiver, maximumWaitingTasks + 1);
    EXPECT_EQ(seen.arrived.back().task, 99999u);
}

std::atomic<int> forgedRuns{0};
void CALLBACK Forged(HWND, UINT, UINT_PTR, DWORD) {
    ++forgedRuns;
}

// A window of this process that is not the creating thread's (whose loop is the application's own).
BOOL CALLBACK KeepOtherThreadsWindow(HWND window, LPARAM found) {
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && thread != GetCurrentThreadId()) {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    }
    return TRUE;
}

// This process's windows on other threads than this one: the receiver's thread's and the publishing
// thread's, message-only and top-level.
std::vector<HWND> WindowsOfTheReceiversThreads() {
    std::vector<HWND> found;
    for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
        KeepOtherThreadsWindow(window, reinterpret_cast<LPARAM>(&found));
    }
    EnumWindows(KeepOtherThreadsWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Another program may post anything to any of the receiver's windows and threads: a WM_QUIT, a
// WM_TIMER or WM_SYSTIMER naming a procedure (which Wine's DispatchMessageW calls: one naming
// ExitProcess ends the application). None ends a thread or runs the procedure; tasks keep coming.
TEST_P(ReceiverDelivery, NothingPostedToItsThreadsRunsAProcedure) {
    const auto receiver = Make(Options());
    ASSERT_TRUE(receiver->WaitForPublications()) << "the publishing thread's apartment window exists";
    forgedRuns = 0;
    const std::vector<HWND> windows = WindowsOfTheReceiversThreads();
    ASSERT_GE(windows.size(), 2u) << "the receiver's window and the session window at least";
    const auto procedure = reinterpret_cast<LPARAM>(&Forged);
    constexpr UINT systemTimer = 0x0118;
    for (const HWND window : windows) {
        const DWORD thread = GetWindowThreadProcessId(window, nullptr);
        EXPECT_NE(PostMessageW(window, WM_TIMER, 1, procedure), FALSE);
        EXPECT_NE(PostMessageW(window, systemTimer, 1, procedure), FALSE);
        EXPECT_NE(PostThreadMessageW(thread, WM_TIMER, 1, procedure), FALSE);
        EXPECT_NE(PostThreadMessageW(thread, WM_QUIT, 0, 0), FALSE);
    }
    // From another program, as an attack comes: the procedure's address is this process's.
    const std::wstring sender = BesideThisProgram(L"jumptask_foreign_sender.exe");
    wchar_t address[32];
    swprintf(address, 32, L"%llX", static_cast<unsigned long long>(procedure));
    for (const HWND window : {receiver->Window(), SessionWindowOf(receiver->Window())}) {
        const Launch launch = LaunchAndWait(sender, L"\"" + sender + L"\" timer " + HexHandle(window) + L" " + address);
        EXPECT_TRUE(launch.started && launch.exitCode == 0);
    }
    ASSERT_EQ(SendTask(receiver->Window(), 21), TRUE) << "the receiver's thread still takes tasks";
    TakeWhile(*receiver, [&] { return TasksTaken().empty(); });
    EXPECT_EQ(TasksTaken(), (std::vector<std::uint32_t>{21}));
    EXPECT_EQ(forgedRuns, 0) << "a forged timer procedure ran on a thread of the receiver's";
    for (const HWND window : windows) {
        EXPECT_TRUE(IsWindow(window)) << "a posted message ended a thread of the receiver's";
    }
    EXPECT_TRUE(Succeeded(receiver->Status().failure)) << StepName(receiver->Status().failure.step);
}

} // namespace
} // namespace jumptask::testing

namespace jumptask {
// The row's name in a failure's message.
void PrintTo(Delivery delivery, std::ostream* out) {
    *out << (delivery == Delivery::callback ? "by callback" : "by queue");
}
} // namespace jumptask
