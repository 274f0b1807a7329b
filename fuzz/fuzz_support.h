#pragma once

#include "jumptask/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace jumptask::fuzz {

// Stops the run at the first broken property, so that the fuzzer keeps the input.
inline void Check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// The input as code units. The first byte picks the reading: odd, one code unit per byte, so that the
// fuzzer reaches ASCII texts quickly; even, two bytes per code unit, little-endian, for all 65536 units.
inline std::u16string UnitsFromBytes(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    if (size == 0) {
        return units;
    }
    if (data[0] % 2 == 1) {
        for (std::size_t i = 1; i < size; ++i) {
            units += static_cast<char16_t>(data[i]);
        }
    } else {
        for (std::size_t i = 1; i + 1 < size; i += 2) {
            units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        }
    }
    return units;
}

} // namespace jumptask::fuzz
