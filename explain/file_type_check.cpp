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

// Registry names and paths compare without regard to ASCII letter case, as Windows compares them.
bool SameIgnoringCase(std::u16string_view left, std::u16string_view right) {
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        const auto fold = [](char16_t unit) {
            return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
        };
        if (fold(left[i]) != fold(right[i])) {
            return false;
        }
    }
    return true;
}

bool PassesPath(const std::u16string& command) {
    return command.find(u"%1") != std::u16string::npos || command.find(u"%L") != std::u16string::npos ||
           command.find(u"%l") != std::u16string::npos;
}

std::string_view FindingName(FileTypeFinding finding) {
    switch (finding) {
    case FileTypeFinding::notLooked:
        return "not looked";
    case FileTypeFinding::noProgId:
        return "no ProgID";
    case FileTypeFinding::noAppUserModelId:
        return "no AppUserModelID";
    case FileTypeFinding::otherAppUserModelId:
        return "another AppUserModelID";
    case FileTypeFinding::noOpenCommand:
        return "no open command";
    case FileTypeFinding::otherProgram:
        return "another program";
    case FileTypeFinding::dropsPath:
        return "drops the path";
    case FileTypeFinding::complete:
        return "complete";
    }
    return "";
}

std::string Quoted(const std::u16string& text) {
    return Join("'", Visible(text), "'");
}

// What a person is told, and what to do.
std::string FindingText(FileTypeFinding finding,
                        const FileTypeCheck& check,
                        const std::u16string& extension,
                        const std::u16string& appUserModelId) {
    const std::string progId = check.progId ? Quoted(*check.progId) : "";
    switch (finding) {
    case FileTypeFinding::notLooked:
        return "this build cannot read the registry; run the Windows build";
    case FileTypeFinding::noProgId:
        return check.progId ? Join("the extension names the ProgID ", progId, ", which is not registered")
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
                    Quoted(*check.appUserModelId),
                    ", not ",
                    Quoted(appUserModelId),
                    ": its files go to that application's list");
    case FileTypeFinding::noOpenCommand:
        return Join("the ProgID ", progId, " has no shell\\open\\command: its files cannot be opened from the list");
    case FileTypeFinding::otherProgram:
        return Join("the open command starts ",
                    Quoted(CommandProgram(*check.openCommand)),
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

std::u16string CommandProgram(const std::u16string& command) {
    std::size_t start = 0;
    while (start < command.size() && command[start] == u' ') {
        ++start;
    }
    if (start < command.size() && command[start] == u'"') {
        const std::size_t end = command.find(u'"', start + 1);
        return command.substr(start + 1, end == std::u16string::npos ? std::u16string::npos : end - start - 1);
    }
    const std::size_t end = command.find(u' ', start);
    return command.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

FileTypeFinding
FindingOf(const FileTypeCheck& check, const std::u16string& appUserModelId, const std::u16string& application) {
    if (!check.looked) {
        return FileTypeFinding::notLooked;
    }
    if (!check.progId || check.progId->empty() || !check.progIdExists) {
        return FileTypeFinding::noProgId;
    }
    if (!check.appUserModelId || check.appUserModelId->empty()) {
        return FileTypeFinding::noAppUserModelId;
    }
    if (!SameIgnoringCase(*check.appUserModelId, appUserModelId)) {
        return FileTypeFinding::otherAppUserModelId;
    }
    if (!check.openCommand || check.openCommand->empty()) {
        return FileTypeFinding::noOpenCommand;
    }
    if (!application.empty() && !SameIgnoringCase(CommandProgram(*check.openCommand), application)) {
        return FileTypeFinding::otherProgram;
    }
    if (!PassesPath(*check.openCommand)) {
        return FileTypeFinding::dropsPath;
    }
    return FileTypeFinding::complete;
}

std::string FileTypeJson(const FileTypeCheck& check,
                         const std::u16string& extension,
                         const std::u16string& appUserModelId,
                         const std::u16string& application) {
    const FileTypeFinding finding = FindingOf(check, appUserModelId, application);
    std::string out = Join("{\"file_type\":",
                           JsonString(extension),
                           ",\"app_id\":",
                           JsonString(appUserModelId),
                           ",\"application\":",
                           application.empty() ? std::string{"null"} : JsonString(application),
                           ",\"registry_read\":",
                           check.looked ? "true" : "false");
    if (check.looked) {
        out.append(Join(",\"prog_id\":",
                        JsonOrNull(check.progId),
                        ",\"prog_id_registered\":",
                        check.progIdExists ? "true" : "false",
                        ",\"prog_id_app_id\":",
                        JsonOrNull(check.appUserModelId),
                        ",\"open_command\":",
                        JsonOrNull(check.openCommand)));
    } else {
        out.append(",\"prog_id\":null,\"prog_id_registered\":null,\"prog_id_app_id\":null,\"open_command\":null");
    }
    out.append(Join(",\"finding\":\"",
                    FindingName(finding),
                    "\",\"can_show\":",
                    finding == FileTypeFinding::complete ? "true" : "false",
                    "}"));
    return out;
}

std::string FileTypeReadable(const FileTypeCheck& check,
                             const std::u16string& extension,
                             const std::u16string& appUserModelId,
                             const std::u16string& application) {
    const FileTypeFinding finding = FindingOf(check, appUserModelId, application);
    const std::string none = "none";
    std::string out = Join("file type:      ", Quoted(extension), " for ", Quoted(appUserModelId), "\n");
    if (check.looked) {
        const std::string progId =
            check.progId ? Join(Quoted(*check.progId), check.progIdExists ? "" : " (not registered)") : none;
        out.append(Join("ProgID:         ", progId, "\n"));
        out.append(Join("AppUserModelID: ", check.appUserModelId ? Quoted(*check.appUserModelId) : none, "\n"));
        out.append(Join("open command:   ", check.openCommand ? Quoted(*check.openCommand) : none, "\n"));
    }
    out.append(Join("verdict:        ", FindingText(finding, check, extension, appUserModelId), "\n"));
    return out;
}

} // namespace jumptask
