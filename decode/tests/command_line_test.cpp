/*
 * Checks how a command line is split, through NextArgument, which scans one argument from a
 * position, and GetArgument, which gives the argument at an index. Tables of command lines go
 * through one parameterized check of argument 1; single tests then cover stopping positions,
 * indexes out of range and storage. The rules pinned are that a quote switches grouping on or off
 * and is dropped, and that an empty pair alone makes no argument. The storage tests share static
 * counters, so they reset them before scanning.
 */
#include "decode/command_line.h"

#include "tests/support/readable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace jumptask {
namespace {

using testing::Readable;

// Command lines are handed over as U+0000-terminated text, as the platform gives them.
std::u16string Line(TextView text) {
    return std::u16string{text};
}

// Copies the text out while the ArgumentText still lives, since its storage is given back when it
// goes out of scope.
std::u16string Argument(TextView commandLine, std::int32_t index) {
    const std::u16string line = Line(commandLine);
    const ArgumentText argument = GetArgument(line.c_str(), index);
    return std::u16string{View(argument)};
}

// An empty argument1 stands for an absent argument too: the comparison sees only the text.
struct ArgumentCase {
    TextView commandLine;
    TextView argument1;
};

std::ostream& operator<<(std::ostream& out, const ArgumentCase& row) {
    return out << '[' << Readable(row.commandLine) << "] -> [" << Readable(row.argument1) << ']';
}

class ArgumentOneCases : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentOneCases, GivesArgumentOne) {
    EXPECT_EQ(Readable(Argument(GetParam().commandLine, 1)), Readable(GetParam().argument1));
}

// Leading delimiters make no empty argument 0. In the last row the unquoted path breaks at its
// space, so argument 0 is `C:\Apps\re`, argument 1 is `lay.exe` and the token is only argument 2.
INSTANTIATE_TEST_SUITE_P(Plain,
                         ArgumentOneCases,
                         ::testing::Values(ArgumentCase{u"relay.exe -JMPTASK:1$A", u"-JMPTASK:1$A"},
                                           ArgumentCase{u"relay.exe -JMPTASK:1$A extra more", u"-JMPTASK:1$A"},
                                           ArgumentCase{u"  relay.exe   -JMPTASK:1$A  ", u"-JMPTASK:1$A"},
                                           ArgumentCase{u"relay.exe", u""},
                                           ArgumentCase{u"", u""},
                                           ArgumentCase{u"    ", u""},
                                           ArgumentCase{u"C:\\Apps\\re lay.exe -JMPTASK:7$1A4", u"lay.exe"}));

// Quotes group wherever they stand, and an unclosed one runs to the end. `"x""y"` closes and
// reopens, giving `xy`; SplitPlatformArguments would keep a quote there and give `x"y`. In the
// last row no delimiter follows the closing quote, so the token belongs to argument 0 and argument
// 1 is absent.
INSTANTIATE_TEST_SUITE_P(Quotes,
                         ArgumentOneCases,
                         ::testing::Values(ArgumentCase{u"\"C:\\Program Files\\x\\relay.exe\" -JMPTASK:1$A",
                                                        u"-JMPTASK:1$A"},
                                           ArgumentCase{u"relay.exe \"-JMPTASK:1$A\"", u"-JMPTASK:1$A"},
                                           ArgumentCase{u"relay.exe \"-JMPTASK:1$A", u"-JMPTASK:1$A"},
                                           ArgumentCase{u"relay.exe -JMP\"TASK:1$\"A", u"-JMPTASK:1$A"},
                                           ArgumentCase{u"relay.exe -JMPTASK:\"1$A\" x", u"-JMPTASK:1$A"},
                                           ArgumentCase{u"relay.exe ab\"\"cd", u"abcd"},
                                           ArgumentCase{u"relay.exe \"x\"\"y\"", u"xy"},
                                           ArgumentCase{u"relay.exe \"a b\"c d", u"a bc"},
                                           ArgumentCase{u"relay.exe \" \" x", u" "},
                                           ArgumentCase{u"relay.exe \"a\tb\"", u"a\tb"},
                                           ArgumentCase{u"relay.exe x\"", u"x"},
                                           ArgumentCase{u"relay.exe \"unclosed arg", u"unclosed arg"},
                                           ArgumentCase{u"\"C:\\Apps\\relay.exe\"-JMPTASK:7$1A4", u""}));

// A pair with nothing joined to it is passed over and takes no index, so in the last row the token
// becomes argument 0. In `""" arg` the first two quotes are such a pair and the third opens a
// group, which keeps the space before `arg`.
INSTANTIATE_TEST_SUITE_P(EmptyPairs,
                         ArgumentOneCases,
                         ::testing::Values(ArgumentCase{u"relay.exe \"\" -JMPTASK:1$A", u"-JMPTASK:1$A"},
                                           ArgumentCase{u"relay.exe \"\"\"-JMPTASK:1$A\"", u"-JMPTASK:1$A"},
                                           ArgumentCase{u"relay.exe \"\"\" arg", u" arg"},
                                           ArgumentCase{u"relay.exe \"\"", u""},
                                           ArgumentCase{u"relay.exe \"\" \"\" \"\"", u""},
                                           ArgumentCase{u"relay.exe \"\"\"\"\t\"\"x", u"x"},
                                           ArgumentCase{u"\"\" -JMPTASK:1$A", u""}));

