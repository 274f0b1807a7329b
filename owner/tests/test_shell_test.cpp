// The shell double as an application's test uses it through the C++ interface: the table of the
// shell's documented behaviours (tests/support/shell_behaviours.h), what a committed list holds field by
// field, and clicks that start what the shell starts, the relay for real among them.
#include "../links.h"
#include "../shell_double.h"
#include "jumptask/handles.h"
#include "jumptask/owner.h"
#include "jumptask/testing.h"
#include "tests/support/launch.h"
#include "tests/support/shell_behaviours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace jumptask::testing {
namespace {

// One character comes out for each UTF-16 unit, so the length is kept and a failure prints
// readably: any unit from 0x80 up becomes '?', and a surrogate pair becomes two of them.
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t unit : text) {
        narrow += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return narrow;
}

// Clicks on a file and on an item of the application form both start this program: it is the
// application path of the file type's registration and of the list in
// AClickStartsWhatTheShellStarts.
const std::wstring helper = BesideThisProgram(L"jumptask_file_type_helper.exe");
// Expected as the path of a committed relay item. Session::Links also gives it to its links, where
// it serves only as a path, since none of those links is clicked.
const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");

// Names of this process's own: the test runner may run other test programs in the same Wine prefix.
std::wstring Own(const wchar_t* name) {
    // In a process with the ID 4120, L".jtshell" becomes L".jtshell4120". The number goes at the
    // end, so whatever prefix the caller passes, such as an extension's dot, stays in front.
    return name + std::to_wstring(GetCurrentProcessId());
}

