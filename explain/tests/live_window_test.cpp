// The Windows build's look at a window, at windows of this test's own: each kind, one that is gone,
// one whose thread is hung, one whose thread has just stopped, receivers that answer the receiver
// query; and the explainer program showing it.
#include "explain/live_window.h"
#include "jumptask/protocol.h"
#include "tests/support/launch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace jumptask::testing {
namespace {

std::u16string Wide(const std::wstring& text) {
    return {text.begin(), text.end()};
}

std::uint32_t ValueOf(HWND window) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

HWND MakeWindow(HWND parent, DWORD style) {
    return CreateWindowExW(0, L"STATIC", L"", style, 0, 0, 10, 10, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// What a fake receiver answers to each question of the receiver query.
struct ReceiverAnswers {
    DWORD_PTR version;
    DWORD_PTR waitingTasks;
    DWORD_PTR oldestWaitMilliseconds;
    DWORD_PTR delivery = 0; // 0: a receiver that does not say
};

// A message-only window on a thread of its own, which runs its message loop until the object ends,
// except when told to stop. With answers, it answers the receiver query as a receiver of the owner's
// library would; without, it is a plain STATIC window.
class ThreadWindow {
public:
    explicit ThreadWindow(const ReceiverAnswers* answers = nullptr)
        : ready{CreateEventW(nullptr, TRUE, FALSE, nullptr)}, thread{[this, answers] {
              Run(answers);
          }} {
        WaitForSingleObject(ready, INFINITE);
    }
    ~ThreadWindow() {
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        thread.join();
        CloseHandle(ready);
    }
    ThreadWindow(const ThreadWindow&) = delete;
    ThreadWindow& operator=(const ThreadWindow&) = delete;

    HWND Window() const { return window; }

    // From when this returns, the thread looks at no message for `milliseconds`.
    void Stop(DWORD milliseconds) {
        ResetEvent(ready);
        PostThreadMessageW(threadId, stopMessage, milliseconds, 0);
        WaitForSingleObject(ready, INFINITE);
    }

private:
    static constexpr UINT stopMessage = WM_APP + 1;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        static const UINT query = RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(receiverQueryMessageName));
        const auto* answers = reinterpret_cast<const ReceiverAnswers*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == query && answers != nullptr) {
            switch (static_cast<ReceiverQuery>(wParam)) {
            case ReceiverQuery::version:
                return static_cast<LRESULT>(answers->version);
            case ReceiverQuery::waitingTasks:
                return static_cast<LRESULT>(answers->waitingTasks);
            case ReceiverQuery::oldestWaitMilliseconds:
                return static_cast<LRESULT>(answers->oldestWaitMilliseconds);
            case ReceiverQuery::delivery:
                return static_cast<LRESULT>(answers->delivery);
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void Run(const ReceiverAnswers* answers) {
        threadId = GetCurrentThreadId();
        const HINSTANCE module = GetModuleHandleW(nullptr);
        const wchar_t* className = L"STATIC";
        if (answers != nullptr) {
            WNDCLASSW receiverClass{};
            receiverClass.lpfnWndProc = &Procedure;
            receiverClass.hInstance = module;
            receiverClass.lpszClassName = L"jumptask.test.receiver";
            RegisterClassW(&receiverClass); // fails, harmlessly, when another window registered it
            className = receiverClass.lpszClassName;
        }
        window = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(answers));
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue, for PostThreadMessageW
        SetEvent(ready);
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.hwnd == nullptr && message.message == stopMessage) {
                SetEvent(ready);
                Sleep(static_cast<DWORD>(message.wParam));
            }
            DispatchMessageW(&message);
        }
        DestroyWindow(window);
    }

    HANDLE ready;
    HWND window = nullptr;
    DWORD threadId = 0;
    std::thread thread;
};

std::wstring ProgramName() {
    const std::wstring path = ThisProgram();
    return path.substr(path.find_last_of(L"\\/") + 1);
}

