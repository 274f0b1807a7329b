#pragma once

// Texts in the process heap, for a program without the C runtime. Never freed: the opener's process
// ends soon after, and the heap with it.

#include "jumptask/text.h"

#include <cstddef>
#include <initializer_list>

namespace jumptask {

// Room for `count` code units; null when there is none.
CodeUnit* HeapUnits(std::size_t count) noexcept;

// The length of a U+0000-terminated text.
std::size_t LengthOf(const wchar_t* text) noexcept;

// The pieces (U+0000-terminated; a null one is empty) in one U+0000-terminated text; null without room.
wchar_t* Joined(std::initializer_list<const wchar_t*> pieces) noexcept;

// `text` U+0000-terminated; null without room.
wchar_t* Terminated(TextView text) noexcept;

} // namespace jumptask