// A file of a type of the test's own, registered for the application in the user's classes while the
// object lives (when asked), and the files the list names.
class Files {
public:
    // The members below are initialised before this body runs, so the strings are ready when the
    // registration takes pointers into them. CREATE_ALWAYS empties a file left by an earlier run
    // under the same name.
    explicit Files(bool registered, const std::wstring& appUserModelId) {
        const UniqueFileHandle made{CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
        registration = {.extension = extension.c_str(),
                        .progId = progId.c_str(),
                        .typeName = L"Shell double test file",
                        .appUserModelId = appUserModelId.c_str(),
                        .applicationPath = helper.c_str()};
        // Only a registration that succeeded sets the flag, so the destructor never tries to
        // remove one that was not asked for or was not made.
        if (registered) {
            written = Succeeded(RegisterFileType(registration));
        }
    }
    // The strings the registration points to are members, destroyed only after this body, so
    // unregistering here still reads valid names. EXPECT is used because gtest's ASSERT macros
    // return from the function, which a destructor does not allow. The second file deleted is the
    // one a helper started by a click writes beside the notes.
    ~Files() {
        if (written) {
            EXPECT_TRUE(Succeeded(UnregisterFileType(registration))) << "the file type was left registered";
        }
        DeleteFileW(notes.c_str());
        DeleteFileW((notes + L".opened").c_str());
    }
    // A copy's registration would still point into the strings of the object copied from, and both
    // destructors would unregister the same type.
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // Order matters here: members are initialised as declared, and the path of the notes file is
    // built from this extension.
    const std::wstring extension = Own(L".jtshell");
    const std::wstring progId = Own(L"JumpTask.Test.Shell");
    const std::wstring notes = BesideThisProgram((L"shell double notes" + extension).c_str());
    FileTypeRegistration registration;
    bool written = false;
};

// The list of tests/support/shell_behaviours.h.
struct Described {
    // The list points to the arrays, the arrays to each other and to the strings, all inside this
    // object. It must therefore outlive every use of the list and stay where it is: a copy's
    // pointers would lead back to the object it was copied from. Each member is declared before
    // those that point to it.
    explicit Described(const std::wstring& file, const std::wstring& id) : notes{file}, appUserModelId{id} {}
    const std::wstring notes;
    const std::wstring appUserModelId;
    // The separator takes an index of its own, so "New note" is item 2 of the Tasks, not item 1;
    // the click on it below counts that way.
    const JumpItem tasks[3] = {
        {.title = L"New window", .taskNumber = 1, .iconPath = L"C:\\Program Files\\App\\icons.dll", .iconIndex = 2},
        {.separator = true},
        {.title = L"New note", .taskNumber = 2, .workingDirectory = L"C:\\Users\\Public"},
    };
    // Task numbers run from 11 in step with the index, so item 3 is Project D with task 14, the
    // one clicked in the relay test.
    const JumpItem projects[projectCount] = {
        {.title = L"Project A", .description = L"C:\\Work\\a.proj", .taskNumber = 11, .workingDirectory = L"C:\\Work"},
        {.title = L"Project B", .taskNumber = 12},
        {.title = L"Project C", .taskNumber = 13},
        {.title = L"Project D", .taskNumber = 14},
        {.title = L"Project E", .taskNumber = 15},
    };
    // The two differ in kind: an item with a file path is committed as the shell's own item,
    // without link fields, while the second becomes a link with a title and a task.
    const JumpItem files[2] = {{.taskNumber = 31, .filePath = notes.c_str()},
                               {.title = L"Open notes", .taskNumber = 32}};
    // Tests address committed categories by index: these three keep their order as 0, 1 and 2 when
    // none is left out, and the Tasks, though given first in the list, follow as 3.
    const JumpCategory categories[3] = {{.title = L"Projects", .items = projects},
                                        {.known = KnownCategory::recent},
                                        {.title = L"Files", .items = files}};
    const JumpList list{.tasks = tasks, .categories = categories, .appUserModelId = appUserModelId.c_str()};
};

// The apartment is a member, so it is entered before SetUp and left after TearDown. Whatever a
// test body creates is gone by then, COM pointers included.
class TestShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com.Entered());
        // A message-only window of a system class needs no class registration and shows nothing.
        // The relay form writes it into each item's argument, and the tests format their expected
        // arguments with the same window.
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    // Runs on the thread that ran SetUp, as DestroyWindow requires: a window can be destroyed only
    // by the thread that created it. gtest calls this even after a fatal failure in SetUp, when
    // the window may still be null.
    void TearDown() override { DestroyWindow(window); }

    ComApartment com;
    HWND window = nullptr;
    const std::wstring id = Own(L"JumpTaskRelay.Test.Shell.");
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class ShellBehaviourTest : public TestShellTest, public ::testing::WithParamInterface<ShellBehaviour> {};

// Tasks are skipped because a row's shownDestinations speaks of the other categories only. With 2
// slots and the described list, for instance, Project C and the first file are already past the
// slots and do not count.
std::size_t Shown(const CommittedList& list) {
    std::size_t shown = 0;
    for (const CommittedCategory& category : list.categories) {
        if (category.kind != CategoryKind::tasks) {
            shown += static_cast<std::size_t>(std::count_if(
                category.items.begin(), category.items.end(), [](const CommittedItem& item) { return item.shown; }));
        }
    }
    return shown;
}

