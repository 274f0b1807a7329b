#include "command_line.h"

#include <utility>

namespace jumptask {
namespace {

constexpr CodeUnit quote = u'"';

bool IsDelimiter(CodeUnit unit) noexcept {
    return unit >= 1 && unit <= 32;
}

struct Walk {
    std::size_t count = 0; // code units the argument holds
    std::size_t end = 0;   // where the argument ends
};

// Walks one argument from `start` by the quoting rules; stores its code units in `out` unless it is null.
Walk WalkArgument(const CodeUnit* commandLine, std::size_t start, CodeUnit* out) noexcept {
    Walk walk{0, start};
    const auto take = [&](CodeUnit unit) noexcept {
        if (out != nullptr) {
            out[walk.count] = unit;
        }
        ++walk.count;
    };
    std::size_t& at = walk.end;
    while (commandLine[at] > 32) {
        if (commandLine[at] != quote) {
            take(commandLine[at]);
            ++at;
            continue;
        }
        ++at; // the opening quote
        while (commandLine[at] != u'\0' && commandLine[at] != quote) {
            take(commandLine[at]);
            ++at;
        }
        if (commandLine[at] == quote) {
            ++at; // the closing quote; what follows directly still belongs to this argument
        }
    }
    return walk;
}

} // namespace

TextView View(const ArgumentText& argument) noexcept {
    return argument.length == 0 ? TextView{} : TextView{argument.units.get(), argument.length};
}

ArgumentScan NextArgument(const CodeUnit* commandLine, std::size_t position, ArgumentStorage storage) noexcept {
    std::size_t start = position;
    for (;;) {
        if (IsDelimiter(commandLine[start])) {
            start += 1;
        } else if (commandLine[start] == quote && commandLine[start + 1] == quote) {
            start += 2; // an empty pair of quotes is no argument
        } else {
            break;
        }
    }

    const Walk measured = WalkArgument(commandLine, start, nullptr);
    ArgumentScan scan{{}, measured.end};
    if (measured.count == 0) {
        return scan;
    }
    scan.text.units =
        std::unique_ptr<CodeUnit[], ReleaseUnits>{storage.allocate(measured.count), ReleaseUnits{storage.release}};
    if (scan.text.units == nullptr) {
        return scan; // no storage: the argument reads as absent
    }
    WalkArgument(commandLine, start, scan.text.units.get());
    scan.text.length = measured.count;
    return scan;
}

ArgumentText GetArgument(const CodeUnit* commandLine, std::int32_t index, ArgumentStorage storage) noexcept {
    std::int32_t remaining = index;
    std::size_t position = 0;
    for (;;) {
        ArgumentScan scan = NextArgument(commandLine, position, storage);
        position = scan.position;
        if (remaining == 0 || scan.text.length == 0) {
            return std::move(scan.text);
        }
        // A negative index never counts down to 0; it runs to the end of the line.
        if (remaining > 0) {
            --remaining;
        }
    }
}

} // namespace jumptask
