#pragma once

// The owning application's half of the relay: the argument of a Jump List task that starts the
// relay, and, on Windows, the relay's message in the window procedure.
//
// This header defines no macro and includes <windows.h> as the includer has configured it
// (WIN32_LEAN_AND_MEAN, NOMINMAX and the like stay the includer's choice).

#include "jumptask/protocol.h"
#include "jumptask/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

namespace jumptask {

// The jump-task argument text, "-JMPTASK:<task>$<window>", U+0000-terminated. It fits in a fixed
// record: the marker, ten decimal digits, the separator, eight hexadecimal digits and the U+0000.
struct JumpTaskArgument {
    CodeUnit units[32] = {};
    std::size_t length = 0;
};

TextView View(const JumpTaskArgument& argument) noexcept;

// The argument that makes the relay deliver `taskNumber` to the window whose handle is
// `windowHandle`: the task in decimal, the handle's low 32 bits (TargetWindowOf) in upper-case
// hexadecimal. Nothing for the task number 4294967295, which the relay never delivers, and for a
// handle whose low 32 bits are 0, which names no window.
std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, std::uint64_t windowHandle) noexcept;

#ifdef _WIN32

// The number of the registered message "OLBA.JMPTASK", which the relay sends as WM_COPYDATA's wParam.
// Registered on first use; the same number for every call in the process, 0 if registration failed.
UINT JumpTaskMessage() noexcept;

// The argument for a Jump List task that starts the relay to deliver `taskNumber` to `window`.
std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, HWND window) noexcept;

// The argument text as the shell's wide-character functions take it (IShellLinkW::SetArguments).
const wchar_t* WideText(const JumpTaskArgument& argument) noexcept;

// For a window procedure: the task number when the message is the relay's WM_COPYDATA (wParam the
// relay message number, a record with no data block and a dwData within 32 bits), otherwise nothing,
// so that every other WM_COPYDATA is passed on untouched. The no-task sentinel 4294967295, which the
// relay never sends, gives nothing too.
std::optional<std::uint32_t> ReadJumpTask(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// What became of a call to the platform: `succeeded`, or the error (GetLastError) it failed with.
struct PlatformResult {
    bool succeeded = false;
    DWORD error = ERROR_SUCCESS;
};

// For an elevated (administrator) application: lets WM_COPYDATA through `window`'s message filter, so
// that the relay, which runs at the user's normal integrity level, can reach it. Without this the
// platform drops the relay's message without a word. Harmless when the application is not elevated.
PlatformResult AllowJumpTaskMessages(HWND window) noexcept;

#endif

} // namespace jumptask
