// RelayJumpTask called in this process, against a receiver on a thread of its own. Within one
// process the receiver gets the very record the relay made (across processes Wine hands over a copy,
// and a data pointer without data arrives as 0 either way), and the send's time can be measured
// without a process start around it.
#include "relay/relay.h"
#include "tests/support/imports.h"
#include "tests/support/launch.h"
#include "tests/support/receiver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace jumptask::testing {
namespace {

std::int64_t HandleValueOf(HWND window) {
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(window));
}

// The arguments of the last SendMessageTimeoutW call this program made through its import table.
struct SendCall {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    UINT flags = 0;
    UINT timeout = 0;
    bool resultGiven = false;
};
SendCall lastSend;

using SendMessageTimeoutFunction = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);
SendMessageTimeoutFunction platformSend = nullptr;

LRESULT WINAPI
RecordingSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout, PDWORD_PTR result) {
    lastSend = {window, message, wParam, flags, timeout, result != nullptr};
    return platformSend(window, message, wParam, lParam, flags, timeout, result);
}

// The one call, argument by argument: WM_COPYDATA to the low 32 bits of the handle, wParam the relay
// message number, SMTO_BLOCK and nothing else, 20000 milliseconds, a place for the reply.
TEST(RelayJumpTask, CallsSendMessageTimeoutWithTheRelaysArguments) {
    platformSend = ReplaceImport("user32.dll", "SendMessageTimeoutW", &RecordingSend);
    ASSERT_NE(platformSend, nullptr) << "SendMessageTimeoutW is not imported from USER32.dll";
    Receiver receiver = StartReceiver(Answering::yes);
    const auto high = static_cast<std::int64_t>(0x7654'3210'0000'0000u);
    RelayJumpTask({7, high + HandleValueOf(receiver.window)}, 0xC0DE);
    StopReceiver(receiver);
    ReplaceImport("user32.dll", "SendMessageTimeoutW", platformSend);

    EXPECT_EQ(lastSend.window, receiver.window);
    EXPECT_EQ(lastSend.message, static_cast<UINT>(WM_COPYDATA));
    EXPECT_EQ(lastSend.wParam, 0xC0DEu);
    EXPECT_EQ(lastSend.flags, static_cast<UINT>(SMTO_BLOCK));
    EXPECT_EQ(lastSend.timeout, 20000u);
    EXPECT_TRUE(lastSend.resultGiven);
}

// The process AllowSetForegroundWindow was last asked to let come forward, and how often it was asked.
struct ForegroundCalls {
    DWORD process = 0;
    int count = 0;
};
ForegroundCalls foregroundCalls;
using AllowSetForegroundFunction = BOOL(WINAPI*)(DWORD);
AllowSetForegroundFunction platformAllow = nullptr;

BOOL WINAPI RecordingAllow(DWORD process) {
    foregroundCalls.process = process;
    ++foregroundCalls.count;
    return platformAllow(process);
}

// The shell lets the relay come forward; the relay passes that right to the receiver's process, and
// to nobody when the window does not exist. (Wine's AllowSetForegroundWindow takes any process id, so
// only the call itself can be checked.)
TEST(RelayJumpTask, PassesTheForegroundRightToTheReceiversProcessOnly) {
    platformAllow = ReplaceImport("user32.dll", "AllowSetForegroundWindow", &RecordingAllow);
    ASSERT_NE(platformAllow, nullptr) << "AllowSetForegroundWindow is not imported from USER32.dll";
    Receiver receiver = StartReceiver(Answering::yes);
    foregroundCalls = {};
    RelayJumpTask({7, HandleValueOf(receiver.window)}, 0xC0DE);
    const ForegroundCalls toReceiver = foregroundCalls;

    const HWND gone = receiver.window;
    StopReceiver(receiver);
    foregroundCalls = {};
    RelayJumpTask({7, HandleValueOf(gone)}, 0xC0DE);
    const ForegroundCalls toNobody = foregroundCalls;
    ReplaceImport("user32.dll", "AllowSetForegroundWindow", platformAllow);

    EXPECT_EQ(toReceiver.count, 1);
    EXPECT_EQ(toReceiver.process, GetCurrentProcessId()) << "the receiver's window belongs to this process";
    EXPECT_EQ(toNobody.count, 0) << "asked for process " << toNobody.process << " of a window that is gone";
}

TEST(RelayJumpTask, SendsTheRecordAsItMadeIt) {
    Receiver receiver = StartReceiver(Answering::yes);
    const std::int64_t window = HandleValueOf(receiver.window);
    constexpr UINT relayMessage = 0xC0DE; // any number: the relay sends what it registered
    const JumpTaskRequest requests[] = {
        {7, window},
        {0, window},
        {4294967294u, window},
        // The high half of the handle value is not the window's.
        {12, static_cast<std::int64_t>(0xFFFF'FFFF'0000'0000u | static_cast<std::uint64_t>(window))},
    };
    for (const JumpTaskRequest& request : requests) {
        RelayJumpTask(request, relayMessage);
    }
    const std::vector<ReceivedCopyData> received = Received(receiver);
    ASSERT_EQ(received.size(), std::size(requests));
    for (std::size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].window, receiver.window) << i;
        EXPECT_EQ(received[i].wParam, relayMessage) << i;
        EXPECT_EQ(received[i].dwData, requests[i].taskNumber) << i;
        EXPECT_EQ(received[i].cbData, 0u) << i;
        EXPECT_EQ(received[i].lpData, 0u) << i;
    }
    StopReceiver(receiver);
}

// The one send is bounded by its 20-second time-out: not much less, not much more.
class RelayJumpTaskTimeOut : public ::testing::TestWithParam<Answering> {};

TEST_P(RelayJumpTaskTimeOut, EndsTheSendAtTwentySeconds) {
    Receiver receiver = StartReceiver(GetParam());
    const LARGE_INTEGER start = Now();
    RelayJumpTask({7, HandleValueOf(receiver.window)}, 0xC0DE);
    const double seconds = SecondsSince(start);
    StopReceiver(receiver);
    EXPECT_GE(seconds, 19.9);
    EXPECT_LE(seconds, 21.0);
}

// A thread that never answers, and one that is busy with the message but keeps looking at its queue:
// the time-out holds for both (SMTO_NOTIMEOUTIFNOTHUNG would let the second keep the relay waiting).
INSTANTIATE_TEST_SUITE_P(Receivers,
                         RelayJumpTaskTimeOut,
                         ::testing::Values(Answering::no, Answering::late),
                         [](const ::testing::TestParamInfo<Answering>& parameter) {
                             return parameter.param == Answering::no ? "NeverAnswering" : "BusyButNotHung";
                         });

} // namespace
} // namespace jumptask::testing
