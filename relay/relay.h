#pragma once

#include "decode/jump_task.h"

#include <windows.h>

namespace jumptask {

// Sends `request`'s window (its TargetWindowOf) the WM_COPYDATA that carries the task number:
// wParam `relayMessage`, a record with dwData the task number, cbData 0 and lpData null, SMTO_BLOCK,
// relayTimeoutMilliseconds (SendJumpTask, <jumptask/sys/send.h>), having passed the right to come
// forward on to the window's process. Returns when the receiver has answered, the time-out has passed
// or the send has failed; the outcome is not examined.
void RelayJumpTask(const JumpTaskRequest& request, UINT relayMessage) noexcept;

// The whole run: register the name, decode argument 1, send, and end the process with status 0.
[[noreturn]] void RunRelay() noexcept;

} // namespace jumptask
