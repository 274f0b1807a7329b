#include "instance.h"

#include "jumptask/sys/instance_names.h"

namespace jumptask {

bool RunsApplication(DWORD id, const wchar_t* application) noexcept {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr) {
        return false;
    }
    wchar_t path[MAX_PATH * 4];
    DWORD length = sizeof path / sizeof path[0];
    const bool runs = QueryFullProcessImageNameW(process, 0, path, &length) != FALSE &&
                      CompareStringOrdinal(path, -1, application, -1, TRUE) == CSTR_EQUAL;
    CloseHandle(process);
    return runs;
}

HWND NextInstanceWindow(const wchar_t* title, const wchar_t* application, HWND previous, DWORD& process) noexcept {
    // Message-only windows are found only with FindWindowExW and HWND_MESSAGE.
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
