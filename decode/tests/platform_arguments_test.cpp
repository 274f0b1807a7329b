// The platform's splitting of what follows argument 0: each row the text and the arguments the
// platform gives for it. On Windows every row is also put to CommandLineToArgvW itself, and so are
// lines made of the characters that matter, so that the rows cannot drift from the platform.
#include "decode/platform_arguments.h"

#include "tests/support/readable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace jumptask {
namespace {

using testing::Readable;

// Splits in the two passes a caller needs: a null destination only measures, then a buffer of the
// measured size is filled. The checks inside mean that each row also tests that both passes agree,
// and the flat result is cut back into separate strings for comparison.
std::vector<std::u16string> Split(TextView text) {
    const PlatformArguments measured = SplitPlatformArguments(text, nullptr);
    // Filled with 'x' and not with zeros, so that a terminator the second pass fails to write is
    // missed below instead of appearing to be there.
    std::u16string units(measured.units, u'x');
    // For text without arguments the string is empty, but data() is still not null, so this
    // remains a writing call and not a second measurement.
    const PlatformArguments written = SplitPlatformArguments(text, units.data());
    EXPECT_EQ(written.count, measured.count);
    EXPECT_EQ(written.units, measured.units);
    std::vector<std::u16string> arguments;
    std::size_t start = 0;
    for (std::size_t at = 0; at < units.size(); ++at) {
        // A terminator closes an argument even when nothing precedes it, which is how empty
        // arguments survive: "a", U+0000, U+0000 gives "a" and "".
        if (units[at] == u'\0') {
            arguments.push_back(units.substr(start, at - start));
            start = at + 1;
        }
    }
    // Anything left after the last terminator would be silently dropped by the loop; this check
    // reports it.
    EXPECT_EQ(start, units.size()) << "every argument ends in a U+0000";
    EXPECT_EQ(arguments.size(), written.count);
    return arguments;
}

// Brackets around each argument keep lists apart that would otherwise look alike: no arguments
// show as {}, one empty argument as {[]}.
std::string Readable(const std::vector<std::u16string>& arguments) {
    std::string shown = "{";
    for (const std::u16string& argument : arguments) {
        // Appended piece by piece: GCC 12 at -O3 takes "text" + std::string for an overlapping copy.
        shown += '[';
        shown += testing::Readable(argument);
        shown += ']';
    }
    shown += '}';
    return shown;
}

#ifdef _WIN32
// What CommandLineToArgvW gives for a quoted argument 0 followed by `text`, without argument 0.
std::vector<std::u16string> PlatformSplit(TextView text) {
    // Argument 0 is quoted because the platform ends it at the closing quote, whatever comes next.
    // Text without a leading space, such as the row "a", therefore still starts a new argument.
    std::wstring line = L"\"C:\\App\\app.exe\"";
    for (const CodeUnit unit : text) {
        line += static_cast<wchar_t>(unit);
    }
    int count = 0;
    // Reads up to the first U+0000 of the line, so the row with an embedded one is cut by the
    // platform at the same place.
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::u16string> arguments;
    // Starts at 1 to leave out argument 0. A null result, which means failure, gives an empty
    // list, and the comparison then fails for rows that expect arguments.
    for (int index = 1; split != nullptr && index < count; ++index) {
        arguments.emplace_back(reinterpret_cast<const CodeUnit*>(split[index]));
    }
    // The pointers and their strings lie in one block, so a single call frees them; the strings
    // have been copied by now. LocalFree accepts null.
    LocalFree(split);
    return arguments;
}
#endif

struct SplitCase {
    TextView text;
    std::vector<std::u16string> arguments;
};

std::ostream& operator<<(std::ostream& out, const SplitCase& row) {
    return out << '[' << Readable(row.text) << "] -> " << Readable(row.arguments);
}

class SplitCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCases, GiveThePlatformsArguments) {
    EXPECT_EQ(Readable(Split(GetParam().text)), Readable(GetParam().arguments));
#ifdef _WIN32
    EXPECT_EQ(Readable(PlatformSplit(GetParam().text)), Readable(GetParam().arguments)) << "the platform differs";
#endif
}

// Space and tab are the only separators: line feed, carriage return and vertical tab stay inside
// the argument. Leading and trailing blanks add no empty arguments, and "--" has no special
// meaning at this level.
INSTANTIATE_TEST_SUITE_P(Plain,
                         SplitCases,
                         ::testing::Values(SplitCase{u"", {}},
                                           SplitCase{u"   \t ", {}},
                                           SplitCase{u" a", {u"a"}},
                                           SplitCase{u" a b\tc", {u"a", u"b", u"c"}},
                                           SplitCase{u"\t\t a   b  ", {u"a", u"b"}},
                                           SplitCase{u"a", {u"a"}},
                                           SplitCase{u" --app-id x -- --", {u"--app-id", u"x", u"--", u"--"}},
                                           SplitCase{u" a\nb\rc\vd", {u"a\nb\rc\vd"}}));

