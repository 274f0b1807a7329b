// A file type registered under a classes key: written value by value, and removed exactly.
#include "jumptask/file_types.h"

#include "description.h"
#include "failure.h"
#include "jumptask/handles.h"
#include "jumptask/protocol.h"
#include "jumptask/sys/registry.h"

#include <shlobj.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace jumptask {
namespace {

constexpr std::size_t longestExtension = 64;
constexpr std::size_t longestProgId = 39;

HRESULT FromRegistry(LSTATUS status) noexcept {
    return HRESULT_FROM_WIN32(static_cast<unsigned long>(status));
}

// One value the registration holds: its key under the classes key, its name (empty: the default
// value) and its text, or none for the empty REG_NONE value of OpenWithProgids.
struct Value {
    std::wstring key;
    std::wstring name;
    std::wstring text;
    DWORD type = REG_SZ;
};

bool Fits(const wchar_t* text, std::size_t longest) noexcept {
    return text != nullptr && text[0] != L'\0' && std::wstring_view{text}.size() <= longest;
}

// An extension with its dot, as registering and checking take it.
bool TakenExtension(const wchar_t* extension) noexcept {
    return Fits(extension, longestExtension) && extension[0] == L'.' && extension[1] != L'\0' &&
           std::wstring_view{extension}.find_first_of(L"\\ ") == std::wstring_view::npos;
}

Failure CheckRegistration(const FileTypeRegistration& given) {
    const auto refused = [] {
        return Fail(Step::checkRegistration, E_INVALIDARG);
    };
    if (!TakenExtension(given.extension)) {
        return refused();
    }
    if (!Fits(given.progId, longestProgId) || given.progId[0] == L'.' ||
        std::wstring_view{given.progId}.find(L'\\') != std::wstring_view::npos) {
        return refused();
    }
    if (given.typeName == nullptr || given.typeName[0] == L'\0') {
        return refused();
    }
    if (given.appUserModelId != nullptr && !Fits(given.appUserModelId, longestAppUserModelId)) {
        return refused();
    }
    // The opener takes the ID from the command line, quoted: no quote may end it early, and no '%' may
    // be taken by the shell for one of its substitutions.
    if (given.throughOpener &&
        (given.appUserModelId == nullptr ||
         std::wstring_view{given.appUserModelId}.find_first_of(L"\"%") != std::wstring_view::npos)) {
        return refused();
    }
    return {};
}

TextView ViewOf(const std::wstring& text) noexcept {
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    return {reinterpret_cast<const CodeUnit*>(text.data()), text.size()};
}

std::wstring WideOf(TextView text) {
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

// A path on the opener's command line: a full one, which the opener takes, without a '%'.
Failure CheckOpenersPath(const std::wstring& path, Step step) {
    if (!IsFullPath(ViewOf(path)) || path.find(L'%') != std::wstring::npos) {
        return FailAt(step, E_INVALIDARG, path);
    }
    return {};
}

// The opener's path: the one given, or jumptask-opener.exe beside the application; registering, it
// must exist.
Failure
FindOpener(const FileTypeRegistration& given, const std::wstring& application, bool registering, std::wstring& path) {
    std::wstring named;
    if (given.openerPath != nullptr) {
        named = given.openerPath;
    } else {
        const std::size_t name = application.find_last_of(L'\\');
        named = application.substr(0, name == std::wstring::npos ? 0 : name + 1) +
                reinterpret_cast<const wchar_t*>(openerProgramName);
    }
    path = named;
    if (registering) {
        Failure checked = CheckGivenPath(named.c_str(), Step::checkOpenerPath, path);
        if (!Succeeded(checked)) {
            return checked;
        }
    }
    Failure checked = CheckOpenersPath(application, Step::checkApplicationPath);
    return Succeeded(checked) ? CheckOpenersPath(path, Step::checkOpenerPath) : checked;
}

Failure FindApplication(const FileTypeRegistration& given, std::wstring& path) {
    if (given.applicationPath != nullptr) {
        return CheckGivenPath(given.applicationPath, Step::checkApplicationPath, path);
    }
    wchar_t module[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return Fail(Step::locateApplication,
                    length == 0 ? HRESULT_FROM_WIN32(GetLastError()) : HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    }
    path.assign(module, length);
    return {};
}

// The open command: the application with the file, or the opener naming the application.
std::wstring
OpenCommand(const FileTypeRegistration& given, const std::wstring& application, const std::wstring& opener) {
    if (!given.throughOpener) {
        return L"\"" + application + L"\" \"%1\"";
    }
    return L"\"" + opener + L"\" " + WideOf(openerAppIdOption) + L" \"" + given.appUserModelId + L"\" " +
           WideOf(openerApplicationOption) + L" \"" + application + L"\" " + WideOf(openerArgumentsMarker) + L" \"%1\"";
}

// Every value of the registration, in the order they are written; the keys they live in are made
// in this order too, and removed in the reverse one.
std::vector<Value>
ValuesOf(const FileTypeRegistration& given, const std::wstring& application, const std::wstring& opener) {
    const std::wstring extension = given.extension;
    const std::wstring progId = given.progId;
    std::vector<Value> values;
    values.push_back({extension, L"", progId});
    values.push_back({extension + L"\\OpenWithProgids", progId, L"", REG_NONE});
    values.push_back({progId, L"", given.typeName});
    if (given.appUserModelId != nullptr) {
        values.push_back({progId, L"AppUserModelID", given.appUserModelId});
    }
    values.push_back({progId + L"\\shell\\open\\command", L"", OpenCommand(given, application, opener)});
    return values;
}

// The keys the registration makes, the deepest first: what unregistering may remove when empty.
std::vector<std::wstring> KeysOf(const FileTypeRegistration& given) {
    const std::wstring extension = given.extension;
    const std::wstring progId = given.progId;
    return {progId + L"\\shell\\open\\command",
            progId + L"\\shell\\open",
            progId + L"\\shell",
            progId,
            extension + L"\\OpenWithProgids",
            extension};
}

// The bytes of a value as the registry holds them: a text with its 0, nothing for REG_NONE.
std::vector<BYTE> BytesOf(const Value& value) {
    if (value.type == REG_NONE) {
        return {};
    }
    const auto* begin = reinterpret_cast<const BYTE*>(value.text.c_str());
    return {begin, begin + (value.text.size() + 1) * sizeof(wchar_t)};
}

// What `name` in the open `key` holds now; false when there is no such value.
bool Read(HKEY key, const std::wstring& name, DWORD& type, std::vector<BYTE>& data, LSTATUS& status) {
    DWORD size = 0;
    status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) {
        status = ERROR_SUCCESS;
        return false;
    }
    if (status != ERROR_SUCCESS) {
        return false;
    }
    data.resize(size);
    status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
    data.resize(size);
    return status == ERROR_SUCCESS;
}

bool Holds(HKEY key, const Value& value, LSTATUS& status) {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    return Read(key, value.name, type, data, status) && type == value.type && data == BytesOf(value);
}

// The text of a REG_SZ value; empty when there is none.
std::wstring TextOf(HKEY classes, const std::wstring& key, LSTATUS& status) {
    UniqueRegistryKey opened;
    status = RegOpenKeyExW(classes, key.c_str(), 0, KEY_QUERY_VALUE, opened.put());
    if (status == ERROR_FILE_NOT_FOUND) {
        status = ERROR_SUCCESS;
        return {};
    }
    if (status != ERROR_SUCCESS) {
        return {};
    }
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!Read(opened.get(), L"", type, data, status) || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};
    }
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return text;
}

