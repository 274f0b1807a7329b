// The dry run: a description checked and turned into links as plain data.
#include "description.h"
#include "failure.h"

#include <commctrl.h>

#include <string_view>

namespace jumptask {
namespace {

// What a shell link holds: a path of at most MAX_PATH - 1 characters, a description of at most
// INFOTIPSIZE - 1.
constexpr std::size_t longestPath = MAX_PATH - 1;
constexpr std::size_t longestDescription = INFOTIPSIZE - 1;
// Arguments as long as publishing reads back from a removed link (jump_list.cpp), so that every item the
// user removes is recognised.
constexpr std::size_t longestArguments = INFOTIPSIZE - 1;

const HRESULT pathTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
const HRESULT textTooLong = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

// Null passes, so a field left out needs no check of its own. The count leaves out the terminating
// null: with MAX_PATH at 260, a path of 259 characters fits and one of 260 does not.
bool Fits(const wchar_t* text, std::size_t longest) noexcept {
    return text == nullptr || std::wstring_view{text}.size() <= longest;
}

// S_OK when `path` names a file; otherwise why not.
HRESULT FileExists(const std::wstring& path) noexcept {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // Only a missing folder keeps its own code. Any other error, a denied access for instance,
        // is reported as a file not found.
        return HRESULT_FROM_WIN32(error == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    }
    // A folder has attributes too, but a link needs a file, so it is refused like a missing one.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : S_OK;
}

// The caller's path wins and is checked for length and existence. Without one, the running
// program's own path is taken, and only its length is checked.
Failure FindApplication(const JumpList& list, std::wstring& path) {
    if (list.applicationPath != nullptr) {
        return CheckGivenPath(list.applicationPath, Step::checkApplicationPath, path);
    }
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length == 0) {
        return Fail(Step::locateApplication, HRESULT_FROM_WIN32(GetLastError()));
    }
    // GetModuleFileNameW returns the buffer's size when the path did not fit, so a length of
    // MAX_PATH already means a cut path. The failure carries the part that was read.
    if (length >= MAX_PATH) { // cut short: longer than a link holds
        return FailAt(Step::locateApplication, pathTooLong, std::wstring{module, MAX_PATH - 1});
    }
    path.assign(module, length);
    return {};
}

// jumptask-relay.exe in the application's folder, or the caller's path for it.
Failure FindRelay(const JumpList& list, const std::wstring& application, std::wstring& path) {
    if (list.relayPath != nullptr) {
        return CheckGivenPath(list.relayPath, Step::checkRelayPath, path);
    }
    // The cut keeps the separator: C:\Tools\app.exe has its last one at 8, so the first 9
    // characters stay and the result is C:\Tools\jumptask-relay.exe.
    const std::size_t name = application.find_last_of(L"\\/");
    const std::wstring beside =
        (name == std::wstring::npos ? std::wstring{} : application.substr(0, name + 1)) + L"jumptask-relay.exe";
    // The length is checked again because the relay's name can be longer than the application's: a
    // path of 259 characters ending in app.exe becomes 252 + 18 = 270, which is refused.
    return CheckGivenPath(beside.c_str(), Step::checkRelayPath, path);
}

Failure CheckWindow(HWND window) {
    // Window handles have 32 significant bits, also in a 64-bit process, so the narrowed value
    // still identifies the window.
    const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    if (value == 0 || IsPseudoWindow(value)) {
        return Fail(Step::checkWindow, E_INVALIDARG);
    }
    // This holds only for the moment of the call; the window can be destroyed at any time after
    // it.
    if (IsWindow(window) == FALSE) {
        return Fail(Step::checkWindow, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));
    }
    return {};
}

// The separator flag wins: an item that has both the flag and a file path is a separator.
bool IsFile(const JumpItem& item) noexcept {
    return !item.separator && item.filePath != nullptr;
}

// AnyStartsRelay and LinkOf must both decide by this test. If they differed, a link could get an
// empty relay path and a window that was never checked.
bool StartsRelay(const JumpItem& item, JumpListForm form) noexcept {
    return form == JumpListForm::relay && !item.separator && !item.alwaysStartsApplication && !IsFile(item);
}

// When this is false, DescribeLinks looks for no relay and accepts any window, null included.
bool AnyStartsRelay(const JumpList& list, JumpListForm form) noexcept {
    for (const JumpItem& item : list.tasks) {
        if (StartsRelay(item, form)) {
            return true;
        }
    }
    for (const JumpCategory& category : list.categories) {
        for (const JumpItem& item : category.items) {
            if (StartsRelay(item, form)) {
                return true;
            }
        }
    }
    return false;
}