TEST(InspectWindow, TellsEachKindOfWindowAndItsOwner) {
    const HWND messageOnly = MakeWindow(HWND_MESSAGE, 0);
    const HWND topLevel = MakeWindow(nullptr, WS_POPUP);
    ASSERT_NE(topLevel, nullptr) << "no top-level window: is Wine's null graphics driver set?";
    const HWND child = MakeWindow(topLevel, WS_CHILD);
    const struct {
        const char* what;
        HWND window;
        WindowKind kind;
    } cases[] = {
        {"message-only", messageOnly, WindowKind::messageOnly},
        {"top-level", topLevel, WindowKind::topLevel},
        {"child", child, WindowKind::child},
    };
    for (const auto& row : cases) {
        const WindowCheck check = InspectWindow(ValueOf(row.window));
        EXPECT_TRUE(check.looked) << row.what;
        EXPECT_TRUE(check.exists) << row.what;
        EXPECT_EQ(check.processId, GetCurrentProcessId()) << row.what;
        EXPECT_EQ(check.executable, Wide(ProgramName())) << row.what;
        EXPECT_EQ(check.className, u"Static") << row.what;
        EXPECT_EQ(check.kind, row.kind) << row.what;
        EXPECT_EQ(check.answers, true) << row.what;
        // Whatever the platform says of this process, it says the same of the explainer: the same one.
        EXPECT_EQ(check.integrity, check.explainerIntegrity) << row.what;
    }
    DestroyWindow(child);
    DestroyWindow(topLevel);
    DestroyWindow(messageOnly);
    const WindowCheck gone = InspectWindow(ValueOf(messageOnly));
    EXPECT_TRUE(gone.looked);
    EXPECT_FALSE(gone.exists);
}

// A thread that made a window and then looks at no message for seconds is hung; the look says so
// within its short wait, and once the platform takes the thread for hung, at once: it does not spend
// its wait on a thread that will not answer.
TEST(InspectWindow, TellsAHungThreadWithoutWaitingForIt) {
    HWND window = nullptr;
    const HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread hung{[&] {
        window = MakeWindow(nullptr, WS_POPUP);
        SetEvent(made);
        WaitForSingleObject(release, 20000); // no message loop meanwhile
        DestroyWindow(window);
    }};
    WaitForSingleObject(made, INFINITE);
    std::optional<bool> answers;
    double slowest = 0;
    for (int wait = 0; wait < 100 && (answers != false || IsHungAppWindow(window) == FALSE); ++wait) {
        Sleep(100);
        const LARGE_INTEGER began = Now();
        answers = InspectWindow(ValueOf(window)).answers;
        slowest = std::max(slowest, SecondsSince(began));
    }
    const bool platformTakesItForHung = IsHungAppWindow(window) != FALSE;
    const LARGE_INTEGER began = Now();
    const std::optional<bool> answersWhenHung = InspectWindow(ValueOf(window)).answers;
    const double secondsWhenHung = SecondsSince(began);
    SetEvent(release);
    hung.join();
    CloseHandle(made);
    CloseHandle(release);
    EXPECT_EQ(answers, false) << "not taken for hung within ten seconds";
    EXPECT_LT(slowest, 1.0) << "the look waited for the hung thread";
    ASSERT_TRUE(platformTakesItForHung) << "the platform did not take the thread for hung within ten seconds";
    EXPECT_EQ(answersWhenHung, false);
    EXPECT_LT(secondsWhenHung, windowAnswerMilliseconds / 2000.0) << "the look waited for a thread taken for hung";
}

// A thread that ran its message loop and stopped a second ago, long before the platform takes it for
// hung: the look asks the window, and tells within its wait that the thread does not answer.
TEST(InspectWindow, TellsAThreadThatStoppedAMomentAgo) {
    ThreadWindow running;
    EXPECT_EQ(InspectWindow(ValueOf(running.Window())).answers, true) << "the thread runs its message loop";
    running.Stop(4000);
    Sleep(1000);
    const LARGE_INTEGER began = Now();
    const WindowCheck check = InspectWindow(ValueOf(running.Window()));
    const double seconds = SecondsSince(began);
    EXPECT_TRUE(check.exists);
    EXPECT_EQ(check.answers, false) << "a thread stopped for a second is taken to answer";
    EXPECT_FALSE(check.waitingTasks.has_value()) << "a window that does not answer is not asked more";
    EXPECT_LT(seconds, windowAnswerMilliseconds / 1000.0 + 0.5) << "the look waited longer than its bound";
    std::printf("a thread stopped for 1 s: told in %.3f s\n", seconds);
}

