// The shell double through jumptask-owner.dll, as a test in any language reaches it: the table of the
// shell's documented behaviours (tests/support/shell_behaviours.h) through C records, the committed list
// read back as records, a click that starts the real relay for a queue receiver.
#include "jumptask/handles.h"
#include "jumptask/jumptask.h"
#include "tests/support/launch.h"
#include "tests/support/shell_behaviours.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

// The process id makes each name this run's own, so two test processes running at once do not
// share a file type, a file or an application id. In process 4711, ".jtcshell" becomes
// ".jtcshell4711".
std::wstring Own(const wchar_t* name) {
    return name + std::to_wstring(GetCurrentProcessId());
}

// At namespace scope, so the pointer Files puts in application_path stays valid in every test.
const std::wstring helper = BesideThisProgram(L"jumptask_file_type_helper.exe");

// The test's own file type, registered for the application through the DLL while the object lives
// (when asked), and the file of that type the list names.
class Files {
public:
    // The strings below are already built when this body runs, and the record only borrows their
    // pointers. CREATE_ALWAYS empties a file left by an earlier run. The file is made with or
    // without the registration, and its handle closes at the end of the constructor, so the file
    // is not held open while the test runs.
    Files(bool registered, const std::wstring& appUserModelId) {
        const UniqueFileHandle made{CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
        type.extension = extension.c_str();
        type.prog_id = progId.c_str();
        type.type_name = L"Shell double test file";
        type.app_user_model_id = appUserModelId.c_str();
        type.application_path = helper.c_str();
        // True only after a registration that succeeded; when none is asked for, the && keeps the
        // DLL from being called at all. The destructor goes by this flag, so it never unregisters
        // what this object did not register.
        written = registered && jumptask_register_file_type(&type, nullptr, nullptr) == JUMPTASK_OK;
    }
    // Unregisters with the same record it registered with; the strings the record points to are
    // still alive here, since members go only after this body.
    ~Files() {
        if (written) {
            jumptask_unregister_file_type(&type, nullptr, nullptr);
        }
        DeleteFileW(notes.c_str());
    }
    // A copy would unregister the type and delete the file a second time, and its record would
    // still point into the first object's strings.
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // Keep this above notes: members are initialized in declaration order, and notes is built from
    // the extension.
    const std::wstring extension = Own(L".jtcshell");
    const std::wstring progId = Own(L"JumpTask.Test.CShell");
    const std::wstring notes = BesideThisProgram((L"c shell double notes" + extension).c_str());
    jumptask_file_type type = JUMPTASK_FILE_TYPE_INIT;
    bool written = false;
};

// The braces zero every other field, so an item has no path, description, icon or flags until
// Described sets them. A null title with task 0 is the base of the separator.
jumptask_item Link(const wchar_t* title, uint32_t task) {
    jumptask_item item{};
    item.title = title;
    item.task_number = task;
    return item;
}

// The list of tests/support/shell_behaviours.h, in C records.
struct Described {
    // Every pointer in the list leads to a member of this same object or to a literal, so the
    // object must outlive each use of the list, and a copy would still point into the original.
    // The default initializers below run first; this body then fills in what they leave out.
    Described(const std::wstring& file, const std::wstring& id) : notes{file}, appUserModelId{id} {
        tasks[0].icon_path = L"C:\\Program Files\\App\\icons.dll";
        tasks[0].icon_index = 2;
        tasks[1].flags = JUMPTASK_ITEM_SEPARATOR;
        tasks[2].working_directory = L"C:\\Users\\Public";
        projects[0].description = L"C:\\Work\\a.proj";
        projects[0].working_directory = L"C:\\Work";
        // Points to the member, not the parameter, so the path lives as long as the list. Only the
        // first of the two files names a file; the second is an ordinary task item in the same
        // category.
        files[0].file_path = notes.c_str();
        categories[0] = {L"Projects", projects, projectCount, JUMPTASK_KNOWN_NONE};
        // The known category brings neither a title nor items of its own; the shell fills it.
        categories[1] = {nullptr, nullptr, 0, JUMPTASK_KNOWN_RECENT};
        categories[2] = {L"Files", files, 2, JUMPTASK_KNOWN_NONE};
        list.tasks = tasks;
        list.task_count = 3;
        list.categories = categories;
        list.category_count = 3;
        list.app_user_model_id = appUserModelId.c_str();
    }
    const std::wstring notes;
    const std::wstring appUserModelId;
    jumptask_item tasks[3] = {Link(L"New window", 1), Link(nullptr, 0), Link(L"New note", 2)};
    // Task numbers 11 to 15 follow the item's index, so a test can tell from a number which item
    // came through: index 2 is 13. A projectCount below five would not compile, and a larger one
    // would add zeroed items.
    jumptask_item projects[projectCount] = {Link(L"Project A", 11),
                                            Link(L"Project B", 12),
                                            Link(L"Project C", 13),
                                            Link(L"Project D", 14),
                                            Link(L"Project E", 15)};
    jumptask_item files[2] = {Link(nullptr, 31), Link(L"Open notes", 32)};
    jumptask_category categories[3] = {};
    jumptask_list list = JUMPTASK_LIST_INIT;
};

// A double made for the test and destroyed with it.
struct Shell {
    // Keeps the result instead of asserting it: a constructor cannot use ASSERT macros, and one
    // test needs to look at a creation that fails.
    Shell() { made = jumptask_test_shell_create(&shell, &error); }
    // Runs after a refused creation too, and then passes the null pointer.
    ~Shell() { jumptask_test_shell_destroy(shell); }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    jumptask_test_shell* shell = nullptr;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    jumptask_result made = JUMPTASK_FAILED;
};

// A read committed list, freed with the object.
struct Read {
    // As with Shell, the result is kept for the test to judge, because a read that finds nothing
    // is the expected outcome in some rows. The list stays null then, and the destructor passes
    // that on.
    Read(jumptask_test_shell* shell, const wchar_t* id) { result = jumptask_test_shell_read(shell, id, &list, &error); }
    ~Read() { jumptask_committed_list_free(list); }
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;
    jumptask_committed_list* list = nullptr;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    jumptask_result result = JUMPTASK_FAILED;
};

// Objects local to a test body are destroyed before TearDown, so doubles, lists and receivers are
// gone before the window and COM are.
class CTestShell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // A message-only window of a system class: it needs no class registration, never appears
        // on screen, and gives the relay form a real handle to publish with.
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window);
        CoUninitialize();
    }
    HWND window = nullptr;
    const std::wstring id = Own(L"JumpTaskRelay.Test.CShell.");
};

