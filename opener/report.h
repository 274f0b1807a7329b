#pragma once

// What the opener tells the user when it opens nothing. It has no console and no window, and the shell
// does not look at its exit status: a message box is the platform's way, and the user closes it.

#include <windows.h>

namespace jumptask {

// The command line is not the opener's (a damaged or hand-made open command): nothing was started.
void ReportNotOpenerCommand(const wchar_t* commandLine) noexcept;

// The application could not be started with `arguments` (the application's own, as they came):
// `error` is CreateProcessW's, shown with the platform's words for it.
void ReportNotStarted(const wchar_t* application, const wchar_t* arguments, DWORD error) noexcept;

} // namespace jumptask
