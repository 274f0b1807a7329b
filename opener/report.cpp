#include "report.h"

#include "jumptask/handles.h"

namespace jumptask {
namespace {

constexpr wchar_t opener[] = L"jumptask-opener";

// Shows `format` (FormatMessageW's: %1, %2... the inserts, %n a line end) with `inserts`, or `format`
// itself when there is no room for the whole text, titled after the opener.
void Show(const wchar_t* format, const DWORD_PTR* inserts) noexcept {
    UniqueLocalMemory<wchar_t> text;
    FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                   format,
                   0,
                   0,
                   reinterpret_cast<wchar_t*>(text.put()),
                   0,
                   reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(inserts)));
    // The shell let the opener come forward: the message does.
    MessageBoxW(nullptr, text ? text.get() : format, opener, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace

void ReportNotOpenerCommand(const wchar_t* commandLine) noexcept {
    const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(commandLine)};
    Show(L"Not an opener command line: nothing was opened.%n%n%1", inserts);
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
    const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(application),
                                 reinterpret_cast<DWORD_PTR>(arguments),
                                 reinterpret_cast<DWORD_PTR>(reason ? reason.get() : L""),
                                 error};
    Show(L"%1 could not be started to open%2%n%n%3(error %4!u!)", inserts);
}

} // namespace jumptask
