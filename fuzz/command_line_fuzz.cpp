// NextArgument and GetArgument on arbitrary command lines.
#include "decode/command_line.h"
#include "fuzz_support.h"

#include <string>
#include <vector>

namespace jumptask::fuzz {
namespace {

bool IsDelimiter(char16_t unit) {
    return unit >= 1 && unit <= 32;
}

// Delimiters that stand inside a quoted section of line[start, end), counted by quote parity.
std::size_t QuotedDelimiters(const std::u16string& line, std::size_t start, std::size_t end) {
    bool quoted = false;
    std::size_t count = 0;
    for (std::size_t at = start; at < end; ++at) {
        if (line[at] == u'"') {
            quoted = !quoted;
        } else if (quoted && IsDelimiter(line[at])) {
            ++count;
        }
    }
    return count;
}

// Where the argument scanned from `position` begins: past delimiters and empty pairs of quotes.
std::size_t ArgumentStart(const std::u16string& line, std::size_t position) {
    while (IsDelimiter(line[position]) || (line[position] == u'"' && line[position + 1] == u'"')) {
        position += IsDelimiter(line[position]) ? 1u : 2u;
    }
    return position;
}

} // namespace
} // namespace jumptask::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jumptask;
    using fuzz::Check;
    std::u16string line = fuzz::UnitsFromBytes(data, size); // c_str() adds the final U+0000; not const, so
                                                            // that a write through it would show
    const std::u16string before = line;
    const std::size_t end = std::min(line.find(u'\0'), line.size());

    std::vector<std::u16string> arguments;
    std::size_t position = 0;
    for (;;) {
        const ArgumentScan scan = NextArgument(line.c_str(), position);
        const TextView text = View(scan.text);
        Check(scan.position >= position && scan.position <= end, "NextArgument never moves back or past the U+0000");
        Check(line.c_str()[scan.position] == u'\0' || fuzz::IsDelimiter(line[scan.position]),
              "NextArgument stops on a delimiter or the U+0000");
        Check(text.find(u'"') == TextView::npos && text.find(u'\0') == TextView::npos,
              "an argument never holds a quote or a U+0000");
        const std::size_t start = fuzz::ArgumentStart(line, position);
        std::size_t delimiters = 0;
        for (const char16_t unit : text) {
            delimiters += fuzz::IsDelimiter(unit) ? 1u : 0u;
        }
        Check(delimiters == fuzz::QuotedDelimiters(line, start, scan.position),
              "an argument holds delimiters only where the line had them inside quotes");
        arguments.emplace_back(text);
        if (text.empty()) {
            Check(scan.position == end, "an empty argument means the end of the line");
            break;
        }
        Check(scan.position > position, "a non-empty argument moves the position on");
        position = scan.position;
    }

    // GetArgument(n) is the n-th scan; past the last argument, and for negative n, the empty text.
    const std::int32_t count = static_cast<std::int32_t>(arguments.size());
    for (std::int32_t index = -2; index <= count + 1; ++index) {
        const std::u16string expected = index >= 0 && index < count ? arguments[static_cast<std::size_t>(index)] : u"";
        Check(View(GetArgument(line.c_str(), index)) == TextView{expected}, "GetArgument(n) is the n-th NextArgument");
        if (index == 64 && count > 70) {
            index = count - 4; // long lines: the first and the last indexes are enough
        }
    }
    Check(line == before, "the command line is never changed");
    return 0;
}
