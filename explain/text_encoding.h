#pragma once

#include "jumptask/text.h"

#include <optional>
#include <string>
#include <string_view>

namespace jumptask {

// UTF-8 to UTF-16; each ill-formed byte sequence becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view utf8);

// For people: UTF-8, with controls, U+007F to U+009F and lone surrogates shown as <U+XXXX>.
std::string Visible(TextView text);

// For JSON: printable ASCII as it is, the quote and backslash escaped, every other code unit as \uxxxx.
std::string JsonString(TextView text);

// Code units written as four hexadecimal digits each, no separators; nothing for any other text.
std::optional<std::u16string> UnitsFromHex(std::string_view hex);

} // namespace jumptask
