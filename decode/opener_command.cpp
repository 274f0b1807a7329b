#include "opener_command.h"

#include "jumptask/protocol.h"

namespace jumptask {
namespace {

constexpr CodeUnit quote = u'"';

bool IsDelimiter(CodeUnit unit) noexcept {
    return unit >= 1 && unit <= 32;
}

// Splits the command line one argument at a time, each a view into it.
struct Splitter {
    TextView line;
    std::size_t position = 0;
    bool broken = false;

    // The next argument; empty at the end, and when it is not in the form (broken).
    TextView Next() noexcept {
        while (position < line.size() && IsDelimiter(line[position])) {
            ++position;
        }
        const bool quoted = position < line.size() && line[position] == quote;
        std::size_t start = position;
        if (quoted) {
            start = ++position;
            while (position < line.size() && line[position] != quote) {
                ++position;
            }
        } else {
            while (position < line.size() && !IsDelimiter(line[position])) {
                broken = broken || line[position] == quote;
                ++position;
            }
        }
        const std::size_t end = position;
        // A quoted argument: its closing quote, then a delimiter or the end.
        if (quoted) {
            broken = broken || position == line.size() || (++position < line.size() && !IsDelimiter(line[position]));
        }
        // Not substr, which may throw: the opener has no exception runtime.
        return broken ? TextView{} : TextView{line.data() + start, end - start};
    }
};

} // namespace

OpenerCommand ReadOpenerCommand(TextView commandLine) noexcept {
    std::size_t end = 0;
    while (end < commandLine.size() && commandLine[end] != u'\0') {
        ++end;
    }
    Splitter split{TextView{commandLine.data(), end}};
    // Argument 0, the opener itself, is passed over; each of the others is checked in its turn, and the
    // first that is wrong names the fault (the faults are in the arguments' order).
    split.Next();
    TextView arguments[5];
    for (TextView& argument : arguments) {
        argument = split.Next();
    }
    OpenerCommand command;
    command.appUserModelId = arguments[1];
    command.application = arguments[3];
    // Compared as values: the texts of <jumptask/protocol.h> need no storage of their own in the opener.
    constexpr TextView appIdOption = openerAppIdOption;
    constexpr TextView applicationOption = openerApplicationOption;
    constexpr TextView marker = openerArgumentsMarker;
    const bool right[5] = {arguments[0] == appIdOption,
                           !arguments[1].empty() && arguments[1].size() <= longestAppUserModelId,
                           arguments[2] == applicationOption,
                           IsFullPath(arguments[3]),
                           arguments[4] == marker};
    if (split.broken) {
        command.fault = OpenerCommandFault::notSplit;
        return command;
    }
    for (int index = 0; index < 5; ++index) {
        if (!right[index]) {
            command.fault =
                static_cast<OpenerCommandFault>(static_cast<int>(OpenerCommandFault::noAppIdOption) + index);
            return command;
        }
    }
    command.arguments = split.position;
    return command;
}

} // namespace jumptask
