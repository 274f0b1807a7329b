// PublishJumpList and PlanJumpList against the shell double (<jumptask/testing.h>), with Wine's real
// shell links: what the shell got, what it refused, what the user removed. The stand-ins remain for
// what no application should look at: the exact order of the shell's calls, removed links no list of
// this application published.
#include "../list_copy.h"
#include "decode/jump_task.h"
#include "jumptask/handles.h"
#include "jumptask/owner.h"
#include "jumptask/testing.h"
#include "stand_ins.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

// A description with something of every kind: tasks with a separator and an item that always starts
// the application, two custom categories around the shell's Recent, working folders, icons of their
// own and by default, an indirect title.
const JumpItem tasks[] = {
    {.title = L"New window",
     .description = L"Opens a new window",
     .taskNumber = 1,
     .iconPath = L"C:\\Program Files\\App\\icons.dll",
     .iconIndex = 2},
    {.separator = true},
    {.title = L"New window in a new process",
     .taskNumber = 0,
     .applicationArguments = L"--new-process",
     .workingDirectory = L"C:\\Users\\Public",
     .alwaysStartsApplication = true},
    {.title = L"New note", .taskNumber = 4294967294u},
};
const JumpItem projects[] = {
    {.title = L"Project A", .description = L"C:\\Work\\a.proj", .taskNumber = 11, .workingDirectory = L"C:\\Work"},
    {.title = L"Project B", .taskNumber = 12},
};
const JumpItem boards[] = {
    {.title = L"@app.dll,-201", .taskNumber = 21, .applicationArguments = L"--open board-21"},
};
const JumpCategory categories[] = {
    {.title = L"Recent projects", .items = projects},
    {.known = KnownCategory::recent},
    {.title = L"@app.dll,-101", .items = boards},
};
const JumpList list{.tasks = tasks, .categories = categories, .appUserModelId = L"Example.App"};

class JumpListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com.Entered());
        ResetStandIns();
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        otherWindow = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(otherWindow, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window);
        DestroyWindow(otherWindow);
    }

    ComApartment com;
    HWND window = nullptr;
    HWND otherWindow = nullptr;
    const std::wstring application = ThisProgram();
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
};

// The item as the dry run spells it, for comparing the two; item and task number, which the shell
// does not hold, are taken from `planned`.
JumpLink AsJumpLink(const CommittedItem& committed, const JumpLink& planned) {
    JumpLink link;
    link.item = planned.item;
    link.taskNumber = planned.taskNumber;
    link.separator = committed.separator;
    link.title = committed.title;
    link.path = committed.path;
    link.arguments = committed.arguments;
    link.workingDirectory = committed.workingDirectory;
    link.description = committed.description;
    link.iconPath = committed.iconPath;
    link.iconIndex = committed.iconIndex;
    link.filePath = committed.filePath;
    return link;
}

// Publishing to the shell double, in place for each case.
class ShellListTest : public JumpListTest {
protected:
    void SetUp() override {
        JumpListTest::SetUp();
        ASSERT_TRUE(Succeeded(shell.Status()));
    }

    // The list committed for Example.App, whole.
    CommittedList Committed() const {
        CommittedList committed = shell.Committed(L"Example.App");
        EXPECT_TRUE(Succeeded(committed)) << StepName(committed.failure.step);
        return committed;
    }

    // Every committed category against the dry run's, link by link.
    void ExpectCommittedAsPlanned(const JumpListPlan& plan) const {
        const CommittedList committed = Committed();
        ASSERT_EQ(committed.categories.size(), plan.categories.size());
        for (std::size_t index = 0; index < plan.categories.size(); ++index) {
            const PlannedCategory& planned = plan.categories[index];
            EXPECT_EQ(committed.categories[index].kind, planned.kind) << index;
            EXPECT_EQ(committed.categories[index].title, planned.title) << index;
            ASSERT_EQ(committed.categories[index].items.size(), planned.links.size()) << index;
            for (std::size_t link = 0; link < planned.links.size(); ++link) {
                EXPECT_EQ(AsJumpLink(committed.categories[index].items[link], planned.links[link]), planned.links[link])
                    << "category " << index << ", link " << link;
            }
        }
    }

    TestShell shell;
};

// The shell got exactly the calls in this order: the ID before BeginList, a collection made for each
// category as it is appended, the Tasks last, then the commit.
TEST_F(JumpListTest, PublishesTheCategoriesInTheirOrderThenTheTasks) {
    const JumpListResult result = PublishJumpList(list, JumpListForm::relay, window, StandInServices());
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step) << " " << std::hex << result.failure.error;
    EXPECT_EQ(result.slots, 10u);
    EXPECT_TRUE(result.removedItems.empty());
    EXPECT_TRUE(result.leftOutCategories.empty());

    const std::vector<std::string> order = {"CreateList",
                                            "SetAppID Example.App",
                                            "BeginList",
                                            "CreateCollection",
                                            "AppendCategory Recent projects",
                                            "AppendKnownCategory recent",
                                            "CreateCollection",
                                            "AppendCategory @app.dll,-101",
                                            "CreateCollection",
                                            "AddUserTasks",
                                            "CommitList"};
    EXPECT_EQ(ListCalls(), order);
}

