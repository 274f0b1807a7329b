// A second start's record: what a start writes, the receiver reads back whole; what it refuses to
// write; and every record a sender can make that is not one, refused.
#include "owner/second_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace jumptask {
namespace {

std::vector<std::byte> Bytes(std::string_view text) {
    std::vector<std::byte> bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

struct RoundTrip {
    const char* what;
    std::vector<std::u16string> arguments;
    std::u16string directory;
    std::vector<std::byte> data;
    std::uint32_t process = 0;
};

void PrintTo(const RoundTrip& row, std::ostream* out) {
    *out << row.what;
}

class SecondStartRecordRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SecondStartRecordRoundTrip, ReadsBackWhatWasWritten) {
    const RoundTrip& row = GetParam();
    const std::vector<TextView> views(row.arguments.begin(), row.arguments.end());
    const std::optional<std::vector<std::byte>> record =
        WriteSecondStartRecord(views, row.directory, row.data, row.process);
    ASSERT_TRUE(record.has_value());
    // Read from a copy of exactly its size, at an odd address: a message's data need not be aligned.
    std::vector<std::byte> shifted(record->size() + 1);
    std::memcpy(shifted.data() + 1, record->data(), record->size());
    const std::optional<SecondStartRecord> read = ReadSecondStartRecord(shifted.data() + 1, record->size());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->arguments, row.arguments);
    EXPECT_EQ(read->workingDirectory, row.directory);
    EXPECT_EQ(read->data, row.data);
    EXPECT_EQ(read->process, row.process);
}

