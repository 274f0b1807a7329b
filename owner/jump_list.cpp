// Publishing: the dry run's links handed to the shell, the steps in their order, failures named.
#include "links.h"

#include <objbase.h>
#include <propsys.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwchar>

namespace jumptask {
namespace {

HRESULT CreateSystemList(ICustomDestinationList** list) noexcept {
    return CoCreateInstance(CLSID_DestinationList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(list));
}

HRESULT CreateSystemCollection(IObjectCollection** collection) noexcept {
    return CoCreateInstance(CLSID_EnumerableObjectCollection, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(collection));
}

HRESULT OpenLinkProperties(IShellLinkW* link, IPropertyStore** properties) noexcept {
    return link->QueryInterface(IID_PPV_ARGS(properties));
}

struct Services {
    HRESULT (*createList)(ICustomDestinationList**) noexcept;
    HRESULT (*createCollection)(IObjectCollection**) noexcept;
    OpenProperties openProperties;
};

Services Resolve(const JumpListServices& given) noexcept {
    return {given.createList != nullptr ? given.createList : CreateSystemList,
            given.createCollection != nullptr ? given.createCollection : CreateSystemCollection,
            given.openProperties != nullptr ? given.openProperties : OpenLinkProperties};
}

// The task number a removed link stands for, read from its arguments in either form: a relay item's
// carries the window of the run that published it, so the arguments themselves never match the next
// run's; an application item's carries the startup argument, or arguments of the application's own.
std::optional<std::uint32_t> RemovedTask(const wchar_t* arguments, const JumpList& list) {
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    const TextView text{reinterpret_cast<const CodeUnit*>(arguments), std::wcslen(arguments)};
    if (const std::optional<std::uint32_t> task = ReadFormattedJumpTaskArgument(text)) {
        return task;
    }
    if (const std::optional<std::uint32_t> task = ReadStartupArgument(text)) {
        return task;
    }
    for (const JumpCategory& category : list.categories) {
        for (const JumpItem& item : category.items) {
            if (item.applicationArguments != nullptr && std::wcscmp(item.applicationArguments, arguments) == 0) {
                return item.taskNumber;
            }
        }
    }
    return std::nullopt;
}

// The task numbers of the destinations the user removed. Destinations that are not shell links, or
// whose arguments name no task of this application, are not this list's and are passed over.
HRESULT ReadRemovedTasks(IObjectArray* removed, const JumpList& list, std::vector<std::uint32_t>& tasks) {
    if (removed == nullptr) {
        return S_OK;
    }
    UINT count = 0;
    const HRESULT counted = removed->GetCount(&count);
    if (FAILED(counted)) {
        return counted;
    }
    for (UINT index = 0; index < count; ++index) {
        Reference<IShellLinkW> link;
        if (FAILED(removed->GetAt(index, IID_PPV_ARGS(link.out())))) {
            continue;
        }
        wchar_t arguments[INFOTIPSIZE] = {};
        if (FAILED(link->GetArguments(arguments, INFOTIPSIZE))) {
            continue;
        }
        if (const std::optional<std::uint32_t> task = RemovedTask(arguments, list)) {
            tasks.push_back(*task);
        }
    }
    return S_OK;
}

// The links of a category in a new collection, as the array the shell takes.
JumpListResult Collect(const PlannedCategory& category, const Services& services, Reference<IObjectArray>& array) {
    Reference<IObjectCollection> collection;
    HRESULT result = services.createCollection(collection.out());
    if (FAILED(result)) {
        return Failure(JumpListStep::createCollection, result, category.category);
    }
    for (const JumpLink& link : category.links) {
        Reference<IShellLinkW> shellLink;
        JumpListResult made = MakeShellLink(link, services.openProperties, shellLink);
        if (!made.Published()) {
            made.category = category.category;
            made.item = link.item;
            return made;
        }
        result = collection->AddObject(shellLink.get());
        if (FAILED(result)) {
            return Failure(JumpListStep::addToCollection, result, category.category, link.item);
        }
    }
    result = collection->QueryInterface(IID_PPV_ARGS(array.out()));
    return FAILED(result) ? Failure(JumpListStep::addToCollection, result, category.category) : JumpListResult{};
}

// Leaves out the links the user removed, and says which they were.
void LeaveOutRemoved(PlannedCategory& category, const std::vector<std::uint32_t>& removed, JumpListResult& result) {
    std::vector<JumpLink> kept;
    for (JumpLink& link : category.links) {
        if (std::find(removed.begin(), removed.end(), link.taskNumber) != removed.end()) {
            result.removedItems.push_back({category.category, link.item});
        } else {
            kept.push_back(std::move(link));
        }
    }
    category.links = std::move(kept);
}

// One category handed to the list: the steps after BeginList, up to the commit.
JumpListResult AppendCategory(ICustomDestinationList& destinations,
                              PlannedCategory& category,
                              const std::vector<std::uint32_t>& removed,
                              const Services& services,
                              JumpListResult& result) {
    if (category.kind == CategoryKind::recent || category.kind == CategoryKind::frequent) {
        const HRESULT appended =
            destinations.AppendKnownCategory(category.kind == CategoryKind::recent ? KDC_RECENT : KDC_FREQUENT);
        if (appended == E_ACCESSDENIED) {
            result.leftOutCategories.push_back({category.category, LeftOutReason::privacySettings});
            return {};
        }
        return FAILED(appended) ? Failure(JumpListStep::appendKnownCategory, appended, category.category)
                                : JumpListResult{};
    }
    if (category.kind == CategoryKind::custom) {
        // The shell refuses a whole category that holds a destination the user removed.
        LeaveOutRemoved(category, removed, result);
        if (category.links.empty()) {
            result.leftOutCategories.push_back({category.category, LeftOutReason::allItemsRemoved});
            return {};
        }
    }
    Reference<IObjectArray> array;
    JumpListResult collected = Collect(category, services, array);
    if (!collected.Published()) {
        return collected;
    }
    if (category.kind == CategoryKind::tasks) {
        const HRESULT added = destinations.AddUserTasks(array.get());
        return FAILED(added) ? Failure(JumpListStep::addUserTasks, added, tasksCategory) : JumpListResult{};
    }
    const HRESULT appended = destinations.AppendCategory(category.title.c_str(), array.get());
    if (appended == E_ACCESSDENIED) {
        result.leftOutCategories.push_back({category.category, LeftOutReason::privacySettings});
        return {};
    }
    return FAILED(appended) ? Failure(JumpListStep::appendCategory, appended, category.category) : JumpListResult{};
}

// Everything between BeginList and CommitList; `result` gathers what the caller learns.
JumpListResult BuildList(ICustomDestinationList& destinations,
                         IObjectArray* removedDestinations,
                         const JumpList& list,
                         JumpListPlan& plan,
                         const Services& services,
                         JumpListResult& result) {
    std::vector<std::uint32_t> removed;
    const HRESULT read = ReadRemovedTasks(removedDestinations, list, removed);
    if (FAILED(read)) {
        return Failure(JumpListStep::readRemoved, read);
    }
    for (PlannedCategory& category : plan.categories) {
        JumpListResult appended = AppendCategory(destinations, category, removed, services, result);
        if (!appended.Published()) {
            return appended;
        }
    }
    const HRESULT committed = destinations.CommitList();
    return FAILED(committed) ? Failure(JumpListStep::commitList, committed) : JumpListResult{};
}

} // namespace

JumpListResult
PublishJumpList(const JumpList& list, JumpListForm form, HWND window, const JumpListServices& given) noexcept {
    JumpListPlan plan = PlanJumpList(list, form, window);
    if (!plan.result.Published()) {
        return plan.result;
    }
    const Services services = Resolve(given);
    Reference<ICustomDestinationList> destinations;
    HRESULT created = services.createList(destinations.out());
    if (FAILED(created)) {
        return Failure(JumpListStep::createList, created);
    }
    // The list is the application's only once it knows the application's ID: before BeginList.
    if (list.appUserModelId != nullptr) {
        const HRESULT set = destinations->SetAppID(list.appUserModelId);
        if (FAILED(set)) {
            return Failure(JumpListStep::setAppId, set);
        }
    }
    UINT slots = 0;
    Reference<IObjectArray> removed;
    const HRESULT begun = destinations->BeginList(&slots, IID_PPV_ARGS(removed.out()));
    if (FAILED(begun)) {
        return Failure(JumpListStep::beginList, begun);
    }

    JumpListResult result;
    result.slots = slots;
    const JumpListResult built = BuildList(*destinations.get(), removed.get(), list, plan, services, result);
    if (!built.Published()) {
        destinations->AbortList();
        JumpListResult failed = built;
        failed.slots = slots;
        failed.removedItems = std::move(result.removedItems);
        failed.leftOutCategories = std::move(result.leftOutCategories);
        return failed;
    }
    return result;
}

JumpListResult DeleteJumpList(const wchar_t* appUserModelId, const JumpListServices& given) noexcept {
    const Services services = Resolve(given);
    Reference<ICustomDestinationList> destinations;
    const HRESULT created = services.createList(destinations.out());
    if (FAILED(created)) {
        return Failure(JumpListStep::createList, created);
    }
    const HRESULT deleted = destinations->DeleteList(appUserModelId);
    return FAILED(deleted) ? Failure(JumpListStep::deleteList, deleted) : JumpListResult{};
}

const char* JumpListStepName(JumpListStep step) noexcept {
    switch (step) {
    case JumpListStep::none:
        return "none";
    case JumpListStep::locateApplication:
        return "GetModuleFileNameW";
    case JumpListStep::checkApplicationPath:
        return "the application's path";
    case JumpListStep::checkRelayPath:
        return "the relay's path";
    case JumpListStep::checkWindow:
        return "the list's window";
    case JumpListStep::checkCategory:
        return "the category";
    case JumpListStep::formatArgument:
        return "the item's task number";
    case JumpListStep::createList:
        return "CoCreateInstance(CLSID_DestinationList)";
    case JumpListStep::setAppId:
        return "SetAppID";
    case JumpListStep::beginList:
        return "BeginList";
    case JumpListStep::readRemoved:
        return "the removed destinations";
    case JumpListStep::createCollection:
        return "CoCreateInstance(CLSID_EnumerableObjectCollection)";
    case JumpListStep::createLink:
        return "CoCreateInstance(CLSID_ShellLink)";
    case JumpListStep::setPath:
        return "SetPath";
    case JumpListStep::setArguments:
        return "SetArguments";
    case JumpListStep::setWorkingDirectory:
        return "SetWorkingDirectory";
    case JumpListStep::setDescription:
        return "SetDescription";
    case JumpListStep::setIcon:
        return "SetIconLocation";
    case JumpListStep::openProperties:
        return "IPropertyStore";
    case JumpListStep::setTitle:
        return "SetValue(PKEY_Title)";
    case JumpListStep::setSeparator:
        return "SetValue(PKEY_AppUserModel_IsDestListSeparator)";
    case JumpListStep::commitProperties:
        return "IPropertyStore::Commit";
    case JumpListStep::addToCollection:
        return "AddObject";
    case JumpListStep::appendCategory:
        return "AppendCategory";
    case JumpListStep::appendKnownCategory:
        return "AppendKnownCategory";
    case JumpListStep::addUserTasks:
        return "AddUserTasks";
    case JumpListStep::commitList:
        return "CommitList";
    case JumpListStep::deleteList:
        return "DeleteList";
    }
    return "";
}

std::wstring ErrorMessage(HRESULT error) noexcept {
    // A Win32 error wrapped in an HRESULT has its text under the plain error number.
    const auto code = static_cast<DWORD>(HRESULT_FACILITY(error) == FACILITY_WIN32 ? HRESULT_CODE(error) : error);
    wchar_t text[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr,
                                  code,
                                  0,
                                  text,
                                  static_cast<DWORD>(std::size(text)),
                                  nullptr);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) {
        --length;
    }
    if (length == 0) {
        wchar_t unknown[40];
        std::swprintf(unknown, std::size(unknown), L"error 0x%08lX", static_cast<unsigned long>(error));
        return unknown;
    }
    return {text, length};
}

} // namespace jumptask