TEST_F(ShellListTest, TheRelayFormStartsTheRelayForTheWindowButWhereTheApplicationIsAsked) {
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::relay, window)));
    const CommittedList committed = Committed();
    ASSERT_EQ(committed.categories.size(), 4u);
    const std::vector<CommittedItem>& taskLinks = committed.categories[3].items;
    ASSERT_EQ(taskLinks.size(), 4u);

    EXPECT_EQ(Narrow(taskLinks[0].path), Narrow(relay));
    EXPECT_EQ(taskLinks[0].title, L"New window");
    EXPECT_EQ(taskLinks[0].description, L"Opens a new window");
    EXPECT_EQ(taskLinks[0].iconPath, L"C:\\Program Files\\App\\icons.dll");
    EXPECT_EQ(taskLinks[0].iconIndex, 2);
    EXPECT_EQ(taskLinks[0].workingDirectory, L"");
    EXPECT_TRUE(taskLinks[1].separator);
    EXPECT_EQ(taskLinks[1].arguments, L"") << "a separator is a blank link";
    EXPECT_EQ(Narrow(taskLinks[2].path), Narrow(application)) << "an item that always starts the application";
    EXPECT_EQ(taskLinks[2].arguments, L"--new-process");
    EXPECT_EQ(taskLinks[2].workingDirectory, L"C:\\Users\\Public");
    EXPECT_EQ(Narrow(taskLinks[3].iconPath), Narrow(application)) << "the application's icon by default";
    EXPECT_EQ(taskLinks[3].iconIndex, 0);
    EXPECT_EQ(committed.categories[2].items[0].title, L"@app.dll,-201")
        << "an indirect title goes to the shell as it is";
    EXPECT_EQ(committed.categories[2].title, L"@app.dll,-101");

    // What the relay makes of each relay item's argument is its task and the list's window.
    const struct {
        const CommittedItem& link;
        std::uint32_t task;
    } relayItems[] = {{taskLinks[0], 1},
                      {taskLinks[3], 4294967294u},
                      {committed.categories[0].items[0], 11},
                      {committed.categories[2].items[0], 21}};
    for (const auto& row : relayItems) {
        const std::u16string argument{row.link.arguments.begin(), row.link.arguments.end()};
        const std::optional<JumpTaskRequest> request = DecodeJumpTask(argument);
        ASSERT_TRUE(request.has_value()) << Narrow(row.link.arguments);
        EXPECT_EQ(request->taskNumber, row.task);
        EXPECT_EQ(TargetWindowOf(request->windowHandle), reinterpret_cast<std::uintptr_t>(window));
    }
}

TEST_F(ShellListTest, TheApplicationFormStartsTheApplicationWithEachItemsArguments) {
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::application, nullptr)));
    const CommittedList committed = Committed();
    ASSERT_EQ(committed.categories.size(), 4u);
    const struct {
        const CommittedItem& link;
        const wchar_t* arguments;
    } rows[] = {{committed.categories[3].items[0], L"--jump-task=1"},
                {committed.categories[3].items[2], L"--new-process"},
                {committed.categories[3].items[3], L"--jump-task=4294967294"},
                {committed.categories[0].items[0], L"--jump-task=11"},
                {committed.categories[2].items[0], L"--open board-21"}};
    for (const auto& row : rows) {
        EXPECT_EQ(Narrow(row.link.path), Narrow(application));
        EXPECT_EQ(row.link.arguments, row.arguments);
    }
    EXPECT_EQ(committed.categories[0].items[0].workingDirectory, L"C:\\Work");
}

// A list of categories alone hands the shell no Tasks category, not an empty one.
TEST_F(ShellListTest, AListWithoutTasksGivesTheShellNoTasksCategory) {
    const JumpList withoutTasks{.categories = categories, .appUserModelId = L"Example.App"};
    ASSERT_TRUE(Succeeded(PublishJumpList(withoutTasks, JumpListForm::relay, window)));
    const CommittedList committed = Committed();
    ASSERT_EQ(committed.categories.size(), 3u);
    for (const CommittedCategory& category : committed.categories) {
        EXPECT_NE(category.kind, CategoryKind::tasks) << "an empty Tasks category went up";
    }
}

// The dry run is what the shell gets, field by field, in both forms.
TEST_F(ShellListTest, TheDryRunIsWhatIsPublished) {
    for (const JumpListForm form : {JumpListForm::relay, JumpListForm::application}) {
        const ShellActivity before = shell.Activity();
        const JumpListPlan plan = PlanJumpList(list, form, window);
        ASSERT_TRUE(Succeeded(plan.failure));
        EXPECT_EQ(shell.Activity(), before) << "the dry run touched the shell";
        ASSERT_EQ(plan.categories.size(), 4u);
        EXPECT_EQ(plan.categories[0].kind, CategoryKind::custom);
        EXPECT_EQ(plan.categories[0].title, L"Recent projects");
        EXPECT_EQ(plan.categories[1].kind, CategoryKind::recent);
        EXPECT_EQ(plan.categories[1].category, 1u);
        EXPECT_EQ(plan.categories[3].kind, CategoryKind::tasks);
        EXPECT_EQ(plan.categories[3].category, tasksCategory);
        EXPECT_EQ(plan.categories[3].links[3].taskNumber, 4294967294u);

        ASSERT_TRUE(Succeeded(PublishJumpList(list, form, window)));
        ExpectCommittedAsPlanned(plan);
    }
}

