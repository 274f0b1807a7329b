// PublishJumpList and PlanJumpList against the recording stand-ins, with Wine's real shell links.
#include "../list_copy.h"
#include "decode/jump_task.h"
#include "jumptask/owner.h"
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

    // Every recorded category against the dry run's, link by link.
    void ExpectRecordedAsPlanned(const JumpListPlan& plan) {
        const std::vector<RecordedCategory>& recorded = Recorded().categories;
        ASSERT_EQ(recorded.size(), plan.categories.size());
        for (std::size_t index = 0; index < recorded.size(); ++index) {
            const PlannedCategory& planned = plan.categories[index];
            ASSERT_EQ(recorded[index].links.size(), planned.links.size()) << recorded[index].call;
            for (std::size_t link = 0; link < planned.links.size(); ++link) {
                EXPECT_EQ(AsJumpLink(recorded[index].links[link], planned.links[link]), planned.links[link])
                    << recorded[index].call << ", link " << link;
                // A file has no property store of its own to commit.
                EXPECT_EQ(recorded[index].links[link].committed, planned.links[link].filePath.empty())
                    << recorded[index].call << ", link " << link;
            }
        }
    }

    ComApartment com;
    HWND window = nullptr;
    HWND otherWindow = nullptr;
    const std::wstring application = ThisProgram();
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
};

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

TEST_F(JumpListTest, TheRelayFormStartsTheRelayForTheWindowButWhereTheApplicationIsAsked) {
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::relay, window, StandInServices())));
    const std::vector<RecordedCategory>& recorded = Recorded().categories;
    ASSERT_EQ(recorded.size(), 4u);
    const std::vector<RecordedLink>& taskLinks = recorded[3].links;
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
    EXPECT_EQ(recorded[2].links[0].title, L"@app.dll,-201") << "an indirect title goes to the shell as it is";

    // What the relay makes of each relay item's argument is its task and the list's window.
    const struct {
        const RecordedLink& link;
        std::uint32_t task;
    } relayItems[] = {
        {taskLinks[0], 1}, {taskLinks[3], 4294967294u}, {recorded[0].links[0], 11}, {recorded[2].links[0], 21}};
    for (const auto& row : relayItems) {
        const std::u16string argument{row.link.arguments.begin(), row.link.arguments.end()};
        const std::optional<JumpTaskRequest> request = DecodeJumpTask(argument);
        ASSERT_TRUE(request.has_value()) << Narrow(row.link.arguments);
        EXPECT_EQ(request->taskNumber, row.task);
        EXPECT_EQ(TargetWindowOf(request->windowHandle), reinterpret_cast<std::uintptr_t>(window));
    }
}

TEST_F(JumpListTest, TheApplicationFormStartsTheApplicationWithEachItemsArguments) {
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::application, nullptr, StandInServices())));
    const std::vector<RecordedCategory>& recorded = Recorded().categories;
    ASSERT_EQ(recorded.size(), 4u);
    const struct {
        const RecordedLink& link;
        const wchar_t* arguments;
    } rows[] = {{recorded[3].links[0], L"--jump-task=1"},
                {recorded[3].links[2], L"--new-process"},
                {recorded[3].links[3], L"--jump-task=4294967294"},
                {recorded[0].links[0], L"--jump-task=11"},
                {recorded[2].links[0], L"--open board-21"}};
    for (const auto& row : rows) {
        EXPECT_EQ(Narrow(row.link.path), Narrow(application));
        EXPECT_EQ(row.link.arguments, row.arguments);
    }
    EXPECT_EQ(recorded[0].links[0].workingDirectory, L"C:\\Work");
}

