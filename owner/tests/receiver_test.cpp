// The receiver in this process: its options, its publications, tasks answered at once and run in
// order on the creating thread, the end of the session, and the windows it makes and looks for.
#include "jumptask/owner.h"
#include "receiver_windows.h"
#include "stand_ins.h"
#include "tests/support/imports.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace jumptask::testing {
namespace {

// These three depend on their order: `list` keeps the pointer from relay.c_str() and a view of
// `tasks`, and variables in one source file are initialised from top to bottom. Moving `list`
// above `relay` would take a pointer from a string that is not constructed yet.
const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
const JumpItem tasks[] = {{.title = L"New window", .taskNumber = 1}, {.title = L"New note", .taskNumber = 2}};
const JumpList list{.tasks = tasks, .relayPath = relay.c_str()};

// What the callback saw, and how long it takes.
struct Calls {
    // Filled at the start of a callback, before its sleep or its modal loop, so size() counts
    // callbacks begun and not callbacks finished. Nothing locks it: the callbacks run on the
    // test's own thread, which is also the one that reads it.
    std::vector<std::uint32_t> tasks;
    // Parallel to `tasks`: the entry at an index is the thread that ran the task at the same
    // index.
    std::vector<DWORD> threads;
    DWORD workMilliseconds = 0;
    std::unique_ptr<ReceiverWithServices>* destroyOnTask = nullptr; // a callback that destroys the receiver
    // Used once: Record clears it before it calls Close(), so the tasks that run afterwards do not
    // close again.
    ReceiverWithServices* closeOnTask = nullptr;                    // a callback that closes it
    DWORD modalLoopMilliseconds = 0;    // the first callback runs a message loop of its own that long,
    HWND forgeWakesTo = nullptr;        // after posting wakes of its own to this window
    HWND sendDuringModalLoop = nullptr; // and sending this receiver window a task (the number 4)
    int depth = 0;                      // callbacks running now
    // The highest `depth` seen. It stays 1 as long as no callback starts inside another; a nested
    // one would raise it to 2, and it would stay there after both returned.
    int deepest = 0;
};

// The one callback behind these tests. It notes the call first and then does whatever the fields
// of Calls ask for, in a fixed order: sleep, modal loop, close, destroy. The context is the test's
// own Calls and not part of the receiver, so it may still be used after the receiver has been
// destroyed below.
void Record(std::uint32_t task, void* context) noexcept {
    auto& calls = *static_cast<Calls*>(context);
    calls.deepest = std::max(calls.deepest, ++calls.depth);
    calls.tasks.push_back(task);
    calls.threads.push_back(GetCurrentThreadId());
    Sleep(calls.workMilliseconds);
    // The number was pushed above, so a size of 1 means this is the first callback. Later ones
    // skip the loop, or each of them would hold up the test for the same time again.
    if (calls.modalLoopMilliseconds != 0 && calls.tasks.size() == 1) {
        // As a modal dialog does: its own GetMessage and DispatchMessage until it is done.
        if (calls.forgeWakesTo != nullptr) {
            PostMessageW(calls.forgeWakesTo, WM_APP + 1, 0, 0);
            PostMessageW(calls.forgeWakesTo, WM_APP + 1, 0, 0);
        }
        if (calls.sendDuringModalLoop != nullptr) {
            // The join ends before the loop below starts, so the extra task is already queued
            // while that loop dispatches. A receiver that delivered from any message loop would
            // then run it nested, and `deepest` would show 2.
            std::thread sender{[&] {
                COPYDATASTRUCT record{};
                record.dwData = 4;
                DWORD_PTR reply = 0;
                SendMessageTimeoutW(calls.sendDuringModalLoop,
                                    WM_COPYDATA,
                                    JumpTaskMessage(),
                                    reinterpret_cast<LPARAM>(&record),
                                    SMTO_BLOCK,
                                    2000,
                                    &reply);
            }};
            sender.join();
        }
        // Without a window SetTimer ignores the ID it is given and returns a new one. Its WM_TIMER
        // arrives with a null window and that ID in wParam, which is what the loop condition
        // compares, so a timer of some window cannot end the loop early.
        const UINT_PTR timer = SetTimer(nullptr, 0, calls.modalLoopMilliseconds, nullptr);
        MSG message;
        // GetMessageW returns 0 for WM_QUIT and -1 on an error; "> 0" leaves the loop on both.
        while (GetMessageW(&message, nullptr, 0, 0) > 0 &&
               !(message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == timer)) {
            // Everything else is dispatched, the wakes for the delivery window included. That is
            // the moment at which a nested task could start.
            DispatchMessageW(&message);
        }
        KillTimer(nullptr, timer);
    }
    if (calls.closeOnTask != nullptr) {
        // The field is emptied before Close() is entered, so no task that closing lets run can
        // find it set and call Close() again.
        static_cast<void>(std::exchange(calls.closeOnTask, nullptr)->Close());
    }
    if (calls.destroyOnTask != nullptr) {
        // This leaves the test's unique_ptr null, which the tests use as the sign that the
        // destruction has happened. The field stays set, and a later callback then resets an empty
        // pointer, which does nothing.
        calls.destroyOnTask->reset();
    }
    --calls.depth;
}

// Runs this thread's message loop until `done` holds or `seconds` have passed.
template <typename Done> bool PumpUntil(Done done, double seconds = 30) {
    // `done` is checked before the first wait, so a condition that already holds costs nothing. It
    // is checked again only when the queue is empty, so several callbacks may run between two
    // checks. With a `done` that is always false this simply runs the loop for the given time,
    // which the tests use to let late or unwanted messages show themselves.
    const LARGE_INTEGER began = Now();
    while (!done() && SecondsSince(began) < seconds) {
        // It waits for no handle, only for input, and for 20 ms at most. The limit matters when
        // `done` depends on something that posts no message here, such as another thread's flag:
        // it is looked at again after 20 ms at the latest.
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
    // The number travels in dwData alone; cbData stays 0 and lpData null.
    COPYDATASTRUCT record{};
    record.dwData = task;
    DWORD_PTR reply = 0;
    // A return of 0 means that the send failed or timed out, and `reply` says nothing then.
    // Keeping that apart from a reply of FALSE lets a test tell a receiver that declined from a
    // window that is gone or never answered.
    if (SendMessageTimeoutW(
            window, WM_COPYDATA, JumpTaskMessage(), reinterpret_cast<LPARAM>(&record), SMTO_BLOCK, timeout, &reply) ==
        0) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(reply);
}

class ReceiverTest : public ::testing::Test {
protected:
    // The ID ends in the test's name, so the window titles made from it differ from test to test
    // and a search by ID does not meet another test's window. Widening character by character is
    // enough because test names are plain C++ identifiers.
    void SetUp() override {
        ResetStandIns();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = test->name();
        id = L"JumpTaskRelay.Receiver." + std::wstring(name.begin(), name.end());
    }
    // The result holds pointers to `id` and to the caller's `calls`, not copies. Both must outlive
    // the receiver, because its destructor may still run callbacks; the tests therefore declare
    // Calls before the receiver, and it is destroyed after it. Pass nullptr as `published` for a
    // receiver without a list.
    ReceiverOptions Options(Calls& calls, const JumpList* published = &list) const {
        return {.appUserModelId = id.c_str(),
                .list = published,
                .delivery = Delivery::callback,
                .taskCallback = Record,
                .context = &calls};
    }
    std::wstring id;
};

TEST_F(ReceiverTest, BadOptionsAndASecondReceiverAreNamedFailures) {
    Calls calls;
    // One more than the 128 characters an AppUserModelID may have.
    const std::wstring tooLong(129, L'x');
    // It has a number but no title, so the list is refused for its first and only item.
    const JumpItem untitled[] = {{.taskNumber = 3}};
    const JumpList badList{.tasks = untitled};
    const struct {
        const char* what;
        ReceiverOptions options;
        Step step;
        HRESULT error;
    } cases[] = {
        {"no callback", {.appUserModelId = id.c_str()}, Step::checkOptions, E_INVALIDARG},
        {"no AppUserModelID",
         {.delivery = Delivery::callback, .taskCallback = Record},
         Step::checkOptions,
         E_INVALIDARG},
        {"an empty AppUserModelID",
         {.appUserModelId = L"", .delivery = Delivery::callback, .taskCallback = Record},
         Step::checkOptions,
         E_INVALIDARG},
        {"an AppUserModelID of 129 characters",
         {.appUserModelId = tooLong.c_str(), .delivery = Delivery::callback, .taskCallback = Record},
         Step::checkOptions,
         E_INVALIDARG},
        {"a list with an untitled task",
         {.appUserModelId = id.c_str(), .list = &badList, .delivery = Delivery::callback, .taskCallback = Record},
         Step::setTitle, // the list's refusal whole: its step, and the place below
         E_INVALIDARG},
    };
    // A refused receiver is still an object that can be asked: its status names the step and the
    // error, and its window is null. Every row ends before a window exists, so the rows do not get
    // in each other's way as receivers in one process otherwise would.
    for (const auto& row : cases) {
        const JumpTaskReceiver receiver{row.options};
        EXPECT_EQ(receiver.Status().failure.step, row.step) << row.what;
        EXPECT_EQ(receiver.Status().failure.error, row.error) << row.what;
        EXPECT_EQ(receiver.Window(), nullptr) << row.what;
        EXPECT_STRNE(StepName(receiver.Status().failure.step), "") << row.what;
    }
    {
        // The same bad list once more, for the part of the failure the table does not hold: the
        // category says that the item is among the tasks, and the index 0 that it is the first.
        const JumpTaskReceiver refused{
            {.appUserModelId = id.c_str(), .list = &badList, .delivery = Delivery::callback, .taskCallback = Record}};
        EXPECT_EQ(refused.Status().failure.category, tasksCategory) << "the refused item's place";
        EXPECT_EQ(refused.Status().failure.item, 0u);
    }
    {
        // The scope ends both receivers before the next one is made. The second is destroyed
        // first, and since it never started, that must not clear away what belongs to the first.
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
    // Kept as a value, because the handle is still needed for checks after Close().
    const HWND window = receiver.Window();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_NE(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId()) << "on a thread of its own";
    // The title is a fixed prefix followed by the ID, and both it and the class name are part of
    // how instances find each other. Changing either string in the receiver alone makes this
    // search return null.
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"jumptask.receiver", (L"jumptask.instance." + id).c_str()), window)
        << "a message-only window, found as other instances look for it";

    ASSERT_TRUE(receiver.WaitForPublications()) << "the first publication runs on the publishing thread";
    const JumpListResult published = receiver.LastPublication();
    EXPECT_TRUE(Succeeded(published)) << StepName(published.failure.step);
    EXPECT_EQ(Recorded().calls.at(1), "SetAppID " + Narrow(id)) << "the receiver's ID names the list";
    ASSERT_EQ(Recorded().categories.size(), 1u);
    // The relay form's argument carries the receiver's window beside the task number, so the
    // expected text has to be formatted with this very window. The application form checked after
    // closing is the number alone, "--jump-task=1".
    const std::wstring argument = Recorded().categories[0].links.at(0).arguments;
    EXPECT_EQ(argument, WideText(*FormatJumpTaskArgument(1, window)));

    const CloseResult closed = receiver.Close();
    EXPECT_EQ(closed.handOver, ListHandOver::applicationForm);
    EXPECT_TRUE(Succeeded(closed.published));
    EXPECT_EQ(Recorded().categories.at(0).links.at(0).arguments, L"--jump-task=1");
    EXPECT_FALSE(IsWindow(window)) << "closed, it receives nothing more";
    // A second Close() has no window left and publishes nothing anew. It returns what the first
    // one found, so a caller may close twice and read the result either time.
    EXPECT_EQ(receiver.Close().handOver, ListHandOver::applicationForm) << "the first close's result";
}

// However long the callback takes, each relay is answered at once; the callbacks run on the creating
// thread, one at a time, in the order the tasks arrived.
TEST_F(ReceiverTest, AnswersEachTaskAtOnceAndRunsTheCallbacksInOrderOnTheCreatingThread) {
    Calls calls;
    // Twenty tasks of 100 ms keep this thread busy for about two seconds, while the sender
    // measures each answer on its own thread.
    calls.workMilliseconds = 100;
    const ReceiverWithServices receiver{Options(calls, nullptr), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    const HWND window = receiver.Window();
    std::atomic<double> slowestAnswer{0};
    std::atomic<int> answered{0};
    std::thread sender{[&] {
        for (std::uint32_t task = 0; task < 20; ++task) {
            const LARGE_INTEGER sent = Now();
            // The numbers are 0, 3, 6 and so on up to 57, so they differ from their positions, and
            // 0 is shown to be a task number like the others.
            if (SendTask(window, task * 3) == TRUE) {
                ++answered;
            }
            // Only this thread writes the value, so the separate load and store cannot lose an
            // update. It is timed whether or not the send succeeded.
            slowestAnswer = std::max(slowestAnswer.load(), SecondsSince(sent));
        }
    }};
    // The loop runs before the join, so callbacks start while later tasks are still arriving.
    // Joining first would queue all twenty before the first one ran and leave that overlap
    // untested.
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
        // Each task is sent and seen before the next goes out, so the queue goes from empty to one
        // task three times. A receiver that posted its wake only for the very first task would
        // stop here.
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
            // Two seconds are the limit because this thread sits in join() and cannot help. If the
            // answer needed it, the send would time out and leave an empty optional instead of
            // blocking for good.
            replies[task] = SendTask(receiver.Window(), task + 40, 2000);
        }
    }};
    sender.join();
    for (const std::optional<LRESULT>& reply : replies) {
        // An empty optional does not equal TRUE, so a send that timed out fails here just as a
        // declined task does.
        EXPECT_EQ(reply, TRUE) << "answered without this thread";
    }
    EXPECT_TRUE(calls.tasks.empty()) << "a callback ran without a message loop";
    EXPECT_TRUE(PumpUntil([&] { return calls.tasks.size() == 3; }, 5));
    EXPECT_EQ(calls.tasks, (std::vector<std::uint32_t>{40, 41, 42}));
}

