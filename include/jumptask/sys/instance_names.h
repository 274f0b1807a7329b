#pragma once

// The names an application's running instance is found by: its receiver's message-only window, of
// the class receiverClassName, titled instanceTitlePrefix and the AppUserModelID (<jumptask/protocol.h>),
// and its instance mark, a mutex of the user's session named after it. Windows only; header-only and without the C
// runtime, so that the opener, which links nothing of the owner's library, finds an instance by the very names the
// receiver and the mark are made with. What this header declares may change in any release.

#include "jumptask/protocol.h"

#include <cstddef>

namespace jumptask {

// The instance mark's name: this, then the ID (the receiver's class and its title's prefix are the
// protocol's, receiverClassName and instanceTitlePrefix).
inline constexpr CodeUnit instanceMarkPrefix[] = u"Local\\jumptask.instance.";

// The longest title and mark name, their U+0000 included: in a mark's name each unit of the ID may take two.
inline constexpr std::size_t longestInstanceTitle =
    sizeof instanceTitlePrefix / sizeof(CodeUnit) + longestAppUserModelId;
inline constexpr std::size_t longestInstanceMarkName =
    sizeof instanceMarkPrefix / sizeof(CodeUnit) + 2 * longestAppUserModelId;

// Writes the title of the instance's receiver window for `appUserModelId` (U+0000-terminated) into
// `title`, with its U+0000, and gives its length; 0, and `title` empty, when the ID is null, empty or
// longer than longestAppUserModelId.
inline std::size_t WriteInstanceTitle(const wchar_t* appUserModelId, wchar_t (&title)[longestInstanceTitle]) noexcept {
    title[0] = L'\0';
    std::size_t length = 0;
    for (const CodeUnit* unit = instanceTitlePrefix; *unit != u'\0'; ++unit) {
        title[length++] = static_cast<wchar_t>(*unit);
    }
    const std::size_t prefix = length;
    for (const wchar_t* unit = appUserModelId; unit != nullptr && *unit != L'\0'; ++unit) {
        if (length - prefix == longestAppUserModelId) {
            title[0] = L'\0';
            return 0;
        }
        title[length++] = *unit;
    }
    if (length == prefix) {
        title[0] = L'\0';
        return 0;
    }
    title[length] = L'\0';
    return length;
}

// Writes the instance mark's name for `appUserModelId` into `name`, as WriteInstanceTitle writes the
// title. Two IDs give two names: a backslash, which a kernel object's name may not hold past its
// namespace, is written "_b", and an underscore "__".
inline std::size_t WriteInstanceMarkName(const wchar_t* appUserModelId,
                                         wchar_t (&name)[longestInstanceMarkName]) noexcept {
    name[0] = L'\0';
    std::size_t length = 0;
    for (const CodeUnit* unit = instanceMarkPrefix; *unit != u'\0'; ++unit) {
        name[length++] = static_cast<wchar_t>(*unit);
    }
    const std::size_t prefix = length;
    std::size_t units = 0;
    for (const wchar_t* unit = appUserModelId; unit != nullptr && *unit != L'\0'; ++unit, ++units) {
        if (units == longestAppUserModelId) {
            name[0] = L'\0';
            return 0;
        }
        if (*unit == L'\\' || *unit == L'_') {
            name[length++] = L'_';
            name[length++] = *unit == L'\\' ? L'b' : L'_';
        } else {
            name[length++] = *unit;
        }
    }
    if (length == prefix) {
        name[0] = L'\0';
        return 0;
    }
    name[length] = L'\0';
    return length;
}

} // namespace jumptask
