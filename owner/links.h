#pragma once

// One link of the dry run made into a shell object: private to the owner's library. The dry run
// (description.h) gives the links as data; publishing makes each of them here, so that what is
// published is exactly what the dry run shows.

#include "jumptask/handles.h"
#include "jumptask/jump_list.h"

#include <propsys.h>
#include <shobjidl.h>

namespace jumptask {

using CreateLink = HRESULT (*)(IShellLinkW** link) noexcept;
using OpenProperties = HRESULT (*)(IShellLinkW* link, IPropertyStore** properties) noexcept;

// The two properties a link sets, spelled out here so that no library of property keys is needed:
// PKEY_Title and PKEY_AppUserModel_IsDestListSeparator.
inline constexpr PROPERTYKEY titleKey = {{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}},
                                         2};
inline constexpr PROPERTYKEY separatorKey = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 6};

// The shell link for `link`, made by `createLink`: its path, arguments, working directory, description
// and icon, then its title (PKEY_Title) or, for a separator, PKEY_AppUserModel_IsDestListSeparator,
// committed to the link's property store. The failure names the step and its HRESULT; its place is the
// caller's to fill.
Failure MakeShellLink(const JumpLink& link,
                      CreateLink createLink,
                      OpenProperties openProperties,
                      ComPointer<IShellLinkW>& made) noexcept;

} // namespace jumptask
