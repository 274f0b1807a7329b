// The C interface of jumptask-owner.dll: each function checks what C cannot (null pointers, versions,
// sizes, the length of texts), turns the C records into the C++ ones, calls the C++ library, and turns
// its result back. No behaviour of its own.
#include "jumptask/jumptask.h"
#include "jumptask/owner.h"

#include <cwchar>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace jumptask {
namespace {

// The C numbering is the C++ one.
static_assert(JUMPTASK_FORM_RELAY == static_cast<std::uint32_t>(JumpListForm::relay));
static_assert(JUMPTASK_FORM_APPLICATION == static_cast<std::uint32_t>(JumpListForm::application));
// These numbers matter because the functions below cast the C++ enumerations straight to integers:
// the hand-over in jumptask_receiver_close, the action in jumptask_hand_over_startup_task, the
// kind in jumptask_read_startup_task and the reason in Report.
static_assert(JUMPTASK_HAND_OVER_APPLICATION_FORM == static_cast<std::uint32_t>(ListHandOver::applicationForm));
static_assert(JUMPTASK_STARTUP_HANDED_OVER == static_cast<std::uint32_t>(StartupAction::handedOver));
static_assert(JUMPTASK_STARTUP_TASK_MALFORMED == static_cast<std::uint32_t>(StartupTaskKind::malformed));
static_assert(JUMPTASK_LEFT_OUT_ALL_ITEMS_REMOVED == static_cast<std::uint32_t>(LeftOutReason::allItemsRemoved));
// Texts cross between the two types by count alone, so a length in one must be the same length in
// the other.
static_assert(sizeof(wchar_t) == sizeof(CodeUnit));

// A text the DLL may read: null (where the caller may leave it out) or at most JUMPTASK_LONGEST_TEXT
// code units, looked at no further.
bool Readable(const wchar_t* text) noexcept {
    // Looks one unit past the limit: a text of exactly the limit passes, and a longer or
    // unterminated one stops the count at limit + 1 and is refused.
    return text == nullptr || wcsnlen(text, JUMPTASK_LONGEST_TEXT + 1) <= JUMPTASK_LONGEST_TEXT;
}

// The buffer is not tested here; each caller refuses a null one first. The length is written
// before the capacity test, so a caller can ask with a small buffer, read the length and come back
// with room for it and the 0.
jumptask_result Give(std::wstring_view text, wchar_t* buffer, std::size_t capacity, std::size_t* length) noexcept {
    if (length != nullptr) {
        *length = text.size();
    }
    // A text of 8 units with a capacity of 8 is refused, because the 0 would fall at index 8,
    // outside the buffer.
    if (capacity <= text.size()) {
        return JUMPTASK_ERROR_BUFFER_TOO_SMALL;
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
    return JUMPTASK_OK;
}

// The view points into the argument and must not outlive it. The two format functions keep the
// argument in a local until Give has copied it.
std::wstring_view WideView(const JumpTaskArgument& argument) noexcept {
    return {WideText(argument), argument.length};
}

// Turns the C++ tasks sentinel into the C one and lets an ordinary index through unchanged.
std::size_t CategoryOf(std::size_t category) noexcept {
    return category == tasksCategory ? JUMPTASK_TASKS_CATEGORY : category;
}

// The C++ description of a C list, pointing at the caller's texts for the length of a call.
struct ListView {
    std::vector<JumpItem> tasks;
    // One inner vector per category, at the category's own index.
    std::vector<std::vector<JumpItem>> items;
    std::vector<JumpCategory> categories;
    // Set from the vectors above at the end of ViewOf, once they are complete.
    JumpList list;
};

jumptask_result ItemOf(const jumptask_item& given, JumpItem& item) noexcept {
    constexpr std::uint32_t knownFlags = JUMPTASK_ITEM_ALWAYS_STARTS_APPLICATION | JUMPTASK_ITEM_SEPARATOR;
    // Unknown bits are refused, not dropped, so a flag this DLL does not know cannot pass
    // unnoticed.
    if ((given.flags & ~knownFlags) != 0) {
        return JUMPTASK_ERROR_INVALID_ARGUMENT;
    }
    // Null texts are let through; what is tested is that each given one ends within the limit.
    for (const wchar_t* text :
         {given.title, given.description, given.application_arguments, given.working_directory, given.icon_path}) {
        if (!Readable(text)) {
            return JUMPTASK_ERROR_TEXT_TOO_LONG;
        }
    }
    item.title = given.title;
    item.description = given.description;
    // Passed on unchecked: the range of task numbers is left to the C++ library.
    item.taskNumber = given.task_number;
    item.applicationArguments = given.application_arguments;
    item.workingDirectory = given.working_directory;
    item.iconPath = given.icon_path;
    item.iconIndex = given.icon_index;
    item.alwaysStartsApplication = (given.flags & JUMPTASK_ITEM_ALWAYS_STARTS_APPLICATION) != 0;
    item.separator = (given.flags & JUMPTASK_ITEM_SEPARATOR) != 0;
    return JUMPTASK_OK;
}

// Null with a count of 0 is an empty array; null with another count is refused before anything is
// read. Stops at the first item ItemOf refuses and gives its code.
jumptask_result ItemsOf(const jumptask_item* given, std::size_t count, std::vector<JumpItem>& items) noexcept {
    if (given == nullptr && count != 0) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    items.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        const jumptask_result made = ItemOf(given[index], items[index]);
        if (made != JUMPTASK_OK) {
            return made;
        }
    }
    return JUMPTASK_OK;
}

// Here the version must be equal to this DLL's, not merely known. It is tested before the other
// fields are read, since their layout depends on it.
jumptask_result ViewOf(const jumptask_list& given, ListView& view) noexcept {
    if (given.version != JUMPTASK_LIST_VERSION) {
        return JUMPTASK_ERROR_VERSION;
    }
    for (const wchar_t* text : {given.app_user_model_id, given.relay_path, given.application_path}) {
        if (!Readable(text)) {
            return JUMPTASK_ERROR_TEXT_TOO_LONG;
        }
    }
    jumptask_result made = ItemsOf(given.tasks, given.task_count, view.tasks);
    if (made != JUMPTASK_OK) {
        return made;
    }
    if (given.categories == nullptr && given.category_count != 0) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    // Given its final size before the loop, so that no inner vector moves after a category was
    // made from it.
    view.items.resize(given.category_count);
    for (std::size_t index = 0; index < given.category_count; ++index) {
        const jumptask_category& category = given.categories[index];
        // Keeps numbers beyond the last known category away from the cast to KnownCategory below.
        if (category.known > JUMPTASK_KNOWN_FREQUENT) {
            return JUMPTASK_ERROR_INVALID_ARGUMENT;
        }
        if (!Readable(category.title)) {
            return JUMPTASK_ERROR_TEXT_TOO_LONG;
        }
        made = ItemsOf(category.items, category.item_count, view.items[index]);
        if (made != JUMPTASK_OK) {
            return made;
        }
        // Made after the category's items are filled, so it gets them complete.
        view.categories.push_back({category.title, view.items[index], static_cast<KnownCategory>(category.known)});
    }
    // Tied to the vectors last; growing one after this could leave the list pointing at freed
    // memory.
    view.list.tasks = view.tasks;
    view.list.categories = view.categories;
    view.list.appUserModelId = given.app_user_model_id;
    view.list.relayPath = given.relay_path;
    view.list.applicationPath = given.application_path;
    return JUMPTASK_OK;
}

// The C++ result into the caller's record, as far as the caller's version of it goes.
void Report(const JumpListResult& result, jumptask_publish_result* record) noexcept {
    if (record == nullptr) {
        return;
    }
    record->failed_step = static_cast<std::uint32_t>(result.failure.step);
    record->error = static_cast<std::int32_t>(result.failure.error);
    // No place is tested first, so that the sentinel is not taken for an index; the tasks sentinel
    // and real indexes then go through CategoryOf.
    record->category = result.failure.category == noPlace ? JUMPTASK_NO_PLACE : CategoryOf(result.failure.category);
    record->item = result.failure.item == noPlace ? JUMPTASK_NO_PLACE : result.failure.item;
    record->slots = result.slots;
    record->removed_count = result.removedItems.size();
    // Stops at the caller's capacity while removed_count keeps the full number: 4 removed items
    // and a capacity of 2 fill two places and report 4.
    for (std::size_t index = 0; index < result.removedItems.size() && index < record->removed_capacity; ++index) {
        record->removed[index] = {CategoryOf(result.removedItems[index].category), result.removedItems[index].item};
    }
    record->left_out_count = result.leftOutCategories.size();
    // The same rule as for the removed items: the full count, and as many entries as there is room
    // for.
    for (std::size_t index = 0; index < result.leftOutCategories.size() && index < record->left_out_capacity; ++index) {
        record->left_out[index] = {result.leftOutCategories[index].category,
                                   static_cast<std::uint32_t>(result.leftOutCategories[index].reason)};
    }
}

// A result record the DLL may fill: this version's size, and room where it says so.
jumptask_result CheckRecord(const jumptask_publish_result* record) noexcept {
    if (record == nullptr) {
        return JUMPTASK_OK;
    }
    // The size stands for the version. Report writes all of the fields, so a record of another
    // size is refused before it could be overrun or misread.
    if (record->size != sizeof(jumptask_publish_result)) {
        return JUMPTASK_ERROR_VERSION;
    }
    // A null array is fine with a capacity of 0, because the loops in Report then do not run.
    if ((record->removed == nullptr && record->removed_capacity != 0) ||
        (record->left_out == nullptr && record->left_out_capacity != 0)) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    return JUMPTASK_OK;
}

// Defined further down, after jumptask_receiver, because its body reads that type's members.
void TaskToCallback(std::uint32_t task, void* context) noexcept;

} // namespace
} // namespace jumptask

