#pragma once

// A list's description checked and turned into links as plain data: the dry run's work, private to the
// owner's library. Publishing makes exactly these links into shell objects (links.h).

#include "jumptask/jump_list.h"

namespace jumptask {

// PlanJumpList's work; it may throw std::bad_alloc, which the public calls turn into E_OUTOFMEMORY.
JumpListPlan DescribeLinks(const JumpList& list, JumpListForm form, HWND window);

// A path given by the caller (not null), checked at `step`: at most MAX_PATH - 1 characters
// (ERROR_FILENAME_EXCED_RANGE), naming a file (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND; a folder is
// no file), the path in the failure. May throw std::bad_alloc.
Failure CheckGivenPath(const wchar_t* given, Step step, std::wstring& path);

} // namespace jumptask