// The relay item's arguments name the window of the run that published it; the next run has another
// window, and still knows the removed item by its task number. An item removed from the application
// form is known by its arguments, the startup argument or the application's own.
TEST_F(ShellListTest, ItemsTheUserRemovedAreLeftOutAndReportedAcrossRuns) {
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::relay, otherWindow)));
    ASSERT_TRUE(Succeeded(shell.Remove(0, 1))) << "Project B, as an earlier run published it";
    const JumpListResult result = PublishJumpList(list, JumpListForm::relay, window);
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step) << std::hex << " " << result.failure.error;
    EXPECT_EQ(result.removedItems, (std::vector<JumpItemPlace>{{0, 1}}));
    EXPECT_TRUE(result.leftOutCategories.empty());
    CommittedList committed = Committed();
    ASSERT_EQ(committed.categories.size(), 4u);
    ASSERT_EQ(committed.categories[0].items.size(), 1u);
    EXPECT_EQ(committed.categories[0].items[0].title, L"Project A");

    // Removed from the application form: the item's own arguments name it in the relay form's run.
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::application, nullptr)));
    ASSERT_TRUE(Succeeded(shell.Remove(2, 0))) << "the board, \"--open board-21\"";
    const JumpListResult board = PublishJumpList(list, JumpListForm::relay, window);
    ASSERT_TRUE(Succeeded(board)) << StepName(board.failure.step);
    EXPECT_EQ(board.removedItems, (std::vector<JumpItemPlace>{{2, 0}}));
    EXPECT_EQ(board.leftOutCategories,
              (std::vector<LeftOutCategory>{{.category = 2, .reason = LeftOutReason::allItemsRemoved}}));
    committed = Committed();
    ASSERT_EQ(committed.categories.size(), 3u) << "the emptied category is not appended";
    EXPECT_EQ(committed.categories[0].title, L"Recent projects");
    EXPECT_EQ(committed.categories[1].kind, CategoryKind::recent);
    EXPECT_EQ(committed.categories[2].kind, CategoryKind::tasks);
    EXPECT_EQ(committed.categories[2].items.size(), 4u) << "tasks cannot be removed";

    // Removed from the application form and published in it: the startup argument names the task.
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::application, nullptr)));
    ASSERT_TRUE(Succeeded(shell.Remove(0, 0))) << "Project A, \"--jump-task=11\"";
    const JumpListResult again = PublishJumpList(list, JumpListForm::application, nullptr);
    ASSERT_TRUE(Succeeded(again));
    EXPECT_EQ(again.removedItems, (std::vector<JumpItemPlace>{{0, 0}}));
}

// Removed links that name no item of this list (another program's, or a task this list no longer
// has) are passed over: no list of this application could have published them, so only the stand-ins
// can hand them back.
TEST_F(JumpListTest, RemovedLinksThatNameNoItemOfTheListArePassedOver) {
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::relay, otherWindow, StandInServices())));
    const std::wstring earlierRunsProjectB = Recorded().categories[0].links[1].arguments;
    ResetStandIns();
    SetRemovedDestinations({earlierRunsProjectB, L"--open board-21", L"--jump-task=999", L"not ours"});
    const JumpListResult result = PublishJumpList(list, JumpListForm::relay, window, StandInServices());
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step);
    EXPECT_EQ(result.removedItems, (std::vector<JumpItemPlace>{{0, 1}, {2, 0}}));
    EXPECT_EQ(result.leftOutCategories,
              (std::vector<LeftOutCategory>{{.category = 2, .reason = LeftOutReason::allItemsRemoved}}));
    ASSERT_EQ(Recorded().categories.size(), 3u);
    EXPECT_EQ(Recorded().categories[0].links.size(), 1u);
}

// An item whose own arguments are as long as an item's may be is recognised when the user removes it,
// by its whole text: one that differs in its last character is another item.
TEST_F(ShellListTest, TheLongestArgumentsOfARemovedItemAreReadBackWhole) {
    const std::wstring longest(INFOTIPSIZE - 1, L'a');
    const std::wstring other = longest.substr(0, longest.size() - 1) + L'b';
    const JumpItem items[] = {{.title = L"Long", .taskNumber = 7, .applicationArguments = longest.c_str()},
                              {.title = L"Other", .taskNumber = 8, .applicationArguments = other.c_str()}};
    const JumpCategory longOnes[] = {{.title = L"Long ones", .items = items}};
    const JumpList longList{.categories = longOnes, .appUserModelId = L"Example.App", .relayPath = relay.c_str()};
    for (const JumpItemPlace expected : {JumpItemPlace{0, 0}, JumpItemPlace{0, 1}}) {
        ASSERT_TRUE(Succeeded(PublishJumpList(longList, JumpListForm::application, nullptr)));
        ASSERT_EQ(Committed().categories.at(0).items.at(expected.item).arguments.size(), longest.size());
        ASSERT_TRUE(Succeeded(shell.Remove(0, expected.item)));
        const JumpListResult result = PublishJumpList(longList, JumpListForm::application, nullptr);
        ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step);
        EXPECT_EQ(result.removedItems, std::vector<JumpItemPlace>{expected});
    }
}

// Privacy settings refuse the recent items: the category is left out, the rest committed. With the
// user's tracking off the shell refuses every custom category; a refusal of one category alone, or of
// the shell's Recent, is a failure at that step with E_ACCESSDENIED.
TEST_F(ShellListTest, AccessDeniedToACategoryLeavesItOutAndCommitsTheRest) {
    const struct {
        const char* what;
        bool tracking;
        Step refused;
        std::vector<std::size_t> leftOut;
    } rows[] = {
        {"the first custom category refused", true, Step::appendCategory, {0}},
        {"the shell's Recent refused", true, Step::appendKnownCategory, {1}},
        {"the user's tracking off", false, Step::none, {0, 2}},
    };
    for (const auto& row : rows) {
        shell.SetRecentTracking(row.tracking);
        shell.FailAt(row.refused, E_ACCESSDENIED);
        const JumpListResult result = PublishJumpList(list, JumpListForm::relay, window);
        ASSERT_TRUE(Succeeded(result)) << row.what << ": " << StepName(result.failure.step);
        std::vector<LeftOutCategory> expected;
        for (const std::size_t category : row.leftOut) {
            expected.push_back({.category = category, .reason = LeftOutReason::privacySettings});
        }
        EXPECT_EQ(result.leftOutCategories, expected) << row.what;
        const CommittedList committed = Committed();
        ASSERT_FALSE(committed.categories.empty()) << row.what;
        EXPECT_EQ(committed.categories.back().kind, CategoryKind::tasks) << row.what;
        EXPECT_EQ(committed.categories.size(), 4u - row.leftOut.size()) << row.what;
    }
}

