#include "instances.h"
#include "jumptask/protocol.h"
#include "jumptask/sys/second_start_send.h"

#include <new>

#include <tlhelp32.h>

#include <cwchar>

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

bool SameText(const wchar_t* first, std::size_t firstLength, const wchar_t* second, std::size_t secondLength) {
    return CompareStringOrdinal(first, static_cast<int>(firstLength), second, static_cast<int>(secondLength), TRUE) ==
           CSTR_EQUAL;
}

// The file name of a path: what follows its last backslash.
const wchar_t* FileNameOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L'\\');
    return path.c_str() + (separator == std::wstring::npos ? 0 : separator + 1);
}

// Whether the process created at `created` with id `process` came before this one.
bool CameBefore(const FILETIME& created, DWORD process, const FILETIME& ownCreated) {
    const LONG order = CompareFileTime(&created, &ownCreated);
    return order < 0 || (order == 0 && process < GetCurrentProcessId());
}

} // namespace

bool SameExecutablePath(const std::wstring& first, const std::wstring& second) noexcept {
    return !first.empty() && SameText(first.c_str(), first.size(), second.c_str(), second.size());
}

std::wstring InstanceTitle(const wchar_t* appUserModelId) {
    wchar_t title[longestInstanceTitle];
    return {title, WriteInstanceTitle(appUserModelId, title)};
}

std::wstring InstanceMarkName(const wchar_t* appUserModelId) {
    wchar_t name[longestInstanceMarkName];
    return {name, WriteInstanceMarkName(appUserModelId, name)};
}

UINT RepublishMessage() noexcept {
    static const UINT message = RegisterWindowMessageW(L"jumptask.instance.republish");
    return message;
}

UINT SecondStartMessage() noexcept {
    static const UINT message = RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(secondStartMessageName));
    return message;
}

UINT SecondStartAskMessage() noexcept {
    static const UINT message = RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(secondStartAskMessageName));
    return message;
}

void LeaveClosedSign() noexcept {
    wchar_t name[closedSignNameSize];
    WriteClosedSignName(GetCurrentProcessId(), name);
    const HANDLE sign = CreateEventW(nullptr, TRUE, TRUE, name);
    if (sign != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(sign); // held already: one handle is enough to keep it
    }
    // Otherwise never closed: the sign lasts as long as the process.
}

bool RunsThisExecutable(HANDLE process) noexcept {
    try {
        return SameExecutablePath(ExecutableOf(process), ExecutableOf(GetCurrentProcess()));
    } catch (const std::bad_alloc&) {
        return false; // too little memory to tell: taken for another program, as one that cannot be read is
    }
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
    const bool same = RunsThisExecutable(other);
    CloseHandle(other);
    return same;
}

HWND NextInstanceWindow(const wchar_t* appUserModelId, HWND previous) noexcept {
    std::wstring title;
    try {
        title = InstanceTitle(appUserModelId);
    } catch (const std::bad_alloc&) {
        return nullptr; // too little memory to look: no instance found
    }
    for (HWND window = FindWindowExW(HWND_MESSAGE, previous, receiverClass, title.c_str()); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, receiverClass, title.c_str())) {
        if (IsOtherInstance(window)) {
            return window;
        }
    }
    return nullptr;
}

void EarlierProcesses::Close() noexcept {
    for (DWORD index = 0; index < held; ++index) {
        CloseHandle(processes[index]);
    }
    held = 0;
    count = 0;
}

bool EarlierProcesses::Find() noexcept {
    try {
        return Look();
    } catch (const std::bad_alloc&) {
        Close();
        return false; // too little memory to look: as when the processes cannot be listed
    }
}

bool EarlierProcesses::Look() {
    Close();
    const std::wstring own = ExecutableOf(GetCurrentProcess());
    FILETIME ownCreated{};
    FILETIME unused[3]{};
    if (own.empty() || GetProcessTimes(GetCurrentProcess(), &ownCreated, &unused[0], &unused[1], &unused[2]) == FALSE) {
        return false;
    }
    const wchar_t* ownName = FileNameOf(own);
    const std::size_t ownNameLength = own.size() - static_cast<std::size_t>(ownName - own.c_str());
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more != FALSE; more = Process32NextW(snapshot, &entry)) {
        // The file name first, which the list gives without opening the process.
        if (entry.th32ProcessID == GetCurrentProcessId() ||
            !SameText(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH), ownName, ownNameLength)) {
            continue;
        }
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (process == nullptr) {
            continue;
        }
        FILETIME created{};
        const bool earlier = GetProcessTimes(process, &created, &unused[0], &unused[1], &unused[2]) != FALSE &&
                             (laterToo || CameBefore(created, entry.th32ProcessID, ownCreated)) &&
                             SameExecutablePath(ExecutableOf(process), own) &&
                             WaitForSingleObject(process, 0) == WAIT_TIMEOUT && // not one that has ended
                             !HasClosedSign(entry.th32ProcessID);               // nor one that has closed
        if (earlier && held < MAXIMUM_WAIT_OBJECTS) {
            processes[held++] = process;
        } else {
            CloseHandle(process);
        }
        if (earlier) {
            ++count;
        }
    }
    CloseHandle(snapshot);
    return true;
}

bool EarlierProcesses::WaitForEnd(DWORD milliseconds) const noexcept {
    if (count == 0) {
        return true;
    }
    if (held < count) {
        Sleep(milliseconds);
        return false;
    }
    const DWORD waited = WaitForMultipleObjects(held, processes, TRUE, milliseconds);
    if (waited == WAIT_FAILED) {
        Sleep(milliseconds);
        return false;
    }
    return waited != WAIT_TIMEOUT;
}

} // namespace jumptask
