// The receiver's publishing thread: no shell call on the application's thread or on the thread that
// answers relays, updates that coalesce, the latest list at closing (against the stand-ins, whose
// calls record their threads and whose commits can be slow), and the notice of each publication in
// order with the tasks (against the shell double, as an application would see it).
#include "jumptask/owner.h"
#include "jumptask/testing.h"
#include "stand_ins.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace jumptask::testing {
namespace {

const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
const JumpItem tasks[] = {{.title = L"New window", .taskNumber = 1}};
const JumpList list{.tasks = tasks, .relayPath = relay.c_str()};

// What reached the creating thread, in order: "task N" and "published".
struct Seen {
    std::vector<std::string> events;
    std::vector<Publication> publications;
    std::vector<DWORD> threads;
};

void OnTask(std::uint32_t task, void* context) noexcept {
    auto& seen = *static_cast<Seen*>(context);
    seen.events.push_back("task " + std::to_string(task));
    seen.threads.push_back(GetCurrentThreadId());
}

void OnPublished(const Publication& publication, void* context) noexcept {
    auto& seen = *static_cast<Seen*>(context);
    seen.events.push_back("published");
    seen.publications.push_back(publication);
    seen.threads.push_back(GetCurrentThreadId());
}

template <typename Done> bool PumpUntil(Done done, double seconds = 20) {
    const LARGE_INTEGER began = Now();
    while (!done() && SecondsSince(began) < seconds) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
    }
    return done();
}

// The relay's message from another thread; the reply and how long it took.
std::pair<std::optional<LRESULT>, double> SendTask(HWND window, std::uint32_t task) {
    std::optional<LRESULT> reply;
    double seconds = 0;
    std::thread sender{[&] {
        COPYDATASTRUCT record{};
        record.dwData = task;
        DWORD_PTR answer = 0;
        const LARGE_INTEGER sent = Now();
        if (SendMessageTimeoutW(
                window, WM_COPYDATA, JumpTaskMessage(), reinterpret_cast<LPARAM>(&record), SMTO_BLOCK, 5000, &answer) !=
            0) {
            reply = static_cast<LRESULT>(answer);
        }
        seconds = SecondsSince(sent);
    }};
    sender.join();
    return {reply, seconds};
}

// Until the stand-in list has begun `count` lists, at most five seconds.
bool BeganLists(std::size_t count) {
    for (int wait = 0; wait < 500 && CallsSoFar("BeginList") < count; ++wait) {
        Sleep(10);
    }
    return CallsSoFar("BeginList") >= count;
}

class PublishingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStandIns();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        id = L"JumpTaskRelay.Publishing." + std::wstring(name.begin(), name.end());
    }
    ReceiverOptions Options(Seen& seen, const JumpList* published = &list) const {
        return {.appUserModelId = id.c_str(),
                .list = published,
                .delivery = Delivery::callback,
                .taskCallback = OnTask,
                .publicationCallback = OnPublished,
                .context = &seen};
    }
    std::wstring id;
};

// Neither the creation nor an update makes a shell call on the caller's thread, nor on the thread
// whose window answers the relays: all of them run on one thread of their own.
TEST_F(PublishingTest, NoShellCallRunsOnTheCallersThreadOrTheWindowsThread) {
    Seen seen;
    ReceiverWithServices receiver{Options(seen), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    ASSERT_TRUE(receiver.WaitForPublications());
    ASSERT_EQ(CallsSoFar("CommitList"), 1u) << "the first publication";
    const JumpCategory projects[] = {{.title = L"Recent projects", .items = tasks}};
    ASSERT_TRUE(Succeeded(receiver.Update({.tasks = tasks, .categories = projects, .relayPath = relay.c_str()})));
    ASSERT_TRUE(receiver.WaitForPublications());
    ASSERT_EQ(CallsSoFar("CommitList"), 2u) << "the update's publication";

    const DWORD windowThread = GetWindowThreadProcessId(receiver.Window(), nullptr);
    const std::vector<DWORD> threads = ThreadsSoFar();
    ASSERT_FALSE(threads.empty());
    for (const DWORD thread : threads) {
        EXPECT_NE(thread, GetCurrentThreadId()) << "a shell call on the caller's thread";
        EXPECT_NE(thread, windowThread) << "a shell call on the thread that answers relays";
        EXPECT_EQ(thread, threads.front()) << "the publications on more than one thread";
    }
}

// While a commit takes two seconds, a relay is answered at once; closing meanwhile waits for that
// publication to end before the application form goes up.
TEST_F(PublishingTest, ARelayIsAnsweredWhileACommitTakesItsTimeAndClosingWaitsForIt) {
    SetCommitMilliseconds(2000);
    Seen seen;
    ReceiverWithServices receiver{Options(seen), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    ASSERT_TRUE(BeganLists(1));
    const auto [reply, seconds] = SendTask(receiver.Window(), 7);
    EXPECT_EQ(reply, TRUE);
    EXPECT_LT(seconds, 0.5) << "the relay waited for the commit";
    EXPECT_TRUE(PumpUntil([&] { return !seen.events.empty(); }, 1.0)) << "the task waited for the commit";
    EXPECT_EQ(seen.events.front(), "task 7");

    const LARGE_INTEGER closing = Now();
    const CloseResult closed = receiver.Close();
    EXPECT_LT(SecondsSince(closing), publicationWaitMilliseconds / 1000.0) << "within the bound";
    EXPECT_EQ(closed.handOver, ListHandOver::applicationForm);
    EXPECT_TRUE(Succeeded(closed.published)) << StepName(closed.published.failure.step);
    const std::vector<std::string> calls = ListCalls();
    const auto firstCommit = std::find(calls.begin(), calls.end(), "CommitList");
    ASSERT_NE(firstCommit, calls.end());
    EXPECT_EQ(std::count(calls.begin(), firstCommit, "BeginList"), 1) << "closing began a list before the last ended";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "CommitList"), 2);
}

