// Publishing: the dry run's links handed to the shell, the steps in their order, failures named; the
// dry run itself; deleting a list.
#include "description.h"
#include "failure.h"
#include "jumptask/com.h"
#include "jumptask/handles.h"
#include "jumptask/sys/shell.h"
#include "links.h"
#include "shell_double.h"

#include <objbase.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <stdexcept>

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

HRESULT CreateSystemLink(IShellLinkW** link) noexcept {
    return CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link));
}

HRESULT CreateSystemItem(const wchar_t* path, IShellItem** item) noexcept {
    return SHCreateItemFromParsingName(path, nullptr, IID_PPV_ARGS(item));
}

struct Services {
    HRESULT (*createList)(ICustomDestinationList**) noexcept;
    HRESULT (*createCollection)(IObjectCollection**) noexcept;
    OpenProperties openProperties;
    CreateLink createLink;
    HRESULT (*createItem)(const wchar_t*, IShellItem**) noexcept;
};

// Each object from `given`, or else from the test shell in place, or else the system's own.
Services Resolve(const ShellServices& given) noexcept {
    const ShellServices testShell = TestShellServices();
    const auto pick = [](auto own, auto fromTestShell, auto system) {
        return own != nullptr ? own : fromTestShell != nullptr ? fromTestShell : system;
    };
    return {pick(given.createList, testShell.createList, CreateSystemList),
            pick(given.createCollection, testShell.createCollection, CreateSystemCollection),
            pick(given.openProperties, testShell.openProperties, OpenLinkProperties),
            pick(given.createLink, testShell.createLink, CreateSystemLink),
            pick(given.createItem, testShell.createItem, CreateSystemItem)};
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

// What the user removed: the task numbers of shell links, the paths of files.
struct Removed {
    std::vector<std::uint32_t> tasks;
    std::vector<std::wstring> paths;
};

// A file destination's path; empty for anything else.
std::wstring FileOf(IObjectArray& removed, UINT index) {
    ComPointer<IShellItem> item;
    if (FAILED(removed.GetAt(index, IID_PPV_ARGS(item.put())))) {
        return {};
    }
    UniqueTaskMemory<wchar_t> name;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, name.put())) || !name) {
        return {};
    }
    return name.get();
}

// The destinations the user removed. Shell links whose arguments name no task of this application,
// and objects that are neither links nor files, are not this list's and are passed over.
HRESULT ReadRemoved(IObjectArray* removed, const JumpList& list, Removed& found) {
    if (removed == nullptr) {
        return S_OK;
    }
    UINT count = 0;
    const HRESULT counted = removed->GetCount(&count);
    if (FAILED(counted)) {
        return counted;
    }
    for (UINT index = 0; index < count; ++index) {
        ComPointer<IShellLinkW> link;
        if (FAILED(removed->GetAt(index, IID_PPV_ARGS(link.put())))) {
            std::wstring path = FileOf(*removed, index);
            if (!path.empty()) {
                found.paths.push_back(std::move(path));
            }
            continue;
        }
        wchar_t arguments[INFOTIPSIZE] = {};
        if (FAILED(link->GetArguments(arguments, INFOTIPSIZE))) {
            continue;
        }
        if (const std::optional<std::uint32_t> task = RemovedTask(arguments, list)) {
            found.tasks.push_back(*task);
        }
    }
    return S_OK;
}

// Paths compare as the file system does: without regard to case.
bool SamePath(const std::wstring& one, const std::wstring& other) noexcept {
    return CompareStringOrdinal(
               one.c_str(), static_cast<int>(one.size()), other.c_str(), static_cast<int>(other.size()), TRUE) ==
           CSTR_EQUAL;
}

bool WasRemoved(const JumpLink& link, const Removed& removed) noexcept {
    if (!link.filePath.empty()) {
        return std::any_of(removed.paths.begin(), removed.paths.end(), [&](const std::wstring& path) {
            return SamePath(path, link.filePath);
        });
    }
    return std::find(removed.tasks.begin(), removed.tasks.end(), link.taskNumber) != removed.tasks.end();
}