struct FailureCase {
    Step step;  // the step made to fail, the first time it is taken
    bool begun; // BeginList had succeeded, so the list must be aborted
    std::size_t category;
    std::size_t item;
};

// A step made to fail gives its name, its HRESULT and its place, aborts whatever BeginList began, and
// commits nothing.
TEST_F(ShellListTest, AFailedStepIsNamedWithItsPlaceAndAbortsTheList) {
    const FailureCase cases[] = {
        {Step::createList, false, noPlace, noPlace},
        {Step::setAppId, false, noPlace, noPlace},
        {Step::beginList, false, noPlace, noPlace},
        {Step::readRemoved, true, noPlace, noPlace},
        {Step::createCollection, true, 0, noPlace},
        {Step::createLink, true, 0, 0},
        {Step::setPath, true, 0, 0},
        {Step::setArguments, true, 0, 0},
        {Step::setWorkingDirectory, true, 0, 0},
        {Step::setDescription, true, 0, 0},
        {Step::setIcon, true, 0, 0},
        {Step::openProperties, true, 0, 0},
        {Step::setTitle, true, 0, 0},
        {Step::setSeparator, true, tasksCategory, 1},
        {Step::commitProperties, true, 0, 0},
        {Step::addToCollection, true, 0, 0},
        {Step::appendCategory, true, 0, noPlace},
        {Step::appendKnownCategory, true, 1, noPlace},
        {Step::addUserTasks, true, tasksCategory, noPlace},
        {Step::commitList, true, noPlace, noPlace},
    };
    constexpr HRESULT injected = static_cast<HRESULT>(0x8004C0DE);
    for (const FailureCase& row : cases) {
        const ShellActivity before = shell.Activity();
        shell.FailAt(row.step, injected);
        const JumpListResult result = PublishJumpList(list, JumpListForm::relay, window);
        const char* what = StepName(row.step);
        EXPECT_EQ(result.failure.step, row.step) << what << ": " << StepName(result.failure.step);
        EXPECT_EQ(result.failure.error, injected) << what;
        EXPECT_EQ(result.failure.category, row.category) << what;
        EXPECT_EQ(result.failure.item, row.item) << what;
        const ShellActivity after = shell.Activity();
        EXPECT_EQ(after.listsBegun - before.listsBegun, row.begun ? 1u : 0u) << what;
        EXPECT_EQ(after.listsAborted - before.listsAborted, row.begun ? 1u : 0u) << what;
        EXPECT_EQ(after.listsCommitted, before.listsCommitted) << what << ": something was committed";
    }
    EXPECT_EQ(shell.Committed(L"Example.App").failure.step, Step::readCommitted);
}

struct RefusalCase {
    const char* what;
    JumpList list;
    JumpListForm form;
    bool withWindow;
    Step step;
    HRESULT error;
    std::size_t category;
    std::size_t item;
};

