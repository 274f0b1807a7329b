#include "explain/explain_command.h"
#include "explain/explanation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace jumptask {
namespace {

struct ExplainRun {
    int status;
    std::string output;
    std::string errors;
};

ExplainRun Explain(const std::vector<std::u16string>& arguments, const std::string& input = "") {
    std::istringstream in{input};
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunExplain(arguments, in, out, err, UpperCaseAscii);
    return {status, out.str(), err.str()};
}

struct JsonCase {
    std::vector<std::u16string> arguments;
    int status;
    const char* json;
};

// Every verdict, an error position in each text, and command lines split as the relay splits them.
TEST(Explain, JsonOfArgumentsAndCommandLines) {
    const JsonCase cases[] = {
        {{u"--json", u"-JMPTASK:7$1A4"},
         0,
         R"({"argument":"-JMPTASK:7$1A4","marker":true,"task_text":"7","task_value":7,"task_error":0,"task_number":7,)"
         R"("handle_text":"$1A4","handle_value":420,"handle_error":0,"request":{"task":7,"handle":420,"window":420},"verdict":"delivers"})"},
        {{u"--json", u"-jmptask:-5$FFFFFFFF000001A4"},
         0,
         R"({"argument":"-jmptask:-5$FFFFFFFF000001A4","marker":true,"task_text":"-5","task_value":-5,"task_error":0,)"
         R"("task_number":4294967291,"handle_text":"$FFFFFFFF000001A4","handle_value":-4294966876,"handle_error":0,)"
         R"("request":{"task":4294967291,"handle":-4294966876,"window":420},"verdict":"delivers"})"},
        {{u"--json", u"x-JMPTASK:7$1A4"},
         1,
         R"({"argument":"x-JMPTASK:7$1A4","marker":false,"task_text":null,"task_value":null,"task_error":null,)"
         R"("task_number":null,"handle_text":null,"handle_value":null,"handle_error":null,"request":null,"verdict":"no marker"})"},
        {{u"--json", u""},
         1,
         R"({"argument":"","marker":false,"task_text":null,"task_value":null,"task_error":null,)"
         R"("task_number":null,"handle_text":null,"handle_value":null,"handle_error":null,"request":null,"verdict":"no marker"})"},
        {{u"--json", u"-JMPTASK:12a$1A4"},
         1,
         R"({"argument":"-JMPTASK:12a$1A4","marker":true,"task_text":"12a","task_value":12,"task_error":3,)"
         R"("task_number":4294967295,"handle_text":"$1A4","handle_value":420,"handle_error":0,"request":null,"verdict":"no task number"})"},
        {{u"--json", u"-JMPTASK:-1$1A4"},
         1,
         R"({"argument":"-JMPTASK:-1$1A4","marker":true,"task_text":"-1","task_value":-1,"task_error":0,)"
         R"("task_number":4294967295,"handle_text":"$1A4","handle_value":420,"handle_error":0,"request":null,"verdict":"no task number"})"},
        {{u"--json", u"-JMPTASK:$1A4"},
         1,
         R"({"argument":"-JMPTASK:$1A4","marker":true,"task_text":"","task_value":0,"task_error":1,)"
         R"("task_number":4294967295,"handle_text":"$1A4","handle_value":420,"handle_error":0,"request":null,"verdict":"no task number"})"},
        {{u"--json", u"-JMPTASK:7"},
         1,
         R"({"argument":"-JMPTASK:7","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":null,"handle_value":null,"handle_error":null,"request":null,"verdict":"no window handle"})"},
        {{u"--json", u"-JMPTASK:7$1G"},
         1,
         R"({"argument":"-JMPTASK:7$1G","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$1G","handle_value":1,"handle_error":3,"request":null,"verdict":"no window handle"})"},
        {{u"--json", u"-JMPTASK:7$10000000000000000"},
         1,
         R"({"argument":"-JMPTASK:7$10000000000000000","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$10000000000000000","handle_value":1152921504606846976,"handle_error":18,)"
         R"("request":null,"verdict":"no window handle"})"},
        {{u"--json", u"-JMPTASK:7$0"},
         1,
         R"({"argument":"-JMPTASK:7$0","marker":true,"task_text":"7","task_value":7,"task_error":0,)"
         R"("task_number":7,"handle_text":"$0","handle_value":0,"handle_error":0,"request":null,"verdict":"no window handle"})"},
        {{u"--json", u"--command-line", u"relay.exe -JMP\"TASK:9$\"A tail"},
         0,
         R"({"argument":"-JMPTASK:9$A","marker":true,"task_text":"9","task_value":9,"task_error":0,"task_number":9,)"
         R"("handle_text":"$A","handle_value":10,"handle_error":0,"request":{"task":9,"handle":10,"window":10},"verdict":"delivers"})"},
        {{u"--command-line", u"--json", u"\"C:\\Apps\\relay.exe\"-JMPTASK:7$1A4"},
         1,
         R"({"argument":"","marker":false,"task_text":null,"task_value":null,"task_error":null,)"
         R"("task_number":null,"handle_text":null,"handle_value":null,"handle_error":null,"request":null,"verdict":"no marker"})"},
        {{u"--json", u"--command-line", u"relay.exe \"-JMPTASK:\t7$A\""},
         1,
         R"({"argument":"-JMPTASK:\u00097$A","marker":true,"task_text":"\u00097","task_value":0,"task_error":1,)"
         R"("task_number":4294967295,"handle_text":"$A","handle_value":10,"handle_error":0,"request":null,"verdict":"no task number"})"},
        // Quote and backslash escaped in the usual way; everything outside printable ASCII as \uxxxx.
        {{u"--json", u"--", u"-JMPTASK:\"\\\u00E9$1"},
         1,
         R"({"argument":"-JMPTASK:\"\\\u00e9$1","marker":true,"task_text":"\"\\\u00e9","task_value":0,"task_error":1,)"
         R"("task_number":4294967295,"handle_text":"$1","handle_value":1,"handle_error":0,"request":null,"verdict":"no task number"})"},
    };
    for (const JsonCase& row : cases) {
        const ExplainRun run = Explain(row.arguments);
        EXPECT_EQ(run.output, std::string{row.json} + "\n");
        EXPECT_EQ(run.status, row.status) << row.json;
        EXPECT_EQ(run.errors, "");
    }
}

