#pragma once

// The opener's hand-over of a start to the application's running instance, by the second-start
// exchange the application's own second start makes: the instance's second-start callback gets it as
// from a second start of the application itself.

#include "jumptask/text.h"

#include <windows.h>

#include <cstddef>

namespace jumptask {

// A start of the application, as the opener hands it on.
struct OpenerStart {
    const wchar_t* appUserModelId = nullptr; // the registration's, U+0000-terminated
    const wchar_t* application = nullptr;    // the full path the registration names
    // Every argument as the application would read it, argument 0 its path, each followed by a
    // U+0000: the record's form.
    const CodeUnit* arguments = nullptr;
    std::size_t argumentCount = 0;
    std::size_t argumentUnits = 0;
    // The opener's working directory, which the application started in its place would have.
    const CodeUnit* workingDirectory = nullptr;
    std::size_t directoryUnits = 0;
};

// Hands `start` to a running instance of its application (each in turn, should several run), passing
// it this process's right to come forward. True when one took it: its callback accepted it, or has had
// it longer than the wait. False when none runs, each declined (its callback, or a receiver that is
// closing), or none took it within `waitMilliseconds`. An instance that is still starting, its receiver
// not yet made, is not waited for: the application started in the opener's place waits for it, as any
// second start of the application does.
bool HandOverToInstance(const OpenerStart& start, DWORD waitMilliseconds) noexcept;

} // namespace jumptask
