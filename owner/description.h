#pragma once

// A list's description checked and turned into links as plain data: the dry run's work, private to the
// owner's library. Publishing makes exactly these links into shell objects (links.h).

#include "jumptask/jump_list.h"

namespace jumptask {

// PlanJumpList's work; it may throw std::bad_alloc, which the public calls turn into E_OUTOFMEMORY.
JumpListPlan DescribeLinks(const JumpList& list, JumpListForm form, HWND window);

} // namespace jumptask
