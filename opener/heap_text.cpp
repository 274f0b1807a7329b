/*
 * Builds terminated wide strings on the process heap using plain loops. Joined and Terminated each
 * measure first, take one block from HeapUnits, then fill it, and pass a failed allocation on as
 * null.
 */
#include "heap_text.h"

#include <windows.h>

namespace jumptask {

static_assert(sizeof(wchar_t) == sizeof(CodeUnit)); // the same 16-bit code unit on Windows

CodeUnit* HeapUnits(std::size_t count) noexcept {
    // Flags 0 leave the memory uninitialised, so Joined and Terminated write every unit
    // themselves.
    return static_cast<CodeUnit*>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(CodeUnit)));
}

std::size_t LengthOf(const wchar_t* text) noexcept {
    std::size_t length = 0;
    while (text != nullptr && text[length] != L'\0') {
        ++length;
    }
    return length;
}

wchar_t* Joined(std::initializer_list<const wchar_t*> pieces) noexcept {
    // Measures before copying: "ab", null and "c" give 2 + 0 + 1 = 3, so 4 units are allocated.
    std::size_t length = 0;
    for (const wchar_t* piece : pieces) {
        length += LengthOf(piece);
    }
    auto* joined = reinterpret_cast<wchar_t*>(HeapUnits(length + 1));
    if (joined == nullptr) {
        return nullptr;
    }
    wchar_t* end = joined;
    for (const wchar_t* piece : pieces) {
        for (std::size_t at = 0, count = LengthOf(piece); at < count; ++at) {
            *end++ = piece[at];
        }
    }
    *end = L'\0';
    return joined;
}

wchar_t* Terminated(TextView text) noexcept {
    auto* copy = reinterpret_cast<wchar_t*>(HeapUnits(text.size() + 1));
    if (copy != nullptr) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            copy[at] = static_cast<wchar_t>(text[at]);
        }
        copy[text.size()] = L'\0';
    }
    return copy;
}

} // namespace jumptask
