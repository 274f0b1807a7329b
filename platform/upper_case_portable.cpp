/*
 * Hands the decoder's own UpperCaseAscii to callers under the platform-neutral name.
 */
#include "upper_case.h"

#include "decode/jump_task.h"

namespace jumptask {

void PlatformUpperCase(CodeUnit* units, std::size_t count) noexcept {
    UpperCaseAscii(units, count);
}

} // namespace jumptask