INSTANTIATE_TEST_SUITE_P(
    Records,
    SecondStartRecordRoundTrip,
    ::testing::Values(RoundTrip{"a program alone", {u"C:\\app\\app.exe"}, u"C:\\", {}, 0},
                      RoundTrip{
                          "a path with spaces and past ASCII",
                          {u"app.exe", u"C:\\My Files\\r\u00E9sum\u00E9 \u65E5\u672C \U0001F600.txt", u"--read-only"},
                          u"D:\\w\u00F6rk",
                          Bytes("state"),
                          4242},
                      RoundTrip{"empty arguments kept", {u"app.exe", u"", u"x", u""}, u"", {}, 0xFFFF'FFFFu},
                      RoundTrip{"the program and the most data",
                                {u"app.exe"},
                                u"C:\\",
                                Bytes(std::string(longestSecondStartData, '\xFF')),
                                8},
                      RoundTrip{"the longest command line",
                                {u"app.exe", std::u16string(longestCommandLine - 8, u'a')},
                                std::u16string(longestCommandLine, u'd'),
                                {},
                                12}),
    [](const ::testing::TestParamInfo<RoundTrip>& parameter) { return "Row" + std::to_string(parameter.index); });

TEST(SecondStartRecord, IsNotWrittenWhenItWouldNotReadBackTheSame) {
    const TextView program = u"app.exe";
    const TextView cut[] = {program, TextView{u"a\0b", 3}};
    EXPECT_FALSE(WriteSecondStartRecord(cut, u"C:\\", {}, 1)) << "an argument with a U+0000";
    const TextView arguments[] = {program};
    EXPECT_FALSE(WriteSecondStartRecord(arguments, TextView{u"C:\0x", 4}, {}, 1)) << "a directory with a U+0000";
    const std::vector<std::byte> over(longestSecondStartData + 1);
    EXPECT_FALSE(WriteSecondStartRecord(arguments, u"C:\\", over, 1)) << "data over the bound";
    const std::u16string huge(longestSecondStartText / 2, u'a');
    const TextView long_arguments[] = {huge};
    EXPECT_FALSE(WriteSecondStartRecord(long_arguments, u"", {}, 1)) << "texts over the bound";
    EXPECT_FALSE(WriteSecondStartRecord({}, u"C:\\", {}, 1)) << "no arguments: argument 0 is the program";
}

// The header's numbers (the start's process 7), then the bytes of `texts` (the first `textBytes` of
// them when given: an odd count cuts a code unit), then `dataSize` bytes.
std::vector<std::byte> Record(std::uint32_t version,
                              std::uint32_t count,
                              std::uint32_t argumentBytes,
                              std::uint32_t directoryBytes,
                              std::uint32_t dataBytes,
                              std::u16string_view texts,
                              std::size_t dataSize = 0,
                              std::size_t textBytes = std::u16string_view::npos) {
    const std::uint32_t header[] = {version, count, argumentBytes, directoryBytes, dataBytes, 7};
    const std::size_t bytes = std::min(textBytes, texts.size() * 2);
    std::vector<std::byte> record(sizeof header + bytes + dataSize);
    std::memcpy(record.data(), header, sizeof header);
    std::memcpy(record.data() + sizeof header, texts.data(), bytes);
    return record;
}

struct Malformed {
    const char* what;
    std::vector<std::byte> record;
};

void PrintTo(const Malformed& row, std::ostream* out) {
    *out << row.what;
}

class SecondStartRecordRefused : public ::testing::TestWithParam<Malformed> {};

TEST_P(SecondStartRecordRefused, ReadsNothing) {
    const Malformed& row = GetParam();
    // A copy of exactly the record's size, so that a read past it is the sanitizer's to see.
    const auto copy = std::make_unique<std::byte[]>(row.record.size() + 1);
    if (!row.record.empty()) {
        std::memcpy(copy.get(), row.record.data(), row.record.size());
    }
    EXPECT_FALSE(ReadSecondStartRecord(row.record.empty() ? nullptr : copy.get(), row.record.size()).has_value());
}

// "app.exe", "f.txt" (28 bytes) and "C:\w" (8 bytes). Each row breaks one rule and keeps the others, so
// that it is refused for that rule alone.
constexpr std::u16string_view texts{u"app.exe\0f.txt\0C:\\w", 18};
// The longest text a record may hold, in arguments, ending in a U+0000.
std::u16string LongestArguments() {
    std::u16string arguments(longestSecondStartText / 2, u'a');
    arguments.back() = u'\0';
    return arguments;
}
INSTANTIATE_TEST_SUITE_P(
    Records,
    SecondStartRecordRefused,
    ::testing::Values(
        Malformed{"nothing", {}},
        Malformed{"shorter than the header", std::vector<std::byte>(sizeof(SecondStartHeader) - 1)},
        Malformed{"the header alone, claiming texts", Record(2, 2, 28, 8, 0, u"")},
        Malformed{"lengths past the data", Record(2, 2, 28, 8, 4, texts)},
        Malformed{"lengths short of the data", Record(2, 2, 28, 6, 0, texts)},
        Malformed{"lengths that wrap when added", Record(2, 2, 28, 0xFFFF'FFF0u, 0x1Cu, texts)},
        Malformed{"directory bytes past the bound", Record(2, 2, 28, longestSecondStartText + 2, 0, texts)},
        // Each within the bound, and ending as arguments must: only their sum is over it.
        Malformed{"text bytes together past the bound",
                  Record(2, 1, longestSecondStartText, 2, 0, LongestArguments() + u"d")},
        // The arguments' 28 bytes and one of the directory: read as code units, "app.exe", "f.txt" and a
        // directory of one unit and a half.
        Malformed{"an odd number of bytes of arguments",
                  Record(2, 2, 29, 8, 0, std::u16string_view{u"app.exe\0f.txt\0C:\\ww", 19}, 0, 37)},
        Malformed{"an odd number of bytes of directory", Record(2, 2, 28, 7, 1, texts)},
        Malformed{
            "data over the bound",
            Record(2, 1, 2, 0, longestSecondStartData + 1, std::u16string_view{u"\0", 1}, longestSecondStartData + 1)},
        Malformed{"a later version", Record(3, 2, 28, 8, 0, texts)},
        Malformed{"the version before tickets", Record(1, 2, 28, 8, 0, texts)},
        Malformed{"version 0", Record(0, 2, 28, 8, 0, texts)},
        Malformed{"no arguments: not even the program", Record(2, 0, 0, 8, 0, u"C:\\w")},
        Malformed{"more arguments than U+0000s", Record(2, 3, 28, 8, 0, texts)},
        Malformed{"fewer arguments than U+0000s", Record(2, 1, 28, 8, 0, texts)},
        Malformed{"arguments not ending in U+0000",
                  Record(2, 1, 26, 8, 0, std::u16string_view{u"app.exe\0f.txtC:\\w", 17})},
        Malformed{"a U+0000 in the directory", Record(2, 1, 16, 20, 0, texts)}),
    [](const ::testing::TestParamInfo<Malformed>& parameter) { return "Row" + std::to_string(parameter.index); });

} // namespace
} // namespace jumptask
