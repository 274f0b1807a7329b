#pragma once

// Finding a running instance's receiver window (<jumptask/protocol.h>: a message-only window of the
// class receiverClassName, titled instanceTitlePrefix and the AppUserModelID, in a process that runs the
// application's executable). Windows only; header-only and without the C runtime: it allocates nothing,
// so that a program built like the relay (the opener) finds an instance as the owner's library does.
// What this header declares may change in any release.

#include "jumptask/handles.h"
#include "jumptask/protocol.h"

#include <windows.h>

#include <cstddef>

namespace jumptask {

// longestAppUserModelId, the longest ID the platform documents, is <jumptask/protocol.h>'s.
// Room for an instance's title and its U+0000.
inline constexpr std::size_t instanceTitleSize = sizeof instanceTitlePrefix / sizeof(CodeUnit) + longestAppUserModelId;
// The longest executable path a search reads from a process; a longer one is nobody's.
inline constexpr DWORD longestExecutablePath = MAX_PATH * 4;

// Writes the receiver title of `appUserModelId` into `title`; false (and nothing written) for an ID that
// is null, empty or longer than longestAppUserModelId.
inline bool WriteInstanceTitle(const wchar_t* appUserModelId, wchar_t (&title)[instanceTitleSize]) noexcept {
    std::size_t length = 0;
    while (appUserModelId != nullptr && length <= longestAppUserModelId && appUserModelId[length] != L'\0') {
        ++length;
    }
    if (length == 0 || length > longestAppUserModelId) {
        return false;
    }
    std::size_t at = 0;
    for (; instanceTitlePrefix[at] != u'\0'; ++at) {
        title[at] = static_cast<wchar_t>(instanceTitlePrefix[at]);
    }
    for (std::size_t unit = 0; unit < length; ++unit) {
        title[at++] = appUserModelId[unit];
    }
    title[at] = L'\0';
    return true;
}

// Whether two full paths of executables name one, as the file system compares them: letter case aside
// (C:\App\app.exe and c:\app\APP.EXE). An empty path names none.
inline bool SameExecutable(const wchar_t* first,
                           std::size_t firstLength,
                           const wchar_t* second,
                           std::size_t secondLength) noexcept {
    return firstLength != 0 && firstLength <= 0x7FFF'FFFF && secondLength <= 0x7FFF'FFFF &&
           CompareStringOrdinal(first, static_cast<int>(firstLength), second, static_cast<int>(secondLength), TRUE) ==
               CSTR_EQUAL;
}

// Whether `process` (opened with PROCESS_QUERY_LIMITED_INFORMATION) runs the executable at the full path
// `executable`; false when the process's path cannot be read.
inline bool RunsExecutable(HANDLE process, const wchar_t* executable) noexcept {
    wchar_t path[longestExecutablePath];
    DWORD length = longestExecutablePath;
    if (QueryFullProcessImageNameW(process, 0, path, &length) == FALSE) {
        return false;
    }
    std::size_t executableLength = 0;
    while (executable[executableLength] != L'\0') {
        ++executableLength;
    }
    return SameExecutable(path, length, executable, executableLength);
}

// The receiver window titled `title` (WriteInstanceTitle) after `previous` (null: the first) whose
// process is another than this one and runs the executable at the full path `executable`; null after the
// last. Message-only windows are found only with FindWindowExW and HWND_MESSAGE on Windows.
inline HWND NextReceiverWindow(const wchar_t* title, const wchar_t* executable, HWND previous) noexcept {
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    const auto* windowClass = reinterpret_cast<const wchar_t*>(receiverClassName);
    for (HWND window = FindWindowExW(HWND_MESSAGE, previous, windowClass, title); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, windowClass, title)) {
        DWORD process = 0;
        if (GetWindowThreadProcessId(window, &process) == 0 || process == GetCurrentProcessId()) {
            continue;
        }
        const UniqueHandle opened{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process)};
        if (opened && RunsExecutable(opened.get(), executable)) {
            return window;
        }
    }
    return nullptr;
}

} // namespace jumptask
