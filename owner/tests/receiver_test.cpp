// The receiver in this process: its options, its publications, tasks answered at once and run in
// order on the creating thread, the end of the session, and the windows it makes and looks for.
#include "jumptask/owner.h"
#include "stand_ins.h"
#include "tests/support/imports.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace jumptask::testing {
namespace {

const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
const JumpItem tasks[] = {{.title = L"New window", .taskNumber = 1}, {.title = L"New note", .taskNumber = 2}};
const JumpList list{.tasks = tasks, .relayPath = relay.c_str()};

// What the callback saw, and how long it takes.
struct Calls {
    std::vector<std::uint32_t> tasks;
    std::vector<DWORD> threads;
    DWORD workMilliseconds = 0;
    std::unique_ptr<ReceiverWithServices>* destroyOnTask = nullptr; // a callback that destroys the receiver
};

void Record(std::uint32_t task, void* context) noexcept {
    auto& calls = *static_cast<Calls*>(context);
    calls.tasks.push_back(task);
    calls.threads.push_back(GetCurrentThreadId());
    Sleep(calls.workMilliseconds);
    if (calls.destroyOnTask != nullptr) {
        calls.destroyOnTask->reset();
    }
}

// Runs this thread's message loop until `done` holds or `seconds` have passed.
template <typename Done> bool PumpUntil(Done done, double seconds = 30) {
    const LARGE_INTEGER began = Now();
    while (!done() && SecondsSince(began) < seconds) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    return done();
}

// The relay's message, sent as the relay sends it; the reply, or nothing when the send failed.
std::optional<LRESULT> SendTask(HWND window, std::uint32_t task, UINT timeout = 20000) {
    COPYDATASTRUCT record{};
    record.dwData = task;
    DWORD_PTR reply = 0;
    if (SendMessageTimeoutW(
            window, WM_COPYDATA, JumpTaskMessage(), reinterpret_cast<LPARAM>(&record), SMTO_BLOCK, timeout, &reply) ==
        0) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(reply);
}

class ReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStandIns();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = test->name();
        id = L"JumpTaskRelay.Receiver." + std::wstring(name.begin(), name.end());
    }
    ReceiverOptions Options(Calls& calls, const JumpList* published = &list) const {
        return {.appUserModelId = id.c_str(),
                .list = published,
                .callback = Record,
                .context = &calls};
    }
    std::wstring id;
};

