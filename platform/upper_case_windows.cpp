#include "upper_case.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace jumptask {

void PlatformUpperCase(CodeUnit* units, std::size_t count) noexcept {
    // wchar_t is the same 16-bit code unit on Windows; the call maps one unit to one unit in place.
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    CharUpperBuffW(reinterpret_cast<wchar_t*>(units), static_cast<DWORD>(count));
}

} // namespace jumptask