// Adds the row parameter to the fixture, so each behaviour runs as a test of its own with its own
// COM setup, window and double.
class CShellBehaviourTest : public CTestShell, public ::testing::WithParamInterface<ShellBehaviour> {};

TEST_P(CShellBehaviourTest, AsTheApplicationSeesIt) {
    const ShellBehaviour& row = GetParam();
    // The order of these three matters: locals are destroyed in reverse, so the double goes first,
    // then the list's texts, then the file and its registration.
    const Files files{row.registered, id};
    const Described described{files.notes, id};
    const Shell shell;
    ASSERT_EQ(shell.made, JUMPTASK_OK) << jumptask_step_name(shell.error.step);
    // Slots and tracking are set before the first publication, so that every round sees them.
    ASSERT_EQ(jumptask_test_shell_set_slots(shell.shell, row.slots, nullptr), JUMPTASK_OK);
    ASSERT_EQ(jumptask_test_shell_set_recent_tracking(shell.shell, row.recentTracking ? 1u : 0u, nullptr), JUMPTASK_OK);

    jumptask_item_place removed[8] = {};
    jumptask_left_out leftOut[8] = {};
    jumptask_publication publication = JUMPTASK_PUBLICATION_INIT;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    for (int round = 1; round <= row.publications; ++round) {
        // Armed just before the last round, so earlier rounds publish undisturbed. With two
        // publications, round 1 commits, the user's removals follow, and round 2 meets the
        // failure; with one, the only round does. Occurrences count from 1.
        if (round == row.publications && row.failingStep != JUMPTASK_STEP_NONE) {
            ASSERT_EQ(jumptask_test_shell_fail_at(shell.shell, row.failingStep, injectedFailure, 1, nullptr),
                      JUMPTASK_OK);
        }
        // Starts afresh each round, so the counts and slots checked below are those of the last
        // publication. The arrays are reused; only entries within the reported counts are
        // compared.
        publication = JUMPTASK_PUBLICATION_INIT;
        publication.removed = removed;
        publication.removed_capacity = 8;
        publication.left_out = leftOut;
        publication.left_out_capacity = 8;
        // The result is not asserted, because some rows expect a failure; the step and HRESULT in
        // the error record are compared with the row after the loop.
        jumptask_publish_list(&described.list, JUMPTASK_FORM_RELAY, window, &publication, &error);
        // The user can remove only what has been committed, hence after the first round. The
        // removals then await the next publication, which reports them.
        if (round == 1) {
            for (const ShellPlace& place : row.removedByUser) {
                jumptask_error refused = JUMPTASK_ERROR_INIT;
                ASSERT_EQ(jumptask_test_shell_remove(shell.shell, id.c_str(), place.category, place.item, &refused),
                          JUMPTASK_OK)
                    << jumptask_step_name(refused.step);
            }
        }
    }

    EXPECT_EQ(error.step, row.step) << jumptask_step_name(error.step);
    EXPECT_EQ(error.hresult, row.error) << std::hex << error.hresult;
    // The slot count comes from beginning the list, so it is known after a success and after a
    // failure that had to abort a begun list. With 10 slots, a failure without an abort expects 0.
    EXPECT_EQ(publication.slots, row.step == JUMPTASK_STEP_NONE || row.aborted ? row.slots : 0u);
    // Asserted, not just expected, because the loop indexes by the row's size. A row with more
    // than 8 entries needs larger arrays and capacities, here and for leftOut.
    ASSERT_EQ(publication.removed_count, row.removedItems.size());
    for (std::size_t index = 0; index < row.removedItems.size(); ++index) {
        EXPECT_EQ(removed[index].category, row.removedItems[index].category) << index;
        EXPECT_EQ(removed[index].item, row.removedItems[index].item) << index;
    }
    ASSERT_EQ(publication.left_out_count, row.leftOut.size());
    for (std::size_t index = 0; index < row.leftOut.size(); ++index) {
        EXPECT_EQ(leftOut[index].category, row.leftOut[index].category) << index;
        EXPECT_EQ(leftOut[index].reason, row.leftOut[index].reason) << index;
    }

    const Read read{shell.shell, id.c_str()};
    // An empty expectation means nothing was ever committed under this id, which the read reports
    // as a failure with no list, not as an empty list.
    if (row.committed.empty()) {
        EXPECT_EQ(read.result, JUMPTASK_FAILED) << "a list went up";
        EXPECT_EQ(read.error.step, static_cast<uint32_t>(JUMPTASK_STEP_READ_COMMITTED));
        EXPECT_EQ(read.error.hresult, HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
        EXPECT_EQ(read.list, nullptr);
    } else {
        // These assertions guard the pointer and the indexes used below.
        ASSERT_EQ(read.result, JUMPTASK_OK) << jumptask_step_name(read.error.step);
        EXPECT_EQ(read.list->version, JUMPTASK_COMMITTED_LIST_VERSION);
        EXPECT_EQ(std::wstring{read.list->app_user_model_id}, id);
        ASSERT_EQ(read.list->category_count, row.committed.size());
        // Counts shown items outside the tasks, which do not count as destinations: three shown
        // projects and two shown tasks give 3.
        std::size_t shown = 0;
        for (std::size_t index = 0; index < row.committed.size(); ++index) {
            const jumptask_committed_category& category = read.list->categories[index];
            EXPECT_EQ(category.kind, row.committed[index].kind) << index;
            EXPECT_EQ(category.item_count, row.committed[index].items) << index;
            for (std::size_t item = 0; item < category.item_count; ++item) {
                if (category.kind != JUMPTASK_CATEGORY_KIND_TASKS &&
                    (category.items[item].flags & JUMPTASK_COMMITTED_SHOWN) != 0) {
                    ++shown;
                }
            }
        }
        EXPECT_EQ(shown, row.shownDestinations);
    }
    jumptask_shell_activity activity{};
    ASSERT_EQ(jumptask_test_shell_activity(shell.shell, &activity, nullptr), JUMPTASK_OK);
    EXPECT_EQ(activity.lists_aborted, row.aborted ? 1u : 0u);
}

// The row's name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Documented,
                         CShellBehaviourTest,
                         ::testing::ValuesIn(ShellBehaviours()),
                         [](const ::testing::TestParamInfo<ShellBehaviour>& row) { return row.param.name; });

