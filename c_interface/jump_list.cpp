// The Jump List in C: the records checked and seen as the C++ description, publishing, deleting.
#include "list_view.h"

#include <algorithm>

namespace jumptask::c_layer {
namespace {

// Fills one C++ item from one C item. It checks what must hold before the fields can be read and
// passes on the task number as it is.
jumptask_result ItemOf(const jumptask_item& given, JumpItem& item, jumptask_error* error) noexcept {
    constexpr std::uint32_t knownFlags = JUMPTASK_ITEM_ALWAYS_STARTS_APPLICATION | JUMPTASK_ITEM_SEPARATOR;
    if ((given.flags & ~knownFlags) != 0) {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
    }
    // Each text is measured before one is assigned, so a refused item leaves its C++ counterpart
    // unfilled.
    for (const wchar_t* text : {given.title,
                                given.description,
                                given.application_arguments,
                                given.working_directory,
                                given.icon_path,
                                given.file_path}) {
        if (!Readable(text)) {
            return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
        }
    }
    item.title = given.title;
    item.description = given.description;
    item.taskNumber = given.task_number;
    item.applicationArguments = given.application_arguments;
    item.workingDirectory = given.working_directory;
    item.iconPath = given.icon_path;
    item.iconIndex = given.icon_index;
    item.alwaysStartsApplication = (given.flags & JUMPTASK_ITEM_ALWAYS_STARTS_APPLICATION) != 0;
    item.separator = (given.flags & JUMPTASK_ITEM_SEPARATOR) != 0;
    item.filePath = given.file_path;
    return JUMPTASK_OK;
}

// The C++ bound, checked here before anything is sized by a count from C: refused as C++ refuses it.
jumptask_result CheckCount(std::size_t count, std::size_t bound, std::size_t category, jumptask_error* error) {
    // The bound itself is allowed: with a bound of 100, a count of 100 passes and 101 is refused.
    if (count <= bound) {
        return JUMPTASK_OK;
    }
    // Reported as a failed checkList step and not through Refuse, so that the record can name the
    // category at fault.
    Failure failure;
    failure.step = Step::checkList;
    failure.error = E_INVALIDARG;
    failure.category = category;
    return Report(error, JUMPTASK_FAILED, failure);
}

// A null array is accepted with a count of 0, as an empty list. The category is carried along just
// for the error record: tasksCategory for the tasks, otherwise the category's index.
jumptask_result ItemsOf(const jumptask_item* given,
                        std::size_t count,
                        std::size_t category,
                        std::vector<JumpItem>& items,
                        jumptask_error* error) {
    if (given == nullptr && count != 0) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // Must come before resize, which would otherwise try to allocate whatever count the caller
    // gave.
    const jumptask_result counted = CheckCount(count, maximumItems, category, error);
    if (counted != JUMPTASK_OK) {
        return counted;
    }
    items.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        // The first refused item ends the conversion. The items before it stay filled, which is
        // harmless because the callers drop the view on a failure.
        const jumptask_result made = ItemOf(given[index], items[index], error);
        if (made != JUMPTASK_OK) {
            return made;
        }
    }
    return JUMPTASK_OK;
}

} // namespace

