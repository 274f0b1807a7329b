#include "relay.h"

#include "decode/command_line.h"
#include "jumptask/protocol.h"
#include "jumptask/sys/send.h"
#include "platform/upper_case.h"

#include <cstdint>
#include <optional>

namespace jumptask {
namespace {

// The relay has no C runtime: the argument's storage comes from the process heap.
CodeUnit* HeapUnits(std::size_t count) noexcept {
    return static_cast<CodeUnit*>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(CodeUnit)));
}

void ReleaseHeapUnits(CodeUnit* units) noexcept {
    HeapFree(GetProcessHeap(), 0, units);
}

void Relay() noexcept {
    // First on every run, whatever the command line holds; a failed registration (0) is sent as it is.
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit)); // the same 16-bit code unit on Windows
    const UINT relayMessage = RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(relayMessageName));

    // The command line is read where it lies.
    const ArgumentText argument =
        GetArgument(reinterpret_cast<const CodeUnit*>(GetCommandLineW()), 1, {HeapUnits, ReleaseHeapUnits});

    const std::optional<JumpTaskRequest> request = DecodeJumpTask(View(argument), PlatformUpperCase);
    if (request) {
        RelayJumpTask(*request, relayMessage);
    }
}

} // namespace

void RelayJumpTask(const JumpTaskRequest& request, UINT relayMessage) noexcept {
    const auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(TargetWindowOf(request.windowHandle)));
    // The shell let the relay come forward, not the receiver: the send passes that right on, so that a
    // task such as "open a window" can bring the owner's window to the front. SMTO_BLOCK alone: the
    // time-out holds for a thread that is busy but not hung too. The outcome is not examined.
    SendJumpTask(window, relayMessage, request.taskNumber, SMTO_BLOCK, relayTimeoutMilliseconds);
}

void RunRelay() noexcept {
    Relay();
    ExitProcess(0);
}

} // namespace jumptask
