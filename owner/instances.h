#pragma once

// How an application's instances find each other: each receiver's message-only window has the class
// receiverClass and a title made of the AppUserModelID; the instance mark is a mutex of the user's
// session named after it. Private to the owner's library; docs/design.md says why it is so.

#include <windows.h>

#include <cstddef>
#include <string>

namespace jumptask {

inline constexpr wchar_t receiverClass[] = L"jumptask.receiver";
// The platform documents an AppUserModelID of at most 128 characters.
inline constexpr std::size_t longestAppUserModelId = 128;

// The title of an instance's receiver window, and the name of the instance mark.
std::wstring InstanceTitle(const wchar_t* appUserModelId);
std::wstring InstanceMarkName(const wchar_t* appUserModelId);

// The message a closing instance sends another's receiver window: "republish your list". wParam is
// the sender's process id. The answer is 1 when the instance takes the list, 0 when it declines.
UINT RepublishMessage() noexcept;

// True when `window` belongs to another process running this process's executable.
bool IsOtherInstance(HWND window) noexcept;

// The receiver windows of the other running instances of this executable with this AppUserModelID,
// one at a time: each call gives the one after `previous` (null: the first), or null after the last.
// Message-only windows are found only with FindWindowExW and HWND_MESSAGE on Windows.
HWND NextInstanceWindow(const wchar_t* appUserModelId, HWND previous) noexcept;

} // namespace jumptask