// The backslash is an ordinary character: it escapes nothing, not even a quote.
INSTANTIATE_TEST_SUITE_P(Backslashes,
                         ArgumentOneCases,
                         ::testing::Values(ArgumentCase{u"relay.exe a\\\"b c", u"a\\b c"},
                                           ArgumentCase{u"relay.exe a\\\\\"b\" c", u"a\\\\b"},
                                           ArgumentCase{u"relay.exe \"a\\\" b", u"a\\"},
                                           ArgumentCase{u"relay.exe \\\\server\\share\\", u"\\\\server\\share\\"}));

// U+00A0 and U+3000 do not separate, so `arg` stays in argument 0 and `next` is argument 1.
// Unpaired surrogates come through unchanged.
INSTANTIATE_TEST_SUITE_P(OtherCodeUnits,
                         ArgumentOneCases,
                         ::testing::Values(ArgumentCase{u"relay.exe\targ", u"arg"},
                                           ArgumentCase{u"relay.exe\rarg", u"arg"},
                                           ArgumentCase{u"relay.exe\narg", u"arg"},
                                           ArgumentCase{u"relay.exe\u0001arg", u"arg"},
                                           ArgumentCase{u"relay.exe\u001Farg", u"arg"},
                                           ArgumentCase{u"relay.exe\u00A0arg next", u"next"},
                                           ArgumentCase{u"relay.exe\u3000arg next", u"next"},
                                           ArgumentCase{u"relay.exe \u007Farg", u"\u007Farg"},
                                           ArgumentCase{u"relay.exe \xD800 \xDFFF", u"\xD800"},
                                           ArgumentCase{u"relay.exe \xDC00\xD800x", u"\xDC00\xD800x"},
                                           ArgumentCase{u"relay.exe \xFFFF", u"\xFFFF"}));

// Every code unit from 1 to 32 separates arguments; every other one but the quote is ordinary.
TEST(NextArgument, DelimitersAreExactlyCodeUnitsOneToThirtyTwo) {
    // The counter is wider than a code unit: a 16-bit one would wrap after 0xFFFF and the loop
    // would not end.
    for (unsigned value = 1; value <= 0xFFFF; ++value) {
        const auto unit = static_cast<CodeUnit>(value);
        if (unit == u'"') {
            continue;
        }
        std::u16string line = u"x";
        line += unit;
        line += u"y z";
        // With a delimiter the line is `x`, `y`, `z` and argument 1 is `y`; otherwise the first
        // three code units are one argument and argument 1 is `z`.
        const bool delimiter = value <= 32;
        SCOPED_TRACE(Readable(line));
        EXPECT_EQ(Argument(line, 1), delimiter ? u"y" : u"z");
        if (!delimiter) {
            EXPECT_EQ(Argument(line, 0), line.substr(0, 3));
        }
    }
}

TEST(NextArgument, StopsOnTheDelimiterOrTheEnd) {
    const std::u16string line = u" a\t\"b c\"d  \"\" e\"";
    struct Expected {
        std::u16string text;
        std::size_t position;
    };
    // A scan stops on the delimiter without consuming it, and the next one skips it. `b cd` starts
    // at the quote at 3 and stops on the space at 9; the scan after it passes the pair at 11 and
    // 12, takes `e` at 14, drops the last quote and ends at 16, the line's size.
    const Expected expected[] = {{u"a", 2}, {u"b cd", 9}, {u"e", 16}, {u"", 16}};
    std::size_t position = 0;
    for (const Expected& step : expected) {
        const ArgumentScan scan = NextArgument(line.c_str(), position);
        EXPECT_EQ(std::u16string{View(scan.text)}, step.text);
        EXPECT_EQ(scan.position, step.position);
        EXPECT_LE(scan.position, line.size());
        position = scan.position;
    }
}

TEST(NextArgument, AtTheEndStaysOnTheNul) {
    const std::u16string line = u"a";
    const ArgumentScan scan = NextArgument(line.c_str(), 1);
    EXPECT_EQ(scan.text.length, 0u);
    EXPECT_EQ(scan.position, 1u);
}

TEST(NextArgument, MakesTheTextAtItsExactLength) {
    // The six quotes are dropped and must not count in the length: `ab`, `c` and `d` make 4 code
    // units.
    const std::u16string line = u"\"ab\"\"\"c\"d\" e";
    const ArgumentScan scan = NextArgument(line.c_str(), 0);
    EXPECT_EQ(scan.text.length, 4u);
    EXPECT_EQ(std::u16string{View(scan.text)}, u"abcd");
}