// The double must be in place, with its slots and tracking set, before the first publication,
// since each publication works against the shell as it is at that moment.
TEST_P(ShellBehaviourTest, AsTheApplicationSeesIt) {
    const ShellBehaviour& row = GetParam();
    const Files files{row.registered, id};
    const Described described{files.notes, id};
    TestShell shell;
    ASSERT_TRUE(Succeeded(shell.Status()));
    shell.SetSlots(row.slots);
    shell.SetRecentTracking(row.recentTracking);

    // Overwritten by each round, so the checks after the loop are about the last publication
    // alone.
    JumpListResult result;
    for (int publication = 1; publication <= row.publications; ++publication) {
        // The failure is set just before the last publication, so that earlier ones run
        // undisturbed. With two publications, the first commits a list and the second meets the
        // failure.
        if (publication == row.publications && row.failingStep != JUMPTASK_STEP_NONE) {
            shell.FailAt(static_cast<Step>(row.failingStep), injectedFailure);
        }
        result = PublishJumpList(described.list, JumpListForm::relay, window);
        // The user removes items from the first list only, after its result was taken. A row that
        // expects them in removedItems therefore needs at least two publications, for only a later
        // one can report them.
        if (publication == 1) {
            for (const ShellPlace& place : row.removedByUser) {
                const Failure removed = shell.Remove(place.category, place.item, id.c_str());
                ASSERT_TRUE(Succeeded(removed)) << StepName(removed.step) << std::hex << " " << removed.error;
            }
        }
    }

    // Rows hold the C interface's step numbers. The casts here and below rely on the C++
    // enumerations having the same values.
    EXPECT_EQ(result.failure.step, static_cast<Step>(row.step)) << StepName(result.failure.step);
    EXPECT_EQ(result.failure.error, row.error) << std::hex << result.failure.error;
    // The slots are known once a session has begun, so a success and an aborted session both
    // report them, and a failure without an abort leaves 0. The condition groups as (no failing
    // step or aborted), then the choice: with 10 slots, an aborted row expects 10.
    EXPECT_EQ(result.slots, row.step == JUMPTASK_STEP_NONE || row.aborted ? row.slots : 0u);
    std::vector<JumpItemPlace> removed;
    for (const ShellPlace& place : row.removedItems) {
        removed.push_back({place.category, place.item});
    }
    EXPECT_EQ(result.removedItems, removed);
    // Fatal on purpose: the loop indexes both vectors by the row's size, which would read past the
    // end of a shorter result.
    ASSERT_EQ(result.leftOutCategories.size(), row.leftOut.size());
    for (std::size_t index = 0; index < row.leftOut.size(); ++index) {
        EXPECT_EQ(result.leftOutCategories[index].category, row.leftOut[index].category) << index;
        EXPECT_EQ(result.leftOutCategories[index].reason, static_cast<LeftOutReason>(row.leftOut[index].reason))
            << index;
    }

    const CommittedList committed = shell.Committed(id.c_str());
    // A row without committed categories means that no publication got as far as a commit, so
    // reading back has to fail as not found instead of giving an empty list.
    if (row.committed.empty()) {
        EXPECT_EQ(committed.failure.step, Step::readCommitted) << "a list went up";
        EXPECT_EQ(committed.failure.error, HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    } else {
        ASSERT_TRUE(Succeeded(committed)) << StepName(committed.failure.step);
        EXPECT_EQ(committed.appUserModelId, id);
        ASSERT_EQ(committed.categories.size(), row.committed.size());
        for (std::size_t index = 0; index < row.committed.size(); ++index) {
            EXPECT_EQ(committed.categories[index].kind, static_cast<CategoryKind>(row.committed[index].kind)) << index;
            EXPECT_EQ(committed.categories[index].items.size(), row.committed[index].items) << index;
        }
        EXPECT_EQ(Shown(committed), row.shownDestinations);
    }
    // The count covers every publication of the row, so this also shows that none of the earlier
    // ones was aborted.
    EXPECT_EQ(shell.Activity().listsAborted, row.aborted ? 1u : 0u);
}

// The row's name becomes part of the test's name, so it has to be unique and made of characters
// gtest accepts there: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Documented,
                         ShellBehaviourTest,
                         ::testing::ValuesIn(ShellBehaviours()),
                         [](const ::testing::TestParamInfo<ShellBehaviour>& row) { return row.param.name; });

