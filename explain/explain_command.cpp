/*
 * Turns the command's arguments into reports and an exit status. RunExplain has ParseOptions sort
 * the arguments and refuse combinations that do not fit, then takes one of three paths: the help,
 * the check of a file type's registration, or the explaining of texts. A text goes through TextOf
 * and TextError first, then ExplainOne decodes it, looks at its window if it would be sent to one,
 * and prints. Texts given as arguments are checked together before the first report, while those
 * from standard input are checked and explained line by line. A usage error leaves through Fail.
 */
#include "explain_command.h"

#include "decode/command_line.h"
#include "explanation.h"
#include "file_type_check.h"
#include "report.h"
#include "text_encoding.h"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace jumptask {
namespace {

// One string grown piece by piece.
template <typename... Pieces> std::string Join(const Pieces&... pieces) {
    // The fold appends the pieces from left to right. Each must be something std::string::append
    // takes alone, which is why callers put numbers through std::to_string first.
    std::string out;
    (out.append(pieces), ...);
    return out;
}

constexpr char usage[] = "usage: jumptask-explain [--json] [--units] [--command-line] (ARGUMENT... | --stdin)\n"
                         "       jumptask-explain [--json] --file-type .EXT --app-id ID [--application PATH]";

// The help, with the limits the relay works within.
std::string Help() {
    // The two limits are put in from their constants, so the text follows when they change.
    return Join("Shows, step by step, what jumptask-relay.exe makes of a jump-task argument such as -JMPTASK:7$1A4,\n"
                "with the relay's own decoding.\n"
                "\n"
                "  ARGUMENT        a text to explain as the relay's argument 1; several are explained in turn\n"
                "  --stdin         explain each line of standard input instead (UTF-8, at most ",
                std::to_string(longestText),
                " code units a line)\n"
                "  --command-line  take each text as a whole command line, split as the relay splits its own,\n"
                "                  and explain its argument 1\n"
                "  --units         take each text as UTF-16 code units, four hexadecimal digits each\n"
                "                  (002D004A004D...), for controls and lone surrogates a terminal cannot type\n"
                "  --json          one JSON object per text, on one line; task_error and handle_error are the\n"
                "                  1-based positions where the conversion stopped, 0 when it took the whole text\n"
                "  --              what follows is an ARGUMENT, even if it begins with --\n"
                "  --help          this text\n"
                "\n"
                "  --file-type .EXT --app-id ID [--application PATH]\n"
                "                  instead: whether files of type .EXT can show in the Recent, Frequent and file\n"
                "                  items of the application with that AppUserModelID, and if not which piece of\n"
                "                  the registration is missing: the extension's ProgID, the ProgID's\n"
                "                  AppUserModelID, its open command, which must start PATH (when given) with the\n"
                "                  file's path (\"%1\"). An open command through jumptask-opener.exe must be the\n"
                "                  one the opener reads, for the same AppUserModelID, and the opener and the\n"
                "                  application it names must be there. Exit status 0 when it can, 1 when not.\n"
                "\n"
                "For a text that sends to one window, the Windows build also looks at that window now: whether it\n"
                "exists, its process and class, whether its thread answers within ",
                std::to_string(windowAnswerMilliseconds),
                " ms, how many tasks its receiver holds\n"
                "for the application, and its integrity level.\n"
                "\n"
                "Exit status: 0 when the relay would send for every text (to a window or not: from the decoding\n"
                "alone), 1 when it would send nothing for one of them or no command line can carry it, 2 for a\n"
                "usage error.\n");
}

// What a text longer than any command line is told.
std::string TooLong(const std::string& where) {
    // Shared by TextError, which knows the decoded length, and by the reading of standard input,
    // which gives up on a line before it is decoded.
    return Join(where, " is longer than any command line can be (", std::to_string(longestText), " code units)");
}

// What ParseOptions hands over keeps these rules unless help is set: either fileType and appId are
// both there and no text option is, or the texts come from exactly one source, the arguments or
// standard input.
struct Options {
    bool json = false;
    bool units = false;       // texts are code units as four hexadecimal digits each
    bool commandLine = false; // texts are whole command lines, of which argument 1 is explained
    bool fromInput = false;   // one text per line of standard input
    bool help = false;
    std::vector<std::u16string> texts;
    std::optional<std::u16string> fileType; // a file type's check instead of texts
    std::optional<std::u16string> appId;
    // Empty means not given; an empty PATH counts the same.
    std::u16string application;
};

// Exactly one side carries meaning: options when the arguments were understood, otherwise the
// error, which Fail prints.
struct ParsedOptions {
    std::optional<Options> options;
    std::string error; // what was wrong, when there are no options
};

// An extension as a registry key can name it: a dot, then at most 64 characters, none of them a
// backslash, a space or a control.
bool ValidExtension(const std::u16string& extension) {
    // The lengths count the dot: 2 is the dot and one character, 65 the dot and 64. Testing the
    // size first also keeps extension[0] from being read in an empty text.
    if (extension.size() < 2 || extension.size() > 65 || extension[0] != u'.') {
        return false;
    }
    return std::all_of(extension.begin(), extension.end(), [](char16_t unit) { return unit > u' ' && unit != u'\\'; });
}

ParsedOptions ParseOptions(const std::vector<std::u16string>& arguments) {
    Options options;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::u16string& argument = arguments[index];
        // Options that take a value come first, as they use up two arguments. After "--" even
        // these names are plain texts.
        if (!optionsEnded && (argument == u"--file-type" || argument == u"--app-id" || argument == u"--application")) {
            if (index + 1 == arguments.size()) {
                return {std::nullopt, Visible(argument) + " takes a value"};
            }
            // The next argument is the value whatever it looks like, even if it begins with "--".
            // The increment keeps the loop from reading it again as an option, and a repeated
            // option keeps its last value.
            const std::u16string& value = arguments[++index];
            if (argument == u"--file-type") {
                options.fileType = value;
            } else if (argument == u"--app-id") {
                options.appId = value;
            } else {
                options.application = value;
            }
            continue;
        }
        // Only two leading dashes make an option: -JMPTASK:7 has "J" as its second character and
        // so is a text. The size test guards both index accesses and lets an empty argument or a
        // lone "-" through as a text.
        if (optionsEnded || argument.size() < 2 || argument[0] != u'-' || argument[1] != u'-') {
            options.texts.push_back(argument);
        } else if (argument == u"--json") {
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
            return {std::nullopt, "unknown option '" + Visible(argument) + "'"};
        }
    }
    // Help is given before the combinations are checked, so it works beside options that do not
    // fit together. An unknown option or a missing value has already returned from the loop.
    if (options.help) {
        return {options, ""};
    }
    // Any one of the three chooses the file type's check, so --application alone is told what it
    // lacks rather than ignored.
    if (options.fileType || options.appId || !options.application.empty()) {
        if (!options.fileType || !options.appId) {
            return {std::nullopt, "--file-type and --app-id go together"};
        }
        if (!ValidExtension(*options.fileType)) {
            return {std::nullopt, "--file-type takes an extension with its dot, such as .txt"};
        }
        if (options.appId->empty() || options.appId->size() > 128) {
            return {std::nullopt, "--app-id takes an AppUserModelID of 1 to 128 characters"};
        }
        if (options.fromInput || !options.texts.empty() || options.units || options.commandLine) {
            return {std::nullopt, "--file-type explains no ARGUMENT: give it alone, with --json if wanted"};
        }
        // From here on RunExplain may dereference appId whenever fileType is set.
        return {options, ""};
    }
    if (options.fromInput && !options.texts.empty()) {
        return {std::nullopt, "--stdin takes the texts from standard input: give no ARGUMENT with it"};
    }
    // An empty ARGUMENT is still an entry in texts, so it is explained and not taken for a missing
    // one.
    if (!options.fromInput && options.texts.empty()) {
        return {std::nullopt, "nothing to explain: give an ARGUMENT or --stdin"};
    }
    return {options, ""};
}

