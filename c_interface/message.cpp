// The message helpers in C: the arguments, the relay's message, the message filter.
#include "c_layer.h"

#include <optional>

using namespace jumptask;
using namespace jumptask::c_layer;

namespace {

// The view borrows the argument's characters and copies nothing, so it must not outlive the
// JumpTaskArgument behind it.
std::wstring_view WideView(const JumpTaskArgument& argument) noexcept {
    return {WideText(argument), argument.length};
}

// Shared end of both formatting functions. The formatter has already run when this is called, and
// an empty optional is its way of saying no, turned here into JUMPTASK_INVALID_ARGUMENT.
jumptask_result GiveArgument(const std::optional<JumpTaskArgument>& argument,
                             wchar_t* buffer,
                             size_t capacity,
                             size_t* length,
                             jumptask_error* error) noexcept {
    // Tested before the argument, so a call with a null buffer and an unusable task number gets
    // JUMPTASK_NULL_POINTER.
    if (buffer == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    return argument ? Give(WideView(*argument), buffer, capacity, length, error)
                    : Refuse(error, JUMPTASK_INVALID_ARGUMENT);
}

} // namespace

extern "C" {

jumptask_result JUMPTASK_CALL jumptask_format_argument(
    uint32_t task_number, void* window, wchar_t* buffer, size_t capacity, size_t* length, jumptask_error* error) {
    return GiveArgument(
        FormatJumpTaskArgument(task_number, static_cast<HWND>(window)), buffer, capacity, length, error);
}

jumptask_result JUMPTASK_CALL jumptask_format_startup_argument(
    uint32_t task_number, wchar_t* buffer, size_t capacity, size_t* length, jumptask_error* error) {
    return GiveArgument(FormatStartupArgument(task_number), buffer, capacity, length, error);
}

uint32_t JUMPTASK_CALL jumptask_message(void) {
    return JumpTaskMessage();
}

jumptask_result JUMPTASK_CALL
jumptask_read_task(uint32_t message, uintptr_t wparam, intptr_t lparam, uint32_t* task_number, jumptask_error* error) {
    // Refused before the message is looked at, so a null pointer is an error even for messages
    // that carry no task.
    if (task_number == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    const std::optional<std::uint32_t> task = ReadJumpTask(message, wparam, lparam);
    if (!task) {
        Failure notATask;
        // S_FALSE is a success code: a message that is no task is an ordinary answer in a message
        // loop, told apart by JUMPTASK_NOT_A_TASK. The caller's task_number stays as it was.
        notATask.error = S_FALSE;
        return Report(error, JUMPTASK_NOT_A_TASK, notATask);
    }
    *task_number = *task;
    return Report(error, JUMPTASK_OK, {});
}

jumptask_result JUMPTASK_CALL jumptask_allow_messages(void* window, jumptask_error* error) {
    return FromFailure(error, AllowJumpTaskMessages(static_cast<HWND>(window)));
}

} // extern "C"
