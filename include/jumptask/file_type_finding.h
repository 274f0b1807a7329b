#pragma once

// What a file type's registration lacks for an application, weighed from what was read: the first
// piece missing in the order the shell needs them. Platform-free, so that every build of the explainer
// weighs as the library does; CheckFileType (<jumptask/file_types.h>) reads the registration on
// Windows and weighs it so. Every function is noexcept.

#include "jumptask/enumerations.h"
#include "jumptask/text.h"

#include <cstdint>
#include <optional>
#include <string>

namespace jumptask {

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),
// The first piece a file type's registration lacks for an application, in the order the shell needs
// them: noProgId (the extension names no ProgID, or one whose key is not there), noAppUserModelId (the
// ProgID has no AppUserModelID value: its files go under no application's list), otherAppUserModelId
// (another application's), noOpenCommand (the ProgID has no shell\open\command: its files cannot be
// opened from the list); when the command starts the opener (StartsOpener): openerCommand (not a
// command line the opener reads, <decode/opener_command.h>), openerOtherId (it asks the instance of
// another AppUserModelID), noOpener (the opener is not there), noApplication (the application it names
// is not there); otherProgram (the command, or the opener's, starts another program than the
// application), dropsPath (the command passes no "%1" or "%L", through the opener none after its "--":
// an item opens the program without its file); complete when nothing is missing.
enum class FileTypeFinding : std::uint32_t { JUMPTASK_FILE_TYPE_FINDINGS(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

// The finding's text for a log: "no ProgID", ..., "complete"; "" for a number no finding has.
const char* FileTypeFindingName(FileTypeFinding finding) noexcept;

// A file type's registration as it was read, each piece as found: none where it is not there.
struct FileTypeFound {
    std::optional<std::u16string> progId;         // the extension's default value
    bool progIdRegistered = false;                // the ProgID's own key is there
    std::optional<std::u16string> appUserModelId; // the ProgID's AppUserModelID value
    std::optional<std::u16string> openCommand;    // the ProgID's shell\open\command default value
    // When the open command starts the opener: whether the opener is there, and the application its
    // command names; none where not looked at (then neither is taken as missing).
    std::optional<bool> openerExists;
    std::optional<bool> openedApplicationExists;
    friend bool operator==(const FileTypeFound&, const FileTypeFound&) = default;
};

// What `found` lacks for the application `appUserModelId` whose executable is `application` (empty:
// not given, and then the open command's program is not compared). IDs and paths compare without
// regard to ASCII letter case, as Windows compares them.
FileTypeFinding FindingOf(const FileTypeFound& found, TextView appUserModelId, TextView application) noexcept;

// The program an open command starts: its first argument, quoted or up to the first space.
TextView CommandProgram(TextView command) noexcept;

// Whether an open command starts the opener: its program's file name is jumptask-opener.exe
// (<jumptask/protocol.h>), letter case aside.
bool StartsOpener(TextView command) noexcept;

// The application an open command starts in the end: through the opener the one its command line
// names (empty when the opener cannot read it), otherwise CommandProgram.
TextView OpenedApplication(TextView command) noexcept;

} // namespace jumptask