// A callback that destroys the receiver ends it there, without a crash; the tasks it had taken run
// right after that callback returns, and none is taken afterwards.
TEST_F(ReceiverTest, MayBeDestroyedFromInsideItsCallback) {
    Calls calls;
    // Each callback lasts 50 ms, so the two tasks left after the destruction need about 100 ms,
    // well inside the 0.3 seconds pumped below.
    calls.workMilliseconds = 50;
    auto receiver = std::make_unique<ReceiverWithServices>(Options(calls), StandInServices());
    calls.destroyOnTask = &receiver;
    // Copied now, since the receiver cannot be asked for it once its callback has destroyed it.
    const HWND window = receiver->Window();
    // Three tasks in the queue before the loop runs: the first destroys the receiver.
    for (std::uint32_t task = 1; task <= 3; ++task) {
        std::thread sender{[&] {
            SendTask(window, task, 2000);
        }};
        sender.join();
    }
    // This returns once the first callback has emptied the pointer. The second call pumps on, so
    // that the remaining tasks can run and a wrong extra one would be noticed.
    PumpUntil([&] { return receiver == nullptr; }, 5);
    PumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(receiver, nullptr);
    EXPECT_EQ(calls.tasks, (std::vector<std::uint32_t>{1, 2, 3})) << "a task said yes to was dropped";
    EXPECT_EQ(calls.deepest, 1) << "a task ran inside the callback that destroyed the receiver";
    EXPECT_FALSE(IsWindow(window));
    // Destruction inside the callback goes through closing as well, so the list must end in the
    // application form; the relay form would point at a window that is gone.
    EXPECT_EQ(Recorded().categories.at(0).links.at(0).arguments, L"--jump-task=1") << "it closed as it went";
}

