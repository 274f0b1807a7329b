#pragma once

#include "text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace jumptask {

struct FreeUnits {
    void operator()(CodeUnit* units) const noexcept { std::free(units); }
};

// One argument taken out of a command line, made at its exact length. It never holds a quote or a
// U+0000; it holds delimiters only where the command line had them inside quotes. Its storage comes
// from malloc, not from a container, so that the relay carries no exception machinery.
struct ArgumentText {
    std::unique_ptr<CodeUnit[], FreeUnits> units;
    std::size_t length = 0;
};

TextView View(const ArgumentText& argument) noexcept;

struct ArgumentScan {
    ArgumentText text;
    // Rests on the code unit that ended the argument: a delimiter (code units 1 to 32) or the final U+0000.
    std::size_t position = 0;
};

// Scans one argument of the U+0000-terminated `commandLine` from `position`, which lies at or before
// the terminating U+0000. The line is read in place and never changed. An empty text means the end
// of the line was reached.
ArgumentScan NextArgument(const CodeUnit* commandLine, std::size_t position) noexcept;

// Argument `index` of the command line, where 0 is the program name; the empty text when there is
// no such argument, for a negative index too.
ArgumentText GetArgument(const CodeUnit* commandLine, std::int32_t index) noexcept;

} // namespace jumptask
