#pragma once

// A second start's record (<jumptask/protocol.h>, SecondStartHeader): written by the start, read by
// the receiver, which trusts nothing of it. Platform-free, private to the owner's library.

#include "jumptask/protocol.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace jumptask {

// A start's command line, working directory and the application's bytes, as the receiver keeps them,
// and the process the start says it is.
struct SecondStartRecord {
    std::vector<std::u16string> arguments;
    std::u16string workingDirectory;
    std::vector<std::byte> data;
    std::uint32_t process = 0;
};

// The record's bytes; nothing when there are no arguments (argument 0 is the program), a text holds a
// U+0000 (an argument or the directory would be cut), the texts are longer than longestSecondStartText,
// the data longer than longestSecondStartData, or there is no memory for it.
std::optional<std::vector<std::byte>> WriteSecondStartRecord(std::span<const TextView> arguments,
                                                             TextView workingDirectory,
                                                             std::span<const std::byte> data,
                                                             std::uint32_t process) noexcept;

// The record in `size` bytes at `bytes`, read no further than them; nothing for anything but exactly
// what WriteSecondStartRecord writes: fewer bytes than the header, a version other than
// secondStartVersion, lengths whose sum is not what follows the header, an odd length of text, texts
// or data over their bounds, no arguments, arguments whose U+0000s are not `argumentCount` or do not
// end them, a U+0000 in the directory. Nothing too when there is no memory for it.
std::optional<SecondStartRecord> ReadSecondStartRecord(const void* bytes, std::size_t size) noexcept;

} // namespace jumptask
