#pragma once

// The opener's command line, as a file type's open command registers it (<jumptask/protocol.h>):
//   "<opener>" --app-id "<AppUserModelID>" --application "<application>" -- <the application's own>
// Platform-free and without the C runtime or any storage: the opener reads it, and the explainer reads
// a registered command the same way.

#include "jumptask/text.h"

#include <cstddef>

namespace jumptask {

// What is wrong with a command line that is not the opener's: notSplit first, then the others in the
// order of the arguments.
enum class OpenerCommandFault {
    none,                   // the faults below follow the arguments' order: ReadOpenerCommand counts on it
    notSplit,               // one of the first six arguments is neither quoted whole nor free of quotes
    noAppIdOption,          // argument 1 is not --app-id
    badAppUserModelId,      // argument 2 is missing, or longer than longestAppUserModelId
    noApplicationOption,    // argument 3 is not --application
    applicationNotAbsolute, // argument 4 is missing, or not a full path (IsFullPath, <jumptask/protocol.h>)
    noArgumentsMarker,      // argument 5 is not --
};

struct OpenerCommand {
    OpenerCommandFault fault = OpenerCommandFault::none;
    // Views into the command line, without the quotes: arguments 2 and 4, whatever they hold.
    TextView appUserModelId;
    TextView application;
    // Where the application's own arguments begin in the command line: the code unit after the marker,
    // a delimiter or the end. The application is started with `"<application>"` and the command line
    // from here, exactly; 0 with a fault.
    std::size_t arguments = 0;
};

// Reads `commandLine` by position, up to its end or its first U+0000. Argument 0 (the opener) and the
// five above are split as the relay splits (the control characters and the space separate, a quote
// groups), in the form RegisterFileType writes them: each either quoted whole ("..." and then a
// delimiter or the end) or holding no quote. Nothing after the marker is read.
OpenerCommand ReadOpenerCommand(TextView commandLine) noexcept;

} // namespace jumptask
