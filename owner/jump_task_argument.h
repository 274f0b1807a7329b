#pragma once

#include "decode/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace jumptask {

// The jump-task argument text, "-JMPTASK:<task>$<window>", U+0000-terminated. It fits in a fixed
// record: the marker, ten decimal digits, the separator, eight hexadecimal digits and the U+0000.
struct JumpTaskArgument {
    CodeUnit units[32] = {};
    std::size_t length = 0;
};

TextView View(const JumpTaskArgument& argument) noexcept;

// The argument that makes the relay deliver `taskNumber` to the window whose handle is
// `windowHandle`: the task in decimal, the handle's low 32 bits in upper-case hexadecimal. Nothing for
// the task number 4294967295, which the relay never delivers, and for a handle whose low 32 bits are
// 0, which names no window.
std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, std::uint64_t windowHandle) noexcept;

} // namespace jumptask
