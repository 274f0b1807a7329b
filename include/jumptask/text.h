#pragma once

// Every C++ header of the library includes this one: below C++20 it stops the build with a message
// rather than with errors deep in a header.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "the jump-task relay's C++ headers need C++20 (-std=c++20, /std:c++20); C programs include <jumptask/jumptask.h>"
#endif

#include <string_view>

namespace jumptask {

// Text is UTF-16 on every platform: 16-bit code units, whatever the width of wchar_t.
using CodeUnit = char16_t;
using TextView = std::u16string_view;

} // namespace jumptask
