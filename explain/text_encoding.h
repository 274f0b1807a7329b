#pragma once

#include "jumptask/text.h"

#include <optional>
#include <string>
#include <string_view>

namespace jumptask {

// UTF-8 to UTF-16. Ill-formed input becomes U+FFFD: one U+FFFD for each longest start of a
// well-formed sequence that breaks off (a truncated sequence, however long), and one for each byte
// that can begin none (a stray continuation byte, C0, C1, F5 to FF). So an overlong
// form, an encoded surrogate and a value beyond U+10FFFF give one U+FFFD per byte, and a sequence cut
// short gives one in all. U+0000 is kept.
std::u16string Utf16FromUtf8(std::string_view utf8);

// For people: UTF-8, with controls, U+007F to U+009F and lone surrogates shown as <U+XXXX>; a
// surrogate pair is the one character it encodes.
std::string Visible(TextView text);

// For JSON: printable ASCII as it is, the quote and backslash escaped, every other code unit as \uxxxx.
std::string JsonString(TextView text);

// Code units written as four hexadecimal digits each, no separators; nothing for any other text.
std::optional<std::u16string> UnitsFromHex(std::string_view hex);

} // namespace jumptask
