#include "relay.h"

#include "decode/command_line.h"
#include "platform/upper_case.h"

#include <cstdint>
#include <optional>

namespace jumptask {

void RelayJumpTask(const JumpTaskRequest& request, UINT relayMessage) noexcept {
    // Only the low 32 bits name the window; a 32-bit handle is all a 32-bit program can pass.
    const auto window = reinterpret_cast<HWND>(
        static_cast<std::uintptr_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(request.windowHandle))));

    // The shell let the relay come forward, not the receiver; pass that right on, so that a task such
    // as "open a window" can bring the owner's window to the front.
    DWORD receiverProcess = 0;
    if (GetWindowThreadProcessId(window, &receiverProcess) != 0) {
        AllowSetForegroundWindow(receiverProcess);
    }

    COPYDATASTRUCT record{};
    record.dwData = request.taskNumber;
    record.cbData = 0;
    record.lpData = nullptr;
    DWORD_PTR reply = 0;
    // wParam carries the relay message number where WM_COPYDATA usually carries the sender's window.
    SendMessageTimeoutW(window,
                        WM_COPYDATA,
                        static_cast<WPARAM>(relayMessage),
                        reinterpret_cast<LPARAM>(&record),
                        SMTO_BLOCK,
                        relayTimeoutMilliseconds,
                        &reply);
}

namespace {

void Relay() noexcept {
    // First on every run, whatever the command line holds; a failed registration (0) is sent as it is.
    const UINT relayMessage = RegisterWindowMessageW(relayMessageName);

    // wchar_t is the same 16-bit code unit on Windows: the command line is read where it lies.
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    const ArgumentText argument = GetArgument(reinterpret_cast<const CodeUnit*>(GetCommandLineW()), 1);

    const std::optional<JumpTaskRequest> request = DecodeJumpTask(View(argument), PlatformUpperCase);
    if (request) {
        RelayJumpTask(*request, relayMessage);
    }
}

} // namespace

void RunRelay() noexcept {
    Relay();
    ExitProcess(0);
}

} // namespace jumptask
