/*
 * Puts recording COM objects behind the ShellServices seams, so that a test can see which shell
 * calls were made, on which thread and with which links. A recorded call goes through State::Call,
 * which logs it and decides whether it fails; the object does its real work only when that
 * succeeds. While a link's properties are set, its title, separator flag and commit are noted
 * under its address, and ReadLinks joins these notes with the link's own fields when a category is
 * appended. All of it meets in one global state, which a test sets up before publishing and reads
 * afterwards.
 */
#include "stand_ins.h"

#include <propkey.h>
#include <propsys.h>
#include <shlobj.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace jumptask::testing {
namespace {

// The calls may be read while a publishing thread makes more.
std::mutex callsMutex;

struct State {
    Recording recording;
    Injected failure;
    bool failed = false; // the injected failure happened once already
    std::vector<std::wstring> removed;
    std::vector<std::wstring> removedFiles;
    void (*committed)(const Recording&) = nullptr;
    // The three maps are keyed by bare pointers and hold no reference. Properties fills them and
    // ReadLinks looks them up, which relies on QueryInterface giving the same IShellLinkW address
    // that OpenProperties was handed.
    std::map<IShellLinkW*, std::wstring> titles;
    std::map<IShellLinkW*, bool> separators;
    std::map<IShellLinkW*, bool> commits;
    DWORD commitMilliseconds = 0;

