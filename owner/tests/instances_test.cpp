// An application's instances, as separate processes of one program (the instance helper): the list
// handed from a closing instance to a running one, the last one out publishing the application form,
// two closing at once, and a start's task handed to a running or still starting instance, never kept
// waiting by an instance that is closing or gone, or by another program's object of the mark's name;
// and an instance that takes nothing, named by its status and by jumptask-explain, whichever way it
// delivers.
// Each test runs a copy of the helper of its own, so that the instances of tests running at the same
// time are not one another's.
#include "decode/jump_task.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace jumptask::testing {
namespace {

const std::wstring builtHelper = BesideThisProgram(L"jumptask_instance_helper.exe");

std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text != L'\0'; ++text) {
        narrow.push_back(static_cast<char>(*text)); // the ASCII words of this file
    }
    return narrow;
}
const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
constexpr wchar_t helperName[] = L"jumptask_instance_helper.exe";

// A helper process (the program `helper`) started and not waited for; its log is FOLDER\TAG.log.
class Instance {
public:
    Instance(const std::wstring& helper,
             const std::wstring& folder,
             const std::wstring& id,
             const std::wstring& tag,
             const std::wstring& arguments)
        : log{folder + L"\\" + tag + L".log"},
          closing{CreateEventW(nullptr, TRUE, FALSE, (L"Local\\jumptask.test.close." + id + L"." + tag).c_str())},
          process{helper, L"\"" + helper + L"\" " + arguments} {}
    ~Instance() { CloseHandle(closing); }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // The first line of the log that begins with `start`, once there is one, for up to `seconds`.
    std::optional<std::string> Line(const std::string& start, double seconds = 30) const {
        return WaitForLogLine(log, start, seconds);
    }
    std::vector<std::string> Lines(const std::string& start) const { return LogLines(log, start); }
    // The window of the instance's receiver, once it is ready.
    std::wstring Window() const {
        const std::optional<std::string> ready = Line("ready ");
        return ready ? std::wstring(ready->begin() + 6, ready->end()) : std::wstring{};
    }
    void Close() const { SetEvent(closing); }
    DWORD Exit(DWORD milliseconds = 30000) const { return process.Exit(milliseconds); }
    DWORD Id() const { return process.Id(); }

private:
    std::wstring log;
    HANDLE closing;
    Started process;
};

// The window a relay argument names, in upper-case hexadecimal as the log has it.
std::wstring WindowOf(const std::string& commit) {
    const std::size_t separator = commit.find('$');
    if (separator == std::string::npos) {
        return {};
    }
    const std::string digits = commit.substr(separator + 1);
    return {digits.begin(), digits.end()};
}

class Instances : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = test->name();
        id = L"JumpTaskRelay.Test." + std::wstring(name.begin(), name.end());
        folder = BesideThisProgram((L"instances-" + std::wstring(name.begin(), name.end())).c_str());
        CreateDirectoryW(folder.c_str(), nullptr);
        DeleteFileW((folder + L"\\list.txt").c_str());
        helper = folder + L"\\" + helperName;
        ASSERT_TRUE(CopyFileW(builtHelper.c_str(), helper.c_str(), FALSE)) << GetLastError();
        ASSERT_TRUE(CopyFileW(relay.c_str(), (folder + L"\\jumptask-relay.exe").c_str(), FALSE)) << GetLastError();
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((folder + L"\\*.log").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(search, &found) != FALSE);
            FindClose(search);
        }
    }
    std::wstring InstanceArguments(const wchar_t* tag, const wchar_t* slowStart = L"") const {
        return L"instance \"" + folder + L"\" " + tag + L" " + id + L" " + slowStart;
    }
    std::wstring StartArguments(const wchar_t* tag, const std::wstring& commandLine, const wchar_t* wait = L"") const {
        return L"start \"" + folder + L"\" " + tag + L" " + id + L" \"" + commandLine + L"\" " + wait;
    }
    std::wstring IdleArguments(const std::wstring& instanceId, const wchar_t* tag, const wchar_t* delivery) const {
        return L"idle \"" + folder + L"\" " + tag + L" " + instanceId + L" " + delivery;
    }
    std::wstring UnreadyArguments(const wchar_t* tag, const wchar_t* milliseconds) const {
        return L"unready \"" + folder + L"\" " + tag + L" " + id + L" " + milliseconds;
    }
    // A helper process of this test's copy of the program.
    std::unique_ptr<Instance> Run(const std::wstring& tag, const std::wstring& arguments) const {
        return std::make_unique<Instance>(helper, folder, id, tag, arguments);
    }
    // What the one list holds now: the task's arguments as the last commit of any instance left them.
    std::string List() const {
        std::ifstream in{(folder + L"\\list.txt").c_str()};
        std::string arguments;
        std::getline(in, arguments);
        return arguments;
    }
    void Relay(const std::string& argument) const {
        const std::wstring wide(argument.begin(), argument.end());
        const Launch launch = LaunchAndWait(relay, L"\"" + relay + L"\" " + wide);
        ASSERT_TRUE(launch.started);
    }

    std::wstring id;
    std::wstring folder;
    std::wstring helper; // this test's copy of the helper, with the relay beside it
};

