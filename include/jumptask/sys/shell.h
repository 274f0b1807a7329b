#pragma once

// For tests and embedders, not for applications: where publishing and the receiver get the shell's
// objects, so that a test can run them against stand-ins (Wine's destination list is a stub) or an
// embedder against objects of its own. What this header declares may change in any release.

#include "jumptask/jump_list.h"
#include "jumptask/result.h"

#include <windows.h>

struct IApplicationDestinations;
struct ICustomDestinationList;
struct IObjectCollection;
struct IPropertyStore;
struct IShellItem;
struct IShellLinkW;

namespace jumptask {

// A null member means the system's own object (CLSID_DestinationList, CLSID_EnumerableObjectCollection,
// the shell link's own property store, CLSID_ApplicationDestinations, CLSID_ShellLink,
// SHCreateItemFromParsingName of a file item's path), or, while a TestShell (<jumptask/testing.h>) is in
// place in this process, the double's (but for the application destinations).
struct ShellServices {
    HRESULT (*createList)(ICustomDestinationList** list) noexcept = nullptr;
    HRESULT (*createCollection)(IObjectCollection** collection) noexcept = nullptr;
    HRESULT (*openProperties)(IShellLinkW* link, IPropertyStore** properties) noexcept = nullptr;
    HRESULT (*createDestinations)(IApplicationDestinations** destinations) noexcept = nullptr;
    HRESULT (*createLink)(IShellLinkW** link) noexcept = nullptr;
    HRESULT (*createItem)(const wchar_t* path, IShellItem** item) noexcept = nullptr;
};

// PublishJumpList and DeleteJumpList of <jumptask/jump_list.h>, with the shell's objects from `services`.
JumpListResult
PublishJumpList(const JumpList& list, JumpListForm form, HWND window, const ShellServices& services) noexcept;
JumpListResult DeleteJumpList(const wchar_t* appUserModelId, const ShellServices& services) noexcept;

// ClearRecent of <jumptask/recent.h>, with the application destinations from `services`.
Failure ClearRecent(const wchar_t* appUserModelId, const ShellServices& services) noexcept;

} // namespace jumptask