// Every field as the shell got it, category by category in the order it got them.
TEST_F(TestShellTest, TheCommittedListHoldsEachFieldAsTheShellGotIt) {
    const Files files{true, id};
    const Described described{files.notes, id};
    TestShell shell;
    ASSERT_TRUE(Succeeded(PublishJumpList(described.list, JumpListForm::relay, window)));
    const CommittedList committed = shell.Committed();
    ASSERT_TRUE(Succeeded(committed));
    EXPECT_EQ(committed.appUserModelId, id) << "the last committed list, whatever its ID";
    // Three categories of the described list and the Tasks. Fatal, since the checks below index up
    // to 3.
    ASSERT_EQ(committed.categories.size(), 4u);

    const CommittedCategory& projects = committed.categories[0];
    EXPECT_EQ(projects.title, L"Projects");
    // Unlike the subscript, at() throws when the category is too short, so the test fails instead
    // of reading past the end.
    const CommittedItem& first = projects.items.at(0);
    EXPECT_EQ(first.title, L"Project A");
    EXPECT_EQ(Narrow(first.path), Narrow(relay));
    // The expected text comes from the library's own formatter, so what is checked is that the
    // item carries task 11 and the window given to PublishJumpList, not how the argument is
    // spelled.
    EXPECT_EQ(first.arguments, WideText(*FormatJumpTaskArgument(11, window)));
    EXPECT_EQ(first.workingDirectory, L"C:\\Work");
    EXPECT_EQ(first.description, L"C:\\Work\\a.proj");
    EXPECT_EQ(Narrow(first.iconPath), Narrow(ThisProgram())) << "the application's icon by default";
    EXPECT_TRUE(first.filePath.empty());
    EXPECT_EQ(committed.categories[1].kind, CategoryKind::recent);
    EXPECT_TRUE(committed.categories[1].title.empty());

    const CommittedCategory& fileCategory = committed.categories[2];
    EXPECT_EQ(fileCategory.title, L"Files");
    const CommittedItem file = fileCategory.items.at(0);
    EXPECT_EQ(Narrow(file.filePath), Narrow(files.notes));
    EXPECT_EQ(file.path, L"") << "a file is the shell's item, not a link";
    EXPECT_EQ(file.title, L"");
    EXPECT_EQ(fileCategory.items.at(1).title, L"Open notes");

    const CommittedCategory& tasks = committed.categories[3];
    EXPECT_EQ(tasks.kind, CategoryKind::tasks);
    ASSERT_EQ(tasks.items.size(), 3u);
    EXPECT_EQ(tasks.items[0].iconPath, L"C:\\Program Files\\App\\icons.dll");
    EXPECT_EQ(tasks.items[0].iconIndex, 2);
    EXPECT_TRUE(tasks.items[1].separator);
    EXPECT_EQ(tasks.items[1].arguments, L"") << "a separator is a blank link";
    EXPECT_EQ(tasks.items[2].workingDirectory, L"C:\\Users\\Public");
    EXPECT_EQ(tasks.items[2].arguments, WideText(*FormatJumpTaskArgument(2, window)));
}

// A click on a relay item starts the real relay, which hands the task to the receiver's window: the
// application's callback runs with it, as after a click on the taskbar.
void OnTask(std::uint32_t task, void* context) noexcept {
    // The context is the test's vector. Nothing may leave a noexcept callback: an exception from
    // push_back would end the process.
    static_cast<std::vector<std::uint32_t>*>(context)->push_back(task);
}

