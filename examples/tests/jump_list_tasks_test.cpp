// The windowed example, run: a task through the relay shows in its window's title; started again it
// hands the start over and ends, with a task too, but for --new-process, which it declines and which
// then runs as an instance of its own.
#include "jumptask/owner.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <string>

namespace jumptask::testing {
namespace {

const std::wstring example = BesideThisProgram(L"jumptask-jump-list-example.exe");
const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");

struct Search {
    DWORD process = 0;
    HWND found = nullptr;
};

BOOL CALLBACK LookAt(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner == search.process && std::wstring(name) == L"jumptask.example") {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// The example's main window in the process `process`, once it exists (for up to ten seconds).
HWND MainWindowOf(DWORD process) {
    Search search{process};
    for (int wait = 0; wait < 500 && search.found == nullptr; ++wait) {
        EnumWindows(LookAt, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            Sleep(20);
        }
    }
    return search.found;
}

std::wstring Title(HWND window) {
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    return title;
}

// Waits up to ten seconds for the title to begin with `start`; gives the title it has then.
std::wstring TitleOnceItBegins(HWND window, const std::wstring& start) {
    for (int wait = 0; wait < 500 && Title(window).rfind(start, 0) != 0; ++wait) {
        Sleep(20);
    }
    return Title(window);
}

HWND ReceiverWindowOf(DWORD process) {
    for (int wait = 0; wait < 500; ++wait) {
        for (HWND window = nullptr;
             (window = FindWindowExW(
                  HWND_MESSAGE, window, L"jumptask.receiver", L"jumptask.instance.JumpTaskRelay.Example")) !=
             nullptr;) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == process) {
                return window;
            }
        }
        Sleep(20);
    }
    return nullptr;
}

TEST(JumpListExample, ShowsTasksAndKeepsOneInstanceButForNewProcess) {
    const Started first{example, L"\"" + example + L"\""};
    ASSERT_TRUE(first.Running());
    const HWND window = MainWindowOf(first.Id());
    ASSERT_NE(window, nullptr) << "no main window";
    const HWND receiver = ReceiverWindowOf(first.Id());
    ASSERT_NE(receiver, nullptr) << "no receiver";
    // Wine's Jump List is a stub: the notice of the publication shows first.
    const std::wstring notice = L"Jump List example: no Jump List (SetAppID: ";
    EXPECT_EQ(TitleOnceItBegins(window, notice).substr(0, notice.size()), notice);

    ASSERT_TRUE(
        LaunchAndWait(relay, L"\"" + relay + L"\" " + WideText(*FormatJumpTaskArgument(101, receiver))).started);
    EXPECT_EQ(TitleOnceItBegins(window, L"Jump List example: task 101"), L"Jump List example: task 101, Open note 1");

    // Started again, as a shortcut or the list's application form starts it: handed over, and ended.
    const Started again{example, L"\"" + example + L"\""};
    EXPECT_EQ(again.Exit(), 0u) << "a second instance runs";
    const Started clicked{example, L"\"" + example + L"\" --jump-task=102"};
    EXPECT_EQ(clicked.Exit(), 0u) << "a second instance runs";
    EXPECT_EQ(TitleOnceItBegins(window, L"Jump List example: task 102"), L"Jump List example: task 102, Open note 2");

    // The item that always starts a process of its own: declined by the running one, so it runs.
    const Started newProcess{example, L"\"" + example + L"\" --new-process"};
    EXPECT_NE(MainWindowOf(newProcess.Id()), nullptr) << "--new-process did not run by itself";
    EXPECT_EQ(newProcess.Exit(0), STILL_ACTIVE);

    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.Exit(), 0u) << "closing its window did not end it";
}

} // namespace
} // namespace jumptask::testing
