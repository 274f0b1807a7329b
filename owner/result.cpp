// The one failure record's helpers: the steps' names and an HRESULT's words.
#include "jumptask/result.h"

#include <cwchar>
#include <iterator>
#include <new>

namespace jumptask {

// No default: a step without a name is a -Wswitch warning, an error in every build.
const char* StepName(Step step) noexcept {
    switch (step) {
#define JUMPTASK_STEP_NAME(name, NAME, value, text)                                                                    \
    case Step::name:                                                                                                   \
        return text;
        JUMPTASK_STEPS(JUMPTASK_STEP_NAME)
#undef JUMPTASK_STEP_NAME
    }
    return "";
}

std::wstring ErrorMessage(HRESULT error) noexcept {
    // A Win32 error wrapped in an HRESULT has its text under the plain error number.
    const auto code = static_cast<DWORD>(HRESULT_FACILITY(error) == FACILITY_WIN32 ? HRESULT_CODE(error) : error);
    wchar_t text[512];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr,
                                  code,
                                  0,
                                  text,
                                  static_cast<DWORD>(std::size(text)),
                                  nullptr);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) {
        --length;
    }
    if (length == 0) {
        length = static_cast<DWORD>(
            std::swprintf(text, std::size(text), L"error 0x%08lX", static_cast<unsigned long>(error)));
    }
    try {
        return {text, length};
    } catch (const std::bad_alloc&) {
        return {}; // nothing to say it with
    }
}

} // namespace jumptask
