#include "window_check.h"

#include "jumptask/protocol.h"

namespace jumptask {
namespace {

constexpr IntegrityLevel integrityLevels[] = {
    {0x0000u, "untrusted"},
    {0x1000u, "low"},
    {0x2000u, "medium"},
    {0x2100u, "medium plus"},
    {0x3000u, "high"},
    {0x4000u, "system"},
    {0x5000u, "protected process"},
};

} // namespace

WindowFinding FindingOf(const WindowCheck& check) noexcept {
    if (!check.looked) {
        return WindowFinding::notLooked;
    }
    if (!check.exists) {
        return WindowFinding::noSuchWindow;
    }
    if (check.answers == false) {
        return WindowFinding::hung;
    }
    // A task the receiver took waits for the application's thread to run its message loop: after this
    // long, that thread has stopped running it.
    if (check.waitingTasks.value_or(0) > 0 && check.oldestWaitMilliseconds &&
        *check.oldestWaitMilliseconds >= stalledApplicationMilliseconds) {
        return WindowFinding::stalledApplication;
    }
    // The relay runs at the level of the shell that starts it, the user's, which is the explainer's
    // when the user runs it.
    if (check.integrity && check.explainerIntegrity && *check.integrity > *check.explainerIntegrity) {
        return WindowFinding::elevated;
    }
    return WindowFinding::reachable;
}

IntegrityLevel IntegrityLevelOf(std::uint32_t level) noexcept {
    IntegrityLevel named = integrityLevels[0];
    for (const IntegrityLevel& candidate : integrityLevels) {
        if (candidate.level <= level) {
            named = candidate;
        }
    }
    return named;
}

} // namespace jumptask
