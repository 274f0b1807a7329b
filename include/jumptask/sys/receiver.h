#pragma once

// For tests and embedders, not for applications: a receiver whose publications get the shell's objects
// from ShellServices (<jumptask/sys/shell.h>), whose clock a test may move on, and whose bound on a
// publication at closing a test may shorten. What this header declares may change in any release.

#include "jumptask/receiver.h"
#include "jumptask/sys/shell.h"

#include <windows.h>

#include <cstdint>

namespace jumptask {

struct ReceiverSeams {
    ShellServices services;
    // The milliseconds by which the queue measures how long an item waits (GetTickCount64 when null):
    // a test moves it on to see a stall at once.
    ULONGLONG (*clock)() noexcept = nullptr;
    // How long closing and the end of the session wait for a publication in progress; 0:
    // publicationWaitMilliseconds.
    std::uint32_t publicationWaitMilliseconds = 0;
};

// A JumpTaskReceiver made with seams (copied).
class ReceiverWithServices : public JumpTaskReceiver {
public:
    ReceiverWithServices(const ReceiverOptions& options, const ReceiverSeams& seams) noexcept
        : JumpTaskReceiver{options, seams} {}
    ReceiverWithServices(const ReceiverOptions& options, const ShellServices& services) noexcept
        : JumpTaskReceiver{options, ReceiverSeams{.services = services}} {}
};

} // namespace jumptask