// Bad input is refused, named, before the list is touched, in the dry run and in publishing alike.
TEST_F(ShellListTest, BadInputIsRefusedBeforeTheListIsTouched) {
    const std::wstring tooLong(MAX_PATH, L'x');
    const std::wstring longDescription(INFOTIPSIZE, L'd');
    const std::wstring missing = BesideThisProgram(L"no-such-relay.exe");
    const std::wstring nowhere = L"C:\\no\\such\\folder\\jumptask-relay.exe";
    // The relay beside an application in a folder without one.
    const std::wstring lonelyApplication = BesideThisProgram(L"lonely\\application.exe");
    CreateDirectoryW(BesideThisProgram(L"lonely").c_str(), nullptr);
    CopyFileW(ThisProgram().c_str(), lonelyApplication.c_str(), FALSE);

    const JumpItem untitled[] = {{.taskNumber = 3}};
    const JumpItem emptyTitle[] = {{.title = L"", .taskNumber = 3}};
    const JumpItem noTask[] = {{.title = L"Nothing", .taskNumber = 4294967295u}};
    const JumpItem emptyArguments[] = {{.title = L"Open", .taskNumber = 3, .applicationArguments = L""}};
    const JumpItem longFolder[] = {{.title = L"Open", .workingDirectory = tooLong.c_str()}};
    const JumpItem longIcon[] = {{.title = L"Open", .iconPath = tooLong.c_str()}};
    const JumpItem longTooltip[] = {{.title = L"Open", .description = longDescription.c_str()}};
    const std::wstring longArguments(INFOTIPSIZE, L'a'); // one more than a removed link's are read back
    const JumpItem longArgumentsItem[] = {{.title = L"Open", .applicationArguments = longArguments.c_str()}};
    const std::wstring folder = BesideThisProgram(L"lonely");
    const JumpItem separator[] = {{.separator = true}};
    const JumpCategory emptyCategory[] = {{.title = L"Nothing here"}};
    const JumpCategory untitledCategory[] = {{.items = projects}};
    const JumpCategory knownWithItems[] = {{.title = L"Recent", .items = projects, .known = KnownCategory::recent}};
    const JumpCategory separatorCategory[] = {{.title = L"Lines", .items = separator}};
    const JumpCategory badItemCategory[] = {{.title = L"Projects", .items = projects},
                                            {.title = L"More", .items = untitled}};
    const JumpItem relayItem[] = {{.title = L"Open", .taskNumber = 3}};
    const HRESULT pathTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    const std::wstring existingFile = ThisProgram();
    const JumpItem fileTask[] = {{.title = L"Open", .filePath = existingFile.c_str()}};
    const JumpItem missingFile[] = {{.filePath = missing.c_str()}};
    const JumpItem emptyFile[] = {{.filePath = L""}};
    const JumpItem longFile[] = {{.filePath = tooLong.c_str()}};
    const JumpItem folderFile[] = {{.filePath = L"C:\\windows"}};
    const JumpCategory missingFileCategory[] = {{.title = L"Files", .items = missingFile}};
    const JumpCategory emptyFileCategory[] = {{.title = L"Files", .items = emptyFile}};
    const JumpCategory longFileCategory[] = {{.title = L"Files", .items = longFile}};
    const JumpCategory folderFileCategory[] = {{.title = L"Files", .items = projects},
                                               {.title = L"Folders", .items = folderFile}};

    const RefusalCase cases[] = {
        {"a null title",
         {.tasks = untitled},
         JumpListForm::application,
         false,
         Step::setTitle,
         E_INVALIDARG,
         tasksCategory,
         0},
        {"an empty title",
         {.tasks = emptyTitle},
         JumpListForm::application,
         false,
         Step::setTitle,
         E_INVALIDARG,
         tasksCategory,
         0},
        {"the task number 4294967295",
         {.tasks = noTask},
         JumpListForm::application,
         false,
         Step::formatArgument,
         E_INVALIDARG,
         tasksCategory,
         0},
        {"empty application arguments, application form",
         {.tasks = emptyArguments},
         JumpListForm::application,
         false,
         Step::setArguments,
         E_INVALIDARG,
         tasksCategory,
         0},
        {"empty application arguments, relay form",
         {.tasks = emptyArguments},
         JumpListForm::relay,
         true,
         Step::setArguments,
         E_INVALIDARG,
         tasksCategory,
         0},
        {"a working folder too long for a link",
         {.tasks = longFolder},
         JumpListForm::application,
         false,
         Step::setWorkingDirectory,
         pathTooLong,
         tasksCategory,
         0},
        {"an icon path too long for a link",
         {.tasks = longIcon},
         JumpListForm::application,
         false,
         Step::setIcon,
         pathTooLong,
         tasksCategory,
         0},
        {"application arguments longer than a removed link's are read back",
         {.tasks = longArgumentsItem},
         JumpListForm::application,
         false,
         Step::setArguments,
         HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
         tasksCategory,
         0},
        {"a folder for the relay",
         {.tasks = relayItem, .relayPath = folder.c_str()},
         JumpListForm::relay,
         true,
         Step::checkRelayPath,
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         noPlace,
         noPlace},
        {"a folder for the application",
         {.tasks = relayItem, .applicationPath = folder.c_str()},
         JumpListForm::application,
         false,
         Step::checkApplicationPath,
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         noPlace,
         noPlace},
        {"a description too long for a link",
         {.tasks = longTooltip},
         JumpListForm::application,
         false,
         Step::setDescription,
         HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
         tasksCategory,
         0},
        {"an empty category",
         {.categories = emptyCategory},
         JumpListForm::application,
         false,
         Step::checkCategory,
         E_INVALIDARG,
         0,
         noPlace},
        {"a category without a title",
         {.categories = untitledCategory},
         JumpListForm::application,
         false,
         Step::checkCategory,
         E_INVALIDARG,
         0,
         noPlace},
        {"a known category with items",
         {.categories = knownWithItems},
         JumpListForm::application,
         false,
         Step::checkCategory,
         E_INVALIDARG,
         0,
         noPlace},
        {"a separator outside the Tasks",
         {.categories = separatorCategory},
         JumpListForm::application,
         false,
         Step::setSeparator,
         E_INVALIDARG,
         0,
         0},
        {"a bad item in the second category",
         {.categories = badItemCategory},
         JumpListForm::application,
         false,
         Step::setTitle,
         E_INVALIDARG,
         1,
         0},
        {"a relay item without a window",
         {.tasks = relayItem},
         JumpListForm::relay,
         false,
         Step::checkWindow,
         E_INVALIDARG,
         noPlace,
         noPlace},
        {"an application path too long for a link",
         {.tasks = relayItem, .applicationPath = tooLong.c_str()},
         JumpListForm::application,
         false,
         Step::checkApplicationPath,
         pathTooLong,
         noPlace,
         noPlace},
        {"an application path that names no file",
         {.tasks = relayItem, .applicationPath = missing.c_str()},
         JumpListForm::application,
         false,
         Step::checkApplicationPath,
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         noPlace,
         noPlace},
        {"a relay path too long for a link",
         {.tasks = relayItem, .relayPath = tooLong.c_str()},
         JumpListForm::relay,
         true,
         Step::checkRelayPath,
         pathTooLong,
         noPlace,
         noPlace},
        {"a relay path that names no file",
         {.tasks = relayItem, .relayPath = missing.c_str()},
         JumpListForm::relay,
         true,
         Step::checkRelayPath,
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         noPlace,
         noPlace},
        {"a relay path in no folder",
         {.tasks = relayItem, .relayPath = nowhere.c_str()},
         JumpListForm::relay,
         true,
         Step::checkRelayPath,
         HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
         noPlace,
         noPlace},
        {"a file among the tasks",
         {.tasks = fileTask},
         JumpListForm::application,
         false,
         Step::fileInTasks,
         E_INVALIDARG,
         tasksCategory,
         0},
        {"a file that does not exist",
         {.categories = missingFileCategory},
         JumpListForm::application,
         false,
         Step::checkFile,
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         0,
         0},
        {"an empty file path",
         {.categories = emptyFileCategory},
         JumpListForm::application,
         false,
         Step::checkFile,
         E_INVALIDARG,
         0,
         0},
        {"a file path too long for the shell",
         {.categories = longFileCategory},
         JumpListForm::application,
         false,
         Step::checkFile,
         pathTooLong,
         0,
         0},
        {"a folder for a file",
         {.categories = folderFileCategory},
         JumpListForm::application,
         false,
         Step::checkFile,
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         1,
         0},
        {"no relay beside the application",
         {.tasks = relayItem, .applicationPath = lonelyApplication.c_str()},
         JumpListForm::relay,
         true,
         Step::checkRelayPath,
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         noPlace,
         noPlace},
    };
    for (const RefusalCase& row : cases) {
        const HWND target = row.withWindow ? window : nullptr;
        const JumpListPlan plan = PlanJumpList(row.list, row.form, target);
        const JumpListResult result = PublishJumpList(row.list, row.form, target);
        EXPECT_EQ(plan.failure, result.failure) << row.what << ": the dry run and publishing refuse alike";
        const Failure& refusal = result.failure;
        EXPECT_EQ(refusal.step, row.step) << row.what << ": " << StepName(refusal.step);
        EXPECT_EQ(refusal.error, row.error) << row.what << std::hex << ": " << refusal.error;
        EXPECT_EQ(refusal.category, row.category) << row.what;
        EXPECT_EQ(refusal.item, row.item) << row.what;
        EXPECT_TRUE(plan.categories.empty()) << row.what;
        EXPECT_EQ(shell.Activity(), ShellActivity{}) << row.what << ": the shell was asked for a list";
    }
    // Without relay items the relay is not needed: the application form of the lonely application.
    EXPECT_TRUE(
        PublishJumpList({.tasks = relayItem, .applicationPath = lonelyApplication.c_str()}, JumpListForm::application)
            .failure.step != Step::checkRelayPath);
    DeleteFileW(lonelyApplication.c_str());
    RemoveDirectoryW(BesideThisProgram(L"lonely").c_str());
}

