/*
 * Checks how an argument such as "-JMPTASK:7$1A4" becomes task 7 and window handle 0x1A4, or
 * nothing when it is malformed. Table rows pair an argument with the expected request, and one
 * parameterised test puts them through DecodeJumpTask; further tests call SplitJumpTask and
 * UpperCaseAscii directly. Upper-casing is passed in as a function, so the tests can substitute
 * their own and see which code units reach it. One substitute records what it was given in static
 * members, which the test reads after the call.
 */
#include "decode/jump_task.h"

#include "platform/upper_case.h"
#include "tests/support/readable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>

namespace jumptask {
namespace {

using testing::Readable;

// One row of the tables below. An empty request means that the argument must be refused as a
// whole; there is no row for a half-decoded result.
struct DecodeCase {
    TextView argument;
    std::optional<JumpTaskRequest> request;
};

// GoogleTest prints a failing row through this operator. The handle comes out in decimal, so a row
// written with 0x1A4 shows as 420.
std::ostream& operator<<(std::ostream& out, const DecodeCase& row) {
    out << '"' << Readable(row.argument) << "\" -> ";
    if (!row.request) {
        return out << "nothing";
    }
    return out << "task " << row.request->taskNumber << ", handle " << row.request->windowHandle;
}

// The handle is a signed 64-bit number, so one with its top bit set is written as a negative
// value: sixteen F digits are expected as -1.
constexpr std::optional<JumpTaskRequest> Request(std::uint32_t task, std::int64_t handle) {
    return JumpTaskRequest{task, handle};
}
constexpr std::optional<JumpTaskRequest> nothing = std::nullopt;

// Each case runs with the portable upper-casing and with the platform's (CharUpperBuffW on Windows).
class DecodeJumpTaskCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeJumpTaskCases, GivesTheRequestOrNothing) {
    const DecodeCase& row = GetParam();
    for (const UpperCaseFunction upperCase :
         {UpperCaseFunction{UpperCaseAscii}, UpperCaseFunction{PlatformUpperCase}}) {
        const std::optional<JumpTaskRequest> request = DecodeJumpTask(row.argument, upperCase);
        // An assertion that ends the test, because the comparisons below read row.request whenever
        // the decoder gave a request; a row expecting nothing must not get that far.
        ASSERT_EQ(request.has_value(), row.request.has_value());
        if (request) {
            EXPECT_EQ(request->taskNumber, row.request->taskNumber);
            EXPECT_EQ(request->windowHandle, row.request->windowHandle);
        }
    }
}

// The marker has to stand at the very start and in full, in either case; a leading space, a slash
// for the dash or the full-width colon U+FF1A spoils it. The marker alone is not enough either,
// since the task text after it would be empty.
INSTANTIATE_TEST_SUITE_P(Marker,
                         DecodeJumpTaskCases,
                         ::testing::Values(DecodeCase{u"-JMPTASK:7$1A4", Request(7, 0x1A4)},
                                           DecodeCase{u"-jmptask:7$1a4", Request(7, 0x1A4)},
                                           DecodeCase{u"-JmPtAsK:7$10", Request(7, 0x10)},
                                           DecodeCase{u"x-JMPTASK:7$10", nothing},
                                           DecodeCase{u" -JMPTASK:7$10", nothing},
                                           DecodeCase{u"-JMPTASK", nothing},
                                           DecodeCase{u"-JMPTASK:", nothing},
                                           DecodeCase{u"", nothing},
                                           DecodeCase{u"/JMPTASK:7$10", nothing},
                                           DecodeCase{u"-JMPTASK;7$10", nothing},
                                           DecodeCase{u"-JMPTASK\uFF1A7$10", nothing},
                                           DecodeCase{u"-JMPTAS:7$10", nothing}));

// Task numbers are read as signed 64-bit values and cut to their low 32 bits: -5 becomes
// 4294967296 - 5 = 4294967291, and 4294967296 becomes 0. One past the signed maximum,
// 9223372036854775808, is refused instead of wrapped. A leading space, a sign and an x or 0X
// prefix are accepted, a trailing space is not. ':' and '/' are the neighbours of '9' and '0', so
// a loose digit test would take "1:" for 1 * 10 + 10 = 20.
INSTANTIATE_TEST_SUITE_P(TaskNumber,
                         DecodeJumpTaskCases,
                         ::testing::Values(DecodeCase{u"-JMPTASK:+7$10", Request(7, 0x10)},
                                           DecodeCase{u"-JMPTASK:x1F$10", Request(31, 0x10)},
                                           DecodeCase{u"-JMPTASK:0X1f$10", Request(31, 0x10)},
                                           DecodeCase{u"-JMPTASK:-5$10", Request(4294967291, 0x10)},
                                           DecodeCase{u"-JMPTASK:4294967296$10", Request(0, 0x10)},
                                           DecodeCase{u"-JMPTASK:4294967294$10", Request(4294967294, 0x10)},
                                           DecodeCase{u"-JMPTASK:0$10", Request(0, 0x10)},
                                           DecodeCase{u"-JMPTASK: 7$10", Request(7, 0x10)},
                                           DecodeCase{u"-JMPTASK:9223372036854775806$10", Request(4294967294, 0x10)},
                                           DecodeCase{u"-JMPTASK:-9223372036854775808$10", Request(0, 0x10)},
                                           DecodeCase{u"-JMPTASK:7 $10", nothing},
                                           DecodeCase{u"-JMPTASK:12a$10", nothing},
                                           DecodeCase{u"-JMPTASK:1:$1A4", nothing}, // not task 20
                                           DecodeCase{u"-JMPTASK:9/$1A4", nothing},
                                           DecodeCase{u"-JMPTASK:$10", nothing},
                                           DecodeCase{u"-JMPTASK:9223372036854775808$10", nothing}));

// Every task value whose low 32 bits are all ones stands for "no task", as does a rejected text.
INSTANTIATE_TEST_SUITE_P(NoTaskSentinel,
                         DecodeJumpTaskCases,
                         ::testing::Values(DecodeCase{u"-JMPTASK:-1$10", nothing},
                                           DecodeCase{u"-JMPTASK:4294967295$10", nothing},
                                           DecodeCase{u"-JMPTASK:xFFFFFFFF$10", nothing},
                                           DecodeCase{u"-JMPTASK:8589934591$10", nothing},
                                           DecodeCase{u"-JMPTASK:-4294967297$10", nothing},
                                           DecodeCase{u"-JMPTASK:x1FFFFFFFF$10", nothing},
                                           DecodeCase{u"-JMPTASK:9223372036854775807$10", nothing},
                                           DecodeCase{u"-JMPTASK:4294967295", nothing}));

// The handle is stricter than the task number: hexadecimal digits straight after the '$', with no
// sign, space or prefix, and nothing behind them. 'G', ':' and '@' sit just outside the digit
// ranges and catch a bound that is off by one. Zero is refused however many digits spell it, but
// 0x100000000 is accepted, so the zero check must look at all 64 bits and not at the low 32.
INSTANTIATE_TEST_SUITE_P(WindowHandle,
                         DecodeJumpTaskCases,
                         ::testing::Values(DecodeCase{u"-JMPTASK:7", nothing},
                                           DecodeCase{u"-JMPTASK:7$", nothing},
                                           DecodeCase{u"-JMPTASK:7$0", nothing},
                                           DecodeCase{u"-JMPTASK:7$0000", nothing},
                                           DecodeCase{u"-JMPTASK:7$1G", nothing},
                                           DecodeCase{u"-JMPTASK:7$1A4:", nothing},
                                           DecodeCase{u"-JMPTASK:7$1A@", nothing},
                                           DecodeCase{u"-JMPTASK:7$$10", nothing},
                                           DecodeCase{u"-JMPTASK:7$1$2", nothing},
                                           DecodeCase{u"-JMPTASK:7$ 10", nothing},
                                           DecodeCase{u"-JMPTASK:7$-1", nothing},
                                           DecodeCase{u"-JMPTASK:7$+1", nothing},
                                           DecodeCase{u"-JMPTASK:7$0x10", nothing},
                                           DecodeCase{u"-JMPTASK:7$10 ", nothing},
                                           DecodeCase{u"-JMPTASK:7$FFFF", Request(7, 0xFFFF)},
                                           DecodeCase{u"-JMPTASK:7$100000000", Request(7, 0x100000000)},
                                           DecodeCase{u"-JMPTASK:7$1000001A4", Request(7, 0x1000001A4)}));

// Sixteen significant hexadecimal digits fit, a seventeenth does not; leading zeros are free.
INSTANTIATE_TEST_SUITE_P(HandleWidth,
                         DecodeJumpTaskCases,
                         ::testing::Values(DecodeCase{u"-JMPTASK:7$FFFFFFFFFFFFFFFF", Request(7, -1)},
                                           DecodeCase{u"-JMPTASK:7$8000000000000000", Request(7, INT64_MIN)},
                                           DecodeCase{u"-JMPTASK:7$10000000000000000", nothing},
                                           DecodeCase{u"-JMPTASK:7$00000000000000001", Request(7, 1)},
                                           DecodeCase{u"-JMPTASK:7$0FFFFFFFFFFFFFFFF", Request(7, -1)}));

// The marker test upper-cases through the function it is given, nine code units, and nothing else.
void UpperCaseQAsJ(CodeUnit* units, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        // Leaves a real 'j' alone, so a result that depends on ordinary upper-casing shows up as a
        // difference.
        units[i] = units[i] == u'q' ? u'J' : units[i];
    }
}

