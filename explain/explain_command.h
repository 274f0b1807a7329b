#pragma once

#include "decode/jump_task.h"
#include "file_type_check.h"
#include "jumptask/protocol.h"
#include "window_check.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace jumptask {

inline constexpr int explainDelivers = 0;
inline constexpr int explainSendsNothing = 1;
inline constexpr int explainUsageError = 2;

// The longest text explained, the longest command line. A longer line of standard input is refused
// as soon as it is known to be longer, without being held whole.
inline constexpr std::size_t longestText = longestCommandLine;

// jumptask-explain [--json] [--units] [--command-line] (ARGUMENT... | --stdin), or
// jumptask-explain [--json] --file-type .EXT --app-id ID [--application PATH]; --help tells more.
// `arguments` are the command's arguments after its name; `inspect` looks at the window of a text that
// delivers (NoWindowInspection where the platform cannot). Returns the exit status, from the decoding
// alone: 0 when the relay would send for every text, 1 when it would send nothing for one of them or one
// cannot reach it (it holds a U+0000), 2 for a usage error (an unknown option, no text, standard input
// without a line, a text that is not code units with --units, a text longer than longestText), each
// reported on one line of `errors`. With --file-type, `readFileType` reads the registration, and the
// status is 0 when files of that type can show in the application's lists, 1 when not (or the build
// cannot read the registry), 2 for a usage error.
int RunExplain(const std::vector<std::u16string>& arguments,
               std::istream& input,
               std::ostream& output,
               std::ostream& errors,
               UpperCaseFunction upperCase,
               WindowInspector inspect = NoWindowInspection,
               FileTypeReader readFileType = NoFileTypeReading);

} // namespace jumptask
