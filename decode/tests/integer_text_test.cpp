/*
 * Checks the conversion of text to a 64-bit integer, decimal or hexadecimal, and the variant that
 * gives a default for rejected text. Each table row holds a text, the value and the error
 * position, and both parameterized tests run on it: one compares the conversion itself, the other
 * derives from the same row whether the default must come back. The tables go from blanks, signs
 * and digits to overflow, prefixes, width and embedded U+0000. A rejected text still has a value,
 * the part read before the error, and the rows pin that too.
 */
#include "decode/integer_text.h"

#include "tests/support/readable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

namespace jumptask {
namespace {

using testing::Readable;

// errorPosition is 0 when the whole text was accepted, otherwise the position, counted from 1, of
// the code unit that was refused. Where the text ends too early it is one past the end: 1 for an
// empty text, 2 for `-`.
struct ConversionCase {
    TextView text;
    std::int64_t value;
    std::int32_t errorPosition;
};

std::ostream& operator<<(std::ostream& out, const ConversionCase& row) {
    return out << '"' << Readable(row.text) << "\" -> " << row.value << " @" << row.errorPosition;
}

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
// Taken from numeric_limits because it cannot be written as one literal: the minus is an operator,
// and 9223372036854775808 alone does not fit a signed 64-bit type.
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

class TextToInt64Cases : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(TextToInt64Cases, GivesValueAndErrorPosition) {
    const ConversionCase& row = GetParam();
    const Int64Conversion conversion = TextToInt64(row.text);
    EXPECT_EQ(conversion.value, row.value);
    EXPECT_EQ(conversion.errorPosition, row.errorPosition);
}

TEST_P(TextToInt64Cases, DefaultReplacesEveryRejectedValue) {
    const ConversionCase& row = GetParam();
    // The first default does not fit a signed 32-bit integer, so a narrowing on the way would
    // show. A default of 0 alone would prove little, because many rejected rows have the value 0
    // themselves.
    for (const std::int64_t fallback : {std::int64_t{4294967295}, std::int64_t{0}, std::int64_t{-77}}) {
        // A partial value must not leak out: `12a` converts to 12 with an error at 3, yet here it
        // has to give the default.
        EXPECT_EQ(TextToInt64Def(row.text, fallback), row.errorPosition == 0 ? row.value : fallback) << fallback;
    }
}

// Only the space U+0020 is skipped, and only in front; a tab or another blank is refused at once.
// Skipped spaces still count in the position: in `  7 8` the 7 is read at 3 and the space after it
// is refused at 4.
INSTANTIATE_TEST_SUITE_P(EmptyAndBlanks,
                         TextToInt64Cases,
                         ::testing::Values(ConversionCase{u"", 0, 1},
                                           ConversionCase{u" 42", 42, 0},
                                           ConversionCase{u"   ", 0, 4},
                                           ConversionCase{u"\t5", 0, 1},
                                           ConversionCase{u"\u00A05", 0, 1},
                                           ConversionCase{u"\u30005", 0, 1},
                                           ConversionCase{u"1 ", 1, 2},
                                           ConversionCase{u"  7 8", 7, 4}));

// One sign is allowed, after the leading spaces and directly before the number. A second sign or a
// space after the first is refused at its own position, with the value still 0.
INSTANTIATE_TEST_SUITE_P(Sign,
                         TextToInt64Cases,
                         ::testing::Values(ConversionCase{u"+5", 5, 0},
                                           ConversionCase{u"-1", -1, 0},
                                           ConversionCase{u"-0", 0, 0},
                                           ConversionCase{u"-", 0, 2},
                                           ConversionCase{u"+", 0, 2},
                                           ConversionCase{u"--5", 0, 2},
                                           ConversionCase{u"+-5", 0, 2},
                                           ConversionCase{u"-+5", 0, 2},
                                           ConversionCase{u"- 5", 0, 2},
                                           ConversionCase{u"  -5", -5, 0}));

// A letter is no digit without a prefix, so `1A` stops at 2. The sign is applied to a partial
// value as well: `-12a` gives -12. Leading zeros are free, and values go past 32 bits without an
// error.
INSTANTIATE_TEST_SUITE_P(DecimalDigits,
                         TextToInt64Cases,
                         ::testing::Values(ConversionCase{u"0", 0, 0},
                                           ConversionCase{u"12a", 12, 3},
                                           ConversionCase{u"-12a", -12, 4},
                                           ConversionCase{u"a12", 0, 1},
                                           ConversionCase{u"1A", 1, 2},
                                           ConversionCase{u"4294967295", 4294967295, 0},
                                           ConversionCase{u"4294967296", 4294967296, 0},
                                           ConversionCase{u"0000000000000000000000001", 1, 0},
                                           ConversionCase{u"\uFF11", 0, 1},
                                           ConversionCase{u"\u0661", 0, 1},
                                           ConversionCase{u"1\uFF12", 1, 2}));

// The code units next to each digit range are no digits: '/' and ':' around 0-9, '@' and 'G'
// around A-F, '`' and 'g' around a-f, and the fullwidth forms.
INSTANTIATE_TEST_SUITE_P(NextToTheDigits,
                         TextToInt64Cases,
                         ::testing::Values(ConversionCase{u"1:", 1, 2},
                                           ConversionCase{u"9/", 9, 2},
                                           ConversionCase{u":", 0, 1},
                                           ConversionCase{u"/", 0, 1},
                                           ConversionCase{u"1@", 1, 2},
                                           ConversionCase{u"$9:", 9, 3},
                                           ConversionCase{u"$:", 0, 2},
                                           ConversionCase{u"$/", 0, 2},
                                           ConversionCase{u"$F@", 15, 3},
                                           ConversionCase{u"$@", 0, 2},
                                           ConversionCase{u"$G", 0, 2},
                                           ConversionCase{u"$`", 0, 2},
                                           ConversionCase{u"$g", 0, 2},
                                           ConversionCase{u"$f`", 15, 3},
                                           ConversionCase{u"x\uFF21", 0, 2},
                                           ConversionCase{u"$\uFF41", 0, 2}));

// Overflow has two outcomes. When the digits before the last are at most 922337203685477580, a
// tenth of the maximum, the digit is still taken in and the value wraps: `9223372036854775808`
// gives the minimum, with the error at that digit, 19. When they are already more, the digit is
// left out: `9999999999999999999` keeps its first 18 nines. With a minus the limit is one further,
// so the minimum itself is accepted, and -9223372036854775809 wraps to the maximum.
INSTANTIATE_TEST_SUITE_P(DecimalOverflow,
                         TextToInt64Cases,
                         ::testing::Values(ConversionCase{u"9223372036854775807", int64Max, 0},
                                           ConversionCase{u"9223372036854775808", int64Min, 19},
                                           ConversionCase{u"9223372036854775809", -9223372036854775807, 19},
                                           ConversionCase{u"-9223372036854775807", -9223372036854775807, 0},
                                           ConversionCase{u"-9223372036854775808", int64Min, 0},
                                           ConversionCase{u"-9223372036854775809", int64Max, 20},
                                           ConversionCase{u"-9223372036854775810", -922337203685477581, 20},
                                           ConversionCase{u"92233720368547758070", int64Max, 20},
                                           ConversionCase{u"9999999999999999999", 999999999999999999, 19},
                                           ConversionCase{u"18446744073709551615", 1844674407370955161, 20},
                                           ConversionCase{u"000009223372036854775807", int64Max, 0},
                                           ConversionCase{u"000009223372036854775808", int64Min, 24},
                                           ConversionCase{u"  9223372036854775808", int64Min, 21},
                                           ConversionCase{u"922337203685477580", 922337203685477580, 0}));

// The prefixes are `$`, `x` and `0x`, the letter in either case, and at least one digit must
// follow. Only one prefix counts: in `$0x10` the 0 is a digit and the x is refused at 3. In `00x5`
// the x comes after two zeros, so it is no prefix either.
INSTANTIATE_TEST_SUITE_P(HexadecimalPrefix,
                         TextToInt64Cases,
                         ::testing::Values(ConversionCase{u"$", 0, 2},
                                           ConversionCase{u"$0", 0, 0},
                                           ConversionCase{u"$1A2B", 6699, 0},
                                           ConversionCase{u"$1a2b", 6699, 0},
                                           ConversionCase{u"x1F", 31, 0},
                                           ConversionCase{u"X1f", 31, 0},
                                           ConversionCase{u"0x1f", 31, 0},
                                           ConversionCase{u"0X1F", 31, 0},
                                           ConversionCase{u"x", 0, 2},
                                           ConversionCase{u"0X", 0, 3},
                                           ConversionCase{u"0xG", 0, 3},
                                           ConversionCase{u"00x5", 0, 3},
                                           ConversionCase{u"0$5", 0, 2},
                                           ConversionCase{u"$x5", 0, 2},
                                           ConversionCase{u"$0x10", 0, 3},
                                           ConversionCase{u"x$5", 0, 2},
                                           ConversionCase{u"$ 10", 0, 2},
                                           ConversionCase{u" $10", 16, 0},
                                           ConversionCase{u"$12G", 18, 4},
                                           ConversionCase{u"$FFFFFFFFG", 4294967295, 10}));

// The sign stands before the prefix, not after it. It negates the 64-bit result: sixteen Fs are
// -1, so with a minus they give 1, and the minimum negated wraps to itself.
INSTANTIATE_TEST_SUITE_P(HexadecimalSign,
                         TextToInt64Cases,
                         ::testing::Values(ConversionCase{u"+$10", 16, 0},
                                           ConversionCase{u"-0x10", -16, 0},
                                           ConversionCase{u"-x1F", -31, 0},
                                           ConversionCase{u"-$1", -1, 0},
                                           ConversionCase{u"$-5", 0, 2},
                                           ConversionCase{u"$+5", 0, 2},
                                           ConversionCase{u"-$FFFFFFFFFFFFFFFF", 1, 0},
                                           ConversionCase{u"-$8000000000000000", int64Min, 0},
                                           ConversionCase{u"-$12G", -18, 5}));

// Sixteen significant digits fill the 64 bits and are read as two's complement, so a set top bit
// gives a negative number and no error. A seventeenth is refused and the value keeps the first
// sixteen: `$10000000000000000` gives 2 to the power 60, with the error at 18, as the `$` counts
// as well. Leading zeros do not use up the width.
INSTANTIATE_TEST_SUITE_P(HexadecimalWidth,
                         TextToInt64Cases,
                         ::testing::Values(ConversionCase{u"$100000000", 4294967296, 0},
                                           ConversionCase{u"$7FFFFFFFFFFFFFFF", int64Max, 0},
                                           ConversionCase{u"$8000000000000000", int64Min, 0},
                                           ConversionCase{u"$FFFFFFFFFFFFFFFF", -1, 0},
                                           ConversionCase{u"$ffffffffffffffff", -1, 0},
                                           ConversionCase{u"$0FFFFFFFFFFFFFFF", 1152921504606846975, 0},
                                           ConversionCase{u"$00000000000000000001", 1, 0},
                                           ConversionCase{u"$0000FFFFFFFFFFFFFFFF", -1, 0},
                                           ConversionCase{u"$10000000000000000", 1152921504606846976, 18},
                                           ConversionCase{u"$FFFFFFFFFFFFFFFF0", -1, 18},
                                           ConversionCase{u"0x10000000000000000", 1152921504606846976, 19}));

// A U+0000 ends the text wherever it stands; nothing after it is looked at.
INSTANTIATE_TEST_SUITE_P(EmbeddedNul,
                         TextToInt64Cases,
                         ::testing::Values(ConversionCase{TextView{u"12\u000034", 5}, 12, 0},
                                           ConversionCase{TextView{u"\u00005", 2}, 0, 1},
                                           ConversionCase{TextView{u" \u00005", 3}, 0, 2},
                                           ConversionCase{TextView{u"-\u00005", 3}, 0, 2},
                                           ConversionCase{TextView{u"$\u00005", 3}, 0, 2},
                                           ConversionCase{TextView{u"0\u0000x5", 4}, 0, 0},
                                           ConversionCase{TextView{u"12a\u000034", 6}, 12, 3}));

// In the last row the escape takes exactly four hexadecimal digits, so the text is the fullwidth
// x, U+FF58, and then a `1`. The fullwidth x is not taken as a prefix.
INSTANTIATE_TEST_SUITE_P(OtherCodeUnits,
                         TextToInt64Cases,
                         ::testing::Values(ConversionCase{u"\xD800", 0, 1},
                                           ConversionCase{u"1\xDC00", 1, 2},
                                           ConversionCase{u"$1\xFFFF", 1, 3},
                                           ConversionCase{u"\x0130", 0, 1}, // capital I with dot: no case folding
                                           ConversionCase{u"\uFF581", 0, 1}));

// The view may be longer than the part that is read: the conversion never reads past its end.
TEST(TextToInt64, ReadsOnlyWithinTheView) {
    const TextView whole = u"12345";
    // The digit 3 lies in memory right behind this view, so reading one code unit too far would
    // give 123.
    EXPECT_EQ(TextToInt64(whole.substr(0, 2)).value, 12);
    EXPECT_EQ(TextToInt64(whole.substr(0, 2)).errorPosition, 0);
    // An empty view into a longer text must fail like the empty text does, at position 1, without
    // looking at the `1` it points to.
    EXPECT_EQ(TextToInt64(whole.substr(0, 0)).errorPosition, 1);
}

} // namespace
} // namespace jumptask