// Closing asks the other instance with the default wait when the options say 0, as every wait of the
// library takes 0 for its default.
TEST_F(Instances, AClosingInstanceAsksTheOtherForTheDefaultWait) {
    const Instance first{helper, folder, id, L"first", InstanceArguments(L"first")};
    ASSERT_FALSE(first.Window().empty());
    const Instance second{helper, folder, id, L"second", InstanceArguments(L"second")};
    ASSERT_FALSE(second.Window().empty());
    second.Close();
    EXPECT_EQ(second.Line("closed "), "closed handed " + std::to_string(first.Id()));
    EXPECT_EQ(second.Lines("send "), std::vector<std::string>{"send 3 5000"})
        << "the request to republish, blocking, given up on a hung thread, with the default wait";
    first.Close();
    EXPECT_EQ(first.Exit(), 0u);
}

// An instance whose application takes nothing for six seconds, by callback (its thread runs no
// message loop) and by queue (nothing takes from it), both at once: its status fails with the cause,
// and jumptask-explain, asking its window, names that cause too.
TEST_F(Instances, AnInstanceThatTakesNothingIsNamedByItsStatusAndByTheExplainer) {
    const struct {
        const wchar_t* delivery;
        const char* step;
        const char* finding; // the cause, then how many seconds (at least 6, more on a loaded machine)
        const char* waiting; // what the finding says waits
        const char* json;
    } cases[] = {
        {L"callback",
         "the application's message loop",
         "finding:     the application's thread has not run its message loop for ",
         " s: 1 task the receiver took waits",
         R"("window_waiting_tasks":1,"window_oldest_wait_milliseconds":)"},
        {L"queue",
         "the application's takes from the receiver's queue",
         "finding:     nothing has taken from the receiver's queue for ",
         " s: 1 task waits in it",
         R"("window_waiting_tasks":1,"window_oldest_wait_milliseconds":)"},
    };
    std::vector<std::unique_ptr<Instance>> idle;
    for (const auto& row : cases) {
        idle.push_back(std::make_unique<Instance>(helper,
                                                  folder,
                                                  id + L"." + row.delivery,
                                                  row.delivery,
                                                  IdleArguments(id + L"." + row.delivery, row.delivery, row.delivery)));
    }
    for (std::size_t index = 0; index < idle.size(); ++index) {
        const std::wstring window = idle[index]->Window();
        ASSERT_FALSE(window.empty()) << Narrow(cases[index].delivery);
        Relay("-JMPTASK:7$" + std::string(window.begin(), window.end()));
    }
    Sleep(6000);
    const std::wstring explainer = BesideThisProgram(L"jumptask-explain.exe");
    for (std::size_t index = 0; index < idle.size(); ++index) {
        const auto& row = cases[index];
        const std::string delivery = Narrow(row.delivery);
        const std::wstring tag = std::wstring{id} + L"." + row.delivery + L"." + row.delivery;
        const HANDLE ask = OpenEventW(EVENT_MODIFY_STATE, FALSE, (L"Local\\jumptask.test.status." + tag).c_str());
        ASSERT_NE(ask, nullptr) << delivery;
        SetEvent(ask);
        CloseHandle(ask);
        const std::optional<std::string> status = idle[index]->Line("status ");
        ASSERT_TRUE(status.has_value()) << delivery;
        const std::string expected = std::string{"status "} + row.step + " 1 ";
        EXPECT_EQ(status->substr(0, expected.size()), expected) << delivery;
        EXPECT_GE(std::stoul(status->substr(expected.size())), 6000u) << delivery << ": " << *status;

        const std::wstring argument = L"-JMPTASK:7$" + idle[index]->Window();
        std::wstring readableCommand = L"\"";
        readableCommand += explainer;
        readableCommand += L"\" ";
        std::wstring jsonCommand = readableCommand;
        jsonCommand += L"--json ";
        jsonCommand += argument;
        readableCommand += argument;
        const std::wstring output = folder + L"\\explain-" + row.delivery + L".out";
        {
            const Started run{explainer, jsonCommand, output};
            EXPECT_EQ(run.Exit(), 0u) << delivery;
        }
        std::ifstream json{output.c_str()};
        const std::string jsonReport{std::istreambuf_iterator<char>{json}, std::istreambuf_iterator<char>{}};
        EXPECT_NE(jsonReport.find(row.json), std::string::npos) << jsonReport;
        EXPECT_NE(jsonReport.find("\"window_delivery\":\"" + delivery + "\""), std::string::npos) << jsonReport;
        EXPECT_NE(jsonReport.find(R"("window_finding":"stalled application")"), std::string::npos) << jsonReport;
        json.close();
        {
            const Started readable{explainer, readableCommand, output};
            EXPECT_EQ(readable.Exit(), 0u) << delivery;
        }
        std::ifstream text{output.c_str()};
        const std::string report{std::istreambuf_iterator<char>{text}, std::istreambuf_iterator<char>{}};
        const std::size_t finding = report.find(row.finding);
        ASSERT_NE(finding, std::string::npos) << report;
        const std::size_t seconds = finding + std::string_view{row.finding}.size();
        const std::size_t waiting = report.find(row.waiting, seconds);
        ASSERT_NE(waiting, std::string::npos) << report;
        const std::string stalled = report.substr(seconds, waiting - seconds);
        ASSERT_FALSE(stalled.empty()) << report;
        ASSERT_EQ(stalled.find_first_not_of("0123456789"), std::string::npos) << report;
        EXPECT_GE(std::stoul(stalled), 6u) << report;
        idle[index]->Close();
        EXPECT_EQ(idle[index]->Exit(), 0u) << delivery;
    }
}

