#pragma once

#include "decode/jump_task.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace jumptask {

inline constexpr int explainDelivers = 0;
inline constexpr int explainSendsNothing = 1;
inline constexpr int explainUsageError = 2;

// jumptask-explain [--json] [--units] [--command-line] (TEXT | --stdin)
// `arguments` are the command's arguments after its name. Returns the exit status: 0 when the relay
// would send for every text, 1 when it would send nothing for one of them, 2 for a usage error.
int RunExplain(const std::vector<std::u16string>& arguments,
               std::istream& input,
               std::ostream& output,
               std::ostream& errors,
               UpperCaseFunction upperCase);

} // namespace jumptask
