// Files in C: the shell's Recent for the application, and a file type registered for the user.
#include "c_layer.h"

using namespace jumptask;
using namespace jumptask::c_layer;

namespace {

// The C record as the C++ one, after the checks C cannot state in its types.
jumptask_result
RegistrationOf(const jumptask_file_type* given, FileTypeRegistration& registration, jumptask_error* error) {
    // The null and version checks come first, since the other fields may be read only from a
    // record whose version is known.
    if (given == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (!KnownVersion(given->version, JUMPTASK_FILE_TYPE_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    // A bit outside the two known flags refuses the whole record, even beside valid ones, so a
    // caller is not left to think that an unknown flag took effect.
    if ((given->flags & ~(JUMPTASK_FILE_TYPE_TAKE_OVER | JUMPTASK_FILE_TYPE_THROUGH_OPENER)) != 0) {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
    }
    // Null texts pass this loop, since Readable accepts null; it bounds lengths and does not
    // decide which texts are required.
    for (const wchar_t* text : {given->extension,
                                given->prog_id,
                                given->type_name,
                                given->app_user_model_id,
                                given->application_path,
                                given->opener_path}) {
        if (!Readable(text)) {
            return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
        }
    }
    // Filled after the last check, so a refused record leaves the registration as it was.
    registration.extension = given->extension;
    registration.progId = given->prog_id;
    registration.typeName = given->type_name;
    registration.appUserModelId = given->app_user_model_id;
    registration.applicationPath = given->application_path;
    registration.takeOver = (given->flags & JUMPTASK_FILE_TYPE_TAKE_OVER) != 0;
    registration.throughOpener = (given->flags & JUMPTASK_FILE_TYPE_THROUGH_OPENER) != 0;
    registration.openerPath = given->opener_path;
    return JUMPTASK_OK;
}

// The common course of registering and unregistering: the record is checked and converted, the
// given call runs on it, and its result is turned into the C one. The two exported functions
// differ just in the call they pass.
template <typename Call> jumptask_result
FileType(const jumptask_file_type* given, size_t* changed, jumptask_error* error, Call&& call) noexcept {
    FileTypeRegistration registration;
    const jumptask_result checked = RegistrationOf(given, registration, error);
    if (checked != JUMPTASK_OK) {
        return checked;
    }
    // The count is handed out before the failure is looked at, so a call that failed part of the
    // way still reports it. When the record is refused, the caller's count is not touched.
    const FileTypeResult result = call(registration);
    if (changed != nullptr) {
        *changed = result.changed;
    }
    return FromFailure(error, result.failure);
}

} // namespace

extern "C" {

jumptask_result JUMPTASK_CALL jumptask_add_to_recent(const wchar_t* path,
                                                     const wchar_t* app_user_model_id,
                                                     jumptask_error* error) {
    // Tested apart from the length, because Readable lets null through: the path is required,
    // while the application's ID may be null.
    if (path == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (!Readable(path) || !Readable(app_user_model_id)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    return FromFailure(error, AddToRecent(path, app_user_model_id));
}

// A null ID passes the check and goes on to ClearRecent as null.
jumptask_result JUMPTASK_CALL jumptask_clear_recent(const wchar_t* app_user_model_id, jumptask_error* error) {
    if (!Readable(app_user_model_id)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    return FromFailure(error, ClearRecent(app_user_model_id));
}

// The whole record is overwritten, so the caller sets its fields after this call, not before.
jumptask_result JUMPTASK_CALL jumptask_file_type_init(jumptask_file_type* record, uint32_t version) {
    const jumptask_file_type initial = JUMPTASK_FILE_TYPE_INIT;
    return InitRecord(record, version, JUMPTASK_FILE_TYPE_VERSION, initial);
}

jumptask_result JUMPTASK_CALL jumptask_register_file_type(const jumptask_file_type* file_type,
                                                          size_t* changed,
                                                          jumptask_error* error) {
    return FileType(file_type, changed, error, [](const FileTypeRegistration& registration) {
        return RegisterFileType(registration);
    });
}

// The record goes through the same checks as for registering, so an unknown flag or an overlong
// text is refused here too, before anything is removed.
jumptask_result JUMPTASK_CALL jumptask_unregister_file_type(const jumptask_file_type* file_type,
                                                            size_t* changed,
                                                            jumptask_error* error) {
    return FileType(file_type, changed, error, [](const FileTypeRegistration& registration) {
        return UnregisterFileType(registration);
    });
}

} // extern "C"
