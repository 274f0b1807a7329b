#include "jumptask/owner.h"

namespace jumptask {
namespace {

void Append(JumpTaskArgument& argument, CodeUnit unit) noexcept {
    argument.units[argument.length++] = unit;
}

// The digits of `value` in `base`, most significant first, without leading zeros.
void AppendDigits(JumpTaskArgument& argument, std::uint32_t value, std::uint32_t base) noexcept {
    constexpr CodeUnit digits[] = u"0123456789ABCDEF";
    CodeUnit reversed[10];
    std::size_t count = 0;
    do {
        reversed[count++] = digits[value % base];
        value /= base;
    } while (value != 0);
    while (count > 0) {
        Append(argument, reversed[--count]);
    }
}

} // namespace

TextView View(const JumpTaskArgument& argument) noexcept {
    return TextView{argument.units, argument.length};
}

std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, std::uint64_t windowHandle) noexcept {
    // The relay sends to the window named by the low 32 bits, so those are all that is written.
    const std::uint32_t window = TargetWindowOf(static_cast<std::int64_t>(windowHandle));
    if (taskNumber == noTaskSentinel || window == 0) {
        return std::nullopt;
    }
    JumpTaskArgument argument;
    for (const CodeUnit unit : jumpTaskMarker) {
        Append(argument, unit);
    }
    AppendDigits(argument, taskNumber, 10);
    Append(argument, jumpTaskSeparator);
    AppendDigits(argument, window, 16);
    argument.units[argument.length] = u'\0';
    return argument;
}

} // namespace jumptask
