// Second starts: the records another program may send the receiver's window, refused without harm;
// and, as separate processes of one single-instance helper program, a start's command line handed to
// the running instance exactly, while it still starts, two at once, to an instance that hangs, one
// that closes, a callback that declines, and end to end through Wine's `start` of a registered file
// type. Each test runs a copy of the helper of its own, so that tests at once are not one another's.
#include "jumptask/owner.h"
#include "jumptask/sys/registry.h"
#include "jumptask/sys/send.h"
#include "owner/instances.h"
#include "stand_ins.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

// --- Records sent straight to the receiver's window ----------------------------------------------

struct Called {
    std::vector<std::uint32_t> tasks;
    int secondStarts = 0;
};

void CountTask(std::uint32_t task, void* context) noexcept {
    static_cast<Called*>(context)->tasks.push_back(task);
}

bool CountSecondStart(const SecondStart&, void* context) noexcept {
    ++static_cast<Called*>(context)->secondStarts;
    return true;
}

// A record's bytes: the header's five numbers, then `body`.
std::vector<std::byte> Record(std::uint32_t version,
                              std::uint32_t count,
                              std::uint32_t argumentBytes,
                              std::uint32_t directoryBytes,
                              std::uint32_t dataBytes,
                              const std::vector<std::byte>& body) {
    const std::uint32_t header[] = {version, count, argumentBytes, directoryBytes, dataBytes};
    std::vector<std::byte> record(sizeof header + body.size());
    std::memcpy(record.data(), header, sizeof header);
    if (!body.empty()) {
        std::memcpy(record.data() + sizeof header, body.data(), body.size());
    }
    return record;
}

// The UTF-16 code units of `text` as bytes.
std::vector<std::byte> Units(std::u16string_view text) {
    std::vector<std::byte> bytes(text.size() * 2);
    std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

std::vector<std::byte> Joined(const std::vector<std::byte>& first, const std::vector<std::byte>& second) {
    std::vector<std::byte> joined(first.size() + second.size());
    std::memcpy(joined.data(), first.data(), first.size());
    std::memcpy(joined.data() + first.size(), second.data(), second.size());
    return joined;
}

struct MalformedCase {
    const char* what;
    std::vector<std::byte> record;
};

std::vector<MalformedCase> MalformedRecords() {
    const std::vector<std::byte> arguments = Units(std::u16string_view{u"app.exe\0file.txt\0", 17});
    const std::vector<std::byte> directory = Units(u"C:\\work");
    const std::vector<std::byte> body = Joined(arguments, directory);
    const auto argumentBytes = static_cast<std::uint32_t>(arguments.size());
    const auto directoryBytes = static_cast<std::uint32_t>(directory.size());
    std::vector<std::byte> oversized(longestSecondStartData + 1);
    return {
        {"no data at all", {}},
        {"shorter than the header", std::vector<std::byte>(19)},
        {"the header alone, claiming texts", Record(1, 2, argumentBytes, directoryBytes, 0, {})},
        {"lengths past the data", Record(1, 2, argumentBytes, directoryBytes, 8, body)},
        {"lengths short of the data", Record(1, 2, argumentBytes, directoryBytes - 2, 0, body)},
        {"lengths that wrap when added", Record(1, 2, argumentBytes, 0xFFFF'FFFEu, 0x10u, body)},
        {"an odd number of bytes of arguments", Record(1, 2, argumentBytes - 1, directoryBytes + 1, 0, body)},
        {"an odd number of bytes of directory", Record(1, 2, argumentBytes, directoryBytes - 1, 1, body)},
        {"data over the bound", Record(1, 0, 0, 0, longestSecondStartData + 1, oversized)},
        {"a later version", Record(2, 2, argumentBytes, directoryBytes, 0, body)},
        {"version 0", Record(0, 2, argumentBytes, directoryBytes, 0, body)},
        {"more arguments than U+0000s", Record(1, 3, argumentBytes, directoryBytes, 0, body)},
        {"fewer arguments than U+0000s", Record(1, 1, argumentBytes, directoryBytes, 0, body)},
        {"arguments not ending in U+0000", Record(1, 1, argumentBytes - 2, directoryBytes + 2, 0, body)},
        {"a U+0000 in the directory", Record(1, 0, 0, 4, 0, Units(std::u16string_view{u"C\0", 2}))},
        // Well formed, but from this process: no other instance's start.
        {"from no other instance", Record(1, 2, argumentBytes, directoryBytes, 0, body)},
    };
}

// Each refused (0), the callback never called, and the receiver goes on receiving: a relay's task
// after each arrives. One receiver for the whole table, so that each row follows the harm of the last.
TEST(ReceiverRefuses, MalformedSecondStartsAndGoesOnReceiving) {
    Called called;
    const JumpTaskReceiver receiver{{.appUserModelId = L"JumpTaskRelay.Test.Malformed",
                                     .delivery = Delivery::callback,
                                     .taskCallback = CountTask,
                                     .secondStartCallback = CountSecondStart,
                                     .context = &called}};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    std::uint32_t task = 100;
    for (const MalformedCase& row : MalformedRecords()) {
        SCOPED_TRACE(row.what);
        COPYDATASTRUCT data{};
        data.dwData = SecondStartMessage();
        data.cbData = static_cast<DWORD>(row.record.size());
        data.lpData = row.record.empty() ? nullptr : const_cast<std::byte*>(row.record.data());
        // wParam: a window of this process's, which a start would give as its reply window.
        DWORD_PTR answer = 99;
        ASSERT_NE(SendMessageTimeoutW(receiver.Window(),
                                      WM_COPYDATA,
                                      reinterpret_cast<WPARAM>(receiver.Window()),
                                      reinterpret_cast<LPARAM>(&data),
                                      SMTO_BLOCK,
                                      5000,
                                      &answer),
                  0);
        EXPECT_EQ(answer, 0u);
        EXPECT_EQ(receiver.Status().waitingTasks, 0u) << "nothing of the record stays queued";

        ++task;
        ASSERT_TRUE(SendJumpTask(receiver.Window(), JumpTaskMessage(), task, SMTO_BLOCK, 5000));
        MSG message;
        for (int wait = 0; wait < 500 && (called.tasks.empty() || called.tasks.back() != task); ++wait) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
                DispatchMessageW(&message);
            }
        }
        ASSERT_FALSE(called.tasks.empty());
        EXPECT_EQ(called.tasks.back(), task);
        EXPECT_EQ(called.secondStarts, 0);
    }
}

// --- Starts as processes ------------------------------------------------------------------------

const std::wstring builtHelper = BesideThisProgram(L"jumptask_second_start_helper.exe");
const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
constexpr wchar_t helperName[] = L"jumptask_second_start_helper.exe";

std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, converted.data(), size, nullptr, nullptr);
    converted.pop_back();
    return converted;
}