// The relay form's window must be one the relay can reach: not a pseudo-handle, and one that exists.
TEST_F(ShellListTest, TheRelayFormNeedsAWindowThatExists) {
    const HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    const struct {
        const char* what;
        HWND window;
        HRESULT error;
    } cases[] = {
        {"HWND_BROADCAST", HWND_BROADCAST, E_INVALIDARG},
        {"HWND_TOPMOST", HWND_TOPMOST, E_INVALIDARG},
        {"HWND_MESSAGE", HWND_MESSAGE, E_INVALIDARG},
        {"HWND_BOTTOM", HWND_BOTTOM, E_INVALIDARG},
        {"a window that is gone", gone, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE)},
    };
    for (const auto& row : cases) {
        const JumpListResult result = PublishJumpList(list, JumpListForm::relay, row.window);
        EXPECT_EQ(result.failure.step, Step::checkWindow) << row.what;
        EXPECT_EQ(result.failure.error, row.error) << row.what;
        EXPECT_EQ(result.failure.category, noPlace) << row.what;
    }
    EXPECT_EQ(shell.Activity(), ShellActivity{}) << "the shell was asked for a list";
}

// An application path written with '/' still puts the relay in its folder.
TEST_F(JumpListTest, TheRelayLiesBesideAnApplicationPathWrittenWithSlashes) {
    std::wstring slashed = application;
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    const JumpItem item[] = {{.title = L"Open", .taskNumber = 3}};
    const JumpListPlan plan =
        PlanJumpList({.tasks = item, .applicationPath = slashed.c_str()}, JumpListForm::relay, window);
    ASSERT_TRUE(Succeeded(plan.failure)) << StepName(plan.failure.step);
    const std::wstring expected = slashed.substr(0, slashed.find_last_of(L'/') + 1) + L"jumptask-relay.exe";
    EXPECT_EQ(Narrow(plan.categories.at(0).links.at(0).path), Narrow(expected));
}

TEST_F(ShellListTest, DeletingTheListNamesTheApplication) {
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::application, nullptr)));
    const JumpItem other[] = {{.title = L"Open", .taskNumber = 1}};
    ASSERT_TRUE(
        Succeeded(PublishJumpList({.tasks = other, .appUserModelId = L"Other.App"}, JumpListForm::application)));
    EXPECT_TRUE(Succeeded(DeleteJumpList(L"Example.App")));
    EXPECT_EQ(shell.Committed(L"Example.App").failure.step, Step::readCommitted) << "the list is still there";
    EXPECT_TRUE(Succeeded(shell.Committed(L"Other.App"))) << "another application's list went too";
    shell.FailAt(Step::deleteList, E_ACCESSDENIED);
    const JumpListResult failed = DeleteJumpList(L"Other.App");
    EXPECT_EQ(failed.failure.step, Step::deleteList);
    EXPECT_EQ(failed.failure.error, E_ACCESSDENIED);
    EXPECT_TRUE(Succeeded(shell.Committed(L"Other.App"))) << "a failed deletion deleted";
    EXPECT_EQ(shell.Activity().listsDeleted, 1u);
}

// Wine's destination list is a stub: the system's own gives its failure as a value, and words for it.
TEST_F(JumpListTest, TheSystemListFailsAsANamedValue) {
    const JumpListResult result = PublishJumpList(list, JumpListForm::relay, window);
    ASSERT_FALSE(Succeeded(result));
    EXPECT_TRUE(result.failure.step == Step::setAppId || result.failure.step == Step::beginList)
        << StepName(result.failure.step);
    EXPECT_EQ(result.failure.error, E_NOTIMPL);
    EXPECT_EQ(result.failure.category, noPlace);
}

