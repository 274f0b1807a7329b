// The error record, the result codes' and steps' names, an HRESULT's words; what every C function
// shares (c_layer.h).
#include "c_layer.h"

#include <algorithm>
#include <cwchar>

namespace jumptask::c_layer {

// The C and C++ interfaces share their sentinels and their limits.
static_assert(JUMPTASK_NO_PLACE == noPlace);
// ItemsOf and ViewOf put these C++ sentinels into a Failure, and Report copies them to the C
// record without translation, which is right only while both sides have the same values.
static_assert(JUMPTASK_TASKS_CATEGORY == tasksCategory);
static_assert(JUMPTASK_LONGEST_TEXT == longestCommandLine);
static_assert(JUMPTASK_MAXIMUM_CATEGORIES == maximumCategories);
static_assert(JUMPTASK_MAXIMUM_ITEMS == maximumItems);
static_assert(sizeof(wchar_t) == sizeof(CodeUnit));

// A success is written like a failure, so a record used for several calls holds the outcome of the
// last one. A record with version 0 gets this DLL's version; another version is left as the caller
// set it.
jumptask_result Report(jumptask_error* error, jumptask_result result, const Failure& failure) noexcept {
    if (error == nullptr) {
        return result;
    }
    // Every version of the record begins with this one's fields: the whole of them is written.
    error->version = error->version == 0 ? JUMPTASK_ERROR_VERSION : error->version;
    error->result = result;
    error->step = static_cast<std::uint32_t>(failure.step);
    error->hresult = static_cast<std::int32_t>(failure.error);
    error->category = failure.category;
    error->item = failure.item;
    error->path_length = failure.path.size();
    // One place is kept for the 0. With a capacity of 260, a path of 300 units would give
    // path_length 300, 259 units copied and the 0 at index 259, so a path_length of the capacity
    // or more tells the caller that the path was cut.
    const std::size_t kept = std::min(failure.path.size(), static_cast<std::size_t>(JUMPTASK_ERROR_PATH_CAPACITY - 1));
    std::copy_n(failure.path.data(), kept, error->path);
    error->path[kept] = L'\0';
    return result;
}

// Result codes without a case of their own fall to E_INVALIDARG, so a new code that needs another
// HRESULT must get a case here.
jumptask_result Refuse(jumptask_error* error, jumptask_result result) noexcept {
    Failure failure;
    failure.step = Step::checkArguments;
    switch (result) {
    case JUMPTASK_NULL_POINTER:
        failure.error = E_POINTER;
        break;
    case JUMPTASK_BAD_VERSION:
        // HRESULT_FROM_WIN32 puts the Win32 code in the low 16 bits under 0x8007:
        // ERROR_INSUFFICIENT_BUFFER, 122, becomes 0x8007007A.
        failure.error = HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH);
        break;
    case JUMPTASK_TEXT_TOO_LONG:
        failure.error = HRESULT_FROM_WIN32(ERROR_BAD_LENGTH);
        break;
    case JUMPTASK_BUFFER_TOO_SMALL:
        failure.error = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        break;
    case JUMPTASK_OUT_OF_MEMORY:
        failure.error = E_OUTOFMEMORY;
        break;
    default:
        failure.error = E_INVALIDARG;
        break;
    }
    return Report(error, result, failure);
}

jumptask_result FromFailure(jumptask_error* error, const Failure& failure) noexcept {
    if (Succeeded(failure)) {
        return Report(error, JUMPTASK_OK, failure);
    }
    return Report(error, failure.error == E_OUTOFMEMORY ? JUMPTASK_OUT_OF_MEMORY : JUMPTASK_FAILED, failure);
}

// The count goes one past the limit to tell a text of exactly the limit, which passes, from a
// longer one, where wcsnlen stops at limit + 1.
bool Readable(const wchar_t* text) noexcept {
    return text == nullptr || wcsnlen(text, JUMPTASK_LONGEST_TEXT + 1) <= JUMPTASK_LONGEST_TEXT;
}

jumptask_result Give(std::wstring_view text,
                     wchar_t* buffer,
                     std::size_t capacity,
                     std::size_t* length,
                     jumptask_error* error) noexcept {
    if (buffer == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // Written before the capacity test, so a caller whose buffer is too small learns the length to
    // allow for.
    if (length != nullptr) {
        *length = text.size();
    }
    // Equality is refused because the 0 needs a place too: 5 units need a capacity of 6. Nothing
    // is written to the buffer on this path.
    if (capacity <= text.size()) {
        return Refuse(error, JUMPTASK_BUFFER_TOO_SMALL);
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
    return Report(error, JUMPTASK_OK, {});
}

} // namespace jumptask::c_layer

using namespace jumptask;
using namespace jumptask::c_layer;

extern "C" {

uint32_t JUMPTASK_CALL jumptask_version(void) {
    return JUMPTASK_VERSION;
}

const char* JUMPTASK_CALL jumptask_result_name(jumptask_result result) {
    switch (result) {
#define JUMPTASK_RESULT_NAME(NAME, value, text)                                                                        \
    case JUMPTASK_##NAME:                                                                                              \
        return text;
        // The list macro expands to one case per result code, so a code added to the list gets its
        // name here without an edit.
        JUMPTASK_RESULTS(JUMPTASK_RESULT_NAME)
#undef JUMPTASK_RESULT_NAME
    default:
        return "";
    }
}

jumptask_result JUMPTASK_CALL
jumptask_error_message(int32_t hresult, wchar_t* buffer, size_t capacity, size_t* length, jumptask_error* error) {
    return Guarded(error, [&] {
        const std::wstring text = ErrorMessage(static_cast<HRESULT>(hresult));
        // An empty text is taken as the sign that the message could not be allocated.
        if (text.empty()) {
            return Refuse(error, JUMPTASK_OUT_OF_MEMORY);
        }
        return Give(text, buffer, capacity, length, error);
    });
}

jumptask_result JUMPTASK_CALL jumptask_error_init(jumptask_error* record, uint32_t version) {
    const jumptask_error initial = JUMPTASK_ERROR_INIT;
    return InitRecord(record, version, JUMPTASK_ERROR_VERSION, initial);
}

} // extern "C"