TEST_F(Instances, AClosingInstanceHandsTheListToTheOneStillRunning) {
    const Instance first{helper, folder, id, L"first", InstanceArguments(L"first")};
    ASSERT_FALSE(first.Window().empty());
    const Instance second{helper, folder, id, L"second", InstanceArguments(L"second")};
    const std::wstring secondWindow = second.Window();
    ASSERT_FALSE(secondWindow.empty());

    first.Close();
    const std::optional<std::string> closed = first.Line("closed ");
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(*closed, "closed handed " + std::to_string(second.Id()));
    EXPECT_EQ(first.Exit(), 0u);
    // The second republished its own list, for its own receiver.
    ASSERT_TRUE(second.Line("commit ").has_value());
    for (int wait = 0; wait < 1500 && second.Lines("commit ").size() < 2; ++wait) { // 30 s: two loaded cores
        Sleep(20);
    }
    const std::vector<std::string> commits = second.Lines("commit ");
    ASSERT_EQ(commits.size(), 2u) << "published at start and again when asked";
    EXPECT_EQ(WindowOf(commits[1]), secondWindow);
    EXPECT_EQ(List(), commits[1].substr(7)) << "the list names the second's window";
    // The first's commits never named anything but its own window, and it published no application form.
    for (const std::string& commit : first.Lines("commit ")) {
        EXPECT_NE(commit, "commit --jump-task=1");
    }

    // A click on the list's task reaches the second.
    Relay(commits[1].substr(7));
    EXPECT_TRUE(second.Line("task 1").has_value());

    // The last one out publishes the application form.
    second.Close();
    EXPECT_EQ(second.Line("closed "), "closed application");
    EXPECT_EQ(second.Lines("commit ").back(), "commit --jump-task=1");
    EXPECT_EQ(second.Exit(), 0u);
    EXPECT_EQ(List(), "--jump-task=1");
}

