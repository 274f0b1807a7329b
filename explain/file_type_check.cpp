/*
 * Judges whether files of a type can show in an application's lists, and words the answer. The
 * facts come in as a FileTypeCheck that was filled elsewhere. FindingOf hands them to the overload
 * that weighs a FileTypeFound, or gives nothing when the registry was not read. FileTypeJson and
 * FileTypeReadable both start from that finding and then write the facts and the verdict, one as a
 * JSON object, the other as labelled lines for a person.
 */
#include "file_type_check.h"

#include "decode/opener_command.h"
#include "text_encoding.h"

#include <string_view>

namespace jumptask {
namespace {

// One string grown piece by piece (GCC 12 at -O3 takes "text" + std::string for an overlapping copy).
template <typename... Pieces> std::string Join(const Pieces&... pieces) {
    // The pieces are appended in the order given, each by a single append call, so each must be a
    // string or something append takes alone.
    std::string out;
    (out.append(pieces), ...);
    return out;
}

// Keeps the JSON's "finding" a string in every case, also when there is none to name.
std::string_view FindingName(std::optional<FileTypeFinding> finding) {
    return finding ? FileTypeFindingName(*finding) : "not looked";
}

// For texts a person reads. Values in the JSON go through JsonString instead, which has its own
// quoting.
std::string Quoted(TextView text) {
    return Join("'", Visible(text), "'");
}

// What a person is told, and what to do.
std::string FindingText(std::optional<FileTypeFinding> finding,
                        const FileTypeCheck& check,
                        const std::u16string& extension,
                        const std::u16string& appUserModelId) {
    // Must come before the switch, which dereferences the finding.
    if (!finding) {
        return "this build cannot read the registry; run the Windows build";
    }
    const std::string progId = check.progId ? Quoted(*check.progId) : "";
    // The finding has to come from this same check. The cases dereference the AppUserModelID or
    // the open command without testing them, relying on the finding to have been reached through
    // those values.
    switch (*finding) {
    case FileTypeFinding::noProgId:
        // One finding, two situations: the extension names a ProgID that has no registration, or
        // it names none at all. Only the first has a name to show.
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
    case FileTypeFinding::openerCommand:
        return "the open command starts the opener, but not with the command line it reads (\"<opener>\" --app-id "
               "\"<ID>\" --application \"<application>\" -- \"%1\"): it opens nothing and says so; registering the "
               "type again repairs it";
    case FileTypeFinding::openerOtherId:
        return Join("the opener hands the file to the instance of ",
                    Quoted(std::u16string{ReadOpenerCommand(*check.openCommand).appUserModelId}),
                    ", not of ",
                    Quoted(appUserModelId));
    case FileTypeFinding::noOpener:
        // CommandProgram gives the program the command line itself starts, here the opener. The
        // next case asks OpenedApplication instead, for the program the opener starts in its turn.
        return Join("the open command starts the opener ",
                    Quoted(CommandProgram(*check.openCommand)),
                    ", which is not there: its files cannot be opened");
    case FileTypeFinding::noApplication:
        return Join("the opener starts ",
                    Quoted(OpenedApplication(*check.openCommand)),
                    ", which is not there: its files cannot be opened while the application is closed");
    case FileTypeFinding::otherProgram:
        // OpenedApplication serves both forms of command, so only the words before it change: with
        // the opener in between, it is the opener that starts the wrong program.
        return Join(StartsOpener(*check.openCommand) ? "the opener starts " : "the open command starts ",
                    Quoted(OpenedApplication(*check.openCommand)),
                    ", another program than the application");
    case FileTypeFinding::dropsPath:
        return "the open command does not pass the file's path (\"%1\"): an item opens the program without its file";
    case FileTypeFinding::complete:
        // The last piece is empty for a command that starts the application directly, which leaves
        // the sentence complete without it.
        return Join("files of type ",
                    Quoted(extension),
                    " can show in the Recent, Frequent and file items of ",
                    Quoted(appUserModelId),
                    StartsOpener(*check.openCommand) ? ", and reach its running instance through the opener" : "");
    }
    // Each case above returns, so this is reached only by a value that none of them lists.
    return "";
}

// A missing value becomes a bare null, so it stays distinct from a value that is there but empty.
std::string JsonOrNull(const std::optional<std::u16string>& text) {
    return text ? JsonString(*text) : std::string{"null"};
}

// Three answers: true, false, and null for what was not looked at. A caller must not fold null
// into false, as "not there" is a finding and "not known" is none.
std::string JsonOrNull(const std::optional<bool>& value) {
    return value ? std::string{*value ? "true" : "false"} : std::string{"null"};
}

// What the opener's command names, or null for a command that does not start the opener.
std::string OpenerJson(const FileTypeCheck& check) {
    // The order matters: StartsOpener may only be asked once there is a command to dereference.
    if (!check.openCommand || !StartsOpener(*check.openCommand)) {
        return "null";
    }
    const OpenerCommand opener = ReadOpenerCommand(*check.openCommand);
    // A command line the opener would not accept yields no ID and no application worth reporting,
    // so both become null. Its path and whether it exists are still written, as they do not depend
    // on the rest of the line.
    const bool read = opener.fault == OpenerCommandFault::none;
    return Join("{\"path\":",
                JsonString(CommandProgram(*check.openCommand)),
                ",\"exists\":",
                JsonOrNull(check.openerExists),
                ",\"command_read\":",
                read ? "true" : "false",
                ",\"app_id\":",
                read ? JsonString(std::u16string{opener.appUserModelId}) : std::string{"null"},
                ",\"application\":",
                read ? JsonString(std::u16string{opener.application}) : std::string{"null"},
                ",\"application_exists\":",
                JsonOrNull(check.openedApplicationExists),
                "}");
}

} // namespace

std::optional<FileTypeFinding>
FindingOf(const FileTypeCheck& check, const std::u16string& appUserModelId, const std::u16string& application) {
    // No finding is different from a bad one: callers say that nothing was looked at instead of
    // naming a missing piece.
    if (!check.looked) {
        return std::nullopt;
    }
    const FileTypeFound found{.progId = check.progId,
                              .progIdRegistered = check.progIdExists,
                              .appUserModelId = check.appUserModelId,
                              .openCommand = check.openCommand,
                              .openerExists = check.openerExists,
                              .openedApplicationExists = check.openedApplicationExists};
    // The argument is a FileTypeFound, so this picks the other overload and does not call itself.
    return FindingOf(found, appUserModelId, application);
}

std::string FileTypeJson(const FileTypeCheck& check,
                         const std::u16string& extension,
                         const std::u16string& appUserModelId,
                         const std::u16string& application) {
    // Taken from the same function as the readable report and the exit status, so the three agree
    // for the same check.
    const std::optional<FileTypeFinding> finding = FindingOf(check, appUserModelId, application);
    std::string out = Join("{\"file_type\":",
                           JsonString(extension),
                           ",\"app_id\":",
                           JsonString(appUserModelId),
                           ",\"application\":",
                           application.empty() ? std::string{"null"} : JsonString(application),
                           ",\"registry_read\":",
                           check.looked ? "true" : "false");
    // Both branches write the same keys, so a reader of the JSON finds them whether or not the
    // registry was read.
    if (check.looked) {
        out.append(Join(",\"prog_id\":",
                        JsonOrNull(check.progId),
                        ",\"prog_id_registered\":",
                        check.progIdExists ? "true" : "false",
                        ",\"prog_id_app_id\":",
                        JsonOrNull(check.appUserModelId),
                        ",\"open_command\":",
                        JsonOrNull(check.openCommand),
                        ",\"opener\":",
                        OpenerJson(check)));
    } else {
        // prog_id_registered is null here and not false, because nothing is known about it.
        out.append(",\"prog_id\":null,\"prog_id_registered\":null,\"prog_id_app_id\":null,\"open_command\":null,"
                   "\"opener\":null");
    }
    // An empty finding equals no value, so can_show is false when the registry was not read. The
    // finding's name goes between the quotes without escaping, so names must hold no quote or
    // backslash.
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
    const std::optional<FileTypeFinding> finding = FindingOf(check, appUserModelId, application);
    const std::string none = "none";
    // The labels are padded to the same width, so that the values line up below each other; a new
    // label has to keep to it.
    std::string out = Join("file type:      ", Quoted(extension), " for ", Quoted(appUserModelId), "\n");
    if (check.looked) {
        // A ProgID that is named but not registered is shown with that remark, as its name tells
        // which key to look for.
        const std::string progId =
            check.progId ? Join(Quoted(*check.progId), check.progIdExists ? "" : " (not registered)") : none;
        out.append(Join("ProgID:         ", progId, "\n"));
        out.append(Join("AppUserModelID: ", check.appUserModelId ? Quoted(*check.appUserModelId) : none, "\n"));
        out.append(Join("open command:   ", check.openCommand ? Quoted(*check.openCommand) : none, "\n"));
        // The extra line appears only for commands through the opener; for others the open command
        // above already names the program.
        if (check.openCommand && StartsOpener(*check.openCommand)) {
            const OpenerCommand opener = ReadOpenerCommand(*check.openCommand);
            // Comparing with false, rather than negating, leaves out "(not there)" when the answer
            // is unknown: an empty optional does not equal false, but would count as false in a
            // plain test.
            out.append(Join("opener:         ",
                            Quoted(CommandProgram(*check.openCommand)),
                            check.openerExists == false ? " (not there)" : "",
                            opener.fault == OpenerCommandFault::none
                                ? Join(", for ",
                                       Quoted(std::u16string{opener.appUserModelId}),
                                       ", starting ",
                                       Quoted(std::u16string{opener.application}),
                                       check.openedApplicationExists == false ? " (not there)" : "")
                                : std::string{", with a command line it does not read"},
                            "\n"));
        }
    }
    // Written in every case. When the registry was not read it follows the first line directly and
    // says so.
    out.append(Join("verdict:        ", FindingText(finding, check, extension, appUserModelId), "\n"));
    return out;
}

} // namespace jumptask
