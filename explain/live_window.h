#pragma once

// The Windows build's look at a window: InspectWindow for RunExplain.

#include "window_check.h"

namespace jumptask {

// Whether a window with this handle exists now; its process (id and program), class, kind, whether
// its thread answers (IsHungAppWindow, which cannot hang the explainer) and the integrity levels of
// its process and of the explainer. A part that cannot be read is left unknown.
WindowCheck InspectWindow(std::uint32_t window);

} // namespace jumptask
