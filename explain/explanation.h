#pragma once

#include "decode/integer_text.h"
#include "decode/jump_task.h"
#include "window_check.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace jumptask {

// What the relay does with the argument, from the decoding alone.
enum class Verdict {
    delivers,        // it sends the task to one window
    broadcasts,      // it sends to every top-level window: 0xFFFF, or 0xFFFFFFFF, which Wine takes as it
    sendsToNoWindow, // it sends, to a handle that names no window (low 32 bits 0, or a pseudo-handle): the send fails
    noMarker,
    noTaskNumber,
    noWindowHandle,
    cannotReachRelay, // the argument holds a U+0000: no command line carries it, as one ends at its first
};

// The relay sends a message (whether a window takes it or not): the explainer's exit status 0.
constexpr bool Sends(Verdict verdict) noexcept {
    return verdict == Verdict::delivers || verdict == Verdict::broadcasts || verdict == Verdict::sendsToNoWindow;
}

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
    // What the relay sends: DecodeJumpTask's request, none when no command line can carry the argument.
    std::optional<JumpTaskRequest> request;
    Verdict verdict = Verdict::noMarker;
    // The 1-based position of the argument's first U+0000, 0 when it holds none.
    std::size_t firstNul = 0;
    // For a verdict that delivers: the window now, as the explainer's inspector saw it.
    std::optional<WindowCheck> window;
};

// Runs the decoding's steps one by one and keeps what each gave. The steps read the argument as the
// decoding does, a U+0000 as its end; the verdict of an argument that holds one is cannotReachRelay.
Explanation ExplainJumpTask(TextView argument, UpperCaseFunction upperCase) noexcept;

// "delivers", "broadcasts", "sends to no window", "no marker", "no task number", "no window handle" or
// "cannot reach the relay".
const char* VerdictName(Verdict verdict) noexcept;

} // namespace jumptask
