#pragma once

#include "jumptask/text.h"

#include <cstdint>

namespace jumptask {

struct Int64Conversion {
    std::int64_t value = 0;
    // 0 when the whole text was accepted, otherwise the 1-based position where the conversion stopped,
    // from 1 to the text's length + 1. Never negative.
    std::int32_t errorPosition = 0;
};

// Converts a text to a signed 64-bit integer, by code unit alone (no locale, no other scripts' digits).
//
// Grammar: blanks, an optional sign, an optional prefix, digits, and the end.
//   - Blanks: U+0020 only. A tab or any other white space is not skipped and stops the conversion.
//   - Sign: one "-" (which negates) or "+".
//   - Prefix: "$", "x", "X", "0x" or "0X" makes the digits hexadecimal (0-9, A-F, a-f); without one
//     they are decimal (0-9). Only one prefix, straight after the sign; digits straight after it.
//   - End: the end of the view, or the first U+0000 in it; nothing after that is looked at.
// Every step wraps modulo 2^64 and the 64-bit pattern is read as signed.
//
// Overflow:
//   - Decimal stops at the first digit that takes the value past the 64-bit range, and that digit's
//     position is the error. After 922337203685477580 the digit is still taken and the value wraps
//     (9223372036854775808 gives INT64_MIN, position 19; -9223372036854775809 gives INT64_MAX,
//     position 20); after a larger value it is not (9999999999999999999 gives 999999999999999999,
//     position 19). -9223372036854775808 is accepted.
//   - Hexadecimal takes up to 16 significant digits (leading zeros are free) as a 64-bit pattern, so
//     $FFFFFFFFFFFFFFFF is -1 and -$FFFFFFFFFFFFFFFF is 1; a 17th significant digit is not taken and
//     is the error position.
//
// Errors: an empty text (value 0, position 1), a missing digit, or any other code unit where the
// grammar allows none; the value gathered so far comes with the position where it stopped. Texts
// longer than 2^31 - 2 code units are read only that far, so that every position fits.
Int64Conversion TextToInt64(TextView text) noexcept;

// The value of TextToInt64 when it accepted the whole text, otherwise `fallback`: a rejected text
// and a text that spells `fallback` cannot be told apart.
std::int64_t TextToInt64Def(TextView text, std::int64_t fallback) noexcept;

} // namespace jumptask
