// A second start built as the opener is, without the C runtime, that finds the running instance and
// hands it a fixed start through <jumptask/sys/instance_search.h> and <jumptask/sys/second_start_send.h>,
// as the library does:
//   jumptask_runtime_free_start APP-ID EXECUTABLE
// finds the receiver window of APP-ID (no spaces) whose process runs EXECUTABLE (a full path, the rest
// of the command line), hands it the arguments "app.exe" "opened without the C runtime.txt" and the
// directory "C:\", and exits with 100 plus the SecondStartAnswer; 2 when no instance is found.
#include "jumptask/sys/instance_search.h"
#include "jumptask/sys/second_start_send.h"

namespace {

using namespace jumptask;

constexpr wchar_t arguments[] = L"app.exe\0opened without the C runtime.txt"; // and the last U+0000
constexpr wchar_t directory[] = L"C:\\";

struct Record {
    SecondStartHeader header;
    wchar_t texts[sizeof arguments / sizeof(wchar_t) + sizeof directory / sizeof(wchar_t) - 1];
};

// The command line after the program: a pointer to the first unit of its first argument.
const wchar_t* AfterTheProgram() noexcept {
    const wchar_t* at = GetCommandLineW();
    const wchar_t end = *at == L'"' ? L'"' : L' ';
    for (++at; *at != L'\0' && *at != end; ++at) {
    }
    while (*at == L'"' || *at == L' ') {
        ++at;
    }
    return at;
}

} // namespace

extern "C" void StartEntry() noexcept {
    const wchar_t* at = AfterTheProgram();
    wchar_t id[longestAppUserModelId + 1];
    std::size_t length = 0;
    for (; *at != L' ' && *at != L'\0' && length < longestAppUserModelId; ++at) {
        id[length++] = *at;
    }
    id[length] = L'\0';
    while (*at == L' ') {
        ++at;
    }
    wchar_t title[instanceTitleSize];
    const HWND window = WriteInstanceTitle(id, title) ? NextReceiverWindow(title, at, nullptr) : nullptr;
    if (window == nullptr) {
        ExitProcess(2);
    }
    Record record{};
    record.header.argumentCount = 2;
    record.header.argumentBytes = sizeof arguments;
    record.header.directoryBytes = sizeof directory - sizeof(wchar_t);
    record.header.process = GetCurrentProcessId();
    std::size_t written = 0;
    for (const wchar_t unit : arguments) {
        record.texts[written++] = unit;
    }
    for (std::size_t unit = 0; directory[unit] != L'\0'; ++unit) {
        record.texts[written++] = directory[unit];
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    const UniqueHandle instance{OpenProcess(SYNCHRONIZE, FALSE, process)};
    const SecondStartAnswer answer = HandSecondStartTo(window, instance.get(), &record, sizeof record, 5000);
    ExitProcess(100 + static_cast<UINT>(answer));
}
