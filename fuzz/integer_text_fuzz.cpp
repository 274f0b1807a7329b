// TextToInt64 on arbitrary code units, checked against its own rules and, where the grammars
// overlap, against std::from_chars.
#include "decode/integer_text.h"
#include "fuzz_support.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace jumptask::fuzz {
namespace {

bool IsDecimalDigit(char character) {
    // Plain range tests: unlike std::isdigit, they depend on no locale and are defined for a
    // negative char.
    return character >= '0' && character <= '9';
}
bool IsHexadecimalDigit(char character) {
    return IsDecimalDigit(character) || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

// The text as ASCII, when it is nothing else and holds no U+0000.
std::optional<std::string> Ascii(TextView text) {
    std::string ascii;
    for (const char16_t unit : text) {
        // A U+0000 is refused with the rest because TextToInt64 stops there while std::from_chars
        // would be given the whole string, so the two could not be compared. An empty text passes
        // and gives an empty string.
        if (unit == 0 || unit > 0x7F) {
            return std::nullopt;
        }
        ascii += static_cast<char>(unit);
    }
    return ascii;
}

void CheckAgreement(const Int64Conversion& conversion, bool accepted, std::int64_t value) {
    // Checked in both directions: a text only one of the two accepts stops the run. The value is
    // compared on acceptance alone, since std::from_chars leaves its output untouched when it
    // fails.
    Check((conversion.errorPosition == 0) == accepted, "acceptance agrees with std::from_chars");
    if (accepted) {
        Check(conversion.value == value, "the value agrees with std::from_chars");
    }
}

// "-?[0-9]+": std::from_chars for int64 accepts exactly the texts whose value fits.
void CheckDecimal(const std::string& text, const Int64Conversion& conversion) {
    // Reading text[0] is allowed for an empty string too and gives the terminating zero, so digits
    // is 0 and the size test below returns. A lone "-" gives 1 for both and returns as well.
    const std::size_t digits = text[0] == '-' ? 1 : 0;
    if (text.size() == digits ||
        !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digits), text.end(), IsDecimalDigit)) {
        return;
    }
    std::int64_t value = 0;
    // "9223372036854775807" is accepted here, while "9223372036854775808" gives an out-of-range
    // error, which the conversion must then match with an error position.
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
    CheckAgreement(conversion, result.ec == std::errc{} && result.ptr == text.data() + text.size(), value);
}

// "-?($|x|X|0x|0X)[0-9A-Fa-f]+": up to 16 significant digits as an unsigned 64-bit pattern, negated
// after "-"; more than 16 are out of range for std::from_chars and rejected by the conversion.
void CheckHexadecimal(const std::string& text, const Int64Conversion& conversion) {
    const bool negative = !text.empty() && text[0] == '-';
    std::size_t at = negative ? 1 : 0;
    if (at < text.size() && (text[at] == '$' || text[at] == 'x' || text[at] == 'X')) {
        at += 1;
    } else if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        // A "0" with no x after it, or any other plain number, falls through to the return below:
        // such texts are CheckDecimal's.
        at += 2;
    } else {
        return;
    }
    // At least one digit must follow the prefix, so "$" and "-0x" are not compared.
    if (at == text.size() ||
        !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), IsHexadecimalDigit)) {
        return;
    }
    std::uint64_t pattern = 0;
    // In base 16 std::from_chars takes no "0x" prefix, and for an unsigned type no "-", so it
    // starts at the first digit, past both.
    const std::from_chars_result result = std::from_chars(text.data() + at, text.data() + text.size(), pattern, 16);
    // Unsigned subtraction wraps modulo 2^64, where negating a signed value could overflow: "-$1"
    // becomes FFFFFFFFFFFFFFFF, which is -1, and "-$8000000000000000" stays the smallest int64.
    const std::uint64_t signedPattern = negative ? 0u - pattern : pattern;
    CheckAgreement(conversion,
                   result.ec == std::errc{} && result.ptr == text.data() + text.size(),
                   static_cast<std::int64_t>(signedPattern));
}

} // namespace
} // namespace jumptask::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jumptask;
    using fuzz::Check;
    const std::u16string text = fuzz::UnitsFromBytes(data, size);
    const Int64Conversion conversion = TextToInt64(text);

    // Without a U+0000, find gives npos and the minimum is the size. For "12", U+0000, "3" the end
    // is 2, so an error position of at most 3 is allowed below.
    const std::size_t end = std::min(text.find(u'\0'), text.size());
    Check(conversion.errorPosition >= 0, "the error position is never negative");
    Check(conversion.errorPosition == 0 || static_cast<std::size_t>(conversion.errorPosition) <= end + 1,
          "the error position lies no further than the first end of the text");

    const Int64Conversion upToEnd = TextToInt64(TextView{text}.substr(0, end));
    Check(upToEnd.value == conversion.value && upToEnd.errorPosition == conversion.errorPosition,
          "nothing after the first U+0000 is looked at");

    // The last fallback is one more than the value, so it differs from the value whatever that is,
    // and a mix-up of the two cannot go unseen. The addition is unsigned because the largest int64
    // plus 1 would overflow.
    for (const std::int64_t fallback : {std::int64_t{4294967295},
                                        std::int64_t{0},
                                        static_cast<std::int64_t>(static_cast<std::uint64_t>(conversion.value) + 1)}) {
        Check(TextToInt64Def(text, fallback) == (conversion.errorPosition == 0 ? conversion.value : fallback),
              "TextToInt64Def gives the value exactly when the error position is 0");
    }

    // At most one of the two compares anything: a hexadecimal prefix is not all decimal digits.
    // Texts in neither grammar have met only the checks above.
    if (const std::optional<std::string> ascii = fuzz::Ascii(text)) {
        fuzz::CheckDecimal(*ascii, conversion);
        fuzz::CheckHexadecimal(*ascii, conversion);
    }
    return 0;
}