TEST_F(Instances, TwoClosingAtOnceEndWithTheApplicationForm) {
    for (int round = 0; round < 3; ++round) {
        const std::wstring one = L"one" + std::to_wstring(round);
        const std::wstring two = L"two" + std::to_wstring(round);
        const Instance first{helper, folder, id, one, InstanceArguments(one.c_str())};
        const Instance second{helper, folder, id, two, InstanceArguments(two.c_str())};
        ASSERT_FALSE(first.Window().empty());
        ASSERT_FALSE(second.Window().empty());
        first.Close();
        second.Close();
        // Whichever asks the other before the other knows it is closing: the list ends in the
        // application form, never naming a window that is gone.
        EXPECT_TRUE(first.Line("closed ").has_value()) << round;
        EXPECT_TRUE(second.Line("closed ").has_value()) << round;
        EXPECT_EQ(first.Exit(), 0u) << round;
        EXPECT_EQ(second.Exit(), 0u) << round;
        EXPECT_EQ(List(), "--jump-task=1")
            << round << ": " << first.Line("closed ").value_or("") << ", " << second.Line("closed ").value_or("");
        const bool bothApplication =
            first.Line("closed ") == "closed application" && second.Line("closed ") == "closed application";
        std::printf(
            "round %d: %s\n", round, bothApplication ? "both published the application form" : "one handed over");
    }
}

struct StartCase {
    const wchar_t* commandLine;
    DWORD exitCode; // 10 + the action: run, runTask, handedOver, malformedTask
    const char* line;
    const char* task; // what the running instance got, or null
};

// A start with a task hands it over to the running instance and ends; a malformed one hands nothing.
TEST_F(Instances, AStartHandsItsTaskToTheRunningInstance) {
    const Instance running{helper, folder, id, L"running", InstanceArguments(L"running")};
    ASSERT_FALSE(running.Window().empty());
    const StartCase cases[] = {
        {L"app.exe --jump-task=7", 12, "startup handedOver 7", "task 7"},
        {L"app.exe --jump-task=0", 12, "startup handedOver 0", "task 0"},
        {L"app.exe --jump-task=seven", 13, "startup malformedTask 0", nullptr},
        {L"app.exe --jump-task=4294967295", 13, "startup malformedTask 0", nullptr},
        {L"app.exe", 10, "startup run 0", nullptr},
    };
    int index = 0;
    for (const StartCase& row : cases) {
        const std::wstring tag = L"start" + std::to_wstring(index++);
        const Instance start{helper, folder, id, tag, StartArguments(tag.c_str(), row.commandLine)};
        EXPECT_EQ(start.Exit(), row.exitCode) << row.line;
        EXPECT_EQ(start.Line("startup ", 1), row.line);
        if (row.task != nullptr) {
            EXPECT_TRUE(running.Line(row.task, 10).has_value()) << row.line;
        }
    }
    EXPECT_EQ(running.Lines("task ").size(), 2u) << "only the well-formed tasks arrived";
    running.Close();
    EXPECT_EQ(running.Exit(), 0u);
}

// A click while the first instance is still starting: its receiver does not exist yet, its mark does.
TEST_F(Instances, AStartWaitsForAnInstanceStillStartingUp) {
    const Instance starting{helper, folder, id, L"starting", InstanceArguments(L"starting", L"1500")};
    Sleep(300); // the mark is made at once, the receiver only after the slow start
    const Instance start{helper, folder, id, L"click", StartArguments(L"click", L"app.exe --jump-task=8")};
    EXPECT_EQ(start.Exit(), 12u) << start.Line("startup ", 1).value_or("no startup line");
    EXPECT_TRUE(starting.Line("task 8", 10).has_value());
    starting.Close();
}

