#pragma once

#include "jumptask/text.h"

#include <cstdint>

namespace jumptask {

struct Int64Conversion {
    std::int64_t value = 0;
    // 0 when the whole text was accepted, otherwise the 1-based position where the conversion stopped.
    std::int32_t errorPosition = 0;
};

// Decimal, or hexadecimal after "$", "x", "X", "0x" or "0X"; leading blanks and one optional sign.
// A U+0000 code unit ends the text. Every text has a result; on error the value gathered so far
// comes with the error position.
Int64Conversion TextToInt64(TextView text) noexcept;

// The value of TextToInt64 when it accepted the whole text, otherwise `fallback`.
std::int64_t TextToInt64Def(TextView text, std::int64_t fallback) noexcept;

} // namespace jumptask
