#pragma once

// For tests and embedders, not for applications: the classes key a file type is registered under, so
// that a test can write under a key of its own, or under the machine's classes (Wine's shell takes its
// associations from HKEY_LOCAL_MACHINE\Software\Classes only). What this header declares may change in
// any release.

#include "jumptask/file_types.h"

#include <windows.h>

namespace jumptask {

// RegisterFileType and UnregisterFileType of <jumptask/file_types.h>, under `classes` (opened by the
// caller with KEY_READ | KEY_WRITE at least) instead of HKEY_CURRENT_USER\Software\Classes.
FileTypeResult RegisterFileType(const FileTypeRegistration& registration, HKEY classes) noexcept;
FileTypeResult UnregisterFileType(const FileTypeRegistration& registration, HKEY classes) noexcept;

} // namespace jumptask