// The text as written, or nothing when --units is given and it is not code units in hexadecimal.
std::optional<std::u16string> TextOf(const Options& options, const std::u16string& written) {
    if (!options.units) {
        return written;
    }
    std::string hex;
    for (const char16_t unit : written) {
        // Refused before the cast, which could turn another character into a digit: U+0141 cut to
        // its low byte is 0x41, the letter A.
        if (unit > 0x7F) {
            return std::nullopt;
        }
        hex += static_cast<char>(unit);
    }
    return UnitsFromHex(hex);
}

// The error for a text that cannot be explained, or an empty string; `where` names it ("argument 2").
std::string TextError(const std::optional<std::u16string>& text, const std::string& where) {
    // Only --units can leave no text, as TextOf otherwise returns what was written; hence the one
    // message.
    if (!text) {
        return where + ": --units takes code units as four hexadecimal digits each";
    }
    // The limit holds for decoded code units, not for what was typed: eight hexadecimal digits
    // under --units count as two.
    if (text->size() > longestText) {
        return TooLong(where);
    }
    return "";
}

// The functions that differ by platform and that explaining a text needs, passed on together to
// ExplainOne.
struct Platform {
    UpperCaseFunction upperCase;
    WindowInspector inspect;
};

// Explains one text; true when the relay would send.
bool ExplainOne(
    const Options& options, const std::u16string& text, bool first, std::ostream& output, const Platform& platform) {
    // Declared outside the branch because argument, and the views the explanation keeps, can point
    // into it until the report is written.
    ArgumentText argumentOne;
    TextView argument = text;
    if (options.commandLine) {
        // The relay reads up to the first U+0000, as it does with its own command line.
        argumentOne = GetArgument(text.c_str(), 1);
        argument = View(argumentOne);
    }
    Explanation explanation = ExplainJumpTask(argument, platform.upperCase);
    // This verdict is given only with a request set that names a single window, so the dereference
    // holds. What the inspector sees goes into the report but does not change the verdict or the
    // exit status.
    if (explanation.verdict == Verdict::delivers) {
        explanation.window = platform.inspect(TargetWindowOf(explanation.request->windowHandle));
    }
    if (options.json) {
        output << JsonReport(explanation) << '\n';
    } else {
        // Readable reports are parted by a blank line. JSON reports need none, as each is one
        // line.
        if (!first) {
            output << '\n';
        }
        if (options.commandLine) {
            output << "command line: " << Visible(text) << '\n';
        }
        output << ReadableReport(explanation);
    }
    return Sends(explanation.verdict);
}

