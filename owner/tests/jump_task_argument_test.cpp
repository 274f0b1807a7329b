#include "jumptask/owner.h"

#include "decode/jump_task.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace jumptask {
namespace {

std::string Narrow(TextView text) {
    return std::string(text.begin(), text.end());
}

// What the relay makes of the formatted argument must be what the owner asked for.
void ExpectRoundTrip(std::uint32_t taskNumber, std::uint64_t windowHandle) {
    const std::optional<JumpTaskArgument> argument = FormatJumpTaskArgument(taskNumber, windowHandle);
    ASSERT_TRUE(argument.has_value()) << taskNumber << " " << windowHandle;
    EXPECT_EQ(argument->units[argument->length], u'\0');
    const std::optional<JumpTaskRequest> request = DecodeJumpTask(View(*argument));
    ASSERT_TRUE(request.has_value()) << Narrow(View(*argument));
    EXPECT_EQ(request->taskNumber, taskNumber) << Narrow(View(*argument));
    EXPECT_EQ(request->windowHandle, static_cast<std::int64_t>(windowHandle & 0xFFFF'FFFFu)) << Narrow(View(*argument));
}

struct FormatCase {
    const char* text;
    std::uint32_t taskNumber;
    std::uint64_t windowHandle;
};

TEST(FormatJumpTaskArgument, SpellsTheTaskInDecimalAndTheWindowInHexadecimal) {
    const FormatCase cases[] = {
        {"-JMPTASK:7$1A4", 7, 0x1A4},
        {"-JMPTASK:0$1", 0, 1},
        {"-JMPTASK:4294967294$FFFFFFFF", 4294967294u, 0xFFFF'FFFFu},
        {"-JMPTASK:12345$FFFF", 12345, 0xFFFF},
        {"-JMPTASK:10$ABCDEF01", 10, 0xABCDEF01},
        // Only the low 32 bits name the window; a 64-bit owner's sign-extended handle is written as such.
        {"-JMPTASK:3$80001234", 3, 0xFFFF'FFFF'8000'1234u},
        {"-JMPTASK:4$10", 4, 0x1'0000'0010u},
    };
    for (const FormatCase& row : cases) {
        const std::optional<JumpTaskArgument> argument = FormatJumpTaskArgument(row.taskNumber, row.windowHandle);
        ASSERT_TRUE(argument.has_value()) << row.text;
        EXPECT_EQ(Narrow(View(*argument)), row.text);
    }
}

TEST(FormatJumpTaskArgument, RefusesWhatTheRelayWouldNeverDeliver) {
    EXPECT_FALSE(FormatJumpTaskArgument(4294967295u, 0x1A4).has_value());
    EXPECT_FALSE(FormatJumpTaskArgument(7, std::uint64_t{0}).has_value());
    EXPECT_FALSE(FormatJumpTaskArgument(7, 0x1'0000'0000u).has_value());
    EXPECT_FALSE(FormatJumpTaskArgument(4294967295u, std::uint64_t{0}).has_value());
}

TEST(FormatJumpTaskArgument, RoundTripsAtTheBoundaries) {
    const std::uint32_t tasks[] = {
        0, 1, 9, 10, 99, 100, 2147483647u, 2147483648u, 999999999u, 1000000000u, 4294967294u};
    const std::uint64_t windows[] = {1,
                                     0xF,
                                     0x10,
                                     0x1A4,
                                     0xFFFF,
                                     0x10000,
                                     0x7FFF'FFFF,
                                     0x8000'0000,
                                     0xFFFF'FFFF,
                                     0x1'0000'0001u,
                                     0xFFFF'FFFF'FFFF'FFFFu};
    for (const std::uint32_t task : tasks) {
        for (const std::uint64_t window : windows) {
            ExpectRoundTrip(task, window);
        }
    }
}

TEST(FormatJumpTaskArgument, RoundTripsOverASeededSweep) {
    std::mt19937_64 random{20261220};
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        // Short numbers too: a random width for each.
        const auto task = static_cast<std::uint32_t>(bits >> 32) >> (bits % 32);
        const std::uint64_t window = random() >> ((bits >> 8) % 32);
        if (task == 4294967295u || (window & 0xFFFF'FFFFu) == 0) {
            continue;
        }
        ExpectRoundTrip(task, window);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

} // namespace
} // namespace jumptask
