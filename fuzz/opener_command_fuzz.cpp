// The opener's two readers on arbitrary text: SplitPlatformArguments and ReadOpenerCommand.
#include "decode/opener_command.h"
#include "decode/platform_arguments.h"
#include "fuzz_support.h"
#include "jumptask/protocol.h"

#include <string>
#include <vector>

namespace jumptask::fuzz {
namespace {

std::vector<std::u16string> Split(TextView text) {
    // Two passes over the same text: with a null buffer the call only measures, and the second
    // call writes into room of exactly that size.
    const PlatformArguments measured = SplitPlatformArguments(text, nullptr);
    // The one unit more is a guard: with 5 units measured, units[5] must still be '#' after the
    // writing. It is taken off again before the arguments are cut out.
    std::u16string units(measured.units + 1, u'#');
    const PlatformArguments written = SplitPlatformArguments(text, units.data());
    Check(written.count == measured.count && written.units == measured.units, "writing gives what measuring said");
    Check(units.back() == u'#', "nothing is written past the room measured");
    units.pop_back();
    std::vector<std::u16string> arguments;
    std::size_t start = 0;
    for (std::size_t at = 0; at < units.size(); ++at) {
        // Each U+0000 closes one argument, so two in a row give an empty argument between them.
        // Units left after the last one would leave start short of the size.
        if (units[at] == u'\0') {
            arguments.push_back(units.substr(start, at - start));
            start = at + 1;
        }
    }
    Check(start == units.size(), "every argument ends in a U+0000");
    Check(arguments.size() == written.count, "the count is the arguments'");
    return arguments;
}

// `argument` quoted so that the platform's splitting gives it back: in quotes, each run of backslashes
// before a quote or the closing quote doubled, each quote escaped.
std::u16string Quoted(const std::u16string& argument) {
    // Quotes go round every argument, so that an empty one still appears, as a pair of quotes.
    std::u16string quoted = u"\"";
    std::size_t backslashes = 0;
    for (const char16_t unit : argument) {
        if (unit == u'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three and the quote: two for the backslash, one to
        // escape the quote. Before any other unit the run is written as it stands.
        quoted.append(unit == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
        backslashes = 0;
        quoted += unit;
    }
    quoted.append(2 * backslashes, u'\\');
    quoted += u'"';
    return quoted;
}

bool Within(TextView part, TextView whole) {
    // Compares addresses, not contents: equal text held elsewhere does not pass. An empty part is
    // let through, since it need not point into the line.
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

} // namespace
} // namespace jumptask::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jumptask;
    using fuzz::Check;
    const std::u16string text = fuzz::UnitsFromBytes(data, size);
    const std::size_t end = std::min(text.find(u'\0'), text.size());

    // The platform's splitting: quoted again by its own rules, the arguments come back whole.
    const std::vector<std::u16string> arguments = fuzz::Split(text);
    std::u16string again;
    for (const std::u16string& argument : arguments) {
        Check(argument.find(u'\0') == std::u16string::npos, "an argument holds no U+0000");
        again += u' ';
        again += fuzz::Quoted(argument);
    }
    Check(fuzz::Split(again) == arguments, "quoted by the platform's rules, the arguments split back to themselves");

    // The opener's reader: views within the line, and a command made of what it read reads the same.
    const OpenerCommand command = ReadOpenerCommand(text);
    // Checked for a faulty command too, and before the substr below, which needs a start no
    // greater than the text's size.
    Check(command.arguments <= end, "the application's arguments begin within the line");
    if (command.fault == OpenerCommandFault::none) {
        Check(fuzz::Within(command.appUserModelId, text) && fuzz::Within(command.application, text),
              "the ID and the application are views into the line");
        Check(!command.appUserModelId.empty() && command.appUserModelId.size() <= longestAppUserModelId,
              "the ID is of a length the opener takes");
        Check(IsFullPath(command.application), "the application is a full path");
        // Ends at the first U+0000, where the line ends for the reader.
        const std::u16string rest = text.substr(command.arguments, end - command.arguments);
        // The ID and the application go between bare quotes with nothing escaped, so whatever the
        // reader accepts must survive that. The rest follows the marker directly and keeps its own
        // leading spaces.
        const std::u16string written =
            std::u16string{u"\"o\" "} + std::u16string{openerAppIdOption} + u" \"" +
            std::u16string{command.appUserModelId} + u"\" " + std::u16string{openerApplicationOption} + u" \"" +
            std::u16string{command.application} + u"\" " + std::u16string{openerArgumentsMarker} + rest;
        const OpenerCommand reread = ReadOpenerCommand(written);
        // The text from the offset is compared, not the offset itself, since the line read first
        // may be spaced or quoted differently before its arguments.
        Check(reread.fault == OpenerCommandFault::none && reread.appUserModelId == command.appUserModelId &&
                  reread.application == command.application &&
                  TextView{written}.substr(reread.arguments) == TextView{rest},
              "written as the registration writes it, the command reads back the same");
    } else {
        Check(command.arguments == 0, "a fault leaves no arguments");
    }
    return 0;
}
