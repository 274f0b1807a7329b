#pragma once

#include "explanation.h"

#include <string>

namespace jumptask {

// One JSON object on one line, without the line end.
std::string JsonReport(const Explanation& explanation);

// A few lines for a person, each ending in a line end.
std::string ReadableReport(const Explanation& explanation);

} // namespace jumptask
