#pragma once

// What jumptask-explain finds of one file type's registration for one application, platform-free:
// whether files of that type can show in the application's Recent, Frequent and file items, and if
// not, which piece is missing. The Windows build reads the registry (ReadFileType,
// file_type_windows.cpp); the host build cannot, and says so.

#include "jumptask/file_type_finding.h"

#include <optional>
#include <string>

namespace jumptask {

// The registration as the shell sees it (HKEY_CLASSES_ROOT: the user's classes over the machine's).
struct FileTypeCheck {
    bool looked = false;                          // false: this build cannot read the registry
    std::optional<std::u16string> progId;         // the extension's default value; none when it has none
    bool progIdExists = false;                    // the ProgID's own key is there
    std::optional<std::u16string> appUserModelId; // the ProgID's AppUserModelID value
    std::optional<std::u16string> openCommand;    // the ProgID's shell\open\command default value
    // When the open command starts the opener (StartsOpener): whether the opener exists, and the
    // application its command names; none when not looked at.
    std::optional<bool> openerExists = {};
    std::optional<bool> openedApplicationExists = {};
};

// Reads the registration of `extension` (with its dot) now.
using FileTypeReader = FileTypeCheck (*)(const std::u16string& extension);

// The host build's reader: it does not look.
inline FileTypeCheck NoFileTypeReading(const std::u16string&) {
    return {};
}

// The first piece missing, weighed as the library weighs it (<jumptask/file_type_finding.h>: the
// findings, StartsOpener, CommandProgram, OpenedApplication); none when the registry was not read.
// `appUserModelId` is the application's; `application` its executable's path, or empty when it was
// not given (then the open command's program is not compared).
std::optional<FileTypeFinding>
FindingOf(const FileTypeCheck& check, const std::u16string& appUserModelId, const std::u16string& application);

// One JSON object on one line, without the line end; a few lines for a person, each with its line end.
std::string FileTypeJson(const FileTypeCheck& check,
                         const std::u16string& extension,
                         const std::u16string& appUserModelId,
                         const std::u16string& application);
std::string FileTypeReadable(const FileTypeCheck& check,
                             const std::u16string& extension,
                             const std::u16string& appUserModelId,
                             const std::u16string& application);

} // namespace jumptask
