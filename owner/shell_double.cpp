// The Jump List double: a destination list, object collections and shell links as publishing uses
// them, each call a step that may be made to fail; the registrations the shell looks for; and the one
// state in place for the process.
#include "shell_double.h"

#include "jumptask/handles.h"
#include "links.h"

#include <objbase.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <utility>

namespace jumptask {

// Plays the shell's Jump List objects in memory so that publishing can be run, made to fail at a
// chosen step and inspected. TestShellServices hands out the factories while a state is in place,
// and the List, Collection and Link objects they make share that state. A call that counts as a
// step asks Take for a planned failure before it does its work. List reads the objects it is given
// into CommittedItem records during a session, and CommitList moves them into the state. The
// shared state is guarded by its own mutex, and the choice of state by placeMutex.
HRESULT ShellDoubleState::Take(Step step) {
    HRESULT planned = S_OK;
    for (auto failure = failures.begin(); failure != failures.end();) {
        // Only a plan for this step is counted down, since the comparison comes first. A plan with
        // remaining 2 lets the first take pass, fails the second and is erased, so the third
        // passes again.
        if (failure->step == step && --failure->remaining == 0) {
            // When two plans for a step fall due on the same call, the earlier one gives the error
            // and both are used up.
            planned = FAILED(planned) ? planned : failure->error;
            failure = failures.erase(failure);
        } else {
            ++failure;
        }
    }
    return planned;
}

namespace {

std::mutex placeMutex;
std::shared_ptr<ShellDoubleState> placed; // the TestShell in place, if any: the process's one switch

// Returns a shared pointer of its own, so the state stays alive for the caller even if
// RemoveTestShell runs as soon as the lock is released.
std::shared_ptr<ShellDoubleState> InPlace() noexcept {
    const std::lock_guard lock{placeMutex};
    return placed;
}

// Takes the lock for this one step. Code that holds the state's mutex already, such as BeginList
// and CommitList, calls the member function instead and so does not lock it twice.
HRESULT Take(ShellDoubleState& state, Step step) {
    const std::lock_guard lock{state.mutex};
    return state.Take(step);
}

// Compares the text without regard to case and with no change to either path: C:\A equals c:\a,
// but another spelling of the same file, such as a short name or forward slashes, does not.
bool SamePath(const std::wstring& one, const std::wstring& other) noexcept {
    return CompareStringOrdinal(
               one.c_str(), static_cast<int>(one.size()), other.c_str(), static_cast<int>(other.size()), TRUE) ==
           CSTR_EQUAL;
}

// The shell's idea of one destination: a file by its path, a link by its target and its arguments.
bool SameDestination(const CommittedItem& one, const CommittedItem& other) noexcept {
    // A file compared with a link sets a path against an empty one and is therefore different.
    // Links need the same arguments to the letter, while the case of their target does not matter.
    if (!one.filePath.empty() || !other.filePath.empty()) {
        return SamePath(one.filePath, other.filePath);
    }
    return SamePath(one.path, other.path) && one.arguments == other.arguments;
}

// A COM object's reference count; the last Release frees it.
class Counted {
public:
    Counted() = default;
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

protected:
    // Virtual so that the delete in ReleaseReference runs the derived destructor, and protected so
    // that outside code cannot delete an object whose references are still counted.
    virtual ~Counted() = default;
    ULONG AddReference() noexcept { return static_cast<ULONG>(InterlockedIncrement(&references)); }
    ULONG ReleaseReference() noexcept {
        // The new count is kept in a local because the member no longer exists once the object has
        // deleted itself.
        const LONG left = InterlockedDecrement(&references);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

private:
    // A new object already carries its creator's reference, so the factories hand it out without
    // an AddRef.
    LONG references = 1;
};

// An object collection, as CLSID_EnumerableObjectCollection is; the removed destinations BeginList
// gives are one too, whose reading is the step readRemoved.
class Collection final : public Counted, public IObjectCollection {
public:
    // The flag decides which calls are steps: GetCount for the removed destinations, AddObject for
    // a collection that the publisher fills.
    Collection(std::shared_ptr<ShellDoubleState> shared, bool removedDestinations) noexcept
        : state{std::move(shared)}, removed{removedDestinations} {}
    ~Collection() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        // IObjectArray is a base of IObjectCollection, so the one pointer is right for all three
        // IDs.
        if (id == IID_IUnknown || id == IID_IObjectArray || id == IID_IObjectCollection) {
            *object = static_cast<IObjectCollection*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseReference(); }

    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        // The count was set to 0 above, so a caller that ignores a planned failure sees an empty
        // collection. The step is taken at each call of GetCount, not once for the collection.
        if (removed) {
            const HRESULT planned = Take(*state, Step::readRemoved);
            if (FAILED(planned)) {
                return planned;
            }
        }
        *count = static_cast<UINT>(objects.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(UINT index, REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        // The stored object answers for the interface asked for, and its QueryInterface takes the
        // reference the caller must release.
        return index < objects.size() ? objects[index]->QueryInterface(id, object) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE AddObject(IUnknown* object) override {
        if (!removed) {
            const HRESULT planned = Take(*state, Step::addToCollection);
            if (FAILED(planned)) {
                return planned;
            }
        }
        return Add(object);
    }
    HRESULT STDMETHODCALLTYPE AddFromArray(IObjectArray* array) override {
        if (array == nullptr) {
            return E_POINTER;
        }
        // Copies one by one and stops at the first failure; the objects added before it stay in
        // the collection. No step is taken here, unlike in AddObject.
        UINT count = 0;
        HRESULT result = array->GetCount(&count);
        for (UINT index = 0; SUCCEEDED(result) && index < count; ++index) {
            ComPointer<IUnknown> object;
            result = array->GetAt(index, IID_PPV_ARGS(object.put()));
            if (SUCCEEDED(result)) {
                result = Add(object.get());
            }
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE RemoveObjectAt(UINT index) override {
        if (index >= objects.size()) {
            return E_INVALIDARG;
        }
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(index));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clear() override {
        objects.clear();
        return S_OK;
    }

    // Adds without taking a step: the double's own filling of the removed destinations.
    HRESULT Add(IUnknown* object) noexcept {
        if (object == nullptr) {
            return E_POINTER;
        }
        try {
            // The empty slot is made before the reference is taken, so a failed allocation has
            // nothing to undo. The reference from AddRef is the one the slot then owns.
            objects.emplace_back();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        object->AddRef();
        objects.back().reset(object);
        return S_OK;
    }

private:
    std::shared_ptr<ShellDoubleState> state;
    bool removed;
    std::vector<ComPointer<IUnknown>> objects;
};

// What the double's own links answer to, so that the shell reads what their stores committed: a
// property set and never committed is lost with the link, as the shell persists only what was.
constexpr IID doubleLinkId = {0x6A1F3C52, 0x8E0B, 0x4D7A, {0x9C, 0x41, 0x2B, 0x5E, 0x7D, 0x10, 0xA3, 0x68}};

// A shell link: the system's own for its fields, read back as the shell reads them, with a property
// store of its own (Wine's link takes PKEY_Title but cannot give it back). Each setter is a step of
// publishing; the links the double makes itself (removed destinations) take none.
class Link final : public Counted, public IShellLinkW, public IPropertyStore {
public:
    // Takes over the system's link, which keeps the fields; the properties are kept here. With
    // takesSteps false the setters do their work without using up a planned failure.
    Link(std::shared_ptr<ShellDoubleState> shared, ComPointer<IShellLinkW> system, bool takesSteps) noexcept
        : state{std::move(shared)}, own{std::move(system)}, steps{takesSteps} {}
    // A PROPVARIANT is a plain structure that does not free what it points to, so both sets must
    // be cleared by hand before the vectors go.
    ~Link() override {
        Clear(values);
        Clear(saved);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        // The private ID is answered with the IShellLinkW pointer because ReadObject casts exactly
        // that pointer back to Link.
        if (id == IID_IUnknown || id == IID_IShellLinkW || id == doubleLinkId) {
            *object = static_cast<IShellLinkW*>(this);
        } else if (id == IID_IPropertyStore) {
            *object = static_cast<IPropertyStore*>(this);
        } else {
            // Returns at once because the system's link has counted this reference itself; going
            // on to AddRef would leave this object with a reference nobody releases.
            return own->QueryInterface(id, object); // IPersistFile and the like: the system link's
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseReference(); }

    // IShellLinkW: the getters and the setters no publishing step makes, straight to the system's link.
    HRESULT STDMETHODCALLTYPE GetPath(LPWSTR file, int size, WIN32_FIND_DATAW* data, DWORD flags) override {
        return own->GetPath(file, size, data, flags);
    }
    HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE* list) override { return own->GetIDList(list); }
    HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE list) override { return own->SetIDList(list); }
    HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR name, int size) override { return own->GetDescription(name, size); }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR name) override {
        return Then(Step::setDescription, [&] { return own->SetDescription(name); });
    }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPWSTR folder, int size) override {
        return own->GetWorkingDirectory(folder, size);
    }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCWSTR folder) override {
        return Then(Step::setWorkingDirectory, [&] { return own->SetWorkingDirectory(folder); });
    }
    HRESULT STDMETHODCALLTYPE GetArguments(LPWSTR arguments, int size) override {
        return own->GetArguments(arguments, size);
    }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCWSTR arguments) override {
        return Then(Step::setArguments, [&] { return own->SetArguments(arguments); });
    }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD* key) override { return own->GetHotkey(key); }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD key) override { return own->SetHotkey(key); }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int* show) override { return own->GetShowCmd(show); }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int show) override { return own->SetShowCmd(show); }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR path, int size, int* index) override {
        return own->GetIconLocation(path, size, index);
    }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR path, int index) override {
        return Then(Step::setIcon, [&] { return own->SetIconLocation(path, index); });
    }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCWSTR path, DWORD reserved) override {
        return own->SetRelativePath(path, reserved);
    }
    HRESULT STDMETHODCALLTYPE Resolve(HWND window, DWORD flags) override { return own->Resolve(window, flags); }
    HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR file) override {
        return Then(Step::setPath, [&] { return own->SetPath(file); });
    }

    // IPropertyStore, its own.
    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = static_cast<DWORD>(values.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD index, PROPERTYKEY* key) override {
        if (key == nullptr) {
            return E_POINTER;
        }
        if (index >= values.size()) {
            return E_INVALIDARG;
        }
        *key = values[index].first;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override {
        if (value == nullptr) {
            return E_POINTER;
        }
        // Initialised first, so that a key which was not set gives S_OK with VT_EMPTY rather than
        // an error.
        PropVariantInit(value);
        const auto found = Find(key);
        return found == values.end() ? S_OK : PropVariantCopy(value, &found->second);
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override {
        // Only the title and the separator are steps of their own. Any other key maps to
        // Step::none, for which Then goes straight to storing the value.
        const Step step = key == titleKey ? Step::setTitle : key == separatorKey ? Step::setSeparator : Step::none;
        return Then(step, [&] { return Store(key, value); });
    }
    HRESULT STDMETHODCALLTYPE Commit() override {
        return Then(Step::commitProperties, [&] { return CommitValues(); });
    }

    // A property as the last Commit left it: VT_EMPTY for one never committed.
    HRESULT CommittedValue(REFPROPERTYKEY key, PROPVARIANT* value) noexcept {
        PropVariantInit(value);
        const auto found = Find(saved, key);
        return found == saved.end() ? S_OK : PropVariantCopy(value, &found->second);
    }

    // Sets a property without taking a step: the double's own links.
    HRESULT Store(REFPROPERTYKEY key, REFPROPVARIANT value) noexcept {
        PROPVARIANT copy;
        PropVariantInit(&copy);
        // Copied before anything stored is touched, so that a failed copy leaves the property's
        // earlier value in place.
        const HRESULT copied = PropVariantCopy(&copy, &value);
        if (FAILED(copied)) {
            return copied;
        }
        const auto found = Find(key);
        if (found != values.end()) {
            // The old value has to be freed before the structure is overwritten; afterwards its
            // memory could no longer be reached. Ownership of the copy passes to the vector, so it
            // is not cleared here.
            PropVariantClear(&found->second);
            found->second = copy;
            return S_OK;
        }
        try {
            values.emplace_back(key, copy);
        } catch (const std::bad_alloc&) {
            // The vector did not take the copy, so it is still this function's to free.
            PropVariantClear(&copy);
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    IShellLinkW& System() noexcept { return *own.get(); }
    // What the shell will find: a copy of every property as it is now.
    HRESULT CommitValues() noexcept {
        // The earlier commit is dropped before the new copy is made. If copying fails midway, the
        // saved set holds just the properties copied up to then.
        Clear(saved);
        try {
            // Reserving the whole size first means that emplace_back below does not allocate,
            // which matters because it stands outside the try in a noexcept function.
            saved.reserve(values.size());
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        for (const auto& [key, value] : values) {
            PROPVARIANT copy;
            PropVariantInit(&copy);
            const HRESULT copied = PropVariantCopy(&copy, &value);
            if (FAILED(copied)) {
                return copied;
            }
            saved.emplace_back(key, copy);
        }
        return S_OK;
    }

private:
    // The step's planned failure, or the work.
    template <typename Work> HRESULT Then(Step step, Work&& work) {
        // A planned failure returns before the work runs, so the link is left as it was, as if the
        // call had been refused. Links made with steps off skip the lookup, and so do not shift
        // the count of a plan.
        if (steps && step != Step::none) {
            const HRESULT planned = Take(*state, step);
            if (FAILED(planned)) {
                return planned;
            }
        }
        return work();
    }
    using Properties = std::vector<std::pair<PROPERTYKEY, PROPVARIANT>>;
    static Properties::iterator Find(Properties& in, REFPROPERTYKEY key) noexcept {
        // A linear search by the full key. The callers keep one entry for a key, since Store
        // replaces the value it finds, so the first match is the only one.
        return std::find_if(in.begin(), in.end(), [&](const auto& stored) { return stored.first == key; });
    }
    Properties::iterator Find(REFPROPERTYKEY key) noexcept { return Find(values, key); }
    // Frees the values before dropping the entries; clearing the vector alone would leak the
    // strings they hold.
    static void Clear(Properties& properties) noexcept {
        for (auto& [key, value] : properties) {
            PropVariantClear(&value);
        }
        properties.clear();
    }

    std::shared_ptr<ShellDoubleState> state;
    ComPointer<IShellLinkW> own;
    bool steps;
    std::vector<std::pair<PROPERTYKEY, PROPVARIANT>> values;
    std::vector<std::pair<PROPERTYKEY, PROPVARIANT>> saved; // as the last Commit left them
};

// Reads one text field through the getter passed in. A getter that fails gives an empty text, so
// an unset field and an unreadable one look alike to the caller.
std::wstring Text(HRESULT (STDMETHODCALLTYPE IShellLinkW::*get)(LPWSTR, int), IShellLinkW& link) {
    wchar_t text[INFOTIPSIZE] = {};
    if (FAILED((link.*get)(text, INFOTIPSIZE))) {
        return {};
    }
    // Ends the text even if the getter filled the whole buffer, because the conversion to a string
    // looks for a terminator.
    text[INFOTIPSIZE - 1] = L'\0';
    return text;
}

// One object handed to the list, read as the shell reads it: a link's fields and properties, or a
// file's path. Anything else is no destination.
HRESULT ReadObject(IUnknown& object, CommittedItem& item) {
    ComPointer<IShellLinkW> link;
    // The link is tried first and the shell item second. A getter that fails on a link leaves its
    // field empty and does not make the whole object fail.
    if (SUCCEEDED(object.QueryInterface(IID_PPV_ARGS(link.put())))) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, 0))) {
            item.path = path;
        }
        item.arguments = Text(&IShellLinkW::GetArguments, *link.get());
        item.workingDirectory = Text(&IShellLinkW::GetWorkingDirectory, *link.get());
        item.description = Text(&IShellLinkW::GetDescription, *link.get());
        wchar_t icon[MAX_PATH] = {};
        if (SUCCEEDED(link->GetIconLocation(icon, MAX_PATH, &item.iconIndex))) {
            item.iconPath = icon;
        }
        // The double's own links give what their stores committed; another link, what its store holds.
        ComPointer<IShellLinkW> own;
        // The cast is valid because only Link answers to this ID and it gives its IShellLinkW
        // base. The pointer `own` keeps the reference for as long as `ours` is used.
        Link* ours = SUCCEEDED(link->QueryInterface(doubleLinkId, reinterpret_cast<void**>(own.put())))
                         ? static_cast<Link*>(own.get())
                         : nullptr;
        ComPointer<IPropertyStore> properties;
        // A foreign link without a property store is still a destination; its title and separator
        // simply keep their initial values.
        if (ours == nullptr && FAILED(link->QueryInterface(IID_PPV_ARGS(properties.put())))) {
            return S_OK;
        }
        const auto read = [&](REFPROPERTYKEY key, PROPVARIANT* value) {
            return ours != nullptr ? ours->CommittedValue(key, value) : properties->GetValue(key, value);
        };
        PROPVARIANT value;
        PropVariantInit(&value);
        // The type is checked before the union is read: for another type, pwszVal would not be a
        // string pointer.
        if (SUCCEEDED(read(titleKey, &value)) && value.vt == VT_LPWSTR && value.pwszVal != nullptr) {
            item.title = value.pwszVal;
        }
        // Frees the title and resets the value to VT_EMPTY, so that the same variable can take the
        // next property without leaking the first.
        PropVariantClear(&value);
        if (SUCCEEDED(read(separatorKey, &value)) && value.vt == VT_BOOL) {
            item.separator = value.boolVal == VARIANT_TRUE;
        }
        PropVariantClear(&value);
        return S_OK;
    }
    ComPointer<IShellItem> file;
    if (FAILED(object.QueryInterface(IID_PPV_ARGS(file.put())))) {
        return E_INVALIDARG;
    }
    UniqueTaskMemory<wchar_t> path;
    if (FAILED(file->GetDisplayName(SIGDN_FILESYSPATH, path.put())) || !path) {
        return E_INVALIDARG; // a destination with no place in the file system: not one the double takes
    }
    item.filePath = path.get();
    return S_OK;
}