// A quote switches quoting on or off without ending the argument, and an unclosed one runs to the
// end of the text. Two quotes in a row inside quoting give one literal quote and also end the
// quoting. So in four quotes followed by " x", the first opens, the next two give the literal
// quote and close, and the fourth opens again: the blank is quoted and the result is one argument.
// With a fifth quote quoting is closed and x stands alone.
INSTANTIATE_TEST_SUITE_P(Quotes,
                         SplitCases,
                         ::testing::Values(SplitCase{u" \"C:\\My Files\\a b.txt\"", {u"C:\\My Files\\a b.txt"}},
                                           SplitCase{u" \"a b\"c d", {u"a bc", u"d"}},
                                           SplitCase{u" a\"b c\"d", {u"ab cd"}},
                                           SplitCase{u" \"unclosed  tail", {u"unclosed  tail"}},
                                           SplitCase{u" \"\"", {u""}},
                                           SplitCase{u" \"\" \"\"", {u"", u""}},
                                           SplitCase{u" x \"\"", {u"x", u""}},
                                           SplitCase{u" \"\t\"", {u"\t"}},
                                           SplitCase{u" \"a\"\"b\"", {u"a\"b"}},
                                           SplitCase{u" \"\"\"", {u"\""}},
                                           SplitCase{u" \"\"\"\"", {u"\""}},
                                           SplitCase{u" \"\"\"\" x", {u"\" x"}},
                                           SplitCase{u" \"\"\"\"\" x", {u"\"", u"x"}},
                                           SplitCase{u" a\"\"\"b c", {u"a\"b", u"c"}},
                                           SplitCase{u" \"a\"\" b\"", {u"a\"", u"b"}}));

// Backslashes are special only in front of a quote. An even run gives half as many and the quote
// keeps its effect; an odd run gives half, rounded down, and a literal quote. Three backslashes
// and a quote thus give one backslash and a quote. A quoted directory ending in a single backslash
// swallows its closing quote, so "next" joins the same argument; doubling the backslash separates
// them.
INSTANTIATE_TEST_SUITE_P(Backslashes,
                         SplitCases,
                         ::testing::Values(SplitCase{u" C:\\dir\\file", {u"C:\\dir\\file"}},
                                           SplitCase{u" a\\\\b", {u"a\\\\b"}},
                                           SplitCase{u" a\\", {u"a\\"}},
                                           SplitCase{u" a\\\\ b", {u"a\\\\", u"b"}},
                                           SplitCase{u" \\\"a", {u"\"a"}},
                                           SplitCase{u" \\\\\"a b\"", {u"\\a b"}},
                                           SplitCase{u" \\\\\\\"a b", {u"\\\"a", u"b"}},
                                           SplitCase{u" \"C:\\dir\\\" next", {u"C:\\dir\" next"}},
                                           SplitCase{u" \"C:\\dir\\\\\" next", {u"C:\\dir\\", u"next"}},
                                           SplitCase{u" \"a\\\"\"b\"", {u"a\"b"}},
                                           SplitCase{u" \\\"\"\" x", {u"\"", u"x"}}));

// Spaces beyond ASCII, U+00A0 and U+3000, do not separate arguments, nor does the control
// character U+0001. Its literals are written in two pieces because "b" is a hexadecimal digit and
// would otherwise become part of the escape. The last row passes its length of 6 so that the view
// reaches past the U+0000, where splitting must stop.
INSTANTIATE_TEST_SUITE_P(OtherCodeUnits,
                         SplitCases,
                         ::testing::Values(SplitCase{u" r\u00E9sum\u00E9 \u65E5\u672C",
                                                     {u"r\u00E9sum\u00E9", u"\u65E5\u672C"}},
                                           SplitCase{u" \"\U0001F600 x\"", {u"\U0001F600 x"}},
                                           SplitCase{u" \u00A0a\u3000b", {u"\u00A0a\u3000b"}},
                                           SplitCase{u" a\x01"
                                                     u"b",
                                                     {u"a\x01"
                                                      u"b"}},
                                           SplitCase{TextView{u" a\0b c", 6}, {u"a"}}));

// The arguments' units are written nowhere but into the room measured.
TEST(SplitPlatformArguments, WritesOnlyTheRoomItMeasured) {
    const TextView text = u" \"a b\" c\\\\\"d\" \"\"\"e";
    const PlatformArguments measured = SplitPlatformArguments(text, nullptr);
    // Leaves four guard units on either side of the measured room. The three arguments take 4 + 4
    // + 3 = 11 units with their terminators, so the string has 19 and the rear guard begins at 15.
    std::u16string room(measured.units + 8, u'#');
    SplitPlatformArguments(text, room.data() + 4);
    EXPECT_EQ(room.substr(0, 4), u"####");
    EXPECT_EQ(room.substr(4 + measured.units), u"####");
}

#ifdef _WIN32
// Every line of up to seven of the code units the rules treat apart, against the platform.
TEST(SplitPlatformArguments, AgreesWithThePlatformOnEveryShortLine) {
    // The 'a' stands for the ordinary code units; the other four are those with a meaning to the
    // splitting.
    const CodeUnit alphabet[] = {u'a', u' ', u'\t', u'"', u'\\'};
    constexpr int length = 7;
    std::uint32_t lines = 1;
    for (int i = 0; i < length; ++i) {
        // Ends at 5 to the power of 7, which is 78125 lines.
        lines *= 5;
    }
    int differences = 0;
    // Stops after ten differences, since one broken rule would otherwise fail on thousands of
    // lines.
    for (std::uint32_t number = 0; number < lines && differences < 10; ++number) {
        std::u16string text;
        // Reads the number as seven base-5 digits, lowest first, each choosing a code unit: 0
        // gives seven times 'a', 1 gives a space and six times 'a'. Running until the text is
        // full, not until the rest is 0, keeps the leading zeros, so no two numbers give the same
        // line.
        for (std::uint32_t rest = number; text.size() < length; rest /= 5) {
            text += alphabet[rest % 5];
        }
        // The blank separates the text from the argument 0 that PlatformSplit puts in front of it.
        text.insert(0, 1, u' ');
        const std::vector<std::u16string> ours = Split(text);
        const std::vector<std::u16string> platform = PlatformSplit(text);
        if (ours != platform) {
            ++differences;
            ADD_FAILURE() << "[" << Readable(text) << "]: " << Readable(ours) << ", the platform "
                          << Readable(platform);
        }
    }
}
#endif

} // namespace
} // namespace jumptask