TEST_F(ReceiverTest, BadOptionsAndASecondReceiverAreNamedFailures) {
    Calls calls;
    const std::wstring tooLong(129, L'x');
    const JumpItem untitled[] = {{.taskNumber = 3}};
    const JumpList badList{.tasks = untitled};
    const struct {
        const char* what;
        ReceiverOptions options;
        Step step;
        HRESULT error;
    } cases[] = {
        {"no callback", {.appUserModelId = id.c_str()}, Step::checkOptions, E_INVALIDARG},
        {"no AppUserModelID", {.callback = Record}, Step::checkOptions, E_INVALIDARG},
        {"an empty AppUserModelID",
         {.appUserModelId = L"", .callback = Record},
         Step::checkOptions,
         E_INVALIDARG},
        {"an AppUserModelID of 129 characters",
         {.appUserModelId = tooLong.c_str(), .callback = Record},
         Step::checkOptions,
         E_INVALIDARG},
        {"a list with an untitled task",
         {.appUserModelId = id.c_str(), .list = &badList, .callback = Record},
         Step::setTitle, // the list's refusal whole: its step, and the place below
         E_INVALIDARG},
    };
    for (const auto& row : cases) {
        const JumpTaskReceiver receiver{row.options};
        EXPECT_EQ(receiver.Status().failure.step, row.step) << row.what;
        EXPECT_EQ(receiver.Status().failure.error, row.error) << row.what;
        EXPECT_EQ(receiver.Window(), nullptr) << row.what;
        EXPECT_STRNE(StepName(receiver.Status().failure.step), "") << row.what;
    }
    {
        const JumpTaskReceiver refused{{.appUserModelId = id.c_str(), .list = &badList, .callback = Record}};
        EXPECT_EQ(refused.Status().failure.category, tasksCategory) << "the refused item's place";
        EXPECT_EQ(refused.Status().failure.item, 0u);
    }
    {
        const ReceiverWithServices first{Options(calls), StandInServices()};
        ASSERT_TRUE(Succeeded(first.Status())) << StepName(first.Status().failure.step);
        const ReceiverWithServices second{Options(calls), StandInServices()};
        EXPECT_EQ(second.Status().failure.step, Step::alreadyInProcess);
        EXPECT_EQ(second.Status().failure.error, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
        EXPECT_TRUE(IsWindow(first.Window())) << "the second leaves the first alone";
    }
    const ReceiverWithServices afterwards{Options(calls), StandInServices()};
    EXPECT_TRUE(Succeeded(afterwards.Status())) << "once the first is gone, a new one may start";
}

// Made with a list, it publishes the relay form for its window; closing, with no other instance, the
// application form; and its own window is a message-only one of a thread of its own.
TEST_F(ReceiverTest, PublishesTheRelayFormAndOnClosingTheApplicationForm) {
    Calls calls;
    ReceiverWithServices receiver{Options(calls), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    const HWND window = receiver.Window();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_NE(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId()) << "on a thread of its own";
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"jumptask.receiver", (L"jumptask.instance." + id).c_str()), window)
        << "a message-only window, found as other instances look for it";

    const JumpListResult published = receiver.LastPublication();
    EXPECT_TRUE(Succeeded(published)) << StepName(published.failure.step);
    EXPECT_EQ(Recorded().calls.at(1), "SetAppID " + Narrow(id)) << "the receiver's ID names the list";
    ASSERT_EQ(Recorded().categories.size(), 1u);
    const std::wstring argument = Recorded().categories[0].links.at(0).arguments;
    EXPECT_EQ(argument, WideText(*FormatJumpTaskArgument(1, window)));

    const CloseResult closed = receiver.Close();
    EXPECT_EQ(closed.handOver, ListHandOver::applicationForm);
    EXPECT_TRUE(Succeeded(closed.published));
    EXPECT_EQ(Recorded().categories.at(0).links.at(0).arguments, L"--jump-task=1");
    EXPECT_FALSE(IsWindow(window)) << "closed, it receives nothing more";
    EXPECT_EQ(receiver.Close().handOver, ListHandOver::applicationForm) << "the first close's result";
}

