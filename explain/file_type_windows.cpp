// The Windows build's look at a file type's registration, through HKEY_CLASSES_ROOT: the view the
// shell takes, the user's classes over the machine's.
#include "file_type_check.h"

#include "jumptask/handles.h"

#include <windows.h>

#include <vector>

namespace jumptask {
namespace {

// A text value of `key`\`subKey` (`name` null: the default value); none when it is not there or not a text.
std::optional<std::u16string> ReadText(const std::wstring& subKey, const wchar_t* name) {
    DWORD bytes = 0;
    constexpr DWORD texts = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    if (RegGetValueW(HKEY_CLASSES_ROOT, subKey.c_str(), name, texts, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CLASSES_ROOT, subKey.c_str(), name, texts, nullptr, buffer.data(), &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const std::wstring text{buffer.data()};
    return std::u16string{text.begin(), text.end()};
}

// Whether `path` names a file (not a folder) that is there now.
bool FileExists(TextView path) {
    const std::wstring wide{path.begin(), path.end()};
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool KeyExists(const std::wstring& subKey) {
    UniqueRegistryKey key;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

} // namespace

FileTypeCheck ReadFileType(const std::u16string& extension) {
    FileTypeCheck check;
    check.looked = true;
    const std::wstring wideExtension{extension.begin(), extension.end()};
    check.progId = ReadText(wideExtension, nullptr);
    if (!check.progId || check.progId->empty()) {
        return check;
    }
    const std::wstring progId{check.progId->begin(), check.progId->end()};
    check.progIdExists = KeyExists(progId);
    if (!check.progIdExists) {
        return check;
    }
    check.appUserModelId = ReadText(progId, L"AppUserModelID");
    check.openCommand = ReadText(progId + L"\\shell\\open\\command", nullptr);
    if (check.openCommand && StartsOpener(*check.openCommand)) {
        check.openerExists = FileExists(CommandProgram(*check.openCommand));
        check.openedApplicationExists = FileExists(OpenedApplication(*check.openCommand));
    }
    return check;
}

} // namespace jumptask