// With no instance running, a start runs its task itself at once.
TEST_F(Instances, WithNoInstanceAStartRunsItsTask) {
    const LARGE_INTEGER began = Now();
    const Instance start{helper, folder, id, L"alone", StartArguments(L"alone", L"app.exe --jump-task=9")};
    EXPECT_EQ(start.Exit(), 11u);
    EXPECT_EQ(start.Line("startup ", 1), "startup runTask 9");
    EXPECT_LT(SecondsSince(began), 5.0) << "it waited for an instance that does not exist";
}

// The start-up hand-over passes the right to come forward on to the instance it hands the task to,
// as the relay does, and its send gives up at once on a hung receiver (SMTO_ABORTIFHUNG), waiting the
// start's own time for a busy one, and at least a second: a send that times out leaves its message
// behind, which the instance may take while the start runs the task too.
TEST_F(Instances, AStartLetsTheInstanceItHandsToComeForward) {
    const auto running = Run(L"running", InstanceArguments(L"running"));
    ASSERT_FALSE(running->Window().empty());
    const struct {
        const wchar_t* wait;
        const char* timeout;
        const char* task;
    } rows[] = {{L"3000", "3000", "4"}, {L"1", "1000", "5"}};
    for (const auto& row : rows) {
        const std::wstring tag = std::wstring{L"click"} + row.wait;
        const std::string task = row.task;
        const auto start = Run(
            tag,
            StartArguments(tag.c_str(), L"app.exe --jump-task=" + std::wstring(task.begin(), task.end()), row.wait));
        EXPECT_EQ(start->Exit(), 12u) << start->Line("startup ", 1).value_or("no startup line");
        EXPECT_TRUE(running->Line("task " + task, 10).has_value()) << "task " << task;
        EXPECT_EQ(start->Lines("foreground "), std::vector<std::string>{"foreground " + std::to_string(running->Id())});
        EXPECT_EQ(
            start->Lines("send "),
            std::vector<std::string>{"send " + std::to_string(SMTO_BLOCK | SMTO_ABORTIFHUNG) + " " + row.timeout});
    }
    running->Close();
    EXPECT_EQ(running->Exit(), 0u);
}

// A start while the only instance is closing: its receiver declines the task, which is then not
// counted as handed over, and the start runs it at once: not once the closing instance is gone, nor
// after its whole wait.
TEST_F(Instances, AStartRunsItsTaskAtOnceWhenTheInstanceDeclinesIt) {
    const auto closing = Run(L"closing", InstanceArguments(L"closing", L"0 8000")); // 8 s to close
    ASSERT_FALSE(closing->Window().empty());
    closing->Close();
    // The application form's publication, the slow part of closing: the receiver declines meanwhile.
    ASSERT_TRUE(closing->Line("commit --jump-task=1", 10).has_value());
    const LARGE_INTEGER began = Now();
    const auto start = Run(L"click", StartArguments(L"click", L"app.exe --jump-task=5"));
    EXPECT_EQ(start->Exit(), 11u) << start->Line("startup ", 1).value_or("no startup line");
    const double seconds = SecondsSince(began);
    EXPECT_LT(seconds, 4.0) << "it waited for an instance that declined";
    std::printf("the start took %.2f s, its instance 8 s to close\n", seconds);
    EXPECT_EQ(start->Line("startup ", 1), "startup runTask 5");
    EXPECT_EQ(start->Line("others ", 1), "others running") << "the closing instance had not ended";
    EXPECT_EQ(start->Lines("send ").size(), 1u) << "asked once";
    EXPECT_EQ(closing->Exit(), 0u);
    EXPECT_TRUE(closing->Lines("task ").empty());
}

// A start waiting for an instance still starting that ends without ever making its receiver (its
// start-up failed): the start notices at once and runs the task itself.
TEST_F(Instances, AStartStopsWaitingWhenTheStartingInstanceEnds) {
    const auto unready = Run(L"unready", UnreadyArguments(L"unready", L"1500"));
    ASSERT_TRUE(unready->Line("marked", 10).has_value());
    const LARGE_INTEGER began = Now();
    const auto start = Run(L"click", StartArguments(L"click", L"app.exe --jump-task=6"));
    EXPECT_EQ(start->Exit(), 11u) << start->Line("startup ", 1).value_or("no startup line");
    const double seconds = SecondsSince(began);
    EXPECT_LT(seconds, 4.0) << "it waited on after the instance had ended";
    std::printf("the start took %.2f s, its instance ended 1.5 s after marking itself\n", seconds);
    EXPECT_EQ(unready->Exit(), 0u);
}

