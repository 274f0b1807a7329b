#pragma once

// What jumptask-explain reports of one file type's registration for one application: the pieces found
// and the first one missing, weighed by the library's own FindingOf (<jumptask/file_type_finding.h>), so that
// the explainer and CheckFileType cannot disagree. The Windows build checks the registry
// (LookAtFileType, file_type_windows.cpp); the host build cannot, and says so.

#include "jumptask/file_type_finding.h"

#include <optional>
#include <string>

namespace jumptask {

// A registration as checked: what was found, and what it lacks.
struct FileTypeLook {
    FileTypeFound found;
    FileTypeFinding finding = FileTypeFinding::noProgId;
};

// Checks the registration of `extension` (with its dot) now, for the application `appUserModelId`
// whose executable is `application` (empty: not compared); none when this build cannot read the
// registry.
using FileTypeChecker = std::optional<FileTypeLook> (*)(const std::u16string& extension,
                                                        const std::u16string& appUserModelId,
                                                        const std::u16string& application);

// The host build's checker: it does not look.
inline std::optional<FileTypeLook>
NoFileTypeCheck(const std::u16string&, const std::u16string&, const std::u16string&) {
    return std::nullopt;
}

// One JSON object on one line, without the line end; a few lines for a person, each with its line end.
// `look` none: the registry was not read.
std::string FileTypeJson(const std::optional<FileTypeLook>& look,
                         const std::u16string& extension,
                         const std::u16string& appUserModelId,
                         const std::u16string& application);
std::string FileTypeReadable(const std::optional<FileTypeLook>& look,
                             const std::u16string& extension,
                             const std::u16string& appUserModelId,
                             const std::u16string& application);

} // namespace jumptask
