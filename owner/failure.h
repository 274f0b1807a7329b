#pragma once

// A failure record made in one expression, for the owner's library: private to it.

#include "jumptask/result.h"

#include <string>
#include <utility>

namespace jumptask {

inline Failure Fail(Step step, HRESULT error, std::size_t category = noPlace, std::size_t item = noPlace) {
    Failure failure;
    failure.step = step;
    failure.error = error;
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
