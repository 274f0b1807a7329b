// The dry run through jumptask-owner.dll: the C++ call's plan in C records, field by field, for both
// forms; the caller's room, written never past a capacity, with the whole counts; what it refuses.
#include "jumptask/jumptask.h"
#include "jumptask/owner.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

// Runs jumptask_plan_list on one fixed list and checks the records it fills. Described holds that
// list twice, as C records and as C++ objects, so that PlanJumpList can supply the expected plan.
// Room lends the call its buffers, marked beforehand and one element longer than the capacity
// told. The CPlan fixture makes a fresh list and a window for each test, so a test may spoil its
// list. The tests compare the two plans, spell out some of the contents, vary the room, and pass
// bad arguments.
const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");

// One list, in C records and as the C++ description: a custom category with a described item, the
// shell's Recent, and Tasks with a separator and an item that always starts the application.
class Described {
public:
    // Each value set here must be given again in the C++ half below, or the field-by-field test
    // fails. Differing texts and numbers make two fields exchanged in the conversion show up;
    // fields not set stay zero or null from the members' initialisers.
    Described() {
        projects[0].title = L"Project A";
        projects[0].task_number = 11;
        projects[0].description = L"C:\\Work\\a.proj";
        projects[0].working_directory = L"C:\\Work";
        projects[0].icon_path = L"C:\\Apps\\icons.dll";
        projects[0].icon_index = 3;
        projects[1].title = L"Project B";
        projects[1].task_number = 12;
        projects[1].application_arguments = L"--open b.proj";
        tasks[0].title = L"New window";
        tasks[0].task_number = 1;
        tasks[1].flags = JUMPTASK_ITEM_SEPARATOR;
        tasks[2].title = L"New process";
        tasks[2].task_number = 2;
        tasks[2].flags = JUMPTASK_ITEM_ALWAYS_STARTS_APPLICATION;
        categories[0] = {L"Projects", projects, 2, JUMPTASK_KNOWN_NONE};
        categories[1] = {nullptr, nullptr, 0, JUMPTASK_KNOWN_RECENT};
        list.tasks = tasks;
        list.task_count = 3;
        list.categories = categories;
        list.category_count = 2;
        // Only the pointer is kept in the C record, so relay must outlive the list; at namespace
        // scope it does.
        list.relay_path = relay.c_str();

        cppProjects[0] = {.title = L"Project A",
                          .description = L"C:\\Work\\a.proj",
                          .taskNumber = 11,
                          .workingDirectory = L"C:\\Work",
                          .iconPath = L"C:\\Apps\\icons.dll",
                          .iconIndex = 3};
        cppProjects[1] = {.title = L"Project B", .taskNumber = 12, .applicationArguments = L"--open b.proj"};
        cppTasks[0] = {.title = L"New window", .taskNumber = 1};
        cppTasks[1] = {.separator = true};
        cppTasks[2] = {.title = L"New process", .taskNumber = 2, .alwaysStartsApplication = true};
        cppCategories[0] = {.title = L"Projects", .items = cppProjects};
        cppCategories[1] = {.known = KnownCategory::recent};
        cppList = {.tasks = cppTasks, .categories = cppCategories, .relayPath = relay.c_str()};
    }
    // The C list points at the arrays of its own object: a copy's list.tasks, list.categories and
    // categories[0] would still lead into the source.
    Described(const Described&) = delete;
    Described& operator=(const Described&) = delete;

    jumptask_item projects[2] = {};
    jumptask_item tasks[3] = {};
    jumptask_category categories[2] = {};
    jumptask_list list = JUMPTASK_LIST_INIT;
    JumpItem cppProjects[2];
    JumpItem cppTasks[3];
    JumpCategory cppCategories[2];
    JumpList cppList;
};

