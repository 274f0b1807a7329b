// The weighing of a file type's registration as read: each piece missing in turn, plain open commands
// and the opener's, whose command line is read as the opener reads it.
#include "jumptask/file_type_finding.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace jumptask {
namespace {

// The quotes belong to the command line. Rows with a faulty opener command append their own
// arguments to this, and throughOpener is built from it during initialization, so it has to stay
// defined above.
const std::u16string opener = u"\"C:\\Apps\\jumptask-opener.exe\"";
// The well-formed command: its ID and application are the ones most rows ask for, and "%1" stands
// behind the `--` marker. The rows that use it vary only what was found on disk or which
// application is given.
const std::u16string throughOpener =
    opener + u" --app-id \"Company.Check\" --application \"C:\\Apps\\check.exe\" -- \"%1\"";

// One case: what was read from the registration, the executable to compare with, and the finding
// expected from them.
struct FindingRow {
    const char* what;
    // Empty means that there is no open command at all, which gives noOpenCommand.
    std::optional<std::u16string> openCommand;
    // Three states: true is there, false is missing, empty is not looked at. Empty is not held
    // against the registration: throughOpener with both left empty is still complete, while false
    // here gives noOpener.
    std::optional<bool> openerExists;
    // The same three states for the program behind the opener. False gives noApplication only when
    // the opener itself is there; with both false the finding is noOpener.
    std::optional<bool> openedApplicationExists;
    // With an opener command this is compared with the path after --application, ignoring letter
    // case, and not with the opener's own path: giving jumptask-opener.exe here yields
    // otherProgram.
    std::u16string application; // the executable given; empty: not given
    FileTypeFinding finding;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FindingRow. Without it a failing row would be shown as raw bytes instead of its description.
std::ostream& operator<<(std::ostream& out, const FindingRow& row) {
    return out << row.what;
}

// Empty because each row carries all that its test needs.
class FindingOfTest : public ::testing::TestWithParam<FindingRow> {};

TEST_P(FindingOfTest, WeighsTheOpenCommand) {
    const FindingRow& row = GetParam();
    FileTypeFound found;
    // The ProgID, its registration and its ID are the same and in order for every row, so the open
    // command and the programs alone decide the finding.
    found.progId = u"Company.Check.File";
    found.progIdRegistered = true;
    found.appUserModelId = u"Company.Check";
    found.openCommand = row.openCommand;
    found.openerExists = row.openerExists;
    found.openedApplicationExists = row.openedApplicationExists;
    // The ID asked for equals the registered one, so openerOtherId can come only from the --app-id
    // inside the command. Letter case does not count there: "company.CHECK" is complete,
    // "Other.App" is not.
    const FileTypeFinding finding = FindingOf(found, u"Company.Check", row.application);
    EXPECT_EQ(finding, row.finding) << FileTypeFindingName(finding) << ", not " << FileTypeFindingName(row.finding);
}

// GoogleTest numbers the rows by position, so a row put in the middle renames those after it.
// Several rows are built so that one cause alone explains the finding. The relative "check.exe"
// comes with no application given, so openerCommand cannot stem from a mismatch. In the last row
// the application given contains %1 just as the command does, so the paths match, and dropsPath
// follows because only --new stands after the marker. The name my-jumptask-opener.exe is not taken
// for the opener, so it is weighed as a plain command and differs from check.exe.
INSTANTIATE_TEST_SUITE_P(
    Commands,
    FindingOfTest,
    ::testing::Values(
        FindingRow{"a plain command",
                   u"\"C:\\Apps\\check.exe\" \"%1\"",
                   {},
                   {},
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::complete},
        FindingRow{"a plain command starting another program",
                   u"\"C:\\Apps\\other.exe\" \"%1\"",
                   {},
                   {},
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::otherProgram},
        FindingRow{"no open command", std::nullopt, {}, {}, u"", FileTypeFinding::noOpenCommand},
        FindingRow{"through the opener, both there",
                   throughOpener,
                   true,
                   true,
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::complete},
        FindingRow{"through the opener, the application in another letter case",
                   throughOpener,
                   true,
                   true,
                   u"c:\\apps\\CHECK.EXE",
                   FileTypeFinding::complete},
        FindingRow{
            "through the opener, no application given", throughOpener, true, true, u"", FileTypeFinding::complete},
        FindingRow{"through the opener, the programs not looked at",
                   throughOpener,
                   {},
                   {},
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::complete},
        FindingRow{
            "the opener's name in capitals",
            u"\"C:\\Apps\\JUMPTASK-OPENER.EXE\" --app-id \"Company.Check\" --application \"C:\\Apps\\check.exe\" "
            u"-- \"%1\"",
            true,
            true,
            u"C:\\Apps\\check.exe",
            FileTypeFinding::complete},
        FindingRow{"a program whose name only ends as the opener's",
                   u"\"C:\\Apps\\my-jumptask-opener.exe\" --app-id \"Company.Check\" --application "
                   u"\"C:\\Apps\\check.exe\" -- \"%1\"",
                   {},
                   {},
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::otherProgram},
        FindingRow{"the opener without --app-id",
                   opener + u" --application \"C:\\Apps\\check.exe\" -- \"%1\"",
                   true,
                   true,
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::openerCommand},
        FindingRow{"the opener with a relative application",
                   opener + u" --app-id \"Company.Check\" --application \"check.exe\" -- \"%1\"",
                   true,
                   true,
                   u"",
                   FileTypeFinding::openerCommand},
        FindingRow{"the opener without the marker",
                   opener + u" --app-id \"Company.Check\" --application \"C:\\Apps\\check.exe\" \"%1\"",
                   true,
                   true,
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::openerCommand},
        FindingRow{"the opener asking another ID",
                   opener + u" --app-id \"Other.App\" --application \"C:\\Apps\\check.exe\" -- \"%1\"",
                   true,
                   true,
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::openerOtherId},
        FindingRow{"the opener asking the ID in another letter case",
                   opener + u" --app-id \"company.CHECK\" --application \"C:\\Apps\\check.exe\" -- \"%1\"",
                   true,
                   true,
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::complete},
        FindingRow{"no opener", throughOpener, false, true, u"C:\\Apps\\check.exe", FileTypeFinding::noOpener},
        FindingRow{"neither program: the opener first",
                   throughOpener,
                   false,
                   false,
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::noOpener},
        FindingRow{
            "no application", throughOpener, true, false, u"C:\\Apps\\check.exe", FileTypeFinding::noApplication},
        FindingRow{"the opener starting another application",
                   opener + u" --app-id \"Company.Check\" --application \"C:\\Apps\\other.exe\" -- \"%1\"",
                   true,
                   true,
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::otherProgram},
        FindingRow{"the opener's command against the opener's own path",
                   throughOpener,
                   true,
                   true,
                   u"C:\\Apps\\jumptask-opener.exe",
                   FileTypeFinding::otherProgram},
        FindingRow{"the opener passing nothing after the marker",
                   opener + u" --app-id \"Company.Check\" --application \"C:\\Apps\\check.exe\" --",
                   true,
                   true,
                   u"C:\\Apps\\check.exe",
                   FileTypeFinding::dropsPath},
        FindingRow{"the opener with %1 only before the marker",
                   opener + u" --app-id \"Company.Check\" --application \"C:\\Apps\\%1\\check.exe\" -- --new",
                   true,
                   true,
                   u"C:\\Apps\\%1\\check.exe",
                   FileTypeFinding::dropsPath}));

} // namespace
} // namespace jumptask
