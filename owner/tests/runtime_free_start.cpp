// A second start built as the opener is, without the C runtime, that hands a fixed start to a running
// instance through <jumptask/sys/second_start_send.h>, as the library does:
//   jumptask_runtime_free_start WINDOW
// hands the arguments "app.exe" "opened without the C runtime.txt" and the directory "C:\" to the receiver
// window WINDOW (its handle in hexadecimal) and exits with 100 plus the SecondStartAnswer; 2 without a
// window.
#include "jumptask/sys/second_start_send.h"

namespace {

using namespace jumptask;

constexpr wchar_t arguments[] = L"app.exe\0opened without the C runtime.txt"; // and the last U+0000
constexpr wchar_t directory[] = L"C:\\";

struct Record {
    SecondStartHeader header;
    wchar_t texts[sizeof arguments / sizeof(wchar_t) + sizeof directory / sizeof(wchar_t) - 1];
};

// The window named after the program on the command line.
HWND WindowOnCommandLine() noexcept {
    const wchar_t* at = GetCommandLineW();
    const wchar_t end = *at == L'"' ? L'"' : L' ';
    for (++at; *at != L'\0' && *at != end; ++at) {
    }
    while (*at == L'"' || *at == L' ') {
        ++at;
    }
    ULONG_PTR value = 0;
    for (;; ++at) {
        const wchar_t unit = *at;
        const int digit = unit >= L'0' && unit <= L'9'   ? unit - L'0'
                          : unit >= L'A' && unit <= L'F' ? unit - L'A' + 10
                          : unit >= L'a' && unit <= L'f' ? unit - L'a' + 10
                                                         : -1;
        if (digit < 0) {
            break;
        }
        value = value * 16 + static_cast<ULONG_PTR>(digit);
    }
    return reinterpret_cast<HWND>(value);
}

} // namespace

extern "C" void StartEntry() noexcept {
    const HWND window = WindowOnCommandLine();
    if (window == nullptr) {
        ExitProcess(2);
    }
    Record record{};
    record.header.argumentCount = 2;
    record.header.argumentBytes = sizeof arguments;
    record.header.directoryBytes = sizeof directory - sizeof(wchar_t);
    record.header.process = GetCurrentProcessId();
    std::size_t at = 0;
    for (const wchar_t unit : arguments) {
        record.texts[at++] = unit;
    }
    for (std::size_t unit = 0; directory[unit] != L'\0'; ++unit) {
        record.texts[at++] = directory[unit];
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const HANDLE instance = OpenProcess(SYNCHRONIZE, FALSE, process);
    const SecondStartAnswer answer = HandSecondStartTo(window, instance, &record, sizeof record, 5000);
    ExitProcess(100 + static_cast<UINT>(answer));
}