HRESULT ReadArray(IObjectArray* array, std::vector<CommittedItem>& items) {
    if (array == nullptr) {
        return E_POINTER;
    }
    UINT count = 0;
    // Stops at the first object that cannot be got or read and returns that error. The items read
    // so far remain in the vector, so callers drop it on failure.
    HRESULT result = array->GetCount(&count);
    for (UINT index = 0; SUCCEEDED(result) && index < count; ++index) {
        ComPointer<IUnknown> object;
        result = array->GetAt(index, IID_PPV_ARGS(object.put()));
        if (SUCCEEDED(result)) {
            CommittedItem item;
            result = ReadObject(*object.get(), item);
            items.push_back(std::move(item));
        }
    }
    return result;
}

// A link the shell takes: one with arguments (a separator, in the Tasks only, is the one exception).
bool TakesLink(const CommittedItem& item, bool tasks) noexcept {
    // A link with a target but no arguments is refused in both places. A separator without
    // arguments passes in the Tasks and is refused in a custom category, while a file passes here
    // whatever its other fields.
    return !item.filePath.empty() || !item.arguments.empty() || (tasks && item.separator);
}

std::wstring ProcessAppUserModelId() {
    UniqueTaskMemory<wchar_t> id;
    // The call fails when the process has set no ID. The empty text returned then serves as the
    // key under which lists and removals are kept.
    if (FAILED(GetCurrentProcessExplicitAppUserModelID(id.put())) || !id) {
        return {};
    }
    return id.get();
}

