#include "jumptask/owner.h"

#include <objbase.h>
#include <propsys.h>
#include <shobjidl.h>

#include <string_view>

namespace jumptask {
namespace {

// The two properties a task sets, spelled out here so that no library of property keys is needed.
constexpr PROPERTYKEY titleKey = {{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}}, 2};
constexpr PROPERTYKEY separatorKey = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}},
                                      6}; // PKEY_AppUserModel_IsDestListSeparator

// One reference to a COM object, released at the end of its scope.
template <typename Interface> class Reference {
public:
    Reference() noexcept = default;
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    ~Reference() {
        if (object != nullptr) {
            object->Release();
        }
    }
    Interface* operator->() const noexcept { return object; }
    Interface* get() const noexcept { return object; }
    Interface** out() noexcept { return &object; }

private:
    Interface* object = nullptr;
};

HRESULT CreateSystemList(ICustomDestinationList** list) noexcept {
    return CoCreateInstance(CLSID_DestinationList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(list));
}

HRESULT CreateSystemCollection(IObjectCollection** collection) noexcept {
    return CoCreateInstance(CLSID_EnumerableObjectCollection, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(collection));
}

HRESULT OpenLinkProperties(IShellLinkW* link, IPropertyStore** properties) noexcept {
    return link->QueryInterface(IID_PPV_ARGS(properties));
}

// A path of at most MAX_PATH - 1 characters, which is what a shell link holds.
struct Path {
    wchar_t text[MAX_PATH] = {};
};

// `first` and then `second` in `path`; false when they do not fit.
bool Assign(Path& path, std::wstring_view first, std::wstring_view second = {}) noexcept {
    if (first.size() + second.size() >= MAX_PATH) {
        return false;
    }
    first.copy(path.text, first.size());
    second.copy(path.text + first.size(), second.size());
    path.text[first.size() + second.size()] = L'\0';
    return true;
}

// The application's executable, or the caller's path for it.
bool FindApplication(const JumpList& list, Path& path) noexcept {
    if (list.applicationPath != nullptr) {
        return Assign(path, list.applicationPath);
    }
    const DWORD length = GetModuleFileNameW(nullptr, path.text, MAX_PATH);
    return length > 0 && length < MAX_PATH;
}

// jumptask-relay.exe in the application's folder, or the caller's path for it.
bool FindRelay(const JumpList& list, const Path& application, Path& path) noexcept {
    if (list.relayPath != nullptr) {
        return Assign(path, list.relayPath);
    }
    const std::wstring_view executable = application.text;
    const std::size_t name = executable.find_last_of(L"\\/");
    const std::wstring_view folder =
        name == std::wstring_view::npos ? std::wstring_view{} : executable.substr(0, name + 1);
    return Assign(path, folder, L"jumptask-relay.exe");
}

HRESULT Win32Error(DWORD error) noexcept {
    return HRESULT_FROM_WIN32(error == ERROR_SUCCESS ? ERROR_INSUFFICIENT_BUFFER : error);
}

// A result naming the step that failed, for the task at `index` when the step is a task's.
JumpListResult Failed(JumpListStep step, HRESULT error, std::size_t index = 0) noexcept {
    return {step, error, index};
}

struct Targets {
    Path application;
    Path relay;
};

// What the caller must give each task, checked before the list is touched: a relay task needs a
// window its argument can name (and a task number other than 4294967295), an application task its
// arguments (the shell takes no task without), every task but a separator a title.
JumpListResult CheckTasks(const JumpList& list) noexcept {
    for (std::size_t index = 0; index < list.tasks.size(); ++index) {
        const JumpTask& task = list.tasks[index];
        if (task.separator) {
            continue;
        }
        const bool argument = list.target == JumpTaskTarget::relay
                                  ? FormatJumpTaskArgument(task.taskNumber, list.window).has_value()
                                  : task.applicationArguments != nullptr && task.applicationArguments[0] != L'\0';
        if (!argument) {
            return Failed(JumpListStep::formatArgument, E_INVALIDARG, index);
        }
        if (task.title == nullptr) {
            return Failed(JumpListStep::setTitle, E_INVALIDARG, index);
        }
    }
    return {};
}

// One task as a shell link: target, arguments, description, icon, title; or a blank separator.
JumpListResult MakeLink(const JumpList& list,
                        const Targets& targets,
                        std::size_t index,
                        HRESULT (*openProperties)(IShellLinkW*, IPropertyStore**) noexcept,
                        Reference<IShellLinkW>& link) noexcept {
    const JumpTask& task = list.tasks[index];
    const bool relay = list.target == JumpTaskTarget::relay;
    // CheckTasks made sure that there are arguments.
    std::optional<JumpTaskArgument> relayArgument;
    const wchar_t* arguments = task.applicationArguments;
    if (relay && !task.separator) {
        relayArgument = FormatJumpTaskArgument(task.taskNumber, list.window);
        arguments = WideText(*relayArgument);
    }

    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.out()));
    if (FAILED(result)) {
        return Failed(JumpListStep::createLink, result, index);
    }
    if (!task.separator) {
        result = link->SetPath(relay ? targets.relay.text : targets.application.text);
        if (FAILED(result)) {
            return Failed(JumpListStep::setPath, result, index);
        }
        result = link->SetArguments(arguments);
        if (FAILED(result)) {
            return Failed(JumpListStep::setArguments, result, index);
        }
        if (task.description != nullptr) {
            result = link->SetDescription(task.description);
            if (FAILED(result)) {
                return Failed(JumpListStep::setDescription, result, index);
            }
        }
        result =
            link->SetIconLocation(task.iconPath != nullptr ? task.iconPath : targets.application.text, task.iconIndex);
        if (FAILED(result)) {
            return Failed(JumpListStep::setIcon, result, index);
        }
    }

    Reference<IPropertyStore> properties;
    result = openProperties(link.get(), properties.out());
    if (FAILED(result)) {
        return Failed(JumpListStep::openProperties, result, index);
    }
    PROPVARIANT value{};
    if (task.separator) {
        value.vt = VT_BOOL;
        value.boolVal = VARIANT_TRUE;
        result = properties->SetValue(separatorKey, value);
        if (FAILED(result)) {
            return Failed(JumpListStep::setSeparator, result, index);
        }
    } else {
        // The store copies the text; the caller's stays the caller's.
        value.vt = VT_LPWSTR;
        value.pwszVal = const_cast<wchar_t*>(task.title);
        result = properties->SetValue(titleKey, value);
        if (FAILED(result)) {
            return Failed(JumpListStep::setTitle, result, index);
        }
    }
    result = properties->Commit();
    if (FAILED(result)) {
        return Failed(JumpListStep::commitProperties, result, index);
    }
    return {};
}