// Room for a plan, every byte of it marked first, so that a test sees what was written and where.
struct Room {
    // Room{8, 16, 4096} makes 9 categories, 17 links and 4097 code units but tells the library 8,
    // 16 and 4096. The extra element also means that a room of 0 still has something to inspect.
    // The plan points into the vectors, so they must not be resized afterwards, and a copied Room
    // would still write into the first one's buffers.
    Room(std::size_t categoryRoom, std::size_t linkRoom, std::size_t textRoom)
        : categories(categoryRoom + 1), links(linkRoom + 1), texts(textRoom + 1) {
        std::memset(categories.data(), 0xA5, categories.size() * sizeof(jumptask_planned_category));
        std::memset(links.data(), 0xA5, links.size() * sizeof(jumptask_planned_link));
        std::fill(texts.begin(), texts.end(), L'#');
        // A room of 0 is passed as a null pointer, which the call must accept; a null pointer with
        // a capacity above 0 is refused.
        plan.categories = categoryRoom == 0 ? nullptr : categories.data();
        plan.category_capacity = categoryRoom;
        plan.links = linkRoom == 0 ? nullptr : links.data();
        plan.link_capacity = linkRoom;
        plan.texts = textRoom == 0 ? nullptr : texts.data();
        plan.text_capacity = textRoom;
    }
    // The one record past the capacity, or past nothing, is as it was.
    bool Untouched(std::size_t category, std::size_t link) const {
        // Looks at one record of each kind, at the index given: the capacities lead to the extra
        // elements, 0 and 0 to the first records. An index above the capacity would be outside the
        // vector. The texts are not looked at.
        const auto marked = [](const void* bytes, std::size_t size) {
            const auto* begin = static_cast<const unsigned char*>(bytes);
            return std::all_of(begin, begin + size, [](unsigned char byte) { return byte == 0xA5; });
        };
        return marked(&categories[category], sizeof(jumptask_planned_category)) &&
               marked(&links[link], sizeof(jumptask_planned_link));
    }
    std::vector<jumptask_planned_category> categories;
    std::vector<jumptask_planned_link> links;
    std::vector<wchar_t> texts;
    jumptask_plan plan = JUMPTASK_PLAN_INIT;
};

// A std::wstring cannot be made from a null pointer. The replacement text also keeps a field left
// null apart from one that points at an empty text, a difference the tests rely on.
std::wstring Text(const wchar_t* text) {
    return text == nullptr ? L"(null)" : text;
}