TEST(NextArgument, LeavesTheCommandLineUnchanged) {
    constexpr TextView original = u"\"a b\" \"\" c\"d";
    std::u16string line{original}; // not const: the scans must not write through it either
    // Runs from before the first argument to past the last: there are only two, `a b` and `cd`.
    for (std::int32_t index = -1; index <= 4; ++index) {
        GetArgument(line.c_str(), index);
    }
    EXPECT_EQ(line, original);
}

struct IndexCase {
    std::int32_t index;
    TextView argument;
};

TEST(GetArgument, ByIndex) {
    const IndexCase cases[] = {
        {0, u"relay.exe"}, {1, u"a"}, {2, u"b"}, {3, u""}, {1000, u""}, {-1, u""}, {INT32_MIN, u""}, {INT32_MAX, u""}};
    for (const IndexCase& row : cases) {
        EXPECT_EQ(Argument(u"relay.exe a b", row.index), row.argument) << row.index;
    }
}

TEST(GetArgument, ProgramNameByTheSameRules) {
    EXPECT_EQ(Argument(u"\"C:\\Program Files\\relay.exe\" x", 0), u"C:\\Program Files\\relay.exe");
    EXPECT_EQ(Argument(u"C:\\Program Files\\relay.exe x", 0), u"C:\\Program");
    EXPECT_EQ(Argument(u"C:\\Program Files\\relay.exe x", 1), u"Files\\relay.exe");
}

// A storage that records what is asked of it, and gives room from a pool of its own until
// `failAfter` allocations have been made.
struct RecordingStorage {
    // The state is static because ArgumentStorage is given two plain functions, with no object to
    // carry it.
    static inline std::vector<std::size_t> requested;
    static inline int released = 0;
    static inline int failAfter = 1000;
    static inline CodeUnit pool[8][64];

    static CodeUnit* Allocate(std::size_t count) noexcept {
        // A refused request is not recorded, so `requested` lists only the room given. The limit
        // of 64 keeps an argument within its pool row.
        if (static_cast<int>(requested.size()) >= failAfter || count > 64) {
            return nullptr;
        }
        requested.push_back(count);
        return pool[(requested.size() - 1) % 8];
    }
    static void Release(CodeUnit*) noexcept { ++released; }
    static void Reset(int failingAfter) {
        requested.clear();
        released = 0;
        failAfter = failingAfter;
    }
};

constexpr ArgumentStorage recording{RecordingStorage::Allocate, RecordingStorage::Release};

// Each argument scanned on the way is made at its exact length, and given back.
TEST(GetArgument, MakesEachArgumentAtItsExactLengthFromTheGivenStorage) {
    RecordingStorage::Reset(1000);
    const std::u16string line = u"\"C:\\Apps\\relay.exe\" ab\"\"cd x";
    {
        const ArgumentText argument = GetArgument(line.c_str(), 1, recording);
        EXPECT_EQ(std::u16string{View(argument)}, u"abcd");
        // 17 is the program name without its quotes, 4 is `abcd`. The `x` after them is not asked
        // for: scanning ends at the wanted index.
        EXPECT_EQ(RecordingStorage::requested, (std::vector<std::size_t>{17, 4}));
        EXPECT_EQ(RecordingStorage::released, 1) << "the program name, replaced by argument 1";
    }
    EXPECT_EQ(RecordingStorage::released, 2);
}

// An argument whose storage cannot be had reads as absent, and so does every one after it.
TEST(GetArgument, ArgumentWithoutStorageReadsAsAbsent) {
    const std::u16string line = u"relay.exe -JMPTASK:7$1A4";
    // With 0 the program name already gets no room; with 1 it does and argument 1 is the one
    // refused.
    for (const int failAfter : {0, 1}) {
        RecordingStorage::Reset(failAfter);
        const ArgumentText argument = GetArgument(line.c_str(), 1, recording);
        EXPECT_EQ(argument.length, 0u) << failAfter;
        EXPECT_EQ(argument.units, nullptr) << failAfter;
    }
    RecordingStorage::Reset(0);
    const ArgumentScan scan = NextArgument(line.c_str(), 0, recording);
    EXPECT_EQ(scan.text.length, 0u);
    EXPECT_EQ(scan.position, 9u) << "the position still moves past the argument";
}

// The longest command line the platform allows, with every argument scanned.
TEST(GetArgument, LongestCommandLine) {
    std::u16string line = u"relay.exe ";
    line += u'"';
    // The open quote makes the spaces text instead of delimiters. Ten code units of `relay.exe `
    // and the quote leave 32766 - 11 = 32755 spaces for argument 1.
    line.append(32766 - line.size(), u' '); // 32766 code units and the terminating U+0000
    EXPECT_EQ(Argument(line, 1), std::u16string(32755, u' '));
    EXPECT_EQ(Argument(line, 2), u"");
}

} // namespace
} // namespace jumptask