// Files in a custom category: two files of a type of the test's own, registered for the application in
// the user's classes for the case's length (the shell double takes files of registered types only).
class FileItemsTest : public ShellListTest {
protected:
    void SetUp() override {
        ShellListTest::SetUp();
        for (const std::wstring* path : {&notes, &more}) {
            const UniqueFileHandle file{
                CreateFileW(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
            ASSERT_TRUE(file);
        }
        if (registered) {
            ASSERT_TRUE(Succeeded(RegisterFileType(registration)));
        }
    }
    void TearDown() override {
        if (registered) {
            EXPECT_TRUE(Succeeded(UnregisterFileType(registration))) << "the file type was left registered";
        }
        DeleteFileW(notes.c_str());
        DeleteFileW(more.c_str());
        ShellListTest::TearDown();
    }

    // Names of this process's own: the test runner runs the cases of this fixture side by side.
    const std::wstring extension = L".jtlist" + std::to_wstring(GetCurrentProcessId());
    const std::wstring progId = L"JumpTask.Test.List" + std::to_wstring(GetCurrentProcessId());
    const std::wstring notes = BesideThisProgram((L"jump list notes" + extension).c_str());
    const std::wstring more = BesideThisProgram((L"jump list more" + extension).c_str());
    const FileTypeRegistration registration{.extension = extension.c_str(),
                                            .progId = progId.c_str(),
                                            .typeName = L"Jump list test file",
                                            .appUserModelId = L"Example.App"};
    bool registered = true;
    const JumpItem files[3] = {
        {.taskNumber = 5, .filePath = notes.c_str()},
        {.title = L"Open the notes", .taskNumber = 6},
        {.title = L"ignored", .description = L"ignored", .iconPath = L"C:\\ignored.ico", .filePath = more.c_str()},
    };
    const JumpCategory fileCategories[2] = {{.title = L"Files", .items = files}, {.known = KnownCategory::recent}};
    const JumpList fileList{.tasks = tasks, .categories = fileCategories, .appUserModelId = L"Example.App"};
};

// A file goes to the shell as its own IShellItem (Wine's real one), not as a link: the shell shows its
// name and icon and opens it with its registered handler. The dry run shows it as the same data.
TEST_F(FileItemsTest, FilesArePublishedAsShellItemsAsTheDryRunShows) {
    for (const JumpListForm form : {JumpListForm::relay, JumpListForm::application}) {
        const JumpListPlan plan = PlanJumpList(fileList, form, window);
        ASSERT_TRUE(Succeeded(plan.failure)) << StepName(plan.failure.step);
        const std::vector<JumpLink>& planned = plan.categories.at(0).links;
        ASSERT_EQ(planned.size(), 3u);
        EXPECT_EQ(planned[0].filePath, notes);
        EXPECT_EQ(planned[0].path, L"") << "a file item is no link";
        EXPECT_EQ(planned[0].arguments, L"");
        EXPECT_EQ(planned[1].filePath, L"");
        EXPECT_EQ(planned[2].filePath, more);
        EXPECT_EQ(planned[2].title, L"") << "the shell shows the file's own name";
        EXPECT_EQ(planned[2].iconPath, L"") << "and its own icon";

        const JumpListResult result = PublishJumpList(fileList, form, window);
        ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step) << std::hex << " " << result.failure.error;
        const CommittedList committed = Committed();
        ASSERT_EQ(committed.categories.size(), 3u);
        const std::vector<CommittedItem>& items = committed.categories[0].items;
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(Narrow(items[0].filePath), Narrow(notes)) << "read back through IShellItem";
        EXPECT_EQ(items[0].path, L"") << "an IShellItem, not a shell link";
        EXPECT_EQ(items[1].filePath, L"") << "the link beside it stays a link";
        EXPECT_EQ(items[1].title, L"Open the notes");
        ExpectCommittedAsPlanned(plan);
    }
}

// A list of files alone starts no relay: it needs no relay and no window, even in the relay form.
TEST_F(FileItemsTest, AListOfFilesAloneNeedsNoRelayNorWindow) {
    const std::wstring missingRelay = BesideThisProgram(L"no such relay.exe");
    const JumpItem onlyFiles[] = {{.filePath = notes.c_str()}, {.filePath = more.c_str()}};
    const JumpCategory category[] = {{.title = L"Files", .items = onlyFiles}};
    const JumpList filesAlone{
        .categories = category, .appUserModelId = L"Example.App", .relayPath = missingRelay.c_str()};
    const JumpListResult result = PublishJumpList(filesAlone, JumpListForm::relay, nullptr);
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step) << std::hex << " " << result.failure.error;
    const CommittedList committed = Committed();
    ASSERT_EQ(committed.categories.size(), 1u);
    ASSERT_EQ(committed.categories[0].items.size(), 2u);
    EXPECT_EQ(Narrow(committed.categories[0].items[1].filePath), Narrow(more));
}

// The shell refuses a category holding a file whose type is not registered for the application
// (0x80040F03): left out for exactly that reason, naming the category and the file, and the rest
// committed.
class UnregisteredFileItemsTest : public FileItemsTest {
protected:
    void SetUp() override {
        registered = false;
        FileItemsTest::SetUp();
    }
};

TEST_F(UnregisteredFileItemsTest, ACategoryRefusedForAnUnregisteredFileTypeIsLeftOutAndNamed) {
    const JumpListResult result = PublishJumpList(fileList, JumpListForm::relay, window);
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step);
    ASSERT_EQ(result.leftOutCategories.size(), 1u);
    const LeftOutCategory& leftOut = result.leftOutCategories[0];
    EXPECT_EQ(leftOut.category, 0u);
    EXPECT_EQ(leftOut.reason, LeftOutReason::notRegistered);
    EXPECT_EQ(leftOut.item, 0u);
    EXPECT_EQ(leftOut.filePath, notes);
    const CommittedList committed = Committed();
    ASSERT_EQ(committed.categories.size(), 2u);
    EXPECT_EQ(committed.categories[0].kind, CategoryKind::recent);
    EXPECT_EQ(committed.categories[1].kind, CategoryKind::tasks);
}