// What an item must hold, checked field by field; `category` and `index` name it in a refusal.
Failure CheckItem(const JumpItem& item, std::size_t category, std::size_t index) {
    // Separators belong among the tasks only. Their other fields are not checked, because LinkOf
    // copies none of them.
    if (item.separator) {
        return category == tasksCategory ? Failure{} : Fail(Step::setSeparator, E_INVALIDARG, category, index);
    }
    if (IsFile(item)) {
        // A task is the application's own action: the shell takes no file among them.
        if (category == tasksCategory) {
            return Fail(Step::fileInTasks, E_INVALIDARG, category, index);
        }
        // CheckGivenPath does not know which item it serves, so the position is filled in
        // afterwards.
        Failure checked;
        if (item.filePath[0] == L'\0') {
            checked = Fail(Step::checkFile, E_INVALIDARG);
        } else {
            // Needed only for the call: LinkOf takes the path from the item itself.
            std::wstring path;
            checked = CheckGivenPath(item.filePath, Step::checkFile, path);
        }
        checked.category = category;
        checked.item = index;
        return checked;
    }
    // All conditions are evaluated before the loop, so each must guard against null by itself. The
    // order decides what is reported: an item with no title and an overlong description fails at
    // setTitle. Null arguments are allowed and make LinkOf write its own, while an empty string is
    // refused.
    const struct {
        bool refused;
        Step step;
        HRESULT error;
    } checks[] = {
        {item.title == nullptr || item.title[0] == L'\0', Step::setTitle, E_INVALIDARG},
        {item.taskNumber == noTaskSentinel, Step::formatArgument, E_INVALIDARG},
        {item.applicationArguments != nullptr && item.applicationArguments[0] == L'\0',
         Step::setArguments,
         E_INVALIDARG},
        {!Fits(item.applicationArguments, longestArguments), Step::setArguments, textTooLong},
        {!Fits(item.workingDirectory, longestPath), Step::setWorkingDirectory, pathTooLong},
        {!Fits(item.description, longestDescription), Step::setDescription, textTooLong},
        {!Fits(item.iconPath, longestPath), Step::setIcon, pathTooLong},
    };
    for (const auto& check : checks) {
        if (check.refused) {
            return Fail(check.step, check.error, category, index);
        }
    }
    return {};
}

Failure CheckCategory(const JumpCategory& category, std::size_t index) {
    const bool titled = category.title != nullptr && category.title[0] != L'\0';
    // A custom category needs a title and at least one item. A known one must have neither, and
    // even an empty title string is refused there.
    const bool valid = category.known == KnownCategory::none ? titled && !category.items.empty()
                                                             : category.title == nullptr && category.items.empty();
    if (!valid) {
        return Fail(Step::checkCategory, E_INVALIDARG, index);
    }
    for (std::size_t item = 0; item < category.items.size(); ++item) {
        Failure checked = CheckItem(category.items[item], index, item);
        if (!Succeeded(checked)) {
            return checked;
        }
    }
    return {};
}

// What the links of one list have in common, filled by DescribeLinks before the first link is
// made. The relay's path stays empty when no item starts the relay.
struct Targets {
    std::wstring application;
    std::wstring relay;
    JumpListForm form = JumpListForm::relay;
    HWND window = nullptr;
};

// A std::wstring must not be constructed from a null pointer, and these fields may be null.
std::wstring TextOrEmpty(const wchar_t* text) {
    return text == nullptr ? std::wstring{} : std::wstring{text};
}

// Relies on CheckItem having accepted the item: the title is copied and the formatted arguments
// are dereferenced without a test.
JumpLink LinkOf(const JumpItem& item, std::size_t index, const Targets& targets) {
    JumpLink link;
    link.item = index;
    if (item.separator) {
        link.separator = true;
        return link;
    }
    link.taskNumber = item.taskNumber;
    if (IsFile(item)) {
        link.filePath = item.filePath;
        return link;
    }
    link.title = item.title;
    if (StartsRelay(item, targets.form)) {
        link.path = targets.relay;
        // The checks made sure that the task number and the window can be written.
        link.arguments = WideText(*FormatJumpTaskArgument(item.taskNumber, targets.window));
    } else {
        link.path = targets.application;
        // The item's own arguments replace the startup argument entirely, so the task number is
        // then only in the link's taskNumber, not on its command line.
        link.arguments = item.applicationArguments != nullptr ? std::wstring{item.applicationArguments}
                                                              : WideText(*FormatStartupArgument(item.taskNumber));
    }
    link.workingDirectory = TextOrEmpty(item.workingDirectory);
    link.description = TextOrEmpty(item.description);
    // Without an icon of its own, a link shows the application's, even when it starts the relay.
    // The index applies to whichever file is chosen.
    link.iconPath = item.iconPath != nullptr ? std::wstring{item.iconPath} : targets.application;
    link.iconIndex = item.iconIndex;
    return link;
}