// The task number `task` sent from another thread as a relay sends it, then this thread's loop run
// until the callback has seen it; true when it was taken and reached the callback.
bool Delivered(HWND window, Calls& calls, std::uint32_t task) {
    std::optional<LRESULT> reply;
    std::thread sender{[&] {
        reply = SendTask(window, task, 5000);
    }};
    sender.join();
    // It looks for the number and not for a count, so earlier tasks do not disturb it. Use a
    // number this Calls has not seen: an old one would be found at once, before the new task has
    // run. When the task was not taken, the search is skipped and the five seconds are not spent.
    return reply == TRUE &&
           PumpUntil([&] { return std::find(calls.tasks.begin(), calls.tasks.end(), task) != calls.tasks.end(); }, 5);
}

// The end of the session reaches top-level windows only. Ending (TRUE), it publishes the application
// form, so that the list works once the session is gone, and keeps receiving: a forged message costs
// no task. Cancelled (FALSE), the relay form again.
TEST_F(ReceiverTest, TheEndOfTheSessionPublishesTheApplicationFormAndKeepsReceiving) {
    Calls calls;
    ReceiverWithServices receiver{Options(calls), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    const HWND session = SessionWindowOf(receiver.Window());
    ASSERT_NE(session, nullptr) << "no top-level window on the receiver's thread";
    EXPECT_NE(GetWindowThreadProcessId(session, nullptr), GetCurrentThreadId())
        << "on the creating thread, which a queue receiver's application need not pump";
    EXPECT_EQ(GetAncestor(session, GA_PARENT), GetDesktopWindow()) << "not a top-level window";
    EXPECT_FALSE(IsWindowVisible(session));
    EXPECT_NE(GetAncestor(receiver.Window(), GA_PARENT), GetDesktopWindow()) << "the receiver's own is message-only";

    EXPECT_EQ(SendMessageW(session, WM_QUERYENDSESSION, 0, 0), TRUE);
    const HWND window = receiver.Window();
    // The first publication has to be over, so that the application form read next can only come
    // from WM_ENDSESSION.
    ASSERT_TRUE(receiver.WaitForPublications());
    // No wait follows this on purpose of the check: the list has to be up when SendMessageW
    // returns, because Windows may end a process at any time after its windows have handled this
    // message.
    SendMessageW(session, WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_LOGOFF));
    EXPECT_EQ(Recorded().categories.at(0).links.at(0).arguments, L"--jump-task=1");
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(Succeeded(receiver.Status()));
    EXPECT_TRUE(Delivered(window, calls, 7)) << "the end of the session made the receiver deaf";
    // Windows gives the same number for the same string to all who register it, so this is the
    // message the receiver knows, provided the text matches exactly.
    const UINT republish = RegisterWindowMessageW(L"jumptask.instance.republish");
    EXPECT_EQ(SendMessageW(window, republish, 0, 0), 0) << "an ending session took a closing instance's list";
    // A list given while the session ends goes up in the form that works once it is gone.
    const JumpItem later[] = {{.title = L"Later", .taskNumber = 5}};
    // The description is a temporary, gone after this statement, while the publication runs on
    // another thread; this works only because Update() leaves the receiver with a copy of its own.
    ASSERT_TRUE(Succeeded(receiver.Update({.tasks = later, .relayPath = relay.c_str()})));
    ASSERT_TRUE(receiver.WaitForPublications());
    EXPECT_EQ(Recorded().categories.at(0).links.at(0).arguments, L"--jump-task=5");

    SendMessageW(session, WM_ENDSESSION, FALSE, 0);
    ASSERT_TRUE(receiver.WaitForPublications());
    // The number is 5 and not 1: cancelling republishes the list given last, not the one the
    // receiver was made with.
    EXPECT_EQ(Recorded().categories.at(0).links.at(0).arguments, WideText(*FormatJumpTaskArgument(5, window)));
    // The same request got 0 while the session was ending. A yes now shows that the cancelling
    // undid that state too, and not only the form of the list.
    EXPECT_EQ(SendMessageW(window, republish, 0, 0), 1);
}

// What another program may send either window. None of it ends the receiver: its windows stay, its
// status stays good, and a task still reaches the callback.
struct Attack {
    // A plain function pointer, so the rows hold lambdas without captures. Each gets the
    // receiver's message-only window and its top-level session window and uses the one it is aimed
    // at.
    const char* what;
    void (*send)(HWND window, HWND session);
};

void SendCopyData(HWND window, DWORD size) {
    // The record names task 1 but carries data, which the relay's own message never does. The test
    // afterwards expects only task 5 in the callback, so taking this one as a task would show.
    // `data` must live until the join, as the message points into it.
    std::vector<unsigned char> data(size, 0x5A);
    COPYDATASTRUCT record{};
    record.dwData = 1;
    record.cbData = size;
    record.lpData = data.data();
    std::thread sender{[&] {
        DWORD_PTR reply = 0;
        SendMessageTimeoutW(
            window, WM_COPYDATA, JumpTaskMessage(), reinterpret_cast<LPARAM>(&record), SMTO_BLOCK, 5000, &reply);
    }};
    sender.join();
}

// The reply is dropped, since a timeout or any answer is acceptable here. What counts is the state
// of the receiver, which the test examines after every row.
void SendFromAnotherThread(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    std::thread sender{[&] {
        DWORD_PTR reply = 0;
        SendMessageTimeoutW(window, message, wParam, lParam, SMTO_BLOCK, 5000, &reply);
    }};
    sender.join();
}

