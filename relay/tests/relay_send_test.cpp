// RelayJumpTask called in this process, against a receiver on a thread of its own. Within one
// process the receiver gets the very record the relay made (across processes Wine hands over a copy,
// and a data pointer without data arrives as 0 either way), and the send's time can be measured
// without a process start around it.
#include "relay/relay.h"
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

// Points this program's import of USER32.dll's SendMessageTimeoutW (which the relay's code, linked
// in here, calls through) at `replacement`; gives the function it pointed at before, or null.
SendMessageTimeoutFunction ReplaceImportedSend(SendMessageTimeoutFunction replacement) {
    // Addresses as integers: the import table holds them so.
    const auto platform =
        reinterpret_cast<ULONG_PTR>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SendMessageTimeoutW"));
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0;
         ++descriptor) {
        for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk); thunk->u1.Function != 0;
             ++thunk) {
            if (thunk->u1.Function == platform) {
                DWORD protection = 0;
                VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &protection);
                thunk->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
                VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, protection, &protection);
                return reinterpret_cast<SendMessageTimeoutFunction>(platform);
            }
        }
    }
    return nullptr;
}

// The one call, argument by argument: WM_COPYDATA to the low 32 bits of the handle, wParam the relay
// message number, SMTO_BLOCK and nothing else, 20000 milliseconds, a place for the reply.
TEST(RelayJumpTask, CallsSendMessageTimeoutWithTheRelaysArguments) {
    platformSend = ReplaceImportedSend(RecordingSend);
    ASSERT_NE(platformSend, nullptr) << "SendMessageTimeoutW is not imported from USER32.dll";
    Receiver receiver = StartReceiver(Answering::yes);
    const auto high = static_cast<std::int64_t>(0x7654'3210'0000'0000u);
    RelayJumpTask({7, high + HandleValueOf(receiver.window)}, 0xC0DE);
    StopReceiver(receiver);
    ReplaceImportedSend(platformSend);

    EXPECT_EQ(lastSend.window, receiver.window);
    EXPECT_EQ(lastSend.message, static_cast<UINT>(WM_COPYDATA));
    EXPECT_EQ(lastSend.wParam, 0xC0DEu);
    EXPECT_EQ(lastSend.flags, static_cast<UINT>(SMTO_BLOCK));
    EXPECT_EQ(lastSend.timeout, 20000u);
    EXPECT_TRUE(lastSend.resultGiven);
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