// tooLong is kept apart from end so that the caller's loop still enters its body and reports the
// line.
enum class LineRead { line, tooLong, end };

// One line of `input`, its line end (LF, or CR LF) taken off, at most `limit` bytes long. A longer
// line is not read further: what was read is dropped and tooLong given.
LineRead ReadLine(std::istream& input, std::string& line, std::size_t limit) {
    using Traits = std::istream::traits_type;
    line.clear();
    std::streambuf& buffer = *input.rdbuf();
    // Tells an empty line from the end of the input: a lone LF sets it and gives a line, no byte
    // at all gives end. A last line without LF still counts, and an LF at the very end adds no
    // further line.
    bool any = false;
    // The value stays an int_type until it is known not to be eof, so that a byte 0xFF is not
    // taken for the end.
    for (Traits::int_type next = buffer.sbumpc(); !Traits::eq_int_type(next, Traits::eof()); next = buffer.sbumpc()) {
        any = true;
        const char byte = Traits::to_char_type(next);
        if (byte == '\n') {
            break;
        }
        // Tested after the LF and before the byte is added, so a line of exactly `limit` bytes
        // passes. With a limit of 5, "abcde" and its LF is a line, while the f of "abcdef" gives
        // tooLong.
        if (line.size() == limit) {
            line.clear();
            return LineRead::tooLong;
        }
        line += byte;
    }
    if (!any) {
        return LineRead::end;
    }
    // One CR at most is taken off, also at the end of the input without an LF. It has counted
    // towards the limit, which is why the caller allows one byte more than the longest text needs.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return LineRead::line;
}

