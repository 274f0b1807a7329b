#pragma once

// What jumptask-explain sees of the window a task names, now: platform-free, so that the report and
// its tests do not need the platform. The Windows build looks (InspectWindow, live_window_windows.cpp);
// the host build cannot, and says so.

#include "jumptask/protocol.h"

#include <cstdint>
#include <optional>
#include <string>

namespace jumptask {

// How long the look waits for the window's thread each time it asks it something: ample for a thread
// that runs its message loop, and little for the user to wait when it does not. A thread that does not
// answer within it may still answer the relay, which waits relayTimeoutMilliseconds (protocol.h).
inline constexpr std::uint32_t windowAnswerMilliseconds = 500;

enum class WindowKind { topLevel, messageOnly, child };

struct WindowCheck {
    bool looked = false; // false: this build cannot look at windows
    bool exists = false;
    // Set when the window exists.
    std::uint32_t processId = 0;
    std::u16string executable; // the file name of its process's program; empty when it cannot be read
    std::u16string className;
    WindowKind kind = WindowKind::topLevel;
    // false: its thread did not answer within windowAnswerMilliseconds; none when it was not asked, or
    // the platform did not let the explainer ask.
    std::optional<bool> answers;
    // A receiver of the owner's library answers the receiver query (protocol.h): how many tasks it has
    // taken and not yet handed to the application, and how long the oldest of them has waited. None for
    // a window that is no such receiver, and for one that was not asked (it did not answer).
    std::optional<std::uint32_t> waitingTasks;
    std::optional<std::uint32_t> oldestWaitMilliseconds;
    // How that receiver hands its tasks to the application (ReceiverQuery::delivery): by callbacks from
    // the application thread's message loop, or through a queue the application takes from. None when
    // it does not say (a receiver of an earlier version answers 0) or was not asked.
    std::optional<Delivery> delivery;
    // Mandatory integrity levels (the last sub-authority of the token's integrity SID: see
    // IntegrityLevelOf) of the window's process and of the explainer; none where they cannot be read.
    std::optional<std::uint32_t> integrity;
    std::optional<std::uint32_t> explainerIntegrity;
};

// Looks at the window with this handle value, now.
using WindowInspector = WindowCheck (*)(std::uint32_t window);

// The host build's inspector: it does not look.
inline WindowCheck NoWindowInspection(std::uint32_t) {
    return {};
}

// The cause a check points at, in the order they are weighed.
enum class WindowFinding {
    notLooked,
    noSuchWindow,       // the application that published the task is not running
    hung,               // the window's thread does not answer
    stalledApplication, // the receiver answers, but its tasks have waited stalledApplicationMilliseconds or more
                        // for the application (its message loop, or a take from its queue: `delivery`)
    elevated,           // above the explainer's integrity level: the platform drops the relay's message
    reachable,
};

WindowFinding FindingOf(const WindowCheck& check) noexcept;

// A named mandatory integrity level: SECURITY_MANDATORY_*_RID.
struct IntegrityLevel {
    std::uint32_t level;
    const char* name;
};

// The named level at or below `level`, the way the platform ranks them: 0x0000 untrusted, 0x1000 low,
// 0x2000 medium, 0x2100 medium plus, 0x3000 high, 0x4000 system, 0x5000 and above protected process.
// A level between two names (0x2010) is of the lower one.
IntegrityLevel IntegrityLevelOf(std::uint32_t level) noexcept;

} // namespace jumptask