void TellTheShell(std::size_t changed) noexcept {
    if (changed != 0) {
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    }
}

FileTypeResult Failed(Failure failure) {
    FileTypeResult result;
    result.failure = std::move(failure);
    return result;
}

// The registration's checks, and the paths it writes: the application, and the opener when it goes
// through one.
Failure Prepare(const FileTypeRegistration& given, bool registering, std::wstring& application, std::wstring& opener) {
    Failure checked = CheckRegistration(given);
    if (Succeeded(checked)) {
        checked = FindApplication(given, application);
    }
    if (Succeeded(checked) && given.throughOpener) {
        checked = FindOpener(given, application, registering, opener);
    }
    return checked;
}

FileTypeResult Register(const FileTypeRegistration& given, HKEY classes) {
    std::wstring application;
    std::wstring opener;
    Failure checked = Prepare(given, true, application, opener);
    if (!Succeeded(checked)) {
        return Failed(std::move(checked));
    }
    LSTATUS status = ERROR_SUCCESS;
    const std::wstring current = TextOf(classes, given.extension, status);
    if (status != ERROR_SUCCESS) {
        return Failed(Fail(Step::readRegistry, FromRegistry(status)));
    }
    // ProgIDs are names without case, as the registry's keys are.
    const bool ours = CompareStringOrdinal(current.c_str(), -1, given.progId, -1, TRUE) == CSTR_EQUAL;
    if (!current.empty() && !ours && !given.takeOver) {
        FileTypeResult refused = Failed(Fail(Step::foreignFileType, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)));
        refused.otherProgId = current;
        return refused;
    }
    FileTypeResult result;
    for (const Value& value : ValuesOf(given, application, opener)) {
        UniqueRegistryKey key;
        status = RegCreateKeyExW(
            classes, value.key.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.put(), nullptr);
        if (status != ERROR_SUCCESS) {
            result.failure = Fail(Step::writeRegistry, FromRegistry(status));
            break;
        }
        if (Holds(key.get(), value, status)) {
            continue;
        }
        if (status != ERROR_SUCCESS) {
            result.failure = Fail(Step::readRegistry, FromRegistry(status));
            break;
        }
        const std::vector<BYTE> bytes = BytesOf(value);
        status = RegSetValueExW(key.get(),
                                value.name.c_str(),
                                0,
                                value.type,
                                bytes.empty() ? nullptr : bytes.data(),
                                static_cast<DWORD>(bytes.size()));
        if (status != ERROR_SUCCESS) {
            result.failure = Fail(Step::writeRegistry, FromRegistry(status));
            break;
        }
        ++result.changed;
    }
    TellTheShell(result.changed);
    return result;
}

