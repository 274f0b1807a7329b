/*
 * Walks the message-only windows of one class and title, accepting a window only when its process
 * runs the given executable. Passing the returned window back as `previous` resumes the walk after
 * it.
 */
#include "instance.h"

#include "jumptask/handles.h"
#include "jumptask/sys/instance_names.h"

namespace jumptask {

HWND NextInstanceWindow(const wchar_t* title,
                        const wchar_t* application,
                        HWND previous,
                        UniqueHandle& process) noexcept {
    // Message-only windows are found only with FindWindowExW and HWND_MESSAGE.
    const auto* receiverClass = reinterpret_cast<const wchar_t*>(receiverClassName);
    for (HWND window = FindWindowExW(HWND_MESSAGE, previous, receiverClass, title); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, receiverClass, title)) {
        DWORD id = 0;
        // For a window already gone, id stays 0, OpenProcess fails and the walk moves on.
        GetWindowThreadProcessId(window, &id);
        process.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
        wchar_t path[MAX_PATH * 4];
        DWORD length = sizeof path / sizeof path[0];
        if (process && QueryFullProcessImageNameW(process.get(), 0, path, &length) != FALSE &&
            CompareStringOrdinal(path, -1, application, -1, TRUE) == CSTR_EQUAL) {
            return window;
        }
    }
    // Closes the last rejected candidate's handle, so null comes with an empty `process`.
    process.reset();
    return nullptr;
}

} // namespace jumptask