// 0 for the wait is the documented default, ten seconds: neither no wait nor an endless one.
TEST_F(Instances, AWaitOfZeroIsTheDefaultTenSeconds) {
    const auto unready = Run(L"unready", UnreadyArguments(L"unready", L"60000"));
    ASSERT_TRUE(unready->Line("marked", 10).has_value());
    const LARGE_INTEGER began = Now();
    const auto start = Run(L"click", StartArguments(L"click", L"app.exe --jump-task=6", L"0"));
    EXPECT_EQ(start->Exit(30000), 11u);
    const double seconds = SecondsSince(began);
    EXPECT_GE(seconds, 9.9);
    EXPECT_LT(seconds, 14.0);
    std::printf("the start took %.2f s\n", seconds);
}

struct SquatCase {
    const char* what;
    bool mutex;            // the other program's object: a mutex, or an event
    bool instanceStarting; // an instance is starting up when the start comes
    DWORD exitCode;        // 11: runTask, 12: handedOver
};

// Another program of the user made an object of the mark's name first. The mark is a hint only: a
// start with no instance running runs its task at once, whatever the object is; a start while an
// instance is still starting waits for it all the same, and the instance's receiver starts.
TEST_F(Instances, AnObjectOfTheMarksNameKeepsNoStartWaitingAndHidesNoInstance) {
    const SquatCase cases[] = {
        {"an event, no instance", false, false, 11},
        {"a mutex, no instance", true, false, 11},
        {"an event, an instance starting", false, true, 12},
        {"a mutex, an instance starting", true, true, 12},
    };
    const std::wstring baseId = id;
    int index = 0;
    for (const SquatCase& row : cases) {
        id = baseId + L"." + std::to_wstring(index++);
        const std::wstring name = L"Local\\jumptask.instance." + id;
        const HANDLE squatter =
            row.mutex ? CreateMutexW(nullptr, TRUE, name.c_str()) : CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        ASSERT_NE(squatter, nullptr) << row.what;
        ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << row.what;
        std::unique_ptr<Instance> starting;
        if (row.instanceStarting) {
            const std::wstring startingTag = L"starting" + std::to_wstring(index);
            starting = Run(startingTag, InstanceArguments(startingTag.c_str(), L"1500"));
            Sleep(300);
        }
        const std::wstring tag = L"click" + std::to_wstring(index);
        const LARGE_INTEGER began = Now();
        const auto start = Run(tag, StartArguments(tag.c_str(), L"app.exe --jump-task=2"));
        EXPECT_EQ(start->Exit(), row.exitCode) << row.what << ": " << start->Line("startup ", 1).value_or("");
        const double seconds = SecondsSince(began);
        EXPECT_LT(seconds, 4.0) << row.what;
        std::printf("%s: the start took %.2f s\n", row.what, seconds);
        if (starting) {
            EXPECT_TRUE(starting->Line("task 2", 10).has_value()) << row.what;
            starting->Close();
            EXPECT_EQ(starting->Exit(), 0u) << row.what;
        }
        CloseHandle(squatter);
    }
}

// The same executable started through paths that differ in letter case, as a shortcut and a typed
// command line may: the instances find each other. (Wine reports a process's path in the file's own
// letter case, so there only SameExecutablePath's own test shows a comparison that minds the case.)
TEST_F(Instances, InstancesStartedThroughDifferentlyCasedPathsFindEachOther) {
    std::wstring upper = folder + L"\\" + helperName;
    CharUpperW(upper.data());
    const Instance running{upper, folder, id, L"running", InstanceArguments(L"running")};
    ASSERT_FALSE(running.Window().empty());
    const auto start = Run(L"click", StartArguments(L"click", L"app.exe --jump-task=3"));
    EXPECT_EQ(start->Exit(), 12u) << start->Line("startup ", 1).value_or("no startup line");
    EXPECT_TRUE(running.Line("task 3", 10).has_value());
    running.Close();
    EXPECT_EQ(running.Exit(), 0u);
}

} // namespace
} // namespace jumptask::testing
