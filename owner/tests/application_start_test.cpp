// The start of a single-instance application in one object: the task a click started while it was
// closed reaches the same handler, after the object exists and ahead of what comes next, through a
// callback or a queue; the process's AppUserModelID and the instance mark; what could not be set up;
// a start handed over by this program started again; and the message loop that runs only what is
// this thread's.
#include "jumptask/application.h"
#include "jumptask/handles.h"
#include "tests/support/imports.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace jumptask {

// A delivery's name in a case's name.
void PrintTo(Delivery delivery, std::ostream* out) {
    *out << (delivery == Delivery::callback ? "callback" : "queue");
}

} // namespace jumptask

namespace jumptask::testing {
namespace {

// An AppUserModelID of the running test's own: cases may run at once, each in a process of its own.
std::wstring IdOfThisTest() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::wstring id = L"JumpTaskRelay.Test.Application.";
    for (const char* name : {test->test_suite_name(), test->name()}) {
        for (const char* letter = name; *letter != '\0'; ++letter) {
            id += std::isalnum(static_cast<unsigned char>(*letter)) != 0 ? static_cast<wchar_t>(*letter) : L'.';
        }
        id += L'.';
    }
    return id.substr(0, 128);
}

// What reached the handlers, in order: a task's number, or 0 for a second start.
struct Seen {
    std::vector<std::uint32_t> items;
    std::vector<std::vector<std::wstring>> secondStarts;
};

void SeeTask(std::uint32_t task, void* context) noexcept {
    static_cast<Seen*>(context)->items.push_back(task);
}

bool SeeSecondStart(const SecondStart& start, void* context) noexcept {
    auto& seen = *static_cast<Seen*>(context);
    seen.items.push_back(0);
    seen.secondStarts.emplace_back(start.arguments.begin(), start.arguments.end());
    return true;
}

// Runs this thread's messages until `done` holds, for up to 20 seconds.
template <typename Done> bool PumpUntil(Done done) {
    const LARGE_INTEGER began = Now();
    while (!done() && SecondsSince(began) < 20) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
    }
    return done();
}

// Runs this thread's messages for `milliseconds`, for what must not arrive.
void PumpFor(DWORD milliseconds) {
    const LARGE_INTEGER began = Now();
    PumpUntil([&] { return SecondsSince(began) * 1000 >= milliseconds; });
}

// The relay's message, as the relay sends it.
bool SendTask(HWND window, std::uint32_t task) {
    COPYDATASTRUCT record{};
    record.dwData = task;
    DWORD_PTR reply = 0;
    return SendMessageTimeoutW(
               window, WM_COPYDATA, JumpTaskMessage(), reinterpret_cast<LPARAM>(&record), SMTO_BLOCK, 5000, &reply) !=
               0 &&
           reply == TRUE;
}

// The IDs the program gives its process (SetCurrentProcessExplicitAppUserModelID, recorded through
// its import: Wine's GetCurrentProcessExplicitAppUserModelID tells nothing), and whether the receiver's
// window existed by then.
struct ProcessIds {
    std::vector<std::wstring> set;
    bool afterTheReceiver = false;
    std::wstring receiverTitle;
};
ProcessIds processIds;
HRESULT(WINAPI* platformSetId)(PCWSTR) = nullptr;

HRESULT WINAPI RecordingSetId(PCWSTR id) {
    processIds.set.emplace_back(id != nullptr ? id : L"(null)");
    processIds.afterTheReceiver =
        processIds.afterTheReceiver ||
        FindWindowExW(HWND_MESSAGE, nullptr, L"jumptask.receiver", processIds.receiverTitle.c_str()) != nullptr;
    return platformSetId(id);
}

// Records the IDs set while it lives, for the ID `id`'s receiver.
class RecordingProcessIds {
public:
    explicit RecordingProcessIds(const std::wstring& id) {
        processIds = {};
        processIds.receiverTitle = L"jumptask.instance." + id;
        platformSetId = ReplaceImport("shell32.dll", "SetCurrentProcessExplicitAppUserModelID", &RecordingSetId);
    }
    ~RecordingProcessIds() { ReplaceImport("shell32.dll", "SetCurrentProcessExplicitAppUserModelID", platformSetId); }
    RecordingProcessIds(const RecordingProcessIds&) = delete;
    RecordingProcessIds& operator=(const RecordingProcessIds&) = delete;
};

// --- The start's task -----------------------------------------------------------------------------

struct StartCase {
    const wchar_t* commandLine;
    StartupAction action;
    StartupTaskFault fault;
    std::vector<std::uint32_t> first; // what the handlers get before the task sent afterwards
};