// The links of a category in a new collection, as the array the shell takes.
Failure Collect(const PlannedCategory& category, const Services& services, ComPointer<IObjectArray>& array) {
    ComPointer<IObjectCollection> collection;
    HRESULT result = services.createCollection(collection.put());
    if (FAILED(result)) {
        return Fail(Step::createCollection, result, category.category);
    }
    for (const JumpLink& link : category.links) {
        if (!link.filePath.empty()) {
            // The shell's own item for the file: its name, its icon, its registered handler.
            ComPointer<IShellItem> file;
            result = services.createItem(link.filePath.c_str(), file.put());
            if (FAILED(result)) {
                return Fail(Step::createShellItem, result, category.category, link.item);
            }
            result = collection->AddObject(file.get());
            if (FAILED(result)) {
                return Fail(Step::addToCollection, result, category.category, link.item);
            }
            continue;
        }
        ComPointer<IShellLinkW> shellLink;
        Failure made = MakeShellLink(link, services.createLink, services.openProperties, shellLink);
        if (!Succeeded(made)) {
            made.category = category.category;
            made.item = link.item;
            return made;
        }
        result = collection->AddObject(shellLink.get());
        if (FAILED(result)) {
            return Fail(Step::addToCollection, result, category.category, link.item);
        }
    }
    result = collection->QueryInterface(IID_PPV_ARGS(array.put()));
    return FAILED(result) ? Fail(Step::addToCollection, result, category.category) : Failure{};
}

// Leaves out the links the user removed, and says which they were.
void LeaveOutRemoved(PlannedCategory& category, const Removed& removed, JumpListResult& result) {
    std::vector<JumpLink> kept;
    for (JumpLink& link : category.links) {
        if (WasRemoved(link, removed)) {
            result.removedItems.push_back({category.category, link.item});
        } else {
            kept.push_back(std::move(link));
        }
    }
    category.links = std::move(kept);
}

// One category handed to the list: the steps after BeginList, up to the commit.
Failure AppendCategory(ICustomDestinationList& destinations,
                       PlannedCategory& category,
                       const Removed& removed,
                       const Services& services,
                       JumpListResult& result) {
    if (category.kind == CategoryKind::recent || category.kind == CategoryKind::frequent) {
        const HRESULT appended =
            destinations.AppendKnownCategory(category.kind == CategoryKind::recent ? KDC_RECENT : KDC_FREQUENT);
        if (appended == E_ACCESSDENIED) {
            result.leftOutCategories.push_back(
                {.category = category.category, .reason = LeftOutReason::privacySettings});
            return {};
        }
        return FAILED(appended) ? Fail(Step::appendKnownCategory, appended, category.category) : Failure{};
    }
    if (category.kind == CategoryKind::custom) {
        // The shell refuses a whole category that holds a destination the user removed.
        LeaveOutRemoved(category, removed, result);
        if (category.links.empty()) {
            result.leftOutCategories.push_back(
                {.category = category.category, .reason = LeftOutReason::allItemsRemoved});
            return {};
        }
    }
    ComPointer<IObjectArray> array;
    Failure collected = Collect(category, services, array);
    if (!Succeeded(collected)) {
        return collected;
    }
    if (category.kind == CategoryKind::tasks) {
        const HRESULT added = destinations.AddUserTasks(array.get());
        return FAILED(added) ? Fail(Step::addUserTasks, added, tasksCategory) : Failure{};
    }
    const HRESULT appended = destinations.AppendCategory(category.title.c_str(), array.get());
    if (appended == E_ACCESSDENIED) {
        result.leftOutCategories.push_back({.category = category.category, .reason = LeftOutReason::privacySettings});
        return {};
    }
    if (appended == notRegisteredForFileType) {
        LeftOutCategory leftOut{.category = category.category, .reason = LeftOutReason::notRegistered};
        const auto file = std::find_if(
            category.links.begin(), category.links.end(), [](const JumpLink& link) { return !link.filePath.empty(); });
        if (file != category.links.end()) {
            leftOut.item = file->item;
            leftOut.filePath = file->filePath;
        }
        result.leftOutCategories.push_back(std::move(leftOut));
        return {};
    }
    return FAILED(appended) ? Fail(Step::appendCategory, appended, category.category) : Failure{};
}

