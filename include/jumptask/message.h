#pragma once

// The message helpers of the owning application's half: the argument of a Jump List item that starts
// the relay, the argument of one that starts the application itself, and, on Windows, the relay's
// message in a window procedure and the window's message filter. Every function is noexcept; failure
// is a value. <jumptask/owner.h> includes this header and the rest of the owner's half.
//
// This header defines no macro and includes <windows.h> as the includer has configured it
// (WIN32_LEAN_AND_MEAN, NOMINMAX and the like stay the includer's choice).

#include "jumptask/protocol.h"
#include "jumptask/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#ifdef _WIN32
#include "jumptask/result.h"

#include <windows.h>
#endif

namespace jumptask {

// An argument text, U+0000-terminated. It fits in a fixed record: the longest is the jump-task
// argument, with the marker, ten decimal digits, the separator, eight hexadecimal digits and the U+0000.
struct JumpTaskArgument {
    CodeUnit units[32] = {};
    std::size_t length = 0;
};

TextView View(const JumpTaskArgument& argument) noexcept;

// The argument that makes the relay deliver `taskNumber` to the window whose handle is
// `windowHandle`, "-JMPTASK:<task>$<window>": the task in decimal, the handle's low 32 bits
// (TargetWindowOf) in upper-case hexadecimal without leading zeros. Nothing for the task number
// 4294967295, which the relay never delivers, for a handle whose low 32 bits are 0, which names no
// window, and for the platform's pseudo-handles (IsPseudoWindow), to which the relay would broadcast
// or send in vain.
std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, std::uint64_t windowHandle) noexcept;

// The task number of an argument exactly as FormatJumpTaskArgument writes it; nothing for any other
// text (the relay itself reads more forms: this reads back what this library published).
std::optional<std::uint32_t> ReadFormattedJumpTaskArgument(TextView argument) noexcept;

// The argument with which a Jump List item starts the application itself (the application form of
// the list): "--jump-task=<task in decimal>", such as "--jump-task=7". Nothing for 4294967295.
inline constexpr TextView startupArgumentPrefix = u"--jump-task=";
std::optional<JumpTaskArgument> FormatStartupArgument(std::uint32_t taskNumber) noexcept;

// The task number of a startup argument exactly as FormatStartupArgument writes it: the prefix, then
// "0" or a decimal number of one to ten digits without a leading zero, at most 4294967294, and nothing
// after it. Nothing for any other text: no sign, no blanks, no hexadecimal, nothing out of range.
std::optional<std::uint32_t> ReadStartupArgument(TextView argument) noexcept;

#ifdef _WIN32

// The number of the registered message "OLBA.JMPTASK", which the relay sends as WM_COPYDATA's wParam.
// Registered on first use; the same number for every call in the process, 0 if registration failed.
UINT JumpTaskMessage() noexcept;

// The argument for a Jump List item that starts the relay to deliver `taskNumber` to `window`.
std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, HWND window) noexcept;

// The argument text as the shell's wide-character functions take it (IShellLinkW::SetArguments).
const wchar_t* WideText(const JumpTaskArgument& argument) noexcept;

// For a window procedure: the task number when the message is the relay's WM_COPYDATA (wParam the
// relay message number, a record with no data block and a dwData within 32 bits), otherwise nothing,
// so that every other WM_COPYDATA is passed on untouched. The no-task sentinel 4294967295, which the
// relay never sends, gives nothing too.
std::optional<std::uint32_t> ReadJumpTask(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// For an elevated (administrator) application: lets WM_COPYDATA through `window`'s message filter
// (ChangeWindowMessageFilterEx, MSGFLT_ALLOW), so that the relay, which runs at the user's normal
// integrity level, can reach it. Without this the platform drops the relay's message without a word.
// Harmless when the application is not elevated. The receiver object does this for its own window.
// Fails at allowMessages with HRESULT_FROM_WIN32 of the platform's error.
Failure AllowJumpTaskMessages(HWND window) noexcept;

// For a message loop: whether DispatchMessageW would call a procedure that the message itself names
// rather than a window's: a WM_TIMER (or the system's WM_SYSTIMER, 0x0118) whose lParam is not 0.
// Under Wine DispatchMessageW calls that procedure whoever posted the message, and any program of the
// user can post one to any window, naming ExitProcess, say. A loop on a thread that sets no timer
// procedure of its own passes such a message over rather than dispatch it; the receiver's loops do.
bool NamesTimerProcedure(const MSG& message) noexcept;

#endif

} // namespace jumptask
