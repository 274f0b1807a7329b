#pragma once

#include "decode/jump_task.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace jumptask {

// The name every program registers to learn the relay message number.
inline constexpr wchar_t relayMessageName[] = L"OLBA.JMPTASK";
// How long the one send may wait for the receiving window's thread.
inline constexpr UINT relayTimeoutMilliseconds = 20000;

// Sends the window the WM_COPYDATA that carries the task number; the outcome is not examined.
void RelayJumpTask(const JumpTaskRequest& request, UINT relayMessage) noexcept;

// The whole run: register the name, decode argument 1, send, and end the process with status 0.
[[noreturn]] void RunRelay() noexcept;

} // namespace jumptask
