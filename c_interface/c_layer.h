#pragma once

// What every function of the C layer shares: the error record written the same way everywhere, the
// C layer's own checks, texts handed out, allocation failures kept inside. Private to the DLL.

#include "jumptask/jumptask.h"
#include "jumptask/owner.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace jumptask::c_layer {

// The caller's error record, written as far as this DLL knows it (a later version only extends it):
// `result` and `failure`, or nothing for a null record. Gives `result`.
jumptask_result Report(jumptask_error* error, jumptask_result result, const Failure& failure) noexcept;

// The C layer's own refusal of its arguments: JUMPTASK_STEP_CHECK_ARGUMENTS with the HRESULT that goes
// with `result` (E_POINTER for a null pointer, and so on, as the header lists them).
jumptask_result Refuse(jumptask_error* error, jumptask_result result) noexcept;

// The C++ call's failure as the C result: JUMPTASK_OK, JUMPTASK_OUT_OF_MEMORY for E_OUTOFMEMORY,
// otherwise JUMPTASK_FAILED; written to the record whole.
jumptask_result FromFailure(jumptask_error* error, const Failure& failure) noexcept;

// A text the DLL may read: null (where the caller may leave it out) or at most JUMPTASK_LONGEST_TEXT
// code units, looked at no further.
bool Readable(const wchar_t* text) noexcept;

// `text` into the caller's buffer of `capacity` code units with its 0, and its length.
jumptask_result Give(
    std::wstring_view text, wchar_t* buffer, std::size_t capacity, std::size_t* length, jumptask_error* error) noexcept;

// A record version the caller may give: 1 up to this DLL's newest.
constexpr bool KnownVersion(std::uint32_t version, std::uint32_t newest) noexcept {
    return version >= 1 && version <= newest;
}

// `body`, with an allocation failure (or a size beyond any allocation) inside it reported as
// JUMPTASK_OUT_OF_MEMORY at the C layer's step: nothing leaves a C function as an exception.
template <typename Body> jumptask_result Guarded(jumptask_error* error, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    Failure failure;
    failure.step = Step::checkArguments;
    failure.error = E_OUTOFMEMORY;
    return Report(error, JUMPTASK_OUT_OF_MEMORY, failure);
}

// A record of `version` set to its INIT values: the common body of every _init function.
template <typename Record> jumptask_result
InitRecord(Record* record, std::uint32_t version, std::uint32_t newest, const Record& initial) noexcept {
    if (record == nullptr) {
        return JUMPTASK_NULL_POINTER;
    }
    if (!KnownVersion(version, newest)) {
        return JUMPTASK_BAD_VERSION;
    }
    *record = initial;
    record->version = version;
    return JUMPTASK_OK;
}

// The same for a record that grew: only the first `size` bytes, the record of `version` (older
// callers' records are shorter), are written.
template <typename Record> jumptask_result InitRecordPrefix(
    Record* record, std::uint32_t version, std::uint32_t newest, const Record& initial, std::size_t size) noexcept {
    if (record == nullptr) {
        return JUMPTASK_NULL_POINTER;
    }
    if (!KnownVersion(version, newest)) {
        return JUMPTASK_BAD_VERSION;
    }
    std::memcpy(static_cast<void*>(record), &initial, size);
    record->version = version;
    return JUMPTASK_OK;
}

} // namespace jumptask::c_layer