TEST(DecodeJumpTask, MarkerTestUsesTheGivenUpperCasing) {
    EXPECT_TRUE(DecodeJumpTask(u"-qMPTASK:7$10", UpperCaseQAsJ).has_value());
    // Would pass if the decoder fell back on its own upper-casing, or compared without regard to
    // case, instead of using the function given.
    EXPECT_FALSE(DecodeJumpTask(u"-jMPTASK:7$10", UpperCaseQAsJ).has_value());
    // Only the marker is upper-cased: the task text "q" after it stays a rejected number.
    EXPECT_FALSE(DecodeJumpTask(u"-qMPTASK:q$10", UpperCaseQAsJ).has_value());
}

// a-z and nothing else: the code units on either side of each end of the range stay as they are.
TEST(UpperCaseAscii, UpperCasesExactlyAToZ) {
    // '`' and '{' enclose a to z, '@' and '[' enclose A to Z. U+00E9 and U+FF41 are lower-case
    // letters outside ASCII and must stay as they are.
    CodeUnit units[] = {u'`', u'a', u'b', u'y', u'z', u'{', u'@', u'A', u'Z', u'[', u'\u00E9', u'\uFF41'};
    UpperCaseAscii(units, std::size(units));
    const CodeUnit expected[] = {u'`', u'A', u'B', u'Y', u'Z', u'{', u'@', u'A', u'Z', u'[', u'\u00E9', u'\uFF41'};
    for (std::size_t i = 0; i < std::size(units); ++i) {
        EXPECT_EQ(units[i], expected[i]) << i;
    }
    // The second unit is a letter that would change if the loop ran past the count of 1.
    CodeUnit untouched[] = {u'a', u'z'};
    UpperCaseAscii(untouched, 1);
    EXPECT_EQ(untouched[1], u'z') << "only `count` code units";
}