// The dry run is what the shell gets, field by field, in both forms.
TEST_F(JumpListTest, TheDryRunIsWhatIsPublished) {
    for (const JumpListForm form : {JumpListForm::relay, JumpListForm::application}) {
        ResetStandIns();
        const JumpListPlan plan = PlanJumpList(list, form, window);
        ASSERT_TRUE(Succeeded(plan.failure));
        EXPECT_TRUE(Recorded().calls.empty()) << "the dry run touched a shell object";
        ASSERT_EQ(plan.categories.size(), 4u);
        EXPECT_EQ(plan.categories[0].kind, CategoryKind::custom);
        EXPECT_EQ(plan.categories[0].title, L"Recent projects");
        EXPECT_EQ(plan.categories[1].kind, CategoryKind::recent);
        EXPECT_EQ(plan.categories[1].category, 1u);
        EXPECT_EQ(plan.categories[3].kind, CategoryKind::tasks);
        EXPECT_EQ(plan.categories[3].category, tasksCategory);
        EXPECT_EQ(plan.categories[3].links[3].taskNumber, 4294967294u);

        ASSERT_TRUE(Succeeded(PublishJumpList(list, form, window, StandInServices())));
        ExpectRecordedAsPlanned(plan);
    }
}

// The relay item's arguments name the window of the run that published it; the next run has another
// window, and still knows the removed item by its task number.
TEST_F(JumpListTest, ItemsTheUserRemovedAreLeftOutAndReportedAcrossRuns) {
    ASSERT_TRUE(Succeeded(PublishJumpList(list, JumpListForm::relay, otherWindow, StandInServices())));
    const std::wstring earlierRunsProjectB = Recorded().categories[0].links[1].arguments;

    ResetStandIns();
    SetRemovedDestinations({earlierRunsProjectB, L"--open board-21", L"--jump-task=999", L"not ours"});
    const JumpListResult result = PublishJumpList(list, JumpListForm::relay, window, StandInServices());
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step);
    EXPECT_EQ(result.removedItems, (std::vector<JumpItemPlace>{{0, 1}, {2, 0}}));
    EXPECT_EQ(result.leftOutCategories,
              (std::vector<LeftOutCategory>{{.category = 2, .reason = LeftOutReason::allItemsRemoved}}));

    const std::vector<RecordedCategory>& recorded = Recorded().categories;
    ASSERT_EQ(recorded.size(), 3u) << "the emptied category is not appended";
    EXPECT_EQ(recorded[0].call, "AppendCategory Recent projects");
    ASSERT_EQ(recorded[0].links.size(), 1u);
    EXPECT_EQ(recorded[0].links[0].title, L"Project A");
    EXPECT_EQ(recorded[1].call, "AppendKnownCategory recent");
    EXPECT_EQ(recorded[2].call, "AddUserTasks");
    EXPECT_EQ(recorded[2].links.size(), 4u) << "tasks cannot be removed";

    // Removed in the application form: the startup argument names the task.
    ResetStandIns();
    SetRemovedDestinations({L"--jump-task=11"});
    const JumpListResult again = PublishJumpList(list, JumpListForm::application, nullptr, StandInServices());
    ASSERT_TRUE(Succeeded(again));
    EXPECT_EQ(again.removedItems, (std::vector<JumpItemPlace>{{0, 0}}));
}

// An item whose own arguments are as long as an item's may be is recognised when the user removes it,
// by its whole text: one that differs in its last character is another item.
TEST_F(JumpListTest, TheLongestArgumentsOfARemovedItemAreReadBackWhole) {
    const std::wstring longest(INFOTIPSIZE - 1, L'a');
    const std::wstring other = longest.substr(0, longest.size() - 1) + L'b';
    const JumpItem items[] = {{.title = L"Long", .taskNumber = 7, .applicationArguments = longest.c_str()},
                              {.title = L"Other", .taskNumber = 8, .applicationArguments = other.c_str()}};
    const JumpCategory longOnes[] = {{.title = L"Long ones", .items = items}};
    const JumpList longList{.categories = longOnes, .relayPath = relay.c_str()};
    for (const auto& [removed, expected] :
         {std::pair{longest, JumpItemPlace{0, 0}}, std::pair{other, JumpItemPlace{0, 1}}}) {
        ResetStandIns();
        SetRemovedDestinations({removed});
        const JumpListResult result = PublishJumpList(longList, JumpListForm::application, nullptr, StandInServices());
        ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step);
        EXPECT_EQ(result.removedItems, std::vector<JumpItemPlace>{expected});
    }
}

