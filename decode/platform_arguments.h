#pragma once

// A command line's arguments as the platform splits them (CommandLineToArgvW): what an application
// that reads its arguments that way gets from the command line it was started with. Platform-free and
// without the C runtime, so that the opener, which has neither CommandLineToArgvW's DLL nor a C
// runtime, hands the running instance exactly the arguments the application would have read.

#include "jumptask/text.h"

#include <cstddef>

namespace jumptask {

struct PlatformArguments {
    std::size_t count = 0; // how many arguments
    std::size_t units = 0; // the code units they take, each argument followed by a U+0000
};

// Splits `arguments`, the part of a command line after a quoted argument 0 (for the command line
// `"C:\App\app.exe" a "b c"`, the text ` a "b c"`), as CommandLineToArgvW splits it: outside quotes a
// space or a tab ends an argument; 2n backslashes before a quote are n backslashes and the quote opens
// or closes; 2n + 1 backslashes before a quote are n backslashes and a quote; any other backslash is
// itself; of quotes in a row, every third is a quote and the quoting goes on as the others leave it. The
// text is read up to its end or its first U+0000, whichever comes first.
//
// Writes each argument, followed by a U+0000, into `out` unless it is null; `out` must have room for
// `units` code units, which a call with a null `out` measures.
PlatformArguments SplitPlatformArguments(TextView arguments, CodeUnit* out) noexcept;

} // namespace jumptask