// However long the callback takes, each relay is answered at once; the callbacks run on the creating
// thread, one at a time, in the order the tasks arrived.
TEST_F(ReceiverTest, AnswersEachTaskAtOnceAndRunsTheCallbacksInOrderOnTheCreatingThread) {
    Calls calls;
    calls.workMilliseconds = 100;
    const ReceiverWithServices receiver{Options(calls, nullptr), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    const HWND window = receiver.Window();
    std::atomic<double> slowestAnswer{0};
    std::atomic<int> answered{0};
    std::thread sender{[&] {
        for (std::uint32_t task = 0; task < 20; ++task) {
            const LARGE_INTEGER sent = Now();
            if (SendTask(window, task * 3) == TRUE) {
                ++answered;
            }
            slowestAnswer = std::max(slowestAnswer.load(), SecondsSince(sent));
        }
    }};
    EXPECT_TRUE(PumpUntil([&] { return calls.tasks.size() == 20; }));
    sender.join();
    EXPECT_EQ(answered, 20);
    EXPECT_LT(slowestAnswer, 0.5) << "a relay waited for the application";
    ASSERT_EQ(calls.tasks.size(), 20u);
    for (std::uint32_t task = 0; task < 20; ++task) {
        EXPECT_EQ(calls.tasks[task], task * 3);
        EXPECT_EQ(calls.threads[task], GetCurrentThreadId());
    }

    // The queue ran empty; tasks that come later, one at a time, still reach the callback.
    for (std::uint32_t task = 100; task < 103; ++task) {
        std::thread later{[&] {
            SendTask(window, task);
        }};
        later.join();
        EXPECT_TRUE(PumpUntil([&] { return calls.tasks.back() == task; }, 5)) << task;
    }
}

// A thread that pumps no messages answers the relays all the same; the callbacks wait for its loop.
TEST_F(ReceiverTest, OnAThreadWithoutAMessageLoopTheTasksWaitForOne) {
    Calls calls;
    const ReceiverWithServices receiver{Options(calls, nullptr), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    std::optional<LRESULT> replies[3];
    std::thread sender{[&] {
        for (std::uint32_t task = 0; task < 3; ++task) {
            replies[task] = SendTask(receiver.Window(), task + 40, 2000);
        }
    }};
    sender.join();
    for (const std::optional<LRESULT>& reply : replies) {
        EXPECT_EQ(reply, TRUE) << "answered without this thread";
    }
    EXPECT_TRUE(calls.tasks.empty()) << "a callback ran without a message loop";
    EXPECT_TRUE(PumpUntil([&] { return calls.tasks.size() == 3; }, 5));
    EXPECT_EQ(calls.tasks, (std::vector<std::uint32_t>{40, 41, 42}));
}

// A callback that destroys the receiver ends it there: no crash, and the tasks still queued are dropped.
TEST_F(ReceiverTest, MayBeDestroyedFromInsideItsCallback) {
    Calls calls;
    calls.workMilliseconds = 50;
    auto receiver = std::make_unique<ReceiverWithServices>(Options(calls), StandInServices());
    calls.destroyOnTask = &receiver;
    const HWND window = receiver->Window();
    // Three tasks in the queue before the loop runs: the first destroys the receiver.
    for (std::uint32_t task = 1; task <= 3; ++task) {
        std::thread sender{[&] {
            SendTask(window, task, 2000);
        }};
        sender.join();
    }
    PumpUntil([&] { return receiver == nullptr; }, 5);
    PumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(receiver, nullptr);
    EXPECT_EQ(calls.tasks, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Recorded().categories.at(0).links.at(0).arguments, L"--jump-task=1") << "it closed as it went";
}

BOOL CALLBACK FindSessionWindow(HWND window, LPARAM found) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring{name} == L"jumptask.session") {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The end of the session reaches top-level windows only; the receiver's hidden one closes it.
TEST_F(ReceiverTest, TheEndOfTheSessionPublishesTheApplicationForm) {
    Calls calls;
    const ReceiverWithServices receiver{Options(calls), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    HWND session = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindSessionWindow, reinterpret_cast<LPARAM>(&session));
    ASSERT_NE(session, nullptr) << "no top-level window on the creating thread";
    EXPECT_EQ(GetAncestor(session, GA_PARENT), GetDesktopWindow()) << "not a top-level window";
    EXPECT_FALSE(IsWindowVisible(session));
    EXPECT_NE(GetAncestor(receiver.Window(), GA_PARENT), GetDesktopWindow()) << "the receiver's own is message-only";

    EXPECT_EQ(SendMessageW(session, WM_QUERYENDSESSION, 0, 0), TRUE);
    const HWND window = receiver.Window();
    SendMessageW(session, WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF));
    EXPECT_EQ(Recorded().categories.at(0).links.at(0).arguments, L"--jump-task=1");
    EXPECT_FALSE(IsWindow(window));
}

// Which windows-finding calls the instances make: FindWindowW finds message-only windows under Wine
// but not on Windows, so only FindWindowExW with HWND_MESSAGE may be used.
struct FindCalls {
    int findWindow = 0;
    int findWindowExMessage = 0;
    int findWindowExOther = 0;
};
FindCalls findCalls;
using FindWindowFunction = HWND(WINAPI*)(LPCWSTR, LPCWSTR);
using FindWindowExFunction = HWND(WINAPI*)(HWND, HWND, LPCWSTR, LPCWSTR);
FindWindowFunction platformFindWindow = nullptr;
FindWindowExFunction platformFindWindowEx = nullptr;

HWND WINAPI RecordingFindWindow(LPCWSTR className, LPCWSTR title) {
    ++findCalls.findWindow;
    return platformFindWindow(className, title);
}
HWND WINAPI RecordingFindWindowEx(HWND parent, HWND after, LPCWSTR className, LPCWSTR title) {
    ++(parent == HWND_MESSAGE ? findCalls.findWindowExMessage : findCalls.findWindowExOther);
    return platformFindWindowEx(parent, after, className, title);
}

TEST_F(ReceiverTest, InstancesAreLookedForAmongMessageOnlyWindowsAsWindowsHasThem) {
    platformFindWindowEx = ReplaceImport("user32.dll", "FindWindowExW", &RecordingFindWindowEx);
    ASSERT_NE(platformFindWindowEx, nullptr);
    // The library may not import FindWindowW at all; if it does, it must not call it.
    platformFindWindow = ReplaceImport("user32.dll", "FindWindowW", &RecordingFindWindow);
    findCalls = {};
    {
        Calls calls;
        ReceiverWithServices receiver{Options(calls), StandInServices()};
        receiver.Close(); // looks for another instance to take the list
    }
    const StartupResult startup = HandOverStartupTask(id.c_str(), L"app.exe --jump-task=3", 0);
    ReplaceImport("user32.dll", "FindWindowExW", platformFindWindowEx);
    if (platformFindWindow != nullptr) {
        ReplaceImport("user32.dll", "FindWindowW", platformFindWindow);
    }
    EXPECT_EQ(startup.action, StartupAction::runTask);
    EXPECT_EQ(findCalls.findWindow, 0);
    EXPECT_EQ(findCalls.findWindowExOther, 0);
    EXPECT_GE(findCalls.findWindowExMessage, 1);
}

struct StartupTaskCase {
    const wchar_t* commandLine;
    StartupTaskKind kind;
    std::uint32_t task;
};

TEST(ReadStartupTask, ReadsOneWellFormedTaskAndNothingElse) {
    const StartupTaskCase cases[] = {
        {L"app.exe", StartupTaskKind::none, 0},
        {L"app.exe --other 7", StartupTaskKind::none, 0},
        {L"app.exe --jump-task=7", StartupTaskKind::task, 7},
        {L"\"C:\\Program Files\\App\\app.exe\" --jump-task=0", StartupTaskKind::task, 0},
        {L"app.exe \"--jump-task=4294967294\" file.txt", StartupTaskKind::task, 4294967294u},
        {L"--jump-task=5.exe", StartupTaskKind::none, 0}, // the program's own name is no argument
        {L"app.exe --jump-task=4294967295", StartupTaskKind::malformed, 0},
        {L"app.exe --jump-task=4294967296", StartupTaskKind::malformed, 0},
        {L"app.exe --jump-task=-1", StartupTaskKind::malformed, 0},
        {L"app.exe --jump-task=x7", StartupTaskKind::malformed, 0},
        {L"app.exe --jump-task", StartupTaskKind::malformed, 0},
        {L"app.exe --jump-task 7", StartupTaskKind::malformed, 0},
        {L"app.exe --jump-tasks=7", StartupTaskKind::malformed, 0},
        {L"app.exe --jump-task=1 --jump-task=2", StartupTaskKind::malformed, 0},
    };
    for (const StartupTaskCase& row : cases) {
        const StartupTask task = ReadStartupTask(row.commandLine);
        EXPECT_EQ(task.kind, row.kind) << Narrow(row.commandLine);
        EXPECT_EQ(task.taskNumber, row.task) << Narrow(row.commandLine);
    }
}

} // namespace
} // namespace jumptask::testing