// Any other refusal of the category is a failure, as before: the list is abandoned.
TEST_F(FileItemsTest, AnotherRefusalOfAFileCategoryFailsTheList) {
    shell.FailAt(Step::appendCategory, static_cast<HRESULT>(0x80040F04));
    const JumpListResult failed = PublishJumpList(fileList, JumpListForm::relay, window);
    EXPECT_EQ(failed.failure.step, Step::appendCategory);
    EXPECT_EQ(failed.failure.error, static_cast<HRESULT>(0x80040F04));
    EXPECT_EQ(shell.Activity().listsAborted, 1u);
    EXPECT_EQ(shell.Committed(L"Example.App").failure.step, Step::readCommitted);
}

// A file the user removed comes back as the file's shell item: recognised by its path, and not by a
// task number, so that the link with the same number beside it stays.
TEST_F(FileItemsTest, AFileTheUserRemovedIsLeftOutByItsPath) {
    ASSERT_TRUE(Succeeded(PublishJumpList(fileList, JumpListForm::application, nullptr)));
    ASSERT_TRUE(Succeeded(shell.Remove(0, 0)));
    const JumpListResult result = PublishJumpList(fileList, JumpListForm::application, nullptr);
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step) << std::hex << " " << result.failure.error;
    EXPECT_EQ(result.removedItems, (std::vector<JumpItemPlace>{{0, 0}}));
    const std::vector<CommittedItem> kept = Committed().categories.at(0).items;
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].title, L"Open the notes");
    EXPECT_EQ(Narrow(kept[1].filePath), Narrow(more));
}

// The same file named in another letter case is the same file, as the file system has it: the shell
// gives the removed file back as it was published, and the list that names it otherwise now still
// leaves it out (the shell would refuse the whole category).
TEST_F(FileItemsTest, AFileRemovedInOneLetterCaseIsKnownInAnother) {
    ASSERT_TRUE(Succeeded(PublishJumpList(fileList, JumpListForm::application, nullptr)));
    ASSERT_TRUE(Succeeded(shell.Remove(0, 0)));
    std::wstring shouted = notes;
    CharUpperBuffW(shouted.data(), static_cast<DWORD>(shouted.size()));
    ASSERT_NE(shouted, notes);
    JumpItem renamed[] = {files[0], files[1]};
    renamed[0].filePath = shouted.c_str();
    const JumpCategory category[] = {{.title = L"Files", .items = renamed}};
    const JumpListResult result =
        PublishJumpList({.categories = category, .appUserModelId = L"Example.App"}, JumpListForm::application, nullptr);
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step) << std::hex << " " << result.failure.error;
    EXPECT_EQ(result.removedItems, (std::vector<JumpItemPlace>{{0, 0}}));
    const std::vector<CommittedItem> kept = Committed().categories.at(0).items;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].title, L"Open the notes");
}

// A removed link whose arguments carry the file item's task number is some link's, not the file's: a
// link no list of this application published, which only the stand-ins hand back.
TEST_F(FileItemsTest, ARemovedLinkWithAFilesTaskNumberLeavesTheFile) {
    SetRemovedDestinations({L"--jump-task=5"});
    const JumpListResult linkRemoved = PublishJumpList(fileList, JumpListForm::application, nullptr, StandInServices());
    ASSERT_TRUE(Succeeded(linkRemoved)) << StepName(linkRemoved.failure.step);
    EXPECT_TRUE(linkRemoved.removedItems.empty());
    EXPECT_EQ(Recorded().categories.at(0).links.size(), 3u);
}

// The receiver keeps a copy of the list: the file's path is the copy's, not the caller's buffer.
TEST_F(FileItemsTest, TheListsCopyKeepsTheFile) {
    std::wstring path = notes;
    const JumpItem item[] = {{.filePath = path.c_str()}};
    const JumpCategory category[] = {{.title = L"Files", .items = item}};
    const JumpListCopy copy{JumpList{.categories = category}};
    path.assign(path.size(), L'x');
    const JumpListPlan plan = PlanJumpList(copy.List(), JumpListForm::application);
    ASSERT_TRUE(Succeeded(plan.failure)) << StepName(plan.failure.step);
    EXPECT_EQ(plan.categories.at(0).links.at(0).filePath, notes);
}

TEST(ErrorMessage, GivesTheSystemsTextOrTheNumber) {
    for (const HRESULT known : {E_NOTIMPL, E_ACCESSDENIED, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}) {
        const std::wstring text = ErrorMessage(known);
        EXPECT_FALSE(text.empty()) << std::hex << known;
        EXPECT_EQ(text.rfind(L"error 0x", 0), std::wstring::npos) << Narrow(text);
        EXPECT_NE(text.back(), L'\n') << Narrow(text);
    }
    EXPECT_EQ(ErrorMessage(static_cast<HRESULT>(0x8004C0DE)), L"error 0x8004C0DE");
}

TEST(StepName, NamesEveryStepAndNoOtherNumber) {
    const Step steps[] = {
#define JUMPTASK_STEP_VALUE(name, NAME, value, text) Step::name,
        JUMPTASK_STEPS(JUMPTASK_STEP_VALUE)
#undef JUMPTASK_STEP_VALUE
    };
    std::vector<std::string> names;
    for (const Step step : steps) {
        const std::string name = StepName(step);
        EXPECT_NE(name, "") << static_cast<std::uint32_t>(step);
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << "two steps are called " << name;
        names.push_back(name);
    }
    EXPECT_STREQ(StepName(Step::setAppId), "SetAppID");
    EXPECT_STREQ(StepName(static_cast<Step>(39)), "") << "a number no step has";
}

} // namespace
} // namespace jumptask::testing