// The same from another process, through jumptask_foreign_sender.
void FromAnotherProcess(const std::wstring& arguments) {
    // The path is worked out once and kept for all rows that use it.
    static const std::wstring sender = BesideThisProgram(L"jumptask_foreign_sender.exe");
    // The quoted path comes first because a command line begins with the program's own name; the
    // words after it are what the sender reads. A sender that did not start or reported an error
    // fails the row, so it cannot pass without the message having been sent.
    const Launch launch = LaunchAndWait(sender, L"\"" + sender + L"\" " + arguments);
    EXPECT_TRUE(launch.started && launch.exitCode == 0) << Narrow(arguments);
}

// Each row is run against a fresh receiver, so its effects do not add up with those of the rows
// before it. To cover another message, add a row here; the checks are the same for all.
const Attack attacks[] = {
    {"WM_CLOSE posted to the session window",
     [](HWND, HWND session) {
         // Windows' default handling of WM_CLOSE destroys the window, so the receiver's windows
         // have to answer it themselves to stay.
         PostMessageW(session, WM_CLOSE, 0, 0);
     }},
    {"WM_CLOSE sent to the session window",
     [](HWND, HWND session) {
         SendMessageW(session, WM_CLOSE, 0, 0);
     }},
    {"WM_DESTROY sent to the session window",
     [](HWND, HWND session) {
         // Sent like this, WM_DESTROY is only a message and the window still exists afterwards. A
         // handler that took it as proof and gave up its state or its loop would leave a window
         // that no longer works.
         SendMessageW(session, WM_DESTROY, 0, 0);
     }},
    {"WM_SYSCOMMAND SC_CLOSE sent to the session window",
     [](HWND, HWND session) {
         // The default handling turns SC_CLOSE into a WM_CLOSE, so this reaches the same point by
         // another way.
         SendMessageW(session, WM_SYSCOMMAND, SC_CLOSE, 0);
     }},
    {"WM_CLOSE posted to the receiver's window",
     [](HWND window, HWND) {
         PostMessageW(window, WM_CLOSE, 0, 0);
     }},
    {"WM_CLOSE sent to the receiver's window",
     [](HWND window, HWND) {
         SendFromAnotherThread(window, WM_CLOSE);
     }},
    {"WM_DESTROY sent to the receiver's window",
     [](HWND window, HWND) {
         SendFromAnotherThread(window, WM_DESTROY);
     }},
    {"WM_DESTROY posted to the receiver's window",
     [](HWND window, HWND) {
         PostMessageW(window, WM_DESTROY, 0, 0);
     }},
    {"WM_QUIT posted to the receiver's thread",
     [](HWND window, HWND) {
         // GetMessageW returns 0 for WM_QUIT, which ends an ordinary message loop. The message
         // belongs to no window here, so no window procedure sees it and only the loop itself can
         // ignore it.
         PostThreadMessageW(GetWindowThreadProcessId(window, nullptr), WM_QUIT, 0, 0);
     }},
    {"WM_QUIT posted to the receiver's window",
     [](HWND window, HWND) {
         PostMessageW(window, WM_QUIT, 0, 0);
     }},
    {"WM_ENDSESSION(TRUE) sent to the session window",
     [](HWND, HWND session) {
         // A real end of the session looks the same to the window, which is why the receiver must
         // go on receiving even when it believes this message.
         SendMessageW(session, WM_ENDSESSION, TRUE, 0);
     }},
    {"WM_ENDSESSION(TRUE) sent to the receiver's window",
     [](HWND window, HWND) {
         SendFromAnotherThread(window, WM_ENDSESSION, TRUE);
     }},
    {"a WM_COPYDATA of 8 MiB",
     [](HWND window, HWND) {
         // 8 << 20 is 8388608, the same size that the next row asks the other process to send.
         SendCopyData(window, 8u << 20);
     }},
    {"a WM_COPYDATA of 8 MiB from another process",
     [](HWND window, HWND) {
         FromAnotherProcess(L"copydata " + HexHandle(window) + L" 8388608");
     }},
    {"a WM_COPYDATA of 64 MiB from another process",
     [](HWND window, HWND) {
         FromAnotherProcess(L"copydata " + HexHandle(window) + L" 67108864");
     }},
    {"WM_QUIT posted to the receiver's thread from another process",
     [](HWND window, HWND) {
         FromAnotherProcess(L"quit " + HexHandle(window));
     }},
    {"WM_CLOSE and WM_DESTROY from another process",
     [](HWND window, HWND) {
         FromAnotherProcess(L"close " + HexHandle(window));
     }},
    {"WM_CLOSE and WM_DESTROY to the session window from another process",
     [](HWND, HWND session) {
         FromAnotherProcess(L"close " + HexHandle(session));
     }},
    {"a forged wake, republish and destruction posted to the session window",
     [](HWND, HWND session) {
         // Eight numbers from WM_APP to WM_APP + 7 are posted, so the row does not depend on which
         // of them the receiver uses for what. A private message number is no proof of who sent
         // it.
         for (UINT message = WM_APP; message < WM_APP + 8; ++message) {
             PostMessageW(session, message, 0, 0);
         }
     }},
    {"a forged wake and destruction posted to the delivery window",
     [](HWND, HWND) {
         for (UINT message = WM_APP; message < WM_APP + 8; ++message) {
             // The delivery window belongs to this thread, so these messages are handled only when
             // the test pumps its loop afterwards. The window is looked up again for each message.
             PostMessageW(DeliveryWindow(), message, 0, 0);
         }
     }},
    {"WM_CLOSE and WM_DESTROY sent to the delivery window",
     [](HWND, HWND) {
         // The window is this thread's own, so both calls run its window procedure directly and
         // have been handled when they return.
         SendMessageW(DeliveryWindow(), WM_CLOSE, 0, 0);
         SendMessageW(DeliveryWindow(), WM_DESTROY, 0, 0);
     }},
};

TEST_F(ReceiverTest, NoForeignMessageEndsTheReceiver) {
    for (const Attack& attack : attacks) {
        ResetStandIns();
        Calls calls;
        // It is destroyed at the end of each round, which the next round needs, as a second
        // receiver in the same process is refused.
        const ReceiverWithServices receiver{Options(calls), StandInServices()};
        ASSERT_TRUE(Succeeded(receiver.Status())) << attack.what;
        const HWND window = receiver.Window();
        const HWND session = SessionWindowOf(window);
        ASSERT_NE(DeliveryWindow(), nullptr) << attack.what;
        attack.send(window, session);
        // Posted messages are handled after attack.send has returned. This gives the receiver's
        // thread time for them and dispatches those meant for the delivery window on this one.
        PumpUntil([] { return false; }, 0.2);
        EXPECT_TRUE(IsWindow(window)) << attack.what;
        EXPECT_TRUE(IsWindow(session)) << attack.what;
        EXPECT_NE(DeliveryWindow(), nullptr) << attack.what;
        EXPECT_TRUE(Succeeded(receiver.Status())) << attack.what << ": " << StepName(receiver.Status().failure.step);
        EXPECT_TRUE(Delivered(window, calls, 5)) << attack.what << ": a task was lost";
        // Exactly one entry is allowed: a forged wake must not call the callback without a task,
        // and a forged record must not become one.
        EXPECT_EQ(calls.tasks, (std::vector<std::uint32_t>{5})) << attack.what;
    }
}

