#include "report.h"

#include "heap_text.h"
#include "jumptask/handles.h"

namespace jumptask {
namespace {

constexpr wchar_t opener[] = L"jumptask-opener";

void Show(const wchar_t* title, const wchar_t* text) noexcept {
    // The shell let the opener come forward: the message does.
    MessageBoxW(nullptr, text != nullptr ? text : L"", title, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace

void ReportNotOpenerCommand(const wchar_t* commandLine) noexcept {
    Show(opener, Joined({L"Not an open command of jumptask-opener, so nothing was opened:\r\n\r\n", commandLine}));
}

void ReportNotStarted(const wchar_t* application, const wchar_t* arguments, DWORD error) noexcept {
    UniqueLocalMemory<wchar_t> reason;
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                   nullptr,
                   error,
                   0,
                   reinterpret_cast<wchar_t*>(reason.put()),
                   0,
                   nullptr);
    wchar_t number[11];
    wchar_t* digit = number + 10;
    *digit = L'\0';
    do {
        *--digit = static_cast<wchar_t>(L'0' + error % 10);
        error /= 10;
    } while (error != 0);
    Show(application != nullptr ? application : opener,
         Joined({application,
                 L" could not be started to open",
                 arguments,
                 L"\r\n\r\n",
                 reason.get(),
                 L"(error ",
                 digit,
                 L")"}));
}

} // namespace jumptask
