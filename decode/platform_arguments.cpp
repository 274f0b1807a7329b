#include "platform_arguments.h"

namespace jumptask {
namespace {

constexpr CodeUnit quote = u'"';
constexpr CodeUnit backslash = u'\\';

bool IsBlank(CodeUnit unit) noexcept {
    return unit == u' ' || unit == u'\t';
}

} // namespace

PlatformArguments SplitPlatformArguments(TextView arguments, CodeUnit* out) noexcept {
    PlatformArguments split;
    const auto put = [&](CodeUnit unit) noexcept {
        if (out != nullptr) {
            out[split.units] = unit;
        }
        ++split.units;
    };
    bool inArgument = false;
    // The platform's own count: 1 inside quotes, 0 outside; a third quote in a row is a quote of the text.
    unsigned quotes = 0;
    std::size_t backslashes = 0;
    for (std::size_t at = 0;; ++at) {
        const CodeUnit unit = at < arguments.size() ? arguments[at] : u'\0';
        const bool ends = unit == u'\0' || (quotes == 0 && IsBlank(unit));
        if (unit == backslash) {
            ++backslashes;
            inArgument = true;
            continue;
        }
        // Backslashes are themselves, but before a quote, where each pair is one.
        const bool quoted = unit == quote;
        for (std::size_t count = quoted ? backslashes / 2 : backslashes; count != 0; --count) {
            put(backslash);
        }
        if (ends) {
            if (inArgument) {
                put(u'\0');
                ++split.count;
            }
            if (unit == u'\0') {
                return split;
            }
            inArgument = false;
            backslashes = 0;
            continue;
        }
        inArgument = true;
        if (!quoted) {
            put(unit);
            backslashes = 0;
            continue;
        }
        if (backslashes % 2 == 0) {
            ++quotes; // opens or closes
        } else {
            put(quote); // escaped
        }
        backslashes = 0;
        for (; at + 1 < arguments.size() && arguments[at + 1] == quote; ++at) {
            if (++quotes == 3) {
                put(quote);
                quotes = 0;
            }
        }
        if (quotes == 2) {
            quotes = 0;
        }
    }
}

} // namespace jumptask
