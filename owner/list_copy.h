#pragma once

// A JumpList that owns its texts: what the receiver keeps of the caller's description. Private to
// the owner's library.

#include "jumptask/jump_list.h"

#include <deque>
#include <string>
#include <vector>

namespace jumptask {

class JumpListCopy {
public:
    JumpListCopy() = default;
    explicit JumpListCopy(const JumpList& list);
    JumpListCopy(const JumpListCopy&) = delete;
    JumpListCopy& operator=(const JumpListCopy&) = delete;

    // The copy, as a description whose texts point into this object.
    const JumpList& List() const noexcept { return list; }

private:
    const wchar_t* Keep(const wchar_t* text);
    JumpItem Keep(const JumpItem& item);

    std::deque<std::wstring> texts; // a deque, so that keeping one more moves none
    std::vector<JumpItem> tasks;
    std::deque<std::vector<JumpItem>> items; // one vector per category
    std::vector<JumpCategory> categories;
    JumpList list;
};

} // namespace jumptask
