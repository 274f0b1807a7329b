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
    std::size_t end = 0;
    while (end < arguments.size() && arguments[end] != u'\0') {
        ++end;
    }
    std::size_t at = 0;
    for (;;) {
        while (at < end && IsBlank(arguments[at])) {
            ++at;
        }
        if (at == end) {
            return split;
        }
        // One argument. `quotes` is the platform's own count: 1 inside quotes, 0 outside; a third quote
        // in a row is a quote of the text.
        unsigned quotes = 0;
        std::size_t backslashes = 0;
        while (at < end && (quotes != 0 || !IsBlank(arguments[at]))) {
            const CodeUnit unit = arguments[at++];
            if (unit == backslash) {
                ++backslashes;
                continue;
            }
            if (unit != quote) {
                for (; backslashes != 0; --backslashes) {
                    put(backslash);
                }
                put(unit);
                continue;
            }
            for (std::size_t half = backslashes / 2; half != 0; --half) {
                put(backslash);
            }
            if (backslashes % 2 == 0) {
                ++quotes; // opens or closes
            } else {
                put(quote); // escaped
            }
            backslashes = 0;
            while (at < end && arguments[at] == quote) {
                ++at;
                if (++quotes == 3) {
                    put(quote);
                    quotes = 0;
                }
            }
            if (quotes == 2) {
                quotes = 0;
            }
        }
        for (; backslashes != 0; --backslashes) {
            put(backslash);
        }
        put(u'\0');
        ++split.count;
    }
}

} // namespace jumptask
