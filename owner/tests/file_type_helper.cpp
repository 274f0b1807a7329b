// What the shell starts for a file of the type the file-type tests register: it writes its whole
// command line, as UTF-16, to "<file>.opened", the file being its first argument.
#include "jumptask/handles.h"

#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <string>

int wmain() {
    int count = 0;
    const jumptask::UniqueLocalMemory<wchar_t*> arguments{CommandLineToArgvW(GetCommandLineW(), &count)};
    if (!arguments || count < 2) {
        return 2;
    }
    const std::wstring report = std::wstring{arguments.get()[1]} + L".opened";
    const jumptask::UniqueFileHandle file{
        CreateFileW(report.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
    if (!file) {
        return 3;
    }
    const wchar_t* line = GetCommandLineW();
    DWORD written = 0;
    const DWORD bytes = static_cast<DWORD>(lstrlenW(line)) * static_cast<DWORD>(sizeof(wchar_t));
    const BOOL wrote = WriteFile(file.get(), line, bytes, &written, nullptr);
    return wrote != FALSE ? 0 : 4;
}
