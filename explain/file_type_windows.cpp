// The Windows build's look at a file type's registration: the library's own check, the user's classes
// over the machine's, as the shell merges them.
#include "live_window.h"

#include "jumptask/file_types.h"

#include <string>

namespace jumptask {

std::optional<FileTypeLook> LookAtFileType(const std::u16string& extension,
                                           const std::u16string& appUserModelId,
                                           const std::u16string& application) {
    const std::wstring wideExtension{extension.begin(), extension.end()};
    const std::wstring wideId{appUserModelId.begin(), appUserModelId.end()};
    const std::wstring wideApplication{application.begin(), application.end()};
    const FileTypeCheck check = CheckFileType(
        wideExtension.c_str(), wideId.c_str(), wideApplication.empty() ? nullptr : wideApplication.c_str());
    if (Succeeded(check.failure)) {
        return FileTypeLook{check.found, check.finding};
    }
    // A piece a registry error kept from being read is missing, weighed as CheckFileType weighs.
    return FileTypeLook{check.found, FindingOf(check.found, appUserModelId, application)};
}

} // namespace jumptask
