/*
 * Runs the explainer's command function, RunExplain, over string streams in place of a real
 * process, and compares its exit status, output and error text with tables of expected ones.
 * Explain is the short way in and looks at no window and no registry; tests that need a look call
 * RunExplain themselves and pass SeenWindow, WindowAtLevel or Registered, which make up the
 * answer. SeenWindow and WindowAtLevel choose it from the window's value, so the argument under
 * test picks the situation. Registered returns the shared variable registration, which has to be
 * set before each run. A few tests skip the command and call FindingOf, IntegrityLevelOf or
 * ExplainJumpTask directly.
 */
#include "explain/explain_command.h"
#include "explain/explanation.h"
#include "explain/file_type_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace jumptask {
namespace {

// What one run leaves behind. The texts are copies taken from the streams, so they stay valid
// after Explain's own streams are gone.
struct ExplainRun {
    // 0 when each text explained leads to a send, when a file type's registration is complete, and
    // for --help; 1 when at least one text sends nothing or the registration is not complete; 2
    // for a usage error.
    int status;
    std::string output;
    std::string errors;
};

// One run of the command with its own three streams. The looks at windows and at the registry are
// left to RunExplain's defaults, so reports made here say "window_checked":false and a file-type
// check says that it cannot read the registry. The input stays empty unless a test gives --stdin.
ExplainRun Explain(const std::vector<std::u16string>& arguments, const std::string& input = "") {
    std::istringstream in{input};
    std::ostringstream out;
    std::ostringstream err;
    // The status is taken before the streams are read, as the run fills them. Letter case is
    // folded by UpperCaseAscii, passed in by hand, so these results do not hang on the platform's
    // own case rules.
    const int status = RunExplain(arguments, in, out, err, UpperCaseAscii);
    return {status, out.str(), err.str()};
}

// One exact JSON report: the arguments to run, the exit status and the start of the line expected.
struct JsonCase {
    std::vector<std::u16string> arguments;
    int status;
    // The report from its opening brace up to and including the verdict, without a closing brace.
    // The test appends notLooked, which begins with a comma and ends with the brace, so a new
    // field belongs in one of the two halves by its place in the report.
    const char* json;
};

// What every report of a build that does not look at windows ends with.
constexpr char notLooked[] =
    R"(,"window_checked":false,"window_exists":null,"window_process_id":null,"window_executable":null,)"
    R"("window_class":null,"window_kind":null,"window_answers":null,"window_waiting_tasks":null,)"
    R"("window_oldest_wait_milliseconds":null,"window_delivery":null,"window_integrity":null,"explainer_integrity":null,)"
    R"("window_finding":null})";

// Every verdict, an error position in each text, and command lines split as the relay splits them.
TEST(Explain, JsonOfArgumentsAndCommandLines) {
    // Error positions count from 1, and the '$' counts too: in '12a' the a is character 3, and in
    // '$1G' the G is also character 3. An error of 0 means the text was read whole. For '$' and 17
    // digits the value is 1152921504606846976, which is 2^60 or the first 16 digits, and the error
    // is 18, the digit that no longer fits in 64 bits. '-5' gives the task number 4294967296 - 5 =
    // 4294967291, and '$FFFFFFFF000001A4' is -4294967296 + 420, whose low 32 bits are the window
    // 420.
    const JsonCase cases[] = {
        {{u"--json", u"-JMPTASK:7$1A4"},
         0,
         R"({"argument":"-JMPTASK:7$1A4","marker":true,"task_text":"7","task_value":7,"task_error":0,"task_number":7,)"
         R"("handle_text":"$1A4","handle_value":420,"handle_error":0,"request":{"task":7,"handle":420,"window":420},"verdict":"delivers")"},
        {{u"--json", u"-jmptask:-5$FFFFFFFF000001A4"},
         0,
         R"({"argument":"-jmptask:-5$FFFFFFFF000001A4","marker":true,"task_text":"-5","task_value":-5,"task_error":0,)"
         R"("task_number":4294967291,"handle_text":"$FFFFFFFF000001A4","handle_value":-4294966876,"handle_error":0,)"
         R"("request":{"task":4294967291,"handle":-4294966876,"window":420},"verdict":"delivers")"},
        {{u"--json", u"x-JMPTASK:7$1A4"},
         1,
         R"({"argument":"x-JMPTASK:7$1A4","marker":false,"task_text":null,"task_value":null,"task_error":null,)"
         R"("task_number":null,"handle_text":null,"handle_value":null,"handle_error":null,"request":null,"verdict":"no marker")"},
        {{u"--json", u""},
         1,
         R"({"argument":"","marker":false,"task_text":null,"task_value":null,"task_error":null,)"
         R"("task_number":null,"handle_text":null,"handle_value":null,"handle_error":null,"request":null,"verdict":"no marker")"},
        {{u"--json", u"-JMPTASK:12a$1A4"},
         1,
         R"({"argument":"-JMPTASK:12a$1A4","marker":true,"task_text":"12a","task_value":12,"task_error":3,)"
         R"("task_number":4294967295,"handle_text":"$1A4","handle_value":420,"handle_error":0,"request":null,"verdict":"no task number")"},
        {{u"--json", u"-JMPTASK:-1$1A4"},
         1,
         R"({"argument":"-JMPTASK:-1$1A4","marker":true,"task_text":"-1","task_value":-1,"task_error":0,)"
         R"("task_number":4294967295,"handle_text":"$1A4","handle_value":420,"handle_error":0,"request":null,"verdict":"no task number")"},
        {{u"--json", u"-JMPTASK:$1A4"},
         1,
         R"({"argument":"-JMPTASK:$1A4","marker":true,"task_text":"","task_value":0,"task_error":1,)"
         R"("task_number":4294967295,"handle_text":"$1A4","handle_value":420,"handle_error":0,"request":null,"verdict":"no task number")"},
        // Exactly the marker: it is found, and the task text is empty.
        {{u"--json", u"-JMPTASK:"},
         1,
         R"({"argument":"-JMPTASK:","marker":true,"task_text":"","task_value":0,"task_error":1,)"
         R"("task_number":4294967295,"handle_text":null,"handle_value":null,"handle_error":null,"request":null,"verdict":"no task number")"},
        {{u"--json", u"-JMPTASK:1:$1A4"},
         1,
         R"({"argument":"-JMPTASK:1:$1A4","marker":true,"task_text":"1:","task_value":1,"task_error":2,)"
         R"("task_number":4294967295,"handle_text":"$1A4","handle_value":420,"handle_error":0,"request":null,"verdict":"no task number")"},
        {{u"--json", u"-JMPTASK:7"},
         1,
         R"({"argument":"-JMPTASK:7","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":null,"handle_value":null,"handle_error":null,"request":null,"verdict":"no window handle")"},
        {{u"--json", u"-JMPTASK:7$1G"},
         1,
         R"({"argument":"-JMPTASK:7$1G","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$1G","handle_value":1,"handle_error":3,"request":null,"verdict":"no window handle")"},
        {{u"--json", u"-JMPTASK:7$10000000000000000"},
         1,
         R"({"argument":"-JMPTASK:7$10000000000000000","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$10000000000000000","handle_value":1152921504606846976,"handle_error":18,)"
         R"("request":null,"verdict":"no window handle")"},
        {{u"--json", u"-JMPTASK:7$0"},
         1,
         R"({"argument":"-JMPTASK:7$0","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$0","handle_value":0,"handle_error":0,"request":null,"verdict":"no window handle")"},
        {{u"--json", u"--command-line", u"relay.exe -JMP\"TASK:9$\"A tail"},
         0,
         R"({"argument":"-JMPTASK:9$A","marker":true,"task_text":"9","task_value":9,"task_error":0,"task_number":9,)"
         R"("handle_text":"$A","handle_value":10,"handle_error":0,"request":{"task":9,"handle":10,"window":10},"verdict":"delivers")"},
        {{u"--command-line", u"--json", u"\"C:\\Apps\\relay.exe\"-JMPTASK:7$1A4"},
         1,
         R"({"argument":"","marker":false,"task_text":null,"task_value":null,"task_error":null,)"
         R"("task_number":null,"handle_text":null,"handle_value":null,"handle_error":null,"request":null,"verdict":"no marker")"},
        {{u"--json", u"--command-line", u"relay.exe \"-JMPTASK:\t7$A\""},
         1,
         R"({"argument":"-JMPTASK:\u00097$A","marker":true,"task_text":"\u00097","task_value":0,"task_error":1,)"
         R"("task_number":4294967295,"handle_text":"$A","handle_value":10,"handle_error":0,"request":null,"verdict":"no task number")"},
        // The relay sends, but to no window, or to every top-level window: a verdict of each's own, and
        // the exit status of a send.
        {{u"--json", u"-JMPTASK:7$100000000"},
         0,
         R"({"argument":"-JMPTASK:7$100000000","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$100000000","handle_value":4294967296,"handle_error":0,)"
         R"("request":{"task":7,"handle":4294967296,"window":0},"verdict":"sends to no window")"},
        {{u"--json", u"-JMPTASK:7$FFFFFFFD"},
         0,
         R"({"argument":"-JMPTASK:7$FFFFFFFD","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$FFFFFFFD","handle_value":4294967293,"handle_error":0,)"
         R"("request":{"task":7,"handle":4294967293,"window":4294967293},"verdict":"sends to no window")"},
        {{u"--json", u"-JMPTASK:7$1"},
         0,
         R"({"argument":"-JMPTASK:7$1","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$1","handle_value":1,"handle_error":0,)"
         R"("request":{"task":7,"handle":1,"window":1},"verdict":"sends to no window")"},
        {{u"--json", u"-JMPTASK:7$FFFF"},
         0,
         R"({"argument":"-JMPTASK:7$FFFF","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$FFFF","handle_value":65535,"handle_error":0,)"
         R"("request":{"task":7,"handle":65535,"window":65535},"verdict":"broadcasts")"},
        {{u"--json", u"-JMPTASK:7$FFFFFFFFFFFFFFFF"},
         0,
         R"({"argument":"-JMPTASK:7$FFFFFFFFFFFFFFFF","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$FFFFFFFFFFFFFFFF","handle_value":-1,"handle_error":0,)"
         R"("request":{"task":7,"handle":-1,"window":4294967295},"verdict":"broadcasts")"},
        // Quote and backslash escaped in the usual way; everything outside printable ASCII as \uxxxx.
        {{u"--json", u"--", u"-JMPTASK:\"\\\u00E9$1"},
         1,
         R"({"argument":"-JMPTASK:\"\\\u00e9$1","marker":true,"task_text":"\"\\\u00e9","task_value":0,"task_error":1,)"
         R"("task_number":4294967295,"handle_text":"$1","handle_value":1,"handle_error":0,"request":null,"verdict":"no task number")"},
    };
    // The handle and the window are judged apart. '$0' is the handle 0 and sends nothing, so its
    // status is 1, while '$100000000' is a handle other than 0 whose low 32 bits are 0: the relay
    // does send, though to no window, so its status is 0.
    for (const JsonCase& row : cases) {
        const ExplainRun run = Explain(row.arguments);
        // The whole output is compared, not a part of it, so a changed field order, an added blank
        // or a second line fails the row.
        EXPECT_EQ(run.output, std::string{row.json} + notLooked + "\n");
        EXPECT_EQ(run.status, row.status) << row.json;
        EXPECT_EQ(run.errors, "");
    }
}

