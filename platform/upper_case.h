#pragma once

#include "decode/jump_task.h"

namespace jumptask {

// Upper-cases the way the platform does for the marker test: CharUpperBuffW on Windows,
// a-z to A-Z elsewhere.
void PlatformUpperCase(CodeUnit* units, std::size_t count) noexcept;

} // namespace jumptask