class CPlan : public ::testing::Test {
protected:
    void SetUp() override {
        // A message-only window of the system's STATIC class needs no class registration and is
        // never shown, yet it is a real window, which the relay form demands.
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { DestroyWindow(window); }
    HWND window = nullptr;
    Described described;
};

TEST_F(CPlan, IsTheCxxCallsPlanFieldByField) {
    for (const uint32_t form :
         {static_cast<uint32_t>(JUMPTASK_FORM_RELAY), static_cast<uint32_t>(JUMPTASK_FORM_APPLICATION)}) {
        const JumpListPlan expected = PlanJumpList(described.cppList, static_cast<JumpListForm>(form), window);
        ASSERT_TRUE(Succeeded(expected.failure));
        Room room{8, 16, 4096};
        jumptask_error error = JUMPTASK_ERROR_INIT;
        ASSERT_EQ(jumptask_plan_list(&described.list, form, window, &room.plan, &error), JUMPTASK_OK)
            << jumptask_step_name(error.step);
        ASSERT_EQ(room.plan.category_count, expected.categories.size()) << "form " << form;
        // Runs on through all categories, as the C plan puts the links in one array and a category
        // names its stretch by first_link and link_count. Here Projects has 0 and 2, Recent 2 and
        // 0, Tasks 2 and 3, which leaves link at 5.
        std::size_t link = 0;
        for (std::size_t index = 0; index < expected.categories.size(); ++index) {
            const PlannedCategory& category = expected.categories[index];
            const jumptask_planned_category& got = room.categories[index];
            EXPECT_EQ(got.kind, static_cast<uint32_t>(category.kind)) << index;
            EXPECT_EQ(got.category, category.category) << index;
            EXPECT_EQ(Text(got.title), category.title) << index;
            EXPECT_EQ(got.first_link, link) << index;
            // Stops on a mismatch, since every later link would be compared with the wrong record.
            ASSERT_EQ(got.link_count, category.links.size()) << index;
            for (const JumpLink& planned : category.links) {
                const jumptask_planned_link& made = room.links[link++];
                const std::string where = "form " + std::to_string(form) + ", link " + std::to_string(link - 1);
                EXPECT_EQ(made.item, planned.item) << where;
                EXPECT_EQ(made.task_number, planned.taskNumber) << where;
                // Separator is the only flag expected in a planned link: that an item always
                // starts the application shows in its path and arguments, not here.
                EXPECT_EQ(made.flags, planned.separator ? JUMPTASK_PLANNED_SEPARATOR : 0u) << where;
                EXPECT_EQ(Text(made.title), planned.title) << where;
                EXPECT_EQ(Text(made.path), planned.path) << where;
                EXPECT_EQ(Text(made.arguments), planned.arguments) << where;
                EXPECT_EQ(Text(made.working_directory), planned.workingDirectory) << where;
                EXPECT_EQ(Text(made.description), planned.description) << where;
                EXPECT_EQ(Text(made.icon_path), planned.iconPath) << where;
                EXPECT_EQ(made.icon_index, planned.iconIndex) << where;
                EXPECT_EQ(Text(made.file_path), planned.filePath) << where;
            }
        }
        EXPECT_EQ(room.plan.link_count, link);
        EXPECT_TRUE(room.Untouched(8, 16)) << "past the capacities";
    }
}

// What the plan says in its own words, beside the C++ call: the order the shell gets the categories
// in, the relay form's links naming the relay and the window, the application form's the application.
TEST_F(CPlan, SaysWhatEachFormStarts) {
    Room room{8, 16, 4096};
    ASSERT_EQ(jumptask_plan_list(&described.list, JUMPTASK_FORM_RELAY, window, &room.plan, nullptr), JUMPTASK_OK);
    ASSERT_EQ(room.plan.category_count, 3u);
    EXPECT_EQ(room.categories[0].kind, static_cast<uint32_t>(JUMPTASK_CATEGORY_KIND_CUSTOM));
    // The index in the caller's categories. Tasks is no entry of that array and so gets
    // JUMPTASK_TASKS_CATEGORY instead.
    EXPECT_EQ(room.categories[0].category, 0u);
    EXPECT_EQ(room.categories[1].kind, static_cast<uint32_t>(JUMPTASK_CATEGORY_KIND_RECENT));
    EXPECT_EQ(Text(room.categories[1].title), L"");
    EXPECT_EQ(room.categories[1].link_count, 0u);
    EXPECT_EQ(room.categories[2].kind, static_cast<uint32_t>(JUMPTASK_CATEGORY_KIND_TASKS));
    EXPECT_EQ(room.categories[2].category, JUMPTASK_TASKS_CATEGORY);
    // Projects took links 0 and 1 and Recent none, so Tasks starts at 2: New window is 2, the
    // separator 3, New process 4.
    EXPECT_EQ(room.categories[2].first_link, 2u);
    ASSERT_EQ(room.plan.link_count, 5u);
    EXPECT_EQ(CompareStringOrdinal(room.links[2].path, -1, relay.c_str(), -1, TRUE), CSTR_EQUAL)
        << Text(room.links[2].path);
    wchar_t argument[32] = {};
    ASSERT_EQ(jumptask_format_argument(1, window, argument, 32, nullptr, nullptr), JUMPTASK_OK);
    EXPECT_EQ(Text(room.links[2].arguments), argument);
    EXPECT_EQ(room.links[3].flags, JUMPTASK_PLANNED_SEPARATOR);
    EXPECT_EQ(Text(room.links[3].title), L"");
    EXPECT_EQ(Text(room.links[4].path), ThisProgram()) << "an item that always starts the application";
    // Even in the relay form this item gets the application's path and its task number alone, with
    // no window in the arguments.
    EXPECT_EQ(Text(room.links[4].arguments), L"--jump-task=2");

    Room application{8, 16, 4096};
    ASSERT_EQ(jumptask_plan_list(&described.list, JUMPTASK_FORM_APPLICATION, nullptr, &application.plan, nullptr),
              JUMPTASK_OK);
    EXPECT_EQ(Text(application.links[1].path), ThisProgram());
    // Arguments given by the item are used as they stand; its task number, 12, is not added to
    // them.
    EXPECT_EQ(Text(application.links[1].arguments), L"--open b.proj");
    EXPECT_EQ(Text(application.links[0].description), L"C:\\Work\\a.proj");
}

// The caller's room, row by row: what fits is written, nothing past a capacity, and the counts are
// the whole plan's, so that the caller can ask again.
struct RoomRow {
    const char* what;
    std::size_t categoryRoom;
    std::size_t linkRoom;
    // Signed, so that a row can ask for more: with texts of 300 units, 0 gives a room of 300, 1
    // gives 299 and -7 gives 307.
    long textShort; // the text room: this many code units fewer than the texts take (negative: more)
    bool textsWritten;
};

TEST_F(CPlan, WritesWhatFitsAndCountsTheWhole) {
    Room whole{8, 16, 4096};
    ASSERT_EQ(jumptask_plan_list(&described.list, JUMPTASK_FORM_RELAY, window, &whole.plan, nullptr), JUMPTASK_OK);
    // Measured rather than written down, since the texts include paths that vary with the folder
    // the programs run from.
    const std::size_t length = whole.plan.text_length;
    ASSERT_GT(length, 0u);
    EXPECT_EQ(whole.texts[length], L'#') << "written past the texts' length";
    // Records are cut one by one, texts are all or nothing: a missing category or link leaves the
    // others written, while a single missing code unit leaves every text out.
    const RoomRow rows[] = {
        {"room for all of it, exactly", 3, 5, 0, true},
        {"no room at all", 0, 0, static_cast<long>(length), false},
        {"one category short", 2, 5, 0, true},
        {"one link short", 3, 4, 0, true},
        {"no room for links", 3, 0, 0, true},
        {"one code unit short of the texts", 3, 5, 1, false},
        {"more room than the texts take", 3, 5, -7, true},
    };
    for (const RoomRow& row : rows) {
        const std::size_t textRoom = static_cast<std::size_t>(static_cast<long>(length) - row.textShort);
        Room room{row.categoryRoom, row.linkRoom, textRoom};
        ASSERT_EQ(jumptask_plan_list(&described.list, JUMPTASK_FORM_RELAY, window, &room.plan, nullptr), JUMPTASK_OK)
            << row.what;
        EXPECT_EQ(room.plan.category_count, 3u) << row.what;
        EXPECT_EQ(room.plan.link_count, 5u) << row.what;
        EXPECT_EQ(room.plan.text_length, length) << row.what;
        EXPECT_TRUE(room.Untouched(row.categoryRoom, row.linkRoom)) << row.what << ": written past a capacity";
        // Starts after the texts if they were written, else at the first unit, and ends with the
        // extra one: for seven units too many that makes eight to check.
        for (std::size_t unit = row.textsWritten ? length : 0; unit < room.texts.size(); ++unit) {
            EXPECT_EQ(room.texts[unit], L'#') << row.what << ": a text written at " << unit;
        }
        // The second bound matters only to a row with room for more than the plan's 3 categories,
        // whose further records stay marked and hold no readable pointers.
        for (std::size_t index = 0; index < row.categoryRoom && index < 3; ++index) {
            EXPECT_EQ(room.categories[index].kind, whole.categories[index].kind) << row.what;
            EXPECT_EQ(room.categories[index].link_count, whole.categories[index].link_count) << row.what;
            EXPECT_EQ(Text(room.categories[index].title),
                      row.textsWritten ? Text(whole.categories[index].title) : L"(null)")
                << row.what;
        }
        for (std::size_t index = 0; index < row.linkRoom && index < 5; ++index) {
            EXPECT_EQ(room.links[index].task_number, whole.links[index].task_number) << row.what;
            EXPECT_EQ(Text(room.links[index].arguments),
                      row.textsWritten ? Text(whole.links[index].arguments) : L"(null)")
                << row.what;
            // No item names a file, so with the texts written this points at an empty text. Null
            // therefore means that the texts did not fit, not that the link has no file.
            EXPECT_EQ(room.links[index].file_path == nullptr, !row.textsWritten) << row.what;
        }
    }
}

// What the C layer refuses itself, and what the C++ checks refuse: the step and the place, and no plan.
TEST_F(CPlan, RefusesBadRecordsAndNamesTheCheckThatRefusedTheList) {
    // Each record below is right but for one thing, so that a refusal can be put down to that
    // alone.
    jumptask_plan later = JUMPTASK_PLAN_INIT;
    later.version = JUMPTASK_PLAN_VERSION + 1;
    jumptask_plan unversioned = JUMPTASK_PLAN_INIT;
    unversioned.version = 0;
    jumptask_plan noCategories = JUMPTASK_PLAN_INIT;
    noCategories.category_capacity = 2;
    jumptask_plan noLinks = JUMPTASK_PLAN_INIT;
    noLinks.link_capacity = 2;
    jumptask_plan noTexts = JUMPTASK_PLAN_INIT;
    noTexts.text_capacity = 2;
    jumptask_plan fine = JUMPTASK_PLAN_INIT;
    jumptask_list laterList = described.list;
    laterList.version = JUMPTASK_LIST_VERSION + 1;
    const struct {
        const char* what;
        const jumptask_list* list;
        jumptask_plan* plan;
        uint32_t form;
        jumptask_result expected;
    } rows[] = {
        {"no list", nullptr, &fine, JUMPTASK_FORM_RELAY, JUMPTASK_NULL_POINTER},
        {"no plan", &described.list, nullptr, JUMPTASK_FORM_RELAY, JUMPTASK_NULL_POINTER},
        {"a plan of a later version", &described.list, &later, JUMPTASK_FORM_RELAY, JUMPTASK_BAD_VERSION},
        {"a plan of version 0", &described.list, &unversioned, JUMPTASK_FORM_RELAY, JUMPTASK_BAD_VERSION},
        {"room for categories without a place",
         &described.list,
         &noCategories,
         JUMPTASK_FORM_RELAY,
         JUMPTASK_NULL_POINTER},
        {"room for links without a place", &described.list, &noLinks, JUMPTASK_FORM_RELAY, JUMPTASK_NULL_POINTER},
        {"room for texts without a place", &described.list, &noTexts, JUMPTASK_FORM_RELAY, JUMPTASK_NULL_POINTER},
        {"a list of a later version", &laterList, &fine, JUMPTASK_FORM_RELAY, JUMPTASK_BAD_VERSION},
        {"an unknown form", &described.list, &fine, 2, JUMPTASK_INVALID_ARGUMENT},
    };
    for (const auto& row : rows) {
        jumptask_error error = JUMPTASK_ERROR_INIT;
        EXPECT_EQ(jumptask_plan_list(row.list, row.form, window, row.plan, &error), row.expected) << row.what;
        EXPECT_EQ(error.step, static_cast<uint32_t>(JUMPTASK_STEP_CHECK_ARGUMENTS)) << row.what;
    }

    // The C++ check of an item: its step and place, as publishing gives them, and counts of nothing.
    Room room{8, 16, 4096};
    // Any number but 0 would do: the zeros expected below must then have been written by the
    // refused call.
    room.plan.category_count = room.plan.link_count = room.plan.text_length = 99;
    described.projects[1].title = nullptr;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    EXPECT_EQ(jumptask_plan_list(&described.list, JUMPTASK_FORM_RELAY, window, &room.plan, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, static_cast<uint32_t>(JUMPTASK_STEP_SET_TITLE));
    EXPECT_EQ(error.hresult, E_INVALIDARG);
    EXPECT_EQ(error.category, 0u);
    EXPECT_EQ(error.item, 1u);
    EXPECT_EQ(room.plan.category_count, 0u);
    EXPECT_EQ(room.plan.link_count, 0u);
    EXPECT_EQ(room.plan.text_length, 0u);
    EXPECT_TRUE(room.Untouched(0, 0)) << "a refused list writes no record";
    // Put back, or the missing title could refuse the calls below and hide what the window does.
    described.projects[1].title = L"Project B";

    // The relay form needs a window that exists; the application form none.
    EXPECT_EQ(jumptask_plan_list(&described.list, JUMPTASK_FORM_RELAY, nullptr, &room.plan, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, static_cast<uint32_t>(JUMPTASK_STEP_CHECK_WINDOW));
    // The same list and null window pass once the form is changed, which shows that the window was
    // the only obstacle above. It also shows that a plan record can be used again after a failure.
    EXPECT_EQ(jumptask_plan_list(&described.list, JUMPTASK_FORM_APPLICATION, nullptr, &room.plan, &error), JUMPTASK_OK);
}

} // namespace
} // namespace jumptask::testing
