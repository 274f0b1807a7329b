// What the shell starts for a file of the type the file-type tests register: it writes its whole
// command line, as UTF-16, to "<file>.opened", the file being its first argument.
#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <string>

int wmain() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 2) {
        return 2;
    }
    const std::wstring report = std::wstring{arguments[1]} + L".opened";
    LocalFree(arguments);
    const HANDLE file = CreateFileW(report.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 3;
    }
    const wchar_t* line = GetCommandLineW();
    DWORD written = 0;
    const DWORD bytes = static_cast<DWORD>(lstrlenW(line)) * static_cast<DWORD>(sizeof(wchar_t));
    const BOOL wrote = WriteFile(file, line, bytes, &written, nullptr);
    CloseHandle(file);
    return wrote != FALSE ? 0 : 4;
}
