#pragma once

#include "text.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace jumptask {

inline constexpr TextView jumpTaskMarker = u"-JMPTASK:";
inline constexpr CodeUnit jumpTaskSeparator = u'$';
// A task number the relay never delivers: the conversion's default, so it also stands for "no number".
inline constexpr std::uint32_t noTaskNumber = 0xFFFF'FFFFu;

struct JumpTaskRequest {
    std::uint32_t taskNumber = 0;
    // As converted, never 0; the message goes to the window whose handle is its low 32 bits.
    std::int64_t windowHandle = 0;
};

// Upper-cases `count` code units in place, one for one.
using UpperCaseFunction = void (*)(CodeUnit* units, std::size_t count) noexcept;

// a-z to A-Z, nothing else: the upper-casing where the platform offers none.
void UpperCaseAscii(CodeUnit* units, std::size_t count) noexcept;

// The two texts of an argument that passed the marker test.
struct JumpTaskTexts {
    TextView taskText;                  // between the marker and the first "$"
    std::optional<TextView> handleText; // from the first "$" (kept in front) to the end; none without a "$"
};

// The marker test, letters compared after `upperCase`, then the split at the first "$".
std::optional<JumpTaskTexts> SplitJumpTask(TextView argument, UpperCaseFunction upperCase = UpperCaseAscii) noexcept;

// The low 32 bits of the task-number text's value; nothing for a rejected text or the no-task number.
std::optional<std::uint32_t> TaskNumberOf(TextView taskText) noexcept;

// The handle text's value, read as hexadecimal after its "$"; nothing for a rejected text or 0.
std::optional<std::int64_t> WindowHandleOf(TextView handleText) noexcept;

// The whole decoding of argument 1: SplitJumpTask, TaskNumberOf, WindowHandleOf.
std::optional<JumpTaskRequest> DecodeJumpTask(TextView argument, UpperCaseFunction upperCase = UpperCaseAscii) noexcept;

} // namespace jumptask
