#include "explain/text_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace jumptask {
namespace {

struct Utf8Case {
    std::string utf8;
    std::u16string utf16;
};

TEST(Utf16FromUtf8, DecodesWellFormedAndReplacesIllFormedSequences) {
    const Utf8Case cases[] = {
        {"-JMPTASK:7$1A4", u"-JMPTASK:7$1A4"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE3\x80\x80", u"\u3000"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {std::string{"a\0b", 3}, std::u16string{u"a\0b", 3}},
        {"\xC3", u"\xFFFD"},                               // cut short
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                     // overlong
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // beyond U+10FFFF
        {"\x80x", u"\xFFFDx"},
        {"\xE3\x80x", u"\xFFFD\xFFFDx"},
    };
    for (const Utf8Case& row : cases) {
        EXPECT_EQ(Utf16FromUtf8(row.utf8), row.utf16) << row.utf8;
    }
}

TEST(Visible, ShowsControlsAndLoneSurrogates) {
    EXPECT_EQ(Visible(u"a\tb\x7F\x9F\xA0"), "a<U+0009>b<U+007F><U+009F>\xC2\xA0");
    EXPECT_EQ(Visible(u"\xD800x\xDFFF"), "<U+D800>x<U+DFFF>");
    EXPECT_EQ(Visible(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Visible(std::u16string{u"\0", 1}), "<U+0000>");
}

TEST(JsonString, EscapesAllButPrintableAscii) {
    EXPECT_EQ(JsonString(u"a \"q\" \\ ~"), R"("a \"q\" \\ ~")");
    EXPECT_EQ(JsonString(std::u16string{u"\0\x1F\x7F\xD800\xFFFF", 5}), R"("\u0000\u001f\u007f\ud800\uffff")");
}

TEST(UnitsFromHex, TakesFourDigitsPerCodeUnit) {
    EXPECT_EQ(UnitsFromHex("0041d800FFFF0000"), (std::u16string{u"A\xD800\xFFFF\0", 4}));
    EXPECT_EQ(UnitsFromHex(""), std::u16string{});
    EXPECT_EQ(UnitsFromHex("041"), std::nullopt);
    EXPECT_EQ(UnitsFromHex("004G"), std::nullopt);
    EXPECT_EQ(UnitsFromHex("0041 "), std::nullopt);
}

} // namespace
} // namespace jumptask