// Ten updates in a burst, while a publication runs: at most two lists go up, the last one whole; the
// application form at closing is the latest list.
TEST_F(PublishingTest, ABurstOfUpdatesPublishesAtMostTwoListsTheLastWhole) {
    SetCommitMilliseconds(200);
    Seen seen;
    ReceiverWithServices receiver{Options(seen), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    std::vector<std::wstring> titles;
    for (int update = 1; update <= 10; ++update) {
        titles.push_back(L"Recent projects " + std::to_wstring(update));
    }
    const JumpItem projects[] = {{.title = L"Board", .taskNumber = 20}, {.title = L"Notes", .taskNumber = 21}};
    for (const std::wstring& title : titles) {
        const JumpCategory category[] = {{.title = title.c_str(), .items = projects}};
        ASSERT_TRUE(Succeeded(receiver.Update({.tasks = tasks, .categories = category, .relayPath = relay.c_str()})));
    }
    ASSERT_TRUE(receiver.WaitForPublications());
    const std::size_t lists = CallsSoFar("BeginList");
    EXPECT_GE(lists, 1u);
    EXPECT_LE(lists, 2u) << "the waiting updates were not coalesced";
    ASSERT_EQ(Recorded().categories.size(), 2u);
    EXPECT_EQ(Recorded().categories[0].call, "AppendCategory Recent projects 10");
    ASSERT_EQ(Recorded().categories[0].links.size(), 2u);
    EXPECT_EQ(Recorded().categories[0].links[1].arguments, WideText(*FormatJumpTaskArgument(21, receiver.Window())));
    EXPECT_EQ(receiver.LastPublication().slots, 10u);

    const CloseResult closed = receiver.Close();
    EXPECT_EQ(closed.handOver, ListHandOver::applicationForm);
    ASSERT_EQ(Recorded().categories.size(), 2u);
    EXPECT_EQ(Recorded().categories[0].call, "AppendCategory Recent projects 10") << "closing published an older list";
    EXPECT_EQ(Recorded().categories[0].links.at(1).arguments, L"--jump-task=21");
}

// WaitForPublications waits for the latest update: one given while another publishes (it waits), and
// one given when nothing runs (it is yet to begin).
TEST_F(PublishingTest, WaitForPublicationsWaitsForTheLatestUpdate) {
    Seen seen;
    ReceiverWithServices receiver{Options(seen), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    ASSERT_TRUE(receiver.WaitForPublications());
    const JumpItem projects[] = {{.title = L"Board", .taskNumber = 20}};
    const std::wstring titles[] = {L"Running", L"Waiting", L"Alone"};
    const auto update = [&](const std::wstring& title) {
        const JumpCategory category[] = {{.title = title.c_str(), .items = projects}};
        return receiver.Update({.tasks = tasks, .categories = category, .relayPath = relay.c_str()});
    };
    SetCommitMilliseconds(300);
    ASSERT_TRUE(Succeeded(update(titles[0])));
    ASSERT_TRUE(BeganLists(2));
    ASSERT_TRUE(Succeeded(update(titles[1])));
    ASSERT_TRUE(receiver.WaitForPublications());
    EXPECT_EQ(Recorded().categories.at(0).call, "AppendCategory Waiting") << "it returned before the waiting update";
    EXPECT_EQ(CallsSoFar("CommitList"), 3u);
    SetCommitMilliseconds(0);
    ASSERT_TRUE(Succeeded(update(titles[2])));
    ASSERT_TRUE(receiver.WaitForPublications());
    EXPECT_EQ(Recorded().categories.at(0).call, "AppendCategory Alone") << "it returned before the update began";
    EXPECT_EQ(CallsSoFar("CommitList"), 4u);
}

// The notice comes through the same queue as the tasks: a task taken while the list was being
// published runs before it, one taken after runs after it; both on the creating thread.
TEST_F(PublishingTest, TheNoticeArrivesInOrderWithTheTasks) {
    SetCommitMilliseconds(300);
    Seen seen;
    ReceiverWithServices receiver{Options(seen), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    ASSERT_TRUE(BeganLists(1));
    EXPECT_EQ(SendTask(receiver.Window(), 1).first, TRUE);
    ASSERT_TRUE(receiver.WaitForPublications());
    EXPECT_EQ(SendTask(receiver.Window(), 2).first, TRUE);
    ASSERT_TRUE(PumpUntil([&] { return seen.events.size() == 3; }));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"task 1", "published", "task 2"}));
    for (const DWORD thread : seen.threads) {
        EXPECT_EQ(thread, GetCurrentThreadId());
    }
    ASSERT_EQ(seen.publications.size(), 1u);
    EXPECT_EQ(seen.publications[0].form, JumpListForm::relay);
    EXPECT_TRUE(Succeeded(seen.publications[0].result));
    EXPECT_EQ(seen.publications[0].result.slots, 10u);
}

