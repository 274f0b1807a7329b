#pragma once

#include "jumptask/text.h"

#include <cstddef>

namespace jumptask {

// Upper-cases the way the platform does for the marker test: CharUpperBuffW on Windows,
// a-z to A-Z elsewhere. One code unit for one, in place.
void PlatformUpperCase(CodeUnit* units, std::size_t count) noexcept;

} // namespace jumptask