TEST_F(TestShellTest, AClickedRelayItemHandsItsTaskToTheReceiver) {
    const Files files{true, id};
    const Described described{files.notes, id};
    // Placed before the receiver, which publishes the list from a thread of its own as soon as it
    // is made. The vector is also declared first, so it outlives the receiver that holds its
    // address.
    TestShell shell;
    std::vector<std::uint32_t> tasks;
    JumpTaskReceiver receiver{{.appUserModelId = id.c_str(),
                               .list = &described.list,
                               .delivery = Delivery::callback,
                               .taskCallback = OnTask,
                               .context = &tasks}};
    ASSERT_TRUE(Succeeded(receiver.Status())) << StepName(receiver.Status().failure.step);
    // Publishing happens on another thread; without this wait the double could be asked for a list
    // that has not been committed yet.
    ASSERT_TRUE(receiver.WaitForPublications());
    ASSERT_TRUE(Succeeded(shell.Committed(id.c_str()))) << "the receiver's publishing thread reached the double";

    // Category 0, item 3 is Project D with task 14; category 3, item 2 is "New note" with task 2,
    // the separator being item 1. One place lies in a category and one in the Tasks.
    for (const auto& [category, item, task] :
         {std::tuple{std::size_t{0}, std::size_t{3}, 14u}, std::tuple{std::size_t{3}, std::size_t{2}, 2u}}) {
        const ClickResult clicked = shell.Click(category, item, id.c_str());
        ASSERT_TRUE(Succeeded(clicked)) << StepName(clicked.failure.step) << std::hex << " " << clicked.failure.error;
        EXPECT_EQ(clicked.exitCode, 0u) << "the relay's own status";
        // Read after the click returned, so the task is expected to arrive through the loop below
        // and not during the click itself.
        const std::size_t before = tasks.size();
        // The callback needs this thread to dispatch messages, so the test pumps them while it
        // waits: at most 500 rounds of 10 ms, about five seconds, and it ends at the first task.
        for (int wait = 0; wait < 500 && tasks.size() == before; ++wait) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
                DispatchMessageW(&message);
            }
            Sleep(10);
        }
        ASSERT_EQ(tasks.size(), before + 1) << "no task reached the callback";
        EXPECT_EQ(tasks.back(), task);
    }
    static_cast<void>(receiver.Close());
}

// The whole command line a helper started by a click wrote to "<its first argument>.opened".
std::wstring Opened(const std::wstring& first) {
    // A missing file gives a text of its own, so a failed comparison tells a helper that wrote
    // nothing from one that wrote something else.
    const UniqueFileHandle read{
        CreateFileW((first + L".opened").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    if (!read) {
        return L"(nothing written)";
    }
    wchar_t text[2048] = {};
    DWORD size = 0;
    // The size read is in bytes and the text in UTF-16 units, hence the division. One unit of the
    // buffer is held back, so at most 2047 units are returned.
    ReadFile(read.get(), text, sizeof(text) - sizeof(wchar_t), &size, nullptr);
    return std::wstring(text, size / sizeof(wchar_t));
}

// A click on an item of the application form starts the application with the item's arguments; one on
// a file, the program its registration names, with the file.
TEST_F(TestShellTest, AClickStartsWhatTheShellStarts) {
    const Files files{true, id};
    // The name contains a space, as in "clicked 4120", so the quotes in the arguments below
    // matter: without them the helper's first argument would end at "clicked".
    const std::wstring mark = BesideThisProgram(Own(L"clicked ").c_str());
    const std::wstring arguments = L"\"" + mark + L"\" --jump-task=7";
    const JumpItem items[] = {{.title = L"Open", .taskNumber = 7, .applicationArguments = arguments.c_str()},
                              {.filePath = files.notes.c_str()}};
    const JumpCategory categories[] = {{.title = L"Both", .items = items}};
    TestShell shell;
    const JumpList list{.categories = categories, .appUserModelId = id.c_str(), .applicationPath = helper.c_str()};
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::application)));

    // Both rows start the same helper. For the link, the item's arguments follow the quoted
    // program unchanged; for the file, its path follows as one quoted argument.
    const struct {
        const char* what;
        std::size_t item;
        std::wstring first;    // the helper's first argument
        std::wstring expected; // the command line the helper was started with
    } rows[] = {
        {"a link of the application form", 0, mark, L"\"" + helper + L"\" " + arguments},
        {"a file", 1, files.notes, L"\"" + helper + L"\" \"" + files.notes + L"\""},
    };
    for (const auto& row : rows) {
        // A file left from an earlier run would otherwise pass for the one this click is expected
        // to produce.
        DeleteFileW((row.first + L".opened").c_str());
        const ClickResult clicked = shell.Click(0, row.item);
        ASSERT_TRUE(Succeeded(clicked)) << row.what << ": " << StepName(clicked.failure.step) << std::hex << " "
                                        << clicked.failure.error;
        EXPECT_NE(clicked.process, 0u) << row.what;
        EXPECT_EQ(clicked.exitCode, 0u) << row.what << ": the helper's status";
        EXPECT_EQ(Narrow(Opened(row.first)), Narrow(row.expected)) << row.what;
        // The link's output lies beside the mark, which the Files object does not know of, so it
        // is removed here.
        DeleteFileW((row.first + L".opened").c_str());
    }
}

