// The README's whole application, run: its Jump List's tasks reach it through the relay, a second
// start hands its task over and ends, so does one that opens a file, whose path reaches the running
// one, and the "Quit" task ends it; started by a click while it was closed, it runs that task first.
#include "jumptask/owner.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace jumptask::testing {
namespace {

const std::wstring example = BesideThisProgram(L"jumptask-quick-start.exe");
const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");

std::string Contents(const std::wstring& path) {
    std::ifstream in{path.c_str()};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The example's receiver window, found as its other instances find it.
HWND ReceiverWindow() {
    for (int wait = 0; wait < 500; ++wait) {
        if (const HWND window = FindWindowExW(
                HWND_MESSAGE, nullptr, L"jumptask.receiver", L"jumptask.instance.JumpTaskRelay.QuickStart")) {
            return window;
        }
        Sleep(20);
    }
    return nullptr;
}

// The lines of `output` but the publication's notice, which comes at the publishing thread's pace;
// and how many of those there were.
std::string Tasks(const std::string& output, int& notices) {
    std::istringstream lines{output};
    std::string tasks;
    notices = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("published: ", 0) == 0) {
            ++notices;
        } else {
            tasks += line + "\n";
        }
    }
    return tasks;
}

void Click(std::uint32_t task, HWND window) {
    const Launch launch =
        LaunchAndWait(relay, L"\"" + relay + L"\" " + WideText(*FormatJumpTaskArgument(task, window)));
    ASSERT_TRUE(launch.started);
}

TEST(QuickStart, TasksReachTheRunningApplicationAndQuitEndsIt) {
    const std::wstring output = BesideThisProgram(L"quick-start.out");
    const std::wstring secondOutput = BesideThisProgram(L"quick-start-second.out");
    const Started application{example, L"\"" + example + L"\"", output};
    ASSERT_TRUE(application.Running());
    const HWND window = ReceiverWindow();
    ASSERT_NE(window, nullptr) << "the example's receiver did not appear";

    Click(1, window);
    // A click while it runs that starts the program again (the list's application form).
    const Started second{example, L"\"" + example + L"\" --jump-task=1", secondOutput};
    EXPECT_EQ(second.Exit(), 0u) << "the second start did not hand its task over and end";
    // A file opened while it runs: its path reaches the running one, and the start ends.
    const Started opening{example, L"\"" + example + L"\" \"C:\\My Files\\notes.txt\"", secondOutput};
    EXPECT_EQ(opening.Exit(), 0u) << "the start with a file did not hand it over and end";
    Click(2, window);
    EXPECT_EQ(application.Exit(), 0u) << "the Quit task did not end it";
    // Wine's Jump List is a stub: the notice of the publication says where it failed.
    EXPECT_EQ(Contents(output), "published: SetAppID\ntask 1\ntask 1\nopen C:\\My Files\\notes.txt\ntask 2\n");
    EXPECT_EQ(Contents(secondOutput), "");
}

// A click while it was closed starts it with the list's application form, --jump-task=1: that task is
// its first, then a click through the relay.
TEST(QuickStart, StartedByAClickRunsItsTaskFirst) {
    const std::wstring output = BesideThisProgram(L"quick-start-clicked.out");
    const Started application{example, L"\"" + example + L"\" --jump-task=1", output};
    ASSERT_TRUE(application.Running());
    const HWND window = ReceiverWindow();
    ASSERT_NE(window, nullptr) << "the example's receiver did not appear";
    Click(2, window);
    EXPECT_EQ(application.Exit(), 0u) << "the Quit task did not end it";
    int notices = 0;
    EXPECT_EQ(Tasks(Contents(output), notices), "task 1\ntask 2\n");
    EXPECT_EQ(notices, 1) << "its one publication, noticed";
}

} // namespace
} // namespace jumptask::testing
