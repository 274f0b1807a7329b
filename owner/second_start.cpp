// A second start's record, written and read. The reader takes the sender for an adversary: every
// length is checked against the bytes given before a byte past the header is read.
#include "second_start.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace jumptask {
namespace {

// Turns a start's arguments, working directory and data into one flat block of bytes and back. The
// block is the header, the arguments each ended by a U+0000, the directory without one, then the
// data, with the header giving the byte length of each part. Write refuses what Read would not
// accept, so the two must change together. The public functions wrap them and turn a lack of
// memory into an empty result.
constexpr std::size_t headerSize = sizeof(SecondStartHeader);

void Append(std::vector<std::byte>& record, const void* bytes, std::size_t size) {
    const auto* first = static_cast<const std::byte*>(bytes);
    record.insert(record.end(), first, first + size);
}

std::optional<std::vector<std::byte>> Write(std::span<const TextView> arguments,
                                            TextView workingDirectory,
                                            std::span<const std::byte> data,
                                            std::uint32_t process) {
    if (arguments.empty()) {
        return std::nullopt;
    }
    SecondStartHeader header;
    header.process = process;
    std::size_t argumentUnits = 0;
    for (const TextView argument : arguments) {
        // The U+0000 is the separator in the record, so one inside an argument would be read back
        // as two arguments.
        if (argument.find(u'\0') != TextView::npos) {
            return std::nullopt;
        }
        // The extra unit is the ending U+0000: arguments of 3 and 5 units count 4 + 6 = 10 units,
        // which are 20 bytes.
        argumentUnits += argument.size() + 1;
    }
    // The text bound is in bytes and the sum in code units, hence the halving. These bounds are
    // tested before the casts below narrow the sizes to the header's 32-bit fields.
    if (workingDirectory.find(u'\0') != TextView::npos || data.size() > longestSecondStartData ||
        arguments.size() > longestSecondStartText ||
        argumentUnits + workingDirectory.size() > longestSecondStartText / 2) {
        return std::nullopt;
    }
    header.argumentCount = static_cast<std::uint32_t>(arguments.size());
    header.argumentBytes = static_cast<std::uint32_t>(argumentUnits * sizeof(CodeUnit));
    header.directoryBytes = static_cast<std::uint32_t>(workingDirectory.size() * sizeof(CodeUnit));
    header.dataBytes = static_cast<std::uint32_t>(data.size());
    std::vector<std::byte> record;
    record.reserve(headerSize + header.argumentBytes + header.directoryBytes + header.dataBytes);
    Append(record, &header, headerSize);
    constexpr CodeUnit end = u'\0';
    for (const TextView argument : arguments) {
        Append(record, argument.data(), argument.size() * sizeof(CodeUnit));
        Append(record, &end, sizeof end);
    }
    Append(record, workingDirectory.data(), header.directoryBytes);
    Append(record, data.data(), data.size());
    return record;
}

// The text of `size` bytes at `bytes` (even, checked), copied out: the data of a message need not be
// aligned for code units.
std::u16string TextAt(const std::byte* bytes, std::size_t size) {
    // The caller has checked that the size is even; an odd one would make the copy below a byte
    // longer than the string's units.
    std::u16string text(size / sizeof(CodeUnit), u'\0');
    std::memcpy(text.data(), bytes, size);
    return text;
}

// Works in three stages: the header is copied out, its lengths are matched with the size given,
// and only then are the texts read and their separators counted.
std::optional<SecondStartRecord> Read(const std::byte* bytes, std::size_t size) {
    if (bytes == nullptr || size < headerSize) {
        return std::nullopt;
    }
    SecondStartHeader header;
    std::memcpy(&header, bytes, headerSize);
    // Each length on its own first, so that their sum cannot wrap.
    if (header.version != secondStartVersion || header.argumentBytes % 2 != 0 || header.directoryBytes % 2 != 0 ||
        header.argumentBytes > longestSecondStartText || header.directoryBytes > longestSecondStartText ||
        header.argumentBytes + header.directoryBytes > longestSecondStartText ||
        header.dataBytes > longestSecondStartData ||
        size - headerSize != std::size_t{header.argumentBytes} + header.directoryBytes + header.dataBytes) {
        return std::nullopt;
    }
    const std::u16string arguments = TextAt(bytes + headerSize, header.argumentBytes);
    const std::u16string directory = TextAt(bytes + headerSize + header.argumentBytes, header.directoryBytes);
    // The order matters: a count of 0 is refused first, and an empty text then fails the
    // comparison of counts, so back() is not reached on an empty string.
    if (header.argumentCount == 0 ||
        static_cast<std::size_t>(std::count(arguments.begin(), arguments.end(), u'\0')) != header.argumentCount ||
        arguments.back() != u'\0' || directory.find(u'\0') != std::u16string::npos) {
        return std::nullopt;
    }
    SecondStartRecord record;
    record.arguments.reserve(header.argumentCount);
    // Splits at each U+0000. For the units a, 0, b, c, 0 the first round takes 0 to 1, the next
    // starts at 2 and ends at 4, and first becomes 5, the size, which ends the loop. Two
    // separators in a row give an empty argument.
    for (std::size_t first = 0; first < arguments.size();) {
        const std::size_t end = arguments.find(u'\0', first);
        record.arguments.emplace_back(arguments, first, end - first);
        first = end + 1;
    }
    record.workingDirectory = directory;
    const std::byte* data = bytes + headerSize + header.argumentBytes + header.directoryBytes;
    record.data.assign(data, data + header.dataBytes);
    record.process = header.process;
    return record;
}

} // namespace

std::optional<std::vector<std::byte>> WriteSecondStartRecord(std::span<const TextView> arguments,
                                                             TextView workingDirectory,
                                                             std::span<const std::byte> data,
                                                             std::uint32_t process) noexcept {
    try {
        return Write(arguments, workingDirectory, data, process);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<SecondStartRecord> ReadSecondStartRecord(const void* bytes, std::size_t size) noexcept {
    try {
        return Read(static_cast<const std::byte*>(bytes), size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace jumptask