// The working directory of this process, which the helpers it starts share.
std::string Here() {
    wchar_t directory[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
    return Utf8(std::wstring(directory, length));
}

// A helper process started and not waited for; its log is FOLDER\TAG.log.
class Start {
public:
    Start(const std::wstring& helper,
          const std::wstring& folder,
          const std::wstring& id,
          const std::wstring& tag,
          const std::wstring& behaviour,
          const std::wstring& arguments)
        : log{folder + L"\\" + tag + L".log"},
          closing{CreateEventW(nullptr, TRUE, FALSE, (L"Local\\jumptask.test.close." + id + L"." + tag).c_str())},
          process{helper,
                  L"\"" + helper + L"\" \"" + folder + L"\" " + tag + L" " + id + L" " + behaviour + L" " + arguments} {
    }
    ~Start() {
        SetEvent(closing);
        process.Exit(10000);
        CloseHandle(closing);
    }
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    // The first line of the log that begins with `start`, once there is one, for up to `seconds`.
    std::optional<std::string> Line(const std::string& start, double seconds = 30) const {
        return WaitForLogLine(log, start, seconds);
    }
    std::vector<std::string> Lines(const std::string& start) const { return LogLines(log, start); }
    void Close() const { SetEvent(closing); }
    DWORD Exit(DWORD milliseconds = 30000) const { return process.Exit(milliseconds); }
    DWORD Id() const { return process.Id(); }

private:
    std::wstring log;
    HANDLE closing;
    Started process;
};

class SecondStarts : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::wstring wide(name.begin(), name.end());
        id = L"JumpTaskRelay.Test.SecondStart." + wide;
        folder = BesideThisProgram((L"second-start-" + wide).c_str());
        CreateDirectoryW(folder.c_str(), nullptr);
        helper = folder + L"\\" + helperName;
        ASSERT_TRUE(CopyFileW(builtHelper.c_str(), helper.c_str(), FALSE)) << GetLastError();
        CopyFileW(relay.c_str(), (folder + L"\\jumptask-relay.exe").c_str(), FALSE);
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((folder + L"\\*.log").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(search, &found) != FALSE);
            FindClose(search);
        }
    }
    std::unique_ptr<Start> Run(const std::wstring& tag,
                               const std::wstring& behaviour = L"accept 0",
                               const std::wstring& arguments = L"") const {
        return std::make_unique<Start>(helper, folder, id, tag, behaviour, arguments);
    }

    std::wstring id;
    std::wstring folder;
    std::wstring helper;
};

