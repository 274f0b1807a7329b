// The shell double in C: the C++ TestShell behind a handle, its committed list as records the DLL
// holds until they are freed.
#include "c_layer.h"

#include "jumptask/testing.h"

#include <memory>

using namespace jumptask;
using namespace jumptask::c_layer;

// Gives C callers a scripted shell to test against: they set its slots, recent tracking and
// failures, then read, remove or click what was committed. The calls refuse bad pointers or texts,
// then pass to the TestShell inside the handle and turn its Failure into a C result. Reading
// builds a separate snapshot that owns both the C++ list and the C records pointing into it, so it
// has a lifetime of its own and is freed by its own call. The handle itself lasts from create to
// destroy.
struct jumptask_test_shell {
    TestShell shell;
};

namespace {

// The records a read gives, and the C++ list their texts point into.
struct CommittedSnapshot : jumptask_committed_list {
    // Owns the strings that the records point to, so it must not be changed or moved once they are
    // built.
    CommittedList list;
    std::vector<jumptask_committed_category> categoryRecords;
    // One inner vector for each category, at the same index as in `list.categories`; a category
    // record's `items` points into it.
    std::vector<std::vector<jumptask_committed_item>> itemRecords;
};

// Copies no text: the record holds pointers into `item`, which must stay in place as long as the
// record is used. A temporary would leave them dangling.
jumptask_committed_item ItemRecord(const CommittedItem& item) noexcept {
    jumptask_committed_item record{};
    record.title = item.title.c_str();
    record.path = item.path.c_str();
    record.arguments = item.arguments.c_str();
    record.working_directory = item.workingDirectory.c_str();
    record.description = item.description.c_str();
    record.icon_path = item.iconPath.c_str();
    record.icon_index = item.iconIndex;
    // The two flags are independent bits, so an item can carry both, one or neither.
    record.flags = (item.separator ? JUMPTASK_COMMITTED_SEPARATOR : 0u) | (item.shown ? JUMPTASK_COMMITTED_SHOWN : 0u);
    record.file_path = item.filePath.c_str();
    return record;
}

} // namespace

