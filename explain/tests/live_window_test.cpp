// The Windows build's look at a window, at windows of this test's own: each kind, one that is gone,
// one whose thread is hung; and the explainer program showing it.
#include "explain/live_window.h"
#include "tests/support/launch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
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

// A thread that made a window and then looks at no message for seconds is hung; the look says so at
// once, without waiting for it.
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
    for (int wait = 0; wait < 100 && answers != false; ++wait) {
        Sleep(100);
        const LARGE_INTEGER began = Now();
        answers = InspectWindow(ValueOf(window)).answers;
        slowest = std::max(slowest, SecondsSince(began));
    }
    SetEvent(release);
    hung.join();
    CloseHandle(made);
    CloseHandle(release);
    EXPECT_EQ(answers, false) << "not taken for hung within ten seconds";
    EXPECT_LT(slowest, 1.0) << "the look waited for the hung thread";
}

std::string Contents(const std::wstring& path) {
    std::ifstream in{path.c_str()};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ExplainProgram, ShowsTheWindowNow) {
    const std::wstring explainer = BesideThisProgram(L"jumptask-explain.exe");
    const HWND window = MakeWindow(HWND_MESSAGE, 0);
    // This thread looks at its messages, so that the platform does not take it for hung.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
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
    EXPECT_NE(report.find("finding:     the relay reaches this window"), std::string::npos) << report;

    DestroyWindow(window);
    {
        const Started run{explainer, L"\"" + explainer + L"\" --json " + argument, output};
        EXPECT_EQ(run.Exit(), 0u) << "the exit status is the decoding's";
    }
    EXPECT_NE(Contents(output).find(R"("window_checked":true,"window_exists":false,)"), std::string::npos)
        << Contents(output);
    EXPECT_NE(Contents(output).find(R"("window_finding":"no such window")"), std::string::npos);
}

} // namespace
} // namespace jumptask::testing
