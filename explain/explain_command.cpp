#include "explain_command.h"

#include "decode/command_line.h"
#include "explanation.h"
#include "report.h"
#include "text_encoding.h"

#include <istream>
#include <optional>
#include <ostream>

namespace jumptask {
namespace {

constexpr char usage[] = "usage: jumptask-explain [--json] [--units] [--command-line] (TEXT | --stdin)";

struct Options {
    bool json = false;
    bool units = false;       // texts are code units as four hexadecimal digits each
    bool commandLine = false; // texts are whole command lines, of which argument 1 is explained
    bool fromInput = false;   // one text per line of standard input
    bool help = false;
    std::optional<std::u16string> text;
};

std::optional<Options> ParseOptions(const std::vector<std::u16string>& arguments) {
    Options options;
    bool optionsEnded = false;
    for (const std::u16string& argument : arguments) {
        if (!optionsEnded && argument.size() > 1 && argument[0] == u'-' && argument[1] == u'-') {
            if (argument == u"--json") {
                options.json = true;
            } else if (argument == u"--units") {
                options.units = true;
            } else if (argument == u"--command-line") {
                options.commandLine = true;
            } else if (argument == u"--stdin") {
                options.fromInput = true;
            } else if (argument == u"--help") {
                options.help = true;
            } else if (argument == u"--") {
                optionsEnded = true;
            } else {
                return std::nullopt;
            }
        } else if (options.text) {
            return std::nullopt; // one text only
        } else {
            options.text = argument;
        }
    }
    if (!options.help && options.fromInput == options.text.has_value()) {
        return std::nullopt; // a text, or --stdin, but not both
    }
    return options;
}

// The text as written, or nothing when --units is given and it is not code units in hexadecimal.
std::optional<std::u16string> TextOf(const Options& options, std::u16string written) {
    if (!options.units) {
        return written;
    }
    std::string hex;
    for (const char16_t unit : written) {
        if (unit > 0x7F) {
            return std::nullopt;
        }
        hex += static_cast<char>(unit);
    }
    return UnitsFromHex(hex);
}

// Explains one text; true when the relay would send.
bool ExplainOne(
    const Options& options, const std::u16string& text, bool first, std::ostream& output, UpperCaseFunction upperCase) {
    ArgumentText argumentOne;
    TextView argument = text;
    if (options.commandLine) {
        // The relay reads up to the first U+0000, as it does with its own command line.
        argumentOne = GetArgument(text.c_str(), 1);
        argument = View(argumentOne);
    }
    const Explanation explanation = ExplainJumpTask(argument, upperCase);
    if (options.json) {
        output << JsonReport(explanation) << '\n';
    } else {
        if (!first) {
            output << '\n';
        }
        if (options.commandLine) {
            output << "command line: " << Visible(text) << '\n';
        }
        output << ReadableReport(explanation);
    }
    return explanation.verdict == Verdict::delivers;
}

} // namespace

int RunExplain(const std::vector<std::u16string>& arguments,
               std::istream& input,
               std::ostream& output,
               std::ostream& errors,
               UpperCaseFunction upperCase) {
    const std::optional<Options> options = ParseOptions(arguments);
    if (!options) {
        errors << usage << '\n';
        return explainUsageError;
    }
    if (options->help) {
        output << usage << '\n';
        return explainDelivers;
    }

    if (!options->fromInput) {
        const std::optional<std::u16string> text = TextOf(*options, *options->text);
        if (!text) {
            errors << "jumptask-explain: --units takes code units as four hexadecimal digits each\n";
            return explainUsageError;
        }
        return ExplainOne(*options, *text, true, output, upperCase) ? explainDelivers : explainSendsNothing;
    }

    bool allDeliver = true;
    std::string line;
    for (int lineNumber = 1; std::getline(input, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::optional<std::u16string> text = TextOf(*options, Utf16FromUtf8(line));
        if (!text) {
            errors << "jumptask-explain: line " << lineNumber
                   << ": --units takes code units as four hexadecimal digits each\n";
            return explainUsageError;
        }
        allDeliver = ExplainOne(*options, *text, lineNumber == 1, output, upperCase) && allDeliver;
    }
    return allDeliver ? explainDelivers : explainSendsNothing;
}

} // namespace jumptask