// The tasks in a collection, handed to the list as its Tasks category.
JumpListResult AddTasks(const JumpList& list,
                        const Targets& targets,
                        const JumpListServices& services,
                        ICustomDestinationList& destinations) noexcept {
    Reference<IObjectCollection> collection;
    HRESULT result =
        (services.createCollection != nullptr ? services.createCollection : CreateSystemCollection)(collection.out());
    if (FAILED(result)) {
        return Failed(JumpListStep::createCollection, result);
    }
    const auto openProperties = services.openProperties != nullptr ? services.openProperties : OpenLinkProperties;
    for (std::size_t index = 0; index < list.tasks.size(); ++index) {
        Reference<IShellLinkW> link;
        const JumpListResult made = MakeLink(list, targets, index, openProperties, link);
        if (!made.Published()) {
            return made;
        }
        result = collection->AddObject(link.get());
        if (FAILED(result)) {
            return Failed(JumpListStep::addToCollection, result, index);
        }
    }
    Reference<IObjectArray> tasks;
    result = collection->QueryInterface(IID_PPV_ARGS(tasks.out()));
    if (FAILED(result)) {
        return Failed(JumpListStep::addToCollection, result);
    }
    result = destinations.AddUserTasks(tasks.get());
    if (FAILED(result)) {
        return Failed(JumpListStep::addUserTasks, result);
    }
    return {};
}

} // namespace

JumpListResult PublishJumpTasks(const JumpList& list, const JumpListServices& services) noexcept {
    Targets targets;
    if (!FindApplication(list, targets.application)) {
        return Failed(JumpListStep::locateApplication, Win32Error(GetLastError()));
    }
    if (list.target == JumpTaskTarget::relay && !FindRelay(list, targets.application, targets.relay)) {
        return Failed(JumpListStep::locateRelay, Win32Error(ERROR_INSUFFICIENT_BUFFER));
    }
    const JumpListResult checked = CheckTasks(list);
    if (!checked.Published()) {
        return checked;
    }

    Reference<ICustomDestinationList> destinations;
    HRESULT result = (services.createList != nullptr ? services.createList : CreateSystemList)(destinations.out());
    if (FAILED(result)) {
        return Failed(JumpListStep::createList, result);
    }
    // The list is the application's only once it knows the application's ID: before BeginList.
    if (list.appUserModelId != nullptr) {
        result = destinations->SetAppID(list.appUserModelId);
        if (FAILED(result)) {
            return Failed(JumpListStep::setAppId, result);
        }
    }
    // The items the user removed are destinations of custom categories: the user cannot remove a task,
    // so there is nothing here to leave out of the Tasks category.
    UINT slots = 0;
    Reference<IObjectArray> removed;
    result = destinations->BeginList(&slots, IID_PPV_ARGS(removed.out()));
    if (FAILED(result)) {
        return Failed(JumpListStep::beginList, result);
    }

    const JumpListResult added = AddTasks(list, targets, services, *destinations.get());
    if (!added.Published()) {
        destinations->AbortList();
        return added;
    }
    result = destinations->CommitList();
    if (FAILED(result)) {
        destinations->AbortList();
        return Failed(JumpListStep::commitList, result);
    }
    return {};
}

const char* JumpListStepName(JumpListStep step) noexcept {
    switch (step) {
    case JumpListStep::none:
        return "none";
    case JumpListStep::locateApplication:
        return "GetModuleFileNameW";
    case JumpListStep::locateRelay:
        return "the relay's path";
    case JumpListStep::createList:
        return "CoCreateInstance(CLSID_DestinationList)";
    case JumpListStep::setAppId:
        return "SetAppID";
    case JumpListStep::beginList:
        return "BeginList";
    case JumpListStep::createCollection:
        return "CoCreateInstance(CLSID_EnumerableObjectCollection)";
    case JumpListStep::formatArgument:
        return "the task's arguments";
    case JumpListStep::createLink:
        return "CoCreateInstance(CLSID_ShellLink)";
    case JumpListStep::setPath:
        return "SetPath";
    case JumpListStep::setArguments:
        return "SetArguments";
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
    case JumpListStep::addUserTasks:
        return "AddUserTasks";
    case JumpListStep::commitList:
        return "CommitList";
    }
    return "";
}

} // namespace jumptask