// A window lost all the same (destroyed by this thread, whose window it is; its thread ended) is
// reported, and a task that could not reach the callback is declined, not said yes to.
TEST_F(ReceiverTest, ALostWindowIsReportedAndNoTaskIsTakenInVain) {
    // `relayFindsAWindow` says whether the receiver's own window outlives the loss. Where it does,
    // a relay can still send to it and has to be told no; where it does not, there is nothing to
    // send to.
    const struct {
        const char* what;
        void (*lose)(HWND window);
        bool relayFindsAWindow;
    } cases[] = {
        {"the delivery window destroyed by the thread it is on", [](HWND) { DestroyWindow(DeliveryWindow()); }, true},
        {"the receiver's thread ended",
         [](HWND window) {
             // Ending the thread takes its windows with it, without any of the receiver's own
             // clean-up having run. The destructor at the end of the row has to cope with that.
             const HANDLE thread =
                 OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, GetWindowThreadProcessId(window, nullptr));
             TerminateThread(thread, 0);
             // TerminateThread only starts the ending and may return before it is complete.
             // Without this wait the status below could be asked while the window still exists.
             WaitForSingleObject(thread, 5000);
             CloseHandle(thread);
         },
         false},
    };
    for (const auto& row : cases) {
        Calls calls;
        const ReceiverWithServices receiver{Options(calls, nullptr), StandInServices()};
        ASSERT_TRUE(Succeeded(receiver.Status())) << row.what;
        const HWND window = receiver.Window();
        row.lose(window);
        // Nothing has been pumped since the loss, so the status has to find it out when asked and
        // cannot depend on a message that reports it.
        EXPECT_EQ(receiver.Status().failure.step, Step::windowLost) << row.what;
        EXPECT_EQ(receiver.Status().failure.error, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE)) << row.what;
        if (row.relayFindsAWindow) {
            std::optional<LRESULT> reply;
            std::thread sender{[&] {
                reply = SendTask(window, 9, 2000);
            }};
            sender.join();
            // FALSE is more than "not TRUE": an empty optional would mean that nobody answered,
            // while here the living window has to decline.
            EXPECT_EQ(reply, FALSE) << row.what << ": said yes to a task no callback will see";
            EXPECT_EQ(receiver.Status().waitingTasks, 0u) << row.what << ": the declined task stayed queued";
        }
        PumpUntil([] { return false; }, 0.1);
        EXPECT_TRUE(calls.tasks.empty()) << row.what;
    }
}

// One task per turn of the application's loop: its own messages run between two tasks, however many
// wait, and the queue holds at most maximumWaitingTasks.
TEST_F(ReceiverTest, TheApplicationsMessagesRunBetweenTasks) {
    Calls calls;
    calls.workMilliseconds = 100;
    const ReceiverWithServices receiver{Options(calls, nullptr), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    for (std::uint32_t task = 0; task < 10; ++task) {
        std::thread sender{[&] {
            SendTask(receiver.Window(), task, 2000);
        }};
        sender.join();
    }
    // The application's own message, posted while the first task runs.
    const HWND application = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Recognised below only together with the window it was posted to, so the number cannot be
    // confused with a message of the receiver's.
    constexpr UINT ping = WM_APP + 40;
    std::size_t tasksBeforePing = 0;
    // Zero means that the ping has not been posted yet, and `waited` below zero that it has not
    // come back. Both are read as such further down.
    LARGE_INTEGER posted{};
    double waited = -1;
    const LARGE_INTEGER began = Now();
    // Not PumpUntil, because the ping has to be caught between taking a message and dispatching
    // it. The ten-second limit ends the loop if tasks stop coming.
    while (calls.tasks.size() < 10 && SecondsSince(began) < 10) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (message.hwnd == application && message.message == ping) {
                waited = SecondsSince(posted);
                tasksBeforePing = calls.tasks.size();
                continue;
            }
            DispatchMessageW(&message);
            // This is reached after DispatchMessageW has returned, so the first callback is over
            // and nine tasks are still waiting when the ping is posted. Checking `posted` as well
            // keeps it to a single ping, though many messages may pass while the count is 1.
            if (calls.tasks.size() == 1 && posted.QuadPart == 0) {
                posted = Now();
                PostMessageW(application, ping, 0, 0);
            }
        }
    }
    DestroyWindow(application);
    ASSERT_EQ(calls.tasks.size(), 10u);
    EXPECT_GE(waited, 0) << "the ping never ran";
    // Running all nine remaining tasks first would take about 0.9 seconds. One task in between
    // takes about 0.1, which leaves room for a slow machine below 0.35.
    EXPECT_LT(waited, 0.35) << "the ping waited for " << tasksBeforePing << " tasks";
    // The count includes the task that ran before the ping was posted, so 2 allows for a single
    // further one in between.
    EXPECT_LE(tasksBeforePing, 2u);
    std::printf("10 tasks of 100 ms waiting: a ping posted after the first ran after %.0f ms, %zu tasks\n",
                waited * 1000,
                tasksBeforePing);
}

// A closing instance asks the others to republish their own list: only one that has a list says yes.
TEST_F(ReceiverTest, OnlyAReceiverWithAListTakesAClosingInstancesList) {
    const UINT republish = RegisterWindowMessageW(L"jumptask.instance.republish");
    // The cast gives both entries the same type; a bare nullptr beside &list would leave the type
    // of the braced list undecided.
    for (const JumpList* published : {&list, static_cast<const JumpList*>(nullptr)}) {
        ResetStandIns();
        Calls calls;
        const ReceiverWithServices receiver{Options(calls, published), StandInServices()};
        ASSERT_TRUE(Succeeded(receiver.Status()));
        ASSERT_TRUE(receiver.WaitForPublications()) << "a request while it publishes joins that publication";
        LRESULT reply = -1;
        std::thread sender{[&] {
            // Sent from another thread while this one only joins, so the receiver has to answer
            // without its application's message loop.
            reply = SendMessageW(receiver.Window(), republish, 1234, 0);
        }};
        sender.join();
        EXPECT_EQ(reply, published != nullptr ? 1 : 0) << (published != nullptr ? "with a list" : "without a list");
        // The reply only says that the request was accepted; the publication it starts runs on the
        // publishing thread and must be over before the calls are counted.
        ASSERT_TRUE(receiver.WaitForPublications());
        EXPECT_EQ(ListCalls().size(), published != nullptr ? ListCalls().size() : 0u);
        if (published != nullptr) {
            EXPECT_EQ(std::count(Recorded().calls.begin(), Recorded().calls.end(), "CommitList"), 2)
                << "published at the start and again for the request";
        }
    }
}

