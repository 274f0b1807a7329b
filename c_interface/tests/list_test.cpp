// The C list and publication records as the C layer reads and writes them: each item's flags and each
// category's known kind become the C++ description the dry run plans from, and a publication record
// gets the whole counts and no entry past the room its caller gave. The C layer is linked in directly,
// so that what it made of a record can be looked at before the shell (Wine's stub) is reached.
#include "c_interface/list_view.h"
#include "jumptask/jumptask.h"
#include "jumptask/owner.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

// Each test's list borrows this text's pointer as its relay path, so it has to outlive them all.
const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");

// The plan of the relay form for a C list: what the C layer's view of it comes to.
struct Planned {
    // Two outcomes are kept apart: `result` and `error` tell whether the C record could be read,
    // and plan.failure whether the planning then worked. A refused record leaves the plan empty,
    // so the tests look at `result` first.
    jumptask_result result = JUMPTASK_OK;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    JumpListPlan plan;
};

Planned PlanOf(const jumptask_list& list, HWND window) {
    Planned planned;
    c_layer::ListView view;
    // The view receives the C++ description of the record. It stays in scope until the plan is
    // made, and on a refusal nothing is planned from it.
    planned.result = c_layer::ViewOf(list, view, &planned.error);
    if (planned.result == JUMPTASK_OK) {
        planned.plan = PlanJumpList(view.list, JumpListForm::relay, window);
    }
    return planned;
}

class CListRecords : public ::testing::Test {
protected:
    void SetUp() override {
        // A message-only window gives the planning a real handle without showing anything on the
        // screen. STATIC is a class that Windows itself provides, so none has to be registered.
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        list.relay_path = relay.c_str();
    }
    void TearDown() override { DestroyWindow(window); }

    HWND window = nullptr;
    jumptask_list list = JUMPTASK_LIST_INIT;
};

// One value of an item's flags and what should come of it. The last two fields count only where
// the result is JUMPTASK_OK.
struct FlagCase {
    const char* name;
    uint32_t flags;
    jumptask_result result;
    bool startsTheApplication; // the planned link's path is the application's, not the relay's
    bool separator;
};

// GoogleTest prints a parameter through this operator; without it a failing row would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& stream, const FlagCase& row) {
    return stream << row.name;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added:
// TestWithParam would bring in a second Test base.
class ItemFlags : public CListRecords, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ItemFlags, BecomeTheItemsKind) {
    const FlagCase& row = GetParam();
    jumptask_item tasks[1] = {};
    tasks[0].title = L"New window";
    tasks[0].task_number = 4;
    tasks[0].flags = row.flags;
    list.tasks = tasks;
    list.task_count = 1;
    const Planned planned = PlanOf(list, window);
    ASSERT_EQ(planned.result, row.result) << jumptask_step_name(planned.error.step);
    // A refused record has no plan to look at, so the test ends here, once the refusal is known to
    // be one of the arguments.
    if (row.result != JUMPTASK_OK) {
        EXPECT_EQ(planned.error.step, static_cast<uint32_t>(JUMPTASK_STEP_CHECK_ARGUMENTS));
        EXPECT_EQ(planned.error.hresult, E_INVALIDARG);
        return;
    }
    ASSERT_TRUE(Succeeded(planned.plan.failure)) << StepName(planned.plan.failure.step);
    // The list has tasks and no categories, and the plan holds the tasks as one category of its
    // own, here with a single link.
    ASSERT_EQ(planned.plan.categories.size(), 1u);
    ASSERT_EQ(planned.plan.categories[0].links.size(), 1u);
    const JumpLink& link = planned.plan.categories[0].links[0];
    EXPECT_EQ(link.separator, row.separator);
    // A separator starts nothing, so its path is not compared.
    if (!row.separator) {
        EXPECT_EQ(link.path, row.startsTheApplication ? ThisProgram() : relay);
    }
}

