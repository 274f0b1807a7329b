#pragma once

// A start of the application in C, shared by jumptask_hand_over_startup and jumptask_start_application.
// Private to the DLL.

#include "c_layer.h"

namespace jumptask::c_layer {

// The C++ options of `options` (optional: none gives the defaults), checked as jumptask_hand_over_startup
// checks them: JUMPTASK_OK, or the refusal, written to `error`. The texts stay the caller's.
jumptask_result
StartupOptionsOf(const jumptask_startup_options* options, StartupOptions& cpp, jumptask_error* error) noexcept;

// How the start went into the caller's record, but for its mark (left as it is: the caller decides who
// holds it).
void GiveStartup(const StartupResult& result, jumptask_startup& startup) noexcept;

} // namespace jumptask::c_layer