void PrintTo(const StartCase& row, std::ostream* out) {
    for (const wchar_t* letter = row.commandLine; *letter != L'\0'; ++letter) {
        *out << static_cast<char>(*letter < 0x80 ? *letter : '?');
    }
}

constexpr std::uint32_t sentAfterwards = 900;

class StartsTheApplication : public ::testing::TestWithParam<std::tuple<StartCase, Delivery>> {};

// The start's task is handed to the handler (or the queue) once the object exists, never inside it,
// and ahead of a task that the relay brings next; a start without one, or with a malformed one, gets
// nothing of its own.
TEST_P(StartsTheApplication, ItsTaskFirstAndThroughTheSameHandler) {
    const auto& [row, delivery] = GetParam();
    const std::wstring id = IdOfThisTest();
    Seen seen;
    ReceiverOptions receiving{.appUserModelId = id.c_str(), .delivery = delivery};
    if (delivery == Delivery::callback) {
        receiving.taskCallback = SeeTask;
        receiving.secondStartCallback = SeeSecondStart;
        receiving.context = &seen;
    } else {
        receiving.queueSecondStarts = true;
    }
    Application application{{.receiver = receiving, .startup = {.commandLine = row.commandLine}}};
    EXPECT_FALSE(application.HandedOver());
    EXPECT_TRUE(Succeeded(application.SetupFailure())) << StepName(application.SetupFailure().step);
    EXPECT_EQ(application.Startup().action, row.action);
    EXPECT_EQ(application.Startup().fault, row.fault);
    EXPECT_TRUE(application.Startup().mark.Held());
    EXPECT_TRUE(seen.items.empty()) << "a handler ran inside the constructor";

    std::vector<std::uint32_t> expected = row.first;
    expected.push_back(sentAfterwards);
    ASSERT_NE(application.Receiver(), nullptr);
    ASSERT_TRUE(SendTask(application.Receiver()->Window(), sentAfterwards));
    if (delivery == Delivery::callback) {
        EXPECT_TRUE(PumpUntil([&] { return seen.items.size() >= expected.size(); }));
    } else {
        Received item;
        while (seen.items.size() < expected.size() &&
               application.Receiver()->Wait(20000, item) == TakeResult::received) {
            seen.items.push_back(item.kind == ReceivedKind::task ? item.taskNumber : 0);
        }
        EXPECT_EQ(application.Receiver()->Take(item), TakeResult::noneWaiting) << "more than was sent";
    }
    EXPECT_EQ(seen.items, expected);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines,
    StartsTheApplication,
    ::testing::Combine(
        ::testing::Values(
            StartCase{L"app.exe", StartupAction::run, StartupTaskFault::none, {}},
            StartCase{L"app.exe \"C:\\My Files\\notes.txt\"", StartupAction::run, StartupTaskFault::none, {}},
            StartCase{L"app.exe --jump-task=7", StartupAction::runTask, StartupTaskFault::none, {7}},
            StartCase{L"app.exe --jump-task=0", StartupAction::runTask, StartupTaskFault::none, {0}},
            StartCase{L"app.exe file.txt --jump-task=4294967294",
                      StartupAction::runTask,
                      StartupTaskFault::none,
                      {4294967294u}},
            StartCase{L"app.exe --jump-task=seven", StartupAction::malformedTask, StartupTaskFault::notANumber, {}},
            StartCase{L"app.exe --jump-task=1 --jump-task=2",
                      StartupAction::malformedTask,
                      StartupTaskFault::severalTasks,
                      {}}),
        ::testing::Values(Delivery::callback, Delivery::queue)));

// --- The process, the mark -------------------------------------------------------------------------

// The taskbar shows the list on the windows of processes with its ID: the object gives the process
// the receiver's, before any window of its own.
TEST(Application, GivesTheProcessItsAppUserModelIdFirst) {
    const std::wstring id = IdOfThisTest();
    const RecordingProcessIds recording{id};
    Seen seen;
    const Application application{
        {.receiver = {
             .appUserModelId = id.c_str(), .delivery = Delivery::callback, .taskCallback = SeeTask, .context = &seen}}};
    ASSERT_TRUE(Succeeded(application.SetupFailure())) << StepName(application.SetupFailure().step);
    EXPECT_EQ(processIds.set, std::vector<std::wstring>{id});
    EXPECT_FALSE(processIds.afterTheReceiver) << "set once the receiver's window existed";
}

