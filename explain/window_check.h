#pragma once

// What jumptask-explain sees of the window a task names, now: platform-free, so that the report and
// its tests do not need the platform. The Windows build looks (InspectWindow, live_window_windows.cpp);
// the host build cannot, and says so.

#include <cstdint>
#include <optional>
#include <string>

namespace jumptask {

enum class WindowKind { topLevel, messageOnly, child };

struct WindowCheck {
    bool looked = false; // false: this build cannot look at windows
    bool exists = false;
    // Set when the window exists.
    std::uint32_t processId = 0;
    std::u16string executable; // the file name of its process's program; empty when it cannot be read
    std::u16string className;
    WindowKind kind = WindowKind::topLevel;
    std::optional<bool> answers; // false: its thread is hung (IsHungAppWindow)
    // Mandatory integrity levels (SECURITY_MANDATORY_*_RID: 0x1000 low, 0x2000 medium, 0x3000 high,
    // 0x4000 system) of the window's process and of the explainer; none where they cannot be read.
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
    noSuchWindow, // the application that published the task is not running
    hung,         // the window's thread does not answer
    elevated,     // above the explainer's integrity level: the platform drops the relay's message
    reachable,
};

WindowFinding FindingOf(const WindowCheck& check) noexcept;

} // namespace jumptask
