#include "text_encoding.h"

#include <cstdint>
#include <cstdio>

namespace jumptask {
namespace {

constexpr char16_t replacement = u'\xFFFD';

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

void AppendEscape(std::string& out, const char* format, unsigned unit) {
    char escape[12];
    std::snprintf(escape, sizeof escape, format, unit);
    out += escape;
}

int HexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// The length of a well-formed sequence that begins with `lead`, and the range of its second byte;
// every later byte is 0x80 to 0xBF. The second byte's range is what rules out overlong forms
// (after E0 and F0), encoded surrogates (after ED) and values beyond U+10FFFF (after F4).
struct SequenceForm {
    int length = 0; // 0: the byte begins no sequence
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

SequenceForm FormOf(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (lead == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (lead == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (lead == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    return {};
}

} // namespace

std::u16string Utf16FromUtf8(std::string_view utf8) {
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        const SequenceForm form = FormOf(lead);
        // How many bytes of a well-formed sequence stand here: all of it, or its longest start.
        std::size_t taken = 1;
        char32_t scalar = lead & (0x7Fu >> form.length);
        while (form.length > 0 && taken < static_cast<std::size_t>(form.length) && i + taken < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + taken]);
            const unsigned char low = taken == 1 ? form.secondLow : 0x80;
            const unsigned char high = taken == 1 ? form.secondHigh : 0xBF;
            if (next < low || next > high) {
                break;
            }
            scalar = (scalar << 6) | (next & 0x3Fu);
            ++taken;
        }
        i += taken;
        if (form.length == 0 || taken < static_cast<std::size_t>(form.length)) {
            out += replacement; // one for the whole ill-formed start, or for a byte that begins nothing
        } else if (scalar >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(scalar);
        }
    }
    return out;
}

std::string Visible(TextView text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendEscape(out, "<U+%04X>", static_cast<unsigned>(unit));
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string JsonString(TextView text) {
    std::string out = "\"";
    for (const char16_t unit : text) {
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit >= 0x20 && unit <= 0x7E) {
            out += static_cast<char>(unit);
        } else {
            AppendEscape(out, "\\u%04x", unit);
        }
    }
    return out + "\"";
}

std::optional<std::u16string> UnitsFromHex(std::string_view hex) {
    // Each digit is read once, within the text; digits left over after the last whole code unit refuse
    // the text, however many came before them.
    std::u16string units;
    unsigned unit = 0;
    std::size_t digits = 0;
    for (const char written : hex) {
        const int digit = HexValue(written);
        if (digit < 0) {
            return std::nullopt;
        }
        unit = unit * 16 + static_cast<unsigned>(digit);
        if (++digits % 4 == 0) {
            units += static_cast<char16_t>(unit);
            unit = 0;
        }
    }
    if (digits % 4 != 0) {
        return std::nullopt;
    }
    return units;
}

} // namespace jumptask
