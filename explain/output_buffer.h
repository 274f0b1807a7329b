#pragma once

#include <cstddef>
#include <cstdio>
#include <streambuf>

namespace jumptask {

// How the lines of the output end: as written (LF), or with a CR put before each LF.
enum class LineEnds { lf, crLf };
#ifdef _WIN32
inline constexpr LineEnds platformLineEnds = LineEnds::crLf;
#else
inline constexpr LineEnds platformLineEnds = LineEnds::lf;
#endif

// A stream buffer that writes to a C stream in blocks of 64 KiB, wherever the stream goes. The C
// runtime leaves standard output unbuffered when it is a console or NUL, and in text mode it writes a
// line at a time besides: a system call per piece of a report, minutes for a few megabytes on a Windows
// console. On Windows this writes the stream in binary mode and, with LineEnds::crLf (the platform's
// default), puts the CR before each LF itself, so that the lines still end in CR LF. Every character
// written arrives once and in order. Flush it (std::ostream::flush) before the end of the program.
class BlockOutput : public std::streambuf {
public:
    static constexpr std::size_t blockSize = std::size_t{1} << 16;

    explicit BlockOutput(std::FILE* stream, LineEnds lineEnds = platformLineEnds) noexcept;
    ~BlockOutput() override;
    BlockOutput(const BlockOutput&) = delete;
    BlockOutput& operator=(const BlockOutput&) = delete;

protected:
    int_type overflow(int_type next) override;
    int sync() override;

private:
    bool WriteBlock() noexcept;

    std::FILE* stream;
    bool crBeforeLf;
    char block[blockSize];
    char translated[2 * blockSize]; // the block as written: with a CR before each LF, for LineEnds::crLf
};

} // namespace jumptask