// An unknown bit is refused even beside a known flag, so it is not quietly masked away. The names
// become parts of the tests' names, where GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryFlag,
    ItemFlags,
    ::testing::Values(
        FlagCase{"None", 0, JUMPTASK_OK, false, false},
        FlagCase{"AlwaysStartsTheApplication", JUMPTASK_ITEM_ALWAYS_STARTS_APPLICATION, JUMPTASK_OK, true, false},
        FlagCase{"Separator", JUMPTASK_ITEM_SEPARATOR, JUMPTASK_OK, false, true},
        FlagCase{"AnUnknownFlag", 0x4, JUMPTASK_INVALID_ARGUMENT, false, false},
        FlagCase{"AnUnknownFlagBesideAKnownOne",
                 JUMPTASK_ITEM_ALWAYS_STARTS_APPLICATION | 0x80000000u,
                 JUMPTASK_INVALID_ARGUMENT,
                 false,
                 false}),
    [](const ::testing::TestParamInfo<FlagCase>& row) { return std::string{row.param.name}; });

// One number for a category's known kind and what it becomes; `kind` is not read where the result
// is a refusal, so those rows leave it empty.
struct KnownCase {
    const char* name;
    uint32_t known;
    jumptask_result result;
    CategoryKind kind;
};

std::ostream& operator<<(std::ostream& stream, const KnownCase& row) {
    return stream << row.name;
}

class KnownCategories : public CListRecords, public ::testing::WithParamInterface<KnownCase> {};

TEST_P(KnownCategories, BecomeTheCategorysKind) {
    const KnownCase& row = GetParam();
    jumptask_item items[1] = {};
    items[0].title = L"Project";
    // Only a custom category brings a title and items of its own. A known one is given by its
    // number alone, so its title and items are null and its count is 0.
    const bool custom = row.known == JUMPTASK_KNOWN_NONE;
    const jumptask_category categories[1] = {
        {custom ? L"Projects" : nullptr, custom ? items : nullptr, custom ? 1u : 0u, row.known}};
    list.categories = categories;
    list.category_count = 1;
    const Planned planned = PlanOf(list, window);
    ASSERT_EQ(planned.result, row.result) << jumptask_step_name(planned.error.step);
    if (row.result != JUMPTASK_OK) {
        EXPECT_EQ(planned.error.step, static_cast<uint32_t>(JUMPTASK_STEP_CHECK_ARGUMENTS));
        return;
    }
    ASSERT_TRUE(Succeeded(planned.plan.failure)) << StepName(planned.plan.failure.step);
    ASSERT_EQ(planned.plan.categories.size(), 1u);
    EXPECT_EQ(planned.plan.categories[0].kind, row.kind) << CategoryKindName(planned.plan.categories[0].kind);
}

// The number just past the last known one tests the upper bound. The largest would be -1 if it
// were taken as signed, and so slip under a check for "too large" alone.
INSTANTIATE_TEST_SUITE_P(
    EveryKnownCategory,
    KnownCategories,
    ::testing::Values(KnownCase{"Custom", JUMPTASK_KNOWN_NONE, JUMPTASK_OK, CategoryKind::custom},
                      KnownCase{"Recent", JUMPTASK_KNOWN_RECENT, JUMPTASK_OK, CategoryKind::recent},
                      KnownCase{"Frequent", JUMPTASK_KNOWN_FREQUENT, JUMPTASK_OK, CategoryKind::frequent},
                      KnownCase{"OnePastFrequent", JUMPTASK_KNOWN_FREQUENT + 1, JUMPTASK_INVALID_ARGUMENT, {}},
                      KnownCase{"TheLargestNumber", 0xFFFFFFFFu, JUMPTASK_INVALID_ARGUMENT, {}}),
    [](const ::testing::TestParamInfo<KnownCase>& row) { return std::string{row.param.name}; });

// A publication that removed three items and left three categories out, written into room for some of
// them: the counts whole, the entries that fit, and not a byte past the room.
struct RoomCase {
    const char* name;
    bool given; // the arrays; none (null) takes a room of 0
    std::size_t removedRoom;
    std::size_t leftOutRoom;
};

std::ostream& operator<<(std::ostream& stream, const RoomCase& row) {
    return stream << row.name;
}

class PublicationRoom : public ::testing::TestWithParam<RoomCase> {};

// The entries expected below do not consist of this byte throughout, so an entry that still does
// was not written.
constexpr unsigned char untouched = 0xEE;