// Everything between BeginList and CommitList; `result` gathers what the caller learns.
Failure BuildList(ICustomDestinationList& destinations,
                  IObjectArray* removedDestinations,
                  const JumpList& list,
                  JumpListPlan& plan,
                  const Services& services,
                  JumpListResult& result) {
    Removed removed;
    const HRESULT read = ReadRemoved(removedDestinations, list, removed);
    if (FAILED(read)) {
        return Fail(Step::readRemoved, read);
    }
    for (PlannedCategory& category : plan.categories) {
        Failure appended = AppendCategory(destinations, category, removed, services, result);
        if (!Succeeded(appended)) {
            return appended;
        }
    }
    const HRESULT committed = destinations.CommitList();
    return FAILED(committed) ? Fail(Step::commitList, committed) : Failure{};
}

JumpListResult Failed(Failure failure) noexcept {
    JumpListResult result;
    result.failure = std::move(failure);
    return result;
}

JumpListResult Publish(const JumpList& list, JumpListForm form, HWND window, const ShellServices& given) {
    JumpListPlan plan = DescribeLinks(list, form, window);
    if (!Succeeded(plan.failure)) {
        return Failed(std::move(plan.failure));
    }
    const Services services = Resolve(given);
    ComPointer<ICustomDestinationList> destinations;
    HRESULT created = services.createList(destinations.put());
    if (FAILED(created)) {
        return Failed(Fail(Step::createList, created));
    }
    // The list is the application's only once it knows the application's ID: before BeginList.
    if (list.appUserModelId != nullptr) {
        const HRESULT set = destinations->SetAppID(list.appUserModelId);
        if (FAILED(set)) {
            return Failed(Fail(Step::setAppId, set));
        }
    }
    UINT slots = 0;
    ComPointer<IObjectArray> removed;
    const HRESULT begun = destinations->BeginList(&slots, IID_PPV_ARGS(removed.put()));
    if (FAILED(begun)) {
        return Failed(Fail(Step::beginList, begun));
    }

    JumpListResult result;
    result.slots = slots;
    // Whatever leaves this block, an allocation failure too, leaves no list half-built behind.
    try {
        result.failure = BuildList(*destinations.get(), removed.get(), list, plan, services, result);
    } catch (const std::bad_alloc&) {
        result.failure = Fail(Step::commitList, E_OUTOFMEMORY);
    }
    if (!Succeeded(result.failure)) {
        destinations->AbortList();
    }
    return result;
}

// An allocation that fails, or a size beyond what can be allocated, becomes E_OUTOFMEMORY at `step`.
template <typename Body> JumpListResult Guarded(Step step, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return Failed(Fail(step, E_OUTOFMEMORY));
}

} // namespace

JumpListPlan PlanJumpList(const JumpList& list, JumpListForm form, HWND window) noexcept {
    try {
        return DescribeLinks(list, form, window);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    JumpListPlan plan;
    plan.failure = Fail(Step::checkList, E_OUTOFMEMORY);
    return plan;
}

JumpListResult PublishJumpList(const JumpList& list, JumpListForm form, HWND window) noexcept {
    return PublishJumpList(list, form, window, ShellServices{});
}

JumpListResult
PublishJumpList(const JumpList& list, JumpListForm form, HWND window, const ShellServices& services) noexcept {
    // The shell's objects need an apartment; a thread in one already keeps it.
    const ComApartment apartment;
    return Guarded(Step::checkList, [&] { return Publish(list, form, window, services); });
}

JumpListResult DeleteJumpList(const wchar_t* appUserModelId) noexcept {
    return DeleteJumpList(appUserModelId, ShellServices{});
}

JumpListResult DeleteJumpList(const wchar_t* appUserModelId, const ShellServices& given) noexcept {
    const ComApartment apartment;
    const Services services = Resolve(given);
    ComPointer<ICustomDestinationList> destinations;
    const HRESULT created = services.createList(destinations.put());
    if (FAILED(created)) {
        return Failed(Fail(Step::createList, created));
    }
    const HRESULT deleted = destinations->DeleteList(appUserModelId);
    return FAILED(deleted) ? Failed(Fail(Step::deleteList, deleted)) : JumpListResult{};
}

} // namespace jumptask