// The JSON string gives the exact code units back, lone surrogates and U+0000 included.
std::u16string UnescapeJsonString(const std::string& json, const std::string& key) {
    // The key has to hold a string, not null, since the opening quote is part of what is searched
    // for. `at` then starts at the first character of the value.
    const std::string start = "\"" + key + "\":\"";
    std::size_t at = json.find(start) + start.size();
    std::u16string units;
    while (json[at] != '"') {
        if (json[at] == '\\' && json[at + 1] == 'u') {
            units += static_cast<char16_t>(std::stoul(json.substr(at + 2, 4), nullptr, 16));
            at += 6;
        } else if (json[at] == '\\') {
            units += static_cast<char16_t>(json[at + 1]);
            at += 2;
        } else {
            units += static_cast<char16_t>(json[at]);
            at += 1;
        }
    }
    return units;
}

TEST(Explain, LoneSurrogatesRoundTripThroughUnitsAndJson) {
    // -JMPTASK:7$A, then a lone high surrogate, a lone low one and a U+0000.
    const std::u16string hex = u"002D004A004D0050005400410053004B003A00370024D8000041DFFF0000";
    const ExplainRun run = Explain({u"--units", u"--json", hex});
    const std::u16string argument = UnescapeJsonString(run.output, "argument");
    // The comparison is on code units because a lone surrogate has no valid UTF-8 form: a step
    // that went through UTF-8 anywhere between the arguments and the report would lose the two
    // values.
    EXPECT_EQ(argument, (std::u16string{u"-JMPTASK:7$"} + char16_t{0xD800} + u'A' + char16_t{0xDFFF} + u'\0'));
    // The '$' is character 1 and the high surrogate character 2, so reading stops at 2 with no
    // digit taken and the value 0. The three odd units must still show in the handle text, which
    // runs to the argument's end.
    EXPECT_NE(run.output.find(R"("handle_text":"$\ud800A\udfff\u0000","handle_value":0,"handle_error":2)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.status, 1);
}

TEST(Explain, StandardInputGivesOneReportPerLine) {
    // The first line ends in CR LF, the others in LF. The CR must not become part of the text:
    // with it the handle text would be five characters long and reading would stop at the fifth,
    // so the first verdict would no longer be "delivers".
    const ExplainRun json = Explain({u"--stdin", u"--json"}, "-JMPTASK:7$1A4\r\nnot a task\n-JMPTASK:8$1B\n");
    std::istringstream lines{json.output};
    std::vector<std::string> verdicts;
    for (std::string line; std::getline(lines, line);) {
        // Cuts the field from its key up to the next comma. This works because the window fields
        // follow the verdict, so a comma is there, and because the verdicts looked for hold no
        // comma themselves.
        const std::size_t verdict = line.find("\"verdict\":");
        verdicts.push_back(line.substr(verdict, line.find(',', verdict) - verdict));
    }
    EXPECT_EQ(
        verdicts,
        (std::vector<std::string>{R"("verdict":"delivers")", R"("verdict":"no marker")", R"("verdict":"delivers")"}));
    // The middle line sends nothing, and one such line is enough for 1 although the lines around
    // it deliver.
    EXPECT_EQ(json.status, 1);

    // The last line has no line end and is still explained. With two lines that both deliver the
    // status is 0.
    EXPECT_EQ(Explain({u"--stdin", u"--json"}, "-JMPTASK:7$1A4\n-JMPTASK:8$1B").status, 0);
    const ExplainRun units = Explain({u"--stdin", u"--units", u"--command-line", u"--json"},
                                     "0078 002D004A004D0050005400410053004B003A0037\n");
    EXPECT_EQ(units.status, 2) << "a blank is no hexadecimal digit";
    // The units spell x, a blank, -JMPTASK:7$A, a tab and y. After decoding, the text is split as
    // a command line: x is the program's name, and the tab ends argument 1 as a blank would, so
    // neither the tab nor the y reaches the handle.
    const ExplainRun commandLines = Explain({u"--stdin", u"--units", u"--command-line", u"--json"},
                                            "00780020002D004A004D0050005400410053004B003A00370024004100090079\n");
    EXPECT_NE(commandLines.output.find(R"("argument":"-JMPTASK:7$A")"), std::string::npos) << commandLines.output;
    EXPECT_EQ(commandLines.status, 0);
}

// One refused call. The input is for rows with --stdin; the others leave it empty, which the test
// also uses to decide whether the output has to be empty.
struct UsageCase {
    std::vector<std::u16string> arguments;
    std::string input;
    const char* says; // what the one line of errors names
};

TEST(Explain, UsageErrorsNameWhatWasWrong) {
    // One code unit above the limit, the shortest text that has to be refused for its length.
    const std::u16string tooLong(longestText + 1, u'7');
    // --units needs a multiple of four digits, so the rows with 2, 6, 7 and 5 digits fail by
    // length and '00G0' by its G. A bad text is named by its place among the texts, from 1 and
    // without the options: '0041' is argument 1 and '0G41' argument 2. For standard input the line
    // number is given instead.
    const UsageCase cases[] = {
        {{}, "", "nothing to explain: give an ARGUMENT or --stdin"},
        {{u"--json"}, "", "nothing to explain"},
        {{u"--stdin", u"a"}, "", "--stdin takes the texts from standard input: give no ARGUMENT with it"},
        {{u"--frobnicate", u"a"}, "", "unknown option '--frobnicate'"},
        {{u"--units", u"12"}, "", "argument 1: --units takes code units as four hexadecimal digits each"},
        {{u"--units", u"004100"}, "", "argument 1: --units takes code units as four hexadecimal digits each"},
        {{u"--units", u"0041004"}, "", "argument 1: --units"},
        {{u"--units", u"00G0"}, "", "argument 1: --units"},
        // Digits of other scripts are no hexadecimal digits: FULLWIDTH DIGIT ZERO, four times.
        {{u"--units", u"\uFF10\uFF10\uFF10\uFF10"}, "", "argument 1: --units"},
        // Nor is a code unit whose low byte is one: U+0130 is no '0'.
        {{u"--units",
          u"\u0130"
          u"041"},
         "",
         "argument 1: --units"},
        {{u"--units", u"0041", u"0G41"}, "", "argument 2: --units"},
        {{tooLong}, "", "argument 1 is longer than any command line can be (32767 code units)"},
        {{u"--stdin"}, "", "standard input holds no line to explain"},
        {{u"--stdin", u"--units"}, "0041\nxyz\n", "line 2: --units"},
        {{u"--stdin", u"--units"}, "0041\n00410\n", "line 2: --units"},
    };
    for (const UsageCase& row : cases) {
        const ExplainRun run = Explain(row.arguments, row.input);
        EXPECT_EQ(run.status, 2) << row.says;
        EXPECT_NE(run.errors.find(row.says), std::string::npos) << run.errors;
        // The first line end must be the last character, so there is one line and no more. For
        // empty errors both sides would be the same huge number and the check would pass; the
        // search for the message just before is what rules that case out.
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
        // When the texts are arguments, a bad one stops the run before the good ones are
        // explained, as the row with '0041' before '0G41' shows. Rows with standard input are left
        // out of this check, so the test says nothing about reports for lines before the bad one.
        if (row.input.empty()) {
            EXPECT_EQ(run.output, "") << "a usage error explains nothing: " << row.says;
        }
    }
}

// Help goes to the output, not to the errors, and counts as success.
TEST(Explain, HelpDescribesEachOption) {
    const ExplainRun run = Explain({u"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    // rfind with the position 0 can match only at the very start, so this asks whether the output
    // begins with the usage line, without searching the rest of it.
    EXPECT_EQ(run.output.rfind("usage: jumptask-explain ", 0), 0u) << run.output;
    // The line end and two blanks in front tie each option to the start of its own line in the
    // list, so a mention inside a sentence does not count. The blank behind matters too: without
    // it '--' would already be found in '--stdin'.
    for (const char* option : {"ARGUMENT ", "--stdin ", "--command-line ", "--units ", "--json ", "--  ", "--help "}) {
        EXPECT_NE(run.output.find(std::string{"\n  "} + option), std::string::npos) << option;
    }
    EXPECT_NE(run.output.find("task_error and handle_error are the\n"), std::string::npos);
}

TEST(Explain, TextAfterTwoDashesIsAnArgumentEvenIfItLooksLikeAnOption) {
    // Taken as an option, --stdin would find an empty input here and end with status 2. Taken as a
    // text it has no marker, so the run ends with 1 and an ordinary report.
    const ExplainRun run = Explain({u"--json", u"--", u"--stdin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(R"({"argument":"--stdin","marker":false,)"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, "");
}

TEST(Explain, SeveralArgumentsAreEachExplainedInTurn) {
    const ExplainRun json = Explain({u"--json", u"-JMPTASK:7$1A4", u"-JMPTASK:8$1B"});
    EXPECT_EQ(json.status, 0);
    // 420 is 0x1A4, and 27 is 0x1B, that is 16 + 11. The positions of both requests are kept so
    // that their order can be compared, which is only meaningful once neither is npos.
    const std::size_t first = json.output.find(R"("request":{"task":7,"handle":420,"window":420})");
    const std::size_t second = json.output.find(R"("request":{"task":8,"handle":27,"window":27})");
    EXPECT_NE(first, std::string::npos) << json.output;
    EXPECT_NE(second, std::string::npos) << json.output;
    EXPECT_LT(first, second);
    // One line end for each text: in JSON form the reports follow each other without the blank
    // line that parts the readable ones.
    EXPECT_EQ(std::count(json.output.begin(), json.output.end(), '\n'), 2);

    // One that sends nothing makes the whole run 1; readable reports are a blank line apart.
    const ExplainRun readable = Explain({u"-JMPTASK:7$1A4", u"nothing"});
    EXPECT_EQ(readable.status, 1);
    // The string spans the end of the first report, the blank line and the first line of the
    // second. The second report is headed 'argument 1' as well, so that number is not a count of
    // the texts given.
    EXPECT_NE(readable.output.find("jumptask-explain.exe does)\n\nargument 1:  nothing\n"), std::string::npos)
        << readable.output;

    // One that sends nothing before one that delivers: both are explained, and the status covers both.
    const ExplainRun mixed = Explain({u"--json", u"-JMPTASK:x$1A4", u"-JMPTASK:7$1A4", u"-JMPTASK:8$100000000"});
    // The text that fails comes first here and the later two send, which shows that a later
    // success does not put the status back to 0.
    EXPECT_EQ(mixed.status, 1);
    std::istringstream lines{mixed.output};
    std::vector<std::string> verdicts;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t verdict = line.find("\"verdict\":");
        verdicts.push_back(line.substr(verdict, line.find(',', verdict) - verdict));
    }
    EXPECT_EQ(verdicts,
              (std::vector<std::string>{
                  R"("verdict":"no task number")", R"("verdict":"delivers")", R"("verdict":"sends to no window")"}));
    // A send to no window and a broadcast count as sends for the status, although neither verdict
    // is "delivers".
    EXPECT_EQ(Explain({u"-JMPTASK:7$1A4", u"-JMPTASK:8$100000000", u"-JMPTASK:9$FFFF"}).status, 0) << "all three send";
}

// Code units that are digits in other scripts are no digits here, wherever digits are read.
TEST(Explain, DigitsOfOtherScriptsStopTheNumbers) {
    // The texts are spelled as hexadecimal units for --units. In the first, 7 and 0 are read and
    // the fullwidth zero is character 3, so the value is 70 and not 700. In the second the '$' and
    // the 1 come before the Arabic digit, again an error at 3, with the value 1. In the third
    // nothing is read before character 1, so the value is 0.
    const struct {
        const char16_t* units; // -JMPTASK: and then
        const char* json;
    } cases[] = {
        // FULLWIDTH DIGIT ZERO as the task number.
        {u"002D004A004D0050005400410053004B003A00370030FF10002400310041"
         u"0034",
         R"("task_text":"70\uff10","task_value":70,"task_error":3,)"},
        // ARABIC-INDIC DIGIT ZERO in the handle.
        {u"002D004A004D0050005400410053004B003A0037002400310660",
         R"("handle_text":"$1\u0660","handle_value":1,"handle_error":3,)"},
        // ARABIC-INDIC DIGIT SEVEN alone.
        {u"002D004A004D0050005400410053004B003A066700240031", R"("task_text":"\u0667","task_value":0,"task_error":1,)"},
    };
    // Besides the position, the status matters: a number read in part is not sent with the digits
    // read so far.
    for (const auto& row : cases) {
        const ExplainRun run = Explain({u"--units", u"--json", row.units});
        EXPECT_EQ(run.status, 1) << row.json << run.errors;
        EXPECT_NE(run.output.find(row.json), std::string::npos) << run.output;
    }
}

// A look at the window, as the Windows build's inspector gives it: each finding in both reports.
WindowCheck SeenWindow(std::uint32_t window) {
    // The handle in the argument chooses the situation: 0xDEAD is gone, 0xB0B does not answer,
    // 0xE1E runs at a higher level, and the values from 0x5A0 to 0x5C1 named below are receivers.
    // Another value, such as 0x1A4, gives a window that answers, at the explainer's level and with
    // no receiver. A new case needs a value of its own that is no pseudo-handle, or the window is
    // not looked at.
    WindowCheck check;
    check.looked = true;
    // For 0xDEAD the fields below are filled in all the same. The JSON report is still expected to
    // give null for the process, class, kind and the rest, so the reports must go by `exists` and
    // not by whether a field holds a value.
    check.exists = window != 0xDEAD;
    check.processId = 1234;
    check.executable = u"app.exe";
    check.className = u"jumptask.receiver";
    check.kind = WindowKind::messageOnly;
    check.answers = window != 0xB0B;
    // 0x3000 is the level named high and 0x2000 the one named medium. Only 0xE1E is above the
    // explainer's own level, so only it can give the finding "elevated".
    check.integrity = window == 0xE1E ? 0x3000u : 0x2000u;
    check.explainerIntegrity = 0x2000u;
    // A receiver whose application has stopped for 12.345 s, with three tasks waiting.
    if (window == 0x5A1) {
        // The receiver's line gives the wait in full, 12345 ms, while the finding gives whole
        // seconds, 12 s.
        check.waitingTasks = 3;
        check.oldestWaitMilliseconds = 12345;
    }
    // A receiver with no task waiting.
    if (window == 0x5A0) {
        // A count of 0 is not the same as no count. With 0 the report says that no task waits;
        // with the field left unset, as for 0x1A4, it says that the window does not answer as a
        // receiver.
        check.waitingTasks = 0;
        check.oldestWaitMilliseconds = 0;
    }
    // One task, waiting exactly as long as the receiver takes for a stop.
    if (window == 0x5A2) {
        // A wait equal to the limit already counts as a stop, and the expected report shows it as
        // 5000 ms and 5 s. The single task also tries the singular wording, '1 task waits'.
        check.waitingTasks = 1;
        check.oldestWaitMilliseconds = stalledApplicationMilliseconds;
    }
    // Receivers that say how they deliver: nothing taken from a queue for 12.345 s, a callback receiver
    // whose thread has stopped as long, and a queue with nothing in it.
    if (window == 0x5B1 || window == 0x5C1) {
        // The two receivers have the same count and wait, and differ only in how they deliver. The
        // finding in JSON is "stalled application" for both, but the readable sentence changes:
        // nothing has taken from the queue, or the application's thread has not run its message
        // loop.
        check.waitingTasks = 3;
        check.oldestWaitMilliseconds = 12345;
        check.delivery = window == 0x5B1 ? Delivery::queue : Delivery::callback;
    }
    // An empty queue leaves the finding "reachable", but the receiver's line still tells how tasks
    // are handed on.
    if (window == 0x5B0) {
        check.waitingTasks = 0;
        check.oldestWaitMilliseconds = 0;
        check.delivery = Delivery::queue;
    }
    return check;
}

TEST(Explain, TheWindowNowIsShownInBothReports) {
    // Each row gives a run of neighbouring lines or fields and not a whole report. The order
    // inside the piece is checked, and what stands before or after it is left to other tests.
    const struct {
        const char16_t* argument;
        const char* readable;
        const char* json;
    } cases[] = {
        {u"-JMPTASK:7$DEAD",
         "window now:  no window has the handle 0x0000DEAD\n"
         "finding:     no such window: the application that published this task is not running (a stale Jump "
         "List, for instance after a crash); its next start publishes the list anew\n",
         R"("verdict":"delivers","window_checked":true,"window_exists":false,"window_process_id":null,)"
         R"("window_executable":null,"window_class":null,"window_kind":null,"window_answers":null,)"
         R"("window_waiting_tasks":null,"window_oldest_wait_milliseconds":null,"window_delivery":null,)"
         R"("window_integrity":null,"explainer_integrity":null,"window_finding":"no such window"})"},
        {u"-JMPTASK:7$B0B",
         "window now:  0x00000B0B is a message-only window of class 'jumptask.receiver', in process 1234 "
         "(app.exe)\n"
         "answers:     no: it did not answer within 500 ms\n"
         "receiver:    not asked: the window does not answer\n"
         "integrity:   medium, as this explainer's\n"
         "finding:     the window is hung: its thread did not answer within 500 ms; the relay waits up to 20 "
         "seconds for it, then gives up\n",
         R"("window_checked":true,"window_exists":true,"window_process_id":1234,"window_executable":"app.exe",)"
         R"("window_class":"jumptask.receiver","window_kind":"message-only","window_answers":false,)"
         R"("window_waiting_tasks":null,"window_oldest_wait_milliseconds":null,"window_delivery":null,)"
         R"("window_integrity":"medium","explainer_integrity":"medium","window_finding":"hung"})"},
        {u"-JMPTASK:7$E1E",
         "integrity:   high, above this explainer's medium\n"
         "finding:     the window is elevated: its process runs above this explainer's integrity level, and "
         "the platform drops the relay's message unless the window lets WM_COPYDATA through its message "
         "filter (ChangeWindowMessageFilterEx; AllowJumpTaskMessages and the receiver object do)\n",
         R"("window_answers":true,"window_waiting_tasks":null,"window_oldest_wait_milliseconds":null,)"
         R"("window_delivery":null,"window_integrity":"high","explainer_integrity":"medium",)"
         R"("window_finding":"elevated"})"},
        {u"-JMPTASK:7$1A4",
         "answers:     yes\n"
         "receiver:    none: the window does not answer as a receiver of the owner's library\n"
         "integrity:   medium, as this explainer's\n"
         "finding:     the relay reaches this window: the program above gets the task (the argument does not "
         "say which program published it)\n",
         R"("window_finding":"reachable"})"},
        {u"-JMPTASK:7$5A1",
         "answers:     yes\n"
         "receiver:    3 tasks wait for the application, the oldest for 12345 ms\n"
         "integrity:   medium, as this explainer's\n"
         "finding:     the application's thread has not run its message loop for 12 s: 3 tasks the receiver took "
         "wait for it, and this one would wait with them\n",
         R"("window_answers":true,"window_waiting_tasks":3,"window_oldest_wait_milliseconds":12345,)"
         R"("window_delivery":null,"window_integrity":"medium","explainer_integrity":"medium",)"
         R"("window_finding":"stalled application"})"},
        {u"-JMPTASK:7$5A2",
         "receiver:    1 task waits for the application, the oldest for 5000 ms\n"
         "integrity:   medium, as this explainer's\n"
         "finding:     the application's thread has not run its message loop for 5 s: 1 task the receiver took "
         "waits for it, and this one would wait with them\n",
         R"("window_waiting_tasks":1,"window_oldest_wait_milliseconds":5000,)"},
        {u"-JMPTASK:7$5A0",
         "receiver:    no task waits for the application\n"
         "integrity:   medium, as this explainer's\n"
         "finding:     the relay reaches this window",
         R"("window_answers":true,"window_waiting_tasks":0,"window_oldest_wait_milliseconds":0,)"
         R"("window_delivery":null,"window_integrity":"medium","explainer_integrity":"medium",)"
         R"("window_finding":"reachable"})"},
        {u"-JMPTASK:7$5B1",
         "receiver:    3 tasks wait for the application, the oldest for 12345 ms; it hands them on by a queue "
         "that the application takes from\n"
         "integrity:   medium, as this explainer's\n"
         "finding:     nothing has taken from the receiver's queue for 12 s: 3 tasks wait in it, and this one "
         "would wait with them\n",
         R"("window_waiting_tasks":3,"window_oldest_wait_milliseconds":12345,"window_delivery":"queue",)"
         R"("window_integrity":"medium","explainer_integrity":"medium","window_finding":"stalled application"})"},
        {u"-JMPTASK:7$5C1",
         "receiver:    3 tasks wait for the application, the oldest for 12345 ms; it hands them on by callbacks "
         "on the application's thread, from its message loop\n"
         "integrity:   medium, as this explainer's\n"
         "finding:     the application's thread has not run its message loop for 12 s: 3 tasks the receiver took "
         "wait for it, and this one would wait with them\n",
         R"("window_oldest_wait_milliseconds":12345,"window_delivery":"callback",)"
         R"("window_integrity":"medium","explainer_integrity":"medium","window_finding":"stalled application"})"},
        {u"-JMPTASK:7$5B0",
         "receiver:    no task waits for the application; it hands them on by a queue that the application "
         "takes from\n"
         "integrity:   medium, as this explainer's\n"
         "finding:     the relay reaches this window",
         R"("window_waiting_tasks":0,"window_oldest_wait_milliseconds":0,"window_delivery":"queue",)"
         R"("window_integrity":"medium","explainer_integrity":"medium","window_finding":"reachable"})"},
    };
    // Both forms are made from the same argument and the same look, so they cannot drift apart
    // unseen. The input stream is empty and stays unread, as no row gives --stdin.
    for (const auto& row : cases) {
        std::istringstream in;
        std::ostringstream readable;
        std::ostringstream json;
        std::ostringstream errors;
        // The status is 0 even for a window that is gone, hung or elevated. It follows the
        // verdict, what the relay would do with the argument, and not the finding about the
        // window.
        EXPECT_EQ(RunExplain({row.argument}, in, readable, errors, UpperCaseAscii, SeenWindow), 0);
        EXPECT_EQ(RunExplain({u"--json", row.argument}, in, json, errors, UpperCaseAscii, SeenWindow), 0);
        EXPECT_NE(readable.str().find(row.readable), std::string::npos) << readable.str();
        EXPECT_NE(json.str().find(row.json), std::string::npos) << json.str();
    }
    // Only a verdict that delivers to one window is looked at.
    std::istringstream in;
    // 0xFFFF is a broadcast. SeenWindow would describe it as an existing window if its answer were
    // used, so "window_checked":false shows that the look was left out and did not merely come
    // back empty.
    std::ostringstream out;
    std::ostringstream errors;
    RunExplain({u"--json", u"-JMPTASK:7$FFFF"}, in, out, errors, UpperCaseAscii, SeenWindow);
    EXPECT_NE(out.str().find(R"("window_checked":false)"), std::string::npos) << out.str();
}

// Which cause a look points at, weighed in order: a window that is gone, one that does not answer, a
// receiver whose tasks wait for a stopped application, then one above the explainer's level.
TEST(FindingOf, WeighsTheCausesInOrder) {
    // Builds a look from just the facts that the finding is weighed by, in the order exists,
    // answers, tasks waiting, oldest wait, integrity. An unset optional means that the fact is not
    // known. The explainer's level stays at 0x2000, so a window counts as elevated from 0x2001 on.
    const auto check = [](bool exists,
                          std::optional<bool> answers,
                          std::optional<std::uint32_t> waiting,
                          std::optional<std::uint32_t> oldest,
                          std::uint32_t integrity) {
        WindowCheck seen;
        seen.looked = true;
        seen.exists = exists;
        seen.answers = answers;
        seen.waitingTasks = waiting;
        seen.oldestWaitMilliseconds = oldest;
        seen.integrity = integrity;
        seen.explainerIntegrity = 0x2000u;
        return seen;
    };
    // The rows lie on both sides of this limit: the limit itself and one more count as stalled,
    // one less as reachable. Using the constant keeps them at the edge if its value changes.
    const std::uint32_t stall = stalledApplicationMilliseconds;
    // The rows that fit several causes settle the order. The window that does not answer also has
    // a stalled receiver and a higher level, yet the finding is hung; answering, with the rest
    // unchanged, it is stalledApplication. An unknown answer is not taken as no answer, and a
    // stall needs both a count above 0 and a wait at or over the limit: 0 tasks with 4000000000
    // ms, or 2 tasks with no wait, are reachable.
    const struct {
        const char* what;
        WindowCheck check;
        WindowFinding finding;
    } cases[] = {
        {"not looked", WindowCheck{}, WindowFinding::notLooked},
        {"gone", check(false, std::nullopt, std::nullopt, std::nullopt, 0x2000u), WindowFinding::noSuchWindow},
        {"does not answer, tasks waiting", check(true, false, 3, stall, 0x3000u), WindowFinding::hung},
        {"stalled and elevated", check(true, true, 3, stall, 0x3000u), WindowFinding::stalledApplication},
        {"stalled, the answer unknown",
         check(true, std::nullopt, 1, stall + 1, 0x2000u),
         WindowFinding::stalledApplication},
        {"waiting one millisecond short", check(true, true, 3, stall - 1, 0x2000u), WindowFinding::reachable},
        {"no task waits, however long ago", check(true, true, 0, 4'000'000'000u, 0x2000u), WindowFinding::reachable},
        {"a count without a wait", check(true, true, 2, std::nullopt, 0x2000u), WindowFinding::reachable},
        {"no receiver, elevated", check(true, true, std::nullopt, std::nullopt, 0x2001u), WindowFinding::elevated},
        {"no receiver, at the explainer's level",
         check(true, true, std::nullopt, std::nullopt, 0x2000u),
         WindowFinding::reachable},
        {"below the explainer's level",
         check(true, true, std::nullopt, std::nullopt, 0x1FFFu),
         WindowFinding::reachable},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(FindingOf(row.check), row.finding) << row.what;
    }
}

// Each named level from its own value to the last before the next, as the platform ranks them.
TEST(IntegrityLevelOf, NamesEachRangeFromItsFirstValueToItsLast) {
    // The levels come in pairs, the first and the last value that share a name, so a boundary
    // moved by one fails a row. 0x20FF is still medium and 0x2100 is medium plus. There is no
    // upper end: the largest 32-bit value still has the last name.
    const struct {
        std::uint32_t level;
        std::uint32_t named; // the value of the name's own level
        const char* name;
    } cases[] = {
        {0x0000u, 0x0000u, "untrusted"},
        {0x0FFFu, 0x0000u, "untrusted"},
        {0x1000u, 0x1000u, "low"},
        {0x1FFFu, 0x1000u, "low"},
        {0x2000u, 0x2000u, "medium"},
        {0x20FFu, 0x2000u, "medium"},
        {0x2100u, 0x2100u, "medium plus"},
        {0x2FFFu, 0x2100u, "medium plus"},
        {0x3000u, 0x3000u, "high"},
        {0x3FFFu, 0x3000u, "high"},
        {0x4000u, 0x4000u, "system"},
        {0x4FFFu, 0x4000u, "system"},
        {0x5000u, 0x5000u, "protected process"},
        {0xFFFF'FFFFu, 0x5000u, "protected process"},
    };
    for (const auto& row : cases) {
        const IntegrityLevel named = IntegrityLevelOf(row.level);
        // The names are C strings, so they are compared by their characters; EXPECT_EQ would
        // compare the two pointers.
        EXPECT_STREQ(named.name, row.name) << std::hex << row.level;
        // The level returned is the name's own value, not the one asked about: 0x20FF gives
        // 0x2000. Comparing the two tells whether a level is exactly the named one, and the
        // readable report adds the number where it is not.
        EXPECT_EQ(named.level, row.named) << std::hex << row.level;
    }
}

// A window whose process's integrity level is its handle value, the explainer's medium.
WindowCheck WindowAtLevel(std::uint32_t window) {
    // The count and the wait of tasks stay unset and the window answers, so neither a hang nor a
    // stall can come first and the finding rests on the two levels alone.
    WindowCheck check;
    check.looked = true;
    check.exists = true;
    check.answers = true;
    // The handle doubles as the level, so a row sets the level by its argument: $2010 is a window
    // at 0x2010. This works for values that are no pseudo-handle, as the window is not looked at
    // otherwise.
    check.integrity = window;
    check.explainerIntegrity = 0x2000u;
    return check;
}

TEST(Explain, IntegrityLevelsInBothReports) {
    // The levels are compared as numbers and not by name: 0x2010 is medium like the explainer, yet
    // above it, so the finding is elevated. The readable report then adds the number, 'medium
    // (0x2010)', as it does for a level that is not its name's own value; it is padded to four
    // digits, so $FFF shows as 0x0FFF. JSON gives the names alone, which is why both levels can
    // read "medium" beside "elevated".
    const struct {
        const char16_t* argument;
        const char* readable;
        const char* json;
    } cases[] = {
        {u"-JMPTASK:7$2000",
         "integrity:   medium, as this explainer's\n",
         R"("window_integrity":"medium","explainer_integrity":"medium","window_finding":"reachable")"},
        {u"-JMPTASK:7$2010",
         "integrity:   medium (0x2010), above this explainer's medium\n",
         R"("window_integrity":"medium","explainer_integrity":"medium","window_finding":"elevated")"},
        {u"-JMPTASK:7$1FFF",
         "integrity:   low (0x1FFF), below this explainer's medium\n",
         R"("window_integrity":"low","explainer_integrity":"medium","window_finding":"reachable")"},
        {u"-JMPTASK:7$2100",
         "integrity:   medium plus, above this explainer's medium\n",
         R"("window_integrity":"medium plus","explainer_integrity":"medium","window_finding":"elevated")"},
        {u"-JMPTASK:7$3000",
         "integrity:   high, above this explainer's medium\n",
         R"("window_integrity":"high","explainer_integrity":"medium","window_finding":"elevated")"},
        {u"-JMPTASK:7$4000", "integrity:   system, above this explainer's medium\n", R"("window_integrity":"system")"},
        {u"-JMPTASK:7$5000",
         "integrity:   protected process, above this explainer's medium\n",
         R"("window_integrity":"protected process")"},
        {u"-JMPTASK:7$1000", "integrity:   low, below this explainer's medium\n", R"("window_integrity":"low")"},
        {u"-JMPTASK:7$FFF",
         "integrity:   untrusted (0x0FFF), below this explainer's medium\n",
         R"("window_integrity":"untrusted")"},
    };
    for (const auto& row : cases) {
        std::istringstream in;
        std::ostringstream readable;
        std::ostringstream json;
        std::ostringstream errors;
        RunExplain({row.argument}, in, readable, errors, UpperCaseAscii, WindowAtLevel);
        RunExplain({u"--json", row.argument}, in, json, errors, UpperCaseAscii, WindowAtLevel);
        EXPECT_NE(readable.str().find(row.readable), std::string::npos) << readable.str();
        EXPECT_NE(json.str().find(row.json), std::string::npos) << json.str();
    }
}

// Code units as --units takes them.
std::u16string Units(const std::u16string& text) {
    // The reverse of what --units reads: each code unit becomes four digits with nothing between
    // them, so '-' gives 002D and U+0000 gives 0000. This lets a test pass a U+0000 as plain text.
    std::u16string hex;
    for (const char16_t unit : text) {
        char digits[5];
        // A code unit is at most 0xFFFF, so the result is four digits with leading zeros where
        // needed, and the fifth place holds the terminator. Only the four digits are appended.
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unit));
        hex.append(digits, digits + 4);
    }
    return hex;
}

// A U+0000 ends a command line, so no relay is ever started with an argument that holds one, however
// the decoding would read it (up to the U+0000, as its end).
TEST(Explain, AnArgumentHoldingANulCannotReachTheRelay) {
    // Built from a count and a character, because a string made from the literal u"\0" would end
    // at its first character and be empty.
    const std::u16string nul(1, u'\0');
    // Characters count from 1: the marker is 9 long and the 7 is the tenth, so the U+0000 after it
    // is character 11; after the 14 characters of -JMPTASK:7$1A4 it is character 15. The verdict
    // goes before the others: an argument without the marker, or with the unreadable task number
    // 'x', still gets "cannot reach the relay". The decoded fields stay in the report, such as the
    // handle value 420, but the request is null.
    const struct {
        std::u16string argument;
        const char* json;     // from the verdict on, before the look at the window
        const char* readable; // the verdict line
    } cases[] = {
        // The decoding takes "7", then U+0000, "9" for 7.
        {u"-JMPTASK:7" + nul + u"9$1A4",
         R"("request":null,"verdict":"cannot reach the relay","window_checked":false,)",
         "verdict:     it cannot reach the relay: the argument holds U+0000 at character 11, and no command line can "
         "carry one (the relay's command line ends at its first U+0000)\n"},
        {u"-JMPTASK:7$1A4" + nul + u"FF",
         R"("handle_text":"$1A4\u0000FF","handle_value":420,"handle_error":0,"request":null,)"
         R"("verdict":"cannot reach the relay",)",
         "verdict:     it cannot reach the relay: the argument holds U+0000 at character 15"},
        {u"-JMPTASK:7$FFFF" + nul,
         R"("request":null,"verdict":"cannot reach the relay",)",
         "at character 16, and no command line"},
        {nul + u"-JMPTASK:7$1A4", R"("marker":false,)", "at character 1, and no command line"},
        {u"-JMPTASK:x" + nul + u"$1A4", R"("verdict":"cannot reach the relay",)", "at character 11,"},
    };
    for (const auto& row : cases) {
        // The argument goes in as hexadecimal units, the form in which a U+0000 can be written on
        // a command line.
        const ExplainRun json = Explain({u"--units", u"--json", Units(row.argument)});
        EXPECT_EQ(json.status, 1) << row.json;
        EXPECT_NE(json.output.find(row.json), std::string::npos) << json.output;
        EXPECT_NE(json.output.find(R"("verdict":"cannot reach the relay")"), std::string::npos) << json.output;
        const ExplainRun readable = Explain({u"--units", Units(row.argument)});
        EXPECT_EQ(readable.status, 1) << row.readable;
        EXPECT_NE(readable.output.find(row.readable), std::string::npos) << readable.output;
        // The words that go with a send must not appear anywhere in the report, even where the
        // texts before the U+0000 would decode to a valid task and handle.
        EXPECT_EQ(readable.output.find("the relay sends"), std::string::npos) << readable.output;
    }
    // A byte 0 on a line of standard input is a U+0000 too; the line after it is explained as ever.
    static constexpr char lines[] = "-JMPTASK:7$1A4\0\n-JMPTASK:8$1B\n";
    // The length is given so that the string keeps the 0 in the middle; made from the pointer
    // alone it would end there and the second line would be lost. One is taken off for the
    // literal's own terminator, which would otherwise be a further character of input.
    const ExplainRun input = Explain({u"--stdin", u"--json"}, std::string{lines, sizeof lines - 1});
    EXPECT_EQ(input.status, 1);
    EXPECT_NE(input.output.find(R"("request":null,"verdict":"cannot reach the relay")"), std::string::npos)
        << input.output;
    EXPECT_NE(input.output.find(R"("request":{"task":8,"handle":27,"window":27},"verdict":"delivers")"),
              std::string::npos)
        << input.output;
    // As a whole command line it is cut at the U+0000, as the relay's own would be.
    const ExplainRun commandLine =
        Explain({u"--units", u"--command-line", u"--json", Units(u"r -JMPTASK:7$1A4" + nul + u"FF")});
    // Here the cut comes before the split, so argument 1 ends at $1A4, the FF behind the U+0000 is
    // gone and the task delivers. The same characters given as an argument, not as a command line,
    // are refused above.
    EXPECT_EQ(commandLine.status, 0);
    EXPECT_NE(commandLine.output.find(R"("argument":"-JMPTASK:7$1A4",)"), std::string::npos) << commandLine.output;
}

// Every pseudo-handle of the protocol's table, by the table's name, and whether it broadcasts; and
// the relay's limits as the protocol gives them.
TEST(Explain, ThePseudoHandlesAndLimitsAreTheProtocols) {
    // Goes through the protocol's own table, so an entry added there is tested without a change
    // here. Each value is written as the handle of a task that is valid otherwise, and the status
    // must be 0: the relay does try to send, whether to every top-level window or to none.
    for (const PseudoWindow& pseudo : pseudoWindows) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(pseudo.window));
        const std::u16string argument = u"-JMPTASK:7$" + std::u16string{hex, hex + std::strlen(hex)};
        const ExplainRun run = Explain({argument});
        EXPECT_EQ(run.status, 0) << pseudo.name;
        EXPECT_NE(run.output.find(pseudo.broadcasts ? "to every top-level window" : "names no window: the send fails"),
                  std::string::npos)
            << run.output;
        // The first entry and those that do not broadcast are worded ' is NAME'. A further value
        // that broadcasts is left out because the report says it 'is taken as' the name, as for
        // 0xFFFFFFFF. The check relies on the table's first entry being the plain broadcast
        // handle.
        if (pseudo.window == pseudoWindows[0].window || !pseudo.broadcasts) {
            EXPECT_NE(run.output.find(std::string{" is "} + pseudo.name), std::string::npos) << run.output;
        }
    }
    // Whole seconds by integer division, as the reports print them. Other tests spell out '20
    // seconds'; this one ties the wording to the constant, for a broadcast and for a hung window.
    const std::string seconds = std::to_string(relayTimeoutMilliseconds / 1000) + " seconds";
    EXPECT_NE(Explain({u"-JMPTASK:7$FFFF"}).output.find("each with up to " + seconds + " to answer"),
              std::string::npos);
    std::istringstream in;
    std::ostringstream hung;
    std::ostringstream errors;
    RunExplain({u"-JMPTASK:7$B0B"}, in, hung, errors, UpperCaseAscii, SeenWindow);
    EXPECT_NE(hung.str().find("the relay waits up to " + seconds + " for it"), std::string::npos) << hung.str();

    const std::string longest = std::to_string(longestCommandLine);
    // The explainer's limit for a text must be the protocol's limit for a command line. The two
    // are separate constants, and the help text and the error below have to name that same number.
    EXPECT_EQ(longestText, longestCommandLine);
    EXPECT_NE(Explain({u"--help"}).output.find("at most " + longest + " code units a line"), std::string::npos);
    EXPECT_NE(Explain({std::u16string(longestCommandLine + 1, u'7')})
                  .errors.find("is longer than any command line can be (" + longest + " code units)"),
              std::string::npos);
}

// Bytes made on demand, never stored: a stream that holds `size` times the byte `fill`.
class EndlessBytes : public std::streambuf {
public:
    // `size` is how many bytes can be taken before the stream ends. They are never held in memory,
    // so tens of millions cost nothing to set up.
    EndlessBytes(char byte, std::size_t size) : fill{byte}, remaining{size} {}
    // Raised by uflow, that is when a byte is taken, and not by underflow, which only shows the
    // next one. The test reads it afterwards to see how far the reader went.
    std::size_t taken = 0;

protected:
    // Shows the next byte without using it up, as std::streambuf asks of underflow: `remaining`
    // stays as it is, and the read area becomes the single byte `fill`. Once nothing remains it
    // reports the end of the stream.
    int_type underflow() override {
        if (remaining == 0) {
            return traits_type::eof();
        }
        setg(&fill, &fill, &fill + 1);
        return traits_type::to_int_type(fill);
    }
    // Takes one byte: it asks underflow for it, then counts it, unless the stream is at its end.
    // An attempt at the end leaves both counters alone.
    int_type uflow() override {
        const int_type next = underflow();
        if (!traits_type::eq_int_type(next, traits_type::eof())) {
            --remaining;
            ++taken;
            // Empties the read area that underflow has just set. Otherwise its one byte would
            // still be there to read, and the next read would get it from the area without coming
            // through here and being counted.
            setg(nullptr, nullptr, nullptr);
        }
        return next;
    }

private:
    // Kept as a member because the read area points at it, so it has to live as long as the buffer
    // does.
    char fill;
    std::size_t remaining;
};

// 50 MB on one line, with no line end: refused after reading no more than the longest line can take.
TEST(Explain, ALineLongerThanACommandLineIsRefusedWithoutReadingItWhole) {
    // Tried with a digit and with a control character; both lines must be refused for their
    // length.
    for (const char fill : {'7', '\x01'}) {
        EndlessBytes bytes{fill, 50'000'000};
        std::istream in{&bytes};
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunExplain({u"--stdin"}, in, out, err, UpperCaseAscii), 2);
        EXPECT_NE(err.str().find("line 1 is longer than any command line can be (32767 code units)"), std::string::npos)
            << err.str();
        // The limit is 4 * 32767 + 2 = 131070 bytes, the length of the longest --units line with
        // its CR LF. That is far below the 50 million on offer, so a reader that gathered the
        // whole line before checking its length would fail here.
        EXPECT_LE(bytes.taken, 4 * longestText + 2);
        EXPECT_EQ(out.str(), "");
    }
}

// The longest --units line there can be, four digits for each of 32767 code units, with a CR LF.
TEST(Explain, TheLongestUnitsLineEndingInCrLfFits) {
    // 32767 times four digits makes 131068 characters, before the line end is added.
    std::string units;
    for (std::size_t i = 0; i < longestText; ++i) {
        units += "0041";
    }
    // The CR and the LF must not count towards the limit; counted as text they would push this
    // line over it. The run is then an ordinary one, with a single report and no error.
    const ExplainRun fits = Explain({u"--stdin", u"--units", u"--json"}, units + "\r\n");
    EXPECT_EQ(fits.status, 1) << fits.errors; // 'AAA...' has no marker
    EXPECT_EQ(fits.errors, "");
    EXPECT_EQ(std::count(fits.output.begin(), fits.output.end(), '\n'), 1);
    // One more code unit, 32768 in all, is refused as too long and not as bad digits, since the
    // digits themselves are in order.
    const ExplainRun tooLong = Explain({u"--stdin", u"--units", u"--json"}, units + "0041\r\n");
    EXPECT_EQ(tooLong.status, 2);
    EXPECT_NE(tooLong.errors.find("line 1 is longer"), std::string::npos) << tooLong.errors;
}

TEST(Explain, LinesUpToTheLongestCommandLineAreExplained) {
    // The part before the filler is 25 characters: 9 for relay.exe, 14 for the argument and a
    // blank after each. The assertion below catches a change to this text that forgets the 25.
    const std::string longest = "relay.exe -JMPTASK:7$1A4 " + std::string(longestText - 25, 'x');
    ASSERT_EQ(longest.size(), longestText);
    // The longest line comes second and ends in CR LF, so the limit is seen to hold for each line
    // and not for the input as a whole. Its filler is a later argument and does not disturb
    // argument 1.
    const ExplainRun fits = Explain({u"--stdin", u"--command-line", u"--json"}, "relay.exe\n" + longest + "\r\n");
    EXPECT_EQ(fits.status, 1) << fits.errors; // the first line has no argument 1
    EXPECT_NE(fits.output.find(R"("argument":"-JMPTASK:7$1A4")"), std::string::npos);

    // Three bytes of UTF-8 to a code unit: 32767 of them fit, 32768 do not.
    std::string wide;
    // The line is 32767 * 3 = 98301 bytes long and still fits, because the limit counts UTF-16
    // code units and not the bytes read.
    for (std::size_t i = 0; i < longestText; ++i) {
        wide += "\xE3\x80\x80"; // U+3000
    }
    EXPECT_EQ(Explain({u"--stdin", u"--json"}, wide + "\n").status, 1);
    const ExplainRun tooWide = Explain({u"--stdin", u"--json"}, "-JMPTASK:7$1A4\n" + wide + "\xE3\x80\x80\n");
    EXPECT_EQ(tooWide.status, 2);
    EXPECT_NE(tooWide.errors.find("line 2 is longer"), std::string::npos) << tooWide.errors;
}

// One argument and the whole readable report expected for it, down to the last line end.
struct ReadableCase {
    std::u16string argument;
    const char* report;
};

// The report's wording for each way an argument delivers or fails.
TEST(Explain, ReadableReportOfEachVerdict) {
    // Positions count the '$', so the x in '$0x1A4' is character 3. For the text 'x' reading stops
    // at character 2, one past its only character. The signed value comes from all 64 bits and the
    // window from the low 32: 0xFFFFFFFF12345678 is 0x12345678 - 2^32 = 305419896 - 4294967296 =
    // -3989547400. The lines follow the decoding: without the marker the task and window lines are
    // left out, and the 'window now' line comes only where the verdict delivers to one window.
    const ReadableCase cases[] = {
        {u"-JMPTASK:7$1A4",
         "argument 1:  -JMPTASK:7$1A4\n"
         "marker:      -JMPTASK: found\n"
         "task number: '7' is 7\n"
         "window:      '$1A4' is 0x1A4 (signed 420), the window 0x000001A4\n"
         "verdict:     the relay sends task 7 to the window 0x000001A4\n"
         "window now:  not looked at: this build of jumptask-explain cannot look at windows (on Windows, "
         "jumptask-explain.exe does)\n"},
        // The handle's high half is not sent: a handle at or above 0x10000 keeps all its low 32 bits.
        {u"-JMPTASK:-5$FFFFFFFF12345678",
         "argument 1:  -JMPTASK:-5$FFFFFFFF12345678\n"
         "marker:      -JMPTASK: found\n"
         "task number: '-5' is -5, low 32 bits 4294967291\n"
         "window:      '$FFFFFFFF12345678' is 0xFFFFFFFF12345678 (signed -3989547400), the window 0x12345678\n"
         "verdict:     the relay sends task 4294967291 to the window 0x12345678\n"
         "window now:  not looked at: this build of jumptask-explain cannot look at windows (on Windows, "
         "jumptask-explain.exe does)\n"},
        {u"-JMPTASK:2$100000000",
         "argument 1:  -JMPTASK:2$100000000\n"
         "marker:      -JMPTASK: found\n"
         "task number: '2' is 2\n"
         "window:      '$100000000' is 0x100000000 (signed 4294967296), the window 0x00000000\n"
         "verdict:     the relay sends task 2 to the window 0x00000000, which names no window: the send fails\n"},
        {u"-JMPTASK:2$FFFFFFFE",
         "argument 1:  -JMPTASK:2$FFFFFFFE\n"
         "marker:      -JMPTASK: found\n"
         "task number: '2' is 2\n"
         "window:      '$FFFFFFFE' is 0xFFFFFFFE (signed 4294967294), the window 0xFFFFFFFE\n"
         "verdict:     the relay sends task 2 to 0xFFFFFFFE, which is HWND_NOTOPMOST and names no window: the send "
         "fails\n"},
        {u"-JMPTASK:3$FFFF",
         "argument 1:  -JMPTASK:3$FFFF\n"
         "marker:      -JMPTASK: found\n"
         "task number: '3' is 3\n"
         "window:      '$FFFF' is 0xFFFF (signed 65535), the window 0x0000FFFF: a broadcast to every top-level "
         "window\n"
         "verdict:     the relay sends task 3 to every top-level window, each with up to 20 seconds to answer: "
         "0x0000FFFF is HWND_BROADCAST\n"},
        {u"-JMPTASK:3$FFFFFFFFFFFFFFFF",
         "argument 1:  -JMPTASK:3$FFFFFFFFFFFFFFFF\n"
         "marker:      -JMPTASK: found\n"
         "task number: '3' is 3\n"
         "window:      '$FFFFFFFFFFFFFFFF' is 0xFFFFFFFFFFFFFFFF (signed -1), the window 0xFFFFFFFF: a broadcast to "
         "every top-level window\n"
         "verdict:     the relay sends task 3 to every top-level window, each with up to 20 seconds to answer: "
         "0xFFFFFFFF is taken as HWND_BROADCAST\n"},
        {u"-JMPTASK\t7$1A4",
         "argument 1:  -JMPTASK<U+0009>7$1A4\n"
         "marker:      missing (-JMPTASK: in any letter case must begin the argument)\n"
         "verdict:     nothing is sent: argument 1 does not begin with -JMPTASK:\n"},
        {u"-JMPTASK:12a$1A4",
         "argument 1:  -JMPTASK:12a$1A4\n"
         "marker:      -JMPTASK: found\n"
         "task number: '12a' stops at character 3\n"
         "window:      '$1A4' is 0x1A4 (signed 420), the window 0x000001A4\n"
         "verdict:     nothing is sent: the task number text '12a' stops at character 3\n"},
        // A code unit right after the digits is no digit, ':' (just above '9') included.
        {u"-JMPTASK:1:$1A4",
         "argument 1:  -JMPTASK:1:$1A4\n"
         "marker:      -JMPTASK: found\n"
         "task number: '1:' stops at character 2\n"
         "window:      '$1A4' is 0x1A4 (signed 420), the window 0x000001A4\n"
         "verdict:     nothing is sent: the task number text '1:' stops at character 2\n"},
        {u"-JMPTASK:4294967295$1A4",
         "argument 1:  -JMPTASK:4294967295$1A4\n"
         "marker:      -JMPTASK: found\n"
         "task number: '4294967295' is 4294967295: the task number 4294967295 means no task\n"
         "window:      '$1A4' is 0x1A4 (signed 420), the window 0x000001A4\n"
         "verdict:     nothing is sent: the task number 4294967295 means no task\n"},
        {u"-JMPTASK:-1$1A4",
         "argument 1:  -JMPTASK:-1$1A4\n"
         "marker:      -JMPTASK: found\n"
         "task number: '-1' is -1, low 32 bits 4294967295: the task number 4294967295 means no task\n"
         "window:      '$1A4' is 0x1A4 (signed 420), the window 0x000001A4\n"
         "verdict:     nothing is sent: '-1' has the low 32 bits 4294967295, and the task number 4294967295 means "
         "no task\n"},
        {u"-JMPTASK:$1A4",
         "argument 1:  -JMPTASK:$1A4\n"
         "marker:      -JMPTASK: found\n"
         "task number: none: nothing stands between -JMPTASK: and '$'\n"
         "window:      '$1A4' is 0x1A4 (signed 420), the window 0x000001A4\n"
         "verdict:     nothing is sent: the task number text is empty\n"},
        // Exactly the marker: found, with nothing after it.
        {u"-JMPTASK:",
         "argument 1:  -JMPTASK:\n"
         "marker:      -JMPTASK: found\n"
         "task number: none: nothing follows -JMPTASK:\n"
         "window:      none: no '$' follows the task number\n"
         "verdict:     nothing is sent: the task number text is empty\n"},
        {u"-JMPTASK:7",
         "argument 1:  -JMPTASK:7\n"
         "marker:      -JMPTASK: found\n"
         "task number: '7' is 7\n"
         "window:      none: no '$' follows the task number\n"
         "verdict:     nothing is sent: no '$' and window handle follow the task number\n"},
        {u"-JMPTASK:7$0x1A4",
         "argument 1:  -JMPTASK:7$0x1A4\n"
         "marker:      -JMPTASK: found\n"
         "task number: '7' is 7\n"
         "window:      '$0x1A4' stops at character 3\n"
         "verdict:     nothing is sent: the window handle text '$0x1A4' stops at character 3\n"},
        {u"-JMPTASK:7$000",
         "argument 1:  -JMPTASK:7$000\n"
         "marker:      -JMPTASK: found\n"
         "task number: '7' is 7\n"
         "window:      '$000' is 0: no window\n"
         "verdict:     nothing is sent: the window handle is 0\n"},
        // Both texts fail: the task number is told first, as the relay gives up there.
        {u"-JMPTASK:x$G",
         "argument 1:  -JMPTASK:x$G\n"
         "marker:      -JMPTASK: found\n"
         "task number: 'x' stops at character 2\n"
         "window:      '$G' stops at character 2\n"
         "verdict:     nothing is sent: the task number text 'x' stops at character 2\n"},
    };
    for (const ReadableCase& row : cases) {
        const ExplainRun run = Explain({row.argument});
        EXPECT_EQ(run.output, row.report);
        // The expected status is read from the expected report: the words 'the relay sends' mean
        // 0, otherwise it is 1. A verdict reworded without these words would change the status
        // asked for here.
        EXPECT_EQ(run.status, std::string{row.report}.find("the relay sends") != std::string::npos ? 0 : 1)
            << row.report;
    }
}

TEST(ExplainJumpTask, AgreesWithDecodeJumpTask) {
    // Covers both outcomes and the edges between them: the marker in mixed case and without its
    // colon, an empty handle, a sign and a hexadecimal prefix in the task number, a second '$',
    // and numbers past 32 bits. 4294967296 is 2^32, so its low 32 bits are 0.
    const TextView arguments[] = {u"-JMPTASK:7$1A4",
                                  u"-JMPTASK:-1$1",
                                  u"-JMPTASK:7$",
                                  u"-JMPTASK:x$1",
                                  u"-jMpTaSk:0$FFFF",
                                  u"-JMPTASK:4294967296$100000000",
                                  u"-JMPTASK",
                                  u"-JMPTASK: +0X1$1",
                                  u"-JMPTASK:1$1$"};
    for (const TextView argument : arguments) {
        const Explanation explanation = ExplainJumpTask(argument, UpperCaseAscii);
        const std::optional<JumpTaskRequest> request = DecodeJumpTask(argument, UpperCaseAscii);
        // An assertion, because the lines below read both requests. If only one of them had a
        // value, going on would read an empty optional.
        ASSERT_EQ(explanation.request.has_value(), request.has_value());
        // The verdict is tied to the request as well: a verdict that counts as a send goes with a
        // request, and one that does not goes without. Broadcasts are included, as $FFFF is among
        // the arguments.
        EXPECT_EQ(Sends(explanation.verdict), request.has_value());
        if (request) {
            EXPECT_EQ(explanation.request->taskNumber, request->taskNumber);
            EXPECT_EQ(explanation.request->windowHandle, request->windowHandle);
        }
    }
}

// The registration a file-type check reads, set by each row.
FileTypeCheck registration;
// Gives the same answer whatever it is asked for, so the extension on the command line does not
// choose the registration. A test that runs without setting the variable first would see what an
// earlier one left there.
FileTypeCheck Registered(const std::u16string&) {
    return registration;
}

// The program that the registrations are meant to start. A row passes it as --application to have
// the command's program compared with it, or passes an empty text to leave that comparison out.
const std::u16string application = u"C:\\Apps\\Notes\\notes.exe";
// A look that did take place, with no word about an opener. An unset optional means that the
// registry holds no such value. A ProgID can be named and yet not exist, which is why progIdExists
// is set apart from the name.
FileTypeCheck Registration(std::optional<std::u16string> progId,
                           bool progIdExists,
                           std::optional<std::u16string> appId,
                           std::optional<std::u16string> command) {
    // Designated initializers must name the members in the order in which FileTypeCheck declares
    // them, so moving a member there means moving it here too. The texts are taken by value and
    // moved in.
    return {.looked = true,
            .progId = std::move(progId),
            .progIdExists = progIdExists,
            .appUserModelId = std::move(appId),
            .openCommand = std::move(command)};
}

// A registration through the opener, the opener and the application it names there or not.
FileTypeCheck Opened(std::u16string command, bool openerExists, bool applicationExists) {
    // The ProgID and the AppUserModelID are right from the start, so a row built here can fail
    // only by its command or by one of the two programs not being there.
    FileTypeCheck check = Registration(u"Notes.note", true, u"Company.Notes", std::move(command));
    check.openerExists = openerExists;
    check.openedApplicationExists = applicationExists;
    return check;
}

// Registrations against findings: each missing piece is named, in the readable report and the JSON
// one alike, and only a complete registration gives 0.
TEST(Explain, AFileTypesRegistrationAgainstItsFindings) {
    // The program in quotes and the file's path as "%1", the plain form that needs no opener.
    const std::u16string complete = u"\"C:\\Apps\\Notes\\notes.exe\" \"%1\"";
    // Rows that pass for a reason mark what is allowed: the ID and the program's path match in
    // another letter case, blanks may stand before the program, and %L passes the path as %1 does.
    // For the opener the %1 has to stand after its '--'; one inside the opener's own path does not
    // count. A ProgID that is named but not registered has the same JSON finding as none at all,
    // and only the readable text tells them apart.
    const struct {
        const char* what;
        FileTypeCheck registration;
        // Empty means that --application is not given. The command's program is then not compared,
        // so C:\Elsewhere\notes.exe can still be complete.
        std::u16string application;
        const char* finding;
        const char* readable;
    } rows[] = {
        {"none",
         Registration(std::nullopt, false, std::nullopt, std::nullopt),
         application,
         "no ProgID",
         "the extension names no ProgID"},
        {"a ProgID that is not there",
         Registration(u"Notes.note", false, std::nullopt, std::nullopt),
         application,
         "no ProgID",
         "the extension names the ProgID 'Notes.note', which is not registered"},
        {"no AppUserModelID",
         Registration(u"Notes.note", true, std::nullopt, complete),
         application,
         "no AppUserModelID",
         "has no AppUserModelID value"},
        {"another application's ID",
         Registration(u"Notes.note", true, u"Other.App", complete),
         application,
         "another AppUserModelID",
         "belongs to the AppUserModelID 'Other.App', not 'Company.Notes'"},
        {"no open command",
         Registration(u"Notes.note", true, u"Company.Notes", std::nullopt),
         application,
         "no open command",
         "has no shell\\open\\command"},
        {"another program",
         Registration(u"Notes.note", true, u"Company.Notes", u"\"C:\\Other\\other.exe\" \"%1\""),
         application,
         "another program",
         "the open command starts 'C:\\Other\\other.exe', another program"},
        {"no %1",
         Registration(u"Notes.note", true, u"Company.Notes", u"\"C:\\Apps\\Notes\\notes.exe\""),
         application,
         "drops the path",
         "does not pass the file's path"},
        {"complete",
         Registration(u"Notes.note", true, u"company.notes", complete),
         application,
         "complete",
         "files of type '.note' can show in the Recent, Frequent and file items of 'Company.Notes'"},
        {"complete, blanks before the program",
         Registration(u"Notes.note", true, u"Company.Notes", u"  \"C:\\Apps\\Notes\\notes.exe\" \"%1\""),
         application,
         "complete",
         "can show"},
        {"complete, the program's path in another letter case",
         Registration(u"Notes.note", true, u"Company.Notes", u"\"C:\\ZAPPS\\notes.exe\" \"%1\""),
         u"c:\\zapps\\NOTES.EXE",
         "complete",
         "can show"},
        {"complete, unquoted, the program not given",
         Registration(u"Notes.note", true, u"Company.Notes", u"C:\\Elsewhere\\notes.exe %L"),
         u"",
         "complete",
         "can show"},
        {"through the opener",
         Opened(u"\"C:\\Apps\\Notes\\jumptask-opener.exe\" --app-id \"Company.Notes\" --application "
                u"\"C:\\Apps\\Notes\\notes.exe\" -- \"%1\"",
                true,
                true),
         application,
         "complete",
         "and reach its running instance through the opener"},
        {"through an opener whose name is in another letter case, the program not given",
         Opened(u"C:\\Apps\\JUMPTASK-OPENER.EXE --app-id Company.Notes --application C:\\Apps\\notes.exe -- %1",
                true,
                true),
         u"",
         "complete",
         "through the opener"},
        {"the opener with a plain command's arguments",
         Opened(u"\"C:\\Apps\\Notes\\jumptask-opener.exe\" \"%1\"", true, true),
         application,
         "not the opener's command",
         "not with the command line it reads"},
        {"the opener asking another application's instance",
         Opened(u"\"C:\\Apps\\Notes\\jumptask-opener.exe\" --app-id \"Other.App\" --application "
                u"\"C:\\Apps\\Notes\\notes.exe\" -- \"%1\"",
                true,
                true),
         application,
         "the opener asks another AppUserModelID",
         "the opener hands the file to the instance of 'Other.App', not of 'Company.Notes'"},
        {"an opener that is not there",
         Opened(u"\"C:\\Apps\\Notes\\jumptask-opener.exe\" --app-id \"Company.Notes\" --application "
                u"\"C:\\Apps\\Notes\\notes.exe\" -- \"%1\"",
                false,
                true),
         application,
         "no opener",
         "the open command starts the opener 'C:\\Apps\\Notes\\jumptask-opener.exe', which is not there"},
        {"an application the opener names that is not there",
         Opened(u"\"C:\\Apps\\Notes\\jumptask-opener.exe\" --app-id \"Company.Notes\" --application "
                u"\"C:\\Gone\\notes.exe\" -- \"%1\"",
                true,
                false),
         u"",
         "no application",
         "the opener starts 'C:\\Gone\\notes.exe', which is not there"},
        {"the opener starting another program",
         Opened(u"\"C:\\Apps\\Notes\\jumptask-opener.exe\" --app-id \"Company.Notes\" --application "
                u"\"C:\\Other\\other.exe\" -- \"%1\"",
                true,
                true),
         application,
         "another program",
         "the opener starts 'C:\\Other\\other.exe', another program"},
        {"the opener without the file, which only its options hold",
         Opened(u"\"C:\\Apps\\Notes\\%1\\jumptask-opener.exe\" --app-id \"Company.Notes\" --application "
                u"\"C:\\Apps\\Notes\\notes.exe\" --",
                true,
                true),
         u"",
         "drops the path",
         "does not pass the file's path"},
    };
    for (const auto& row : rows) {
        // Has to be set before both runs, as Registered hands out this variable and knows nothing
        // of the rows.
        registration = row.registration;
        std::vector<std::u16string> arguments = {u"--file-type", u".note", u"--app-id", u"Company.Notes"};
        if (!row.application.empty()) {
            arguments.insert(arguments.end(), {u"--application", row.application});
        }
        // Of the findings only "complete" gives 0. The can_show field is checked against the same
        // number below, so status, finding and field have to agree.
        const int expected = std::string{row.finding} == "complete" ? 0 : 1;
        std::istringstream in;
        std::ostringstream readable;
        std::ostringstream json;
        std::ostringstream errors;
        EXPECT_EQ(RunExplain(arguments, in, readable, errors, UpperCaseAscii, NoWindowInspection, Registered), expected)
            << row.what;
        // The same arguments are used again with --json put in front, so the readable run has to
        // come before this line.
        arguments.insert(arguments.begin(), u"--json");
        EXPECT_EQ(RunExplain(arguments, in, json, errors, UpperCaseAscii, NoWindowInspection, Registered), expected)
            << row.what;
        EXPECT_NE(readable.str().find(row.readable), std::string::npos) << row.what << ":\n" << readable.str();
        // With both quotes in the search the finding has to match as a whole, not as the beginning
        // of a longer one.
        EXPECT_NE(json.str().find(std::string{"\"finding\":\""} + row.finding + "\""), std::string::npos)
            << row.what << ": " << json.str();
        // The closing brace is part of the text looked for, which also holds can_show to its place
        // as the last field.
        EXPECT_NE(json.str().find(expected == 0 ? "\"can_show\":true}" : "\"can_show\":false}"), std::string::npos)
            << row.what;
        EXPECT_EQ(errors.str(), "") << row.what;
    }
}

// What the JSON report holds, field by field, and what a build that cannot read the registry says.
TEST(Explain, AFileTypesJsonReportAndABuildThatCannotLook) {
    // A plain command that names no opener, so "opener" is null in the report. "application" is
    // null as well, since --application is not given: that field shows the option and not the
    // program in the command.
    registration = Registration(u"Notes.note", true, u"Company.Notes", u"\"C:\\Apps\\Notes\\notes.exe\" \"%1\"");
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(RunExplain({u"--json", u"--file-type", u".note", u"--app-id", u"Company.Notes"},
                         in,
                         out,
                         errors,
                         UpperCaseAscii,
                         NoWindowInspection,
                         Registered),
              0);
    // Compared as a whole, so a field added, dropped or moved shows here, and so does the escaping
    // of quotes and backslashes in the open command.
    EXPECT_EQ(out.str(),
              R"({"file_type":".note","app_id":"Company.Notes","application":null,"registry_read":true,)"
              R"("prog_id":"Notes.note","prog_id_registered":true,"prog_id_app_id":"Company.Notes",)"
              R"("open_command":"\"C:\\Apps\\Notes\\notes.exe\" \"%1\"","opener":null,"finding":"complete",)"
              R"("can_show":true})"
              "\n");
    // Through the opener: what its command names, and whether each is there.
    registration = Opened(u"\"C:\\Apps\\jumptask-opener.exe\" --app-id \"Company.Notes\" --application "
                          u"\"C:\\Apps\\notes.exe\" -- \"%1\"",
                          true,
                          false);
    // A stream of its own, so that the first report does not stand in front of this one.
    std::ostringstream opened;
    EXPECT_EQ(RunExplain({u"--json", u"--file-type", u".note", u"--app-id", u"Company.Notes"},
                         in,
                         opened,
                         errors,
                         UpperCaseAscii,
                         NoWindowInspection,
                         Registered),
              1);
    // The opener is there and its command can be read, but the application it names is not there.
    // That one gap is enough for "no application", can_show false and status 1. The ID and the
    // application inside "opener" are those of its command line.
    EXPECT_NE(opened.str().find(R"("opener":{"path":"C:\\Apps\\jumptask-opener.exe","exists":true,"command_read":true,)"
                                R"("app_id":"Company.Notes","application":"C:\\Apps\\notes.exe",)"
                                R"("application_exists":false},"finding":"no application","can_show":false})"),
              std::string::npos)
        << opened.str();
    // Explain passes no reader for the registry. The run is then no usage error, which would be 2,
    // but it must not claim that files can show either, so it ends with 1.
    const ExplainRun host = Explain({u"--file-type", u".note", u"--app-id", u"Company.Notes"});
    EXPECT_EQ(host.status, 1) << "a build that cannot look says nothing can show";
    EXPECT_NE(host.output.find("cannot read the registry"), std::string::npos) << host.output;
}

// The longest extension a registry key can name and the longest AppUserModelID are checked, not
// refused.
TEST(Explain, AFileTypeCheckTakesTheLongestExtensionAndId) {
    // A dot with 64 characters after it, and an ID of 128. An ID of 129 is refused in the next
    // test, so the two tests hold that limit from both sides.
    const struct {
        std::u16string extension;
        std::u16string appId;
    } rows[] = {
        {u"." + std::u16string(64, u'e'), u"Company.Notes"},
        {u".note", std::u16string(128, u'x')},
    };
    for (const auto& row : rows) {
        // The registration carries the ID of the row, since any other would end in "another
        // AppUserModelID" and status 1, and the test could not tell that from a refusal of the
        // length.
        registration = Registration(u"Notes.note", true, row.appId, u"\"C:\\Apps\\Notes\\notes.exe\" \"%1\"");
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream errors;
        EXPECT_EQ(RunExplain({u"--file-type", row.extension, u"--app-id", row.appId},
                             in,
                             out,
                             errors,
                             UpperCaseAscii,
                             NoWindowInspection,
                             Registered),
                  0)
            << errors.str();
        EXPECT_EQ(errors.str(), "");
        EXPECT_NE(out.str().find("can show"), std::string::npos) << out.str();
    }
}

// The file-type check's usage errors: each is refused with status 2 and a line saying why.
TEST(Explain, AFileTypeCheckRefusesWhatItCannotCheck) {
    // Each option needs the other, and neither goes with a text to explain. The extension must
    // begin with a dot and may hold no backslash and no blank; the ID must have 1 to 128
    // characters, so the empty one and the one of 129 fail.
    const struct {
        std::vector<std::u16string> arguments;
        const char* error;
    } rows[] = {
        {{u"--file-type", u".note"}, "--file-type and --app-id go together"},
        {{u"--app-id", u"Company.Notes"}, "--file-type and --app-id go together"},
        {{u"--file-type", u"note", u"--app-id", u"A"}, "an extension with its dot"},
        {{u"--file-type", u".no\\te", u"--app-id", u"A"}, "an extension with its dot"},
        {{u"--file-type", u".no te", u"--app-id", u"A"}, "an extension with its dot"},
        {{u"--file-type", u".note", u"--app-id", u""}, "1 to 128 characters"},
        {{u"--file-type", u".note", u"--app-id", std::u16string(129, u'x')}, "1 to 128 characters"},
        {{u"--file-type", u".note", u"--app-id", u"A", u"-JMPTASK:7$1A4"}, "explains no ARGUMENT"},
        {{u"--file-type"}, "--file-type takes a value"},
    };
    for (const auto& row : rows) {
        // No reader for the registry is passed, so a call that got through the argument checks
        // would end with status 1. The 2 asked for below therefore shows that the arguments
        // themselves were refused.
        const ExplainRun run = Explain(row.arguments);
        EXPECT_EQ(run.status, 2) << row.error;
        EXPECT_NE(run.errors.find(row.error), std::string::npos) << run.errors;
        // A refused check must leave the output empty, so that whoever reads it cannot take a part
        // of a report for a result.
        EXPECT_EQ(run.output, "") << row.error;
    }
}

} // namespace
} // namespace jumptask
