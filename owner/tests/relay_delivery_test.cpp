// The owner's helpers with the real relay, in this build's bitness. A 64-bit build starts the 32-bit
// relay beside it, so its tasks cross from a 32-bit sender to a 64-bit window under WoW64.
#include "jumptask/owner.h"
#include "tests/support/launch.h"
#include "tests/support/receiver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

class OwnerWithRelay : public ::testing::Test {
protected:
    void SetUp() override { receiver = StartReceiver(Answering::yes); }
    void TearDown() override { StopReceiver(receiver); }
    Receiver receiver;
};

// Task numbers at the edges of the signed and unsigned 32-bit ranges: a sign-extending conversion
// anywhere on the way would turn 2147483648 into 0xFFFFFFFF80000000 in a 64-bit dwData.
TEST_F(OwnerWithRelay, TaskNumbersAndTheWindowArriveUnchanged) {
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    const std::uint32_t tasks[] = {0, 7, 2147483648u, 4294967294u};
    for (const std::uint32_t task : tasks) {
        const std::optional<JumpTaskArgument> argument = FormatJumpTaskArgument(task, receiver.window);
        ASSERT_TRUE(argument.has_value()) << task;
        const Launch launch = LaunchAndWait(relay, L"\"" + relay + L"\" " + WideText(*argument));
        ASSERT_TRUE(launch.started) << "no relay beside the test";
        EXPECT_EQ(launch.exitCode, 0u);

        const std::vector<ReceivedCopyData> received = Received(receiver);
        ASSERT_FALSE(received.empty()) << task;
        const ReceivedCopyData& message = received.back();
        EXPECT_EQ(message.window, receiver.window) << task;
        EXPECT_EQ(message.wParam, JumpTaskMessage()) << task;
        EXPECT_EQ(message.dwData, ULONG_PTR{task}) << task;
        EXPECT_EQ(message.readTask, task);
    }
    EXPECT_EQ(Received(receiver).size(), std::size(tasks));
}

// Only a 64-bit sender can put more than 32 bits in dwData; such a message is not the relay's.
TEST_F(OwnerWithRelay, ReadJumpTaskRefusesADwDataBeyond32Bits) {
    if (sizeof(ULONG_PTR) < 8) {
        GTEST_SKIP() << "a 32-bit dwData cannot hold more than 32 bits";
    }
    COPYDATASTRUCT record{};
    record.dwData = static_cast<ULONG_PTR>(0x1'0000'0007u);
    SendMessageW(receiver.window, WM_COPYDATA, JumpTaskMessage(), reinterpret_cast<LPARAM>(&record));
    const std::vector<ReceivedCopyData> received = Received(receiver);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].dwData, static_cast<ULONG_PTR>(0x1'0000'0007u));
    EXPECT_EQ(received[0].readTask, std::nullopt);
}

} // namespace
} // namespace jumptask::testing