// Writes the one line a usage error gets and returns its status, so that callers can return the
// call itself.
int Fail(std::ostream& errors, const std::string& what) {
    errors << "jumptask-explain: " << what << "; see jumptask-explain --help\n";
    return explainUsageError;
}

} // namespace

int RunExplain(const std::vector<std::u16string>& arguments,
               std::istream& input,
               std::ostream& output,
               std::ostream& errors,
               UpperCaseFunction upperCase,
               WindowInspector inspect,
               FileTypeReader readFileType) {
    const Platform platform{upperCase, inspect};
    const ParsedOptions parsed = ParseOptions(arguments);
    if (!parsed.options) {
        return Fail(errors, parsed.error);
    }
    // Refers into parsed, which therefore has to live until the end of the function.
    const Options& options = *parsed.options;
    if (options.help) {
        output << usage << "\n\n" << Help();
        return explainDelivers;
    }
    if (options.fileType) {
        const FileTypeCheck check = readFileType(*options.fileType);
        output << (options.json ? FileTypeJson(check, *options.fileType, *options.appId, options.application) + "\n"
                                : FileTypeReadable(check, *options.fileType, *options.appId, options.application));
        // When the registry could not be read there is no finding. An empty optional equals no
        // finding, so the status is then 1, like that of an incomplete registration.
        return FindingOf(check, *options.appId, options.application) == FileTypeFinding::complete ? explainDelivers
                                                                                                  : explainSendsNothing;
    }

    bool allDeliver = true;
    if (!options.fromInput) {
        // Every text is checked before any is explained, so that a usage error gives no report.
        std::vector<std::u16string> texts;
        // The decoded texts are kept for the second loop, so none is decoded twice.
        for (std::size_t i = 0; i < options.texts.size(); ++i) {
            const std::optional<std::u16string> text = TextOf(options, options.texts[i]);
            const std::string error = TextError(text, "argument " + std::to_string(i + 1));
            if (!error.empty()) {
                return Fail(errors, error);
            }
            texts.push_back(*text);
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // ExplainOne stands left of the && so that it runs for each text. The other way round,
            // the first text that sends nothing would silence the reports after it.
            allDeliver = ExplainOne(options, texts[i], i == 0, output, platform) && allDeliver;
        }
        return allDeliver ? explainDelivers : explainSendsNothing;
    }

    // The most bytes a line of at most longestText code units can take: four per unit with --units,
    // at most three per unit in UTF-8.
    constexpr std::size_t longestLine = 4 * longestText + 1;
    std::string line;
    // Counts from 1, for the error messages and to know the first report.
    int lineNumber = 0;
    for (LineRead read = ReadLine(input, line, longestLine); read != LineRead::end;
         read = ReadLine(input, line, longestLine)) {
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber);
        if (read == LineRead::tooLong) {
            return Fail(errors, TooLong(where));
        }
        const std::optional<std::u16string> text = TextOf(options, Utf16FromUtf8(line));
        // ReadLine's limit is only a bound on bytes. A line of ASCII may pass it with up to four
        // times the code units allowed, and is refused here by its decoded length.
        const std::string error = TextError(text, where);
        if (!error.empty()) {
            return Fail(errors, error);
        }
        // Reports already written stay when a later line turns out to be a usage error; the status
        // is then 2 all the same.
        allDeliver = ExplainOne(options, *text, lineNumber == 1, output, platform) && allDeliver;
    }
    // Without this, empty input would return 0, as allDeliver starts out true. An empty line is a
    // text and does not come here.
    if (lineNumber == 0) {
        return Fail(errors, "standard input holds no line to explain");
    }
    return allDeliver ? explainDelivers : explainSendsNothing;
}

} // namespace jumptask
