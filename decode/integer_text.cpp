#include "integer_text.h"

#include <cstddef>
#include <limits>

namespace jumptask {
namespace {

constexpr std::uint64_t hexadecimalLimit = 0x0FFF'FFFF'FFFF'FFFFu; // takes one more digit within 64 bits
constexpr std::uint64_t decimalLimit = 922'337'203'685'477'580u;   // (2^63 - 1) / 10

// The digit's worth in `base`, or -1 when the code unit is no digit of it.
int DigitValue(CodeUnit unit, unsigned base) noexcept {
    const unsigned decimal = static_cast<unsigned>(unit) - u'0';
    if (decimal < 10) {
        return static_cast<int>(decimal);
    }
    // Setting bit 5 turns A-F into a-f and no other code unit into a-f.
    const unsigned letter = (static_cast<unsigned>(unit) | 0x20u) - u'a';
    if (base == 16 && letter < 6) {
        return static_cast<int>(letter) + 10;
    }
    return -1;
}

} // namespace

Int64Conversion TextToInt64(TextView text) noexcept {
    // Positions must fit the 32-bit error position. A U+0000 needs no search: it reads as the end,
    // and every step stops there, so nothing after it is looked at.
    constexpr std::size_t longest = std::numeric_limits<std::int32_t>::max() - 1;
    const std::size_t length = text.size() < longest ? text.size() : longest;
    // The code unit at a 1-based position; 0 stands for the end.
    const auto at = [&](std::size_t place) noexcept -> CodeUnit {
        return place <= length ? text[place - 1] : u'\0';
    };

    std::size_t position = 1;
    while (at(position) == u' ') {
        ++position;
    }

    bool negative = false;
    if (at(position) == u'-') {
        negative = true;
        ++position;
    } else if (at(position) == u'+') {
        ++position;
    }

    unsigned base = 10;
    if (at(position) == u'$' || at(position) == u'x' || at(position) == u'X') {
        base = 16;
        position += 1;
    } else if (at(position) == u'0' && (at(position + 1) == u'x' || at(position + 1) == u'X')) {
        base = 16;
        position += 2;
    }
    const std::uint64_t limit = base == 16 ? hexadecimalLimit : decimalLimit;

    // Unsigned, so that every step wraps modulo 2^64 as the format requires.
    std::uint64_t value = 0;
    bool digitSeen = false;
    for (int digit = DigitValue(at(position), base); digit >= 0; digit = DigitValue(at(position), base)) {
        // Both limits lie below 2^63, so this also stops on a value whose signed reading is negative.
        if (value > limit) {
            break;
        }
        value = value * base + static_cast<unsigned>(digit);
        ++position;
        digitSeen = true;
    }
    if (negative) {
        value = 0u - value;
    }
    const auto signedValue = static_cast<std::int64_t>(value);

    // A decimal number whose sign came out wrong overflowed on its last digit: report that digit.
    if (base == 10 && signedValue != 0 && (signedValue < 0) != negative) {
        --position;
    }

    const bool accepted = digitSeen && at(position) == u'\0';
    return {signedValue, accepted ? 0 : static_cast<std::int32_t>(position)};
}

std::int64_t TextToInt64Def(TextView text, std::int64_t fallback) noexcept {
    const Int64Conversion conversion = TextToInt64(text);
    return conversion.errorPosition == 0 ? conversion.value : fallback;
}

} // namespace jumptask
