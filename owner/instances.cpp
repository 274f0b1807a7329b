/*
 * Builds the names and registered messages by which instances of one application recognise each
 * other, and finds the processes and windows that belong to them. The process search lists the
 * system's processes, narrows them by file name, then by creation order, full path and closed
 * sign, and keeps open handles to those that pass. Waiting works on what the last search left, so
 * a search has to come first and be repeated to notice newer processes. Handles are released at
 * the next search or on destruction.
 */
#include "instances.h"
#include "jumptask/protocol.h"
#include "jumptask/sys/second_start_send.h"

#include <new>
#include <utility>

#include <tlhelp32.h>

#include <cwchar>

namespace jumptask {
namespace {

// The full path of a process's executable; empty when it cannot be read.
std::wstring ExecutableOf(HANDLE process) {
    wchar_t path[longestExecutablePath];
    DWORD length = longestExecutablePath;
    if (QueryFullProcessImageNameW(process, 0, path, &length) == FALSE) {
        return {};
    }
    // On success `length` has been changed from the buffer's size to the characters written,
    // without the terminator.
    return {path, length};
}

bool SameText(const wchar_t* first, std::size_t firstLength, const wchar_t* second, std::size_t secondLength) {
    return CompareStringOrdinal(first, static_cast<int>(firstLength), second, static_cast<int>(secondLength), TRUE) ==
           CSTR_EQUAL;
}

// The file name of a path: what follows its last backslash.
const wchar_t* FileNameOf(const std::wstring& path) {
    // The result points into the buffer of `path`, so it is valid only while that string lives
    // unchanged. Without a backslash the whole text is the name.
    const std::size_t separator = path.find_last_of(L'\\');
    return path.c_str() + (separator == std::wstring::npos ? 0 : separator + 1);
}

// Whether the process created at `created` with id `process` came before this one.
bool CameBefore(const FILETIME& created, DWORD process, const FILETIME& ownCreated) {
    // Equal times fall back to the ids: with processes 400 and 700 created at the same tick, 700
    // sees 400 as earlier, and 400 does not see 700 so.
    const LONG order = CompareFileTime(&created, &ownCreated);
    return order < 0 || (order == 0 && process < GetCurrentProcessId());
}

} // namespace

bool SameExecutablePath(const std::wstring& first, const std::wstring& second) noexcept {
    return SameExecutable(first.c_str(), first.size(), second.c_str(), second.size());
}

std::wstring InstanceTitle(const wchar_t* appUserModelId) {
    return reinterpret_cast<const wchar_t*>(instanceTitlePrefix) + std::wstring{appUserModelId};
}

std::wstring InstanceMarkName(const wchar_t* appUserModelId) {
    std::wstring name = L"Local\\jumptask.instance.";
    // Doubling the underscore keeps the escapes unambiguous: `A\b` becomes `A_bb`, while `A_bb`
    // becomes `A__bb`. The ID must be a terminated string, not null.
    for (const wchar_t* unit = appUserModelId; *unit != L'\0'; ++unit) {
        if (*unit == L'\\') {
            name += L"_b";
        } else if (*unit == L'_') {
            name += L"__";
        } else {
            name += *unit;
        }
    }
    return name;
}

UINT RepublishMessage() noexcept {
    // Registered on the first call and kept for the process, a result of 0 included: a failed
    // registration is not tried again.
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
    UniqueHandle sign{CreateEventW(nullptr, TRUE, TRUE, name)};
    // The last error is what tells a new event from an existing one, so no other system call may
    // come between the creation and this test.
    if (sign && GetLastError() != ERROR_ALREADY_EXISTS) {
        static_cast<void>(sign.release()); // never closed: the sign lasts as long as the process
    }
    // Held already: one handle is enough to keep it, and this one closes.
}

HWND NextInstanceWindow(const wchar_t* appUserModelId, HWND previous) noexcept {
    wchar_t title[instanceTitleSize];
    wchar_t own[longestExecutablePath];
    DWORD length = longestExecutablePath;
    if (!WriteInstanceTitle(appUserModelId, title) ||
        QueryFullProcessImageNameW(GetCurrentProcess(), 0, own, &length) == FALSE) {
        return nullptr; // no such ID, or this process's path cannot be read: no instance found
    }
    return NextReceiverWindow(title, own, previous);
}

void EarlierProcesses::Close() noexcept {
    for (DWORD index = 0; index < held; ++index) {
        processes[index].reset();
    }
    held = 0;
    count = 0;
}

bool EarlierProcesses::Find() noexcept {
    try {
        return Look();
    } catch (const std::bad_alloc&) {
        // The search may have stopped halfway; this drops the handles and the count gathered so
        // far.
        Close();
        return false; // too little memory to look: as when the processes cannot be listed
    }
}

bool EarlierProcesses::Look() {
    // Emptied before anything can fail, so each early return below leaves a count of zero.
    Close();
    const std::wstring own = ExecutableOf(GetCurrentProcess());
    FILETIME ownCreated{};
    FILETIME unused[3]{};
    if (own.empty() || GetProcessTimes(GetCurrentProcess(), &ownCreated, &unused[0], &unused[1], &unused[2]) == FALSE) {
        return false;
    }
    const wchar_t* ownName = FileNameOf(own);
    const std::size_t ownNameLength = own.size() - static_cast<std::size_t>(ownName - own.c_str());
    const UniqueFileHandle snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
    if (!snapshot) {
        return false;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more != FALSE;
         more = Process32NextW(snapshot.get(), &entry)) {
        // The file name first, which the list gives without opening the process.
        if (entry.th32ProcessID == GetCurrentProcessId() ||
            !SameText(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH), ownName, ownNameLength)) {
            continue;
        }
        UniqueHandle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID)};
        if (!process) {
            // A process that cannot be opened is not counted either, so nothing waits for it.
            continue;
        }
        FILETIME created{};
        // The open handle keeps the process id from being reused, so the closed sign looked up by
        // id belongs to this same process.
        const bool earlier = GetProcessTimes(process.get(), &created, &unused[0], &unused[1], &unused[2]) != FALSE &&
                             (laterToo || CameBefore(created, entry.th32ProcessID, ownCreated)) &&
                             SameExecutablePath(ExecutableOf(process.get()), own) &&
                             WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT && // not one that has ended
                             !HasClosedSign(entry.th32ProcessID);                     // nor one that has closed
        // Beyond the limit of one wait, processes are counted but not held: with 70 matches and a
        // limit of 64, `held` is 64 and `count` 70.
        if (earlier && held < MAXIMUM_WAIT_OBJECTS) {
            processes[held++] = std::move(process);
        }
        if (earlier) {
            ++count;
        }
    }
    return true;
}

bool EarlierProcesses::WaitForEnd(DWORD milliseconds) const noexcept {
    // This is also the state after a failed search, so true means that all have ended only if Find
    // succeeded.
    if (count == 0) {
        return true;
    }
    if (held < count) {
        Sleep(milliseconds);
        return false;
    }
    HANDLE waitable[MAXIMUM_WAIT_OBJECTS];
    for (DWORD index = 0; index < held; ++index) {
        waitable[index] = processes[index].get();
    }
    const DWORD waited = WaitForMultipleObjects(held, waitable, TRUE, milliseconds);
    if (waited == WAIT_FAILED) {
        // A failed wait returns at once; sleeping keeps a caller that retries in a loop from
        // spinning.
        Sleep(milliseconds);
        return false;
    }
    return waited != WAIT_TIMEOUT;
}

} // namespace jumptask