// What the user cannot reach is refused, named: nothing is started, nothing removed.
TEST_F(TestShellTest, WhatTheUserCannotClickOrRemoveIsRefused) {
    const Files files{true, id};
    const Described described{files.notes, id};
    TestShell shell;
    // Two slots leave Projects A and B in reach, while Project C and the whole Files category are
    // committed but past the slots. The rows below depend on that.
    shell.SetSlots(2);
    ASSERT_TRUE(Succeeded(PublishJumpList(described.list, JumpListForm::relay, window)));
    const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    // Two kinds of refusal: E_INVALIDARG for an item that is there but cannot be used that way,
    // such as a separator clicked or a task removed, and not found for a place the user cannot
    // reach. A null ID means the last committed list.
    const struct {
        const char* what;
        bool click; // or remove
        std::size_t category;
        std::size_t item;
        const wchar_t* appUserModelId;
        Step step;
        HRESULT error;
    } rows[] = {
        {"a click on a separator", true, 3, 1, nullptr, Step::findCommittedItem, E_INVALIDARG},
        {"a click on an item past the slots", true, 0, 2, nullptr, Step::findCommittedItem, notFound},
        {"a click past the category's items", true, 0, projectCount, nullptr, Step::findCommittedItem, notFound},
        {"a click past the categories", true, 4, 0, nullptr, Step::findCommittedItem, notFound},
        {"a click on another application's list", true, 0, 0, L"Another.App", Step::findCommittedItem, notFound},
        {"the removal of a task", false, 3, 0, nullptr, Step::findCommittedItem, E_INVALIDARG},
        {"the removal of an item past the slots", false, 2, 0, nullptr, Step::findCommittedItem, notFound},
        {"the removal of the shell's Recent", false, 1, 0, nullptr, Step::findCommittedItem, notFound},
    };
    for (const auto& row : rows) {
        const Failure failure = row.click ? shell.Click(row.category, row.item, row.appUserModelId).failure
                                          : shell.Remove(row.category, row.item, row.appUserModelId);
        EXPECT_EQ(failure.step, row.step) << row.what << ": " << StepName(failure.step);
        EXPECT_EQ(failure.error, row.error) << row.what << std::hex << ": " << failure.error;
    }
    const CommittedList committed = shell.Committed(id.c_str());
    ASSERT_TRUE(Succeeded(committed));
    EXPECT_EQ(committed.categories.at(0).items.size(), projectCount) << "something was removed";
    EXPECT_EQ(committed.categories.at(3).items.size(), 3u) << "a task was removed";
}

// A file whose registration went away after it was committed has nothing to open it.
TEST_F(TestShellTest, AFileWithoutItsRegistrationOpensNothing) {
    // Declared outside the block, so the committed list stays when the registration and the file
    // are gone. The path is copied out for the same reason: the Files object takes its string with
    // it.
    TestShell shell;
    std::wstring notes;
    {
        const Files files{true, id};
        notes = files.notes;
        const UniqueFileHandle made{CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
        ASSERT_TRUE(made);
        const JumpItem items[] = {{.filePath = files.notes.c_str()}};
        const JumpCategory categories[] = {{.title = L"Files", .items = items}};
        ASSERT_TRUE(Succeeded(
            PublishJumpList({.categories = categories, .appUserModelId = id.c_str()}, JumpListForm::application)));
    }
    const ClickResult clicked = shell.Click(0, 0);
    EXPECT_EQ(clicked.failure.step, Step::startClicked) << StepName(clicked.failure.step);
    EXPECT_EQ(clicked.failure.error, HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION));
    EXPECT_EQ(clicked.failure.path, notes);
    EXPECT_EQ(clicked.process, 0u);
}

