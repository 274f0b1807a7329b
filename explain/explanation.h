#pragma once

#include "decode/integer_text.h"
#include "decode/jump_task.h"

#include <cstdint>
#include <optional>

namespace jumptask {

enum class Verdict { delivers, noMarker, noTaskNumber, noWindowHandle };

// What each step of the relay's decoding makes of one argument.
struct Explanation {
    TextView argument;
    bool marker = false;
    // Set once the marker test passed.
    std::optional<TextView> taskText;
    std::optional<Int64Conversion> task;
    std::optional<std::uint32_t> taskNumber; // low 32 bits of the task value, 4294967295 when rejected
    // Set when the argument also holds a "$", even if the task number already failed.
    std::optional<TextView> handleText;
    std::optional<Int64Conversion> handle;
    std::optional<JumpTaskRequest> request;
    Verdict verdict = Verdict::noMarker;
};

// Runs the decoding's steps one by one and keeps what each gave; `request` is what DecodeJumpTask gives.
Explanation ExplainJumpTask(TextView argument, UpperCaseFunction upperCase) noexcept;

// "delivers", "no marker", "no task number" or "no window handle".
const char* VerdictName(Verdict verdict) noexcept;

} // namespace jumptask