// The mark stays while the object lives, so that a start finds the instance while its receiver is
// being made, and goes with it.
TEST(Application, KeepsTheInstanceMarkForItsLife) {
    const std::wstring id = IdOfThisTest();
    Seen seen;
    {
        const Application application{{.receiver = {.appUserModelId = id.c_str(),
                                                    .delivery = Delivery::callback,
                                                    .taskCallback = SeeTask,
                                                    .context = &seen}}};
        ASSERT_TRUE(application.Startup().mark.Held());
        EXPECT_TRUE(InstanceMark{id.c_str()}.OthersRunning());
    }
    EXPECT_FALSE(InstanceMark{id.c_str()}.OthersRunning()) << "the mark outlived the object";
}

// --- What could not be set up ---------------------------------------------------------------------

struct SetupCase {
    const char* what;
    const wchar_t* id;    // null: the test's own
    bool otherReceiver;   // a receiver of this process exists already
    const JumpList* list; // given to the receiver
    Step step;            // SetupFailure()'s
    HRESULT error;        // and its HRESULT
    bool receiving;       // the receiver started all the same
    bool taskDelivered;   // the start's task reached the handler
};

void PrintTo(const SetupCase& row, std::ostream* out) {
    *out << row.what;
}

const JumpItem untitled[] = {{.taskNumber = 3}};
const JumpList refusedList{.tasks = untitled};
const std::wstring longId(129, L'x');

class SetsUpWhatItCan : public ::testing::TestWithParam<SetupCase> {};

// The first thing that went wrong is told; the application runs all the same, receiving where it can,
// and a start's task it could not hand to the receiver is not run behind the application's back.
TEST_P(SetsUpWhatItCan, AndSaysTheFirstThingThatWentWrong) {
    const SetupCase& row = GetParam();
    const std::wstring id = IdOfThisTest();
    Seen seen;
    Seen other;
    std::optional<JumpTaskReceiver> first;
    if (row.otherReceiver) {
        first.emplace(ReceiverOptions{.appUserModelId = L"JumpTaskRelay.Test.Application.Other",
                                      .delivery = Delivery::callback,
                                      .taskCallback = SeeTask,
                                      .context = &other});
        ASSERT_NE(first->Window(), nullptr);
    }
    Application application{{.receiver = {.appUserModelId = row.id != nullptr ? row.id : id.c_str(),
                                          .list = row.list,
                                          .delivery = Delivery::callback,
                                          .taskCallback = SeeTask,
                                          .context = &seen},
                             .startup = {.commandLine = L"app.exe --jump-task=5"}}};
    EXPECT_FALSE(application.HandedOver());
    EXPECT_EQ(application.SetupFailure().step, row.step) << StepName(application.SetupFailure().step);
    EXPECT_EQ(application.SetupFailure().error, row.error);
    EXPECT_EQ(application.Startup().taskNumber, 5u) << "the task is still named";
    ASSERT_NE(application.Receiver(), nullptr);
    EXPECT_EQ(application.Receiver()->Window() != nullptr, row.receiving);
    if (row.taskDelivered) {
        EXPECT_TRUE(PumpUntil([&] { return !seen.items.empty(); }));
    } else {
        PumpFor(300);
    }
    EXPECT_EQ(seen.items, row.taskDelivered ? std::vector<std::uint32_t>{5} : std::vector<std::uint32_t>{});
    EXPECT_TRUE(other.items.empty()) << "the task went to another receiver";
}

INSTANTIATE_TEST_SUITE_P(
    Failures,
    SetsUpWhatItCan,
    ::testing::Values(
        SetupCase{"a receiver of this process exists",
                  nullptr,
                  true,
                  nullptr,
                  Step::alreadyInProcess,
                  HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS),
                  false,
                  false},
        // Made again without the list: the application stays single-instance and gets its task.
        SetupCase{
            "a list the receiver refuses", nullptr, false, &refusedList, Step::setTitle, E_INVALIDARG, true, true},
        SetupCase{"an empty ID", L"", false, nullptr, Step::handOver, E_INVALIDARG, false, false},
        SetupCase{
            "an ID of 129 characters", longId.c_str(), false, nullptr, Step::handOver, E_INVALIDARG, false, false}));

// With no ID at all nothing is marked, set or received, and nothing fails but the start's own check.
TEST(Application, WithoutAnIdSetsUpNothing) {
    Seen seen;
    const RecordingProcessIds recording{L""};
    const Application application{
        {.receiver = {.delivery = Delivery::callback, .taskCallback = SeeTask, .context = &seen}}};
    EXPECT_FALSE(application.HandedOver());
    EXPECT_EQ(application.SetupFailure().step, Step::handOver);
    EXPECT_EQ(application.SetupFailure().error, E_INVALIDARG);
    EXPECT_FALSE(application.Startup().mark.Held());
    EXPECT_TRUE(processIds.set.empty()) << "an ID was set";
}