// Goes through the raw bytes, padding included, so a write to a single field is enough to be
// noticed. Reading an object through unsigned char is allowed for any type.
template <typename Entry> bool Untouched(const Entry& entry) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&entry);
    for (std::size_t byte = 0; byte < sizeof entry; ++byte) {
        if (bytes[byte] != untouched) {
            return false;
        }
    }
    return true;
}

TEST_P(PublicationRoom, GetsTheWholeCountsAndNoEntryPastTheRoom) {
    const RoomCase& row = GetParam();
    JumpListResult published;
    published.slots = 10;
    // The values differ from entry to entry, so one written to the wrong index is noticed; the
    // first is the first task, the others lie in numbered categories.
    published.removedItems = {{tasksCategory, 0}, {1, 2}, {2, 5}};
    published.leftOutCategories = {{.category = 0, .reason = LeftOutReason::privacySettings},
                                   {.category = 1, .reason = LeftOutReason::allItemsRemoved},
                                   {.category = 2, .reason = LeftOutReason::notRegistered, .item = 4}};
    // The arrays really have 6 entries, one more than the largest room a row states, so there is a
    // marked entry past the room in each row and looking at it stays inside the array.
    constexpr std::size_t room = 6;
    jumptask_item_place removed[room];
    jumptask_left_out leftOut[room];
    std::memset(removed, untouched, sizeof removed);
    std::memset(leftOut, untouched, sizeof leftOut);
    jumptask_publication record = JUMPTASK_PUBLICATION_INIT;
    // Null arrays with a capacity of 0 ask for the counts alone.
    record.removed = row.given ? removed : nullptr;
    record.removed_capacity = row.removedRoom;
    record.left_out = row.given ? leftOut : nullptr;
    record.left_out_capacity = row.leftOutRoom;
    // Called with a result made up here, so the report is tested without publishing anything.
    ASSERT_EQ(c_layer::ReportPublication(published, &record, nullptr), JUMPTASK_OK);

    EXPECT_EQ(record.slots, 10u);
    EXPECT_EQ(record.removed_count, 3u) << "the whole count, whatever the room";
    EXPECT_EQ(record.left_out_count, 3u) << "the whole count, whatever the room";
    for (std::size_t index = 0; index < room; ++index) {
        // The smaller of the 3 entries and the room is written. A room of 2 fills entries 0 and 1
        // and leaves 2 to 5 alone; a room of 5 fills 0 to 2 and leaves 3 to 5 alone, though two of
        // them were offered.
        if (index < std::min<std::size_t>(3, row.removedRoom)) {
            EXPECT_EQ(removed[index].category, published.removedItems[index].category) << index;
            EXPECT_EQ(removed[index].item, published.removedItems[index].item) << index;
        } else {
            EXPECT_TRUE(Untouched(removed[index])) << "a removed item written at " << index;
        }
        if (index < std::min<std::size_t>(3, row.leftOutRoom)) {
            EXPECT_EQ(leftOut[index].category, published.leftOutCategories[index].category) << index;
            // The C record carries the C++ reason's own number, so the two enumerations have to
            // keep the same values.
            EXPECT_EQ(leftOut[index].reason, static_cast<uint32_t>(published.leftOutCategories[index].reason)) << index;
            EXPECT_EQ(leftOut[index].item, published.leftOutCategories[index].item) << index;
        } else {
            EXPECT_TRUE(Untouched(leftOut[index])) << "a left-out category written at " << index;
        }
    }
}

// The two rows with unequal rooms, 2 with 3 and 3 with 2, would show one array's capacity being
// used for the other.
INSTANTIATE_TEST_SUITE_P(EveryRoom,
                         PublicationRoom,
                         ::testing::Values(RoomCase{"NoRoom", true, 0, 0},
                                           RoomCase{"OneEach", true, 1, 1},
                                           RoomCase{"TwoForRemovedThreeForLeftOut", true, 2, 3},
                                           RoomCase{"ThreeForRemovedTwoForLeftOut", true, 3, 2},
                                           RoomCase{"MoreThanEnough", true, 5, 5},
                                           RoomCase{"NoneWanted", false, 0, 0}),
                         [](const ::testing::TestParamInfo<RoomCase>& row) { return std::string{row.param.name}; });

} // namespace
} // namespace jumptask::testing