// The JSON string gives the exact code units back, lone surrogates and U+0000 included.
std::u16string UnescapeJsonString(const std::string& json, const std::string& key) {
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
    EXPECT_EQ(argument, (std::u16string{u"-JMPTASK:7$"} + char16_t{0xD800} + u'A' + char16_t{0xDFFF} + u'\0'));
    EXPECT_NE(run.output.find(R"("handle_text":"$\ud800A\udfff\u0000","handle_value":0,"handle_error":2)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.status, 1);
}

TEST(Explain, StandardInputGivesOneReportPerLine) {
    const ExplainRun json = Explain({u"--stdin", u"--json"}, "-JMPTASK:7$1A4\r\nnot a task\n-JMPTASK:8$1B\n");
    std::istringstream lines{json.output};
    std::vector<std::string> verdicts;
    for (std::string line; std::getline(lines, line);) {
        verdicts.push_back(line.substr(line.find("\"verdict\":")));
    }
    EXPECT_EQ(verdicts,
              (std::vector<std::string>{
                  R"("verdict":"delivers"})", R"("verdict":"no marker"})", R"("verdict":"delivers"})"}));
    EXPECT_EQ(json.status, 1);

    EXPECT_EQ(Explain({u"--stdin", u"--json"}, "-JMPTASK:7$1A4\n-JMPTASK:8$1B").status, 0);
    const ExplainRun units = Explain({u"--stdin", u"--units", u"--command-line", u"--json"},
                                     "0078 002D004A004D0050005400410053004B003A0037\n");
    EXPECT_EQ(units.status, 2) << "a blank is no hexadecimal digit";
    const ExplainRun commandLines = Explain({u"--stdin", u"--units", u"--command-line", u"--json"},
                                            "00780020002D004A004D0050005400410053004B003A00370024004100090079\n");
    EXPECT_NE(commandLines.output.find(R"("argument":"-JMPTASK:7$A")"), std::string::npos) << commandLines.output;
    EXPECT_EQ(commandLines.status, 0);
}

TEST(Explain, UsageErrors) {
    const std::vector<std::u16string> wrong[] = {
        {},
        {u"--json"},
        {u"a", u"b"},
        {u"--stdin", u"a"},
        {u"--frobnicate", u"a"},
        {u"--units", u"12"},
        {u"--units", u"00G0"},
    };
    for (const std::vector<std::u16string>& arguments : wrong) {
        const ExplainRun run = Explain(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
    }
}

struct ReadableCase {
    std::u16string argument;
    const char* report;
};

TEST(Explain, ReadableReportOfEachVerdict) {
    const ReadableCase cases[] = {
        {u"-JMPTASK:7$1A4",
         "argument 1:  -JMPTASK:7$1A4\n"
         "marker:      -JMPTASK: found\n"
         "task number: '7' is 7\n"
         "window:      '$1A4' is 420, the window 0x000001A4\n"
         "verdict:     the relay sends task 7 to the window 0x000001A4\n"},
        {u"-JMPTASK\t7$1A4",
         "argument 1:  -JMPTASK<U+0009>7$1A4\n"
         "marker:      missing (-JMPTASK: in any letter case must begin the argument)\n"
         "verdict:     nothing is sent: argument 1 does not begin with -JMPTASK:\n"},
        {u"-JMPTASK:12a$1A4",
         "argument 1:  -JMPTASK:12a$1A4\n"
         "marker:      -JMPTASK: found\n"
         "task number: '12a' stops at character 3\n"
         "window:      '$1A4' is 420, the window 0x000001A4\n"
         "verdict:     nothing is sent: the task number text '12a' stops at character 3\n"},
        {u"-JMPTASK:7$0x1A4",
         "argument 1:  -JMPTASK:7$0x1A4\n"
         "marker:      -JMPTASK: found\n"
         "task number: '7' is 7\n"
         "window:      '$0x1A4' stops at character 3\n"
         "verdict:     nothing is sent: the window handle text '$0x1A4' stops at character 3\n"},
    };
    for (const ReadableCase& row : cases) {
        const ExplainRun run = Explain({row.argument});
        EXPECT_EQ(run.output, row.report);
    }
}

TEST(ExplainJumpTask, AgreesWithDecodeJumpTask) {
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
        ASSERT_EQ(explanation.request.has_value(), request.has_value());
        EXPECT_EQ(explanation.verdict == Verdict::delivers, request.has_value());
        if (request) {
            EXPECT_EQ(explanation.request->taskNumber, request->taskNumber);
            EXPECT_EQ(explanation.request->windowHandle, request->windowHandle);
        }
    }
}

} // namespace
} // namespace jumptask
