// The opener's command line read by position: the forms it takes, each fault in its order, and the
// application's own arguments, which are never read, whatever they look like.
#include "decode/opener_command.h"

#include "jumptask/protocol.h"
#include "tests/support/readable.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>

namespace jumptask {
namespace {

using testing::Readable;

// The expected arguments are given as text, although the reader reports an offset into the command
// line; the test cuts the line at that offset to compare the two. Rows that expect a fault leave
// the last three fields at their defaults.
struct CommandCase {
    TextView commandLine;
    OpenerCommandFault fault;
    TextView appUserModelId = {}; // for none
    TextView application = {};    // for none
    TextView arguments = {};      // for none: the command line from where the application's own begin
};

// GoogleTest prints a failing row through this operator, with the fault as its number.
std::ostream& operator<<(std::ostream& out, const CommandCase& row) {
    return out << '[' << Readable(row.commandLine) << "] fault " << static_cast<int>(row.fault);
}

class CommandCases : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandCases, AreReadByPosition) {
    const CommandCase& row = GetParam();
    const OpenerCommand command = ReadOpenerCommand(row.commandLine);
    EXPECT_EQ(static_cast<int>(command.fault), static_cast<int>(row.fault));
    if (row.fault != OpenerCommandFault::none) {
        // A faulty command must leave the offset at 0. The ID and application are not compared
        // here, so these rows promise nothing about their contents after a fault.
        EXPECT_EQ(command.arguments, 0u);
        return;
    }
    EXPECT_EQ(Readable(command.appUserModelId), Readable(row.appUserModelId));
    EXPECT_EQ(Readable(command.application), Readable(row.application));
    // Guards the substr below, which needs a start no greater than the line's size. A start equal
    // to the size is valid: a line ending in "--" has an offset at its end and gives empty
    // arguments.
    ASSERT_LE(command.arguments, row.commandLine.size());
    EXPECT_EQ(Readable(row.commandLine.substr(command.arguments)), Readable(row.arguments));
}

constexpr OpenerCommandFault none = OpenerCommandFault::none;

// As RegisterFileType writes it, with the shell's substitution made, and the forms the relay's
// splitting gives the same arguments for.
INSTANTIATE_TEST_SUITE_P(
    Registered,
    CommandCases,
    ::testing::Values(
        CommandCase{u"\"C:\\Program Files\\App\\jumptask-opener.exe\" --app-id \"Company.App\" --application "
                    u"\"C:\\Program Files\\App\\app.exe\" -- \"C:\\My Files\\a b.note\"",
                    none,
                    u"Company.App",
                    u"C:\\Program Files\\App\\app.exe",
                    u" \"C:\\My Files\\a b.note\""},
        CommandCase{u"opener.exe --app-id A --application C:\\a.exe --", none, u"A", u"C:\\a.exe", u""},
        CommandCase{u"opener.exe\t--app-id  A\t--application   \\\\server\\share\\a.exe  --\t x",
                    none,
                    u"A",
                    u"\\\\server\\share\\a.exe",
                    u"\t x"},
        CommandCase{u"o --app-id \"Id with spaces\" --application \"\\\\?\\C:\\a.exe\" -- x",
                    none,
                    u"Id with spaces",
                    u"\\\\?\\C:\\a.exe",
                    u" x"},
        CommandCase{u"o --app-id \"Id\\\" --application c:\\a.exe -- x", none, u"Id\\", u"c:\\a.exe", u" x"},
        CommandCase{
            u"o --app-id A --application C:\\\u00E9\u65E5.exe \"--\" x", none, u"A", u"C:\\\u00E9\u65E5.exe", u" x"}));

// What follows the marker is the application's, and changes nothing before it: options, another
// marker, quotes, paths of other programs.
INSTANTIATE_TEST_SUITE_P(
    HostileArguments,
    CommandCases,
    ::testing::Values(
        CommandCase{u"o --app-id A --application C:\\a.exe -- --application C:\\evil.exe",
                    none,
                    u"A",
                    u"C:\\a.exe",
                    u" --application C:\\evil.exe"},
        CommandCase{u"o --app-id A --application C:\\a.exe -- \"C:\\x\\--app-id B --application C:\\evil.exe\"",
                    none,
                    u"A",
                    u"C:\\a.exe",
                    u" \"C:\\x\\--app-id B --application C:\\evil.exe\""},
        CommandCase{
            u"o --app-id A --application C:\\a.exe -- -- --app-id B", none, u"A", u"C:\\a.exe", u" -- --app-id B"},
        CommandCase{u"o --app-id A --application C:\\a.exe -- \"unclosed --application C:\\evil.exe",
                    none,
                    u"A",
                    u"C:\\a.exe",
                    u" \"unclosed --application C:\\evil.exe"},
        CommandCase{u"o --app-id A --application C:\\a.exe -- \"C:\\dir\\\" \\\"\"",
                    none,
                    u"A",
                    u"C:\\a.exe",
                    u" \"C:\\dir\\\" \\\"\""}));

// The reader expects --app-id, its ID, --application, its path and "--" in exactly this order, and
// the first thing out of place decides the fault; swapped options therefore report noAppIdOption.
// Option names are case-sensitive. An option at the end of the line counts as having a bad value,
// so "o --app-id" gives badAppUserModelId just as an empty ID does. A path needs a drive letter,
// colon and backslash, or two leading backslashes: "C:a.exe", "\a.exe" and "C:/a.exe" all fail.
// The marker must follow the path directly and be exactly two dashes.
INSTANTIATE_TEST_SUITE_P(
    Faults,
    CommandCases,
    ::testing::Values(
        CommandCase{u"", OpenerCommandFault::noAppIdOption},
        CommandCase{u"opener.exe", OpenerCommandFault::noAppIdOption},
        CommandCase{u"opener.exe C:\\file.note", OpenerCommandFault::noAppIdOption},
        CommandCase{u"o --APP-ID A --application C:\\a.exe -- x", OpenerCommandFault::noAppIdOption},
        CommandCase{u"o --application C:\\a.exe --app-id A -- x", OpenerCommandFault::noAppIdOption},
        CommandCase{u"o --app-id", OpenerCommandFault::badAppUserModelId},
        CommandCase{u"o --app-id \"\" --application C:\\a.exe -- x", OpenerCommandFault::badAppUserModelId},
        CommandCase{u"o --app-id A -- x", OpenerCommandFault::noApplicationOption},
        CommandCase{u"o --app-id A --application", OpenerCommandFault::applicationNotAbsolute},
        CommandCase{u"o --app-id A --application a.exe -- x", OpenerCommandFault::applicationNotAbsolute},
        CommandCase{u"o --app-id A --application .\\a.exe -- x", OpenerCommandFault::applicationNotAbsolute},
        CommandCase{u"o --app-id A --application C:a.exe -- x", OpenerCommandFault::applicationNotAbsolute},
        CommandCase{u"o --app-id A --application \\a.exe -- x", OpenerCommandFault::applicationNotAbsolute},
        CommandCase{u"o --app-id A --application C:/a.exe -- x", OpenerCommandFault::applicationNotAbsolute},
        CommandCase{u"o --app-id A --application 1:\\a.exe -- x", OpenerCommandFault::applicationNotAbsolute},
        CommandCase{u"o --app-id A --application C:\\a.exe", OpenerCommandFault::noArgumentsMarker},
        CommandCase{u"o --app-id A --application C:\\a.exe x -- y", OpenerCommandFault::noArgumentsMarker},
        CommandCase{u"o --app-id A --application C:\\a.exe --- x", OpenerCommandFault::noArgumentsMarker}));

// The ID's bound, at its edge.
TEST(OpenerCommand, TakesAnAppUserModelIdOfUpTo128CodeUnits) {
    // Runs the longest ID allowed and one code unit more, so a comparison that is off by one in
    // either direction fails one of the two rounds.
    for (const std::size_t length : {longestAppUserModelId, longestAppUserModelId + 1}) {
        // The ID has no spaces or quotes, so its length in the line is also the length the reader
        // measures.
        const std::u16string line = u"o --app-id " + std::u16string(length, u'i') + u" --application C:\\a.exe -- x";
        const OpenerCommand command = ReadOpenerCommand(line);
        // Both sides are true at the bound and false one past it. Which fault the longer ID gives
        // is left open here; the streamed length tells which round failed.
        EXPECT_EQ(command.fault == OpenerCommandFault::none, length <= longestAppUserModelId) << length;
    }
}

// The line ends at its first U+0000, whatever the view holds after it.
TEST(OpenerCommand, EndsAtTheFirstU0000) {
    constexpr CodeUnit cut[] = u"o --app-id A --application C:\\a.exe -- x\0 --application C:\\evil.exe";
    // The length is passed explicitly because a view made from the pointer alone would already
    // stop at the embedded U+0000, and the test would prove nothing. Subtracting 1 drops the
    // literal's own terminator.
    const TextView line{cut, std::size(cut) - 1};
    const OpenerCommand command = ReadOpenerCommand(line);
    // Ends the test on a fault, since the offset compared next has a meaning only when the command
    // was read.
    ASSERT_EQ(command.fault, OpenerCommandFault::none);
    // The arguments begin right after "--", at the space. Here that is offset 38, followed by the
    // space and the x, so the U+0000 stands at 40. The sum also shows that offsets count from the
    // start of the whole line.
    EXPECT_EQ(command.arguments + 2, line.find(u'\0'));
    constexpr CodeUnit early[] = u"o --app-id\0 A --application C:\\a.exe -- x";
    // The cut falls right behind the option's name, so the option is still recognised but has no
    // value. The fault therefore concerns the ID and not a missing option, and the "A" after the
    // U+0000 is not picked up.
    EXPECT_EQ(ReadOpenerCommand(TextView{early, std::size(early) - 1}).fault, OpenerCommandFault::badAppUserModelId);
}

} // namespace
} // namespace jumptask
