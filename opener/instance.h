#pragma once

// The application's running instance, as the opener finds it: a receiver window titled after the
// AppUserModelID whose process runs the very application the registration names. A window of the same
// class and title in any other program is passed over.

#include "jumptask/handles.h"

#include <windows.h>

namespace jumptask {

// The receiver window of a running instance after `previous` (null: the first), null after the last;
// `title` is the instance's (instanceTitlePrefix and the ID, <jumptask/protocol.h>). `process` gets the
// window's process, opened to be waited for: one whose image is not `application` (its full path,
// letter case aside, as the file system compares it), or whose path cannot be read, is no instance.
HWND NextInstanceWindow(const wchar_t* title,
                        const wchar_t* application,
                        HWND previous,
                        UniqueHandle& process) noexcept;

} // namespace jumptask