using namespace jumptask;

// The C++ receiver is given this object's address as its callback context, so the object must stay
// where it was allocated until it is destroyed.
struct jumptask_receiver {
    jumptask_task_callback callback = nullptr;
    uintptr_t context = 0;
    // Declared last, so it is destroyed first, while the callback and context it may still use
    // exist. It is empty just between the allocation and the emplace in jumptask_receiver_create.
    std::optional<JumpTaskReceiver> receiver;
};

// Puts the C++ mark on the heap, so that C can hold it as an opaque pointer and end it with
// jumptask_instance_release.
struct jumptask_instance {
    InstanceMark mark;
};

namespace jumptask {
namespace {

// Bridges the two callback shapes: the C++ context is the jumptask_receiver, whose own context is
// what the C callback gets, as its first parameter. Being noexcept, it ends the process if the
// callback lets an exception out.
void TaskToCallback(std::uint32_t task, void* context) noexcept {
    const auto* receiver = static_cast<const jumptask_receiver*>(context);
    receiver->callback(receiver->context, task);
}

} // namespace
} // namespace jumptask

extern "C" {

uint32_t JUMPTASK_CALL jumptask_version(void) {
    return JUMPTASK_VERSION;
}

jumptask_result JUMPTASK_CALL
jumptask_format_argument(uint32_t task_number, void* window, wchar_t* buffer, size_t capacity, size_t* length) {
    // Tested here because Give writes to the buffer without a check of its own.
    if (buffer == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    const std::optional<JumpTaskArgument> argument = FormatJumpTaskArgument(task_number, static_cast<HWND>(window));
    // No argument means that the number or the window was not accepted, and the caller's length is
    // then left untouched.
    return argument ? Give(WideView(*argument), buffer, capacity, length) : JUMPTASK_ERROR_INVALID_ARGUMENT;
}

jumptask_result JUMPTASK_CALL jumptask_format_startup_argument(uint32_t task_number,
                                                               wchar_t* buffer,
                                                               size_t capacity,
                                                               size_t* length) {
    if (buffer == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    // Differs from jumptask_format_argument in that no window is involved; the copying and its
    // results are the same.
    const std::optional<JumpTaskArgument> argument = FormatStartupArgument(task_number);
    return argument ? Give(WideView(*argument), buffer, capacity, length) : JUMPTASK_ERROR_INVALID_ARGUMENT;
}

uint32_t JUMPTASK_CALL jumptask_message(void) {
    return JumpTaskMessage();
}

jumptask_result JUMPTASK_CALL jumptask_read_task(uint32_t message,
                                                 uintptr_t wparam,
                                                 intptr_t lparam,
                                                 uint32_t* task_number) {
    if (task_number == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    const std::optional<std::uint32_t> task = ReadJumpTask(message, wparam, lparam);
    // Not an error for a window procedure: the message is simply some other one. The caller's task
    // number is written just for a real task.
    if (!task) {
        return JUMPTASK_ERROR_NOT_A_TASK;
    }
    *task_number = *task;
    return JUMPTASK_OK;
}

// The platform's error code is stored on success too, so the result code, not this number, tells
// whether the call worked.
jumptask_result JUMPTASK_CALL jumptask_allow_messages(void* window, uint32_t* error) {
    const PlatformResult result = AllowJumpTaskMessages(static_cast<HWND>(window));
    if (error != nullptr) {
        *error = result.error;
    }
    return result.succeeded ? JUMPTASK_OK : JUMPTASK_ERROR_PLATFORM;
}

jumptask_result JUMPTASK_CALL jumptask_publish_list(const jumptask_list* list,
                                                    uint32_t form,
                                                    void* window,
                                                    jumptask_publish_result* result) {
    if (list == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    // Comes before any publishing, so a record that cannot take the outcome is refused while
    // nothing has changed.
    const jumptask_result record = CheckRecord(result);
    if (record != JUMPTASK_OK) {
        return record;
    }
    // The cast below is made just for these two values.
    if (form != JUMPTASK_FORM_RELAY && form != JUMPTASK_FORM_APPLICATION) {
        return JUMPTASK_ERROR_INVALID_ARGUMENT;
    }
    // Holds what view.list refers to and so has to last until PublishJumpList returns.
    ListView view;
    const jumptask_result viewed = ViewOf(*list, view);
    if (viewed != JUMPTASK_OK) {
        return viewed;
    }
    // Constructed before the publishing and destroyed at the return, so it spans the whole call.
    const ComApartment apartment;
    const JumpListResult published =
        PublishJumpList(view.list, static_cast<JumpListForm>(form), static_cast<HWND>(window));
    // Filled before success is looked at: on JUMPTASK_ERROR_PUBLISH the record says which step
    // failed and with what error.
    Report(published, result);
    return Succeeded(published) ? JUMPTASK_OK : JUMPTASK_ERROR_PUBLISH;
}

// Follows the same order as publishing: the record and the text are checked before the list is
// touched. A null ID is passed on as null.
jumptask_result JUMPTASK_CALL jumptask_delete_list(const wchar_t* app_user_model_id, jumptask_publish_result* result) {
    const jumptask_result record = CheckRecord(result);
    if (record != JUMPTASK_OK) {
        return record;
    }
    if (!Readable(app_user_model_id)) {
        return JUMPTASK_ERROR_TEXT_TOO_LONG;
    }
    const ComApartment apartment;
    const JumpListResult deleted = DeleteJumpList(app_user_model_id);
    Report(deleted, result);
    return Succeeded(deleted) ? JUMPTASK_OK : JUMPTASK_ERROR_PUBLISH;
}

jumptask_result JUMPTASK_CALL jumptask_step_name(uint32_t step, wchar_t* buffer, size_t capacity, size_t* length) {
    if (buffer == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    const std::string_view name = StepName(static_cast<Step>(step));
    // An empty name is how a number that is no step shows itself.
    if (name.empty()) {
        return JUMPTASK_ERROR_INVALID_ARGUMENT;
    }
    // Each char is widened by value, which is right for ASCII: 'A', 0x41, becomes 0x0041.
    const std::wstring wide(name.begin(), name.end()); // the names are ASCII
    return Give(wide, buffer, capacity, length);
}

jumptask_result JUMPTASK_CALL jumptask_error_message(int32_t error, wchar_t* buffer, size_t capacity, size_t* length) {
    if (buffer == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    // The text ErrorMessage returns is a temporary that lives to the end of this statement, long
    // enough for Give to copy it.
    return Give(ErrorMessage(static_cast<HRESULT>(error)), buffer, capacity, length);
}

// Checks the options, turns the list into a view, then builds the C++ receiver in place inside a
// heap object. The caller gets that object just if the receiver's status is a success, and owns it
// until jumptask_receiver_destroy.
jumptask_result JUMPTASK_CALL jumptask_receiver_create(const jumptask_receiver_options* options,
                                                       jumptask_receiver** receiver,
                                                       uint32_t* failed_step,
                                                       int32_t* error) {
    if (options == nullptr || receiver == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    *receiver = nullptr;
    // From here on each early return leaves the caller's receiver null.
    if (options->version != JUMPTASK_RECEIVER_OPTIONS_VERSION) {
        return JUMPTASK_ERROR_VERSION;
    }
    // Both are required, and Readable would let a null ID through.
    if (options->app_user_model_id == nullptr || options->callback == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    if (!Readable(options->app_user_model_id)) {
        return JUMPTASK_ERROR_TEXT_TOO_LONG;
    }
    // Declared at function level, not inside the if, because cpp.list points into it until the
    // receiver is built.
    ListView view;
    if (options->list != nullptr) {
        const jumptask_result viewed = ViewOf(*options->list, view);
        if (viewed != JUMPTASK_OK) {
            return viewed;
        }
    }
    // The nothrow form gives null when memory runs out, so this allocation throws nothing at a C
    // caller.
    auto* made = new (std::nothrow) jumptask_receiver;
    if (made == nullptr) {
        return JUMPTASK_ERROR_PLATFORM;
    }
    // Set before the receiver exists, so that TaskToCallback cannot find a null callback.
    made->callback = options->callback;
    made->context = options->context;
    ReceiverOptions cpp;
    cpp.appUserModelId = options->app_user_model_id;
    cpp.list = options->list != nullptr ? &view.list : nullptr;
    cpp.callback = TaskToCallback;
    cpp.context = made;
    // 0 means that the C++ default stays; another number, such as 500, replaces it.
    if (options->hand_over_milliseconds != 0) {
        cpp.handOverMilliseconds = options->hand_over_milliseconds;
    }
    made->receiver.emplace(cpp);
    // The step and error are written whatever the outcome, then the status decides between handing
    // out and deleting.
    const ReceiverStatus status = made->receiver->Status();
    if (failed_step != nullptr) {
        *failed_step = static_cast<std::uint32_t>(status.failure.step);
    }
    if (error != nullptr) {
        *error = static_cast<std::int32_t>(status.failure.error);
    }
    if (!Succeeded(status)) {
        // Also destroys the receiver inside. The caller's pointer is still null, so nothing is
        // left to free.
        delete made;
        return JUMPTASK_ERROR_RECEIVER;
    }
    *receiver = made;
    return JUMPTASK_OK;
}

void* JUMPTASK_CALL jumptask_receiver_window(const jumptask_receiver* receiver) {
    // The inner receiver needs no test, since jumptask_receiver_create hands out an object just
    // after filling it.
    return receiver != nullptr ? receiver->receiver->Window() : nullptr;
}

jumptask_result JUMPTASK_CALL jumptask_receiver_last_publication(const jumptask_receiver* receiver,
                                                                 jumptask_publish_result* result) {
    // Unlike in jumptask_publish_list, the record is required: it is all this call has to give.
    if (receiver == nullptr || result == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    const jumptask_result record = CheckRecord(result);
    if (record != JUMPTASK_OK) {
        return record;
    }
    Report(receiver->receiver->LastPublication(), result);
    // Means that the record was filled, not that the publication succeeded; the record's failed
    // step and error tell that.
    return JUMPTASK_OK;
}

jumptask_result JUMPTASK_CALL jumptask_receiver_close(jumptask_receiver* receiver,
                                                      uint32_t* hand_over,
                                                      uint32_t* other_process,
                                                      jumptask_publish_result* published) {
    if (receiver == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    // Checked before Close, so a refused record leaves the receiver open and the call can be made
    // again.
    const jumptask_result record = CheckRecord(published);
    if (record != JUMPTASK_OK) {
        return record;
    }
    const CloseResult closed = receiver->receiver->Close();
    if (hand_over != nullptr) {
        *hand_over = static_cast<std::uint32_t>(closed.handOver);
    }
    if (other_process != nullptr) {
        *other_process = closed.otherProcess;
    }
    // The published record may be null, which Report accepts. A failed publication on closing
    // shows in the record alone, as the result below is JUMPTASK_OK either way.
    Report(closed.published, published);
    return JUMPTASK_OK;
}

// Null is allowed, as delete ignores it. Closing does not free the object, so this call is needed
// after jumptask_receiver_close as well.
void JUMPTASK_CALL jumptask_receiver_destroy(jumptask_receiver* receiver) {
    delete receiver;
}

int32_t JUMPTASK_CALL jumptask_run_message_loop(void) {
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error. Testing for more than 0 ends the loop
    // on both; a test for nonzero would go on after an error.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // For WM_QUIT, wParam is the exit code given to jumptask_stop_message_loop: 3 comes back as 3,
    // and -1 survives the widening to WPARAM and the cast back.
    return static_cast<int32_t>(message.wParam);
}

jumptask_result JUMPTASK_CALL jumptask_stop_message_loop(uint32_t thread_id, int32_t exit_code) {
    // 0 stands for the calling thread. Another thread is reached by posting WM_QUIT to it, which
    // fails if the ID is not valid or the thread has no message queue yet.
    if (thread_id == 0) {
        PostQuitMessage(exit_code);
        return JUMPTASK_OK;
    }
    return PostThreadMessageW(thread_id, WM_QUIT, static_cast<WPARAM>(exit_code), 0) != FALSE ? JUMPTASK_OK
                                                                                              : JUMPTASK_ERROR_PLATFORM;
}

jumptask_result JUMPTASK_CALL jumptask_read_startup_task(const wchar_t* command_line,
                                                         uint32_t* kind,
                                                         uint32_t* task_number) {
    if (kind == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    // A null command line passes and is handed to ReadStartupTask as null.
    if (!Readable(command_line)) {
        return JUMPTASK_ERROR_TEXT_TOO_LONG;
    }
    const StartupTask task = ReadStartupTask(command_line);
    *kind = static_cast<std::uint32_t>(task.kind);
    // Written for whatever kind was found, so the caller has to look at the kind before using the
    // number.
    if (task_number != nullptr) {
        *task_number = task.taskNumber;
    }
    return JUMPTASK_OK;
}

jumptask_result JUMPTASK_CALL jumptask_hand_over_startup_task(const wchar_t* app_user_model_id,
                                                              const wchar_t* command_line,
                                                              uint32_t wait_milliseconds,
                                                              jumptask_startup* startup) {
    if (app_user_model_id == nullptr || startup == nullptr) {
        return JUMPTASK_ERROR_NULL_POINTER;
    }
    // The caller must set the size before the call; it is an input, and a mismatch is refused
    // before a field is written.
    if (startup->size != sizeof(jumptask_startup)) {
        return JUMPTASK_ERROR_VERSION;
    }
    if (!Readable(app_user_model_id) || !Readable(command_line)) {
        return JUMPTASK_ERROR_TEXT_TOO_LONG;
    }
    // Allocated before the hand-over, so running out of memory is reported while no task has been
    // passed on yet.
    auto* mark = new (std::nothrow) jumptask_instance;
    if (mark == nullptr) {
        return JUMPTASK_ERROR_PLATFORM;
    }
    StartupResult result = HandOverStartupTask(app_user_model_id, command_line, wait_milliseconds);
    // The mark is moved, so the C object becomes its holder and the local result gives it up.
    mark->mark = std::move(result.mark);
    startup->action = static_cast<std::uint32_t>(result.action);
    startup->task_number = result.taskNumber;
    startup->other_instance_running = result.otherInstanceRunning ? 1u : 0u;
    startup->other_process = result.otherProcess;
    // A mark object is handed out whatever the action was, even after a hand-over, so each
    // successful call needs one jumptask_instance_release.
    startup->mark = mark;
    return JUMPTASK_OK;
}

void JUMPTASK_CALL jumptask_instance_release(jumptask_instance* mark) {
    // Destroys the InstanceMark inside; null is allowed.
    delete mark;
}

} // extern "C"
