// Second starts: the records another program may send the receiver's window, refused without harm;
// and, as separate processes of one single-instance helper program, a start's command line handed to
// the running instance exactly, while it still starts, two at once, to an instance that hangs, one
// that closes, a callback that declines, and end to end through Wine's `start` of a registered file
// type. Each test runs a copy of the helper of its own, so that tests at once are not one another's.
#include "jumptask/owner.h"
#include "jumptask/sys/instance_search.h"
#include "jumptask/sys/registry.h"
#include "jumptask/sys/second_start_send.h"
#include "jumptask/sys/send.h"
#include "owner/instances.h"
#include "stand_ins.h"
#include "tests/support/launch.h"
#include "tests/support/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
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

// A process id that is not this one's: what a record from another start names.
const std::uint32_t otherProcess = GetCurrentProcessId() + 4;

// A record's bytes: the header's six numbers, then `body`.
std::vector<std::byte> Record(std::uint32_t version,
                              std::uint32_t count,
                              std::uint32_t argumentBytes,
                              std::uint32_t directoryBytes,
                              std::uint32_t dataBytes,
                              const std::vector<std::byte>& body,
                              std::uint32_t process = otherProcess) {
    const std::uint32_t header[] = {version, count, argumentBytes, directoryBytes, dataBytes, process};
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

const std::vector<std::byte> recordArguments = Units(std::u16string_view{u"app.exe\0file.txt\0", 17});
const std::vector<std::byte> recordDirectory = Units(u"C:\\work");
const std::vector<std::byte> body = Joined(recordArguments, recordDirectory);
const auto argumentBytes = static_cast<std::uint32_t>(recordArguments.size());
const auto directoryBytes = static_cast<std::uint32_t>(recordDirectory.size());

// A well-formed record from another start.
std::vector<std::byte> GoodRecord() {
    return Record(secondStartVersion, 2, argumentBytes, directoryBytes, 0, body);
}

// Sends `record` to `window` as a start does, with `answerBy` (the tick count past which the start stops
// waiting); the receiver's answer, or nothing when the send failed.
std::optional<std::uint32_t> SendRecord(HWND window, const std::vector<std::byte>& record, DWORD answerBy) {
    COPYDATASTRUCT data{};
    data.dwData = SecondStartMessage();
    data.cbData = static_cast<DWORD>(record.size());
    data.lpData = record.empty() ? nullptr : const_cast<std::byte*>(record.data());
    DWORD_PTR answer = 99;
    if (SendMessageTimeoutW(window,
                            WM_COPYDATA,
                            static_cast<WPARAM>(answerBy),
                            reinterpret_cast<LPARAM>(&data),
                            SMTO_BLOCK,
                            5000,
                            &answer) == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(answer);
}

DWORD InFiveSeconds() {
    return GetTickCount() + 5000;
}

// A ticket's state, asked as a start asks.
SecondStartState Ask(HWND window, std::uint32_t ticket, SecondStartQuestion question = SecondStartQuestion::ask) {
    DWORD_PTR state = 99;
    SendMessageTimeoutW(
        window, SecondStartAskMessage(), ticket, static_cast<LPARAM>(question), SMTO_BLOCK, 5000, &state);
    return static_cast<SecondStartState>(state);
}

// Runs this thread's messages for `milliseconds`.
void Pump(DWORD milliseconds) {
    const ULONGLONG until = GetTickCount64() + milliseconds;
    while (GetTickCount64() < until) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
    }
}

struct MalformedCase {
    const char* what;
    std::vector<std::byte> record;
    DWORD answerBy = 0; // 0: five seconds ahead
};

std::vector<MalformedCase> MalformedRecords() {
    std::vector<std::byte> oversized(longestSecondStartData + 1 + 2);
    std::memcpy(oversized.data(), u"a", 2); // "a" and its U+0000
    return {
        {"no data at all", {}},
        {"shorter than the header", std::vector<std::byte>(sizeof(SecondStartHeader) - 1)},
        {"the header alone, claiming texts", Record(2, 2, argumentBytes, directoryBytes, 0, {})},
        {"lengths past the data", Record(2, 2, argumentBytes, directoryBytes, 8, body)},
        {"lengths short of the data", Record(2, 2, argumentBytes, directoryBytes - 2, 0, body)},
        {"lengths that wrap when added", Record(2, 2, argumentBytes, 0xFFFF'FFFEu, 0x10u, body)},
        {"an odd number of bytes of arguments", Record(2, 2, argumentBytes - 1, directoryBytes + 1, 0, body)},
        {"an odd number of bytes of directory", Record(2, 2, argumentBytes, directoryBytes - 1, 1, body)},
        {"data over the bound", Record(2, 1, 4, 0, longestSecondStartData + 1, oversized)},
        {"a later version", Record(3, 2, argumentBytes, directoryBytes, 0, body)},
        {"the version before tickets", Record(1, 2, argumentBytes, directoryBytes, 0, body)},
        {"no arguments", Record(2, 0, 0, directoryBytes, 0, recordDirectory)},
        {"more arguments than U+0000s", Record(2, 3, argumentBytes, directoryBytes, 0, body)},
        {"fewer arguments than U+0000s", Record(2, 1, argumentBytes, directoryBytes, 0, body)},
        {"arguments not ending in U+0000", Record(2, 1, argumentBytes - 2, directoryBytes + 2, 0, body)},
        {"a U+0000 in the directory", Record(2, 1, 4, 4, 0, Units(std::u16string_view{u"a\0C\0", 4}))},
        // Well formed, but naming this process: a process never hands its own start to itself.
        {"from this process", Record(2, 2, argumentBytes, directoryBytes, 0, body, GetCurrentProcessId())},
        // Well formed, but its start has stopped waiting, or is about to: a ticket would come too late.
        {"after its answer-by time", GoodRecord(), GetTickCount() - 1},
        {"just before its answer-by time", GoodRecord(), GetTickCount() + secondStartLeastAnswerMilliseconds / 2},
        {"answer-by time a quarter of the clock ago", GoodRecord(), GetTickCount() - 0x4000'0000u},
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
        EXPECT_EQ(SendRecord(receiver.Window(), row.record, row.answerBy != 0 ? row.answerBy : InFiveSeconds()),
                  secondStartRefused);
        EXPECT_EQ(receiver.Status().waitingTasks, 0u) << "nothing of the record stays queued";

        ++task;
        ASSERT_TRUE(SendJumpTask(receiver.Window(), JumpTaskMessage(), task, SMTO_BLOCK, 5000));
        for (int wait = 0; wait < 50 && (called.tasks.empty() || called.tasks.back() != task); ++wait) {
            Pump(10);
        }
        ASSERT_FALSE(called.tasks.empty());
        EXPECT_EQ(called.tasks.back(), task);
        EXPECT_EQ(called.secondStarts, 0);
    }
    // The same record, in time and from another process, is taken: the rows were refused for their fault.
    const std::optional<std::uint32_t> ticket = SendRecord(receiver.Window(), GoodRecord(), InFiveSeconds());
    ASSERT_TRUE(ticket.has_value());
    EXPECT_GT(*ticket, secondStartClosing);
}

// A receiver holds at most maximumWaitingSecondStarts records: the next is refused (that start runs by
// itself), and once the application has taken them, records are taken again.
TEST(ReceiverRefuses, ASecondStartPastTheBound) {
    Called called;
    const JumpTaskReceiver receiver{{.appUserModelId = L"JumpTaskRelay.Test.SecondStartBound",
                                     .delivery = Delivery::callback,
                                     .taskCallback = CountTask,
                                     .secondStartCallback = CountSecondStart,
                                     .context = &called}};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    for (std::size_t record = 0; record < maximumWaitingSecondStarts; ++record) {
        const std::optional<std::uint32_t> ticket = SendRecord(receiver.Window(), GoodRecord(), InFiveSeconds());
        ASSERT_TRUE(ticket.has_value());
        ASSERT_GT(*ticket, secondStartClosing) << record;
    }
    EXPECT_EQ(SendRecord(receiver.Window(), GoodRecord(), InFiveSeconds()), secondStartRefused);
    Pump(500);
    EXPECT_EQ(called.secondStarts, static_cast<int>(maximumWaitingSecondStarts));
    EXPECT_GT(SendRecord(receiver.Window(), GoodRecord(), InFiveSeconds()), secondStartClosing);
}

// --- Tickets, asked and withdrawn, whichever way the application takes its starts -----------------

// A receiver of either delivery in this process: by callback from this thread's message loop, or by
// queue, taken from by this thread.
struct Taker {
    explicit Taker(Delivery delivery, const wchar_t* id, bool accepting) : way{delivery}, accepts{accepting} {
        ReceiverOptions options{.appUserModelId = id, .delivery = delivery};
        if (delivery == Delivery::callback) {
            options.taskCallback = CountTask;
            options.secondStartCallback = Decide;
            options.context = this;
        } else {
            options.queueSecondStarts = true;
        }
        receiver.emplace(options);
    }
    HWND Window() const { return receiver->Window(); }
    // Lets the application take what waits: its message loop run for a while, or the queue taken from.
    void Take() {
        if (way == Delivery::callback) {
            Pump(300);
            return;
        }
        Received item;
        while (receiver->Take(item) == TakeResult::received) {
            if (item.kind == ReceivedKind::secondStart) {
                ++handed;
            }
        }
    }
    void Close() { static_cast<void>(receiver->Close()); }
    static bool Decide(const SecondStart&, void* context) noexcept {
        auto& taker = *static_cast<Taker*>(context);
        ++taker.handed;
        return taker.accepts;
    }
    static void CountTask(std::uint32_t, void*) noexcept {}

    Delivery way;
    bool accepts;
    int handed = 0;
    std::optional<JumpTaskReceiver> receiver;
};

// A question from another program, as a forger would send it: the state it got.
DWORD ForeignQuestion(const wchar_t* what, HWND window, std::uint32_t ticket) {
    const std::wstring sender = BesideThisProgram(L"jumptask_foreign_sender.exe");
    wchar_t handle[32];
    swprintf(handle, 32, L"%llX", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)));
    return LaunchAndWait(sender, L"\"" + sender + L"\" " + what + L" " + handle + L" " + std::to_wstring(ticket))
        .exitCode;
}

enum class Before { nothing, withdraw, foreignWithdraw, close };
struct TicketCase {
    const char* what;
    Delivery way;
    bool accepts;
    Before before;           // what happens before the application takes what waits
    bool handed;             // the application gets the start
    SecondStartState answer; // what the start then reads
};

void PrintTo(const TicketCase& row, std::ostream* out) {
    *out << row.what;
}

class Tickets : public ::testing::TestWithParam<TicketCase> {};

TEST_P(Tickets, AreClaimedOrWithdrawnNeverBoth) {
    const TicketCase& row = GetParam();
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::wstring id = L"JumpTaskRelay.Test.Tickets." + std::wstring(name.begin(), name.end());
    Taker taker{row.way, id.c_str(), row.accepts};
    ASSERT_NE(taker.Window(), nullptr);
    const HWND window = taker.Window();
    const std::optional<std::uint32_t> ticket = SendRecord(window, GoodRecord(), InFiveSeconds());
    ASSERT_TRUE(ticket.has_value());
    ASSERT_GT(*ticket, secondStartClosing);
    EXPECT_EQ(Ask(window, *ticket), SecondStartState::queued);
    switch (row.before) {
    case Before::nothing:
        break;
    case Before::withdraw:
        EXPECT_EQ(Ask(window, *ticket, SecondStartQuestion::withdraw), SecondStartState::withdrawn);
        break;
    case Before::foreignWithdraw:
        // Another program that has the ticket (guessed it) withdraws it: the start then runs by itself,
        // and the application never gets it. Once.
        EXPECT_EQ(ForeignQuestion(L"withdraw", window, *ticket), static_cast<DWORD>(SecondStartState::withdrawn));
        break;
    case Before::close:
        taker.Close();
        break;
    }
    if (row.before != Before::close) {
        taker.Take();
        EXPECT_EQ(Ask(window, *ticket), row.answer);
        EXPECT_EQ(ForeignQuestion(L"ask", window, *ticket), static_cast<DWORD>(row.answer))
            << "another program reads the same state";
        // A ticket nobody was given, asked from another program.
        EXPECT_EQ(ForeignQuestion(L"ask", window, *ticket ^ 0x5A5A'0000u),
                  static_cast<DWORD>(SecondStartState::unknown));
    } else {
        // The window is gone with the close, and the sign says the process closed its receiver: the
        // start, which asked its ticket queued last, runs by itself, and the application never gets it.
        EXPECT_FALSE(IsWindow(window));
        EXPECT_TRUE(HasClosedSign(GetCurrentProcessId()));
        taker.Take();
    }
    EXPECT_EQ(taker.handed, row.handed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothWays,
    Tickets,
    ::testing::Values(
        TicketCase{"callback: accepted", Delivery::callback, true, Before::nothing, true, SecondStartState::accepted},
        TicketCase{"callback: declined", Delivery::callback, false, Before::nothing, true, SecondStartState::declined},
        TicketCase{"callback: withdrawn first",
                   Delivery::callback,
                   true,
                   Before::withdraw,
                   false,
                   SecondStartState::withdrawn},
        TicketCase{"callback: withdrawn by another program",
                   Delivery::callback,
                   true,
                   Before::foreignWithdraw,
                   false,
                   SecondStartState::withdrawn},
        TicketCase{"callback: closed first", Delivery::callback, true, Before::close, false, SecondStartState::closing},
        TicketCase{
            "queue: accepted at the take", Delivery::queue, true, Before::nothing, true, SecondStartState::accepted},
        TicketCase{
            "queue: withdrawn first", Delivery::queue, true, Before::withdraw, false, SecondStartState::withdrawn},
        TicketCase{"queue: withdrawn by another program",
                   Delivery::queue,
                   true,
                   Before::foreignWithdraw,
                   false,
                   SecondStartState::withdrawn},
        TicketCase{"queue: closed first", Delivery::queue, true, Before::close, false, SecondStartState::closing}),
    [](const ::testing::TestParamInfo<TicketCase>& parameter) { return "Row" + std::to_string(parameter.index); });

// A start without the C runtime (as the opener is built) finds the instance and hands its start over
// through the same headers as the library: the callback gets it whole, and the program imports nothing
// but the two DLLs.
struct RuntimeFreeHanded {
    std::vector<std::wstring> arguments;
    std::wstring directory;
    DWORD process = 0;
    int calls = 0;
};

bool TakeRuntimeFree(const SecondStart& start, void* context) noexcept {
    auto& handed = *static_cast<RuntimeFreeHanded*>(context);
    handed.arguments.assign(start.arguments.begin(), start.arguments.end());
    handed.directory = start.workingDirectory;
    handed.process = start.process;
    ++handed.calls;
    return true;
}

TEST(RuntimeFreeStart, HandsItsStartOverThroughTheSameHeader) {
    const std::wstring program = BesideThisProgram(L"jumptask_runtime_free_start.exe");
    const std::optional<PortableExecutable> image = ReadImage(program);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(ImportedDlls(*image), (std::set<std::string>{"KERNEL32.DLL", "USER32.DLL"}));

    RuntimeFreeHanded handed;
    const JumpTaskReceiver receiver{{.appUserModelId = L"JumpTaskRelay.Test.RuntimeFreeStart",
                                     .delivery = Delivery::callback,
                                     .taskCallback = [](std::uint32_t, void*) noexcept {},
                                     .secondStartCallback = TakeRuntimeFree,
                                     .context = &handed}};
    ASSERT_TRUE(Succeeded(receiver.Status()));
    // The instance is this program: the start finds it by the ID and this program's path.
    const Started start{program, L"\"" + program + L"\" JumpTaskRelay.Test.RuntimeFreeStart " + ThisProgram()};
    ASSERT_TRUE(start.Running());
    DWORD exit = STILL_ACTIVE;
    for (int wait = 0; wait < 1000 && exit == STILL_ACTIVE; ++wait) {
        Pump(10);
        exit = start.Exit(0);
    }
    EXPECT_EQ(exit, 100u + static_cast<DWORD>(SecondStartAnswer::handedOver));
    ASSERT_EQ(handed.calls, 1);
    EXPECT_EQ(handed.arguments, (std::vector<std::wstring>{L"app.exe", L"opened without the C runtime.txt"}));
    EXPECT_EQ(handed.directory, L"C:\\");
    EXPECT_EQ(handed.process, start.Id());
}

// A window of the receiver's class and an instance's title in a program of another executable is no
// instance: a search finds a receiver window only in a process that runs the executable it names (letter
// case aside), and never this process's own.
TEST(InstanceSearch, FindsOnlyWindowsOfTheExecutableItNames) {
    constexpr wchar_t id[] = L"JumpTaskRelay.Test.InstanceSearch";
    const std::wstring poser = BesideThisProgram(L"jumptask_foreign_sender.exe");
    const Started posing{poser, L"\"" + poser + L"\" pose " + id + L" 20000"};
    ASSERT_TRUE(posing.Running());
    const JumpTaskReceiver own{
        {.appUserModelId = id, .delivery = Delivery::callback, .taskCallback = [](std::uint32_t, void*) noexcept {
         }}};
    ASSERT_TRUE(Succeeded(own.Status()));
    wchar_t title[instanceTitleSize];
    ASSERT_TRUE(WriteInstanceTitle(id, title));
    HWND found = nullptr;
    for (int wait = 0; wait < 250 && found == nullptr; ++wait) {
        found = NextReceiverWindow(title, poser.c_str(), nullptr);
        Sleep(20);
    }
    ASSERT_NE(found, nullptr) << "the poser's window never appeared";
    DWORD process = 0;
    GetWindowThreadProcessId(found, &process);
    EXPECT_EQ(process, posing.Id());
    EXPECT_EQ(NextReceiverWindow(title, poser.c_str(), found), nullptr) << "one window each";

    std::wstring otherCase = poser;
    for (wchar_t& unit : otherCase) {
        unit = static_cast<wchar_t>(std::towupper(unit));
    }
    wchar_t otherTitle[instanceTitleSize];
    ASSERT_TRUE(WriteInstanceTitle(L"JumpTaskRelay.Test.InstanceSearch.Other", otherTitle));
    struct Row {
        const char* what;
        const wchar_t* title;
        std::wstring executable;
        bool finds;
    };
    const Row rows[] = {
        {"the poser's executable", title, poser, true},
        {"the poser's executable in another letter case", title, otherCase, true},
        {"this program's executable: the poser is none, and this process is not looked at",
         title,
         ThisProgram(),
         false},
        {"the executable with something after it", title, poser + L"x", false},
        {"no executable", title, L"", false},
        {"another ID's title", otherTitle, poser, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(NextReceiverWindow(row.title, row.executable.c_str(), nullptr) == found && found != nullptr,
                  row.finds)
            << row.what;
        if (!row.finds) {
            EXPECT_EQ(NextReceiverWindow(row.title, row.executable.c_str(), nullptr), nullptr) << row.what;
        }
    }
    EXPECT_FALSE(WriteInstanceTitle(L"", title)) << "an empty ID";
    EXPECT_FALSE(WriteInstanceTitle(nullptr, title)) << "no ID";
    EXPECT_FALSE(WriteInstanceTitle(std::wstring(longestAppUserModelId + 1, L'a').c_str(), title)) << "too long";
    EXPECT_TRUE(WriteInstanceTitle(std::wstring(longestAppUserModelId, L'a').c_str(), title));
    EXPECT_EQ(std::wstring(title), L"jumptask.instance." + std::wstring(longestAppUserModelId, L'a'));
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

// A callback slower than the start's wait keeps the start: it was claimed, and the start waits a
// wait from the claim, then ends as handed over rather than run the command line a second time.
TEST_F(SecondStarts, ASlowCallbackKeepsTheStartItClaimed) {
    const auto first = Run(L"first", L"slowaccept 3000");
    ASSERT_TRUE(first->Line("ready").has_value());
    const LARGE_INTEGER started = Now();
    const auto second = Run(L"second", L"accept 0", L"slow.txt --wait=1000");
    EXPECT_EQ(second->Line("startup "), "startup handedOver " + std::to_string(first->Id()));
    EXPECT_GT(SecondsSince(started), 0.9) << "ended before a wait from the claim";
    EXPECT_TRUE(second->Lines("ready").empty()) << "the start ran by itself too";
    EXPECT_EQ(first->Line("second "), "second slow.txt|--wait=1000|@" + Here() + "#");
}

// Another program posts a WM_TIMER naming ExitProcess to every thread of a start waiting for its
// answer: the start dispatches no message, so it lives, and ends handed over when the answer comes.
TEST_F(SecondStarts, AForeignTimerEndsNoWaitingStart) {
    const auto first = Run(L"first", L"slowaccept 2000");
    ASSERT_TRUE(first->Line("ready").has_value());
    const auto second = Run(L"second", L"accept 0", L"timer.txt");
    ASSERT_TRUE(first->Line("second ").has_value()) << "the start did not reach the callback";
    const std::wstring sender = BesideThisProgram(L"jumptask_foreign_sender.exe");
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(LaunchAndWait(sender, L"\"" + sender + L"\" timer " + std::to_wstring(second->Id())).exitCode, 0u);
        Sleep(100);
    }
    EXPECT_EQ(second->Line("startup "), "startup handedOver " + std::to_string(first->Id()))
        << "the start was ended before its answer";
    EXPECT_EQ(second->Exit(), 0u);
}

struct LingerCase {
    const char* what;
    const wchar_t* arguments;
    const char* outcome; // what the start logs
};

// An instance that has closed its receiver and lingers (saving its work, say) holds the mark but will
// never take a start: a start then runs at once rather than wait for it, as a file or as a task.
TEST_F(SecondStarts, AnInstanceThatClosedItsReceiverIsNotWaitedFor) {
    const LingerCase cases[] = {
        {"a file", L"lingered.txt --wait=5000", "startup noneRunning 0"},
        {"a task", L"--jump-task=3 --wait=5000", "startup notTried 0"},
    };
    int index = 0;
    for (const LingerCase& row : cases) {
        SCOPED_TRACE(row.what);
        const std::wstring tag = std::to_wstring(index++);
        const auto first = Run(L"first" + tag, L"linger 8000");
        ASSERT_TRUE(first->Line("ready").has_value());
        first->Close();
        ASSERT_TRUE(first->Line("closed").has_value());
        const LARGE_INTEGER started = Now();
        const auto second = Run(L"second" + tag, L"accept 0", row.arguments);
        EXPECT_EQ(second->Line("startup "), row.outcome);
        EXPECT_LT(SecondsSince(started), 3.0) << "waited for an instance that closed";
        EXPECT_EQ(first->Exit(0), static_cast<DWORD>(STILL_ACTIVE)) << "the instance ended: nothing lingered";
        EXPECT_TRUE(second->Line("ready").has_value());
    }
}

// Another program makes the closed sign for an instance still starting: a start then does not wait
// for it and runs as an instance of its own. A second instance, and the command line once.
TEST_F(SecondStarts, AForgedClosedSignCostsASecondInstanceAndNothingElse) {
    const auto first = Run(L"first", L"slowstart 3000");
    ASSERT_TRUE(first->Line("marked").has_value());
    wchar_t name[closedSignNameSize];
    WriteClosedSignName(first->Id(), name);
    const HANDLE forged = CreateEventW(nullptr, TRUE, TRUE, name);
    ASSERT_NE(forged, nullptr);
    const LARGE_INTEGER started = Now();
    const auto second = Run(L"second", L"accept 0", L"forged.txt --wait=5000");
    EXPECT_EQ(second->Line("startup "), "startup noneRunning 0");
    EXPECT_LT(SecondsSince(started), 2.5) << "waited for an instance still starting despite the sign";
    EXPECT_TRUE(second->Line("ready").has_value()) << "the start did not run";
    EXPECT_TRUE(first->Line("ready").has_value());
    Sleep(300);
    EXPECT_TRUE(first->Lines("second ").empty()) << "the command line ran twice";
    CloseHandle(forged);
}

// Another program made an object of the mark's name before any instance: an event, which no instance
// can then make the mark over, or a mutex, which it opens. The mark is a hint only: a start still finds
// the running instance and hands its command line over.
TEST_F(SecondStarts, AnObjectOfTheMarksNameHidesNoInstance) {
    const bool mutexes[] = {false, true};
    const std::wstring baseId = id;
    for (const bool mutex : mutexes) {
        id = baseId + (mutex ? L".mutex" : L".event");
        const std::wstring name = InstanceMarkName(id.c_str());
        const HANDLE squatter =
            mutex ? CreateMutexW(nullptr, FALSE, name.c_str()) : CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        ASSERT_NE(squatter, nullptr);
        const std::wstring tag = mutex ? L"mutex" : L"event";
        const auto first = Run(L"first-" + tag);
        ASSERT_TRUE(first->Line("ready").has_value()) << "squatted by " << (mutex ? "a mutex" : "an event");
        const auto second = Run(L"second-" + tag, L"accept 0", L"squatted.txt");
        EXPECT_EQ(second->Exit(), 0u);
        EXPECT_EQ(second->Line("startup ", 0), "startup handedOver " + std::to_string(first->Id()))
            << "squatted by " << (mutex ? "a mutex" : "an event");
        EXPECT_EQ(first->Line("second "), "second squatted.txt|@" + Here() + "#");
        CloseHandle(squatter);
    }
}

// A mark held by another program, with no process of the executable running: a start runs at once. And
// a process of the executable that has ended, its handle still open here, is no instance to wait for.
TEST_F(SecondStarts, NoInstanceRunningMeansNoWait) {
    const auto ended = Run(L"ended", L"accept 0", L"--jump-task=1 --wait=1");
    ASSERT_TRUE(ended->Line("ready").has_value());
    ended->Close();
    ASSERT_EQ(ended->Exit(), 0u);
    const HANDLE squatter = CreateMutexW(nullptr, FALSE, InstanceMarkName(id.c_str()).c_str());
    ASSERT_NE(squatter, nullptr);
    const LARGE_INTEGER started = Now();
    const auto second = Run(L"second", L"accept 0", L"alone.txt --wait=5000");
    EXPECT_EQ(second->Line("startup "), "startup noneRunning 0");
    EXPECT_LT(SecondsSince(started), 2.5) << "waited with nothing to wait for";
    CloseHandle(squatter);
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
