// What a file type's registration lacks for an application, weighed from what was read: platform-free,
// so that every build of the explainer weighs as the library does.
#include "jumptask/file_type_finding.h"

#include "decode/opener_command.h"
#include "jumptask/protocol.h"

namespace jumptask {
namespace {

// Only A to Z change ('Q' - 'A' + 'a' is 'q'); a letter outside ASCII equals only itself. The
// arithmetic is done in int, hence the cast back.
CodeUnit Folded(CodeUnit unit) noexcept {
    return unit >= u'A' && unit <= u'Z' ? static_cast<CodeUnit>(unit - u'A' + u'a') : unit;
}

// Registry names and paths compare without regard to ASCII letter case, as Windows compares them.
bool SameIgnoringCase(TextView left, TextView right) noexcept {
    // Equal lengths also keep right[index] in range in the loop below.
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index) {
        if (Folded(left[index]) != Folded(right[index])) {
            return false;
        }
    }
    return true;
}

bool PassesPath(TextView command) noexcept {
    return command.find(u"%1") != TextView::npos || command.find(u"%L") != TextView::npos ||
           command.find(u"%l") != TextView::npos;
}

} // namespace

// The cases are expanded from the findings list, so an entry added there gets its text here
// without an edit.
const char* FileTypeFindingName(FileTypeFinding finding) noexcept {
    switch (finding) {
#define JUMPTASK_NAME_CASE(name, NAME, value, text)                                                                    \
    case FileTypeFinding::name:                                                                                        \
        return text;
        JUMPTASK_FILE_TYPE_FINDINGS(JUMPTASK_NAME_CASE)
#undef JUMPTASK_NAME_CASE
    }
    // Reached only by a value outside the list, such as one cast from a number.
    return "";
}

TextView CommandProgram(TextView command) noexcept {
    std::size_t start = 0;
    while (start < command.size() && command[start] == u' ') {
        ++start;
    }
    if (start < command.size() && command[start] == u'"') {
        // With no closing quote, the rest of the command is taken as the program.
        const std::size_t end = command.find(u'"', start + 1);
        return command.substr(start + 1, end == TextView::npos ? TextView::npos : end - start - 1);
    }
    const std::size_t end = command.find(u' ', start);
    return command.substr(start, end == TextView::npos ? TextView::npos : end - start);
}

bool StartsOpener(TextView command) noexcept {
    const TextView program = CommandProgram(command);
    const std::size_t separator = program.find_last_of(u"\\/");
    // Only the name after the last separator counts, so an opener in any folder is recognised.
    return SameIgnoringCase(program.substr(separator == TextView::npos ? 0 : separator + 1), openerProgramName);
}

// A command that starts the opener but can't be read gives an empty view, which the file check
// then counts as an application that is not there.
TextView OpenedApplication(TextView command) noexcept {
    if (!StartsOpener(command)) {
        return CommandProgram(command);
    }
    const OpenerCommand opener = ReadOpenerCommand(command);
    return opener.fault == OpenerCommandFault::none ? opener.application : TextView{};
}

// The first lack met is the one returned, so the order matters: each test relies on what the
// earlier ones established, and the optionals are dereferenced only after their own test.
FileTypeFinding FindingOf(const FileTypeFound& found, TextView appUserModelId, TextView application) noexcept {
    if (!found.progId || found.progId->empty() || !found.progIdRegistered) {
        return FileTypeFinding::noProgId;
    }
    if (!found.appUserModelId || found.appUserModelId->empty()) {
        return FileTypeFinding::noAppUserModelId;
    }
    if (!SameIgnoringCase(*found.appUserModelId, appUserModelId)) {
        return FileTypeFinding::otherAppUserModelId;
    }
    if (!found.openCommand || found.openCommand->empty()) {
        return FileTypeFinding::noOpenCommand;
    }
    const TextView command = *found.openCommand;
    // The file's path: anywhere in a plain command; through the opener only among the application's own
    // arguments, after the marker (the opener hands nothing before it to the application).
    TextView passed = command;
    if (StartsOpener(command)) {
        // Faults come first, since the other fields are used only from a command read without one.
        const OpenerCommand opener = ReadOpenerCommand(command);
        if (opener.fault != OpenerCommandFault::none) {
            return FileTypeFinding::openerCommand;
        }
        if (!SameIgnoringCase(opener.appUserModelId, appUserModelId)) {
            return FileTypeFinding::openerOtherId;
        }
        if (found.openerExists == false) {
            return FileTypeFinding::noOpener;
        }
        if (found.openedApplicationExists == false) {
            return FileTypeFinding::noApplication;
        }
        // The position must lie within the command: substr throws past the end, which would
        // terminate in this noexcept function.
        passed = command.substr(opener.arguments);
    }
    // An empty application skips this test. Otherwise the paths are compared as text, so two
    // spellings of one file differ.
    if (!application.empty() && !SameIgnoringCase(OpenedApplication(command), application)) {
        return FileTypeFinding::otherProgram;
    }
    if (!PassesPath(passed)) {
        return FileTypeFinding::dropsPath;
    }
    return FileTypeFinding::complete;
}

} // namespace jumptask