// Closing declines new tasks from its first moment, and runs those taken before: outside a callback
// before Close or the destructor returns; inside one, right after that callback.
TEST_F(ReceiverTest, ClosingRunsTheTasksTakenBeforeIt) {
    // The first two end the receiver in the switch below; the other two only prepare Record, and
    // the ending happens later in the message loop.
    enum class Ending { close, destroy, closeInCallback, destroyInCallback };
    const struct {
        const char* what;
        Ending ending;
    } cases[] = {
        {"Close()", Ending::close},
        {"the destructor", Ending::destroy},
        {"Close() inside the callback", Ending::closeInCallback},
        {"the destructor inside the callback", Ending::destroyInCallback},
    };
    for (const auto& row : cases) {
        ResetStandIns();
        Calls calls;
        auto receiver = std::make_unique<ReceiverWithServices>(Options(calls), StandInServices());
        ASSERT_TRUE(Succeeded(receiver->Status())) << row.what;
        const HWND window = receiver->Window();
        // Each send is joined without pumping, so all three tasks are taken and still waiting when
        // the receiver is closed, whichever way that is.
        for (std::uint32_t task = 1; task <= 3; ++task) {
            std::thread sender{[&] {
                SendTask(window, task, 2000);
            }};
            sender.join();
        }
        switch (row.ending) {
        case Ending::close:
            static_cast<void>(receiver->Close());
            // Checked before this thread pumps again. The callbacks can therefore only have run
            // inside Close() itself, and the same check after reset() shows it for the destructor.
            EXPECT_EQ(calls.tasks.size(), 3u) << row.what << ": not run before it returned";
            break;
        case Ending::destroy:
            receiver.reset();
            EXPECT_EQ(calls.tasks.size(), 3u) << row.what << ": not run before it returned";
            break;
        case Ending::closeInCallback:
            // Nothing closes yet: the first task run by PumpUntil below finds the pointer and
            // calls Close() from within its callback.
            calls.closeOnTask = receiver.get();
            break;
        case Ending::destroyInCallback:
            calls.destroyOnTask = &receiver;
            break;
        }
        // For the first two endings the count is 3 already and this returns at once. For the other
        // two it is where the first callback ends the receiver and the remaining tasks follow.
        PumpUntil([&] { return calls.tasks.size() == 3; }, 5);
        EXPECT_FALSE(IsWindow(window)) << row.what;
        std::thread late{[&] {
            // Either outcome but TRUE will do: with the window gone the send fails and returns an
            // empty optional, and a FALSE would be a refusal.
            EXPECT_NE(SendTask(window, 4, 1000), TRUE) << row.what << ": a closed receiver took a task";
        }};
        late.join();
        PumpUntil([] { return false; }, 0.1);
        EXPECT_EQ(calls.tasks, (std::vector<std::uint32_t>{1, 2, 3})) << row.what;
        EXPECT_EQ(calls.deepest, 1) << row.what;
        EXPECT_EQ(Recorded().categories.at(0).links.at(0).arguments, L"--jump-task=1") << row.what;
    }
}

