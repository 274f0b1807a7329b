#include "instances.h"

namespace jumptask {
namespace {

// The full path of a process's executable; empty when it cannot be read.
std::wstring ExecutableOf(HANDLE process) {
    wchar_t path[MAX_PATH * 4];
    DWORD length = static_cast<DWORD>(std::size(path));
    if (QueryFullProcessImageNameW(process, 0, path, &length) == FALSE) {
        return {};
    }
    return {path, length};
}

bool SamePath(const std::wstring& first, const std::wstring& second) {
    return !first.empty() &&
           CompareStringOrdinal(
               first.c_str(), static_cast<int>(first.size()), second.c_str(), static_cast<int>(second.size()), TRUE) ==
               CSTR_EQUAL;
}

} // namespace

std::wstring InstanceTitle(const wchar_t* appUserModelId) {
    return std::wstring{L"jumptask.instance."} + appUserModelId;
}

std::wstring InstanceMarkName(const wchar_t* appUserModelId) {
    // A kernel object's name may not hold a backslash past its namespace.
    std::wstring name = std::wstring{L"Local\\jumptask.instance."} + appUserModelId;
    for (std::size_t index = 6; index < name.size(); ++index) {
        if (name[index] == L'\\') {
            name[index] = L'_';
        }
    }
    return name;
}

UINT RepublishMessage() noexcept {
    static const UINT message = RegisterWindowMessageW(L"jumptask.instance.republish");
    return message;
}

bool IsOtherInstance(HWND window) noexcept {
    DWORD process = 0;
    if (GetWindowThreadProcessId(window, &process) == 0 || process == GetCurrentProcessId()) {
        return false;
    }
    const HANDLE other = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    if (other == nullptr) {
        return false;
    }
    const std::wstring path = ExecutableOf(other);
    CloseHandle(other);
    return SamePath(path, ExecutableOf(GetCurrentProcess()));
}

HWND NextInstanceWindow(const wchar_t* appUserModelId, HWND previous) noexcept {
    const std::wstring title = InstanceTitle(appUserModelId);
    for (HWND window = FindWindowExW(HWND_MESSAGE, previous, receiverClass, title.c_str()); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, receiverClass, title.c_str())) {
        if (IsOtherInstance(window)) {
            return window;
        }
    }
    return nullptr;
}

} // namespace jumptask
