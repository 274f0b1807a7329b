// A start of the application in C: its task, the hand-over to a running instance, the instance mark.
#include "startup.h"

#include <cstddef>

using namespace jumptask;
using namespace jumptask::c_layer;

// Lets a C caller read the task out of a command line, or try to hand its start over to an
// instance already running, and gives it a handle that owns the instance mark. The entry points
// first check pointers, versions and text lengths, then run the C++ call inside Guarded. A
// hand-over's result goes through Give, which wraps the mark in a new handle and has GiveStartup
// copy the plain fields. The caller owns that handle until it passes it to
// jumptask_instance_release.
struct jumptask_instance {
    InstanceMark mark;
};

extern "C" {

jumptask_result JUMPTASK_CALL jumptask_read_startup_task(
    const wchar_t* command_line, uint32_t* kind, uint32_t* task_number, uint32_t* fault, jumptask_error* error) {
    // Only `kind` is required. `task_number` and `fault` may be null, and are then skipped.
    if (kind == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (!Readable(command_line)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    return Guarded(error, [&] {
        // The outputs are written before the failure is turned into a result, so they hold what
        // was read even when the call reports a failure. After a refusal above they are untouched.
        const StartupTask task = ReadStartupTask(command_line);
        *kind = static_cast<std::uint32_t>(task.kind);
        if (task_number != nullptr) {
            *task_number = task.taskNumber;
        }
        if (fault != nullptr) {
            *fault = static_cast<std::uint32_t>(task.fault);
        }
        return FromFailure(error, task.failure);
    });
}

} // extern "C"

namespace {

// The result into the caller's record; the mark handed out.
void Give(StartupResult& result, jumptask_startup& startup) {
    // Allocated before the record is touched: if this throws, the caller's startup keeps its old
    // values. A handle is made whatever the action is, so there is one to release after a
    // hand-over too.
    auto mark = std::make_unique<jumptask_instance>();
    mark->mark = std::move(result.mark);
    GiveStartup(result, startup);
    startup.mark = mark.release();
}

} // namespace

extern "C" {

jumptask_result JUMPTASK_CALL jumptask_startup_init(jumptask_startup* record, uint32_t version) {
    const jumptask_startup initial = JUMPTASK_STARTUP_INIT;
    return InitRecord(record, version, JUMPTASK_STARTUP_VERSION, initial);
}

jumptask_result JUMPTASK_CALL jumptask_startup_options_init(jumptask_startup_options* record, uint32_t version) {
    const jumptask_startup_options initial = JUMPTASK_STARTUP_OPTIONS_INIT;
    return InitRecord(record, version, JUMPTASK_STARTUP_OPTIONS_VERSION, initial);
}

jumptask_result JUMPTASK_CALL jumptask_hand_over_startup(const wchar_t* app_user_model_id,
                                                         const jumptask_startup_options* options,
                                                         jumptask_startup* startup,
                                                         jumptask_error* error) {
    if (app_user_model_id == nullptr || startup == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // The record is an output, yet its version is read first, so the caller must have initialised
    // it before the call.
    if (!KnownVersion(startup->version, JUMPTASK_STARTUP_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    StartupOptions cpp;
    // StartupOptionsOf has already written the refusal to `error`, so its result is passed on as
    // it is.
    if (const jumptask_result checked = StartupOptionsOf(options, cpp, error); checked != JUMPTASK_OK) {
        return checked;
    }
    if (!Readable(app_user_model_id)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    return Guarded(error, [&] {
        StartupResult result = HandOverStartup(app_user_model_id, cpp);
        // Filled before the failure is reported, so the caller can act on `startup` either way.
        Give(result, *startup);
        return Report(error, JUMPTASK_OK, result.failure);
    });
}

// The same hand-over with the command line and the wait given directly, without an options record,
// so there is no working directory or data to pass.
jumptask_result JUMPTASK_CALL jumptask_hand_over_startup_task(const wchar_t* app_user_model_id,
                                                              const wchar_t* command_line,
                                                              uint32_t wait_milliseconds,
                                                              jumptask_startup* startup,
                                                              jumptask_error* error) {
    if (app_user_model_id == nullptr || startup == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (!KnownVersion(startup->version, JUMPTASK_STARTUP_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    if (!Readable(app_user_model_id) || !Readable(command_line)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    return Guarded(error, [&] {
        StartupResult result = HandOverStartupTask(app_user_model_id, command_line, wait_milliseconds);
        Give(result, *startup);
        // What went wrong on the way is told; the action still says what to do.
        return Report(error, JUMPTASK_OK, result.failure);
    });
}

// The handle came from this DLL's own allocation, so it must be freed here and not by the caller's
// runtime. Null does nothing.
void JUMPTASK_CALL jumptask_instance_release(jumptask_instance* mark) {
    delete mark;
}

} // extern "C"

namespace jumptask::c_layer {

jumptask_result
StartupOptionsOf(const jumptask_startup_options* options, StartupOptions& cpp, jumptask_error* error) noexcept {
    // `cpp` is left as the caller constructed it, which is what gives the defaults.
    if (options == nullptr) {
        return JUMPTASK_OK;
    }
    // Checked before any other field is read, since the version says which layout the record has.
    if (!KnownVersion(options->version, JUMPTASK_STARTUP_OPTIONS_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    if (!Readable(options->command_line) || !Readable(options->working_directory)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    // Null data passes only with size 0: null with size 4 is refused, and so is a size of 65537,
    // whatever the pointer.
    if (options->data_size > longestSecondStartData || (options->data == nullptr && options->data_size != 0)) {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
    }
    // Assigned only after the last check, so a refusal leaves `cpp` unchanged.
    cpp.commandLine = options->command_line;
    cpp.workingDirectory = options->working_directory;
    cpp.data = options->data;
    cpp.dataSize = options->data_size;
    cpp.waitMilliseconds = options->wait_milliseconds;
    return JUMPTASK_OK;
}

void GiveStartup(const StartupResult& result, jumptask_startup& startup) noexcept {
    // The enums are cast without a mapping, so the C constants must keep the same numbers as the
    // C++ enumerators.
    startup.action = static_cast<std::uint32_t>(result.action);
    startup.task_number = result.taskNumber;
    startup.fault = static_cast<std::uint32_t>(result.fault);
    startup.other_instance_running = result.otherInstanceRunning ? 1u : 0u;
    startup.other_process = result.otherProcess;
    startup.second_start_outcome = static_cast<std::uint32_t>(result.secondStartOutcome);
}

} // namespace jumptask::c_layer