// Privacy settings refuse the recent items: the category is left out, the rest committed.
TEST_F(JumpListTest, AccessDeniedToACategoryLeavesItOutAndCommitsTheRest) {
    for (const char* refused : {"AppendCategory Recent projects", "AppendKnownCategory recent"}) {
        ResetStandIns();
        InjectFailure({refused, E_ACCESSDENIED});
        const JumpListResult result = PublishJumpList(list, JumpListForm::relay, window, StandInServices());
        ASSERT_TRUE(Succeeded(result)) << refused << ": " << StepName(result.failure.step);
        const std::size_t category = std::string{refused}.find("recent") != std::string::npos ? 1 : 0;
        EXPECT_EQ(result.leftOutCategories,
                  (std::vector<LeftOutCategory>{{.category = category, .reason = LeftOutReason::privacySettings}}))
            << refused;
        const std::vector<std::string> calls = ListCalls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "AddUserTasks"), calls.end()) << refused;
        EXPECT_EQ(calls.back(), "CommitList") << refused;
    }
}

struct FailureCase {
    const char* call; // the stand-in call that fails
    std::size_t category;
    std::size_t item;
    Step step;
    bool begun; // BeginList had succeeded, so the list must be aborted
};

// A step made to fail gives its name, its HRESULT and its place, aborts whatever BeginList began, and
// commits nothing.
TEST_F(JumpListTest, AFailedStepIsNamedWithItsPlaceAndAbortsTheList) {
    const FailureCase cases[] = {
        {"CreateList", noPlace, noPlace, Step::createList, false},
        {"SetAppID", noPlace, noPlace, Step::setAppId, false},
        {"BeginList", noPlace, noPlace, Step::beginList, false},
        {"CreateCollection", 0, noPlace, Step::createCollection, true},
        {"OpenProperties", 0, 0, Step::openProperties, true},
        {"SetValue Title", 0, 0, Step::setTitle, true},
        {"SetValue Separator", tasksCategory, 1, Step::setSeparator, true},
        {"Commit", 0, 0, Step::commitProperties, true},
        {"AddObject", 0, 0, Step::addToCollection, true},
        {"AppendCategory", 0, noPlace, Step::appendCategory, true},
        {"AppendKnownCategory", 1, noPlace, Step::appendKnownCategory, true},
        {"AddUserTasks", tasksCategory, noPlace, Step::addUserTasks, true},
        {"CommitList", noPlace, noPlace, Step::commitList, true},
    };
    constexpr HRESULT injected = static_cast<HRESULT>(0x8004C0DE);
    for (const FailureCase& row : cases) {
        ResetStandIns();
        InjectFailure({row.call, injected});
        const JumpListResult result = PublishJumpList(list, JumpListForm::relay, window, StandInServices());
        EXPECT_EQ(result.failure.step, row.step) << row.call << ": " << StepName(result.failure.step);
        EXPECT_EQ(result.failure.error, injected) << row.call;
        EXPECT_EQ(result.failure.category, row.category) << row.call;
        EXPECT_EQ(result.failure.item, row.item) << row.call;
        const std::vector<std::string> calls = ListCalls();
        const bool aborted = !calls.empty() && calls.back() == "AbortList";
        EXPECT_EQ(aborted, row.begun) << row.call << ": the last call is " << calls.back();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "AbortList"), row.begun ? 1 : 0) << row.call;
    }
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
TEST_F(JumpListTest, BadInputIsRefusedBeforeTheListIsTouched) {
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
        ResetStandIns();
        const HWND target = row.withWindow ? window : nullptr;
        const JumpListPlan plan = PlanJumpList(row.list, row.form, target);
        const JumpListResult result = PublishJumpList(row.list, row.form, target, StandInServices());
        EXPECT_EQ(plan.failure, result.failure) << row.what << ": the dry run and publishing refuse alike";
        const Failure& refusal = result.failure;
        EXPECT_EQ(refusal.step, row.step) << row.what << ": " << StepName(refusal.step);
        EXPECT_EQ(refusal.error, row.error) << row.what << std::hex << ": " << refusal.error;
        EXPECT_EQ(refusal.category, row.category) << row.what;
        EXPECT_EQ(refusal.item, row.item) << row.what;
        EXPECT_TRUE(plan.categories.empty()) << row.what;
        EXPECT_TRUE(Recorded().calls.empty()) << row.what << ": " << Recorded().calls.front();
    }
    // Without relay items the relay is not needed: the application form of the lonely application.
    ResetStandIns();
    EXPECT_TRUE(
        PublishJumpList({.tasks = relayItem, .applicationPath = lonelyApplication.c_str()}, JumpListForm::application)
            .failure.step != Step::checkRelayPath);
    DeleteFileW(lonelyApplication.c_str());
    RemoveDirectoryW(BesideThisProgram(L"lonely").c_str());
}

