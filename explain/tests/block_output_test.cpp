// The explainer's output in blocks, written to a real file and read back byte for byte: every
// character once and in order, however the writes meet the block's end, with and without the CR
// before each LF.
#include "explain/explain_command.h"
#include "explain/output_buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace jumptask {
namespace {

constexpr std::size_t block = BlockOutput::blockSize;

// What `write` puts through a BlockOutput with `lineEnds`, as the file holds it.
template <typename Write> std::string WrittenThrough(LineEnds lineEnds, Write write) {
    // A file of each test's own: ctest runs them side by side.
    const std::string name =
        std::string{"block-output-"} + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".out";
    std::FILE* file = std::fopen(name.c_str(), "w+b");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << name;
        return {};
    }
    {
        BlockOutput buffer{file, lineEnds};
        std::ostream output{&buffer};
        write(output);
        output.flush();
    }
    std::string written;
    std::rewind(file);
    char piece[4096];
    for (std::size_t read = std::fread(piece, 1, sizeof piece, file); read > 0;
         read = std::fread(piece, 1, sizeof piece, file)) {
        written.append(piece, read);
    }
    std::fclose(file);
    std::remove(name.c_str());
    return written;
}

std::string WithCrBeforeLf(const std::string& text) {
    std::string lines;
    for (const char character : text) {
        if (character == '\n') {
            lines += '\r';
        }
        lines += character;
    }
    return lines;
}

std::string Expected(const std::string& text, LineEnds lineEnds) {
    return lineEnds == LineEnds::crLf ? WithCrBeforeLf(text) : text;
}

// `size` characters in a period of 37, prime to the block's size, so that a character lost, doubled
// or moved at a block's end changes what follows it.
std::string Pattern(std::size_t size, std::size_t start = 0) {
    static constexpr char period[] = "0123456789abcdefghijklmnopqrstuvwxyz\n";
    std::string text;
    for (std::size_t index = start; index < start + size; ++index) {
        text += period[index % (sizeof period - 1)];
    }
    return text;
}

// A mismatch as the first place the two differ, not as two strings of megabytes.
void ExpectSameBytes(const std::string& written, const std::string& expected, const std::string& what) {
    if (written == expected) {
        return;
    }
    std::size_t at = 0;
    while (at < written.size() && at < expected.size() && written[at] == expected[at]) {
        ++at;
    }
    ADD_FAILURE() << what << ": " << written.size() << " bytes written, " << expected.size()
                  << " expected, the first difference at byte " << at;
}

struct SizesCase {
    const char* what;
    std::vector<std::size_t> writes; // the sizes of the writes, one after the other
    bool oneAtATime;                 // each character with its own put
};

TEST(BlockOutput, EveryCharacterArrivesOnceAndInOrderWhereverTheBlockFills) {
    const SizesCase cases[] = {
        {"one short of a block", {block - 1}, false},
        {"exactly a block", {block}, false},
        {"one more than a block", {block + 1}, false},
        {"a block short of one, then two single characters", {block - 1, 1, 1}, false},
        {"three whole blocks, written one by one", {block, block, block}, false},
        {"writes across the block's end", {1, block - 1, block, block + 1, 3}, false},
        {"ten blocks and a few characters at once", {10 * block + 7}, false},
        {"three blocks and a few, a character at a time", {3 * block + 5}, true},
    };
    for (const LineEnds lineEnds : {LineEnds::lf, LineEnds::crLf}) {
        for (const SizesCase& row : cases) {
            std::string text;
            const std::string written = WrittenThrough(lineEnds, [&](std::ostream& output) {
                for (const std::size_t size : row.writes) {
                    const std::string piece = Pattern(size, text.size());
                    text += piece;
                    if (row.oneAtATime) {
                        for (const char character : piece) {
                            output.put(character);
                        }
                    } else {
                        output.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                    }
                }
            });
            ExpectSameBytes(written,
                            Expected(text, lineEnds),
                            std::string{row.what} + (lineEnds == LineEnds::crLf ? ", CR LF" : ", LF"));
        }
    }
}

// A block of nothing but line ends: twice its size once translated, and no byte of it lost.
TEST(BlockOutput, ABlockOfLineEndsIsTranslatedWhole) {
    const std::string lines(2 * block + 1, '\n');
    ExpectSameBytes(
        WrittenThrough(LineEnds::crLf, [&](std::ostream& output) { output << lines; }), WithCrBeforeLf(lines), "CR LF");
    ExpectSameBytes(WrittenThrough(LineEnds::lf, [&](std::ostream& output) { output << lines; }), lines, "LF");
}

// Linux writes the lines as they are; the Windows build ends them in CR LF.
TEST(BlockOutput, LinesEndAsThePlatformEndsThem) {
    const std::string written =
        WrittenThrough(platformLineEnds, [](std::ostream& output) { output << "a\nb\n"
                                                                           << Pattern(block + 1); });
#ifdef _WIN32
    EXPECT_EQ(platformLineEnds, LineEnds::crLf);
    ExpectSameBytes(written, WithCrBeforeLf("a\nb\n" + Pattern(block + 1)), "the platform's line ends");
#else
    EXPECT_EQ(platformLineEnds, LineEnds::lf);
    EXPECT_EQ(written.find('\r'), std::string::npos) << "a CR in the output";
    ExpectSameBytes(written, "a\nb\n" + Pattern(block + 1), "the platform's line ends");
#endif
}

// The explainer's own reports, thousands of them over many blocks: the same bytes as a string
// stream gets, in both forms.
TEST(BlockOutput, ManyReportsArriveByteForByte) {
    std::string input;
    for (int line = 0; line < 5000; ++line) {
        switch (line % 4) {
        case 0:
            input += "-JMPTASK:" + std::to_string(line) + "$" + std::to_string(line * 7 + 1) + "\n";
            break;
        case 1:
            input += "-jmptask:" + std::to_string(line) + "x$1A4\n";
            break;
        case 2:
            input += "no marker " + std::string(static_cast<std::size_t>(line % 97), 'y') + "\n";
            break;
        default:
            input += "-JMPTASK:7$FFFF\n";
            break;
        }
    }
    for (const bool json : {false, true}) {
        std::vector<std::u16string> arguments{u"--stdin"};
        if (json) {
            arguments.emplace_back(u"--json");
        }
        std::istringstream expectedInput{input};
        std::ostringstream expected;
        std::ostringstream errors;
        RunExplain(arguments, expectedInput, expected, errors, UpperCaseAscii);
        ASSERT_GT(expected.str().size(), 4 * block) << "too few blocks to show anything";
        for (const LineEnds lineEnds : {LineEnds::lf, LineEnds::crLf}) {
            const std::string written = WrittenThrough(lineEnds, [&](std::ostream& output) {
                std::istringstream in{input};
                std::ostringstream ignored;
                RunExplain(arguments, in, output, ignored, UpperCaseAscii);
            });
            ExpectSameBytes(written,
                            Expected(expected.str(), lineEnds),
                            std::string{json ? "JSON" : "readable"} +
                                (lineEnds == LineEnds::crLf ? ", CR LF" : ", LF"));
        }
    }
}

} // namespace
} // namespace jumptask
