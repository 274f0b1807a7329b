#include "file_type_check.h"

#include "text_encoding.h"

#include <string_view>

namespace jumptask {
namespace {

// One string grown piece by piece (GCC 12 at -O3 takes "text" + std::string for an overlapping copy).
template <typename... Pieces> std::string Join(const Pieces&... pieces) {
    std::string out;
    (out.append(pieces), ...);
    return out;
}

std::string Quoted(const std::u16string& text) {
    return Join("'", Visible(text), "'");
}

// What a person is told, and what to do; `look` none: the registry was not read.
std::string FindingText(const std::optional<FileTypeLook>& look,
                        const std::u16string& extension,
                        const std::u16string& appUserModelId) {
    if (!look) {
        return "this build cannot read the registry; run the Windows build";
    }
    const FileTypeFound& found = look->found;
    const std::string progId = found.progId ? Quoted(*found.progId) : "";
    switch (look->finding) {
    case FileTypeFinding::noProgId:
        return found.progId ? Join("the extension names the ProgID ", progId, ", which is not registered")
                            : std::string{"the extension names no ProgID: nothing opens its files, and the shell keeps "
                                          "none of them for any Jump List (RegisterFileType writes it)"};
    case FileTypeFinding::noAppUserModelId:
        return Join("the ProgID ",
                    progId,
                    " has no AppUserModelID value: the shell files these files under no application's list, and "
                    "refuses them as file items (0x80040F03)");
    case FileTypeFinding::otherAppUserModelId:
        return Join("the ProgID ",
                    progId,
                    " belongs to the AppUserModelID ",
                    Quoted(*found.appUserModelId),
                    ", not ",
                    Quoted(appUserModelId),
                    ": its files go to that application's list");
    case FileTypeFinding::noOpenCommand:
        return Join("the ProgID ", progId, " has no shell\\open\\command: its files cannot be opened from the list");
    case FileTypeFinding::otherProgram:
        return Join("the open command starts ",
                    Quoted(std::u16string{CommandProgram(*found.openCommand)}),
                    ", another program than the application");
    case FileTypeFinding::dropsPath:
        return "the open command does not pass the file's path (\"%1\"): an item opens the program without its file";
    case FileTypeFinding::complete:
        return Join("files of type ",
                    Quoted(extension),
                    " can show in the Recent, Frequent and file items of ",
                    Quoted(appUserModelId));
    }
    return "";
}

std::string JsonOrNull(const std::optional<std::u16string>& text) {
    return text ? JsonString(*text) : std::string{"null"};
}

} // namespace

std::string FileTypeJson(const std::optional<FileTypeLook>& look,
                         const std::u16string& extension,
                         const std::u16string& appUserModelId,
                         const std::u16string& application) {
    std::string out = Join("{\"file_type\":",
                           JsonString(extension),
                           ",\"app_id\":",
                           JsonString(appUserModelId),
                           ",\"application\":",
                           application.empty() ? std::string{"null"} : JsonString(application),
                           ",\"registry_read\":",
                           look ? "true" : "false");
    if (look) {
        const FileTypeFound& found = look->found;
        out.append(Join(",\"prog_id\":",
                        JsonOrNull(found.progId),
                        ",\"prog_id_registered\":",
                        found.progIdRegistered ? "true" : "false",
                        ",\"prog_id_app_id\":",
                        JsonOrNull(found.appUserModelId),
                        ",\"open_command\":",
                        JsonOrNull(found.openCommand)));
    } else {
        out.append(",\"prog_id\":null,\"prog_id_registered\":null,\"prog_id_app_id\":null,\"open_command\":null");
    }
    const bool complete = look && look->finding == FileTypeFinding::complete;
    out.append(Join(",\"finding\":\"",
                    look ? FileTypeFindingName(look->finding) : "not looked",
                    "\",\"can_show\":",
                    complete ? "true" : "false",
                    "}"));
    return out;
}

std::string FileTypeReadable(const std::optional<FileTypeLook>& look,
                             const std::u16string& extension,
                             const std::u16string& appUserModelId,
                             const std::u16string&) {
    const std::string none = "none";
    std::string out = Join("file type:      ", Quoted(extension), " for ", Quoted(appUserModelId), "\n");
    if (look) {
        const FileTypeFound& found = look->found;
        const std::string progId =
            found.progId ? Join(Quoted(*found.progId), found.progIdRegistered ? "" : " (not registered)") : none;
        out.append(Join("ProgID:         ", progId, "\n"));
        out.append(Join("AppUserModelID: ", found.appUserModelId ? Quoted(*found.appUserModelId) : none, "\n"));
        out.append(Join("open command:   ", found.openCommand ? Quoted(*found.openCommand) : none, "\n"));
    }
    out.append(Join("verdict:        ", FindingText(look, extension, appUserModelId), "\n"));
    return out;
}

} // namespace jumptask
