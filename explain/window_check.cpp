#include "window_check.h"

namespace jumptask {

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
    // The relay runs at the level of the shell that starts it, the user's, which is the explainer's
    // when the user runs it.
    if (check.integrity && check.explainerIntegrity && *check.integrity > *check.explainerIntegrity) {
        return WindowFinding::elevated;
    }
    return WindowFinding::reachable;
}

} // namespace jumptask
