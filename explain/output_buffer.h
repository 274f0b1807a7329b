#pragma once

#include <cstdio>
#include <streambuf>

namespace jumptask {

// A stream buffer that writes to a C stream in blocks of 64 KiB, wherever the stream goes. The C
// runtime leaves standard output unbuffered when it is a console or NUL, and in text mode it writes a
// line at a time besides: a system call per piece of a report, minutes for a few megabytes on a Windows
// console. On Windows this writes the stream in binary mode and puts the CR before each LF itself, so
// that the lines still end in CR LF. Flush it (std::ostream::flush) before the end of the program.
class BlockOutput : public std::streambuf {
public:
    explicit BlockOutput(std::FILE* stream) noexcept;
    ~BlockOutput() override;
    BlockOutput(const BlockOutput&) = delete;
    BlockOutput& operator=(const BlockOutput&) = delete;

protected:
    int_type overflow(int_type next) override;
    int sync() override;

private:
    bool WriteBlock() noexcept;

    std::FILE* stream;
    char block[1 << 16];
    char translated[2 * sizeof block]; // the block as written: with a CR before each LF, on Windows
};

} // namespace jumptask
