#pragma once

// The Jump List double behind <jumptask/testing.h>: the state a TestShell shares with every shell
// object the double made, the switch that puts one in place for the process, and the factories
// publishing takes from it. Private to the owner's library.

#include "jumptask/sys/shell.h"
#include "jumptask/testing.h"

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace jumptask {

struct PlannedFailure {
    Step step = Step::none;
    HRESULT error = S_OK;
    std::uint32_t remaining = 1; // the times the step is still to be taken, this one included
};

struct ShellDoubleState {
    mutable std::mutex mutex;
    UINT slots = defaultSlots;
    bool recentTracking = true;
    std::vector<PlannedFailure> failures;
    // What was committed, and what the user removed, for each AppUserModelID.
    std::map<std::wstring, std::vector<CommittedCategory>> lists;
    std::map<std::wstring, std::vector<CommittedItem>> removed;
    std::optional<std::wstring> lastCommitted; // the ID of the list committed last
    ShellActivity activity;

    // The error planned for this taking of `step`, or S_OK. Called with `mutex` held.
    HRESULT Take(Step step);
};

// Puts `state` in place for the process; false when another state is in place.
bool PlaceTestShell(const std::shared_ptr<ShellDoubleState>& state) noexcept;
// Takes `state` out of place, when it is the one in place.
void RemoveTestShell(const ShellDoubleState* state) noexcept;

// The double's factories while a TestShell is in place; every member null otherwise (the system's
// objects). Each factory finds the state in place when it is called.
ShellServices TestShellServices() noexcept;

// The command line template (shell\open\command, "%1" for the file) of the registration that makes
// `appUserModelId`'s application (for an empty ID, this process's executable) a handler of `file`'s
// type, in the user's classes and then the machine's; none when there is no such registration. May
// throw std::bad_alloc.
std::optional<std::wstring> RegisteredHandler(const std::wstring& file, const std::wstring& appUserModelId);

} // namespace jumptask
