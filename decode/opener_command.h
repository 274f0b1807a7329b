#pragma once

// The opener's command line, as a file type's open command registers it (<jumptask/protocol.h>):
//   "<opener>" --app-id "<AppUserModelID>" --application "<application>" -- <the application's own>
// Platform-free and without the C runtime: the opener reads it, and the explainer reads a registered
// command the same way.

#include "decode/command_line.h"

#include <cstddef>

namespace jumptask {

// What is wrong with a command line that is not the opener's, in the order it is read.
enum class OpenerCommandFault {
    none,
    noAppIdOption,          // argument 1 is not --app-id
    badAppUserModelId,      // argument 2 is missing, or longer than longestAppUserModelId
    noApplicationOption,    // argument 3 is not --application
    applicationNotAbsolute, // argument 4 is missing, or not a full path ("X:\..." or "\\...")
    noArgumentsMarker,      // argument 5 is not --
};

struct OpenerCommand {
    OpenerCommandFault fault = OpenerCommandFault::none;
    ArgumentText appUserModelId;
    ArgumentText application;
    // Where the application's own arguments begin in the command line: the code unit that ended the
    // marker, a delimiter or the final U+0000. The application is started with `"<application>"` and
    // the command line from here, exactly.
    std::size_t arguments = 0;
};

// Reads the U+0000-terminated `commandLine` by position, splitting its first six arguments by the
// relay's rules (NextArgument): argument 0 the opener, then the five above; nothing after the marker is
// read. With a fault, the texts read so far are set and `arguments` is 0. When `storage` gives no room,
// a text reads as absent (the fault says which).
OpenerCommand ReadOpenerCommand(const CodeUnit* commandLine, ArgumentStorage storage = MallocStorage()) noexcept;

// Whether `path` is a full path the platform does not resolve against the current directory or drive:
// a drive letter, a colon and a backslash, or two backslashes (a share, or the \\?\ form).
bool IsFullPath(TextView path) noexcept;

} // namespace jumptask