// The notice names what the user removed, against the shell double: the first time as removed since
// the last publication; when the shell reports it again (a session with a refused category keeps what
// the user removed), only among the list's removed items; and a refused category with its reason.
TEST_F(PublishingTest, TheNoticeSaysWhatWasRemovedSinceTheLastPublication) {
    TestShell shell;
    ASSERT_TRUE(Succeeded(shell.Status()));
    Seen seen;
    JumpTaskReceiver receiver{Options(seen, nullptr)};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    const JumpItem projects[] = {{.title = L"Board", .taskNumber = 20}, {.title = L"Notes", .taskNumber = 21}};
    const JumpItem others[] = {{.title = L"Other", .taskNumber = 30}};
    const JumpCategory categories[] = {{.title = L"Recent projects", .items = projects},
                                       {.title = L"Others", .items = others}};
    const JumpList withProjects{.tasks = tasks, .categories = categories, .relayPath = relay.c_str()};
    const auto publish = [&] {
        const std::size_t before = seen.publications.size();
        ASSERT_TRUE(Succeeded(receiver.Update(withProjects)));
        ASSERT_TRUE(receiver.WaitForPublications());
        ASSERT_TRUE(PumpUntil([&] { return seen.publications.size() == before + 1; }));
    };
    publish();
    ASSERT_TRUE(seen.publications[0].result.removedItems.empty());
    ASSERT_TRUE(Succeeded(shell.Remove(0, 1, id.c_str()))) << "the user removes Notes";
    shell.FailAt(Step::appendCategory, E_ACCESSDENIED, 2); // "Others" refused: the removal is kept
    publish();
    publish();

    const RemovedItem notes{.place = {0, 1}, .taskNumber = 21};
    EXPECT_EQ(seen.publications[1].result.removedItems, (std::vector<JumpItemPlace>{{0, 1}}));
    EXPECT_EQ(seen.publications[1].removedSinceLast, (std::vector<RemovedItem>{notes}));
    EXPECT_EQ(seen.publications[1].result.leftOutCategories,
              (std::vector<LeftOutCategory>{{.category = 1, .reason = LeftOutReason::privacySettings}}));
    EXPECT_EQ(seen.publications[2].result.removedItems, (std::vector<JumpItemPlace>{{0, 1}}))
        << "the shell reports what a session with a refused category kept";
    EXPECT_TRUE(seen.publications[2].removedSinceLast.empty()) << "reported twice as newly removed";

    shell.FailAt(Step::appendCategory, notRegisteredForFileType);
    publish();
    EXPECT_EQ(seen.publications[3].result.leftOutCategories,
              (std::vector<LeftOutCategory>{{.category = 0, .reason = LeftOutReason::notRegistered}}));
}

// An update is checked as the list at creation is, and refused on another thread and once closing
// began; a refused update changes nothing.
TEST_F(PublishingTest, AnUpdateIsRefusedAsTheListAtCreationIs) {
    Seen seen;
    ReceiverWithServices receiver{Options(seen), StandInServices()};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    ASSERT_TRUE(receiver.WaitForPublications());
    const JumpItem untitled[] = {{.taskNumber = 3}};
    const Failure refused = receiver.Update({.tasks = untitled, .relayPath = relay.c_str()});
    EXPECT_EQ(refused.step, Step::setTitle);
    EXPECT_EQ(refused.error, E_INVALIDARG);
    EXPECT_EQ(refused.category, tasksCategory);
    EXPECT_EQ(refused.item, 0u);

    Failure elsewhere;
    std::thread other{[&] {
        elsewhere = receiver.Update(list);
    }};
    other.join();
    EXPECT_EQ(elsewhere.step, Step::wrongThread);
    EXPECT_EQ(elsewhere.error, RPC_E_WRONG_THREAD);
    ASSERT_TRUE(receiver.WaitForPublications());
    EXPECT_EQ(CallsSoFar("CommitList"), 1u) << "a refused update was published";

    static_cast<void>(receiver.Close());
    const Failure closed = receiver.Update(list);
    EXPECT_EQ(closed.step, Step::checkOptions);
    EXPECT_EQ(closed.error, HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    EXPECT_EQ(CallsSoFar("CommitList"), 2u) << "only the application form at closing";
}

} // namespace
} // namespace jumptask::testing
