#pragma once

// The owning application's side of the relay, for its window procedure and its Jump List.

#include "owner/jump_task_argument.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <optional>

namespace jumptask {

// The number of the registered message "OLBA.JMPTASK", which the relay sends as WM_COPYDATA's wParam.
// Registered on first use; the same number for every call in the process.
UINT JumpTaskMessage() noexcept;

// The argument for a Jump List task that starts the relay to deliver `taskNumber` to `window`.
std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, HWND window) noexcept;

// The argument text as the shell's wide-character functions take it.
const wchar_t* WideText(const JumpTaskArgument& argument) noexcept;

// For a window procedure: the task number when the message is the relay's WM_COPYDATA, otherwise
// nothing, so that every other WM_COPYDATA is passed on untouched.
std::optional<std::uint32_t> ReadJumpTask(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

} // namespace jumptask
