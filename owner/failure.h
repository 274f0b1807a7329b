#pragma once

// A failure record made in one expression, for the owner's library: private to it. Every failure is
// made here, so that the out-of-memory rule of <jumptask/result.h> holds for all of them: the
// platform's two out-of-memory errors are recorded as E_OUTOFMEMORY, the one HRESULT that says it.

#include "jumptask/result.h"

#include <string>
#include <utility>

namespace jumptask {

inline HRESULT OutOfMemoryAsOne(HRESULT error) noexcept {
    return error == HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY) || error == HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY)
               ? E_OUTOFMEMORY
               : error;
}

inline Failure Fail(Step step, HRESULT error, std::size_t category = noPlace, std::size_t item = noPlace) {
    Failure failure;
    failure.step = step;
    failure.error = OutOfMemoryAsOne(error);
    failure.category = category;
    failure.item = item;
    return failure;
}

inline Failure FailAt(Step step, HRESULT error, std::wstring path) {
    Failure failure = Fail(step, error);
    failure.path = std::move(path);
    return failure;
}

} // namespace jumptask
