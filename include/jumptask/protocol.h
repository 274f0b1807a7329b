#pragma once

// What the relay and the owning application must agree on, and nothing else. Platform-free: the
// relay, the owner's helpers, the decoding and the explainer all take these from here.

#include "jumptask/text.h"

#include <cstdint>

namespace jumptask {

// The name of the registered window message. Both sides ask the platform for its number
// (RegisterWindowMessageW), and every program that registers the same name gets the same number;
// the relay sends that number as WM_COPYDATA's wParam.
inline constexpr CodeUnit relayMessageName[] = u"OLBA.JMPTASK";

// The jump-task argument: the marker (any letter case), the task number, the separator, and the
// window handle in hexadecimal, as in "-JMPTASK:7$1A4".
inline constexpr TextView jumpTaskMarker = u"-JMPTASK:";
inline constexpr CodeUnit jumpTaskSeparator = u'$';

// The task number the relay never delivers: it also stands for "no number" when the task number text
// is rejected, so a task with this number cannot be told from a broken argument.
inline constexpr std::uint32_t noTaskSentinel = 0xFFFF'FFFFu;

// How long the relay's one send waits for the receiving window's thread.
inline constexpr std::uint32_t relayTimeoutMilliseconds = 20000;

// The window the relay sends to: the low 32 bits of the handle value in the argument. A 32-bit
// program can pass no more, and a window handle's high half carries nothing on 64-bit Windows either.
constexpr std::uint32_t TargetWindowOf(std::int64_t handleValue) noexcept {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(handleValue));
}

} // namespace jumptask