// --- A start handed over --------------------------------------------------------------------------

constexpr wchar_t startVariable[] = L"JUMPTASK_TEST_APPLICATION_START";

// This program started again by the test below, with the variable set to "<ID>|<command line>": it
// starts the application as its second start would, and exits with 100 + the action, 200 when it
// did more than hand over (a receiver, or the process's ID set).
TEST(ApplicationSecondStart, HandsOver) {
    wchar_t value[1024] = {};
    if (GetEnvironmentVariableW(startVariable, value, 1024) == 0) {
        GTEST_SKIP() << "started by Application.HandsASecondStartOverAndEndsIt";
    }
    const std::wstring both = value;
    const std::wstring id = both.substr(0, both.find(L'|'));
    const std::wstring commandLine = both.substr(both.find(L'|') + 1);
    Seen seen;
    const RecordingProcessIds recording{id};
    Application application{{.receiver = {.appUserModelId = id.c_str(),
                                          .delivery = Delivery::callback,
                                          .taskCallback = SeeTask,
                                          .context = &seen},
                             .startup = {.commandLine = commandLine.c_str()}}};
    const bool more = application.Receiver() != nullptr || !processIds.set.empty() || application.Startup().mark.Held();
    std::exit(application.HandedOver() && more ? 200 : 100 + static_cast<int>(application.Startup().action));
}

struct HandOverCase {
    const wchar_t* commandLine;
    std::vector<std::uint32_t> items;      // what the running instance's handlers get
    std::vector<std::wstring> secondStart; // the second start's arguments, when it gets one
};

void PrintTo(const HandOverCase& row, std::ostream* out) {
    PrintTo(StartCase{row.commandLine, {}, {}, {}}, out);
}

class HandsOver : public ::testing::TestWithParam<HandOverCase> {};