std::vector<JumpLink> LinksOf(std::span<const JumpItem> items, const Targets& targets) {
    std::vector<JumpLink> links;
    links.reserve(items.size());
    // Each link keeps its item's position in the caller's list, the same numbering that a refusal
    // uses.
    for (std::size_t index = 0; index < items.size(); ++index) {
        links.push_back(LinkOf(items[index], index, targets));
    }
    return links;
}

CategoryKind KindOf(KnownCategory known) noexcept {
    switch (known) {
    case KnownCategory::recent:
        return CategoryKind::recent;
    case KnownCategory::frequent:
        return CategoryKind::frequent;
    case KnownCategory::none:
        break;
    }
    return CategoryKind::custom;
}

// No more categories and items than the library takes: a count from C could be anything.
Failure CheckSize(const JumpList& list) noexcept {
    // Must run before anything walks the list. It reads sizes only, never an item, and a count
    // equal to the maximum is accepted.
    if (list.categories.size() > maximumCategories) {
        return Fail(Step::checkList, E_INVALIDARG);
    }
    if (list.tasks.size() > maximumItems) {
        return Fail(Step::checkList, E_INVALIDARG, tasksCategory);
    }
    for (std::size_t index = 0; index < list.categories.size(); ++index) {
        if (list.categories[index].items.size() > maximumItems) {
            return Fail(Step::checkList, E_INVALIDARG, index);
        }
    }
    return {};
}

} // namespace

// The given path must not be null. It is stored before the checks, so that a refusal can name it.
Failure CheckGivenPath(const wchar_t* given, Step step, std::wstring& path) {
    path = given;
    if (!Fits(given, longestPath)) {
        return FailAt(step, pathTooLong, path);
    }
    const HRESULT exists = FileExists(path);
    return FAILED(exists) ? FailAt(step, exists, path) : Failure{};
}

// Returns at the first failure. Links are built only after every check has passed, so a refused
// plan holds no categories.
JumpListPlan DescribeLinks(const JumpList& list, JumpListForm form, HWND window) {
    JumpListPlan plan;
    plan.failure = CheckSize(list);
    if (!Succeeded(plan.failure)) {
        return plan;
    }
    Targets targets;
    targets.form = form;
    targets.window = window;
    plan.failure = FindApplication(list, targets.application);
    if (!Succeeded(plan.failure)) {
        return plan;
    }
    // Comes after FindApplication because the relay is looked for beside the application's path by
    // default.
    if (AnyStartsRelay(list, form)) {
        plan.failure = FindRelay(list, targets.application, targets.relay);
        if (!Succeeded(plan.failure)) {
            return plan;
        }
        plan.failure = CheckWindow(window);
        if (!Succeeded(plan.failure)) {
            return plan;
        }
    }
    for (std::size_t index = 0; index < list.categories.size(); ++index) {
        plan.failure = CheckCategory(list.categories[index], index);
        if (!Succeeded(plan.failure)) {
            return plan;
        }
    }
    for (std::size_t index = 0; index < list.tasks.size(); ++index) {
        plan.failure = CheckItem(list.tasks[index], tasksCategory, index);
        if (!Succeeded(plan.failure)) {
            return plan;
        }
    }

    for (std::size_t index = 0; index < list.categories.size(); ++index) {
        const JumpCategory& category = list.categories[index];
        PlannedCategory planned;
        planned.kind = KindOf(category.known);
        planned.category = index;
        // Recent and frequent categories are planned by their kind alone, without title or links.
        if (planned.kind == CategoryKind::custom) {
            planned.title = category.title;
            planned.links = LinksOf(category.items, targets);
        }
        plan.categories.push_back(std::move(planned));
    }
    // The tasks come after all categories, and an empty task list adds no entry.
    if (!list.tasks.empty()) {
        PlannedCategory tasks;
        tasks.kind = CategoryKind::tasks;
        tasks.links = LinksOf(list.tasks, targets);
        plan.categories.push_back(std::move(tasks));
    }
    return plan;
}

} // namespace jumptask
