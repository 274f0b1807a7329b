#pragma once

#include "jumptask/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace jumptask {

// Where argument texts get their code units. `allocate` gives room for `count` code units, or null
// when none can be had; `release` gives back what `allocate` gave. Plain function pointers, so that
// the relay, which has no C runtime, can take its storage from the process heap.
struct ArgumentStorage {
    CodeUnit* (*allocate)(std::size_t count) noexcept = nullptr;
    void (*release)(CodeUnit* units) noexcept = nullptr;
};

// The C runtime's malloc and free: the storage of every program but the relay. Defined here, inline,
// so that a program that never asks for it carries no reference to malloc.
inline ArgumentStorage MallocStorage() noexcept {
    return {[](std::size_t count) noexcept { return static_cast<CodeUnit*>(std::malloc(count * sizeof(CodeUnit))); },
            [](CodeUnit* units) noexcept {
                std::free(units);
            }};
}

struct ReleaseUnits {
    void (*release)(CodeUnit* units) noexcept = nullptr;
    void operator()(CodeUnit* units) const noexcept { release(units); }
};

// One argument taken out of a command line, made at its exact length. It never holds a quote or a
// U+0000; it holds delimiters only where the command line had them inside quotes.
struct ArgumentText {
    std::unique_ptr<CodeUnit[], ReleaseUnits> units;
    std::size_t length = 0;
};

TextView View(const ArgumentText& argument) noexcept;

struct ArgumentScan {
    ArgumentText text;
    // Rests on the code unit that ended the argument: a delimiter (code units 1 to 32: the control
    // characters and the space) or the final U+0000.
    std::size_t position = 0;
};

// Scans one argument of the U+0000-terminated `commandLine` from `position`, which lies at or before
// the terminating U+0000. The line is read in place and never changed. An empty text means the end
// of the line was reached. When `storage` cannot give room for the argument, its text reads as
// empty (absent), and the position still moves past it.
ArgumentScan
NextArgument(const CodeUnit* commandLine, std::size_t position, ArgumentStorage storage = MallocStorage()) noexcept;

// Argument `index` of the command line, where 0 is the program name; the empty text when there is
// no such argument, for a negative index too, and when `storage` cannot give room for it.
ArgumentText
GetArgument(const CodeUnit* commandLine, std::int32_t index, ArgumentStorage storage = MallocStorage()) noexcept;

} // namespace jumptask
