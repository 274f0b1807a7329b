// The message helpers that need the platform: the registered message, the relay's WM_COPYDATA, the
// message filter, the timer procedures a loop must not dispatch.
#include "jumptask/message.h"

#include "failure.h"

namespace jumptask {

UINT JumpTaskMessage() noexcept {
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    static const UINT message = RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(relayMessageName));
    return message;
}

std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, HWND window) noexcept {
    return FormatJumpTaskArgument(taskNumber, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window)));
}

const wchar_t* WideText(const JumpTaskArgument& argument) noexcept {
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    return reinterpret_cast<const wchar_t*>(argument.units);
}

std::optional<std::uint32_t> ReadJumpTask(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message != WM_COPYDATA || wParam != JumpTaskMessage() || lParam == 0) {
        return std::nullopt;
    }
    const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (record->cbData != 0) {
        return std::nullopt;
    }
    // The relay is a 32-bit program: in a 64-bit owner, a dwData beyond 32 bits did not come from it.
    if constexpr (sizeof(record->dwData) > sizeof(std::uint32_t)) {
        if (record->dwData > 0xFFFF'FFFFu) {
            return std::nullopt;
        }
    }
    const auto taskNumber = static_cast<std::uint32_t>(record->dwData);
    if (taskNumber == noTaskSentinel) {
        return std::nullopt; // the relay never sends it: another sender's message
    }
    return taskNumber;
}

Failure AllowJumpTaskMessages(HWND window) noexcept {
    if (ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr) == FALSE) {
        return Fail(Step::allowMessages, HRESULT_FROM_WIN32(GetLastError()));
    }
    return {};
}

bool NamesTimerProcedure(const MSG& message) noexcept {
    constexpr UINT systemTimer = 0x0118; // WM_SYSTIMER, which the SDK headers do not name
    return (message.message == WM_TIMER || message.message == systemTimer) && message.lParam != 0;
}

} // namespace jumptask
