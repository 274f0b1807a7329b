/*
 * Checks the text form of a jump task in both directions: a task number and a window go in, text
 * comes out, and reading that text must give the same task back. Tables of literal spellings pin
 * the exact text, because a round trip alone would also pass if writer and reader shared a
 * mistake. The boundary and random tests go through ExpectRoundTrip, which reads with the relay's
 * DecodeJumpTask instead of the library's own reader. Refused input is expected as an empty
 * optional.
 */
#include "jumptask/owner.h"

#include "decode/jump_task.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace jumptask {
namespace {

// Cuts each unit to one char, which is exact for ASCII only. That is enough for the formatted
// arguments; in a failure message a unit such as 0xFF17 shows up as the byte 0x17.
std::string Narrow(TextView text) {
    return std::string(text.begin(), text.end());
}

// What the relay makes of the formatted argument must be what the owner asked for.
void ExpectRoundTrip(std::uint32_t taskNumber, std::uint64_t windowHandle) {
    const std::optional<JumpTaskArgument> argument = FormatJumpTaskArgument(taskNumber, windowHandle);
    // A failed ASSERT leaves this helper only, not the calling test, so callers that loop go on
    // unless they look at HasFailure themselves. It has to come before the dereferences below.
    ASSERT_TRUE(argument.has_value()) << taskNumber << " " << windowHandle;
    // The length does not count the terminator, so units can also be handed on as a
    // null-terminated string.
    EXPECT_EQ(argument->units[argument->length], u'\0');
    const std::optional<JumpTaskRequest> request = DecodeJumpTask(View(*argument));
    ASSERT_TRUE(request.has_value()) << Narrow(View(*argument));
    EXPECT_EQ(request->taskNumber, taskNumber) << Narrow(View(*argument));
    // The expected handle is the low half extended with zeros, not with the sign:
    // 0xFFFFFFFF80001234 must come back as the positive 0x80001234.
    EXPECT_EQ(request->windowHandle, static_cast<std::int64_t>(windowHandle & 0xFFFF'FFFFu)) << Narrow(View(*argument));
}

// The expected text is a narrow string so that a row compares directly with the result of Narrow.
struct FormatCase {
    const char* text;
    std::uint32_t taskNumber;
    std::uint64_t windowHandle;
};

TEST(FormatJumpTaskArgument, SpellsTheTaskInDecimalAndTheWindowInHexadecimal) {
    // The rows fix upper-case digits without leading zeros. FFFE and 10000 are the neighbours of
    // FFFF, which is refused as a pseudo-handle, so both must still be written.
    const FormatCase cases[] = {
        {"-JMPTASK:7$1A4", 7, 0x1A4},
        {"-JMPTASK:0$3", 0, 3},
        {"-JMPTASK:4294967294$FFFFFFFC", 4294967294u, 0xFFFF'FFFCu},
        {"-JMPTASK:12345$FFFE", 12345, 0xFFFE},
        {"-JMPTASK:12345$10000", 12345, 0x10000},
        {"-JMPTASK:9$2", 9, 2},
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
    // The zero is spelled as a 64-bit integer because a plain 0 is also a null pointer constant
    // and would be ambiguous with the overload that takes an HWND.
    EXPECT_FALSE(FormatJumpTaskArgument(7, std::uint64_t{0}).has_value());
    // Not zero as a 64-bit number, but its low 32 bits are, and those alone name the window.
    EXPECT_FALSE(FormatJumpTaskArgument(7, 0x1'0000'0000u).has_value());
    EXPECT_FALSE(FormatJumpTaskArgument(4294967295u, std::uint64_t{0}).has_value());
}

// The platform's pseudo-handles, by their low 32 bits: a task for HWND_BROADCAST would reach every
// top-level window, and HWND_TOPMOST too under Wine; the others name no window at all.
TEST(FormatJumpTaskArgument, RefusesThePlatformsPseudoHandles) {
    // The wide entries must be refused by their low half: 0x10000FFFF ends in 0000FFFF, the value
    // of HWND_BROADCAST.
    const std::uint64_t pseudo[] = {0xFFFF,
                                    0xFFFF'FFFFu,
                                    0xFFFF'FFFEu,
                                    0xFFFF'FFFDu,
                                    1,
                                    0xFFFF'FFFF'FFFF'FFFFu, // HWND_TOPMOST as a 64-bit owner holds it
                                    0xFFFF'FFFF'FFFF'FFFDu,
                                    0x1'0000'FFFFu};
    for (const std::uint64_t window : pseudo) {
        EXPECT_FALSE(FormatJumpTaskArgument(7, window).has_value()) << std::hex << window;
    }
    // The refusal goes by exact values, not by a range: the numbers directly beside the
    // pseudo-handles are still accepted as windows.
    EXPECT_TRUE(FormatJumpTaskArgument(7, 0xFFFEu).has_value()) << "next to HWND_BROADCAST";
    EXPECT_TRUE(FormatJumpTaskArgument(7, 0x1'0000u).has_value());
    EXPECT_TRUE(FormatJumpTaskArgument(7, 0xFFFF'FFFCu).has_value()) << "next to HWND_MESSAGE";
    EXPECT_TRUE(FormatJumpTaskArgument(7, 2).has_value()) << "next to HWND_BOTTOM";
}

// What this library writes, it reads back; anything else gives nothing.
TEST(ReadFormattedJumpTaskArgument, ReadsBackExactlyWhatFormatJumpTaskArgumentWrites) {
    // The tasks include 0, which is a real task and must not be confused with an empty result, and
    // 4294967294, the largest one allowed.
    for (const std::uint32_t task : {0u, 7u, 2147483648u, 4294967294u}) {
        for (const std::uint64_t window : {std::uint64_t{2}, std::uint64_t{0x1A4}, std::uint64_t{0xFFFF'FFFCu}}) {
            const std::optional<JumpTaskArgument> argument = FormatJumpTaskArgument(task, window);
            ASSERT_TRUE(argument.has_value());
            // Only the task comes back from this reader. An empty optional never equals a number,
            // so a refused text fails here without a separate check.
            EXPECT_EQ(ReadFormattedJumpTaskArgument(View(*argument)), task) << Narrow(View(*argument));
        }
    }
    // Near misses of the written form, such as a leading zero, lower-case hexadecimal or a stray
    // space. Some guard against overflow: 4294967296 cut to 32 bits would pass for task 0. Others
    // are well spelled but carry a task or window that the formatter refuses.
    const char16_t* const others[] = {u"",
                                      u"-JMPTASK:",
                                      u"-JMPTASK:7",
                                      u"-JMPTASK:7$",
                                      u"-jmptask:7$1A4",
                                      u"-JMPTASK:07$1A4",
                                      u"-JMPTASK:7$01A4",
                                      u"-JMPTASK:7$1a4",
                                      u"-JMPTASK:+7$1A4",
                                      u"-JMPTASK: 7$1A4",
                                      u"-JMPTASK:7$1A4 ",
                                      u"-JMPTASK:4294967295$1A4",
                                      u"-JMPTASK:4294967296$1A4",
                                      u"-JMPTASK:7$100000000",
                                      u"-JMPTASK:7$0",
                                      u"-JMPTASK:7$FFFF",
                                      u"-JMPTASK:7$$1A4",
                                      u"--jump-task=7"};
    for (const char16_t* text : others) {
        EXPECT_EQ(ReadFormattedJumpTaskArgument(text), std::nullopt) << Narrow(text);
    }
}

// An empty task means that the text must be refused.
struct StartupCase {
    const char16_t* text;
    std::optional<std::uint32_t> task;
};

// The application form's argument: one spelling per task, and nothing else is a task.
TEST(StartupArgument, IsWrittenAndReadInOneFormOnly) {
    for (const std::uint32_t task : {0u, 1u, 7u, 10u, 4294967294u}) {
        const std::optional<JumpTaskArgument> argument = FormatStartupArgument(task);
        ASSERT_TRUE(argument.has_value());
        EXPECT_EQ(argument->units[argument->length], u'\0');
        EXPECT_EQ(ReadStartupArgument(View(*argument)), task) << Narrow(View(*argument));
    }
    // The loop above has already asserted that task 7 can be formatted, so the dereference has a
    // value.
    EXPECT_EQ(Narrow(View(*FormatStartupArgument(7))), "--jump-task=7");
    EXPECT_FALSE(FormatStartupArgument(4294967295u).has_value());

    // The numbers that are too long would wrap to valid tasks if overflow went unnoticed:
    // 4294967296 to 0, and 99999999999 to 1215752191. Accepting 07 would give task 7 a second
    // spelling.
    const StartupCase cases[] = {
        {u"--jump-task=0", 0u},
        {u"--jump-task=4294967294", 4294967294u},
        {u"--jump-task=", std::nullopt},
        {u"--jump-task", std::nullopt},
        {u"--jump-task=4294967295", std::nullopt},  // the no-task number
        {u"--jump-task=4294967296", std::nullopt},  // past 32 bits
        {u"--jump-task=99999999999", std::nullopt}, // eleven digits
        {u"--jump-task=-1", std::nullopt},
        {u"--jump-task=+7", std::nullopt},
        {u"--jump-task= 7", std::nullopt},
        {u"--jump-task=7 ", std::nullopt},
        {u"--jump-task=07", std::nullopt},
        {u"--jump-task=x7", std::nullopt},
        {u"--jump-task=0x7", std::nullopt},
        {u"--jump-task=7a", std::nullopt},
        {u"--jump-task=\xFF17", std::nullopt}, // a fullwidth 7
        {u"--JUMP-TASK=7", std::nullopt},
        {u"-jump-task=7", std::nullopt},
        {u"--jump-task==7", std::nullopt},
        {u"--task 7", std::nullopt},
    };
    for (const StartupCase& row : cases) {
        EXPECT_EQ(ReadStartupArgument(row.text), row.task) << Narrow(row.text);
    }
}

TEST(FormatJumpTaskArgument, RoundTripsAtTheBoundaries) {
    // Values where the number of decimal digits changes, both sides of the signed 32-bit limit,
    // and the largest allowed task.
    const std::uint32_t tasks[] = {
        0, 1, 9, 10, 99, 100, 2147483647u, 2147483648u, 999999999u, 1000000000u, 4294967294u};
    // Both sides of a change in digit count and of 0xFFFF, then two handles with high bits set:
    // 0x100000002 must be written as window 2.
    const std::uint64_t windows[] = {2,
                                     0xF,
                                     0x10,
                                     0x1A4,
                                     0xFFFE,
                                     0x10000,
                                     0x7FFF'FFFF,
                                     0x8000'0000,
                                     0xFFFF'FFFC,
                                     0x1'0000'0002u,
                                     0xFFFF'FFFF'FFFF'FFFCu};
    for (const std::uint32_t task : tasks) {
        for (const std::uint64_t window : windows) {
            ExpectRoundTrip(task, window);
        }
    }
}

TEST(FormatJumpTaskArgument, RoundTripsOverASeededSweep) {
    // The seed is fixed and the standard defines this generator's output, so each run tests the
    // same pairs and a failure can be repeated.
    std::mt19937_64 random{20261220};
    for (int i = 0; i < 200000; ++i) {
        // One draw serves several purposes: the upper 32 bits become the task, and the lowest five
        // give its shift. An upper half of 0xFFFFFFFF with a shift of 28 leaves task 15. The shift
        // stays below 32, as a 32-bit operand requires.
        const std::uint64_t bits = random();
        // Short numbers too: a random width for each.
        const auto task = static_cast<std::uint32_t>(bits >> 32) >> (bits % 32);
        const std::uint64_t window = random() >> ((bits >> 8) % 32);
        const auto low = static_cast<std::uint32_t>(window);
        // Leaves out what the formatter refuses, since ExpectRoundTrip requires a result. The
        // window is judged by its low half, as the formatter does.
        if (task == 4294967295u || low == 0 || IsPseudoWindow(low)) {
            continue;
        }
        ExpectRoundTrip(task, window);
        // Stops at the first bad pair; otherwise one mistake could be reported up to 200000 times.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

} // namespace
} // namespace jumptask
