#pragma once

// The shell's Recent category for this application: a file recorded as opened by it, so that it lands
// in the application's own Jump List (KnownCategory::recent, and Frequent as it is opened more often),
// and this application's entries cleared again. Windows only. Every function is noexcept; failure is
// a value, a Failure record (<jumptask/result.h>).
//
// The shell keeps a file in an application's Recent only when the application is registered to open
// the file's type (RegisterFileType, <jumptask/file_types.h>), under the AppUserModelID given here.

#include "jumptask/result.h"

namespace jumptask {

// Records `path` (an existing file) as opened by the application `appUserModelId`: SHAddToRecentDocs
// with SHARD_APPIDINFO (an IShellItem for the path and the ID), so that it lands in that application's
// Jump List as well as in the user's Recent Items; with a null ID, SHARD_PIDL (the path's ID list), for
// the process's own ID. Wine's shell ignores SHARD_APPIDINFO, and records a wrong target for SHARD_PATHW
// (it reads the path as an ANSI text): there the path goes as SHARD_PIDL whatever the ID, into the
// user's Recent folder, which is all the Recent Wine has.
// Steps: checkFile (null or empty: E_INVALIDARG; too long, not found, a folder: as the list's checks),
// createShellItem, parsePath. SHAddToRecentDocs itself gives no result: a file the shell declines
// (privacy settings, an unregistered type) is not a failure here. The apartment as for PublishJumpList.
Failure AddToRecent(const wchar_t* path, const wchar_t* appUserModelId) noexcept;

// Removes every entry of the application `appUserModelId` (null: the process's own) from its Recent
// and Frequent categories, and pins (IApplicationDestinations: SetAppID, RemoveAllDestinations): the
// application's own entries only, never the rest of the user's Recent Items. Steps: createDestinations,
// setAppId, removeDestinations. The apartment as for PublishJumpList.
Failure ClearRecent(const wchar_t* appUserModelId) noexcept;

// True where the shell takes SHARD_APPIDINFO (Windows), false under Wine, whose shell ignores it.
bool ShellTakesApplicationIds() noexcept;

} // namespace jumptask
