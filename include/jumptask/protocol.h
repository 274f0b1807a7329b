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

// The window values the platform gives a meaning of their own, by their low 32 bits: HWND_BROADCAST
// (0xFFFF) sends to every top-level window, and so does HWND_TOPMOST (0xFFFFFFFF, -1) under Wine;
// HWND_NOTOPMOST (-2), HWND_MESSAGE (-3) and HWND_BOTTOM (1) name no window. The relay passes each on
// like any other handle; the owner's helpers never write one into an argument.
constexpr bool IsBroadcastWindow(std::uint32_t window) noexcept {
    return window == 0xFFFFu || window == 0xFFFF'FFFFu;
}
constexpr bool IsPseudoWindow(std::uint32_t window) noexcept {
    return IsBroadcastWindow(window) || window == 0xFFFF'FFFEu || window == 0xFFFF'FFFDu || window == 1u;
}

} // namespace jumptask
