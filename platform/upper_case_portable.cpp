#include "upper_case.h"

namespace jumptask {

void PlatformUpperCase(CodeUnit* units, std::size_t count) noexcept {
    UpperCaseAscii(units, count);
}

} // namespace jumptask