// A callback that runs a message loop of its own (a modal dialog) gets no task inside it: the next
// one runs once it returns.
TEST_F(ReceiverTest, ACallbacksOwnMessageLoopGetsNoTaskNested) {
    Calls calls;
    const ReceiverWithServices receiver{Options(calls, nullptr), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    // Set after the receiver exists, because the two windows below come from it, and before any
    // task is sent, so that the first callback finds all three fields filled.
    calls.modalLoopMilliseconds = 300;
    calls.forgeWakesTo = DeliveryWindow();
    calls.sendDuringModalLoop = receiver.Window();
    std::thread sender{[&] {
        for (std::uint32_t task = 1; task <= 3; ++task) {
            SendTask(receiver.Window(), task, 2000);
        }
    }};
    // Tasks 1 to 3 are all queued before the loop runs. Task 4 is sent only from inside the first
    // callback, so it comes last: 1, 2, 3, 4.
    sender.join();
    // Four, not three, since the first callback adds one. The first callback alone takes at least
    // the 300 ms of its modal loop.
    EXPECT_TRUE(PumpUntil([&] { return calls.tasks.size() == 4; }, 10));
    EXPECT_EQ(calls.tasks, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(calls.deepest, 1) << "a task ran inside the callback's own message loop";
}

// A thread that never pumps messages: the tasks it took wait, and once the oldest has waited
// stalledApplicationMilliseconds, the status says so, as the window's answers to the explainer do.
TEST_F(ReceiverTest, AnApplicationThatRunsNoMessageLoopIsReported) {
    Calls calls;
    const ReceiverWithServices receiver{Options(calls, nullptr), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    const UINT query = RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(receiverQueryMessageName));
    // The question is asked on another thread while this one only joins, so the window has to
    // answer even though the application is stalled, which is just when the explainer needs it.
    // The -1 is no valid answer and would show if none was stored.
    const auto ask = [&](ReceiverQuery question) {
        LRESULT answer = -1;
        std::thread asker{[&] {
            answer = SendMessageW(receiver.Window(), query, static_cast<WPARAM>(question), 0);
        }};
        asker.join();
        return answer;
    };
    EXPECT_EQ(ask(ReceiverQuery::version), static_cast<LRESULT>(receiverQueryVersion));
    EXPECT_EQ(ask(ReceiverQuery::waitingTasks), 0);
    EXPECT_EQ(ask(ReceiverQuery::oldestWaitMilliseconds), 0);
    // A question the receiver does not know gets 0, the same as an empty queue. Asking for the
    // version first is what tells a receiver that understands these questions from a window that
    // does not.
    EXPECT_EQ(ask(static_cast<ReceiverQuery>(77)), 0) << "an unknown question";

    std::thread sender{[&] {
        SendTask(receiver.Window(), 1, 2000);
        SendTask(receiver.Window(), 2, 2000);
    }};
    sender.join();
    ReceiverStatus status = receiver.Status();
    EXPECT_TRUE(Succeeded(status)) << "stalled at once";
    EXPECT_EQ(status.waitingTasks, 2u);
    // The extra 200 ms put the oldest task past the limit with certainty, as its wait is counted
    // from its arrival and not from this line.
    Sleep(stalledApplicationMilliseconds + 200);
    status = receiver.Status();
    EXPECT_EQ(status.failure.step, Step::applicationStalled);
    EXPECT_EQ(status.failure.error, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    EXPECT_EQ(status.waitingTasks, 2u);
    EXPECT_GE(status.oldestWaitMilliseconds, stalledApplicationMilliseconds);
    // The upper bound catches a wait measured in a wrong unit or from a wrong starting point,
    // which the lower bound alone would let through.
    EXPECT_LT(status.oldestWaitMilliseconds, stalledApplicationMilliseconds + 5000);
    EXPECT_EQ(ask(ReceiverQuery::waitingTasks), 2);
    EXPECT_GE(ask(ReceiverQuery::oldestWaitMilliseconds), static_cast<LRESULT>(stalledApplicationMilliseconds));

    EXPECT_TRUE(PumpUntil([&] { return calls.tasks.size() == 2; }, 5));
    // The failure is not kept: with the queue empty the status is good again, without a new
    // receiver being made.
    EXPECT_TRUE(Succeeded(receiver.Status())) << "the loop runs again";
    EXPECT_EQ(receiver.Status().waitingTasks, 0u);
    EXPECT_EQ(ask(ReceiverQuery::oldestWaitMilliseconds), 0);
}

// What ChangeWindowMessageFilterEx was asked, call by call.
struct FilterCall {
    // The three values are compared as one, so a call counts only if window, message and action
    // all match.
    HWND window;
    UINT message;
    DWORD action;
    friend bool operator==(const FilterCall&, const FilterCall&) = default;
};
std::vector<FilterCall> filterCalls;
// Needed because the receiver makes its window on a thread of its own, so RecordingFilter does not
// run on the thread of the test.
std::mutex filterMutex;
using FilterFunction = BOOL(WINAPI*)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
// The real function, as ReplaceImport returned it. It has to be set before a receiver exists,
// because RecordingFilter calls it without checking for null.
FilterFunction platformFilter = nullptr;

// It notes the call and passes it on, so the receiver gets the platform's real result. The inner
// scope releases the lock before the platform is called.
BOOL WINAPI RecordingFilter(HWND window, UINT message, DWORD action, PCHANGEFILTERSTRUCT status) {
    {
        const std::lock_guard lock{filterMutex};
        filterCalls.push_back({window, message, action});
    }
    return platformFilter(window, message, action, status);
}

// An elevated application's receiver must let the relay's message, a closing instance's request and
// the explainer's question through its window's message filter: nothing else lets them in.
TEST_F(ReceiverTest, TheWindowsMessageFilterLetsItsMessagesThrough) {
    platformFilter = ReplaceImport("user32.dll", "ChangeWindowMessageFilterEx", &RecordingFilter);
    ASSERT_NE(platformFilter, nullptr);
    filterCalls.clear();
    HWND window = nullptr;
    {
        // The scope ends the receiver before the import is put back and the list is read. That is
        // why `filterCalls` can be searched below without the mutex, and why only the window's
        // handle is carried out.
        Calls calls;
        const ReceiverWithServices receiver{Options(calls, nullptr), StandInServices()};
        window = receiver.Window();
    }
    // Put back before the expectations, so that a failing one does not leave the recorder in place
    // for later tests.
    ReplaceImport("user32.dll", "ChangeWindowMessageFilterEx", platformFilter);
    const UINT messages[] = {
        WM_COPYDATA,
        RegisterWindowMessageW(L"jumptask.instance.republish"),
        RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(receiverQueryMessageName)),
    };
    for (const UINT message : messages) {
        EXPECT_NE(std::find(filterCalls.begin(), filterCalls.end(), FilterCall{window, message, MSGFLT_ALLOW}),
                  filterCalls.end())
            << "message " << message << " is not let through";
    }
}

// The receiver keeps its own copy of the list, every field of it: what it publishes, in either form,
// is what the caller's description plans, with Recent and Frequent in their places and the relay
// and application named by the caller.
TEST_F(ReceiverTest, TheListIsCopiedWhole) {
    const std::wstring application = relay; // paths other than the defaults, which a lost field would give
    const std::wstring relayInstead = ThisProgram();
    // These are vectors and not constants because the test overwrites them once the receiver has
    // been made. They are declared before the receiver, so pointers into them stay valid all
    // through the test.
    std::vector<std::wstring> texts = {L"Open", L"Opens it", L"--open", L"C:\\", L"shell32.dll", L"Pinned", L"Board"};
    std::vector<JumpItem> taskItems = {
        {.title = texts[0].c_str(),
         .description = texts[1].c_str(),
         .taskNumber = 4,
         .applicationArguments = texts[2].c_str(),
         .workingDirectory = texts[3].c_str(),
         .iconPath = texts[4].c_str(),
         .iconIndex = 3},
        {.separator = true},
        {.title = texts[6].c_str(), .taskNumber = 6, .alwaysStartsApplication = true},
    };
    std::vector<JumpItem> pinned = {{.title = texts[6].c_str(), .taskNumber = 5}};
    std::vector<JumpCategory> categoryList = {
        {.known = KnownCategory::frequent},
        {.title = texts[5].c_str(), .items = pinned},
        {.known = KnownCategory::recent},
    };
    const JumpList original{.tasks = taskItems,
                            .categories = categoryList,
                            .relayPath = relayInstead.c_str(),
                            .applicationPath = application.c_str()};
    Calls calls;
    ReceiverWithServices receiver{Options(calls, &original), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    // The caller's texts go once the receiver exists.
    for (std::wstring& text : texts) {
        // The length is unchanged, so the string keeps its buffer. A receiver that had kept a
        // pointer instead of a copy would read '#' characters and fail the comparison, rather than
        // read freed memory with an unpredictable result.
        text.assign(text.size(), L'#');
    }
    // The same for the arrays: their storage stays where it is but now holds blank items, so a
    // kept span would give an untitled list instead of the described one.
    taskItems.assign(taskItems.size(), JumpItem{});
    pinned.assign(pinned.size(), JumpItem{});
    categoryList.assign(categoryList.size(), JumpCategory{});
    // The first publication runs beside the lines above and may have read the texts before they
    // were overwritten. The list published by Close() further down is certain to be read
    // afterwards, so that one proves the copy in any case.
    ASSERT_TRUE(receiver.WaitForPublications());

    // The expected list is not written out by hand but planned anew from a fresh description and
    // compared link by link. An ASSERT in here leaves only this lambda, so the test goes on after
    // a failure.
    const auto expectPublishedAsPlanned = [&](JumpListForm form, const JumpList& described) {
        // The description leaves out the ID, which the receiver takes from its options. It is
        // added to a copy, so the caller's list stays as it is for the second comparison.
        JumpList named = described;
        named.appUserModelId = id.c_str();
        const JumpListPlan plan = PlanJumpList(named, form, receiver.Window());
        ASSERT_TRUE(Succeeded(plan.failure));
        const std::vector<RecordedCategory>& recorded = Recorded().categories;
        ASSERT_EQ(recorded.size(), plan.categories.size());
        // The order the calls must come in: the categories as described, then the tasks, although
        // the description names the tasks first. So index 3 below is the tasks.
        const char* appends[] = {
            "AppendKnownCategory frequent", "AppendCategory Pinned", "AppendKnownCategory recent", "AddUserTasks"};
        for (std::size_t index = 0; index < recorded.size(); ++index) {
            EXPECT_EQ(recorded[index].call, appends[index]);
            ASSERT_EQ(recorded[index].links.size(), plan.categories[index].links.size()) << recorded[index].call;
            for (std::size_t link = 0; link < recorded[index].links.size(); ++link) {
                const JumpLink& planned = plan.categories[index].links[link];
                EXPECT_EQ(AsJumpLink(recorded[index].links[link], planned), planned) << recorded[index].call;
            }
        }
    };
    // The description as it was, made again from the same values.
    const std::wstring kept[] = {L"Open", L"Opens it", L"--open", L"C:\\", L"shell32.dll", L"Pinned", L"Board"};
    const JumpItem keptTasks[] = {
        {.title = kept[0].c_str(),
         .description = kept[1].c_str(),
         .taskNumber = 4,
         .applicationArguments = kept[2].c_str(),
         .workingDirectory = kept[3].c_str(),
         .iconPath = kept[4].c_str(),
         .iconIndex = 3},
        {.separator = true},
        {.title = kept[6].c_str(), .taskNumber = 6, .alwaysStartsApplication = true},
    };
    const JumpItem keptPinned[] = {{.title = kept[6].c_str(), .taskNumber = 5}};
    const JumpCategory keptCategories[] = {
        {.known = KnownCategory::frequent},
        {.title = kept[5].c_str(), .items = keptPinned},
        {.known = KnownCategory::recent},
    };
    const JumpList again{.tasks = keptTasks,
                         .categories = keptCategories,
                         .relayPath = relayInstead.c_str(),
                         .applicationPath = application.c_str()};
    // This comes before Close(), as the relay form is compared against the window the receiver has
    // now.
    expectPublishedAsPlanned(JumpListForm::relay, again);
    EXPECT_EQ(Recorded().categories.at(3).links.at(0).path, relayInstead) << "the relay named by the caller";
    // Clears what the first publication recorded, so the second comparison cannot pass on old
    // categories.
    ResetStandIns();
    static_cast<void>(receiver.Close());
    expectPublishedAsPlanned(JumpListForm::application, again);
    EXPECT_EQ(Recorded().categories.at(3).links.at(0).path, application) << "the application named by the caller";
}

// Closing declines a task from its first moment: here while it looks for another instance to take
// the list, its window still there.
std::function<void()> whileLookingForInstances;
// Kept apart from the pointer of the later test that replaces the same import, so each test puts
// back what it found itself.
HWND(WINAPI* platformFindWindowExForClosing)(HWND, HWND, LPCWSTR, LPCWSTR) = nullptr;
HWND WINAPI LookingForInstances(HWND parent, HWND after, LPCWSTR className, LPCWSTR title) {
    if (whileLookingForInstances) {
        // The function is taken out before it runs, so it runs at the first search only. Searches
        // made while it runs, or after it, go straight to the platform.
        std::exchange(whileLookingForInstances, nullptr)();
    }
    return platformFindWindowExForClosing(parent, after, className, title);
}

TEST_F(ReceiverTest, AClosingReceiverTakesNoTask) {
    Calls calls;
    ReceiverWithServices receiver{Options(calls), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    const HWND window = receiver.Window();
    std::optional<LRESULT> reply;
    bool windowThere = false;
    // It captures the test's locals by reference, which holds because it runs inside Close(), on
    // this thread, before the test goes on. If no search took place, `windowThere` would stay
    // false and fail the test.
    whileLookingForInstances = [&] {
        windowThere = IsWindow(window) != FALSE;
        std::thread sender{[&] {
            // This thread is in the middle of Close() while the task is sent, so the answer has to
            // come from the receiver's thread. Should that thread be waiting for this one, the
            // send ends after two seconds with an empty optional.
            reply = SendTask(window, 8, 2000);
        }};
        sender.join();
    };
    // Replaced only now, after the receiver has started, so that the searches it may make while
    // starting do not use up the function.
    platformFindWindowExForClosing = ReplaceImport("user32.dll", "FindWindowExW", &LookingForInstances);
    ASSERT_NE(platformFindWindowExForClosing, nullptr);
    static_cast<void>(receiver.Close());
    ReplaceImport("user32.dll", "FindWindowExW", platformFindWindowExForClosing);
    EXPECT_TRUE(windowThere);
    // An empty optional would fail here too. Together with `windowThere` this shows a refusal by a
    // living window, not a send that found none.
    EXPECT_EQ(reply, FALSE) << "a closing receiver took a task";
    PumpUntil([] { return false; }, 0.1);
    EXPECT_TRUE(calls.tasks.empty());
}

// Close() on another thread than the one that made the receiver closes nothing and says so; the
// receiver goes on receiving.
TEST_F(ReceiverTest, CloseOnAnotherThreadIsRefusedAndReported) {
    Calls calls;
    ReceiverWithServices receiver{Options(calls), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    CloseResult closed;
    std::thread other{[&] {
        // Written on the other thread and read after the join, so it needs no lock.
        closed = receiver.Close();
    }};
    other.join();
    EXPECT_EQ(closed.handOver, ListHandOver::notClosed);
    EXPECT_EQ(receiver.Status().failure.step, Step::wrongThread);
    EXPECT_EQ(receiver.Status().failure.error, RPC_E_WRONG_THREAD);
    // The wrong-thread failure is in the status by now, and a task must be taken and run all the
    // same: the refused call changed nothing about receiving.
    EXPECT_TRUE(Delivered(receiver.Window(), calls, 3));
    // The refused call must not count as the first close, whose result later calls return;
    // otherwise this would give notClosed again.
    EXPECT_EQ(receiver.Close().handOver, ListHandOver::applicationForm) << "closed on its own thread";
}

// Which windows-finding calls the instances make: FindWindowW finds message-only windows under Wine
// but not on Windows, so only FindWindowExW with HWND_MESSAGE may be used.
struct FindCalls {
    // Every search the library makes through its imports falls under one of the three, and only
    // the middle one may rise.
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
    // The conditional picks one of the two counters and the increment applies to that one. A null
    // parent searches the top-level windows and so counts among the others.
    ++(parent == HWND_MESSAGE ? findCalls.findWindowExMessage : findCalls.findWindowExOther);
    return platformFindWindowEx(parent, after, className, title);
}

TEST_F(ReceiverTest, InstancesAreLookedForAmongMessageOnlyWindowsAsWindowsHasThem) {
    platformFindWindowEx = ReplaceImport("user32.dll", "FindWindowExW", &RecordingFindWindowEx);
    ASSERT_NE(platformFindWindowEx, nullptr);
    // The library may not import FindWindowW at all; if it does, it must not call it.
    platformFindWindow = ReplaceImport("user32.dll", "FindWindowW", &RecordingFindWindow);
    // The counters are cleared after both imports are replaced and before the receiver is made, so
    // they cover its start, its closing and the startup hand-over.
    findCalls = {};
    {
        Calls calls;
        ReceiverWithServices receiver{Options(calls), StandInServices()};
        static_cast<void>(receiver.Close()); // looks for another instance to take the list
    }
    // The receiver is closed by now, so no instance is there to take task 3, and the result has to
    // tell this process to run it itself. That makes this a second occasion to search for windows.
    const StartupResult startup = HandOverStartupTask(id.c_str(), L"app.exe --jump-task=3", 0);
    ReplaceImport("user32.dll", "FindWindowExW", platformFindWindowEx);
    // Null means that FindWindowW was not imported, so nothing was replaced and there is nothing
    // to put back.
    if (platformFindWindow != nullptr) {
        ReplaceImport("user32.dll", "FindWindowW", platformFindWindow);
    }
    EXPECT_EQ(startup.action, StartupAction::runTask);
    EXPECT_EQ(findCalls.findWindow, 0);
    EXPECT_EQ(findCalls.findWindowExOther, 0);
    // Without this the two zeros above would also hold if no search had been made at all or the
    // replacement had not worked.
    EXPECT_GE(findCalls.findWindowExMessage, 1);
}

// `task` is 0 for every kind but a good task, and 0 is a good number as well, so a caller has to
// look at the kind before the number.
struct StartupTaskCase {
    const wchar_t* commandLine;
    StartupTaskKind kind;
    std::uint32_t task;
};

TEST(ReadStartupTask, ReadsOneWellFormedTaskAndNothingElse) {
    // The rows mark the edges. 4294967294 is the highest number accepted; 4294967295 still fits in
    // 32 bits but is refused, and 4294967296 does not fit. Anything that starts like the option
    // but is not exactly one good instance of it is malformed and not ignored: a missing "=", a
    // longer name such as "--jump-tasks=7", or two tasks that are each good by themselves.
    // Arguments that have nothing to do with it leave the kind at none.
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
        // Checked for the refused rows as well, so no half-read number is left behind: for two
        // tasks the result is 0 and not the first one's 1.
        EXPECT_EQ(task.taskNumber, row.task) << Narrow(row.commandLine);
    }
}

} // namespace
} // namespace jumptask::testing