// Removes `key` when it holds no value and no key.
LSTATUS RemoveIfEmpty(HKEY classes, const std::wstring& key, bool& removed) {
    removed = false;
    UniqueRegistryKey opened;
    LSTATUS status = RegOpenKeyExW(classes, key.c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, opened.put());
    if (status == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    DWORD keys = 0;
    DWORD values = 0;
    status = RegQueryInfoKeyW(
        opened.get(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS || keys != 0 || values != 0) {
        return status;
    }
    status = RegDeleteKeyW(classes, key.c_str());
    removed = status == ERROR_SUCCESS;
    return status;
}

FileTypeResult Unregister(const FileTypeRegistration& given, HKEY classes) {
    std::wstring application;
    std::wstring opener;
    Failure checked = Prepare(given, false, application, opener);
    if (!Succeeded(checked)) {
        return Failed(std::move(checked));
    }
    FileTypeResult result;
    for (const Value& value : ValuesOf(given, application, opener)) {
        UniqueRegistryKey key;
        LSTATUS status = RegOpenKeyExW(classes, value.key.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put());
        if (status == ERROR_FILE_NOT_FOUND) {
            continue;
        }
        if (status != ERROR_SUCCESS) {
            result.failure = Fail(Step::deleteRegistry, FromRegistry(status));
            break;
        }
        // Only what registering writes: a value another application set stays.
        if (!Holds(key.get(), value, status)) {
            if (status != ERROR_SUCCESS) {
                result.failure = Fail(Step::readRegistry, FromRegistry(status));
                break;
            }
            continue;
        }
        status = RegDeleteValueW(key.get(), value.name.c_str());
        if (status != ERROR_SUCCESS) {
            result.failure = Fail(Step::deleteRegistry, FromRegistry(status));
            break;
        }
        ++result.changed;
    }
    if (Succeeded(result.failure)) {
        for (const std::wstring& key : KeysOf(given)) {
            bool removed = false;
            const LSTATUS status = RemoveIfEmpty(classes, key, removed);
            if (status != ERROR_SUCCESS) {
                result.failure = Fail(Step::deleteRegistry, FromRegistry(status));
                break;
            }
        }
    }
    TellTheShell(result.changed);
    return result;
}

template <typename Body> FileTypeResult Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    FileTypeResult result;
    result.failure = Fail(Step::checkRegistration, E_OUTOFMEMORY);
    return result;
}

// HKEY_CURRENT_USER\Software\Classes, for `body`.
template <typename Body> FileTypeResult InUsersClasses(Body&& body) noexcept {
    UniqueRegistryKey classes;
    const LSTATUS status = RegCreateKeyExW(
        HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, classes.put(), nullptr);
    if (status != ERROR_SUCCESS) {
        FileTypeResult result;
        result.failure = Fail(Step::openClasses, FromRegistry(status));
        return result;
    }
    return body(classes.get());
}

// A text value of the merged classes the shell reads: the user's key where it has the value, the
// machine's otherwise; none when neither has it as a text. A registry error other than a key or value
// that is not there is the status.
LSTATUS ReadClassesText(const std::wstring& key, const wchar_t* name, std::optional<std::u16string>& text) {
    constexpr DWORD texts = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    const std::wstring path = L"Software\\Classes\\" + key;
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        std::vector<wchar_t> buffer;
        LSTATUS status = ERROR_MORE_DATA;
        // Asked again while the value grows between the two reads.
        while (status == ERROR_MORE_DATA) {
            DWORD bytes = 0;
            status = RegGetValueW(root, path.c_str(), name, texts, nullptr, nullptr, &bytes);
            if (status != ERROR_SUCCESS) {
                break;
            }
            buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
            bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
            status = RegGetValueW(root, path.c_str(), name, texts, nullptr, buffer.data(), &bytes);
        }
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_UNSUPPORTED_TYPE) {
            continue; // not there, or not a text: as the shell, look further
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        const std::wstring_view found{buffer.data()};
        text.emplace(found.begin(), found.end());
        return ERROR_SUCCESS;
    }
    return ERROR_SUCCESS;
}

