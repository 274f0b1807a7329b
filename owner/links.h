#pragma once

// One link of the dry run made into a shell object: private to the owner's library. The dry run
// (description.h) gives the links as data; publishing makes each of them here, so that what is
// published is exactly what the dry run shows.

#include "jumptask/handles.h"
#include "jumptask/jump_list.h"

#include <shobjidl.h>

namespace jumptask {

using OpenProperties = HRESULT (*)(IShellLinkW* link, IPropertyStore** properties) noexcept;

// The shell link for `link`: its path, arguments, working directory, description and icon, then its
// title (PKEY_Title) or, for a separator, PKEY_AppUserModel_IsDestListSeparator, committed to the link's
// property store. The failure names the step and its HRESULT; its place is the caller's to fill.
Failure MakeShellLink(const JumpLink& link, OpenProperties openProperties, ComPointer<IShellLinkW>& made) noexcept;

} // namespace jumptask