// The records' texts, as the shell got them: never null.
TEST_F(CTestShell, TheCommittedListReadsBackAsRecords) {
    // The type is registered because the list names a file of it, and that file item is read back
    // below.
    const Files files{true, id};
    const Described described{files.notes, id};
    const Shell shell;
    // The application form is published without a window, and the publication and error records
    // are left out as well.
    ASSERT_EQ(jumptask_publish_list(&described.list, JUMPTASK_FORM_APPLICATION, nullptr, nullptr, nullptr),
              JUMPTASK_OK);
    // A null id is enough here, where a single list has been published to the double.
    const Read read{shell.shell, nullptr};
    ASSERT_EQ(read.result, JUMPTASK_OK);
    // The three categories of Described in their order, then the tasks as a fourth, at index 3.
    ASSERT_EQ(read.list->category_count, 4u);
    const jumptask_committed_category& projects = read.list->categories[0];
    EXPECT_EQ(std::wstring{projects.title}, L"Projects");
    EXPECT_EQ(std::wstring{projects.items[0].title}, L"Project A");
    // The number given to Link for Project A, 11, comes back inside the arguments.
    EXPECT_EQ(std::wstring{projects.items[0].arguments}, L"--jump-task=11");
    EXPECT_EQ(std::wstring{projects.items[0].working_directory}, L"C:\\Work");
    EXPECT_EQ(std::wstring{projects.items[0].description}, L"C:\\Work\\a.proj");
    // A field the item left null reads back as an empty text. These std::wstring constructions
    // depend on that, since building one from a null pointer is undefined.
    EXPECT_EQ(std::wstring{projects.items[0].file_path}, L"");
    EXPECT_EQ(std::wstring{read.list->categories[1].title}, L"") << "the shell's Recent has no title";
    EXPECT_EQ(std::wstring{read.list->categories[2].items[0].file_path}, files.notes);
    EXPECT_EQ(std::wstring{read.list->categories[2].items[0].path}, L"");
    const jumptask_committed_category& tasks = read.list->categories[3];
    EXPECT_EQ(tasks.kind, static_cast<uint32_t>(JUMPTASK_CATEGORY_KIND_TASKS));
    EXPECT_EQ(std::wstring{tasks.items[0].icon_path}, L"C:\\Program Files\\App\\icons.dll");
    EXPECT_EQ(tasks.items[0].icon_index, 2);
    // Compared whole, so any further flag on the separator would fail the test.
    EXPECT_EQ(tasks.items[1].flags, JUMPTASK_COMMITTED_SEPARATOR | JUMPTASK_COMMITTED_SHOWN);
}

