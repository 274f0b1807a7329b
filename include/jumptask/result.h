#pragma once

// The one failure record every operation of the owner's half returns or carries, and its one success
// predicate. Windows only.
//
// Out of memory, one rule for every function that can fail: a call that cannot have the memory it
// needs fails at the step it was taking, with E_OUTOFMEMORY, whether its own allocation failed or a
// system call's (whose ERROR_NOT_ENOUGH_MEMORY and ERROR_OUTOFMEMORY are recorded as E_OUTOFMEMORY),
// so that `failure.error == E_OUTOFMEMORY` is the one test for it. A call whose result says what to do
// whatever went wrong (HandOverStartupTask, whose instance mark is a hint) carries the failure all
// the same. Nothing ends the process, and no exception leaves any function of this library; the C
// interface states the same rule (<jumptask/jumptask.h>).

#include "jumptask/enumerations.h"
#include "jumptask/text.h"

#include <windows.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>

namespace jumptask {

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),

// Every step an operation can fail at (the table is in <jumptask/enumerations.h>).
enum class Step : std::uint32_t { JUMPTASK_STEPS(JUMPTASK_ENUMERATOR) };

#undef JUMPTASK_ENUMERATOR

// The step's name for a log: "BeginList", "the relay's path", ...; "" for a number no step has. (The
// other enumerations' names are in <jumptask/names.h>.)
const char* StepName(Step step) noexcept;

// A place in a list's description where a failure has none, and the category that stands for the
// Tasks (the others are indexes into JumpList::categories). The C interface uses the same values.
inline constexpr std::size_t noPlace = static_cast<std::size_t>(-1);
inline constexpr std::size_t tasksCategory = static_cast<std::size_t>(-2);

// What failed: the step and its HRESULT, and where they apply, the place in the list's description
// (a category, and an item within it, for an item's step) and the path that a check looked at (the
// relay's, the application's). A default record is success.
struct [[nodiscard]] Failure {
    Step step = Step::none;
    HRESULT error = S_OK;
    std::size_t category = noPlace;
    std::size_t item = noPlace;
    std::wstring path;
    friend bool operator==(const Failure&, const Failure&) = default;
};

// The success predicate, for a failure record and for every result that carries one (`failure`).
inline bool Succeeded(const Failure& failure) noexcept {
    return failure.step == Step::none;
}
template <typename Result>
requires std::same_as<decltype(Result::failure), Failure>
bool Succeeded(const Result& result) noexcept {
    return Succeeded(result.failure);
}

// The system's message text for an HRESULT, for a log ("Not implemented"), without the line end; a
// text naming the number when the system has none; empty only when even that cannot be allocated.
std::wstring ErrorMessage(HRESULT error) noexcept;

} // namespace jumptask
