#pragma once

// The Windows build's look at a window: InspectWindow for RunExplain.

#include "window_check.h"

namespace jumptask {

// Whether a window with this handle exists now; its process (id and program), class, kind, whether
// its thread answers (WM_NULL, waiting at most windowAnswerMilliseconds), what it says as a receiver
// of the owner's library (the receiver query, the same wait for each question) and the integrity
// levels of its process and of the explainer. A part that cannot be read is left unknown. It takes
// at most five times windowAnswerMilliseconds, however the window's thread behaves.
WindowCheck InspectWindow(std::uint32_t window);

} // namespace jumptask

#include "file_type_check.h"

namespace jumptask {

// The registration of `extension` in HKEY_CLASSES_ROOT, now (file_type_windows.cpp).
FileTypeCheck ReadFileType(const std::u16string& extension);

} // namespace jumptask
