#include "instance.h"

#include "jumptask/handles.h"
#include "jumptask/sys/instance_names.h"

namespace jumptask {

bool RunsApplication(DWORD id, const wchar_t* application) noexcept {
    const UniqueHandle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)};
    wchar_t path[MAX_PATH * 4];
    DWORD length = sizeof path / sizeof path[0];
    return process && QueryFullProcessImageNameW(process.get(), 0, path, &length) != FALSE &&
           CompareStringOrdinal(path, -1, application, -1, TRUE) == CSTR_EQUAL;
}

HWND NextInstanceWindow(const wchar_t* title, const wchar_t* application, HWND previous, DWORD& process) noexcept {
    // Message-only windows are found only with FindWindowExW and HWND_MESSAGE.
    const auto* receiverClass = reinterpret_cast<const wchar_t*>(receiverClassName);
    for (HWND window = FindWindowExW(HWND_MESSAGE, previous, receiverClass, title); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, receiverClass, title)) {
        process = 0;
        if (GetWindowThreadProcessId(window, &process) != 0 && RunsApplication(process, application)) {
            return window;
        }
    }
    process = 0;
    return nullptr;
}

} // namespace jumptask
