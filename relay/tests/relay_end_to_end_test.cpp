// The relay program as a user's Jump List starts it: a real process with an exact command line,
// against a real receiving window.
#include "tests/support/launch.h"
#include "tests/support/receiver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

const std::wstring relayProgram = BesideThisProgram(L"jumptask-relay.exe");

// The command line with every "{window}" replaced by the window's handle in eight hexadecimal digits.
std::wstring CommandLineFor(std::wstring pattern, HWND window) {
    const std::wstring placeholder = L"{window}";
    // The search restarts at the front after each replacement. It still ends, because the
    // hexadecimal digits put in can never form the placeholder again.
    for (std::size_t at = pattern.find(placeholder); at != std::wstring::npos; at = pattern.find(placeholder)) {
        pattern.replace(at, placeholder.size(), HexHandle(window));
    }
    return pattern;
}

// Cuts each wide character down to one char, so only ASCII survives intact. That is enough here,
// as the result goes only into traces and failure messages.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

class RelayToReceiver : public ::testing::Test {
protected:
    void SetUp() override { receiver = StartReceiver(Answering::yes); }
    void TearDown() override { StopReceiver(receiver); }

    // Runs the relay once and expects exit code 0 whether or not the argument decodes, since
    // RunRelay ends with 0 either way. The checks are EXPECT because ASSERT cannot be used in a
    // function that returns a value. The trace ends with this function, so callers add the command
    // line to their own messages.
    Launch Run(const wchar_t* pattern) {
        const std::wstring commandLine = CommandLineFor(pattern, receiver.window);
        SCOPED_TRACE(Narrow(commandLine));
        const Launch launch = LaunchAndWait(relayProgram, commandLine);
        EXPECT_TRUE(launch.started) << "could not start " << Narrow(relayProgram);
        EXPECT_EQ(launch.exitCode, 0u);
        return launch;
    }

    Receiver receiver;
};

struct DeliveryCase {
    const wchar_t* commandLine;
    // Unsigned 32-bit, so a negative number on the command line is expected in its wrapped form:
    // -5 arrives as 4294967296 - 5 = 4294967291.
    std::uint32_t taskNumber;
};

TEST_F(RelayToReceiver, DecodableArgumentDeliversExactlyOneMessage) {
    const DeliveryCase cases[] = {
        {L"jumptask-relay.exe -JMPTASK:7${window}", 7},
        {L"\"C:\\Program Files\\App\\jumptask-relay.exe\" -jmptask:12345${window}", 12345},
        {L"relay.exe -JMPTASK:0${window}", 0},
        {L"relay.exe -JMPTASK:-5${window}", 4294967291u},
        {L"relay.exe -JMPTASK:4294967294${window}", 4294967294u},
        {L"relay.exe -JMPTASK:x1F${window} and more arguments", 31},
        {L"relay.exe\t-JMPTASK:8$0000{window}", 8},
        // Argument 1 assembled from quoted pieces and empty pairs.
        {L"relay.exe -JMP\"TASK:9$\"{window}", 9},
        {L"relay.exe \"\" \"-JMPTASK: 10${window}\"", 10},
        {L"relay.exe -JMPTASK:\"11\"\"\"${window}", 11},
        // Only the low 32 bits of the handle value name the window.
        {L"relay.exe -JMPTASK:12$1{window}", 12},
        {L"relay.exe -JMPTASK:13$FFFFFFFF{window}", 13},
    };
    // The receiver keeps its messages from row to row, so each row must raise the total by exactly
    // one. A missing message and a doubled one both fail.
    std::size_t delivered = 0;
    for (const DeliveryCase& row : cases) {
        Run(row.commandLine);
        const std::vector<ReceivedCopyData> received = Received(receiver);
        // Fatal on purpose: with an empty list, back() below would be undefined.
        ASSERT_EQ(received.size(), delivered + 1) << Narrow(row.commandLine);
        const ReceivedCopyData& message = received.back();
        EXPECT_EQ(message.wParam, receiver.relayMessage) << Narrow(row.commandLine);
        EXPECT_EQ(message.dwData, row.taskNumber) << Narrow(row.commandLine);
        EXPECT_EQ(message.cbData, 0u) << Narrow(row.commandLine);
        EXPECT_EQ(message.lpData, 0u) << Narrow(row.commandLine);
        EXPECT_EQ(message.readTask, row.taskNumber) << Narrow(row.commandLine);
        delivered = received.size();
    }
}

