// The dry run: a description checked and turned into links as plain data; and one such link made
// into a shell object.
#include "links.h"

#include <objbase.h>
#include <propsys.h>

#include <string_view>

namespace jumptask {
namespace {

// The two properties a link sets, spelled out here so that no library of property keys is needed.
constexpr PROPERTYKEY titleKey = {{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}}, 2};
constexpr PROPERTYKEY separatorKey = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}},
                                      6}; // PKEY_AppUserModel_IsDestListSeparator

// What a shell link holds: a path of at most MAX_PATH - 1 characters, a description of at most
// INFOTIPSIZE - 1.
constexpr std::size_t longestPath = MAX_PATH - 1;
constexpr std::size_t longestDescription = INFOTIPSIZE - 1;

const HRESULT pathTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
const HRESULT textTooLong = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

bool Fits(const wchar_t* text, std::size_t longest) noexcept {
    return text == nullptr || std::wstring_view{text}.size() <= longest;
}

// S_OK when `path` names a file; otherwise why not.
HRESULT FileExists(const std::wstring& path) noexcept {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : S_OK;
}

// A path given by the caller, checked: short enough for a link, and naming a file.
JumpListResult CheckGivenPath(const wchar_t* given, JumpListStep step, std::wstring& path) {
    if (!Fits(given, longestPath)) {
        return Failure(step, pathTooLong);
    }
    path = given;
    const HRESULT exists = FileExists(path);
    return FAILED(exists) ? Failure(step, exists) : JumpListResult{};
}

JumpListResult FindApplication(const JumpList& list, std::wstring& path) {
    if (list.applicationPath != nullptr) {
        return CheckGivenPath(list.applicationPath, JumpListStep::checkApplicationPath, path);
    }
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length == 0) {
        return Failure(JumpListStep::locateApplication, HRESULT_FROM_WIN32(GetLastError()));
    }
    if (length >= MAX_PATH) { // cut short: longer than a link holds
        return Failure(JumpListStep::locateApplication, pathTooLong);
    }
    path.assign(module, length);
    return {};
}

// jumptask-relay.exe in the application's folder, or the caller's path for it.
JumpListResult FindRelay(const JumpList& list, const std::wstring& application, std::wstring& path) {
    if (list.relayPath != nullptr) {
        return CheckGivenPath(list.relayPath, JumpListStep::checkRelayPath, path);
    }
    const std::size_t name = application.find_last_of(L"\\/");
    const std::wstring beside =
        (name == std::wstring::npos ? std::wstring{} : application.substr(0, name + 1)) + L"jumptask-relay.exe";
    return CheckGivenPath(beside.c_str(), JumpListStep::checkRelayPath, path);
}

JumpListResult CheckWindow(HWND window) {
    const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    if (value == 0 || IsPseudoWindow(value)) {
        return Failure(JumpListStep::checkWindow, E_INVALIDARG);
    }
    if (IsWindow(window) == FALSE) {
        return Failure(JumpListStep::checkWindow, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE));
    }
    return {};
}

bool StartsRelay(const JumpItem& item, JumpListForm form) noexcept {
    return form == JumpListForm::relay && !item.separator && !item.alwaysStartsApplication;
}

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
JumpListResult CheckItem(const JumpItem& item, std::size_t category, std::size_t index) {
    if (item.separator) {
        return category == tasksCategory ? JumpListResult{}
                                         : Failure(JumpListStep::setSeparator, E_INVALIDARG, category, index);
    }
    const struct {
        bool refused;
        JumpListStep step;
        HRESULT error;
    } checks[] = {
        {item.title == nullptr || item.title[0] == L'\0', JumpListStep::setTitle, E_INVALIDARG},
        {item.taskNumber == noTaskSentinel, JumpListStep::formatArgument, E_INVALIDARG},
        {item.applicationArguments != nullptr && item.applicationArguments[0] == L'\0',
         JumpListStep::setArguments,
         E_INVALIDARG},
        {!Fits(item.workingDirectory, longestPath), JumpListStep::setWorkingDirectory, pathTooLong},
        {!Fits(item.description, longestDescription), JumpListStep::setDescription, textTooLong},
        {!Fits(item.iconPath, longestPath), JumpListStep::setIcon, pathTooLong},
    };
    for (const auto& check : checks) {
        if (check.refused) {
            return Failure(check.step, check.error, category, index);
        }
    }
    return {};
}

JumpListResult CheckCategory(const JumpCategory& category, std::size_t index) {
    const bool titled = category.title != nullptr && category.title[0] != L'\0';
    const bool valid = category.known == KnownCategory::none ? titled && !category.items.empty()
                                                             : category.title == nullptr && category.items.empty();
    if (!valid) {
        return Failure(JumpListStep::checkCategory, E_INVALIDARG, index);
    }
    for (std::size_t item = 0; item < category.items.size(); ++item) {
        JumpListResult checked = CheckItem(category.items[item], index, item);
        if (!checked.Published()) {
            return checked;
        }
    }
    return {};
}

struct Targets {
    std::wstring application;
    std::wstring relay;
    JumpListForm form = JumpListForm::relay;
    HWND window = nullptr;
};

std::wstring TextOrEmpty(const wchar_t* text) {
    return text == nullptr ? std::wstring{} : std::wstring{text};
}

