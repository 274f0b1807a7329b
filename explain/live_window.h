#pragma once

// The Windows build's look at a window: InspectWindow for RunExplain.

#include "window_check.h"

namespace jumptask {

// Whether a window with this handle exists now; its process (id and program), class, kind, whether
// its thread answers (WM_NULL, waiting at most windowAnswerMilliseconds), what it says as a receiver
// of the owner's library (the receiver query, the same wait for each question) and the integrity
// levels of its process and of the explainer. A part that cannot be read is left unknown. It takes
// at most four times windowAnswerMilliseconds, however the window's thread behaves.
WindowCheck InspectWindow(std::uint32_t window);

} // namespace jumptask

#include "file_type_check.h"

namespace jumptask {

// The registration of `extension` as CheckFileType (<jumptask/file_types.h>) reads and weighs it, now
// (file_type_windows.cpp). What a registry error kept from being read counts as missing.
std::optional<FileTypeLook> LookAtFileType(const std::u16string& extension,
                                           const std::u16string& appUserModelId,
                                           const std::u16string& application);

} // namespace jumptask
