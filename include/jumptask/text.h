#pragma once

#include <string_view>

namespace jumptask {

// Text is UTF-16 on every platform: 16-bit code units, whatever the width of wchar_t.
using CodeUnit = char16_t;
using TextView = std::u16string_view;

} // namespace jumptask