    // Logs the call before deciding its result, so a call that is made to fail is in the recording
    // too. With "AppendCategory" injected, "AppendCategory A" fails and a following
    // "AppendCategory B" succeeds, because failed is set by then.
    HRESULT Call(const std::string& call) {
        const std::lock_guard lock{callsMutex};
        // Both vectors grow under one lock, so entry n of threads belongs to entry n of calls.
        recording.calls.push_back(call);
        recording.threads.push_back(GetCurrentThreadId());
        // rfind from position 0 finds only a beginning, so "Commit" matches "CommitList" as well,
        // whichever comes first. An empty text would match every call, hence the check for it.
        if (!failed && !failure.call.empty() && call.rfind(failure.call, 0) == 0) {
            failed = true;
            return failure.error;
        }
        return S_OK;
    }
};
State state;

// Reference counting that frees the object with its last reference.
template <typename Base> class StandIn : public Base {
public:
    // The COM interfaces have no virtual destructor; this one lets delete this reach the derived
    // class, which releases what it holds.
    virtual ~StandIn() = default;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local because the member is gone after the delete.
        const ULONG left = --references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    // Starts at one for whoever creates the object, so the Create functions hand it out without an
    // AddRef.
    ULONG references = 1;
};

class Collection final : public StandIn<IObjectCollection> {
public:
    // With false, AddObject is neither logged nor open to an injected failure; the list fills its
    // removed destinations that way.
    explicit Collection(bool recordingCalls) : recording{recordingCalls} {}
    ~Collection() override { Empty(); }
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
        // An index past the end gives E_INVALIDARG and leaves *object as it was.
        return index < objects.size() ? objects[index]->QueryInterface(id, object) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE AddObject(IUnknown* object) override {
        const HRESULT result = recording ? state.Call("AddObject") : S_OK;
        if (SUCCEEDED(result)) {
            // One reference for each entry, so an object added twice is held twice and Empty
            // releases it twice. After an injected failure nothing is held.
            object->AddRef();
            objects.push_back(object);
        }
        return result;
    }
    void Empty() {
        for (IUnknown* object : objects) {
            object->Release();
        }
        objects.clear();
    }
    HRESULT STDMETHODCALLTYPE AddFromArray(IObjectArray*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveObjectAt(UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }

private:
    bool recording;
    std::vector<IUnknown*> objects;
};

// Serves the getters that take just a buffer and its size. GetPath and GetIconLocation take more,
// so ReadLinks calls them itself.
std::wstring Read(HRESULT (STDMETHODCALLTYPE IShellLinkW::*get)(LPWSTR, int), IShellLinkW* link) {
    // Zeroed, so a getter that writes nothing gives an empty text.
    wchar_t text[INFOTIPSIZE] = {};
    (link->*get)(text, INFOTIPSIZE);
    return text;
}

// An object that is no shell link: a file's IShellItem, or "(neither a link nor a file)".
RecordedLink ReadFileItem(IObjectArray* array, UINT index) {
    RecordedLink file;
    IShellItem* item = nullptr;
    if (FAILED(array->GetAt(index, IID_PPV_ARGS(&item)))) {
        file.filePath = L"(neither a link nor a file)";
        return file;
    }
    wchar_t* path = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path != nullptr) {
        file.filePath = path;
        // GetDisplayName allocates the text and leaves it to the caller to free.
        CoTaskMemFree(path);
    }
    item->Release();
    return file;
}

// Gives one entry for each object, in the array's order. Each is asked for IShellLinkW first, and
// what refuses is read as a file.
std::vector<RecordedLink> ReadLinks(IObjectArray* array) {
    std::vector<RecordedLink> links;
    UINT count = 0;
    array->GetCount(&count);
    for (UINT index = 0; index < count; ++index) {
        IShellLinkW* shellLink = nullptr;
        if (FAILED(array->GetAt(index, IID_PPV_ARGS(&shellLink)))) {
            links.push_back(ReadFileItem(array, index));
            continue;
        }
        RecordedLink link;
        wchar_t text[MAX_PATH] = {};
        shellLink->GetPath(text, MAX_PATH, nullptr, 0);
        link.path = text;
        link.arguments = Read(&IShellLinkW::GetArguments, shellLink);
        link.workingDirectory = Read(&IShellLinkW::GetWorkingDirectory, shellLink);
        link.description = Read(&IShellLinkW::GetDescription, shellLink);
        // Otherwise a GetIconLocation that writes nothing would leave the link's path here to be
        // taken for its icon path.
        text[0] = L'\0';
        shellLink->GetIconLocation(text, MAX_PATH, &link.iconIndex);
        link.iconPath = text;
        // count comes before at, which would throw for a link whose title was never set.
        link.title = state.titles.count(shellLink) != 0 ? state.titles.at(shellLink) : L"";
        link.separator = state.separators.count(shellLink) != 0 && state.separators.at(shellLink);
        link.committed = state.commits.count(shellLink) != 0 && state.commits.at(shellLink);
        links.push_back(link);
        // Read once: a later link may come to live at the same address.
        state.titles.erase(shellLink);
        state.separators.erase(shellLink);
        state.commits.erase(shellLink);
        shellLink->Release();
    }
    return links;
}

// Reads the links at once, since the caller may release or change them after the call. A failed
// call is logged but adds no category; a null array, as for the known categories, gives one
// without links.
HRESULT Recorded(const std::string& call, IObjectArray* array) {
    const HRESULT result = state.Call(call);
    if (SUCCEEDED(result)) {
        state.recording.categories.push_back({call, array != nullptr ? ReadLinks(array) : std::vector<RecordedLink>{}});
    }
    return result;
}

class StandInList final : public StandIn<ICustomDestinationList> {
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
    HRESULT STDMETHODCALLTYPE SetAppID(LPCWSTR id) override { return state.Call("SetAppID " + Narrow(id)); }
    HRESULT STDMETHODCALLTYPE BeginList(UINT* slots, REFIID id, void** removed) override {
        *removed = nullptr;
        const HRESULT result = state.Call("BeginList");
        if (FAILED(result)) {
            return result;
        }
        // Only the categories start again here. Calls and threads go on growing, so after two
        // publications they show both, while categories holds the second alone.
        state.recording.categories.clear();
        *slots = state.recording.slots;
        // The same collection serves every BeginList, so an array handed out earlier changes with
        // it.
        removedDestinations.Empty();
        for (const std::wstring& arguments : state.removed) {
            IShellLinkW* link = nullptr;
            // Needs COM initialized on the calling thread; a link that cannot be created is left
            // out and BeginList still succeeds.
            if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)))) {
                link->SetArguments(arguments.c_str());
                removedDestinations.AddObject(link);
                // The collection took its own reference, so this one is given back.
                link->Release();
            }
        }
        for (const std::wstring& path : state.removedFiles) {
            IShellItem* file = nullptr;
            if (SUCCEEDED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&file)))) {
                removedDestinations.AddObject(file);
                file->Release();
            }
        }
        // Adds a reference for the caller. Balanced releases bring the count back to the member's
        // own one, so delete this does not run on a member.
        return removedDestinations.QueryInterface(id, removed);
    }
    HRESULT STDMETHODCALLTYPE AppendCategory(LPCWSTR title, IObjectArray* items) override {
        return Recorded("AppendCategory " + Narrow(title), items);
    }
    HRESULT STDMETHODCALLTYPE AppendKnownCategory(KNOWNDESTCATEGORY category) override {
        return Recorded(category == KDC_RECENT ? "AppendKnownCategory recent" : "AppendKnownCategory frequent",
                        nullptr);
    }
    HRESULT STDMETHODCALLTYPE AddUserTasks(IObjectArray* tasks) override { return Recorded("AddUserTasks", tasks); }
    HRESULT STDMETHODCALLTYPE CommitList() override {
        // Sleeps before the call is logged and without the lock, so meanwhile a test can use
        // CallsSoFar and does not yet find this CommitList.
        Sleep(state.commitMilliseconds);
        const HRESULT result = state.Call("CommitList");
        // Runs on the committing thread with the lock free, so the callback may use CallsSoFar. A
        // failed commit is not reported.
        if (SUCCEEDED(result) && state.committed != nullptr) {
            state.committed(state.recording);
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetRemovedDestinations(REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteList(LPCWSTR id) override {
        // A null id is logged as the bare "DeleteList", since no std::wstring can be made from
        // null.
        return state.Call(id != nullptr ? "DeleteList " + Narrow(id) : std::string{"DeleteList"});
    }
    HRESULT STDMETHODCALLTYPE AbortList() override { return state.Call("AbortList"); }

private:
    // What BeginList gives; the list's own reference keeps it alive as long as the list.
    Collection removedDestinations{false};
};

// Records the title, the separator flag and the commit of a link, and passes every call on to the
// link's own store.
class Properties final : public StandIn<IPropertyStore> {
public:
    // Takes over the caller's reference to own, which the destructor releases.
    Properties(IShellLinkW* shellLink, IPropertyStore* own) : link{shellLink}, store{own} {}
    ~Properties() override { store->Release(); }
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
    // Only the title and the separator flag are logged and can be made to fail; other keys go
    // straight to the link's store. Setting a key again replaces the earlier note.
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override {
        if (key == PKEY_Title) {
            const HRESULT result = state.Call("SetValue Title");
            if (FAILED(result)) {
                return result;
            }
            // The type is checked first because pwszVal shares its storage with the other kinds of
            // value.
            state.titles[link] = value.vt == VT_LPWSTR ? value.pwszVal : L"(not a text)";
        } else if (key == PKEY_AppUserModel_IsDestListSeparator) {
            const HRESULT result = state.Call("SetValue Separator");
            if (FAILED(result)) {
                return result;
            }
            // VARIANT_TRUE is -1, so a boolVal of 1 is recorded as no separator.
            state.separators[link] = value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE;
        }
        return store->SetValue(key, value);
    }
    HRESULT STDMETHODCALLTYPE Commit() override {
        const HRESULT result = state.Call("Commit");
        if (FAILED(result)) {
            return result;
        }
        state.commits[link] = true;
        return store->Commit();
    }

private:
    // Used only as the key into the maps; no reference is held.
    IShellLinkW* link;
    IPropertyStore* store;
};

class StandInDestinations final : public StandIn<IApplicationDestinations> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IApplicationDestinations) {
            *object = static_cast<IApplicationDestinations*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE SetAppID(LPCWSTR id) override {
        // The prefix keeps these apart from the list's own: CallsSoFar("SetAppID") does not count
        // "Destinations SetAppID App.Id".
        return state.Call("Destinations SetAppID " + Narrow(id));
    }
    HRESULT STDMETHODCALLTYPE RemoveDestination(IUnknown*) override { return state.Call("RemoveDestination"); }
    HRESULT STDMETHODCALLTYPE RemoveAllDestinations() override { return state.Call("RemoveAllDestinations"); }
};

HRESULT CreateDestinations(IApplicationDestinations** destinations) noexcept {
    *destinations = nullptr;
    const HRESULT result = state.Call("CreateDestinations");
    if (FAILED(result)) {
        return result;
    }
    *destinations = new (std::nothrow) StandInDestinations;
    // The nothrow new gives null instead of throwing, which in a noexcept function would end the
    // process.
    return *destinations != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateList(ICustomDestinationList** list) noexcept {
    *list = nullptr;
    const HRESULT result = state.Call("CreateList");
    if (FAILED(result)) {
        return result;
    }
    *list = new (std::nothrow) StandInList;
    return *list != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateCollection(IObjectCollection** collection) noexcept {
    *collection = nullptr;
    const HRESULT result = state.Call("CreateCollection");
    if (FAILED(result)) {
        return result;
    }
    *collection = new (std::nothrow) Collection{true};
    return *collection != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT OpenProperties(IShellLinkW* link, IPropertyStore** properties) noexcept {
    *properties = nullptr;
    const HRESULT result = state.Call("OpenProperties");
    if (FAILED(result)) {
        return result;
    }
    IPropertyStore* own = nullptr;
    // The shell link is its own property store. The reference gained here passes to Properties, or
    // is released below if that cannot be created.
    const HRESULT opened = link->QueryInterface(IID_PPV_ARGS(&own));
    if (FAILED(opened)) {
        return opened;
    }
    auto* recording = new (std::nothrow) Properties{link, own};
    if (recording == nullptr) {
        own->Release();
        return E_OUTOFMEMORY;
    }
    *properties = recording;
    return S_OK;
}

} // namespace

// Each unit from 0x80 up becomes one '?', so L"Café" gives "Caf?" and titles that differ only in
// such letters are logged alike.
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t unit : text) {
        narrow += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return narrow;
}

// Also drops the commit callback and the sleep, and sets slots back to 10. Much of the state is
// used without the lock, so no publication may be running.
void ResetStandIns() {
    const std::lock_guard lock{callsMutex};
    state = State{};
}

void SetCommitMilliseconds(DWORD milliseconds) {
    state.commitMilliseconds = milliseconds;
}

// Counts by beginning: after "Commit" and "CommitList", asking for "Commit" gives 2 and
// "CommitList" gives 1. An empty text counts every call.
std::size_t CallsSoFar(const std::string& call) {
    const std::lock_guard lock{callsMutex};
    std::size_t count = 0;
    for (const std::string& made : state.recording.calls) {
        count += made.rfind(call, 0) == 0 ? 1u : 0u;
    }
    return count;
}

std::vector<DWORD> ThreadsSoFar() {
    const std::lock_guard lock{callsMutex};
    return state.recording.threads;
}

// Gives the live recording without the lock, so read it once publishing has ended. A later reset
// or BeginList changes what the reference shows.
const Recording& Recorded() {
    return state.recording;
}

void InjectFailure(Injected failure) {
    state.failure = std::move(failure);
    // Arms the new failure even if an earlier one has already happened.
    state.failed = false;
}

// Replaces the earlier set and takes effect at the next BeginList.
void SetRemovedDestinations(const std::vector<std::wstring>& arguments) {
    state.removed = arguments;
}

void SetRemovedFiles(const std::vector<std::wstring>& paths) {
    state.removedFiles = paths;
}

void OnCommit(void (*committed)(const Recording& recording)) {
    state.committed = committed;
}

ShellServices StandInServices() {
    return {CreateList, CreateCollection, OpenProperties, CreateDestinations};
}

std::vector<std::string> ListCalls() {
    std::vector<std::string> calls;
    for (const std::string& call : state.recording.calls) {
        // "Commit" is compared whole so that "CommitList" stays in, while "SetValue" is matched by
        // its beginning to drop both the title and the separator calls.
        if (call != "AddObject" && call != "OpenProperties" && call.rfind("SetValue", 0) != 0 && call != "Commit") {
            calls.push_back(call);
        }
    }
    return calls;
}

// Since item and taskNumber are copied from planned, comparing the result with planned can never
// show a difference in them. The committed flag is not carried over and needs its own check.
JumpLink AsJumpLink(const RecordedLink& recorded, const JumpLink& planned) {
    JumpLink link;
    link.item = planned.item;
    link.taskNumber = planned.taskNumber;
    link.separator = recorded.separator;
    link.title = recorded.title;
    link.path = recorded.path;
    link.arguments = recorded.arguments;
    link.workingDirectory = recorded.workingDirectory;
    link.description = recorded.description;
    link.iconPath = recorded.iconPath;
    link.iconIndex = recorded.iconIndex;
    link.filePath = recorded.filePath;
    return link;
}

} // namespace jumptask::testing

namespace jumptask {

// Stands in JumpLink's namespace so that argument-dependent lookup finds it. Texts go through
// Narrow, so links that differ only beyond ASCII can print the same.
void PrintTo(const JumpLink& link, std::ostream* out) {
    using testing::Narrow;
    *out << "{item " << link.item << (link.separator ? ", separator" : "") << ", task " << link.taskNumber
         << ", title '" << Narrow(link.title) << "', path '" << Narrow(link.path) << "', arguments '"
         << Narrow(link.arguments) << "', folder '" << Narrow(link.workingDirectory) << "', description '"
         << Narrow(link.description) << "', icon '" << Narrow(link.iconPath) << "' " << link.iconIndex << ", file '"
         << Narrow(link.filePath) << "'}";
}

} // namespace jumptask