extern "C" {

jumptask_result JUMPTASK_CALL jumptask_test_shell_create(jumptask_test_shell** shell, jumptask_error* error) {
    if (shell == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    *shell = new (std::nothrow) jumptask_test_shell;
    if (*shell == nullptr) {
        return Refuse(error, JUMPTASK_OUT_OF_MEMORY);
    }
    // The constructor returns no result, so whether the double could be set up is asked here. The
    // Failure is held by value because it is still needed after the shell is deleted below.
    const Failure status = (*shell)->shell.Status();
    if (!Succeeded(status)) {
        // A failed create leaves the caller with null and nothing to destroy.
        delete *shell;
        *shell = nullptr;
    }
    return FromFailure(error, status);
}

void JUMPTASK_CALL jumptask_test_shell_destroy(jumptask_test_shell* shell) {
    delete shell;
}

jumptask_result JUMPTASK_CALL jumptask_test_shell_set_slots(jumptask_test_shell* shell,
                                                            uint32_t slots,
                                                            jumptask_error* error) {
    if (shell == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    shell->shell.SetSlots(slots);
    // An empty Failure stands for success, so `error` is filled by the same path as for a failing
    // call.
    return FromFailure(error, {});
}

jumptask_result JUMPTASK_CALL jumptask_test_shell_set_recent_tracking(jumptask_test_shell* shell,
                                                                      uint32_t on,
                                                                      jumptask_error* error) {
    if (shell == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // Any nonzero value turns tracking on: 2 counts the same as 1.
    shell->shell.SetRecentTracking(on != 0);
    return FromFailure(error, {});
}

// Only failure codes are taken, and these are negative as int32_t: 0x80004005 arrives as
// -2147467259 and passes, while S_OK (0) and S_FALSE (1) are refused. An `occurrence` of 0 is
// refused too, so the first one is 1.
jumptask_result JUMPTASK_CALL jumptask_test_shell_fail_at(
    jumptask_test_shell* shell, uint32_t step, int32_t hresult, uint32_t occurrence, jumptask_error* error) {
    if (shell == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // A step no step has would never come: refused, as any other number C cannot state in its types.
    if (hresult >= 0 || occurrence == 0 || StepName(static_cast<Step>(step))[0] == '\0') {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
    }
    shell->shell.FailAt(static_cast<Step>(step), static_cast<HRESULT>(hresult), occurrence);
    return FromFailure(error, {});
}

jumptask_result JUMPTASK_CALL jumptask_test_shell_read(jumptask_test_shell* shell,
                                                       const wchar_t* app_user_model_id,
                                                       jumptask_committed_list** list,
                                                       jumptask_error* error) {
    if (shell == nullptr || list == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    *list = nullptr;
    if (!Readable(app_user_model_id)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    return Guarded(error, [&] {
        // Held by a unique_ptr until the end, so a throw or a failed read frees the half-built
        // snapshot and `*list` stays null.
        auto snapshot = std::make_unique<CommittedSnapshot>();
        // Stored in its final place before any record is made, because the records take pointers
        // into these strings.
        snapshot->list = shell->shell.Committed(app_user_model_id);
        if (!Succeeded(snapshot->list)) {
            return FromFailure(error, snapshot->list.failure);
        }
        const std::vector<CommittedCategory>& categories = snapshot->list.categories;
        // Sized up front so that each category's vector exists at its index before the loop fills
        // it.
        snapshot->itemRecords.resize(categories.size());
        snapshot->categoryRecords.reserve(categories.size());
        for (std::size_t index = 0; index < categories.size(); ++index) {
            std::vector<jumptask_committed_item>& items = snapshot->itemRecords[index];
            for (const CommittedItem& item : categories[index].items) {
                items.push_back(ItemRecord(item));
            }
            jumptask_committed_category category{};
            category.kind = static_cast<std::uint32_t>(categories[index].kind);
            category.title = categories[index].title.c_str();
            // Taken only after the inner loop, since a push_back may move the buffer. An empty
            // category gives a count of 0, and its pointer must not be read.
            category.items = items.data();
            category.item_count = items.size();
            snapshot->categoryRecords.push_back(category);
        }
        snapshot->version = JUMPTASK_COMMITTED_LIST_VERSION;
        snapshot->app_user_model_id = snapshot->list.appUserModelId.c_str();
        // Taken after the last category is added, for the same reason as the item pointers.
        snapshot->categories = snapshot->categoryRecords.data();
        snapshot->category_count = snapshot->categoryRecords.size();
        *list = snapshot.release();
        return FromFailure(error, {});
    });
}

// The cast back to the full snapshot is needed: the C record has no virtual destructor, so
// deleting through it would be undefined and would miss the strings and vectors. Pass only a list
// that jumptask_test_shell_read gave, and only once; null does nothing.
void JUMPTASK_CALL jumptask_committed_list_free(jumptask_committed_list* list) {
    delete static_cast<CommittedSnapshot*>(list);
}

jumptask_result JUMPTASK_CALL jumptask_test_shell_activity(jumptask_test_shell* shell,
                                                           jumptask_shell_activity* activity,
                                                           jumptask_error* error) {
    if (shell == nullptr || activity == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // The counts are then assigned by position, so their order must match the field order of
    // jumptask_shell_activity.
    const ShellActivity counted = shell->shell.Activity();
    *activity = {
        counted.listsCreated, counted.listsBegun, counted.listsCommitted, counted.listsAborted, counted.listsDeleted};
    return FromFailure(error, {});
}

jumptask_result JUMPTASK_CALL jumptask_test_shell_remove(
    jumptask_test_shell* shell, const wchar_t* app_user_model_id, size_t category, size_t item, jumptask_error* error) {
    if (shell == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (!Readable(app_user_model_id)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    // The ID comes first in the C call but last in the C++ one. The indexes are not checked here;
    // what TestShell makes of them comes back as its Failure.
    return FromFailure(error, shell->shell.Remove(category, item, app_user_model_id));
}

jumptask_result JUMPTASK_CALL jumptask_test_shell_click(jumptask_test_shell* shell,
                                                        const wchar_t* app_user_model_id,
                                                        size_t category,
                                                        size_t item,
                                                        uint32_t wait_milliseconds,
                                                        uint32_t* process,
                                                        uint32_t* exit_code,
                                                        jumptask_error* error) {
    if (shell == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (!Readable(app_user_model_id)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    // `wait_milliseconds` is passed on unchanged, so the C constant for an endless wait must equal
    // the Windows one.
    static_assert(JUMPTASK_INFINITE == INFINITE);
    const ClickResult clicked = shell->shell.Click(category, item, app_user_model_id, wait_milliseconds);
    // Both outputs are optional, and are written before the failure is reported, so they are set
    // even when the click failed.
    if (process != nullptr) {
        *process = clicked.process;
    }
    if (exit_code != nullptr) {
        *exit_code = clicked.exitCode;
    }
    return FromFailure(error, clicked.failure);
}

} // extern "C"
