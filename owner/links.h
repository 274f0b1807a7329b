#pragma once

// A description's items as shell links: private to the owner's library. The dry run (PlanJumpList)
// gives the links as data; publishing makes each of those into a shell object here, so that what is
// published is exactly what the dry run shows.

#include "com_reference.h"
#include "jumptask/jump_list.h"

#include <shobjidl.h>

namespace jumptask {

using OpenProperties = HRESULT (*)(IShellLinkW* link, IPropertyStore** properties) noexcept;

// A result naming the step that failed, its HRESULT, and the place it concerns, if any.
JumpListResult Failure(JumpListStep step,
                       HRESULT error,
                       std::optional<std::size_t> category = std::nullopt,
                       std::optional<std::size_t> item = std::nullopt);

// The shell link for `link`: its path, arguments, working directory, description and icon, then its
// title (PKEY_Title) or, for a separator, PKEY_AppUserModel_IsDestListSeparator, committed to the link's
// property store. The result names the failed step and its HRESULT; its place is the caller's to fill.
JumpListResult
MakeShellLink(const JumpLink& link, OpenProperties openProperties, Reference<IShellLinkW>& made) noexcept;

} // namespace jumptask
