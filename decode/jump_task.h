#pragma once

#include "jumptask/protocol.h"
#include "jumptask/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace jumptask {

struct JumpTaskRequest {
    std::uint32_t taskNumber = 0;
    // As converted, never 0; the message goes to the window TargetWindowOf(windowHandle), its low 32 bits.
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

// The marker test, then the split at the first "$". The argument's first nine code units are
// upper-cased with `upperCase` and compared with "-JMPTASK:"; nothing for an argument shorter than
// the marker or one that begins otherwise. An argument that is exactly the marker passes, with an
// empty task text and no handle text.
std::optional<JumpTaskTexts> SplitJumpTask(TextView argument, UpperCaseFunction upperCase = UpperCaseAscii) noexcept;

// The low 32 bits of the task-number text's value (TextToInt64Def with the default 4294967295);
// nothing for a rejected text and for every value whose low 32 bits are the no-task sentinel.
std::optional<std::uint32_t> TaskNumberOf(TextView taskText) noexcept;

// The handle text's value (TextToInt64Def with the default 0), read as hexadecimal after its "$":
// one to sixteen significant digits and nothing else. Nothing for a rejected text or the value 0.
std::optional<std::int64_t> WindowHandleOf(TextView handleText) noexcept;

// The whole decoding of argument 1: SplitJumpTask, TaskNumberOf, WindowHandleOf. A request or nothing;
// no other state is read or changed.
std::optional<JumpTaskRequest> DecodeJumpTask(TextView argument, UpperCaseFunction upperCase = UpperCaseAscii) noexcept;

} // namespace jumptask