// Converts from the inside out: tasks, then each category's items, then the list that ties them
// together. The view can throw while it grows, so callers run this inside Guarded.
jumptask_result ViewOf(const jumptask_list& given, ListView& view, jumptask_error* error) {
    if (!KnownVersion(given.version, JUMPTASK_LIST_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    for (const wchar_t* text : {given.app_user_model_id, given.relay_path, given.application_path}) {
        if (!Readable(text)) {
            return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
        }
    }
    jumptask_result made = ItemsOf(given.tasks, given.task_count, tasksCategory, view.tasks, error);
    if (made != JUMPTASK_OK) {
        return made;
    }
    if (given.categories == nullptr && given.category_count != 0) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // Too many categories is a fault of the list as a whole, so the failure carries noPlace and
    // not an index.
    made = CheckCount(given.category_count, maximumCategories, noPlace, error);
    if (made != JUMPTASK_OK) {
        return made;
    }
    // Sized once, before the loop, so the inner vectors stay where they are while the categories
    // are made from them.
    view.items.resize(given.category_count);
    view.categories.reserve(given.category_count);
    for (std::size_t index = 0; index < given.category_count; ++index) {
        const jumptask_category& category = given.categories[index];
        // Bounds the number before the cast to KnownCategory below.
        if (category.known > JUMPTASK_KNOWN_FREQUENT) {
            return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
        }
        if (!Readable(category.title)) {
            return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
        }
        // Passing the index lets a count that is too large name its category: for the third
        // category the record says 2.
        made = ItemsOf(category.items, category.item_count, index, view.items[index], error);
        if (made != JUMPTASK_OK) {
            return made;
        }
        view.categories.push_back({category.title, view.items[index], static_cast<KnownCategory>(category.known)});
    }
    // Set last, when the vectors have stopped growing.
    view.list.tasks = view.tasks;
    view.list.categories = view.categories;
    view.list.appUserModelId = given.app_user_model_id;
    view.list.relayPath = given.relay_path;
    view.list.applicationPath = given.application_path;
    return JUMPTASK_OK;
}

// No record is a valid choice: the caller then gets just the result code. Arrays may be null as
// long as their capacity is 0.
jumptask_result CheckPublication(const jumptask_publication* record, jumptask_error* error) noexcept {
    if (record == nullptr) {
        return JUMPTASK_OK;
    }
    if (!KnownVersion(record->version, JUMPTASK_PUBLICATION_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    if ((record->removed == nullptr && record->removed_capacity != 0) ||
        (record->left_out == nullptr && record->left_out_capacity != 0)) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    return JUMPTASK_OK;
}

// Runs for failures as well as successes, so the counts and slots are filled in either case. The
// record must have passed CheckPublication, because the arrays are written on its word.
jumptask_result
ReportPublication(const JumpListResult& result, jumptask_publication* record, jumptask_error* error) noexcept {
    if (record != nullptr) {
        record->slots = result.slots;
        record->removed_count = result.removedItems.size();
        // The count is the full number and the array gets what fits: 5 removed items with room for
        // 3 give removed_count 5 and the first 3 places. A caller can compare the two to see that
        // some are absent.
        const std::size_t removed = std::min(result.removedItems.size(), record->removed_capacity);
        for (std::size_t index = 0; index < removed; ++index) {
            record->removed[index] = {result.removedItems[index].category, result.removedItems[index].item};
        }
        record->left_out_count = result.leftOutCategories.size();
        const std::size_t leftOut = std::min(result.leftOutCategories.size(), record->left_out_capacity);
        for (std::size_t index = 0; index < leftOut; ++index) {
            const LeftOutCategory& category = result.leftOutCategories[index];
            record->left_out[index] = {category.category, static_cast<std::uint32_t>(category.reason), category.item};
        }
    }
    return FromFailure(error, result.failure);
}

} // namespace jumptask::c_layer

using namespace jumptask;
using namespace jumptask::c_layer;

extern "C" {

jumptask_result JUMPTASK_CALL jumptask_list_init(jumptask_list* record, uint32_t version) {
    const jumptask_list initial = JUMPTASK_LIST_INIT;
    return InitRecord(record, version, JUMPTASK_LIST_VERSION, initial);
}

jumptask_result JUMPTASK_CALL jumptask_publication_init(jumptask_publication* record, uint32_t version) {
    const jumptask_publication initial = JUMPTASK_PUBLICATION_INIT;
    return InitRecord(record, version, JUMPTASK_PUBLICATION_VERSION, initial);
}

jumptask_result JUMPTASK_CALL jumptask_publish_list(
    const jumptask_list* list, uint32_t form, void* window, jumptask_publication* publication, jumptask_error* error) {
    if (list == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // Checked before publishing, so that a bad record is refused while the Jump List is still
    // unchanged.
    const jumptask_result record = CheckPublication(publication, error);
    if (record != JUMPTASK_OK) {
        return record;
    }
    // Just these two values may reach the cast to JumpListForm below.
    if (form != JUMPTASK_FORM_RELAY && form != JUMPTASK_FORM_APPLICATION) {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
    }
    return Guarded(error, [&] {
        // Must outlive PublishJumpList, which is given view.list.
        ListView view;
        const jumptask_result viewed = ViewOf(*list, view, error);
        if (viewed != JUMPTASK_OK) {
            return viewed;
        }
        return ReportPublication(
            PublishJumpList(view.list, static_cast<JumpListForm>(form), static_cast<HWND>(window)), publication, error);
    });
}

jumptask_result JUMPTASK_CALL jumptask_delete_list(const wchar_t* app_user_model_id, jumptask_error* error) {
    if (!Readable(app_user_model_id)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    // Deleting has no publication to describe, so the failure alone goes into the error record.
    return FromFailure(error, DeleteJumpList(app_user_model_id).failure);
}

} // extern "C"
