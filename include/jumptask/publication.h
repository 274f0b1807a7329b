#pragma once

// What one publication of a receiver's list gave, as its publishing thread made it: the notice an
// application gets (<jumptask/receiver.h>), with the items the user removed as the application
// described them. Windows only.

#include "jumptask/jump_list.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jumptask {

// How long closing, and the end of the session, wait for a publication in progress (a slow shell's
// commit): past it, closing goes on without it (CloseResult::published then fails at
// waitForPublication with HRESULT_FROM_WIN32(ERROR_TIMEOUT), and publishes no application form).
inline constexpr std::uint32_t publicationWaitMilliseconds = 10000;

// An item of a published list that the user removed, as the application described it.
struct RemovedItem {
    JumpItemPlace place;          // in the list that was published (Update's, which may be an older one)
    std::uint32_t taskNumber = 0; // the item's
    std::wstring filePath = {};   // a file item's path; empty for a link
    friend bool operator==(const RemovedItem&, const RemovedItem&) = default;
};

// One publication of the list, as the publishing thread made it.
struct Publication {
    JumpListForm form = JumpListForm::relay;
    // What was published (slots), what was left out and why (leftOutCategories), or the failure; and
    // every item of this list the user removed (removedItems: left out, as they will be each time).
    JumpListResult result;
    // Of those, the ones no publication reported before (since the last successful one): what the
    // application should drop from its own model now.
    std::vector<RemovedItem> removedSinceLast;
};

} // namespace jumptask
