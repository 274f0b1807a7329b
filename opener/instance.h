#pragma once

// The application's running instance, as the opener finds it: a receiver window titled after the
// AppUserModelID whose process runs the very application the registration names. A window of the same
// class and title in any other program is passed over.

#include <windows.h>

namespace jumptask {

// Whether `process` runs `application`: its image's full path, letter case aside, as the file system
// compares it. False when the process cannot be opened or its path read.
bool RunsApplication(DWORD process, const wchar_t* application) noexcept;

// The receiver window of a running instance after `previous` (null: the first), null after the last;
// `title` is the instance's (WriteInstanceTitle), `process` gets the window's process.
HWND NextInstanceWindow(const wchar_t* title, const wchar_t* application, HWND previous, DWORD& process) noexcept;

} // namespace jumptask