// The marker test hands the upper-casing all nine code units of the argument's head, and those only.
struct SeenByUpperCase {
    // Record is a static function without an object, so what it sees goes into static members.
    // They keep the values of the latest call.
    static inline std::size_t count = 0;
    static inline CodeUnit units[16] = {};
    static void Record(CodeUnit* head, std::size_t length) noexcept {
        count = length;
        // The bound of 16 keeps the copy inside the array if a longer head is handed over. The
        // count still holds the full length, so the test's check for 9 fails in that case.
        for (std::size_t i = 0; i < length && i < 16; ++i) {
            units[i] = head[i];
        }
        // Comes after the copy because it changes the units in place: the record keeps the
        // original case, while the split still gets the upper-cased marker it needs to succeed.
        UpperCaseAscii(head, length);
    }
};

TEST(SplitJumpTask, UpperCasesTheNineCodeUnitsOfTheMarkerOnly) {
    // The task text "z" is no number, yet the split succeeds: it separates the texts and leaves
    // judging them to the decoding.
    ASSERT_TRUE(SplitJumpTask(u"-jmptask:z$1a", SeenByUpperCase::Record).has_value());
    EXPECT_EQ(SeenByUpperCase::count, 9u);
    EXPECT_EQ(TextView(SeenByUpperCase::units, 9), TextView{u"-jmptask:"});
    const std::optional<JumpTaskTexts> texts = SplitJumpTask(u"-jmptask:z$1a", SeenByUpperCase::Record);
    EXPECT_EQ(texts->taskText, u"z") << "the task text keeps its case";
    // Each of the nine in the other case still passes; one unit off does not.
    EXPECT_TRUE(SplitJumpTask(u"-JMPTASK:7$1").has_value());
    // These three differ from the marker in its ninth, first and eighth code unit, so the
    // comparison has to cover both ends.
    EXPECT_FALSE(SplitJumpTask(u"-JMPTASK;7$1").has_value());
    EXPECT_FALSE(SplitJumpTask(u"_JMPTASK:7$1").has_value());
    EXPECT_FALSE(SplitJumpTask(u"-JMPTASJ:7$1").has_value());
}

TEST(SplitJumpTask, SplitsAtTheFirstSeparator) {
    const std::optional<JumpTaskTexts> texts = SplitJumpTask(u"-JMPTASK:12$1$2");
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->taskText, u"12");
    ASSERT_TRUE(texts->handleText.has_value());
    // The handle text keeps its '$' and any later one. That is why DecodeJumpTask refuses "7$1$2":
    // the second '$' is no hexadecimal digit.
    EXPECT_EQ(*texts->handleText, u"$1$2");

    // A missing separator is no failure at this stage; it is reported as an absent handle text,
    // which DecodeJumpTask then turns into nothing.
    const std::optional<JumpTaskTexts> noSeparator = SplitJumpTask(u"-JMPTASK:12");
    ASSERT_TRUE(noSeparator.has_value());
    EXPECT_EQ(noSeparator->taskText, u"12");
    EXPECT_FALSE(noSeparator->handleText.has_value());

    const std::optional<JumpTaskTexts> leadingSeparator = SplitJumpTask(u"-JMPTASK:$5");
    ASSERT_TRUE(leadingSeparator.has_value());
    EXPECT_EQ(leadingSeparator->taskText, u"");
    // Compares the optional itself, so an absent handle text fails the check and is never
    // dereferenced.
    EXPECT_EQ(leadingSeparator->handleText, TextView{u"$5"});
}

} // namespace
} // namespace jumptask
