// The README's application whose list changes while it runs, run: each project opened through its
// Jump List updates the "Recent projects" category and is recorded for Recent, each update's
// publication is noticed, and an item of the category reopens its project.
#include "jumptask/owner.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

const std::wstring example = BesideThisProgram(L"jumptask-recent-projects.exe");
const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");

std::vector<std::string> Lines(const std::wstring& path) {
    std::ifstream in{path.c_str()};
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

HWND ReceiverWindow() {
    for (int wait = 0; wait < 500; ++wait) {
        if (const HWND window = FindWindowExW(
                HWND_MESSAGE, nullptr, L"jumptask.receiver", L"jumptask.instance.JumpTaskRelay.RecentProjects")) {
            return window;
        }
        Sleep(20);
    }
    return nullptr;
}

void Click(std::uint32_t task, HWND window) {
    const Launch launch =
        LaunchAndWait(relay, L"\"" + relay + L"\" " + WideText(*FormatJumpTaskArgument(task, window)));
    ASSERT_TRUE(launch.started);
}

TEST(RecentProjects, EachOpenedProjectUpdatesTheListAndIsRecorded) {
    const std::wstring output = BesideThisProgram(L"recent-projects.out");
    const Started application{example, L"\"" + example + L"\"", output};
    ASSERT_TRUE(application.Running());
    const HWND window = ReceiverWindow();
    ASSERT_NE(window, nullptr) << "the example's receiver did not appear";
    Click(1, window);
    // Started again with a project's file, as the shell starts it: the running instance opens it, and
    // the new process ends rather than run as a second instance.
    const std::wstring secondOutput = BesideThisProgram(L"recent-projects-second.out");
    const Started second{example, L"\"" + example + L"\" \"C:\\Projects\\Project 7.rproj\"", secondOutput};
    EXPECT_EQ(second.Exit(), 0u) << "a second instance runs";
    Click(1, window);
    Click(101, window); // "Project 1" in "Recent projects"
    Click(2, window);
    EXPECT_EQ(application.Exit(), 0u) << "the Quit task did not end it";

    // The notices come from the publishing thread's pace: counted apart from the tasks' lines.
    std::vector<std::string> tasks;
    std::size_t notices = 0;
    for (const std::string& line : Lines(output)) {
        if (line.rfind("published: ", 0) == 0) {
            ++notices;
        } else {
            tasks.push_back(line);
        }
    }
    EXPECT_EQ(tasks,
              (std::vector<std::string>{"project 1",
                                        "recorded: none",
                                        "update: none",
                                        "project 7",
                                        "recorded: none",
                                        "update: none",
                                        "project 2",
                                        "recorded: none",
                                        "update: none",
                                        "project 1",
                                        "recorded: none",
                                        "update: none"}));
    EXPECT_TRUE(Lines(secondOutput).empty()) << "the second start ran as an instance: " << Lines(secondOutput)[0];
    EXPECT_GE(notices, 2u) << "the updates' publications were not noticed";
    // The list it starts with and the four updates: five publications at most, fewer when they coalesce.
    EXPECT_LE(notices, 5u) << "more notices than publications";
}

} // namespace
} // namespace jumptask::testing
