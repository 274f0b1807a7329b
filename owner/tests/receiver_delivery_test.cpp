// What the receiver guarantees whichever way it delivers: each test runs once by callback (the
// creating thread's message loop hands the items on) and once by queue (this thread takes them), and
// expects the same. Tasks in order; second starts taken over and declined; publication notices with
// the items the user removed; what closing does with the list and with what was taken before it; the
// bounds; the stall, in the status and in the answers to the explainer; what another program may post
// to its threads. A second start comes from this program started again (SecondStartSender below), as
// an application's own do.
#include "jumptask/owner.h"
#include "owner/instances.h"
#include "owner/second_start.h"
#include "receiver_windows.h"
#include "stand_ins.h"
#include "tests/support/imports.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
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

// --- The stall -----------------------------------------------------------------------------------

std::atomic<ULONGLONG> clockNow{1'000'000};
ULONGLONG TestClock() noexcept {
    return clockNow;
}

LRESULT Ask(HWND window, ReceiverQuery question) {
    static const UINT query = RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(receiverQueryMessageName));
    LRESULT answer = -1;
    std::thread asker{[&] {
        answer = SendMessageW(window, query, static_cast<WPARAM>(question), 0);
    }};
    asker.join();
    return answer;
}

// An item nobody takes for stalledApplicationMilliseconds shows in the status, with the cause its
// delivery gives, and in the answers the explainer reads; once taken, all is well again.
TEST_P(ReceiverDelivery, AnItemNobodyTakesIsAStallInTheStatusAndTheAnswers) {
    const auto receiver = Make(Options(nullptr), {.services = StandInServices(), .clock = TestClock});
    const HWND window = receiver->Window();
    EXPECT_EQ(Ask(window, ReceiverQuery::delivery), static_cast<LRESULT>(GetParam()));
    ASSERT_EQ(SendTask(window, 3), TRUE);
    clockNow += stalledApplicationMilliseconds - 1;
    EXPECT_TRUE(Succeeded(receiver->Status())) << "stalled a millisecond early";
    EXPECT_EQ(Ask(window, ReceiverQuery::oldestWaitMilliseconds), stalledApplicationMilliseconds - 1);
    clockNow += 1;
    const ReceiverStatus stalled = receiver->Status();
    EXPECT_EQ(stalled.failure.step, GetParam() == Delivery::callback ? Step::applicationStalled : Step::queueStalled);
    EXPECT_EQ(stalled.failure.error, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    EXPECT_EQ(stalled.waitingTasks, 1u);
    EXPECT_EQ(stalled.oldestWaitMilliseconds, stalledApplicationMilliseconds);
    EXPECT_EQ(Ask(window, ReceiverQuery::waitingTasks), 1);
    EXPECT_EQ(Ask(window, ReceiverQuery::oldestWaitMilliseconds), stalledApplicationMilliseconds);
    EXPECT_EQ(Ask(window, ReceiverQuery::delivery), static_cast<LRESULT>(GetParam()));
    TakeUntil(*receiver, 1);
    EXPECT_EQ(TasksTaken(), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(Succeeded(receiver->Status())) << "taken, and still stalled";
    EXPECT_EQ(Ask(window, ReceiverQuery::waitingTasks), 0);
    EXPECT_EQ(Ask(window, ReceiverQuery::oldestWaitMilliseconds), 0);
}

// --- Publication notices -------------------------------------------------------------------------

// Each publication's notice comes in order with the tasks, with what the user removed: the first
// time as removed since the last publication, the next time only among the list's removed items.
TEST_P(ReceiverDelivery, NoticesComeWithTheItemsTheUserRemoved) {
    const auto receiver = Make(Options(nullptr));
    SetRemovedDestinations({WideText(*FormatJumpTaskArgument(21, receiver->Window()))});
    const JumpItem projects[] = {{.title = L"Board", .taskNumber = 20}, {.title = L"Notes", .taskNumber = 21}};
    const JumpCategory category[] = {{.title = L"Recent projects", .items = projects}};
    const JumpList withProjects{.tasks = tasks, .categories = category, .relayPath = relay.c_str()};
    ASSERT_TRUE(Succeeded(receiver->Update(withProjects)));
    ASSERT_TRUE(receiver->WaitForPublications());
    ASSERT_EQ(SendTask(receiver->Window(), 5), TRUE);
    ASSERT_TRUE(Succeeded(receiver->Update(withProjects)));
    ASSERT_TRUE(receiver->WaitForPublications());
    TakeUntil(*receiver, 3);
    ASSERT_EQ(seen.arrived.size(), 3u);
    EXPECT_EQ(seen.arrived[0].kind, ReceivedKind::publication);
    EXPECT_EQ(seen.arrived[1].kind, ReceivedKind::task) << "in the order of arrival";
    EXPECT_EQ(seen.arrived[2].kind, ReceivedKind::publication);
    const RemovedItem notes{.place = {0, 1}, .taskNumber = 21};
    const Publication& first = seen.arrived[0].publication;
    EXPECT_EQ(first.form, JumpListForm::relay);
    EXPECT_TRUE(Succeeded(first.result)) << StepName(first.result.failure.step);
    EXPECT_EQ(first.result.removedItems, (std::vector<JumpItemPlace>{{0, 1}}));
    EXPECT_EQ(first.removedSinceLast, (std::vector<RemovedItem>{notes}));
    const Publication& second = seen.arrived[2].publication;
    EXPECT_EQ(second.result.removedItems, (std::vector<JumpItemPlace>{{0, 1}}));
    EXPECT_TRUE(second.removedSinceLast.empty()) << "reported twice as newly removed";
}

// --- Closing ---------------------------------------------------------------------------------------

// What closing did with the list, the same whichever way the receiver delivers.
TEST_P(ReceiverDelivery, CloseSaysWhatBecameOfTheList) {
    const struct {
        const char* what;
        const JumpList* list;
        const char* failedCall; // injected into the application form's publication
        ListHandOver handOver;
        Step step;
    } cases[] = {
        {"a list", &list, nullptr, ListHandOver::applicationForm, Step::none},
        {"no list", nullptr, nullptr, ListHandOver::nothingToPublish, Step::none},
        {"a list whose application form the shell refuses",
         &list,
         "CommitList",
         ListHandOver::applicationFormFailed,
         Step::commitList},
    };
    for (const auto& row : cases) {
        ResetStandIns();
        const auto receiver = Make(Options(row.list));
        ASSERT_TRUE(receiver->WaitForPublications()) << row.what;
        if (row.failedCall != nullptr) {
            InjectFailure({row.failedCall, E_FAIL});
        }
        const CloseResult closed = receiver->Close();
        EXPECT_EQ(closed.handOver, row.handOver) << row.what;
        EXPECT_EQ(closed.published.failure.step, row.step) << row.what;
        EXPECT_EQ(closed.otherProcess, 0u) << row.what;
        if (row.list != nullptr && row.failedCall == nullptr) {
            EXPECT_EQ(Recorded().categories.at(0).links.at(0).arguments, L"--jump-task=1") << row.what;
        }
        const CloseResult again = receiver->Close();
        EXPECT_EQ(again.handOver, closed.handOver) << row.what << ": the first close's result";
        EXPECT_EQ(again.published.failure, closed.published.failure) << row.what;
    }
}

// Closing declines tasks from its first moment and hands on every one taken before, a full queue of
// them: by callback Close runs them, by queue the takes give them, then say closed.
TEST_P(ReceiverDelivery, ClosingHandsOnEveryItemTakenBeforeIt) {
    const auto receiver = Make(Options(nullptr));
    const HWND window = receiver->Window();
    std::size_t accepted = 0;
    std::thread sender{[&] {
        for (std::uint32_t task = 0; task < maximumWaitingTasks; ++task) {
            COPYDATASTRUCT record{};
            record.dwData = task;
            DWORD_PTR reply = 0;
            SendMessageTimeoutW(
                window, WM_COPYDATA, JumpTaskMessage(), reinterpret_cast<LPARAM>(&record), SMTO_BLOCK, 2000, &reply);
            accepted += reply == TRUE ? 1u : 0u;
        }
    }};
    sender.join();
    ASSERT_EQ(accepted, maximumWaitingTasks);
    EXPECT_EQ(receiver->Close().handOver, ListHandOver::nothingToPublish);
    EXPECT_NE(SendTask(window, 77, 1000), TRUE) << "a closed receiver took a task";
    if (GetParam() == Delivery::callback) {
        EXPECT_EQ(seen.arrived.size(), maximumWaitingTasks) << "Close did not run them";
    }
    TakeUntil(*receiver, maximumWaitingTasks, 30);
    ASSERT_EQ(seen.arrived.size(), maximumWaitingTasks) << "a task said yes to was lost at close";
    for (std::size_t task = 0; task < maximumWaitingTasks; ++task) {
        ASSERT_EQ(seen.arrived[task].task, task);
    }
    Received after;
    EXPECT_EQ(receiver->Take(after), GetParam() == Delivery::queue ? TakeResult::closed : TakeResult::notQueued);
}

// While it closes (here: as it looks for another instance to take the list), the receiver declines
// what it would otherwise take: a relay's task and another closing instance's request to republish,
// so that two instances closing at once cannot each hand the list to the other.
std::function<void()> whileLookingForInstances;
HWND(WINAPI* platformFindWindowEx)(HWND, HWND, LPCWSTR, LPCWSTR) = nullptr;
std::atomic<int> instanceLooks{0};
HWND WINAPI LookingForInstances(HWND parent, HWND after, LPCWSTR className, LPCWSTR title) {
    ++instanceLooks;
    if (whileLookingForInstances) {
        std::exchange(whileLookingForInstances, nullptr)();
    }
    return platformFindWindowEx(parent, after, className, title);
}

TEST_P(ReceiverDelivery, AClosingReceiverDeclinesTasksAndRequestsToRepublish) {
    const auto receiver = Make(Options());
    ASSERT_TRUE(receiver->WaitForPublications());
    const HWND window = receiver->Window();
    const UINT republish = RegisterWindowMessageW(L"jumptask.instance.republish");
    std::optional<LRESULT> task;
    LRESULT request = -1;
    whileLookingForInstances = [&] {
        task = SendTask(window, 8, 2000);
        std::thread closing{[&] {
            request = SendMessageW(window, republish, 1234, 0);
        }};
        closing.join();
    };
    platformFindWindowEx = ReplaceImport("user32.dll", "FindWindowExW", &LookingForInstances);
    ASSERT_NE(platformFindWindowEx, nullptr);
    const CloseResult closed = receiver->Close();
    ReplaceImport("user32.dll", "FindWindowExW", platformFindWindowEx);
    EXPECT_EQ(task, FALSE) << "a closing receiver took a task";
    EXPECT_EQ(request, 0) << "a closing receiver took another closing instance's list";
    EXPECT_EQ(closed.handOver, ListHandOver::applicationForm);
    TakeUntil(*receiver, 2, 0.3);
    EXPECT_TRUE(TasksTaken().empty());
}

// A receiver that never started (its list refused) closes nothing and asks no other instance to take
// a list it never put up.
TEST_P(ReceiverDelivery, AReceiverThatNeverStartedAsksNoOneWhenItCloses) {
    const JumpItem untitled[] = {{.taskNumber = 3}};
    const JumpList refused{.tasks = untitled, .relayPath = relay.c_str()};
    ReceiverWithServices receiver{Options(&refused), {.services = StandInServices()}};
    ASSERT_EQ(receiver.Status().failure.step, Step::setTitle);
    instanceLooks = 0;
    platformFindWindowEx = ReplaceImport("user32.dll", "FindWindowExW", &LookingForInstances);
    ASSERT_NE(platformFindWindowEx, nullptr);
    const CloseResult closed = receiver.Close();
    ReplaceImport("user32.dll", "FindWindowExW", platformFindWindowEx);
    EXPECT_EQ(closed.handOver, ListHandOver::notClosed);
    EXPECT_EQ(instanceLooks, 0) << "it looked for instances to hand a list to";
    EXPECT_TRUE(ListCalls().empty()) << "it published";
}

// A publication still running when closing begins ends within closing's bound and is no notice: the
// application hears of nothing after Close has returned.
TEST_P(ReceiverDelivery, APublicationThatEndsDuringCloseIsNoNotice) {
    const auto receiver = Make(Options(nullptr));
    SetCommitMilliseconds(500);
    ASSERT_TRUE(Succeeded(receiver->Update(list)));
    for (int wait = 0; wait < 500 && CallsSoFar("BeginList") < 1; ++wait) {
        Sleep(10);
    }
    ASSERT_EQ(CallsSoFar("BeginList"), 1u) << "the publication did not begin";
    const CloseResult closed = receiver->Close();
    EXPECT_EQ(closed.handOver, ListHandOver::applicationForm) << "the publication ended within the bound";
    TakeUntil(*receiver, 1, 1.0);
    EXPECT_TRUE(seen.arrived.empty()) << "a notice of a publication that ended during close";
}

// A publication that outlasts closing's bound (shortened through the seam): closing gives up on it, and
// puts no application form up beside the relay form the shell is still busy with.
TEST_P(ReceiverDelivery, APublicationThatOutlastsClosingsBoundGetsNoApplicationFormBesideIt) {
    const auto receiver = Make(Options(nullptr), {.services = StandInServices(), .publicationWaitMilliseconds = 200});
    SetCommitMilliseconds(1500);
    ASSERT_TRUE(Succeeded(receiver->Update(list)));
    for (int wait = 0; wait < 500 && CallsSoFar("BeginList") < 1; ++wait) {
        Sleep(10);
    }
    const LARGE_INTEGER began = Now();
    const CloseResult closed = receiver->Close();
    EXPECT_LT(SecondsSince(began), 1.2) << "closing waited past its bound";
    EXPECT_EQ(closed.handOver, ListHandOver::applicationFormFailed);
    EXPECT_EQ(closed.published.failure.step, Step::waitForPublication);
    EXPECT_EQ(closed.published.failure.error, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    for (int wait = 0; wait < 300 && CallsSoFar("CommitList") < 1; ++wait) {
        Sleep(10);
    }
    Sleep(300);
    EXPECT_EQ(CallsSoFar("BeginList"), 1u) << "a second list went up beside the one the shell was busy with";
    TakeUntil(*receiver, 1, 0.3);
    EXPECT_TRUE(seen.arrived.empty()) << "a notice after Close";
}

// --- Second starts ---------------------------------------------------------------------------------

constexpr wchar_t senderVariable[] = L"JUMPTASK_TEST_DELIVERY_SENDER";

// A start that hands itself over, or a sender of raw records, as this program started again.
std::unique_ptr<Started> StartSender(const std::wstring& id, const std::wstring& what) {
    SetEnvironmentVariableW(senderVariable, (what + L" " + id).c_str());
    const std::wstring program = ThisProgram();
    auto sender = std::make_unique<Started>(program, L"\"" + program + L"\" --gtest_filter=SecondStartSender.*");
    SetEnvironmentVariableW(senderVariable, nullptr);
    return sender;
}

// What a start's outcome is when it exits.
DWORD ExitOf(SecondStartOutcome outcome) {
    return 100u + static_cast<DWORD>(outcome);
}

// The receiver's part of a second start, whichever way it delivers: taken over (a callback that says
// yes, a take) or declined (a callback that says no, a queue that takes no second starts), the start
// told so in either case, its whole command line handed on when taken.
TEST_P(ReceiverDelivery, SecondStartsAreTakenOverOrDeclined) {
    const struct {
        const char* what;
        bool accepted;
        SecondStartOutcome outcome;
    } cases[] = {
        {"taken over", true, SecondStartOutcome::handedOver},
        {"declined", false, SecondStartOutcome::declined},
    };
    for (const auto& row : cases) {
        seen = {};
        seen.acceptSecondStarts = row.accepted;
        ReceiverOptions options = Options(nullptr);
        options.queueSecondStarts = GetParam() == Delivery::queue && row.accepted;
        const auto receiver = Make(options);
        const std::unique_ptr<Started> start = StartSender(id, L"start");
        ASSERT_TRUE(start->Running()) << row.what;
        DWORD exit = STILL_ACTIVE;
        TakeWhile(
            *receiver, [&] { return (exit = start->Exit(0)) == STILL_ACTIVE; }, 30);
        EXPECT_EQ(exit, ExitOf(row.outcome)) << row.what;
        const bool handedOn = GetParam() == Delivery::callback || row.accepted;
        ASSERT_EQ(seen.arrived.size(), handedOn ? 1u : 0u) << row.what;
        if (handedOn) {
            EXPECT_EQ(seen.arrived[0].kind, ReceivedKind::secondStart) << row.what;
            EXPECT_EQ(seen.arrived[0].arguments,
                      (std::vector<std::wstring>{L"app.exe", L"r\u00E9sum\u00E9.txt", L"--new"}))
                << row.what;
        }
    }
}

// A flood of records, each a start's (of another process, as it says): at most
// maximumWaitingSecondStarts wait at once, whichever way the receiver delivers (each holds up to about
// 192 KiB); the rest are refused, and run by themselves. Those taken are handed on, in order, before the
// task that came after them.
TEST_P(ReceiverDelivery, AtMostTheBoundOfSecondStartsWait) {
    const auto receiver = Make(Options(nullptr));
    const TextView arguments[] = {u"app.exe", u"flood.txt"};
    const std::optional<std::vector<std::byte>> record =
        WriteSecondStartRecord(arguments, u"C:\\", {}, GetCurrentProcessId() + 4);
    ASSERT_TRUE(record.has_value());
    std::size_t queued = 0;
    LRESULT last = -1;
    std::thread flood{[&] {
        for (std::size_t index = 0; index <= maximumWaitingSecondStarts; ++index) {
            COPYDATASTRUCT data{};
            data.dwData = SecondStartMessage();
            data.cbData = static_cast<DWORD>(record->size());
            data.lpData = const_cast<std::byte*>(record->data());
            // wParam: the moment the start stops waiting for the answer, well ahead.
            const DWORD answerBy = GetTickCount() + 10000;
            last = SendMessageW(
                receiver->Window(), WM_COPYDATA, static_cast<WPARAM>(answerBy), reinterpret_cast<LPARAM>(&data));
            queued += static_cast<std::uint32_t>(last) > secondStartClosing ? 1u : 0u; // a ticket
        }
    }};
    flood.join();
    EXPECT_EQ(queued, maximumWaitingSecondStarts) << "how many the receiver queued";
    EXPECT_EQ(last, static_cast<LRESULT>(secondStartRefused)) << "the one past the bound";
    EXPECT_EQ(receiver->Status().waitingTasks, maximumWaitingSecondStarts);
    ASSERT_EQ(SendTask(receiver->Window(), 9), TRUE) << "tasks are still taken";
    TakeWhile(
        *receiver, [&] { return TasksTaken().empty(); }, 30);
    ASSERT_EQ(seen.arrived.size(), maximumWaitingSecondStarts + 1);
    for (std::size_t index = 0; index < maximumWaitingSecondStarts; ++index) {
        EXPECT_EQ(seen.arrived[index].kind, ReceivedKind::secondStart) << index;
    }
    EXPECT_EQ(TasksTaken(), (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(receiver->Status().waitingTasks, 0u);
}

// The sender: started by the tests above with the variable set to "start ID": a second start of the
// application that hands itself over to the receiver of ID, exiting with 100 + its outcome.
TEST(SecondStartSender, Sends) {
    wchar_t variable[256] = {};
    if (GetEnvironmentVariableW(senderVariable, variable, 256) == 0) {
        GTEST_SKIP() << "started by the second-start tests of the receiver";
    }
    const std::wstring words = variable;
    const std::wstring target = words.substr(words.find(L' ') + 1);
    StartupOptions options;
    options.commandLine = L"app.exe r\u00E9sum\u00E9.txt --new";
    options.waitMilliseconds = 10000;
    const StartupResult startup = HandOverStartup(target.c_str(), options);
    std::exit(static_cast<int>(ExitOf(startup.secondStartOutcome)));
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
        const Launch launch =
            LaunchAndWait(sender, L"\"" + sender + L"\" procedure " + HexHandle(window) + L" " + address);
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
