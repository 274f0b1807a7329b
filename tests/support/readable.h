#pragma once

#include "jumptask/text.h"

#include <cstdio>
#include <string>

namespace jumptask::testing {

// The text as printable ASCII: other code units as \uXXXX, so that failures show controls and surrogates.
inline std::string Readable(TextView text) {
    std::string readable;
    for (const CodeUnit unit : text) {
        if (unit >= 0x20 && unit < 0x7F && unit != u'\\') {
            readable += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            readable += escape;
        }
    }
    return readable;
}

} // namespace jumptask::testing