// The relay form's window must be one the relay can reach: not a pseudo-handle, and one that exists.
TEST_F(JumpListTest, TheRelayFormNeedsAWindowThatExists) {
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
        const JumpListResult result = PublishJumpList(list, JumpListForm::relay, row.window, StandInServices());
        EXPECT_EQ(result.failure.step, Step::checkWindow) << row.what;
        EXPECT_EQ(result.failure.error, row.error) << row.what;
        EXPECT_EQ(result.failure.category, noPlace) << row.what;
    }
    EXPECT_TRUE(Recorded().calls.empty());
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

TEST_F(JumpListTest, DeletingTheListNamesTheApplication) {
    EXPECT_TRUE(Succeeded(DeleteJumpList(L"Example.App", StandInServices())));
    EXPECT_EQ(ListCalls(), (std::vector<std::string>{"CreateList", "DeleteList Example.App"}));
    ResetStandIns();
    InjectFailure({"DeleteList", E_ACCESSDENIED});
    const JumpListResult failed = DeleteJumpList(nullptr, StandInServices());
    EXPECT_EQ(failed.failure.step, Step::deleteList);
    EXPECT_EQ(failed.failure.error, E_ACCESSDENIED);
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

// Files in a custom category: a file of the test's own, and the test program itself.
class FileItemsTest : public JumpListTest {
protected:
    void SetUp() override {
        JumpListTest::SetUp();
        const HANDLE file = CreateFileW(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    void TearDown() override {
        DeleteFileW(notes.c_str());
        JumpListTest::TearDown();
    }

    // A name of this process's own: the test runner runs the cases of this fixture side by side.
    const std::wstring notes =
        BesideThisProgram((L"jump list notes " + std::to_wstring(GetCurrentProcessId()) + L".txt").c_str());
    const JumpItem files[3] = {
        {.taskNumber = 5, .filePath = notes.c_str()},
        {.title = L"Open the notes", .taskNumber = 6},
        {.title = L"ignored",
         .description = L"ignored",
         .iconPath = L"C:\\ignored.ico",
         .filePath = application.c_str()},
    };
    const JumpCategory fileCategories[2] = {{.title = L"Files", .items = files}, {.known = KnownCategory::recent}};
    const JumpList fileList{.tasks = tasks, .categories = fileCategories, .appUserModelId = L"Example.App"};
};

// A file goes to the shell as its own IShellItem (Wine's real one), not as a link: the shell shows its
// name and icon and opens it with its registered handler. The dry run shows it as the same data.
TEST_F(FileItemsTest, FilesArePublishedAsShellItemsAsTheDryRunShows) {
    for (const JumpListForm form : {JumpListForm::relay, JumpListForm::application}) {
        ResetStandIns();
        const JumpListPlan plan = PlanJumpList(fileList, form, window);
        ASSERT_TRUE(Succeeded(plan.failure)) << StepName(plan.failure.step);
        const std::vector<JumpLink>& planned = plan.categories.at(0).links;
        ASSERT_EQ(planned.size(), 3u);
        EXPECT_EQ(planned[0].filePath, notes);
        EXPECT_EQ(planned[0].path, L"") << "a file item is no link";
        EXPECT_EQ(planned[0].arguments, L"");
        EXPECT_EQ(planned[1].filePath, L"");
        EXPECT_EQ(planned[2].filePath, application);
        EXPECT_EQ(planned[2].title, L"") << "the shell shows the file's own name";
        EXPECT_EQ(planned[2].iconPath, L"") << "and its own icon";

        const JumpListResult result = PublishJumpList(fileList, form, window, StandInServices());
        ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step) << std::hex << " " << result.failure.error;
        const std::vector<RecordedCategory>& recorded = Recorded().categories;
        ASSERT_EQ(recorded.size(), 3u);
        ASSERT_EQ(recorded[0].links.size(), 3u);
        EXPECT_EQ(Narrow(recorded[0].links[0].filePath), Narrow(notes)) << "read back through IShellItem";
        EXPECT_EQ(recorded[0].links[0].path, L"") << "an IShellItem, not a shell link";
        EXPECT_EQ(recorded[0].links[1].filePath, L"") << "the link beside it stays a link";
        EXPECT_EQ(recorded[0].links[1].title, L"Open the notes");
        ExpectRecordedAsPlanned(plan);
    }
}

// The shell refuses a category holding a file whose type is not registered for the application
// (0x80040F03): left out for exactly that reason, naming the category and the file, and the rest
// committed.
TEST_F(FileItemsTest, ACategoryRefusedForAnUnregisteredFileTypeIsLeftOutAndNamed) {
    InjectFailure({"AppendCategory Files", notRegisteredForFileType});
    const JumpListResult result = PublishJumpList(fileList, JumpListForm::relay, window, StandInServices());
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step);
    ASSERT_EQ(result.leftOutCategories.size(), 1u);
    const LeftOutCategory& leftOut = result.leftOutCategories[0];
    EXPECT_EQ(leftOut.category, 0u);
    EXPECT_EQ(leftOut.reason, LeftOutReason::notRegistered);
    EXPECT_EQ(leftOut.item, 0u);
    EXPECT_EQ(leftOut.filePath, notes);
    const std::vector<std::string> calls = ListCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "AppendKnownCategory recent"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "AddUserTasks"), calls.end());
    EXPECT_EQ(calls.back(), "CommitList");

    // Any other refusal of the category is a failure, as before.
    ResetStandIns();
    InjectFailure({"AppendCategory Files", static_cast<HRESULT>(0x80040F04)});
    const JumpListResult failed = PublishJumpList(fileList, JumpListForm::relay, window, StandInServices());
    EXPECT_EQ(failed.failure.step, Step::appendCategory);
    EXPECT_EQ(ListCalls().back(), "AbortList");
}

// A file the user removed comes back as an IShellItem: recognised by its path, and not by a task
// number, so that the link with the same number beside it stays. (The path is given in capitals, as
// Windows may give it back; Wine's shell item gives the file's own spelling.)
TEST_F(FileItemsTest, AFileTheUserRemovedIsLeftOutByItsPath) {
    std::wstring shouted = notes;
    CharUpperBuffW(shouted.data(), static_cast<DWORD>(shouted.size()));
    SetRemovedFiles({shouted});
    const JumpListResult result = PublishJumpList(fileList, JumpListForm::application, nullptr, StandInServices());
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step);
    EXPECT_EQ(result.removedItems, (std::vector<JumpItemPlace>{{0, 0}}));
    const std::vector<RecordedLink>& kept = Recorded().categories.at(0).links;
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].title, L"Open the notes");
    EXPECT_EQ(Narrow(kept[1].filePath), Narrow(application));

    // A removed link with the file item's task number is some link's, not the file's.
    ResetStandIns();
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
