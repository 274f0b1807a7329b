// PublishJumpTasks against stand-ins for the shell's destination list and object collection (Wine's
// destination list is a stub, and Wine has no object collection), with Wine's real shell links, read
// back through IShellLinkW. Wine's shell link takes PKEY_Title but cannot give it back, so the title
// and the separator flag are recorded where the library sets them, through the property-store seam.
#include "decode/jump_task.h"
#include "jumptask/owner.h"
#include "tests/support/launch.h"

#include <objbase.h>
#include <propkey.h>
#include <propsys.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace jumptask {
namespace {

using testing::BesideThisProgram;
using testing::ThisProgram;

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// A failure to inject: the stand-in step named here gives `error` instead of doing its work.
struct Injected {
    std::string step;
    HRESULT error = S_OK;
};

// What the stand-ins saw; the seams are plain function pointers, so they reach it here.
struct Record {
    std::vector<std::string> calls; // "SetAppID Example.App", "BeginList", "AddUserTasks", ...
    IObjectArray* tasks = nullptr;  // what AddUserTasks was given
    std::map<IShellLinkW*, std::wstring> titles;
    std::map<IShellLinkW*, bool> separators;
    Injected failure;

    HRESULT Call(const std::string& call) {
        calls.push_back(call);
        return call.rfind(failure.step, 0) == 0 && !failure.step.empty() ? failure.error : S_OK;
    }
};
Record record;

// Reference counting that never frees: the stand-ins live as long as the test that made them.
template <typename Base> class StandIn : public Base {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

protected:
    ULONG references = 1;
};

class RecordingCollection final : public StandIn<IObjectCollection> {
public:
    ~RecordingCollection() {
        for (IUnknown* object : objects) {
            object->Release();
        }
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IObjectArray || id == IID_IObjectCollection) {
            *object = static_cast<IObjectCollection*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        *count = static_cast<UINT>(objects.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(UINT index, REFIID id, void** object) override {
        return index < objects.size() ? objects[index]->QueryInterface(id, object) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE AddObject(IUnknown* object) override {
        const HRESULT result = record.Call("AddObject");
        if (SUCCEEDED(result)) {
            object->AddRef();
            objects.push_back(object);
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE AddFromArray(IObjectArray*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveObjectAt(UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }

private:
    std::vector<IUnknown*> objects;
};

class RecordingList final : public StandIn<ICustomDestinationList> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_ICustomDestinationList) {
            *object = static_cast<ICustomDestinationList*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE SetAppID(LPCWSTR id) override { return record.Call("SetAppID " + Narrow(id)); }
    HRESULT STDMETHODCALLTYPE BeginList(UINT* slots, REFIID id, void** removed) override {
        *removed = nullptr;
        const HRESULT result = record.Call("BeginList");
        if (FAILED(result)) {
            return result;
        }
        *slots = 10;
        return nothingRemoved.QueryInterface(id, removed);
    }
    HRESULT STDMETHODCALLTYPE AppendCategory(LPCWSTR, IObjectArray*) override { return record.Call("AppendCategory"); }
    HRESULT STDMETHODCALLTYPE AppendKnownCategory(KNOWNDESTCATEGORY) override {
        return record.Call("AppendKnownCategory");
    }
    HRESULT STDMETHODCALLTYPE AddUserTasks(IObjectArray* tasks) override {
        const HRESULT result = record.Call("AddUserTasks");
        if (SUCCEEDED(result)) {
            tasks->AddRef();
            record.tasks = tasks;
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE CommitList() override { return record.Call("CommitList"); }
    HRESULT STDMETHODCALLTYPE GetRemovedDestinations(REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteList(LPCWSTR) override { return record.Call("DeleteList"); }
    HRESULT STDMETHODCALLTYPE AbortList() override { return record.Call("AbortList"); }

private:
    RecordingCollection nothingRemoved;
};

// Records the title and the separator flag of a link, and passes every call on to the link's own store.
class RecordingProperties final : public StandIn<IPropertyStore> {
public:
    RecordingProperties(IShellLinkW* shellLink, IPropertyStore* own) : link{shellLink}, store{own} {}
    ~RecordingProperties() { store->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IPropertyStore) {
            *object = static_cast<IPropertyStore*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override { return store->GetCount(count); }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override { return store->GetAt(index, key); }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        return store->GetValue(key, value);
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override {
        if (key == PKEY_Title) {
            const HRESULT result = record.Call("SetValue Title");
            if (FAILED(result)) {
                return result;
            }
            record.titles[link] = value.vt == VT_LPWSTR ? value.pwszVal : L"(not a text)";
        } else if (key == PKEY_AppUserModel_IsDestListSeparator) {
            record.separators[link] = value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
        }
        return store->SetValue(key, value);
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return store->Commit(); }

private:
    IShellLinkW* link;
    IPropertyStore* store;
};

std::vector<RecordingProperties*> propertyStores;

RecordingList* standInList = nullptr;
std::vector<std::unique_ptr<RecordingCollection>> collections; // a new one for each list

HRESULT CreateStandInList(ICustomDestinationList** list) noexcept {
    const HRESULT result = record.Call("CreateList");
    if (FAILED(result)) {
        return result;
    }
    standInList->AddRef();
    *list = standInList;
    return S_OK;
}

HRESULT CreateStandInCollection(IObjectCollection** collection) noexcept {
    const HRESULT result = record.Call("CreateCollection");
    if (FAILED(result)) {
        return result;
    }
    collections.push_back(std::make_unique<RecordingCollection>());
    *collection = collections.back().get();
    return S_OK;
}

HRESULT OpenRecordingProperties(IShellLinkW* link, IPropertyStore** properties) noexcept {
    const HRESULT result = record.Call("OpenProperties");
    if (FAILED(result)) {
        return result;
    }
    IPropertyStore* own = nullptr;
    const HRESULT opened = link->QueryInterface(IID_PPV_ARGS(&own));
    if (FAILED(opened)) {
        return opened;
    }
    auto* recording = new (std::nothrow) RecordingProperties{link, own};
    if (recording == nullptr) {
        own->Release();
        return E_OUTOFMEMORY;
    }
    propertyStores.push_back(recording);
    *properties = recording;
    return S_OK;
}

constexpr JumpListServices standIns{CreateStandInList, CreateStandInCollection, OpenRecordingProperties};

// A shell link read back through Wine's IShellLinkW, and what the seam saw of its properties.
struct Link {
    std::wstring path;
    std::wstring arguments;
    std::wstring description;
    std::wstring iconPath;
    int iconIndex = -1;
    std::optional<std::wstring> title;
    bool separator = false;
};

const auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1A4));

class PublishJumpTasksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        record = Record{};
        standInList = &list;
    }
    void TearDown() override {
        if (record.tasks != nullptr) {
            record.tasks->Release();
        }
        for (RecordingProperties* properties : propertyStores) {
            delete properties;
        }
        propertyStores.clear();
        collections.clear();
        CoUninitialize();
    }

    std::vector<Link> Published() const {
        std::vector<Link> links;
        UINT count = 0;
        if (record.tasks == nullptr || FAILED(record.tasks->GetCount(&count))) {
            return links;
        }
        for (UINT i = 0; i < count; ++i) {
            IShellLinkW* shellLink = nullptr;
            if (FAILED(record.tasks->GetAt(i, IID_PPV_ARGS(&shellLink)))) {
                continue;
            }
            wchar_t text[MAX_PATH] = {};
            Link link;
            shellLink->GetPath(text, MAX_PATH, nullptr, 0);
            link.path = text;
            text[0] = L'\0';
            shellLink->GetArguments(text, MAX_PATH);
            link.arguments = text;
            text[0] = L'\0';
            shellLink->GetDescription(text, MAX_PATH);
            link.description = text;
            text[0] = L'\0';
            shellLink->GetIconLocation(text, MAX_PATH, &link.iconIndex);
            link.iconPath = text;
            if (record.titles.count(shellLink) != 0) {
                link.title = record.titles.at(shellLink);
            }
            link.separator = record.separators.count(shellLink) != 0 && record.separators.at(shellLink);
            links.push_back(link);
            shellLink->Release();
        }
        return links;
    }

    RecordingList list;
};

const JumpTask tasks[] = {
    {L"New window", L"Opens a new window", L"C:\\Program Files\\App\\icons.dll", 2, 1, L"--task 1", false},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, true},
    {L"New note", nullptr, nullptr, 0, 4294967294u, L"--task 4294967294", false},
};

TEST_F(PublishJumpTasksTest, RelayTasksStartTheRelayBesideTheApplicationWithTheirArguments) {
    const JumpListResult result =
        PublishJumpTasks({tasks, JumpTaskTarget::relay, window, L"Example.App", nullptr, nullptr}, standIns);
    EXPECT_TRUE(result.Published()) << JumpListStepName(result.failedStep) << " " << std::hex << result.error;

    // SetAppID before BeginList, CommitList last, and nothing aborted.
    const std::vector<std::string> order = {
        "CreateList", "SetAppID Example.App", "BeginList", "CreateCollection", "AddUserTasks", "CommitList"};
    std::vector<std::string> listCalls;
    for (const std::string& call : record.calls) {
        if (call != "AddObject" && call != "OpenProperties" && call != "SetValue Title") {
            listCalls.push_back(call);
        }
    }
    EXPECT_EQ(listCalls, order);

    const std::vector<Link> links = Published();
    ASSERT_EQ(links.size(), 3u);
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    EXPECT_EQ(Narrow(links[0].path), Narrow(relay));
    EXPECT_EQ(Narrow(links[0].arguments), "-JMPTASK:1$1A4");
    EXPECT_EQ(Narrow(links[0].description), "Opens a new window");
    EXPECT_EQ(Narrow(links[0].iconPath), "C:\\Program Files\\App\\icons.dll");
    EXPECT_EQ(links[0].iconIndex, 2);
    EXPECT_EQ(links[0].title, L"New window");
    EXPECT_FALSE(links[0].separator);

    EXPECT_TRUE(links[1].separator);
    EXPECT_EQ(links[1].title, std::nullopt);
    EXPECT_EQ(Narrow(links[1].arguments), "") << "a separator is a blank link";

    // Without an icon of its own, a task shows the application's.
    EXPECT_EQ(Narrow(links[2].path), Narrow(relay));
    EXPECT_EQ(Narrow(links[2].iconPath), Narrow(ThisProgram()));
    EXPECT_EQ(links[2].iconIndex, 0);
    EXPECT_EQ(links[2].title, L"New note");
    EXPECT_EQ(links[2].description, L"");

    // What the relay makes of the argument is the task and the window.
    for (const std::size_t task : {0u, 2u}) {
        const std::u16string argument{links[task].arguments.begin(), links[task].arguments.end()};
        const std::optional<JumpTaskRequest> request = DecodeJumpTask(argument);
        ASSERT_TRUE(request.has_value()) << task;
        EXPECT_EQ(request->taskNumber, tasks[task].taskNumber);
        EXPECT_EQ(TargetWindowOf(request->windowHandle), 0x1A4u);
    }
}

TEST_F(PublishJumpTasksTest, ApplicationTasksStartTheApplicationWithTheirOwnArguments) {
    const JumpListResult result = PublishJumpTasks({tasks, JumpTaskTarget::application}, standIns);
    EXPECT_TRUE(result.Published()) << JumpListStepName(result.failedStep);
    EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "SetAppID Example.App"), 0)
        << "no application ID given, none set";

    const std::vector<Link> links = Published();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(Narrow(links[0].path), Narrow(ThisProgram()));
    EXPECT_EQ(Narrow(links[0].arguments), "--task 1");
    EXPECT_EQ(links[0].title, L"New window");
    EXPECT_EQ(Narrow(links[0].description), "Opens a new window");
    EXPECT_TRUE(links[1].separator);
    EXPECT_EQ(Narrow(links[2].path), Narrow(ThisProgram()));
    EXPECT_EQ(Narrow(links[2].arguments), "--task 4294967294");
    EXPECT_EQ(links[2].title, L"New note");
}

TEST_F(PublishJumpTasksTest, PathsGivenByTheCallerAreTheTargets) {
    const JumpListResult relayTasks = PublishJumpTasks(
        {tasks, JumpTaskTarget::relay, window, nullptr, L"C:\\Relay\\jumptask-relay.exe", L"C:\\App\\app.exe"},
        standIns);
    ASSERT_TRUE(relayTasks.Published());
    std::vector<Link> links = Published();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(Narrow(links[0].path), "C:\\Relay\\jumptask-relay.exe");
    EXPECT_EQ(Narrow(links[2].iconPath), "C:\\App\\app.exe");

    record.tasks->Release();
    record = Record{};
    const JumpListResult applicationTasks = PublishJumpTasks(
        {tasks, JumpTaskTarget::application, nullptr, nullptr, nullptr, L"C:\\App\\app.exe"}, standIns);
    ASSERT_TRUE(applicationTasks.Published());
    links = Published();
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(Narrow(links[2].path), "C:\\App\\app.exe");
}

struct FailureCase {
    const char* step; // the stand-in call that fails
    JumpListStep failedStep;
    bool begun; // whether BeginList had succeeded, so that the list must be aborted
};

// A step made to fail gives its name and HRESULT, aborts whatever BeginList began, commits nothing.
TEST_F(PublishJumpTasksTest, AFailedStepIsNamedAbortsTheListAndCommitsNothing) {
    const FailureCase cases[] = {
        {"CreateList", JumpListStep::createList, false},
        {"SetAppID", JumpListStep::setAppId, false},
        {"BeginList", JumpListStep::beginList, false},
        {"CreateCollection", JumpListStep::createCollection, true},
        {"OpenProperties", JumpListStep::openProperties, true},
        {"SetValue Title", JumpListStep::setTitle, true},
        {"AddObject", JumpListStep::addToCollection, true},
        {"AddUserTasks", JumpListStep::addUserTasks, true},
        {"CommitList", JumpListStep::commitList, true},
    };
    constexpr HRESULT injected = static_cast<HRESULT>(0x8004C0DE);
    for (const FailureCase& row : cases) {
        if (record.tasks != nullptr) {
            record.tasks->Release();
        }
        record = Record{};
        record.failure = {row.step, injected};
        const JumpListResult result =
            PublishJumpTasks({tasks, JumpTaskTarget::relay, window, L"Example.App", nullptr, nullptr}, standIns);
        EXPECT_EQ(result.failedStep, row.failedStep) << row.step;
        EXPECT_EQ(result.error, injected) << row.step;
        const bool committed = std::count(record.calls.begin(), record.calls.end(), "CommitList") != 0;
        EXPECT_EQ(committed, row.failedStep == JumpListStep::commitList) << row.step;
        const bool aborted = !record.calls.empty() && record.calls.back() == "AbortList";
        EXPECT_EQ(aborted, row.begun) << row.step << ": the last call is " << record.calls.back();
    }
}

struct RefusalCase {
    const char* what;
    JumpList list;
    JumpListStep failedStep;
    std::size_t task;
};

// What the caller must give is checked before the list is touched.
TEST_F(PublishJumpTasksTest, TasksTheShellWouldNotTakeAreRefusedBeforeTheListIsTouched) {
    const JumpTask noArguments[] = {tasks[0], {L"Open", nullptr, nullptr, 0, 3, nullptr, false}};
    const JumpTask noTitle[] = {tasks[0], tasks[1], {nullptr, nullptr, nullptr, 0, 3, L"--task 3", false}};
    const JumpTask noTask[] = {{L"Nothing", nullptr, nullptr, 0, 4294967295u, L"--task none", false}};
    const std::wstring longPath(MAX_PATH, L'x');
    const RefusalCase cases[] = {
        {"a relay task without a window", {tasks, JumpTaskTarget::relay}, JumpListStep::formatArgument, 0},
        {"the task number the relay never sends",
         {noTask, JumpTaskTarget::relay, window},
         JumpListStep::formatArgument,
         0},
        {"an application task without arguments",
         {noArguments, JumpTaskTarget::application},
         JumpListStep::formatArgument,
         1},
        {"a task without a title", {noTitle, JumpTaskTarget::application}, JumpListStep::setTitle, 2},
        {"a relay path longer than a shell link holds",
         {tasks, JumpTaskTarget::relay, window, nullptr, longPath.c_str()},
         JumpListStep::locateRelay,
         0},
        {"an application path longer than a shell link holds",
         {tasks, JumpTaskTarget::application, nullptr, nullptr, nullptr, longPath.c_str()},
         JumpListStep::locateApplication,
         0},
    };
    for (const RefusalCase& row : cases) {
        record = Record{};
        const JumpListResult result = PublishJumpTasks(row.list, standIns);
        EXPECT_EQ(result.failedStep, row.failedStep) << row.what;
        EXPECT_EQ(result.task, row.task) << row.what;
        EXPECT_TRUE(FAILED(result.error)) << row.what;
        EXPECT_TRUE(record.calls.empty()) << row.what << ": " << record.calls.front();
    }
}

// Wine's destination list is a stub: the system's own gives its failure as a value, at BeginList.
TEST_F(PublishJumpTasksTest, TheSystemListFailsAsAValue) {
    const JumpListResult result = PublishJumpTasks({tasks, JumpTaskTarget::relay, window});
    EXPECT_FALSE(result.Published());
    EXPECT_TRUE(FAILED(result.error));
    EXPECT_NE(JumpListStepName(result.failedStep), std::string{""});
}

TEST(AllowJumpTaskMessages, LetsTheRelaysMessageThroughTheWindowsFilter) {
    const HWND receiver =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(receiver, nullptr);
    const PlatformResult result = AllowJumpTaskMessages(receiver);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_SUCCESS));
    DestroyWindow(receiver);
}

} // namespace
} // namespace jumptask