JumpLink LinkOf(const JumpItem& item, std::size_t index, const Targets& targets) {
    JumpLink link;
    link.item = index;
    if (item.separator) {
        link.separator = true;
        return link;
    }
    link.taskNumber = item.taskNumber;
    link.title = item.title;
    if (StartsRelay(item, targets.form)) {
        link.path = targets.relay;
        // The checks made sure that the task number and the window can be written.
        link.arguments = WideText(*FormatJumpTaskArgument(item.taskNumber, targets.window));
    } else {
        link.path = targets.application;
        link.arguments = item.applicationArguments != nullptr ? std::wstring{item.applicationArguments}
                                                              : WideText(*FormatStartupArgument(item.taskNumber));
    }
    link.workingDirectory = TextOrEmpty(item.workingDirectory);
    link.description = TextOrEmpty(item.description);
    link.iconPath = item.iconPath != nullptr ? std::wstring{item.iconPath} : targets.application;
    link.iconIndex = item.iconIndex;
    return link;
}

std::vector<JumpLink> LinksOf(std::span<const JumpItem> items, const Targets& targets) {
    std::vector<JumpLink> links;
    links.reserve(items.size());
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

} // namespace

JumpListResult
Failure(JumpListStep step, HRESULT error, std::optional<std::size_t> category, std::optional<std::size_t> item) {
    JumpListResult result;
    result.failedStep = step;
    result.error = error;
    result.category = category;
    result.item = item;
    return result;
}

JumpListPlan PlanJumpList(const JumpList& list, JumpListForm form, HWND window) noexcept {
    JumpListPlan plan;
    Targets targets;
    targets.form = form;
    targets.window = window;
    plan.result = FindApplication(list, targets.application);
    if (!plan.result.Published()) {
        return plan;
    }
    if (AnyStartsRelay(list, form)) {
        plan.result = FindRelay(list, targets.application, targets.relay);
        if (!plan.result.Published()) {
            return plan;
        }
        plan.result = CheckWindow(window);
        if (!plan.result.Published()) {
            return plan;
        }
    }
    for (std::size_t index = 0; index < list.categories.size(); ++index) {
        plan.result = CheckCategory(list.categories[index], index);
        if (!plan.result.Published()) {
            return plan;
        }
    }
    for (std::size_t index = 0; index < list.tasks.size(); ++index) {
        plan.result = CheckItem(list.tasks[index], tasksCategory, index);
        if (!plan.result.Published()) {
            return plan;
        }
    }

    for (std::size_t index = 0; index < list.categories.size(); ++index) {
        const JumpCategory& category = list.categories[index];
        PlannedCategory planned;
        planned.kind = KindOf(category.known);
        planned.category = index;
        if (planned.kind == CategoryKind::custom) {
            planned.title = category.title;
            planned.links = LinksOf(category.items, targets);
        }
        plan.categories.push_back(std::move(planned));
    }
    if (!list.tasks.empty()) {
        PlannedCategory tasks;
        tasks.kind = CategoryKind::tasks;
        tasks.links = LinksOf(list.tasks, targets);
        plan.categories.push_back(std::move(tasks));
    }
    return plan;
}

JumpListResult
MakeShellLink(const JumpLink& link, OpenProperties openProperties, Reference<IShellLinkW>& made) noexcept {
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(made.out()));
    if (FAILED(result)) {
        return Failure(JumpListStep::createLink, result);
    }
    IShellLinkW& shellLink = *made.get();
    if (!link.separator) {
        const struct {
            bool wanted;
            JumpListStep step;
            HRESULT (*set)(IShellLinkW&, const JumpLink&);
        } fields[] = {
            {true,
             JumpListStep::setPath,
             [](IShellLinkW& to, const JumpLink& from) {
                 return to.SetPath(from.path.c_str());
             }},
            {true,
             JumpListStep::setArguments,
             [](IShellLinkW& to, const JumpLink& from) {
                 return to.SetArguments(from.arguments.c_str());
             }},
            {!link.workingDirectory.empty(),
             JumpListStep::setWorkingDirectory,
             [](IShellLinkW& to, const JumpLink& from) {
                 return to.SetWorkingDirectory(from.workingDirectory.c_str());
             }},
            {!link.description.empty(),
             JumpListStep::setDescription,
             [](IShellLinkW& to, const JumpLink& from) {
                 return to.SetDescription(from.description.c_str());
             }},
            {true,
             JumpListStep::setIcon,
             [](IShellLinkW& to, const JumpLink& from) {
                 return to.SetIconLocation(from.iconPath.c_str(), from.iconIndex);
             }},
        };
        for (const auto& field : fields) {
            if (field.wanted) {
                result = field.set(shellLink, link);
                if (FAILED(result)) {
                    return Failure(field.step, result);
                }
            }
        }
    }

    Reference<IPropertyStore> properties;
    result = openProperties(&shellLink, properties.out());
    if (FAILED(result)) {
        return Failure(JumpListStep::openProperties, result);
    }
    PROPVARIANT value{};
    JumpListStep step = JumpListStep::setTitle;
    if (link.separator) {
        value.vt = VT_BOOL;
        value.boolVal = VARIANT_TRUE;
        step = JumpListStep::setSeparator;
        result = properties->SetValue(separatorKey, value);
    } else {
        // The store copies the text; the link's stays the link's.
        value.vt = VT_LPWSTR;
        value.pwszVal = const_cast<wchar_t*>(link.title.c_str());
        result = properties->SetValue(titleKey, value);
    }
    if (FAILED(result)) {
        return Failure(step, result);
    }
    result = properties->Commit();
    if (FAILED(result)) {
        return Failure(JumpListStep::commitProperties, result);
    }
    return {};
}

} // namespace jumptask