// A receiver of the owner's library answers the receiver query; any other window's answer is kept
// as none, and so is a count from a window that does not say it is a receiver of this version.
TEST(InspectWindow, ReadsWhatAReceiverAnswers) {
    const struct {
        const char* what;
        ReceiverAnswers answers;
        std::optional<std::uint32_t> waitingTasks;
        std::optional<std::uint32_t> oldestWaitMilliseconds;
        std::optional<Delivery> delivery = std::nullopt;
    } cases[] = {
        {"three tasks waiting", {receiverQueryVersion, 3, 12345}, 3u, 12345u},
        {"none waiting", {receiverQueryVersion, 0, 0}, 0u, 0u},
        {"counts beyond 32 bits read as the largest",
         {receiverQueryVersion, ~DWORD_PTR{0}, ~DWORD_PTR{0}},
         0xFFFF'FFFFu,
         0xFFFF'FFFFu},
        {"another version", {receiverQueryVersion + 1, 3, 12345, 2}, std::nullopt, std::nullopt},
        {"no version", {0, 3, 12345, 2}, std::nullopt, std::nullopt},
        {"by callback", {receiverQueryVersion, 1, 7, 1}, 1u, 7u, Delivery::callback},
        {"by queue", {receiverQueryVersion, 1, 7, 2}, 1u, 7u, Delivery::queue},
        {"a delivery no receiver has", {receiverQueryVersion, 1, 7, 3}, 1u, 7u},
    };
    for (const auto& row : cases) {
        ThreadWindow receiver{&row.answers};
        const WindowCheck check = InspectWindow(ValueOf(receiver.Window()));
        EXPECT_EQ(check.answers, true) << row.what;
        EXPECT_EQ(check.className, u"jumptask.test.receiver") << row.what;
        EXPECT_EQ(check.waitingTasks, row.waitingTasks) << row.what;
        EXPECT_EQ(check.oldestWaitMilliseconds, row.oldestWaitMilliseconds) << row.what;
        EXPECT_EQ(check.delivery, row.delivery) << row.what;
    }
    ThreadWindow plain;
    const WindowCheck check = InspectWindow(ValueOf(plain.Window()));
    EXPECT_EQ(check.answers, true);
    EXPECT_FALSE(check.waitingTasks.has_value()) << "a STATIC window answers 0 to the version";
    EXPECT_FALSE(check.oldestWaitMilliseconds.has_value());
}

// The integrity level read from the explainer's own token is one the platform names.
TEST(InspectWindow, ReadsTheExplainersIntegrityLevel) {
    ThreadWindow window;
    const WindowCheck check = InspectWindow(ValueOf(window.Window()));
    ASSERT_TRUE(check.explainerIntegrity.has_value()) << "no integrity level read from this process's token";
    const IntegrityLevel named = IntegrityLevelOf(*check.explainerIntegrity);
    std::printf(
        "this process's integrity level: 0x%04X, %s\n", static_cast<unsigned>(*check.explainerIntegrity), named.name);
    EXPECT_EQ(named.level, *check.explainerIntegrity) << "a level between two names";
    EXPECT_GE(*check.explainerIntegrity, 0x1000u);
    EXPECT_LE(*check.explainerIntegrity, 0x4000u);
}

std::string Contents(const std::wstring& path) {
    std::ifstream in{path.c_str()};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ExplainProgram, ShowsTheWindowNow) {
    const std::wstring explainer = BesideThisProgram(L"jumptask-explain.exe");
    // Its thread runs a message loop, so that it answers while this one waits for the explainer.
    auto owner = std::make_unique<ThreadWindow>();
    const HWND window = owner->Window();
    const std::wstring output = BesideThisProgram(L"explain-window.out");
    const std::wstring argument = L"-JMPTASK:7$" + HexHandle(window);
    {
        const Started run{explainer, L"\"" + explainer + L"\" " + argument, output};
        EXPECT_EQ(run.Exit(), 0u);
    }
    const std::string report = Contents(output);
    const std::string shown = "window now:  0x" + std::string(argument.end() - 8, argument.end()) +
                              " is a message-only window of class 'Static', in process " +
                              std::to_string(GetCurrentProcessId());
    EXPECT_NE(report.find(shown), std::string::npos) << report;
    EXPECT_NE(report.find("answers:     yes\n"), std::string::npos) << report;
    EXPECT_NE(report.find("finding:     the relay reaches this window"), std::string::npos) << report;

    owner.reset();
    {
        const Started run{explainer, L"\"" + explainer + L"\" --json " + argument, output};
        EXPECT_EQ(run.Exit(), 0u) << "the exit status is the decoding's";
    }
    EXPECT_NE(Contents(output).find(R"("window_checked":true,"window_exists":false,)"), std::string::npos)
        << Contents(output);
    EXPECT_NE(Contents(output).find(R"("window_finding":"no such window")"), std::string::npos);
}

// What the program makes of a receiver whose application has stopped, and of a window whose thread
// has stopped, in both reports.
TEST(ExplainProgram, NamesAStalledApplicationAndAStoppedThread) {
    const std::wstring explainer = BesideThisProgram(L"jumptask-explain.exe");
    const std::wstring output = BesideThisProgram(L"explain-stalled.out");
    const ReceiverAnswers answers{receiverQueryVersion, 2, 12000};
    ThreadWindow receiver{&answers};
    const std::wstring argument = L"-JMPTASK:7$" + HexHandle(receiver.Window());
    {
        const Started run{explainer, L"\"" + explainer + L"\" " + argument, output};
        EXPECT_EQ(run.Exit(), 0u);
    }
    const std::string report = Contents(output);
    EXPECT_NE(report.find("receiver:    2 tasks wait for the application, the oldest for 12000 ms\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("finding:     the application's thread has not run its message loop for 12 s: 2 tasks"),
              std::string::npos)
        << report;
    {
        const Started run{explainer, L"\"" + explainer + L"\" --json " + argument, output};
        EXPECT_EQ(run.Exit(), 0u);
    }
    EXPECT_NE(Contents(output).find(R"("window_answers":true,"window_waiting_tasks":2,)"
                                    R"("window_oldest_wait_milliseconds":12000,)"),
              std::string::npos)
        << Contents(output);
    EXPECT_NE(Contents(output).find(R"("window_finding":"stalled application")"), std::string::npos);

    receiver.Stop(6000);
    {
        const Started run{explainer, L"\"" + explainer + L"\" --json " + argument, output};
        EXPECT_EQ(run.Exit(), 0u);
    }
    EXPECT_NE(Contents(output).find(R"("window_answers":false,"window_waiting_tasks":null,)"
                                    R"("window_oldest_wait_milliseconds":null,)"),
              std::string::npos)
        << Contents(output);
    EXPECT_NE(Contents(output).find(R"("window_finding":"hung")"), std::string::npos);
}

// A receiver that says it delivers by queue: the program names the queue nobody takes from as the
// cause, in both reports.
TEST(ExplainProgram, NamesAQueueThatNothingTakesFrom) {
    const std::wstring explainer = BesideThisProgram(L"jumptask-explain.exe");
    const std::wstring output = BesideThisProgram(L"explain-queue.out");
    const ReceiverAnswers answers{receiverQueryVersion, 1, 7000, static_cast<DWORD_PTR>(Delivery::queue)};
    ThreadWindow receiver{&answers};
    const std::wstring argument = L"-JMPTASK:7$" + HexHandle(receiver.Window());
    {
        const Started run{explainer, L"\"" + explainer + L"\" " + argument, output};
        EXPECT_EQ(run.Exit(), 0u);
    }
    const std::string report = Contents(output);
    EXPECT_NE(report.find("finding:     nothing has taken from the receiver's queue for 7 s: 1 task waits in it"),
              std::string::npos)
        << report;
    {
        const Started run{explainer, L"\"" + explainer + L"\" --json " + argument, output};
        EXPECT_EQ(run.Exit(), 0u);
    }
    EXPECT_NE(Contents(output).find(R"("window_oldest_wait_milliseconds":7000,"window_delivery":"queue",)"),
              std::string::npos)
        << Contents(output);
}

} // namespace
} // namespace jumptask::testing