// A path with spaces and characters past ASCII, an option, bytes and a working directory of its own
// arrive exactly as the start had them; the start ends, handed over to the running instance.
TEST_F(SecondStarts, HandTheCommandLineWorkingDirectoryAndBytesOverExactly) {
    const auto first = Run(L"first");
    ASSERT_TRUE(first->Line("ready").has_value());
    const std::wstring directory = folder + L"\\w\u00F6rk dir \u4E2D";
    CreateDirectoryW(directory.c_str(), nullptr);
    const std::wstring file = L"C:\\My Documents\\r\u00E9sum\u00E9 \u65E5\u672C.txt";
    const auto second = Run(
        L"second", L"accept 0", L"\"" + file + L"\" --read-only \"--data=b\u00FFtes \" \"--cd=" + directory + L"\"");
    EXPECT_EQ(second->Exit(), 0u);
    EXPECT_EQ(second->Line("startup ", 0), "startup handedOver " + std::to_string(first->Id()));
    const std::optional<std::string> handed = first->Line("second ");
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(*handed,
              "second " + Utf8(file) + "|--read-only|" + Utf8(L"--data=b\u00FFtes ") + "|" +
                  Utf8(L"--cd=" + directory) + "|@" + Utf8(directory) + "#" + Utf8(L"b\u00FFtes "));
    EXPECT_TRUE(second->Lines("ready").empty()) << "no second instance";
}

// A start while the first instance is still starting (marked, no receiver yet) waits for its receiver.
TEST_F(SecondStarts, WaitForAnInstanceStillStarting) {
    const auto first = Run(L"first", L"slowstart 1500");
    ASSERT_TRUE(first->Line("marked").has_value());
    const auto second = Run(L"second", L"accept 0", L"early.txt");
    EXPECT_EQ(second->Exit(), 0u);
    EXPECT_EQ(second->Line("startup ", 0), "startup handedOver " + std::to_string(first->Id()));
    EXPECT_EQ(first->Line("second "), "second early.txt|@" + Here() + "#");
}

// Two quick starts with none running: exactly one instance, and it has the other's command line; then
// two more at once, both handed to it.
TEST_F(SecondStarts, TwoAtOnceMakeOneInstance) {
    auto one = Run(L"one", L"accept 0", L"one.txt");
    auto two = Run(L"two", L"accept 0", L"two.txt");
    const std::optional<std::string> oneStarted = one->Line("startup ");
    const std::optional<std::string> twoStarted = two->Line("startup ");
    ASSERT_TRUE(oneStarted && twoStarted);
    const bool oneRuns = oneStarted->rfind("startup noneRunning", 0) == 0;
    const Start& instance = oneRuns ? *one : *two;
    const Start& handedOver = oneRuns ? *two : *one;
    EXPECT_EQ(handedOver.Line("startup ", 0), "startup handedOver " + std::to_string(instance.Id()))
        << *oneStarted << ", " << *twoStarted;
    EXPECT_EQ(handedOver.Exit(), 0u);
    EXPECT_EQ(instance.Line("second "),
              std::string{"second "} + (oneRuns ? "two.txt" : "one.txt") + "|@" + Here() + "#");

    const auto three = Run(L"three", L"accept 0", L"three.txt");
    const auto four = Run(L"four", L"accept 0", L"four.txt");
    EXPECT_EQ(three->Exit(), 0u);
    EXPECT_EQ(four->Exit(), 0u);
    for (int wait = 0; wait < 500 && instance.Lines("second ").size() < 3; ++wait) {
        Sleep(20);
    }
    std::vector<std::string> handed = instance.Lines("second ");
    ASSERT_EQ(handed.size(), 3u);
    std::sort(handed.begin() + 1, handed.end());
    EXPECT_EQ(handed[1], "second four.txt|@" + Here() + "#");
    EXPECT_EQ(handed[2], "second three.txt|@" + Here() + "#");
}

// Of two quick starts, the later process may make the mark first: the earlier one, finding the mark
// and no receiver yet, waits for that later instance rather than run as a second one.
TEST_F(SecondStarts, AStartWaitsForALaterProcessThatMadeTheMark) {
    const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, (L"Local\\jumptask.test.go." + id + L".first").c_str());
    const auto first = Run(L"first", L"gated 0", L"first.txt");
    ASSERT_TRUE(first->Line("gated").has_value());
    const auto second = Run(L"second", L"slowstart 1500");
    ASSERT_TRUE(second->Line("marked").has_value());
    EXPECT_EQ(second->Line("startup ", 0), "startup noneRunning 0");
    SetEvent(go);
    EXPECT_EQ(first->Line("startup "), "startup handedOver " + std::to_string(second->Id()));
    EXPECT_EQ(second->Line("second "), "second first.txt|@" + Here() + "#");
    EXPECT_TRUE(first->Lines("ready").empty()) << "two instances";
    CloseHandle(go);
}

