// The names an instance is found by: the receiver's title as the receiver, a start and the opener write
// it (without the C runtime), and the instance mark's name; each ID against its title and mark name, the
// bounds, and no two IDs sharing a mark.
#include "jumptask/sys/instance_search.h"
#include "owner/instances.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace jumptask {
namespace {

struct NameCase {
    const wchar_t* id;
    const wchar_t* title; // empty: refused
    const wchar_t* mark;  // empty: refused
};

std::ostream& operator<<(std::ostream& out, const NameCase& row) {
    if (row.id == nullptr) {
        return out << "(null)";
    }
    for (const wchar_t* unit = row.id; *unit != L'\0'; ++unit) {
        out << (*unit >= 0x20 && *unit < 0x7F ? static_cast<char>(*unit) : '?');
    }
    return out;
}

class InstanceNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(InstanceNames, AreWrittenWithTheirEscapes) {
    wchar_t title[instanceTitleSize] = L"(untouched)";
    const bool written = WriteInstanceTitle(GetParam().id, title);
    EXPECT_EQ(written, std::wstring(GetParam().title).empty() == false);
    // The mark of an ID the title refuses is never asked for: InstanceMark refuses the ID first.
    if (written) {
        EXPECT_EQ(std::wstring(title), GetParam().title);
        EXPECT_EQ(InstanceMarkName(GetParam().id), GetParam().mark);
    }
}

const std::wstring longest(longestAppUserModelId, L'i');
const std::wstring tooLong(longestAppUserModelId + 1, L'i');
const std::wstring longestTitle = L"jumptask.instance." + longest;
const std::wstring longestMark = L"Local\\jumptask.instance." + longest;
const std::wstring escapedLongest(2 * longestAppUserModelId, L'_'); // 128 underscores, each written twice
const std::wstring underscores(longestAppUserModelId, L'_');
const std::wstring underscoresTitle = L"jumptask.instance." + underscores;
const std::wstring underscoresMark = L"Local\\jumptask.instance." + escapedLongest;

INSTANTIATE_TEST_SUITE_P(
    Ids,
    InstanceNames,
    ::testing::Values(
        NameCase{L"Company.App", L"jumptask.instance.Company.App", L"Local\\jumptask.instance.Company.App"},
        NameCase{L"A\\B", L"jumptask.instance.A\\B", L"Local\\jumptask.instance.A_bB"},
        NameCase{L"A_bB", L"jumptask.instance.A_bB", L"Local\\jumptask.instance.A__bB"},
        NameCase{L"_\\_", L"jumptask.instance._\\_", L"Local\\jumptask.instance.___b__"},
        NameCase{L"r\u00E9sum\u00E9 \u65E5",
                 L"jumptask.instance.r\u00E9sum\u00E9 \u65E5",
                 L"Local\\jumptask.instance.r\u00E9sum\u00E9 \u65E5"}));

INSTANTIATE_TEST_SUITE_P(Bounds,
                         InstanceNames,
                         ::testing::Values(NameCase{nullptr, L"", L""},
                                           NameCase{L"", L"", L""},
                                           NameCase{longest.c_str(), longestTitle.c_str(), longestMark.c_str()},
                                           NameCase{
                                               underscores.c_str(), underscoresTitle.c_str(), underscoresMark.c_str()},
                                           NameCase{tooLong.c_str(), L"", L""}));

// Every ID of up to six of the units the escaping treats apart has a mark of its own.
TEST(InstanceMarkNames, AreDistinctForDistinctIds) {
    const wchar_t alphabet[] = {L'_', L'\\', L'b'};
    std::set<std::wstring> marks;
    std::size_t ids = 0;
    for (std::size_t length = 1, combinations = 3; length <= 6; ++length, combinations *= 3) {
        for (std::size_t number = 0; number < combinations; ++number, ++ids) {
            std::wstring id;
            for (std::size_t rest = number; id.size() < length; rest /= 3) {
                id += alphabet[rest % 3];
            }
            marks.insert(InstanceMarkName(id.c_str()));
        }
    }
    EXPECT_EQ(marks.size(), ids) << "two IDs share a mark";
}

} // namespace
} // namespace jumptask