// A start while the application runs, with a task or with files, goes to the running instance's
// handlers and says "end this process", having set up nothing of its own.
TEST_P(HandsOver, ASecondStartAndEndsIt) {
    const HandOverCase& row = GetParam();
    const std::wstring id = IdOfThisTest();
    Seen seen;
    Application application{{.receiver = {.appUserModelId = id.c_str(),
                                          .delivery = Delivery::callback,
                                          .taskCallback = SeeTask,
                                          .secondStartCallback = SeeSecondStart,
                                          .context = &seen}}};
    ASSERT_TRUE(Succeeded(application.SetupFailure())) << StepName(application.SetupFailure().step);

    SetEnvironmentVariableW(startVariable, (id + L"|" + row.commandLine).c_str());
    const std::wstring program = ThisProgram();
    const Started second{program, L"\"" + program + L"\" --gtest_filter=ApplicationSecondStart.*"};
    SetEnvironmentVariableW(startVariable, nullptr);
    ASSERT_TRUE(second.Running());
    DWORD exit = STILL_ACTIVE;
    PumpUntil([&] { return (exit = second.Exit(0)) != STILL_ACTIVE; });
    EXPECT_EQ(exit, 100u + static_cast<DWORD>(StartupAction::handedOver));
    EXPECT_TRUE(PumpUntil([&] { return seen.items.size() >= row.items.size(); }));
    EXPECT_EQ(seen.items, row.items);
    if (!row.secondStart.empty()) {
        ASSERT_EQ(seen.secondStarts.size(), 1u);
        EXPECT_EQ(seen.secondStarts[0], row.secondStart);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts,
    HandsOver,
    ::testing::Values(HandOverCase{L"app.exe --jump-task=42", {42}, {}},
                      HandOverCase{L"app.exe \"C:\\My Files\\r\u00E9sum\u00E9.txt\" --new-window",
                                   {0},
                                   {L"app.exe", L"C:\\My Files\\r\u00E9sum\u00E9.txt", L"--new-window"}},
                      HandOverCase{L"app.exe", {0}, {L"app.exe"}},
                      // No task, whatever it says: the running instance has the command line as it is.
                      HandOverCase{L"app.exe --jump-task=seven", {0}, {L"app.exe", L"--jump-task=seven"}}));

// --- The message loop -----------------------------------------------------------------------------

struct LoopState {
    std::vector<UINT> windowGot; // the window procedure's messages of interest
    int procedureRuns = 0;       // the procedure a timer message named
};
LoopState loop;

void CALLBACK NamedProcedure(HWND, UINT, UINT_PTR, DWORD) {
    ++loop.procedureRuns;
}

// The timer that ends each case's loop, after what the case posted.
constexpr UINT_PTR quitTimer = 4;

LRESULT CALLBACK LoopWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == quitTimer) {
        KillTimer(window, quitTimer);
        PostQuitMessage(17);
        return 0;
    }
    if (message == WM_TIMER || message == WM_APP + 5) {
        loop.windowGot.push_back(message);
        if (message == WM_TIMER && wParam == 3) {
            KillTimer(window, 3);
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct LoopCase {
    const char* what;
    void (*post)(HWND window); // what arrives before the WM_QUIT
    std::vector<UINT> windowGets;
};

void PrintTo(const LoopCase& row, std::ostream* out) {
    *out << row.what;
}

const auto procedure = reinterpret_cast<LPARAM>(&NamedProcedure);
constexpr UINT systemTimer = 0x0118; // WM_SYSTIMER

class RunsTheMessageLoop : public ::testing::TestWithParam<LoopCase> {};

// What another program may post is run only when it is a window's: no procedure a timer message names,
// nothing for the thread itself; and a WM_QUIT ends the loop with its code.
TEST_P(RunsTheMessageLoop, DispatchingOnlyWhatIsTheThreadsWindows) {
    const LoopCase& row = GetParam();
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = LoopWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"jumptask.test.loop";
    RegisterClassExW(&windowClass);
    const UniqueWindow owned{CreateWindowExW(
        0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr)};
    const HWND window = owned.get();
    ASSERT_NE(window, nullptr);
    loop = {};
    row.post(window);
    // After what the row posted (a timer's message comes when the queue is otherwise empty).
    SetTimer(window, quitTimer, 50, nullptr);
    EXPECT_EQ(RunMessageLoop(), 17);
    EXPECT_EQ(loop.windowGot, row.windowGets);
    EXPECT_EQ(loop.procedureRuns, 0) << "the loop ran the procedure a posted message named";
}

INSTANTIATE_TEST_SUITE_P(
    Messages,
    RunsTheMessageLoop,
    ::testing::Values(
        LoopCase{"a window's message", [](HWND window) { PostMessageW(window, WM_APP + 5, 0, 0); }, {WM_APP + 5}},
        LoopCase{"WM_TIMER naming a procedure, to the thread",
                 [](HWND) { PostThreadMessageW(GetCurrentThreadId(), WM_TIMER, 1, procedure); },
                 {}},
        LoopCase{"WM_TIMER naming a procedure, to a window",
                 [](HWND window) { PostMessageW(window, WM_TIMER, 1, procedure); },
                 {}},
        LoopCase{"WM_SYSTIMER naming a procedure, to a window",
                 [](HWND window) { PostMessageW(window, systemTimer, 1, procedure); },
                 {}},
        LoopCase{"WM_TIMER naming no procedure, to a window",
                 [](HWND window) { PostMessageW(window, WM_TIMER, 1, 0); },
                 {WM_TIMER}},
        LoopCase{"a window's own timer", [](HWND window) { SetTimer(window, 3, 1, nullptr); }, {WM_TIMER}}));

// A WM_COPYDATA of 8 MiB from another program (after which Wine's GetMessageW fails) ends nothing: the
// loop goes on to its WM_QUIT.
TEST(RunMessageLoop, GoesOnAfterAHugeMessageFromAnotherProgram) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = LoopWindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"jumptask.test.loop";
    RegisterClassExW(&windowClass);
    const UniqueWindow window{CreateWindowExW(
        0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr)};
    ASSERT_TRUE(window);
    loop = {};
    const std::wstring sender = BesideThisProgram(L"jumptask_foreign_sender.exe");
    const Started flood{sender, L"\"" + sender + L"\" copydata " + HexHandle(window.get()) + L" 8388608"};
    ASSERT_TRUE(flood.Running());
    SetTimer(window.get(), quitTimer, 3000, nullptr);
    EXPECT_EQ(RunMessageLoop(), 17) << "the loop ended before its WM_QUIT";
    EXPECT_EQ(flood.Exit(), 0u) << "the message was not sent";
}

// What the loop guards against: the platform's dispatch runs the procedure a posted WM_TIMER names.
TEST(RunMessageLoop, GuardsAgainstWhatDispatchingWouldRun) {
    loop = {};
    MSG message{};
    message.message = WM_TIMER;
    message.wParam = 1;
    message.lParam = procedure;
    DispatchMessageW(&message);
    EXPECT_EQ(loop.procedureRuns, 1) << "the platform's DispatchMessageW no longer runs it: the rows above prove less";
}

} // namespace
} // namespace jumptask::testing