// One double at a time: a second one says so and does nothing; the first keeps the lists.
TEST_F(TestShellTest, OnlyOneDoubleIsInPlaceAtATime) {
    TestShell first;
    ASSERT_TRUE(Succeeded(first.Status()));
    const JumpItem items[] = {{.title = L"Open", .taskNumber = 1}};
    {
        TestShell second;
        EXPECT_EQ(second.Status().step, Step::placeTestShell);
        EXPECT_EQ(second.Status().error, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
        // Published while both objects exist: the list has to reach the first double, and the
        // second has to go on answering with the failure it was made with.
        ASSERT_TRUE(
            Succeeded(PublishJumpList({.tasks = items, .appUserModelId = id.c_str()}, JumpListForm::application)));
        EXPECT_EQ(second.Committed().failure, second.Status()) << "the second read something back";
        EXPECT_EQ(second.Activity(), ShellActivity{});
    }
    EXPECT_TRUE(Succeeded(first.Committed(id.c_str()))) << "the second took the first out of place";
    ASSERT_TRUE(Succeeded(PublishJumpList({.tasks = items, .appUserModelId = id.c_str()}, JumpListForm::application)));
    // One list was committed while the second double existed and one after it was gone, so the
    // first received both.
    EXPECT_EQ(first.Activity().listsCommitted, 2u);
    ASSERT_TRUE(Succeeded(DeleteJumpList(id.c_str())));
    EXPECT_EQ(first.Committed(id.c_str()).failure.step, Step::readCommitted) << "the list was not deleted";
    EXPECT_EQ(first.Activity().listsDeleted, 1u);
}

// What the double's own objects do with calls a shell would refuse: the library never makes them, so
// they are reached here through the factories publishing takes from the double in place.
struct Session {
    // The result of making the list is kept instead of checked, since a constructor cannot use
    // ASSERT; each test row checks it before using the list.
    explicit Session(const ShellServices& made) : services{made} { created = services.createList(list.put()); }
    // A collection of a link with `arguments` (none: a separator too, when asked), or of nothing.
    ComPointer<IObjectArray> Links(std::initializer_list<const wchar_t*> arguments, bool separator = false) const {
        // A null entry stands for a link on which SetArguments is never called. If any step fails,
        // the returned pointer is empty, as an array is only set at the very end.
        ComPointer<IObjectCollection> collection;
        ComPointer<IObjectArray> array;
        if (FAILED(services.createCollection(collection.put()))) {
            return array;
        }
        for (const wchar_t* text : arguments) {
            ComPointer<IShellLinkW> link;
            ComPointer<IPropertyStore> properties;
            if (FAILED(services.createLink(link.put())) || FAILED(link->SetPath(relay.c_str())) ||
                (text != nullptr && FAILED(link->SetArguments(text))) ||
                FAILED(services.openProperties(link.get(), properties.put()))) {
                return array;
            }
            PROPVARIANT value;
            PropVariantInit(&value);
            value.vt = VT_BOOL;
            value.boolVal = separator ? VARIANT_TRUE : VARIANT_FALSE;
            // The property is written for ordinary links too, as false, so a link counts as a
            // separator by its value. Commit follows SetValue to store it in the link.
            properties->SetValue(separatorKey, value);
            properties->Commit();
            collection->AddObject(link.get());
        }
        collection->QueryInterface(IID_PPV_ARGS(array.put()));
        return array;
    }
    HRESULT Begin() {
        UINT slots = 0;
        ComPointer<IObjectArray> removed;
        return list->BeginList(&slots, IID_PPV_ARGS(removed.put()));
    }
    ShellServices services;
    ComPointer<ICustomDestinationList> list;
    HRESULT created = E_FAIL;
};

TEST_F(TestShellTest, TheDoublesListRefusesWhatAShellRefuses) {
    TestShell shell;
    // Taken while the double is in place, which is why the shell object comes first; the check
    // below stops the test if there are no factories to call.
    const ShellServices services = TestShellServices();
    ASSERT_NE(services.createList, nullptr) << "no double in place";
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and work only on
        // the session handed to them.
        HRESULT (*call)(Session& session);
        HRESULT error;
        bool begun;
    } rows[] = {
        {"a category before BeginList",
         [](Session& session) { return session.list->AppendCategory(L"Files", session.Links({L"-a"}).get()); },
         E_UNEXPECTED,
         false},
        {"the Tasks before BeginList",
         [](Session& session) { return session.list->AddUserTasks(session.Links({L"-a"}).get()); },
         E_UNEXPECTED,
         false},
        {"the shell's Recent before BeginList",
         [](Session& session) { return session.list->AppendKnownCategory(KDC_RECENT); },
         E_UNEXPECTED,
         false},
        {"a commit before BeginList", [](Session& session) { return session.list->CommitList(); }, E_UNEXPECTED, false},
        {"an abort before BeginList", [](Session& session) { return session.list->AbortList(); }, E_UNEXPECTED, false},
        {"the ID within a session",
         [](Session& session) { return session.list->SetAppID(L"Late.App"); },
         E_UNEXPECTED,
         true},
        {"a second BeginList", [](Session& session) { return session.Begin(); }, E_UNEXPECTED, true},
        {"an empty category",
         [](Session& session) { return session.list->AppendCategory(L"Files", session.Links({}).get()); },
         E_INVALIDARG,
         true},
        {"a category without a title",
         [](Session& session) { return session.list->AppendCategory(L"", session.Links({L"-a"}).get()); },
         E_INVALIDARG,
         true},
        {"a link without arguments in a category",
         [](Session& session) { return session.list->AppendCategory(L"Files", session.Links({nullptr}).get()); },
         E_INVALIDARG,
         true},
        {"a separator in a category",
         [](Session& session) { return session.list->AppendCategory(L"Files", session.Links({nullptr}, true).get()); },
         E_INVALIDARG,
         true},
        {"a link without arguments in the Tasks",
         [](Session& session) {
             // A good link comes first and the blank one second, so the whole array has to be
             // refused for one bad entry.
             return session.list->AddUserTasks(session.Links({L"-a", nullptr}).get());
         },
         E_INVALIDARG,
         true},
        {"a separator in the Tasks",
         [](Session& session) { return session.list->AddUserTasks(session.Links({nullptr}, true).get()); },
         S_OK,
         true},
        {"a known category no shell has",
         [](Session& session) { return session.list->AppendKnownCategory(static_cast<KNOWNDESTCATEGORY>(3)); },
         E_INVALIDARG,
         true},
        {"no array", [](Session& session) { return session.list->AppendCategory(L"Files", nullptr); }, E_POINTER, true},
    };
    // Each row gets a new session, so a list begun or refused in one row cannot affect the next.
    // Sessions that were begun are dropped without a commit or an abort.
    for (const auto& row : rows) {
        Session session{services};
        ASSERT_TRUE(SUCCEEDED(session.created)) << row.what;
        if (row.begun) {
            ASSERT_TRUE(SUCCEEDED(session.Begin())) << row.what;
        }
        EXPECT_EQ(row.call(session), row.error) << row.what;
    }
    EXPECT_EQ(shell.Activity().listsCommitted, 0u);
}

} // namespace
} // namespace jumptask::testing