HRESULT CreateSystemLink(IShellLinkW** link) noexcept {
    return CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link));
}

// A removed destination as the shell gives it back: a link with the committed fields, or the file's
// shell item.
HRESULT RemadeDestination(const std::shared_ptr<ShellDoubleState>& state,
                          const CommittedItem& item,
                          ComPointer<IUnknown>& made) noexcept {
    // A shell item is made from the path, which fails when the file no longer exists; the caller
    // then leaves that destination out.
    if (!item.filePath.empty()) {
        return SHCreateItemFromParsingName(item.filePath.c_str(), nullptr, IID_PPV_ARGS(made.put()));
    }
    ComPointer<IShellLinkW> system;
    const HRESULT created = CreateSystemLink(system.put());
    if (FAILED(created)) {
        return created;
    }
    // Made with steps off, so that filling it in does not use up failures planned for the
    // publisher's own links.
    auto* link = new (std::nothrow) Link{state, std::move(system), false};
    if (link == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The fields go directly to the system's link, where this object's getters read them back.
    link->System().SetPath(item.path.c_str());
    link->System().SetArguments(item.arguments.c_str());
    link->System().SetWorkingDirectory(item.workingDirectory.c_str());
    link->System().SetDescription(item.description.c_str());
    link->System().SetIconLocation(item.iconPath.c_str(), item.iconIndex);
    PROPVARIANT title;
    PropVariantInit(&title);
    title.vt = VT_LPWSTR;
    // The variant only borrows the item's text, and the cast is needed because its field is not
    // const. It must not be cleared here, as that would try to free memory the string owns.
    title.pwszVal = const_cast<wchar_t*>(item.title.c_str());
    link->Store(titleKey, title); // copied
    link->CommitValues();         // as the shell gives it: committed
    // Link reaches IUnknown through two interfaces, so the cast names the one to use. The object's
    // first reference passes to `made`.
    made.reset(static_cast<IShellLinkW*>(link));
    return S_OK;
}

// The destination list: one session at a time, between BeginList and CommitList or AbortList.
class List final : public Counted, public ICustomDestinationList {
public:
    // Starts with no session and no ID. Until SetAppID succeeds, the identity is asked of the
    // process each time it is needed.
    explicit List(std::shared_ptr<ShellDoubleState> shared) noexcept : state{std::move(shared)} {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (id == IID_IUnknown || id == IID_ICustomDestinationList) {
            *object = static_cast<ICustomDestinationList*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseReference(); }

    HRESULT STDMETHODCALLTYPE SetAppID(LPCWSTR id) override {
        return Guarded([&] {
            if (building) {
                return E_UNEXPECTED; // the ID comes before BeginList
            }
            // The step is taken before the ID is looked at, so a call with a null ID also counts
            // towards a planned failure.
            const HRESULT planned = Take(*state, Step::setAppId);
            if (FAILED(planned)) {
                return planned;
            }
            if (id == nullptr) {
                return E_POINTER;
            }
            appUserModelId = id;
            // Kept apart from the text, so that an empty ID that was set is not mistaken for no ID
            // at all.
            identified = true;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE BeginList(UINT* slots, REFIID id, void** removed) override {
        if (slots == nullptr || removed == nullptr) {
            return E_POINTER;
        }
        *removed = nullptr;
        return Guarded([&] {
            if (building) {
                return E_UNEXPECTED;
            }
            const std::wstring session = Identity();
            // Copied under the lock and used after it, so that the links and shell items are
            // created without holding up other users of the state.
            std::vector<CommittedItem> gone;
            {
                const std::lock_guard lock{state->mutex};
                const HRESULT planned = state->Take(Step::beginList);
                if (FAILED(planned)) {
                    return planned;
                }
                *slots = state->slots;
                if (const auto found = state->removed.find(session); found != state->removed.end()) {
                    gone = found->second;
                }
                // Counted as soon as the step passes. If the removed destinations then cannot be
                // handed over, the call fails but has been counted as begun.
                ++state->activity.listsBegun;
            }
            const HRESULT given = RemovedDestinations(gone, id, removed);
            if (FAILED(given)) {
                return given;
            }
            // The session opens only after everything that can fail has succeeded, so a failed
            // BeginList needs no AbortList.
            building = true;
            appendFailed = false;
            // The identity is fixed for the session here; a change of the process's ID before
            // CommitList does not move the list to another key.
            sessionId = session;
            categories.clear();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetRemovedDestinations(REFIID id, void** removed) override {
        if (removed == nullptr) {
            return E_POINTER;
        }
        *removed = nullptr;
        return Guarded([&] {
            // Needs no open session and takes no step of its own, but the collection it returns
            // still takes readRemoved when it is counted.
            const std::wstring session = Identity();
            std::vector<CommittedItem> gone;
            {
                const std::lock_guard lock{state->mutex};
                if (const auto found = state->removed.find(session); found != state->removed.end()) {
                    gone = found->second;
                }
            }
            return RemovedDestinations(gone, id, removed);
        });
    }
    HRESULT STDMETHODCALLTYPE AppendCategory(LPCWSTR title, IObjectArray* array) override {
        return Guarded([&] {
            if (!building) {
                return E_UNEXPECTED;
            }
            const HRESULT appended = Append(title, array);
            // One failure marks the whole session, and a later append that succeeds does not
            // unmark it. CommitList uses the mark to decide whether the removals are forgotten.
            appendFailed = appendFailed || FAILED(appended);
            return appended;
        });
    }
    HRESULT STDMETHODCALLTYPE AppendKnownCategory(KNOWNDESTCATEGORY category) override {
        return Guarded([&] {
            if (!building) {
                return E_UNEXPECTED;
            }
            const HRESULT planned = Take(*state, Step::appendKnownCategory);
            if (FAILED(planned)) {
                return planned;
            }
            if (category != KDC_FREQUENT && category != KDC_RECENT) {
                return E_INVALIDARG;
            }
            // With the user's tracking off the category has no data and shows nothing; the call
            // succeeds all the same.
            CommittedCategory known;
            known.kind = category == KDC_RECENT ? CategoryKind::recent : CategoryKind::frequent;
            // Only the kind is recorded. No items are looked up, so a known category is committed
            // with an empty list of them.
            categories.push_back(std::move(known));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE AddUserTasks(IObjectArray* array) override {
        return Guarded([&] {
            if (!building) {
                return E_UNEXPECTED;
            }
            const HRESULT planned = Take(*state, Step::addUserTasks);
            if (FAILED(planned)) {
                return planned;
            }
            std::vector<CommittedItem> items;
            const HRESULT read = ReadArray(array, items);
            if (FAILED(read)) {
                return read;
            }
            // One item the shell would refuse rejects the whole array, and nothing is added to the
            // session. An empty array passes this test.
            if (!std::all_of(
                    items.begin(), items.end(), [](const CommittedItem& item) { return TakesLink(item, true); })) {
                return E_INVALIDARG;
            }
            // There is one Tasks category in a list, so a second call adds its items to the first
            // one's. Calls with 2 and 3 tasks give one category of 5, at the place where the first
            // call put it.
            const auto tasks =
                std::find_if(categories.begin(), categories.end(), [](const CommittedCategory& category) {
                    return category.kind == CategoryKind::tasks;
                });
            if (tasks == categories.end()) {
                categories.push_back({CategoryKind::tasks, {}, std::move(items)});
            } else {
                tasks->items.insert(tasks->items.end(), items.begin(), items.end());
            }
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE CommitList() override {
        return Guarded([&] {
            if (!building) {
                return E_UNEXPECTED;
            }
            // Held to the end, so that a reader sees the new list, the last committed ID and the
            // count change together.
            const std::lock_guard lock{state->mutex};
            const HRESULT planned = state->Take(Step::commitList);
            if (FAILED(planned)) {
                return planned; // the session stays open, to be aborted
            }
            // Replaces the list committed earlier under this ID; categories are not merged across
            // sessions.
            state->lists[sessionId] = std::move(categories);
            state->lastCommitted = sessionId;
            // Forgotten once a whole session went by without a failed AppendCategory.
            if (!appendFailed) {
                // If an append failed, the removals stay and the next BeginList under this ID
                // gives them out again.
                state->removed.erase(sessionId);
            }
            ++state->activity.listsCommitted;
            building = false;
            categories.clear();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE DeleteList(LPCWSTR id) override {
        return Guarded([&] {
            // A null ID means this list's own identity. No session is needed, and one that is open
            // keeps its categories.
            const std::wstring named = id != nullptr ? std::wstring{id} : Identity();
            const std::lock_guard lock{state->mutex};
            const HRESULT planned = state->Take(Step::deleteList);
            if (FAILED(planned)) {
                return planned;
            }
            state->lists.erase(named);
            // The removals go with the list, so after a deletion the next session under this ID
            // starts with none.
            state->removed.erase(named);
            // The last committed ID is dropped only if it names the deleted list; deleting another
            // leaves it as it was.
            if (state->lastCommitted == named) {
                state->lastCommitted.reset();
            }
            ++state->activity.listsDeleted;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE AbortList() override {
        if (!building) {
            return E_UNEXPECTED;
        }
        // Drops what was gathered but leaves the committed list and the removals in the state
        // untouched. No step is taken, so an abort cannot be made to fail by a plan.
        building = false;
        categories.clear();
        const std::lock_guard lock{state->mutex};
        ++state->activity.listsAborted;
        return S_OK;
    }

private:
    template <typename Body> static HRESULT Guarded(Body&& body) noexcept {
        // An exception must not cross a COM method, so a failed allocation inside the body becomes
        // a result code.
        try {
            return body();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    // SetAppID's ID, or the process's own.
    std::wstring Identity() const { return identified ? appUserModelId : ProcessAppUserModelId(); }

    HRESULT RemovedDestinations(const std::vector<CommittedItem>& gone, REFIID id, void** removed) {
        auto* collection = new (std::nothrow) Collection{state, true};
        if (collection == nullptr) {
            return E_OUTOFMEMORY;
        }
        for (const CommittedItem& item : gone) {
            ComPointer<IUnknown> made;
            // A destination that cannot be made again is skipped, so the collection may be shorter
            // than the recorded removals while the call still succeeds.
            if (SUCCEEDED(RemadeDestination(state, item, made))) {
                collection->Add(made.get());
            }
        }
        // The query adds the caller's reference and the Release below drops the creator's. If the
        // query failed, that Release is the last and frees the collection.
        const HRESULT given = collection->QueryInterface(id, removed);
        collection->Release();
        return given;
    }

    HRESULT Append(LPCWSTR title, IObjectArray* array) {
        const HRESULT planned = Take(*state, Step::appendCategory);
        if (FAILED(planned)) {
            return planned;
        }
        std::vector<CommittedItem> items;
        const HRESULT read = ReadArray(array, items);
        if (FAILED(read)) {
            return read;
        }
        // A custom category needs a title and at least one item, and a single unsuitable item
        // refuses it as a whole.
        if (title == nullptr || title[0] == L'\0' || items.empty() ||
            !std::all_of(
                items.begin(), items.end(), [](const CommittedItem& item) { return TakesLink(item, false); })) {
            return E_INVALIDARG;
        }
        {
            // The scope ends before the handlers are looked up, so the registry is read without
            // the lock.
            const std::lock_guard lock{state->mutex};
            // Custom categories hold what the user did: not kept while the user's tracking is off.
            if (!state->recentTracking) {
                return E_ACCESSDENIED;
            }
            const auto found = state->removed.find(sessionId);
            // Each new item is compared with each removal, and a single match refuses the whole
            // category, not just that item.
            if (found != state->removed.end()) {
                for (const CommittedItem& item : items) {
                    for (const CommittedItem& gone : found->second) {
                        if (SameDestination(item, gone)) {
                            return E_INVALIDARG; // the user's removal stands
                        }
                    }
                }
            }
        }
        for (const CommittedItem& item : items) {
            // Links need no registration. A file must have a handler for its extension that fits
            // the session's ID, or this program when that ID is empty.
            if (!item.filePath.empty() && !RegisteredHandler(item.filePath, sessionId)) {
                return notRegisteredForFileType;
            }
        }
        // Reached only when every check has passed, so a refused category leaves no trace among
        // those gathered.
        categories.push_back({CategoryKind::custom, title, std::move(items)});
        return S_OK;
    }

    std::shared_ptr<ShellDoubleState> state;
    std::wstring appUserModelId;
    bool identified = false;
    bool building = false;
    bool appendFailed = false;
    std::wstring sessionId;
    std::vector<CommittedCategory> categories;
};

// The double's factories: each makes its object while a TestShell is in place, and the system's
// otherwise (one taken out of place during a publication).
HRESULT MakeList(ICustomDestinationList** list) noexcept {
    *list = nullptr;
    // Asked again at each creation, not remembered from when the services were given out; the
    // pointer also keeps the state alive for the rest of the call.
    const std::shared_ptr<ShellDoubleState> state = InPlace();
    if (!state) {
        return CoCreateInstance(CLSID_DestinationList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(list));
    }
    {
        // One lock covers the planned failure and the count, so the member Take is used. A planned
        // failure is not counted as a created list.
        const std::lock_guard lock{state->mutex};
        const HRESULT planned = state->Take(Step::createList);
        if (FAILED(planned)) {
            return planned;
        }
        ++state->activity.listsCreated;
    }
    *list = new (std::nothrow) List{state};
    return *list != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MakeCollection(IObjectCollection** collection) noexcept {
    *collection = nullptr;
    const std::shared_ptr<ShellDoubleState> state = InPlace();
    if (!state) {
        return CoCreateInstance(
            CLSID_EnumerableObjectCollection, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(collection));
    }
    const HRESULT planned = Take(*state, Step::createCollection);
    if (FAILED(planned)) {
        return planned;
    }
    *collection = new (std::nothrow) Collection{state, false};
    return *collection != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT MakeLink(IShellLinkW** link) noexcept {
    *link = nullptr;
    const std::shared_ptr<ShellDoubleState> state = InPlace();
    if (!state) {
        return CreateSystemLink(link);
    }
    const HRESULT planned = Take(*state, Step::createLink);
    if (FAILED(planned)) {
        return planned;
    }
    ComPointer<IShellLinkW> system;
    const HRESULT created = CreateSystemLink(system.put());
    if (FAILED(created)) {
        return created;
    }
    // Steps are on for this link, so the publisher's setters and its Commit can be made to fail
    // one by one.
    auto* made = new (std::nothrow) Link{state, std::move(system), true};
    if (made == nullptr) {
        return E_OUTOFMEMORY;
    }
    *link = made;
    return S_OK;
}

HRESULT OpenLinkProperties(IShellLinkW* link, IPropertyStore** properties) noexcept {
    *properties = nullptr;
    // With a state in place this can fail on its own, apart from the link's creation. The query
    // after it then reaches the link's own store, or the system's for a system link.
    if (const std::shared_ptr<ShellDoubleState> state = InPlace()) {
        const HRESULT planned = Take(*state, Step::openProperties);
        if (FAILED(planned)) {
            return planned;
        }
    }
    return link->QueryInterface(IID_PPV_ARGS(properties));
}

HRESULT MakeItem(const wchar_t* path, IShellItem** item) noexcept {
    *item = nullptr;
    // Only the failure is simulated. The item is the system's own in either case, so the path must
    // be one the shell can parse.
    if (const std::shared_ptr<ShellDoubleState> state = InPlace()) {
        const HRESULT planned = Take(*state, Step::createShellItem);
        if (FAILED(planned)) {
            return planned;
        }
    }
    return SHCreateItemFromParsingName(path, nullptr, IID_PPV_ARGS(item));
}

// A value of the merged classes the shell reads: the user's key where it has the value, the
// machine's otherwise. Text values only.
std::optional<std::wstring> ClassesText(const std::wstring& key, const wchar_t* name) {
    // The choice is made for each value, not for each key: a user's key that lacks the value, or
    // holds one that is not text, does not hide the machine's.
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const std::wstring path = L"Software\\Classes\\" + key;
        DWORD bytes = 0;
        if (RegGetValueW(root,
                         path.c_str(),
                         name,
                         RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                         nullptr,
                         nullptr,
                         &bytes) != ERROR_SUCCESS) {
            continue;
        }
        // The first call gave the size in bytes with its terminator; one more unit is added as
        // room. The text "open" needs 10 bytes, so 6 units are made and 12 bytes are offered.
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (RegGetValueW(root,
                         path.c_str(),
                         name,
                         RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                         nullptr,
                         text.data(),
                         &bytes) == ERROR_SUCCESS) {
            // Cuts the spare units and the terminator off, leaving 4 units of the 6 in that
            // example.
            text.resize(std::wcslen(text.c_str()));
            return text;
        }
    }
    return std::nullopt;
}

// The ProgIDs an extension names, in both classes: its default value and its OpenWithProgids.
std::vector<std::wstring> ProgIdsOf(const std::wstring& extension) {
    std::vector<std::wstring> progIds;
    // The default value goes in first, so RegisteredHandler tries it before the others. A ProgID
    // named in several places is listed more than once, which does no more than repeat a lookup.
    if (std::optional<std::wstring> progId = ClassesText(extension, nullptr); progId && !progId->empty()) {
        progIds.push_back(std::move(*progId));
    }
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        UniqueRegistryKey key;
        const std::wstring path = L"Software\\Classes\\" + extension + L"\\OpenWithProgids";
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
            continue;
        }
        // The ProgIDs are the names of the values here, so their data is not asked for. Any result
        // but success ends the walk, including the one for no more values.
        for (DWORD index = 0;; ++index) {
            wchar_t name[256] = {};
            // Set again in each round because the call overwrites it with the length of the name
            // it found.
            DWORD length = 256;
            if (RegEnumValueW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                break;
            }
            // A key's default value is enumerated with an empty name, which is no ProgID.
            if (length != 0) {
                progIds.emplace_back(name, length);
            }
        }
    }
    return progIds;
}

// The program a command line starts: its first argument, quoted or up to the first blank.
std::wstring ProgramOf(const std::wstring& command) {
    if (!command.empty() && command[0] == L'"') {
        // In "a b" x, with the quotes at 0 and 4, the part from 1 of length 3 gives a b. Without a
        // closing quote the rest of the line is taken.
        const std::size_t end = command.find(L'"', 1);
        return command.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    }
    // For a.exe %1 the blank is at 5, which leaves a.exe; with no blank the whole line is the
    // program.
    return command.substr(0, command.find_first_of(L" \t"));
}

std::wstring ThisExecutable() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that fills the buffer has been cut, so it is treated as unknown. RegisteredHandler
    // does not match anything against the empty text.
    return length == 0 || length >= MAX_PATH ? std::wstring{} : std::wstring{path, length};
}

} // namespace

bool PlaceTestShell(const std::shared_ptr<ShellDoubleState>& state) noexcept {
    const std::lock_guard lock{placeMutex};
    // The first state stays until it is removed. A second one is refused rather than put in its
    // place, and the caller learns of it from the result.
    if (placed) {
        return false;
    }
    placed = state;
    return true;
}

void RemoveTestShell(const ShellDoubleState* state) noexcept {
    const std::lock_guard lock{placeMutex};
    // Compared by address, so a state that was refused by PlaceTestShell cannot take away the one
    // in place. Objects made earlier keep their own shared pointer and go on working.
    if (placed.get() == state) {
        placed.reset();
    }
}

ShellServices TestShellServices() noexcept {
    // With nothing in place the services are returned as they are by default, none of the double's
    // factories among them.
    if (!InPlace()) {
        return {};
    }
    ShellServices services;
    services.createList = MakeList;
    services.createCollection = MakeCollection;
    services.openProperties = OpenLinkProperties;
    services.createLink = MakeLink;
    services.createItem = MakeItem;
    return services;
}

std::optional<std::wstring> RegisteredHandler(const std::wstring& file, const std::wstring& appUserModelId) {
    const std::size_t name = file.find_last_of(L"\\/");
    const std::size_t dot = file.find_last_of(L'.');
    // The dot must belong to the file's name. In C:\a.b\file the dot is at 4 and the last
    // separator at 6, so there is no extension.
    if (dot == std::wstring::npos || (name != std::wstring::npos && dot < name)) {
        return std::nullopt; // no extension: no type
    }
    const std::wstring extension = file.substr(dot);
    const std::wstring executable = ThisExecutable();
    for (const std::wstring& progId : ProgIdsOf(extension)) {
        // A ProgID with no open command cannot start anything and is passed over, even if its ID
        // would match.
        std::optional<std::wstring> command = ClassesText(progId + L"\\shell\\open\\command", nullptr);
        if (!command) {
            continue;
        }
        // With an ID, only a ProgID that carries the same AppUserModelID counts, whatever program
        // it starts. Without one, the command's program must be this executable. The first match
        // in the order of ProgIdsOf is returned.
        if (!appUserModelId.empty()) {
            const std::optional<std::wstring> id = ClassesText(progId, L"AppUserModelID");
            if (id && CompareStringOrdinal(id->c_str(), -1, appUserModelId.c_str(), -1, TRUE) == CSTR_EQUAL) {
                return command;
            }
        } else if (!executable.empty() && SamePath(ProgramOf(*command), executable)) {
            return command;
        }
    }
    return std::nullopt;
}

} // namespace jumptask
