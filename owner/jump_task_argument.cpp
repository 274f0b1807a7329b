// The arguments the owner's Jump List items carry, written and read back; platform-free.
#include "jumptask/message.h"

namespace jumptask {
namespace {

// Nothing checks the bound here, so each caller must fit in the 32 units with its terminator. The
// longest jump-task text takes 9 + 10 + 1 + 8 = 28.
void Append(JumpTaskArgument& argument, CodeUnit unit) noexcept {
    argument.units[argument.length++] = unit;
}

void Append(JumpTaskArgument& argument, TextView text) noexcept {
    for (const CodeUnit unit : text) {
        Append(argument, unit);
    }
}

// The digits of `value` in `base`, most significant first, without leading zeros.
void AppendDigits(JumpTaskArgument& argument, std::uint32_t value, std::uint32_t base) noexcept {
    constexpr CodeUnit digits[] = u"0123456789ABCDEF";
    // Ten places suffice for 4294967295 in base 10 and for its eight digits in base 16; a base
    // below 10 would overflow them.
    CodeUnit reversed[10];
    std::size_t count = 0;
    // The last digit comes out first, hence the second loop: 26 in base 16 gives A, then 1, and is
    // written "1A". Testing at the end lets zero still produce its one digit.
    do {
        reversed[count++] = digits[value % base];
        value /= base;
    } while (value != 0);
    while (count > 0) {
        Append(argument, reversed[--count]);
    }
}

std::optional<std::uint32_t> DigitValue(CodeUnit unit, std::uint32_t base) noexcept {
    if (unit >= u'0' && unit <= u'9') {
        return static_cast<std::uint32_t>(unit - u'0');
    }
    // Lower-case letters are refused, because AppendDigits never writes them.
    if (base == 16 && unit >= u'A' && unit <= u'F') {
        return static_cast<std::uint32_t>(unit - u'A' + 10);
    }
    return std::nullopt;
}

// `text` read as AppendDigits writes a number: "0", or digits without a leading zero that fit in 32
// bits; nothing otherwise.
std::optional<std::uint32_t> ReadDigits(TextView text, std::uint32_t base) noexcept {
    if (text.empty() || (text.size() > 1 && text[0] == u'0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const CodeUnit unit : text) {
        const std::optional<std::uint32_t> digit = DigitValue(unit, base);
        if (!digit) {
            return std::nullopt;
        }
        // The value is at most 32 bits wide before each step, so the 64-bit product cannot wrap,
        // however long the text. "4294967296" passes the limit on its last digit and is refused.
        value = value * base + *digit;
        if (value > 0xFFFF'FFFFu) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

void Terminate(JumpTaskArgument& argument) noexcept {
    // The terminator is not counted in the length, so View leaves it out while readers of a plain
    // pointer still find the end.
    argument.units[argument.length] = u'\0';
}

} // namespace

TextView View(const JumpTaskArgument& argument) noexcept {
    return TextView{argument.units, argument.length};
}

std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, std::uint64_t windowHandle) noexcept {
    // The relay sends to the window named by the low 32 bits, so those are all that is written.
    const std::uint32_t window = TargetWindowOf(static_cast<std::int64_t>(windowHandle));
    // The reader refuses these same values, so whatever is formatted here also reads back.
    if (taskNumber == noTaskSentinel || window == 0 || IsPseudoWindow(window)) {
        return std::nullopt;
    }
    JumpTaskArgument argument;
    Append(argument, jumpTaskMarker);
    AppendDigits(argument, taskNumber, 10);
    Append(argument, jumpTaskSeparator);
    AppendDigits(argument, window, 16);
    Terminate(argument);
    return argument;
}

std::optional<std::uint32_t> ReadFormattedJumpTaskArgument(TextView argument) noexcept {
    if (!argument.starts_with(jumpTaskMarker)) {
        return std::nullopt;
    }
    const TextView rest = argument.substr(jumpTaskMarker.size());
    // The first separator splits the text; a second one would land in the window part and fail
    // there as a digit.
    const std::size_t separator = rest.find(jumpTaskSeparator);
    if (separator == TextView::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> task = ReadDigits(rest.substr(0, separator), 10);
    // With nothing after the separator this is an empty view, which ReadDigits refuses. The window
    // is checked but not returned.
    const std::optional<std::uint32_t> window = ReadDigits(rest.substr(separator + 1), 16);
    if (!task || !window || *task == noTaskSentinel || *window == 0 || IsPseudoWindow(*window)) {
        return std::nullopt;
    }
    return task;
}

std::optional<JumpTaskArgument> FormatStartupArgument(std::uint32_t taskNumber) noexcept {
    if (taskNumber == noTaskSentinel) {
        return std::nullopt;
    }
    JumpTaskArgument argument;
    Append(argument, startupArgumentPrefix);
    AppendDigits(argument, taskNumber, 10);
    Terminate(argument);
    return argument;
}

std::optional<std::uint32_t> ReadStartupArgument(TextView argument) noexcept {
    if (!argument.starts_with(startupArgumentPrefix)) {
        return std::nullopt;
    }
    // Everything after the prefix has to be the number, so trailing text or a leading zero, as in
    // "07", gives nothing.
    const std::optional<std::uint32_t> task = ReadDigits(argument.substr(startupArgumentPrefix.size()), 10);
    if (!task || *task == noTaskSentinel) {
        return std::nullopt;
    }
    return task;
}

} // namespace jumptask