// Whether the merged classes have the key.
LSTATUS ClassesKeyExists(const std::wstring& key, bool& exists) {
    exists = false;
    const std::wstring path = L"Software\\Classes\\" + key;
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        UniqueRegistryKey opened;
        const LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, opened.put());
        if (status == ERROR_SUCCESS) {
            exists = true;
            return ERROR_SUCCESS;
        }
        if (status != ERROR_FILE_NOT_FOUND) {
            return status;
        }
    }
    return ERROR_SUCCESS;
}

// Whether `path` names a file (not a folder) that is there now.
bool FileThere(TextView path) {
    const std::wstring wide{path.begin(), path.end()};
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileTypeCheck Check(const wchar_t* extension, const wchar_t* appUserModelId, const wchar_t* applicationPath) {
    FileTypeCheck check;
    if (!TakenExtension(extension) || !Fits(appUserModelId, longestAppUserModelId)) {
        check.failure = Fail(Step::checkRegistration, E_INVALIDARG);
        return check;
    }
    FileTypeFound& found = check.found;
    const auto read = [&](LSTATUS status) {
        if (status != ERROR_SUCCESS) {
            check.failure = Fail(Step::readRegistry, FromRegistry(status));
        }
        return status == ERROR_SUCCESS;
    };
    if (!read(ReadClassesText(extension, nullptr, found.progId))) {
        return check;
    }
    if (found.progId && !found.progId->empty()) {
        const std::wstring progId{found.progId->begin(), found.progId->end()};
        if (!read(ClassesKeyExists(progId, found.progIdRegistered))) {
            return check;
        }
        if (found.progIdRegistered &&
            (!read(ReadClassesText(progId, L"AppUserModelID", found.appUserModelId)) ||
             !read(ReadClassesText(progId + L"\\shell\\open\\command", nullptr, found.openCommand)))) {
            return check;
        }
    }
    // Through the opener, both programs must be there for a file to open while the application is closed.
    if (found.openCommand && StartsOpener(*found.openCommand)) {
        found.openerExists = FileThere(CommandProgram(*found.openCommand));
        found.openedApplicationExists = FileThere(OpenedApplication(*found.openCommand));
    }
    const std::wstring_view id{appUserModelId};
    const std::wstring_view application{applicationPath == nullptr ? L"" : applicationPath};
    check.finding =
        FindingOf(found, std::u16string{id.begin(), id.end()}, std::u16string{application.begin(), application.end()});
    return check;
}

} // namespace

FileTypeResult RegisterFileType(const FileTypeRegistration& registration, HKEY classes) noexcept {
    return Guarded([&] { return Register(registration, classes); });
}

FileTypeResult UnregisterFileType(const FileTypeRegistration& registration, HKEY classes) noexcept {
    return Guarded([&] { return Unregister(registration, classes); });
}

FileTypeResult RegisterFileType(const FileTypeRegistration& registration) noexcept {
    return InUsersClasses([&](HKEY classes) { return RegisterFileType(registration, classes); });
}

FileTypeResult UnregisterFileType(const FileTypeRegistration& registration) noexcept {
    return InUsersClasses([&](HKEY classes) { return UnregisterFileType(registration, classes); });
}

FileTypeCheck
CheckFileType(const wchar_t* extension, const wchar_t* appUserModelId, const wchar_t* applicationPath) noexcept {
    try {
        return Check(extension, appUserModelId, applicationPath);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    FileTypeCheck check;
    check.failure = Fail(Step::checkRegistration, E_OUTOFMEMORY);
    return check;
}

} // namespace jumptask