TEST_F(RelayToReceiver, UndecodableArgumentSendsNothing) {
    // Several rows sit just past a limit that the delivery test shows from the inside. 4294967294
    // is delivered, while 4294967295 and -1, the same 32 bits, are not. A handle of 16 digits is
    // accepted, while 100000000 plus the eight window digits makes 17 and is refused.
    const wchar_t* const cases[] = {
        L"relay.exe",
        L"relay.exe \"\"",
        L"relay.exe -JMPTASK:-1${window}",
        L"relay.exe -JMPTASK:4294967295${window}",
        L"relay.exe -JMPTASK:${window}",
        L"relay.exe -JMPTASK:7$${window}",
        L"relay.exe -JMPTASK:7${window}G",
        L"relay.exe -JMPTASK:7$100000000{window}",
        L"relay.exe /JMPTASK:7${window}",
        L"relay.exe -JMPTASK:7 ${window}",     // argument 1 ends at the blank
        L"relay.exe \"-JMPTASK:7 ${window}\"", // a blank after the task number
        L"relay.exe x -JMPTASK:7${window}",    // not argument 1
        L"\"relay.exe\"-JMPTASK:7${window}",   // all of it is the program name
        L"relay.exe -JMPTASK:7\\\"${window}",  // a backslash escapes nothing
    };
    // All rows share one receiver, so one stray message makes every later row fail too; the first
    // failure names the row at fault.
    for (const wchar_t* commandLine : cases) {
        Run(commandLine);
        EXPECT_TRUE(Received(receiver).empty()) << Narrow(commandLine);
    }
}

TEST(RelayWithoutReceiver, WindowThatIsGoneEndsTheRunAtOnce) {
    Receiver gone = StartReceiver(Answering::yes);
    const HWND window = gone.window;
    StopReceiver(gone);
    // Without this check the run could reach a live window and pass for the wrong reason.
    ASSERT_FALSE(IsWindow(window));

    const Launch launch = LaunchAndWait(relayProgram, CommandLineFor(L"relay.exe -JMPTASK:7${window}", window));
    ASSERT_TRUE(launch.started);
    EXPECT_EQ(launch.exitCode, 0u);
    // Well below the 19 seconds that an unanswered send takes at least, so the send must have
    // failed at once and not timed out.
    EXPECT_LT(launch.seconds, 10.0);
}

struct WindowCount {
    DWORD processId;
    int windows;
};

// Serves both as the EnumWindows callback, where TRUE keeps the enumeration going, and as a plain
// function for the message-only windows.
BOOL CALLBACK CountIfOwned(HWND window, LPARAM context) {
    auto* count = reinterpret_cast<WindowCount*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    count->windows += owner == count->processId ? 1 : 0;
    return TRUE;
}

// The windows, top-level and message-only, that belong to a process.
int WindowsOf(DWORD processId) {
    WindowCount count{processId, 0};
    EnumWindows(CountIfOwned, reinterpret_cast<LPARAM>(&count));
    // EnumWindows leaves out message-only windows, so these are walked as children of
    // HWND_MESSAGE, each call resuming after the window found last.
    for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
        CountIfOwned(window, reinterpret_cast<LPARAM>(&count));
    }
    return count.windows;
}

class RelayToUnansweringReceiver : public ::testing::Test {
protected:
    void SetUp() override { receiver = StartReceiver(Answering::no); }
    void TearDown() override { StopReceiver(receiver); }
    Receiver receiver;
};

TEST_F(RelayToUnansweringReceiver, GivesUpAfterTheTimeOut) {
    const Launch launch =
        LaunchAndWait(relayProgram, CommandLineFor(L"relay.exe -JMPTASK:7${window}", receiver.window));
    ASSERT_TRUE(launch.started);
    EXPECT_EQ(launch.exitCode, 0u);
    // The lower bound shows that the relay really waited for an answer, the upper one that it did
    // not wait forever. The exit code is 0 even so, because the outcome of the send is not
    // examined.
    EXPECT_GE(launch.seconds, 19.0);
    EXPECT_LE(launch.seconds, 30.0);
}

TEST_F(RelayToUnansweringReceiver, OwnsNoWindowWhileItWaits) {
    // The count sees message-only windows: the receiver's own is one of this process's.
    ASSERT_GE(WindowsOf(GetCurrentProcessId()), 1);
    // Starts at -1 so that the final comparison with 0 also fails if the callback never ran.
    int mostWindows = -1;
    const Launch launch = LaunchAndWait(
        relayProgram,
        CommandLineFor(L"relay.exe -JMPTASK:7${window}", receiver.window),
        [](DWORD processId, void* context) {
            // Looked at several times over the first seconds of the wait, so a slow start is covered.
            int& most = *static_cast<int*>(context);
            // Eight looks one second apart take about 8 seconds, which ends well inside the wait
            // of at least 19. The highest count is kept, so a window seen in a single look is
            // enough to fail the test.
            for (int look = 0; look < 8; ++look) {
                Sleep(1000);
                const int windows = WindowsOf(processId);
                most = windows > most ? windows : most;
            }
        },
        &mostWindows);
    ASSERT_TRUE(launch.started);
    EXPECT_EQ(mostWindows, 0);
    EXPECT_EQ(launch.exitCode, 0u);
    // A relay that had already exited would own no windows either, so a count of 0 means something
    // only if the process lived through all the looks.
    EXPECT_GE(launch.seconds, 19.0) << "the relay did not wait: the windows were looked at too late";
}

} // namespace
} // namespace jumptask::testing
