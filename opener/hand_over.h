#pragma once

// The opener's hand-over of a start to the application's running instance, by the second-start
// exchange the application's own second start makes: the instance's second-start callback gets it as
// from a second start of the application itself.

#include <windows.h>

namespace jumptask {

// A start of the application, as the opener hands it on.
struct OpenerStart {
    const wchar_t* appUserModelId = nullptr; // the registration's, U+0000-terminated
    const wchar_t* application = nullptr;    // the full path the registration names
    // The second start's record (a SecondStartHeader of <jumptask/protocol.h> and what follows it):
    // every argument as the application would read it, argument 0 its path, then the opener's working
    // directory, which the application started in its place would have; no bytes of its own. Null when
    // there was no room for it, or it is longer than a receiver takes: then nothing is handed over.
    const void* record = nullptr;
    DWORD recordBytes = 0;
};

// Hands `start` to the running instance of its application (the first whose window answers, should
// several run), passing it this process's right to come forward. True when it took it: its callback
// accepted it, or has had it longer than the wait. False when none runs, it refused or declined it (its
// callback, or a receiver that is closing), or did not take it within `waitMilliseconds`. An instance that is still
// starting, its receiver not yet made, is not waited for: the application started in the opener's place waits for it,
// as any second start of the application does.
bool HandOverToInstance(const OpenerStart& start, DWORD waitMilliseconds) noexcept;

} // namespace jumptask
