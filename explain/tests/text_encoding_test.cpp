/*
 * Pins down the conversions between UTF-8, UTF-16, JSON text and hexadecimal digits, chiefly at
 * the values where one encoded length or rule gives way to the next. Decoding rows stand in three
 * lists that feed one parameterized test, while the other direction loops over a table of its own.
 * A round trip then joins the two, passing what the decoder returns to Visible. Expected results
 * are written out as escapes, not computed, and the tests share no state, so they can run in any
 * order.
 */
#include "explain/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

namespace jumptask {
namespace {

struct Utf8Case {
    // A std::string, not a const char*, so that a row built with an explicit length keeps an
    // embedded U+0000: {"a\0b", 3} stays three bytes.
    std::string utf8;
    std::u16string utf16;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Utf8Case. It prints a failing row's input as hexadecimal, since ill-formed bytes would not show
// legibly.
std::ostream& operator<<(std::ostream& out, const Utf8Case& row) {
    for (const char byte : row.utf8) {
        // Two digits, a space and the terminating null fill the four chars exactly.
        char hex[4];
        // Without the cast, a char that is signed would widen to a negative int: C2 would format
        // as FFFFFFC2 and be cut to "FFF".
        std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(byte));
        out << hex;
    }
    return out;
}

class Utf16FromUtf8Cases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf16FromUtf8Cases, DecodesOrReplaces) {
    // Compares the whole string, so the number of U+FFFD counts too. For E1 80 E1 80 80 the second
    // E1 is no continuation byte: the first two bytes give one U+FFFD, and decoding restarts at
    // that E1 to give U+1000.
    EXPECT_EQ(Utf16FromUtf8(GetParam().utf8), GetParam().utf16);
}

// The first and last scalar of each length, and the surrogate edges.
INSTANTIATE_TEST_SUITE_P(Boundaries,
                         Utf16FromUtf8Cases,
                         ::testing::Values(Utf8Case{"-JMPTASK:7$1A4", u"-JMPTASK:7$1A4"},
                                           Utf8Case{std::string{"a\0b", 3}, std::u16string{u"a\0b", 3}},
                                           Utf8Case{"\x7F", u"\u007F"},
                                           Utf8Case{"\xC2\x80", u"\u0080"},
                                           Utf8Case{"\xDF\xBF", u"\u07FF"},
                                           Utf8Case{"\xE0\xA0\x80", u"\u0800"},
                                           Utf8Case{"\xED\x9F\xBF", u"\uD7FF"},
                                           Utf8Case{"\xEE\x80\x80", u"\uE000"},
                                           Utf8Case{"\xEF\xBF\xBF", u"\uFFFF"},
                                           Utf8Case{"\xF0\x90\x80\x80", u"\U00010000"},
                                           Utf8Case{"\xF4\x8F\xBF\xBF", u"\U0010FFFF"}));

// Forms a decoder must refuse, each byte replaced: encoded surrogates, values beyond U+10FFFF,
// overlong two-, three- and four-byte forms, and bytes that begin no sequence.
INSTANTIATE_TEST_SUITE_P(IllFormed,
                         Utf16FromUtf8Cases,
                         ::testing::Values(Utf8Case{"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},           // U+D800
                                           Utf8Case{"\xED\xAF\xBF", u"\xFFFD\xFFFD\xFFFD"},           // U+DBFF
                                           Utf8Case{"\xED\xB0\x80", u"\xFFFD\xFFFD\xFFFD"},           // U+DC00
                                           Utf8Case{"\xED\xBF\xBF", u"\xFFFD\xFFFD\xFFFD"},           // U+DFFF
                                           Utf8Case{"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // U+110000
                                           Utf8Case{"\xF5\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
                                           Utf8Case{"\xFF", u"\xFFFD"},
                                           Utf8Case{"\xC0\x80", u"\xFFFD\xFFFD"},           // U+0000
                                           Utf8Case{"\xC1\xBF", u"\xFFFD\xFFFD"},           // U+007F
                                           Utf8Case{"\xE0\x80\x80", u"\xFFFD\xFFFD\xFFFD"}, // U+0000
                                           Utf8Case{"\xE0\x9F\xBF", u"\xFFFD\xFFFD\xFFFD"}, // U+07FF
                                           Utf8Case{"\xF0\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
                                           Utf8Case{"\xF0\x8F\xBF\xBF", u"\xFFFD\xFFFD\xFFFD\xFFFD"})); // U+FFFF

// A sequence cut short is one U+FFFD however much of it there was; what follows is read afresh.
INSTANTIATE_TEST_SUITE_P(TruncatedAndStray,
                         Utf16FromUtf8Cases,
                         ::testing::Values(Utf8Case{"\xC3", u"\xFFFD"},
                                           Utf8Case{"\xE0\xA0", u"\xFFFD"},
                                           Utf8Case{"\xF0\x90\x80", u"\xFFFD"},
                                           Utf8Case{"\xE3\x80x", u"\xFFFDx"},
                                           Utf8Case{"\xF4\x8F\xBF"
                                                    "A",
                                                    u"\xFFFD"
                                                    "A"},
                                           Utf8Case{"\xC2\xC2\x80", u"\xFFFD\u0080"},
                                           Utf8Case{"\xE1\x80\xE1\x80\x80", u"\xFFFD\u1000"},
                                           Utf8Case{"\x80", u"\xFFFD"},
                                           Utf8Case{"\xBF\xBF", u"\xFFFD\xFFFD"},
                                           Utf8Case{"\x80x", u"\xFFFDx"},
                                           Utf8Case{"a\xC3\xA9\x80z", u"a\u00E9\xFFFDz"}));

struct VisibleCase {
    std::u16string utf16;
    std::string shown;
};

// UTF-16 back to UTF-8 at the same boundaries: controls, C1 controls and lone surrogates as escapes.
TEST(Visible, EncodesAtTheBoundariesAndShowsWhatCannotBeSeen) {
    // The pair for U+1F600 is D83D DE00: 0x10000 + (0x3D << 10) + 0x200 gives the scalar back,
    // which becomes four bytes.
    const VisibleCase cases[] = {
        {u"a\tb", "a<U+0009>b"},
        {std::u16string{u"\0", 1}, "<U+0000>"},
        {u"\u007E\u007F", "~<U+007F>"},
        {u"\u0080\u009F", "<U+0080><U+009F>"},
        {u"\u00A0", "\xC2\xA0"},
        {u"\u07FF", "\xDF\xBF"},
        {u"\u0800", "\xE0\xA0\x80"},
        {u"\uD7FF", "\xED\x9F\xBF"},
        {u"\xD800", "<U+D800>"},
        {u"\xDBFF", "<U+DBFF>"},
        {u"\xDC00", "<U+DC00>"},
        {u"\xDFFF", "<U+DFFF>"},
        {u"\uE000", "\xEE\x80\x80"},
        {u"\uFFFF", "\xEF\xBF\xBF"},
        {u"\U00010000", "\xF0\x90\x80\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\xDC00\xD800", "<U+DC00><U+D800>"}, // the wrong order is no pair
        {u"\xD800x\xDFFF", "<U+D800>x<U+DFFF>"},
    };
    for (const VisibleCase& row : cases) {
        EXPECT_EQ(Visible(row.utf16), row.shown) << row.shown;
    }
}

// Whatever UTF-8 the command line had comes back the same through both directions.
TEST(Utf16FromUtf8, WellFormedTextRoundTripsThroughVisible) {
    // Only text without controls or U+007F to U+009F belongs here: Visible would turn a tab into
    // <U+0009>, and the round trip would not match.
    const std::string texts[] = {"-JMPTASK:7$1A4", "\xC3\xA9\xE3\x80\x80", "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"};
    for (const std::string& text : texts) {
        EXPECT_EQ(Visible(Utf16FromUtf8(text)), text);
    }
}

TEST(JsonString, EscapesAllButPrintableAscii) {
    EXPECT_EQ(JsonString(u"a \"q\" \\ ~"), R"("a \"q\" \\ ~")");
    // The length 5 keeps the leading U+0000 from ending the text. U+007F lies just past the last
    // unit written as it is, and a lone surrogate is escaped like any other unit.
    EXPECT_EQ(JsonString(std::u16string{u"\0\x1F\x7F\xD800\xFFFF", 5}), R"("\u0000\u001f\u007f\ud800\uffff")");
}

TEST(UnitsFromHex, TakesFourDigitsPerCodeUnit) {
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces. Digits of either case are taken, and D800 is kept as a bare code unit, with no check
    // for a partner.
    EXPECT_EQ(UnitsFromHex("0041d800FFFF0000"), (std::u16string{u"A\xD800\xFFFF\0", 4}));
    // No digits is a valid text of zero units, distinct from the nullopt of a refusal.
    EXPECT_EQ(UnitsFromHex(""), std::u16string{});
    // Digits that do not make whole code units, before and after whole ones.
    for (const char* partial : {"0", "00", "041", "00410", "004100", "0041004", "0041d8000"}) {
        // Nine digits, as in "0041d8000", leave a remainder of one, so the two units already read
        // are dropped too.
        EXPECT_EQ(UnitsFromHex(partial), std::nullopt) << partial;
    }
    EXPECT_EQ(UnitsFromHex("004G"), std::nullopt);
    // The space is refused as a non-digit, even after a complete unit.
    EXPECT_EQ(UnitsFromHex("0041 "), std::nullopt);
}

} // namespace
} // namespace jumptask