// An instance whose application thread does not run its message loop: the start waits its bound, then
// runs by itself; the instance, once it runs again, finds the start gone and does not take it too.
TEST_F(SecondStarts, AHungInstanceKeepsAStartWaitingOnlyItsBound) {
    const auto first = Run(L"first", L"hang 4000");
    ASSERT_TRUE(first->Line("ready").has_value());
    const LARGE_INTEGER started = Now();
    const auto second = Run(L"second", L"accept 0", L"hung.txt --wait=1000");
    EXPECT_EQ(second->Line("startup "), "startup notAnswering 0");
    const double seconds = SecondsSince(started);
    EXPECT_LT(seconds, 3.5) << "a wait of one second";
    EXPECT_TRUE(second->Line("ready").has_value()) << "the start runs as an instance of its own";
    first->Close();
    EXPECT_TRUE(first->Line("closed", 10).has_value());
    EXPECT_TRUE(first->Lines("second ").empty()) << "the start that gave up was taken too";
}

// An instance that is closing answers so at once; the start runs by itself.
TEST_F(SecondStarts, AClosingInstanceLetsTheStartRun) {
    const auto first = Run(L"first", L"slowclose 3000");
    ASSERT_TRUE(first->Line("ready").has_value());
    first->Close();
    ASSERT_TRUE(first->Line("closing").has_value());
    Sleep(100); // into the slow publication
    const auto second = Run(L"second", L"accept 0", L"late.txt");
    EXPECT_EQ(second->Line("startup "), "startup closing 0");
    EXPECT_TRUE(second->Line("ready").has_value());
    EXPECT_TRUE(first->Lines("second ").empty());
}

// A callback that declines: the start is told so and runs by itself.
TEST_F(SecondStarts, ACallbackThatDeclinesLetsTheStartRun) {
    const auto first = Run(L"first", L"decline 0");
    ASSERT_TRUE(first->Line("ready").has_value());
    const auto second = Run(L"second", L"accept 0", L"declined.txt");
    EXPECT_EQ(second->Line("startup "), "startup declined 0");
    EXPECT_TRUE(second->Line("ready").has_value());
    EXPECT_EQ(first->Line("declined "), "declined declined.txt|@" + Here() + "#");
}

// End to end through the shell: a file type registered to the application under the machine's classes
// (where Wine's shell looks); Wine's `start` of such a file while the application runs hands the
// file's path to the running instance, and the start it made ends.
TEST_F(SecondStarts, WinesStartOfARegisteredFileReachesTheRunningInstance) {
    HKEY machine = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_READ | KEY_WRITE, &machine),
              ERROR_SUCCESS);
    const FileTypeRegistration registration{.extension = L".jumptasksecond",
                                            .progId = L"JumpTask.Test.SecondStart",
                                            .typeName = L"Second start test file",
                                            .appUserModelId = L"JumpTaskRelay.Test.SecondStart.Shell",
                                            .applicationPath = helper.c_str()};
    ASSERT_TRUE(Succeeded(RegisterFileType(registration, machine)));
    id = L"JumpTaskRelay.Test.SecondStart.Shell";
    const auto first = Run(L"first");
    ASSERT_TRUE(first->Line("ready").has_value());

    const std::wstring file = folder + L"\\opened by start \u00E9.jumptasksecond";
    const HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring start = std::wstring{system} + L"\\start.exe";
    const Launch launched = LaunchAndWait(start, L"start.exe \"" + file + L"\"");
    ASSERT_TRUE(launched.started);

    const std::optional<std::string> handed = first->Line("second ");
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(handed->substr(0, handed->find('@')), "second " + Utf8(file) + "|");
    // The start the shell made logs once the instance has answered.
    const std::wstring shellLog = folder + L"\\shell.log";
    std::vector<std::string> lines;
    for (int wait = 0; wait < 500 && lines.empty(); ++wait) {
        Sleep(20);
        std::ifstream in{shellLog.c_str()};
        for (std::string each; std::getline(in, each);) {
            lines.push_back(each);
        }
    }
    Sleep(200); // and nothing after it
    lines.clear();
    std::ifstream in{shellLog.c_str()};
    for (std::string each; std::getline(in, each);) {
        lines.push_back(each);
    }
    EXPECT_EQ(lines, std::vector<std::string>{"startup handedOver " + std::to_string(first->Id())})
        << "the shell's start ran by itself";

    EXPECT_TRUE(Succeeded(UnregisterFileType(registration, machine)));
    RegCloseKey(machine);
    DeleteFileW(file.c_str());
}

} // namespace
} // namespace jumptask::testing