// A queue receiver publishes to the double on the DLL's thread; a click on its relay item starts the
// real relay, whose task the receiver then gives.
TEST_F(CTestShell, AClickedRelayItemReachesAQueueReceiver) {
    const Files files{true, id};
    const Described described{files.notes, id};
    const Shell shell;
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = id.c_str();
    // The options point to the list inside described, which is declared earlier and so outlives
    // the receiver.
    options.list = &described.list;
    options.delivery = JUMPTASK_DELIVERY_QUEUE;
    jumptask_receiver* receiver = nullptr;
    ASSERT_EQ(jumptask_receiver_create(&options, &receiver, nullptr), JUMPTASK_OK);
    // Publishing happens on another thread; without this wait the click could come before there is
    // a committed list to click in.
    ASSERT_EQ(jumptask_receiver_wait_for_publications(receiver, 0, nullptr), JUMPTASK_OK);
    // Both start at values the checks below reject, so a click that left them unwritten would fail
    // the test.
    uint32_t process = 0;
    uint32_t status = 1;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    // Category 0, item 2 is Project C, whose task number is 13, the number the receiver must give
    // below.
    EXPECT_EQ(jumptask_test_shell_click(shell.shell, id.c_str(), 0, 2, 0, &process, &status, &error), JUMPTASK_OK)
        << jumptask_step_name(error.step) << std::hex << " " << error.hresult;
    EXPECT_NE(process, 0u);
    EXPECT_EQ(status, 0u);
    jumptask_received received = JUMPTASK_RECEIVED_INIT;
    EXPECT_EQ(jumptask_receiver_wait(receiver, 5000, &received, nullptr), JUMPTASK_OK);
    EXPECT_EQ(received.kind, static_cast<uint32_t>(JUMPTASK_RECEIVED_TASK));
    EXPECT_EQ(received.task_number, 13u);

    // What the user cannot click is refused, and the C layer's own checks come first.
    EXPECT_EQ(jumptask_test_shell_click(shell.shell, id.c_str(), 3, 1, 0, nullptr, nullptr, &error), JUMPTASK_FAILED);
    // The refused click was on category 3, item 1: the tasks come after the three categories, and
    // their second entry is the separator.
    EXPECT_EQ(error.step, static_cast<uint32_t>(JUMPTASK_STEP_FIND_COMMITTED_ITEM));
    EXPECT_EQ(error.hresult, E_INVALIDARG) << "a separator";
    EXPECT_EQ(jumptask_test_shell_click(nullptr, nullptr, 0, 0, 0, nullptr, nullptr, &error), JUMPTASK_NULL_POINTER);
    EXPECT_EQ(jumptask_test_shell_fail_at(shell.shell, JUMPTASK_STEP_BEGIN_LIST, 0, 1, &error),
              JUMPTASK_INVALID_ARGUMENT)
        << "S_OK is no failure";
    EXPECT_EQ(jumptask_test_shell_fail_at(shell.shell, JUMPTASK_STEP_BEGIN_LIST, E_FAIL, 0, &error),
              JUMPTASK_INVALID_ARGUMENT)
        << "no occurrence 0";
    EXPECT_EQ(jumptask_test_shell_fail_at(shell.shell, 39, E_FAIL, 1, &error), JUMPTASK_INVALID_ARGUMENT)
        << "a number no step has";
    // Destroyed by hand while the double still stands; the double goes when the test body ends.
    jumptask_receiver_destroy(receiver);
}

// One double at a time in the process.
TEST_F(CTestShell, ASecondDoubleIsRefused) {
    const Shell first;
    // Without a first double in place, the refusal of the second would prove nothing.
    ASSERT_EQ(first.made, JUMPTASK_OK);
    const Shell second;
    EXPECT_EQ(second.made, JUMPTASK_FAILED);
    EXPECT_EQ(second.shell, nullptr);
    EXPECT_EQ(second.error.step, static_cast<uint32_t>(JUMPTASK_STEP_PLACE_TEST_SHELL));
    EXPECT_EQ(second.error.hresult, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
}

} // namespace
} // namespace jumptask::testing
