// jumptask-owner.dll through its C interface and its import library: each function's bad input as a
// documented result, and the same behaviour as the C++ library it wraps. The DLL as a file is checked
// too: its exports, its imports, its version resource.
#include "jumptask/jumptask.h"
#include "jumptask/owner.h"
#include "tests/support/launch.h"
#include "tests/support/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace jumptask::testing {
namespace {

// Holds the path for reading the DLL as a file, which only the OwnerDll test does; the CInterface
// tests call its functions directly.
const std::wstring dll = BesideThisProgram(L"jumptask-owner.dll");

// Turns a failed call into an empty string, so a failure shows up as a mismatch with the expected
// text. The result is built from the reported length, not by looking for the 0.
std::wstring Formatted(uint32_t task, void* window) {
    wchar_t buffer[32];
    size_t length = 0;
    return jumptask_format_argument(task, window, buffer, 32, &length, nullptr) == JUMPTASK_OK
               ? std::wstring{buffer, length}
               : L"";
}

TEST(CInterface, FormatsTheArgumentsAsTheCxxLibraryDoes) {
    EXPECT_EQ(jumptask_version(), static_cast<uint32_t>(JUMPTASK_VERSION));
    const auto window = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1A4));
    // The window 0x1A4 is written in upper-case hexadecimal without padding, the task in decimal:
    // 9 characters of prefix, "7", "$" and "1A4" make 14.
    EXPECT_EQ(Formatted(7, window), L"-JMPTASK:7$1A4");
    EXPECT_EQ(Formatted(7, window), WideText(*FormatJumpTaskArgument(7, static_cast<HWND>(window))));

    wchar_t buffer[32] = {};
    // 99 is a value the call cannot give here, so the 14 checked below must have been written by
    // the failing call.
    size_t length = 99;
    // The text has 14 characters and its closing 0 needs one more, so room for 14 is one short and
    // the 15 used further down is the smallest that works.
    EXPECT_EQ(jumptask_format_argument(7, window, buffer, 14, &length, nullptr), JUMPTASK_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 14u) << "the length it needs, without the 0";
    EXPECT_EQ(buffer[0], L'\0') << "nothing written";
    EXPECT_EQ(jumptask_format_argument(7, window, buffer, 15, nullptr, nullptr), JUMPTASK_OK);
    EXPECT_EQ(jumptask_format_argument(7, window, nullptr, 32, &length, nullptr), JUMPTASK_NULL_POINTER);
    // The highest 32-bit value is no task number; the receiver test below delivers the one just
    // beneath it, 4294967294.
    EXPECT_EQ(jumptask_format_argument(4294967295u, window, buffer, 32, &length, nullptr), JUMPTASK_INVALID_ARGUMENT);
    EXPECT_EQ(jumptask_format_argument(7, nullptr, buffer, 32, &length, nullptr), JUMPTASK_INVALID_ARGUMENT);
    // HWND_BROADCAST is not null but stands for all top-level windows, so it has to be refused by
    // its own value: a jump task is meant for one window.
    EXPECT_EQ(jumptask_format_argument(7, HWND_BROADCAST, buffer, 32, &length, nullptr), JUMPTASK_INVALID_ARGUMENT);

    EXPECT_EQ(jumptask_format_startup_argument(42, buffer, 32, &length, nullptr), JUMPTASK_OK);
    EXPECT_STREQ(buffer, L"--jump-task=42");
    // Twelve characters of "--jump-task=" and two digits; as above, the length leaves out the 0.
    EXPECT_EQ(length, 14u);
    EXPECT_EQ(jumptask_format_startup_argument(4294967295u, buffer, 32, &length, nullptr), JUMPTASK_INVALID_ARGUMENT);
}

TEST(CInterface, ReadsTheRelaysMessageOnly) {
    // Windows gives the same number for the same registered name throughout a session, so equal
    // numbers show that the DLL registers exactly this name.
    EXPECT_EQ(jumptask_message(), RegisterWindowMessageW(L"OLBA.JMPTASK"));
    COPYDATASTRUCT record{};
    // The task number travels in dwData alone; lpData and cbData stay zero and the record is still
    // accepted.
    record.dwData = 9;
    uint32_t task = 0;
    // The arguments follow a window procedure's own: message, wParam, lParam. The registered
    // number in wParam marks the WM_COPYDATA as a task.
    EXPECT_EQ(jumptask_read_task(WM_COPYDATA, jumptask_message(), reinterpret_cast<intptr_t>(&record), &task, nullptr),
              JUMPTASK_OK);
    EXPECT_EQ(task, 9u);
    // Without the mark in wParam this is some other program's WM_COPYDATA. The answer is a result
    // of its own, not an error, so a window procedure can go on to handle the message itself.
    EXPECT_EQ(jumptask_read_task(WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&record), &task, nullptr),
              JUMPTASK_NOT_A_TASK);
    // A marked message with no record behind lParam must be turned away before dwData is read
    // through the null pointer.
    EXPECT_EQ(jumptask_read_task(WM_COPYDATA, jumptask_message(), 0, &task, nullptr), JUMPTASK_NOT_A_TASK);
    EXPECT_EQ(
        jumptask_read_task(WM_COPYDATA, jumptask_message(), reinterpret_cast<intptr_t>(&record), nullptr, nullptr),
        JUMPTASK_NULL_POINTER);

    // A message-only window of a system class: it needs no class registration, is never shown, and
    // is enough of a real handle for the call.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    jumptask_error error = JUMPTASK_ERROR_INIT;
    // Spoils the step first, so that JUMPTASK_STEP_NONE afterwards can only have come from the
    // call.
    error.step = 99;
    EXPECT_EQ(jumptask_allow_messages(window, &error), JUMPTASK_OK);
    EXPECT_EQ(error.result, JUMPTASK_OK);
    EXPECT_EQ(error.step, JUMPTASK_STEP_NONE) << "written on success too";
    EXPECT_EQ(jumptask_allow_messages(window, nullptr), JUMPTASK_OK);
    DestroyWindow(window);
}

// Publishing: every record checked before anything is done, then the C++ library's own result.
TEST(CInterface, PublishingRefusesBadRecordsAndNamesTheFailedStep) {
    // The relay form is published with a real window, whose handle becomes part of each relay
    // argument, as in the formatting test above.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    jumptask_item tasks[2] = {};
    tasks[0].title = L"Open";
    tasks[0].task_number = 3;
    // A separator needs neither title nor task number; both stay zero from the initialiser.
    tasks[1].flags = JUMPTASK_ITEM_SEPARATOR;
    jumptask_list list = JUMPTASK_LIST_INIT;
    // The list only points at the array. Later changes to tasks[0] therefore reach this list and
    // the shallow copies made from it, and each change has to be undone before the next case.
    list.tasks = tasks;
    list.task_count = 2;
    list.relay_path = relay.c_str();

    jumptask_publication result = JUMPTASK_PUBLICATION_INIT;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    // Wine's destination list is a stub: a named step and its HRESULT.
    EXPECT_EQ(jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, &result, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.result, JUMPTASK_FAILED);
    // Either step may be the first to meet the stub, so both are accepted; what matters is that
    // the list has passed the argument checks by then.
    EXPECT_TRUE(error.step == JUMPTASK_STEP_SET_APP_ID || error.step == JUMPTASK_STEP_BEGIN_LIST) << error.step;
    EXPECT_EQ(error.hresult, E_NOTIMPL);
    // The failure concerns the list as a whole, so neither a category nor an item is named.
    // Compare the null title below, which is reported as item 0 of the tasks category.
    EXPECT_EQ(error.category, JUMPTASK_NO_PLACE);
    EXPECT_EQ(error.item, JUMPTASK_NO_PLACE);
    EXPECT_EQ(jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, nullptr, nullptr), JUMPTASK_FAILED)
        << "the records are optional";

    // A check of the C++ library, with the place it names.
    tasks[0].title = nullptr;
    EXPECT_EQ(jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, &result, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_SET_TITLE);
    EXPECT_EQ(error.hresult, E_INVALIDARG);
    EXPECT_EQ(error.category, JUMPTASK_TASKS_CATEGORY);
    EXPECT_EQ(error.item, 0u);
    // The title is put back before the number is spoiled, so that the next failure has a single
    // cause.
    tasks[0].title = L"Open";
    tasks[0].task_number = 4294967295u;
    // The application form is published without a window. Its argument is the "--jump-task=" text,
    // which has no place for one, so the refused task number is what the step reports.
    EXPECT_EQ(jumptask_publish_list(&list, JUMPTASK_FORM_APPLICATION, nullptr, &result, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_FORMAT_ARGUMENT);
    // Back to a valid task: the lists copied below share this array and are each meant to have one
    // fault of their own.
    tasks[0].task_number = 3;

    // A relay that is not there: the path checked comes back.
    const std::wstring missing = BesideThisProgram(L"no-such-relay.exe");
    jumptask_list missingRelay = list;
    missingRelay.relay_path = missing.c_str();
    EXPECT_EQ(jumptask_publish_list(&missingRelay, JUMPTASK_FORM_RELAY, window, &result, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_RELAY_PATH);
    EXPECT_EQ(std::wstring(error.path), missing);
    // The length counts the characters of the path without its closing 0, as the formatting
    // functions do.
    EXPECT_EQ(error.path_length, missing.size());

    // A text of the longest length is read whole: a relay path of that length is looked for, not
    // refused; one unit more is too long.
    const std::wstring longest(JUMPTASK_LONGEST_TEXT, L'x');
    jumptask_list longestPath = list;
    longestPath.relay_path = longest.c_str();
    EXPECT_EQ(jumptask_publish_list(&longestPath, JUMPTASK_FORM_RELAY, window, &result, &error), JUMPTASK_FAILED);
    // This step, and not JUMPTASK_STEP_CHECK_ARGUMENTS, shows that the text got past the length
    // check and was then looked for as a file.
    EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_RELAY_PATH);

    const std::wstring tooLong(JUMPTASK_LONGEST_TEXT + 1, L'x');
    jumptask_list wrongVersion = list;
    // Stands for a caller built with a later header, whose record this DLL could misread.
    wrongVersion.version = JUMPTASK_LIST_VERSION + 1;
    jumptask_list noTasks = list;
    // The copy keeps its task_count of 2, so two tasks are announced with nothing to read them
    // from.
    noTasks.tasks = nullptr;
    jumptask_list longPath = list;
    longPath.relay_path = tooLong.c_str();
    // Copied from the valid task so that the flag 0x80 is the only thing wrong with it.
    jumptask_item unknownFlag[1] = {tasks[0]};
    unknownFlag[0].flags = 0x80;
    jumptask_list flagged = list;
    flagged.tasks = unknownFlag;
    flagged.task_count = 1;
    // The category has no items and null pointers; the 7 in its last field is what the call has to
    // refuse.
    jumptask_category badKnown[1] = {{nullptr, nullptr, 0, 7}};
    jumptask_list known = list;
    known.categories = badKnown;
    known.category_count = 1;
    jumptask_publication wrongSize = JUMPTASK_PUBLICATION_INIT;
    wrongSize.version = JUMPTASK_PUBLICATION_VERSION + 1;
    jumptask_publication noRoom = JUMPTASK_PUBLICATION_INIT;
    // Room for four removed items is claimed while the place for them is left as the INIT macro
    // sets it, so writing them would go through a null pointer.
    noRoom.removed_capacity = 4;
    // Each row takes the valid call and spoils one argument. The list and the publication record
    // are pointers, so a row can also leave one out altogether.
    const struct {
        const char* what;
        const jumptask_list* list;
        jumptask_publication* result;
        uint32_t form;
        jumptask_result expected;
    } cases[] = {
        {"no list", nullptr, &result, JUMPTASK_FORM_RELAY, JUMPTASK_NULL_POINTER},
        {"a list of another version", &wrongVersion, &result, JUMPTASK_FORM_RELAY, JUMPTASK_BAD_VERSION},
        {"a publication record of a later version", &list, &wrongSize, JUMPTASK_FORM_RELAY, JUMPTASK_BAD_VERSION},
        {"room for removed items without a place", &list, &noRoom, JUMPTASK_FORM_RELAY, JUMPTASK_NULL_POINTER},
        {"an unknown form", &list, &result, 7, JUMPTASK_INVALID_ARGUMENT},
        {"tasks counted but not given", &noTasks, &result, JUMPTASK_FORM_RELAY, JUMPTASK_NULL_POINTER},
        {"a path longer than any text", &longPath, &result, JUMPTASK_FORM_RELAY, JUMPTASK_TEXT_TOO_LONG},
        {"an unknown flag", &flagged, &result, JUMPTASK_FORM_RELAY, JUMPTASK_INVALID_ARGUMENT},
        {"an unknown known category", &known, &result, JUMPTASK_FORM_RELAY, JUMPTASK_INVALID_ARGUMENT},
    };
    // One error record serves all rows, since each call is expected to rewrite it.
    // JUMPTASK_STEP_CHECK_ARGUMENTS in each row shows that the refusal came before any publishing
    // step.
    for (const auto& row : cases) {
        EXPECT_EQ(jumptask_publish_list(row.list, row.form, window, row.result, &error), row.expected) << row.what;
        EXPECT_EQ(error.result, row.expected) << row.what;
        EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_ARGUMENTS) << row.what;
    }
    // The identifier is acceptable, so the call gets as far as the destination list and fails
    // there. The one below is too long and is refused by the argument checks, even with no error
    // record to fill.
    EXPECT_EQ(jumptask_delete_list(L"JumpTaskRelay.Test.C", &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_DELETE_LIST);
    EXPECT_EQ(jumptask_delete_list(tooLong.c_str(), nullptr), JUMPTASK_TEXT_TOO_LONG);
    DestroyWindow(window);
}

TEST(CInterface, NamesResultsStepsAndErrors) {
    EXPECT_STREQ(jumptask_step_name(JUMPTASK_STEP_BEGIN_LIST), "BeginList");
    EXPECT_STREQ(jumptask_step_name(JUMPTASK_STEP_BEGIN_LIST), StepName(Step::beginList)) << "the C++ names";
    // An unknown number gives an empty string and not a null pointer, so a caller can print the
    // result without a check; jumptask_result_name does the same for -1.
    EXPECT_STREQ(jumptask_step_name(39), "") << "a number no step has";
    EXPECT_STREQ(jumptask_result_name(JUMPTASK_OUT_OF_MEMORY), "out of memory");
    EXPECT_STREQ(jumptask_result_name(-1), "");
    wchar_t buffer[128];
    size_t length = 0;
    EXPECT_EQ(jumptask_error_message(E_NOTIMPL, buffer, 128, &length, nullptr), JUMPTASK_OK);
    // Compared with the C++ library's text and not with a literal, because the wording of a system
    // message may differ between systems.
    EXPECT_EQ(std::wstring(buffer, length), ErrorMessage(E_NOTIMPL));
    EXPECT_EQ(jumptask_error_message(E_NOTIMPL, nullptr, 128, &length, nullptr), JUMPTASK_NULL_POINTER);
}

// Declared ahead because SameField and SameRecord call each other. The C records live in the
// global namespace, so argument-dependent lookup would not find this template when a nested record
// is compared.
template <typename Record> bool SameRecord(const Record& made, const Record& macro);

// One field of two records alike: an array element by element, a record field by field.
template <typename Field> bool SameField(const Field& first, const Field& second) {
    // Arrays need their own branch: == on two built-in arrays compares their addresses, which
    // always differ for two separate records. Both have the same type here, so their lengths
    // agree.
    if constexpr (std::is_array_v<Field>) {
        return std::equal(std::begin(first), std::end(first), std::begin(second));
    } else if constexpr (std::is_class_v<Field>) {
        return SameRecord(first, second);
    } else {
        // Pointers are compared as addresses, not by the text or data behind them; that is enough
        // for freshly initialised records.
        return first == second;
    }
}

// Two records alike field by field, as the header's layout table lists them: padding holds whatever it
// holds.
template <typename Record> bool SameRecord(const Record& made, const Record& macro) {
    // Stays true only while each field matches; after the first difference the && skips the
    // remaining comparisons.
    bool equal = true;
// The table has rows for whole records as well as for fields; the record rows expand to nothing
// here.
#define JUMPTASK_NO_RECORD(record, x86, x64)
// The table lists the fields of all records, but only those of the type being compared may be
// compiled. For jumptask_error, a row of jumptask_list falls into a discarded branch, so a field
// that jumptask_error does not have is never looked up.
#define JUMPTASK_SAME_FIELD(record, field, x86, x64)                                                                   \
    if constexpr (std::is_same_v<Record, record>) {                                                                    \
        equal = equal && SameField(made.field, macro.field);                                                           \
    }
    // Only fields with a row in the table are compared, so a new field is covered by this test
    // once its row is added.
    JUMPTASK_LAYOUTS(JUMPTASK_NO_RECORD, JUMPTASK_SAME_FIELD)
#undef JUMPTASK_SAME_FIELD
#undef JUMPTASK_NO_RECORD
    return equal;
}

// Every _init function sets its record as the INIT macro does, and refuses what it does not know.
// One record's _init function against its INIT macro: the same fields, whatever the memory held; and
// what it refuses.
template <typename Record> void ExpectInitGivesTheMacro(jumptask_result(JUMPTASK_CALL* init)(Record*, uint32_t),
                                                        uint32_t version,
                                                        const Record& macro,
                                                        const char* what) {
    Record made;
    // Fills the record with a pattern instead of zeros: a field the function forgets to set keeps
    // 0xA5 bytes and differs from the macro's, where zeroed memory could hide the omission.
    std::memset(&made, 0xA5, sizeof made);
    // A failed ASSERT leaves only this helper, so the calling test still goes on to the other
    // records.
    ASSERT_EQ(init(&made, version), JUMPTASK_OK) << what;
    EXPECT_TRUE(SameRecord(made, macro)) << what;
    // Versions on both sides are refused: 0, which a zeroed record would carry, and the one after
    // the current version.
    EXPECT_EQ(init(&made, 0), JUMPTASK_BAD_VERSION) << what;
    EXPECT_EQ(init(&made, version + 1), JUMPTASK_BAD_VERSION) << what << ": a version this DLL does not know";
    EXPECT_EQ(init(nullptr, version), JUMPTASK_NULL_POINTER) << what;
}

TEST(CInterface, InitFunctionsGiveTheInitMacrosRecords) {
    // The macro is a braced initialiser, so writing the type before it makes a temporary record.
    // The type is deduced from the function and from this record alike, and a mismatched pair does
    // not compile.
    ExpectInitGivesTheMacro(jumptask_error_init, JUMPTASK_ERROR_VERSION, jumptask_error JUMPTASK_ERROR_INIT, "error");
    ExpectInitGivesTheMacro(jumptask_list_init, JUMPTASK_LIST_VERSION, jumptask_list JUMPTASK_LIST_INIT, "list");
    ExpectInitGivesTheMacro(jumptask_publication_init,
                            JUMPTASK_PUBLICATION_VERSION,
                            jumptask_publication JUMPTASK_PUBLICATION_INIT,
                            "publication");
    ExpectInitGivesTheMacro(jumptask_receiver_options_init,
                            JUMPTASK_RECEIVER_OPTIONS_VERSION,
                            jumptask_receiver_options JUMPTASK_RECEIVER_OPTIONS_INIT,
                            "receiver options");
    ExpectInitGivesTheMacro(
        jumptask_status_init, JUMPTASK_STATUS_VERSION, jumptask_status JUMPTASK_STATUS_INIT, "status");
    ExpectInitGivesTheMacro(jumptask_close_result_init,
                            JUMPTASK_CLOSE_RESULT_VERSION,
                            jumptask_close_result JUMPTASK_CLOSE_RESULT_INIT,
                            "close result");
    ExpectInitGivesTheMacro(
        jumptask_startup_init, JUMPTASK_STARTUP_VERSION, jumptask_startup JUMPTASK_STARTUP_INIT, "startup");
    ExpectInitGivesTheMacro(
        jumptask_file_type_init, JUMPTASK_FILE_TYPE_VERSION, jumptask_file_type JUMPTASK_FILE_TYPE_INIT, "file type");
    ExpectInitGivesTheMacro(
        jumptask_received_init, JUMPTASK_RECEIVED_VERSION, jumptask_received JUMPTASK_RECEIVED_INIT, "received");
    ExpectInitGivesTheMacro(jumptask_plan_init, JUMPTASK_PLAN_VERSION, jumptask_plan JUMPTASK_PLAN_INIT, "plan");
    ExpectInitGivesTheMacro(jumptask_file_type_check_init,
                            JUMPTASK_FILE_TYPE_CHECK_VERSION,
                            jumptask_file_type_check JUMPTASK_FILE_TYPE_CHECK_INIT,
                            "file type check");
}

// What the task callback last saw and how often it ran, kept for the test to check after the loop
// has ended.
struct Got {
    uintptr_t context = 0;
    uintptr_t task = 0;
    int calls = 0;
};
// Shared by two tests, so the second one clears it before running its loop. The callback runs
// inside the loop on the test's own thread, and no lock is needed.
Got got;

uintptr_t JUMPTASK_CALL Callback(uintptr_t task, uintptr_t context) {
    got.context = context;
    got.task = task;
    ++got.calls;
    // Ends the loop from within the callback; without it jumptask_run_message_loop would go on
    // waiting after the task. The 17 comes back as the loop's return value.
    jumptask_stop_message_loop(0, 17, nullptr);
    return 0;
}

TEST(CInterface, TheReceiverRunsTheCallbackWithItsContextFromTheMessageLoop) {
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = L"JumpTaskRelay.Test.CReceiver";
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = Callback;
    // An arbitrary value that is not zero, so that the callback's context cannot match by accident
    // with the zero Got starts with.
    options.context = 0xC0FFEE;
    jumptask_receiver* receiver = nullptr;
    jumptask_error error = JUMPTASK_ERROR_INIT;

    EXPECT_EQ(jumptask_receiver_create(nullptr, &receiver, &error), JUMPTASK_NULL_POINTER);
    EXPECT_EQ(jumptask_receiver_create(&options, nullptr, &error), JUMPTASK_NULL_POINTER);
    // What the C layer refuses itself, and what the receiver refuses at its own step.
    const std::wstring longId(129, L'x');
    const struct {
        const char* what;
        // A plain function pointer, which lambdas convert to only when they capture nothing; that
        // is why the long identifier is handed in as a parameter.
        void (*change)(jumptask_receiver_options& options, const wchar_t* longId);
        jumptask_result result;
        uint32_t step;
        int32_t hresult;
    } refused[] = {
        {"version 0",
         [](jumptask_receiver_options& o, const wchar_t*) { o.version = 0; },
         JUMPTASK_BAD_VERSION,
         JUMPTASK_STEP_CHECK_ARGUMENTS,
         HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH)},
        {"a later version",
         [](jumptask_receiver_options& o, const wchar_t*) { o.version = JUMPTASK_RECEIVER_OPTIONS_VERSION + 1; },
         JUMPTASK_BAD_VERSION,
         JUMPTASK_STEP_CHECK_ARGUMENTS,
         HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH)},
        {"no AppUserModelID",
         [](jumptask_receiver_options& o, const wchar_t*) { o.app_user_model_id = nullptr; },
         JUMPTASK_NULL_POINTER,
         JUMPTASK_STEP_CHECK_ARGUMENTS,
         E_POINTER},
        {"no delivery chosen",
         [](jumptask_receiver_options& o, const wchar_t*) { o.delivery = 0; },
         JUMPTASK_INVALID_ARGUMENT,
         JUMPTASK_STEP_CHECK_ARGUMENTS,
         E_INVALIDARG},
        {"a delivery past the table",
         [](jumptask_receiver_options& o, const wchar_t*) { o.delivery = JUMPTASK_DELIVERY_QUEUE + 1; },
         JUMPTASK_INVALID_ARGUMENT,
         JUMPTASK_STEP_CHECK_ARGUMENTS,
         E_INVALIDARG},
        {"a queued flag no version has",
         [](jumptask_receiver_options& o, const wchar_t*) {
             // Queue delivery with a task callback is refused already, as the last row shows, so
             // the callback is dropped to leave the unknown flag 0x4 as the only fault.
             o.delivery = JUMPTASK_DELIVERY_QUEUE;
             o.task_callback = nullptr;
             o.queued = 0x4;
         },
         JUMPTASK_INVALID_ARGUMENT,
         JUMPTASK_STEP_CHECK_ARGUMENTS,
         E_INVALIDARG},
        {"an AppUserModelID of 129 characters",
         [](jumptask_receiver_options& o, const wchar_t* id) { o.app_user_model_id = id; },
         JUMPTASK_FAILED,
         JUMPTASK_STEP_CHECK_OPTIONS,
         E_INVALIDARG},
        {"by callback, without a task callback",
         [](jumptask_receiver_options& o, const wchar_t*) { o.task_callback = nullptr; },
         JUMPTASK_INVALID_ARGUMENT,
         JUMPTASK_STEP_CHECK_ARGUMENTS,
         E_INVALIDARG},
        {"by callback, with second starts queued",
         [](jumptask_receiver_options& o, const wchar_t*) { o.queued = JUMPTASK_QUEUE_SECOND_STARTS; },
         JUMPTASK_INVALID_ARGUMENT,
         JUMPTASK_STEP_CHECK_ARGUMENTS,
         E_INVALIDARG},
        {"by queue, with a task callback",
         [](jumptask_receiver_options& o, const wchar_t*) { o.delivery = JUMPTASK_DELIVERY_QUEUE; },
         JUMPTASK_INVALID_ARGUMENT,
         JUMPTASK_STEP_CHECK_ARGUMENTS,
         E_INVALIDARG},
    };
    for (const auto& row : refused) {
        // A fresh copy of the valid options for each row keeps one row's change out of the next.
        jumptask_receiver_options changed = options;
        row.change(changed, longId.c_str());
        // Starts as a pointer that is not null, so the null checked below proves that a refused
        // creation clears the caller's pointer. It must never be used as a receiver.
        jumptask_receiver* made = reinterpret_cast<jumptask_receiver*>(1);
        EXPECT_EQ(jumptask_receiver_create(&changed, &made, &error), row.result) << row.what;
        EXPECT_EQ(made, nullptr) << row.what;
        EXPECT_EQ(error.step, row.step) << row.what;
        EXPECT_EQ(error.hresult, row.hresult) << row.what;
    }

    ASSERT_EQ(jumptask_receiver_create(&options, &receiver, &error), JUMPTASK_OK);
    EXPECT_EQ(error.step, JUMPTASK_STEP_NONE);
    // A process may have one receiver for an identifier at a time; the second attempt is refused
    // with and without an error record, and the first receiver carries on.
    jumptask_receiver* second = nullptr;
    EXPECT_EQ(jumptask_receiver_create(&options, &second, nullptr), JUMPTASK_FAILED);
    EXPECT_EQ(jumptask_receiver_create(&options, &second, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_ALREADY_IN_PROCESS);

    const HWND window = static_cast<HWND>(jumptask_receiver_window(receiver));
    ASSERT_TRUE(IsWindow(window));
    // Plays the relay's part from another thread. The record may live on that thread's stack
    // because SendMessageW returns only after the message has been handled.
    std::thread relay{[window] {
        COPYDATASTRUCT record{};
        record.dwData = 4294967294u;
        SendMessageW(window, WM_COPYDATA, jumptask_message(), reinterpret_cast<LPARAM>(&record));
    }};
    // Joining before the loop starts works only because the receiver's window is answered on a
    // thread other than this one; a window of this thread could not reply while it waits here. The
    // task is then kept until the loop runs.
    relay.join();
    EXPECT_EQ(jumptask_run_message_loop(), 17);
    EXPECT_EQ(got.calls, 1);
    EXPECT_EQ(got.context, 0xC0FFEEu);
    EXPECT_EQ(got.task, 4294967294u) << "a task beyond 2^31 through the pointer-sized parameter";

    jumptask_status status = JUMPTASK_STATUS_INIT;
    EXPECT_EQ(jumptask_receiver_status(receiver, &status, &error), JUMPTASK_OK) << "no record for the publication";
    EXPECT_EQ(status.waiting_tasks, 0u);
    jumptask_error lastPublication = JUMPTASK_ERROR_INIT;
    // Preset to failure, so the JUMPTASK_OK below must have been written through
    // status.publication.
    lastPublication.result = JUMPTASK_FAILED;
    status.publication = &lastPublication;
    EXPECT_EQ(jumptask_receiver_status(receiver, &status, &error), JUMPTASK_OK);
    EXPECT_EQ(lastPublication.result, JUMPTASK_OK) << "no list, nothing published";
    jumptask_publication last = JUMPTASK_PUBLICATION_INIT;
    EXPECT_EQ(jumptask_receiver_last_publication(receiver, &last, &error), JUMPTASK_OK);
    EXPECT_EQ(error.step, JUMPTASK_STEP_NONE);
    jumptask_close_result closed = JUMPTASK_CLOSE_RESULT_INIT;
    // Closing removes the window but not the receiver object, which still has to be destroyed. No
    // list was given in the options, so there is nothing to publish on the way out.
    EXPECT_EQ(jumptask_receiver_close(receiver, &closed, &error), JUMPTASK_OK);
    EXPECT_EQ(closed.hand_over, JUMPTASK_HAND_OVER_NOTHING_TO_PUBLISH);
    EXPECT_FALSE(IsWindow(window));
    jumptask_receiver_destroy(receiver);
    // Destroying null does nothing, so cleanup code needs no check; asking null for its window
    // gives null, while closing it is reported as an error.
    jumptask_receiver_destroy(nullptr);
    EXPECT_EQ(jumptask_receiver_window(nullptr), nullptr);
    EXPECT_EQ(jumptask_receiver_close(nullptr, nullptr, nullptr), JUMPTASK_NULL_POINTER);
}

// A receiver whose list names a relay that is not there receives all the same, and its status and its
// last publication both name the refused path.
TEST(CInterface, TheReceiversStatusCarriesItsListsFailureWhole) {
    const std::wstring missing = BesideThisProgram(L"no-such-relay.exe");
    jumptask_item tasks[1] = {};
    tasks[0].title = L"Open";
    tasks[0].task_number = 3;
    jumptask_list list = JUMPTASK_LIST_INIT;
    list.tasks = tasks;
    list.task_count = 1;
    list.relay_path = missing.c_str();
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = L"JumpTaskRelay.Test.CMissingRelay";
    options.list = &list;
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = Callback;
    jumptask_receiver* receiver = nullptr;
    // Creation succeeds in spite of the bad relay path: the list's failure is reported later,
    // through the status and the last publication.
    ASSERT_EQ(jumptask_receiver_create(&options, &receiver, nullptr), JUMPTASK_OK);
    // Publishing runs on a thread of its own, so without this wait the status could be read before
    // the relay path has been checked.
    ASSERT_EQ(jumptask_receiver_wait_for_publications(receiver, 0, nullptr), JUMPTASK_OK);
    jumptask_status status = JUMPTASK_STATUS_INIT;
    jumptask_error lastPublication = JUMPTASK_ERROR_INIT;
    status.publication = &lastPublication;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    // The call returns the failure and still fills in the record behind status.publication; the
    // error record and that one carry the same step and path.
    EXPECT_EQ(jumptask_receiver_status(receiver, &status, &error), JUMPTASK_FAILED) << "its list does not work";
    EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_RELAY_PATH);
    EXPECT_EQ(std::wstring(error.path), missing);
    EXPECT_EQ(lastPublication.result, JUMPTASK_FAILED);
    EXPECT_EQ(lastPublication.step, JUMPTASK_STEP_CHECK_RELAY_PATH);
    EXPECT_EQ(std::wstring(lastPublication.path), missing);
    EXPECT_EQ(jumptask_receiver_last_publication(receiver, nullptr, &error), JUMPTASK_FAILED)
        << "a failed publication is no success";
    EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_RELAY_PATH);
    // It receives all the same.
    const HWND window = static_cast<HWND>(jumptask_receiver_window(receiver));
    std::thread relay{[window] {
        COPYDATASTRUCT record{};
        record.dwData = 8;
        SendMessageW(window, WM_COPYDATA, jumptask_message(), reinterpret_cast<LPARAM>(&record));
    }};
    relay.join();
    // Cleared after the message was sent and before the loop starts. The 8 checked below must
    // therefore have been delivered by the loop, and nothing is left over from the earlier test.
    got = {};
    EXPECT_EQ(jumptask_run_message_loop(), 17);
    EXPECT_EQ(got.task, 8u);
    jumptask_receiver_destroy(receiver);
}

// What the publication notices said, in order.
struct Notices {
    std::vector<uint32_t> forms;
    std::vector<uint32_t> steps;
    std::vector<std::size_t> removedSinceLast;
};
// Filled while the test thread dispatches its messages and read by the same thread afterwards, so
// it needs no lock.
Notices notices;

// Has the same shape as the task callback, but the first value is the address of a notice record.
// The fields are copied out during the call and the pointer is not kept.
uintptr_t JUMPTASK_CALL Noticed(uintptr_t notice, uintptr_t) {
    const auto* publication = reinterpret_cast<const jumptask_publication_notice*>(notice);
    notices.forms.push_back(publication->form);
    EXPECT_EQ(publication->version, JUMPTASK_PUBLICATION_NOTICE_VERSION);
    notices.steps.push_back(publication->error->step);
    notices.removedSinceLast.push_back(publication->removed_since_last_count);
    return 0;
}

// Updated through the DLL, the list goes up on the publishing thread and each publication's notice
// reaches the creating thread's loop.
TEST(CInterface, AnUpdatedListIsPublishedAndNoticed) {
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    jumptask_item tasks[1] = {};
    tasks[0].title = L"Open";
    tasks[0].task_number = 3;
    jumptask_list list = JUMPTASK_LIST_INIT;
    list.tasks = tasks;
    list.task_count = 1;
    list.relay_path = relay.c_str();
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = L"JumpTaskRelay.Test.CUpdate";
    options.list = &list;
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = Callback;
    options.publication_callback = Noticed;
    notices = {};
    jumptask_receiver* receiver = nullptr;
    ASSERT_EQ(jumptask_receiver_create(&options, &receiver, nullptr), JUMPTASK_OK);
    jumptask_error error = JUMPTASK_ERROR_INIT;
    EXPECT_EQ(jumptask_receiver_update(receiver, &list, &error), JUMPTASK_OK) << error.step;
    // The list still points at this array, so the next update sees a task without a title and is
    // refused.
    tasks[0].title = nullptr;
    EXPECT_EQ(jumptask_receiver_update(receiver, &list, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_SET_TITLE) << "checked as at creation";
    EXPECT_EQ(jumptask_receiver_update(receiver, nullptr, &error), JUMPTASK_NULL_POINTER);
    ASSERT_EQ(jumptask_receiver_wait_for_publications(receiver, 0, &error), JUMPTASK_OK);
    // Waits at most about five seconds, 500 turns of 10 ms, and stops after the first turn that
    // brought a notice.
    for (int turn = 0; turn < 500 && notices.forms.empty(); ++turn) {
        MSG message;
        // PeekMessageW returns at once when the queue is empty, where GetMessageW would block: a
        // notice that never comes ends in the assertion below and not in a hanging test.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    ASSERT_FALSE(notices.forms.empty()) << "no notice reached the loop";
    // Only the creation and the one accepted update can publish; the update without a title and
    // the one without a list were refused, so two is the upper limit.
    ASSERT_LE(notices.forms.size(), 2u) << "more notices than publications";
    EXPECT_EQ(notices.forms.back(), static_cast<uint32_t>(JUMPTASK_FORM_RELAY));
    // Whether publishing works depends on the system's destination list, so the test fixes no
    // outcome. It asks only that success in the last publication goes with a last notice that
    // names no step.
    EXPECT_EQ(jumptask_receiver_last_publication(receiver, nullptr, &error) == JUMPTASK_OK,
              notices.steps.back() == JUMPTASK_STEP_NONE)
        << "the notice and the last publication disagree";
    jumptask_receiver_destroy(receiver);
}

TEST(CInterface, ReadsAndHandsOverAStartsTask) {
    // 99 marks each output as not yet written, so a value the call leaves alone would fail the
    // checks.
    uint32_t kind = 99;
    uint32_t task = 99;
    uint32_t fault = 99;
    EXPECT_EQ(jumptask_read_startup_task(L"app.exe --jump-task=12", &kind, &task, &fault, nullptr), JUMPTASK_OK);
    EXPECT_EQ(kind, JUMPTASK_STARTUP_TASK_GIVEN);
    EXPECT_EQ(task, 12u);
    EXPECT_EQ(fault, JUMPTASK_STARTUP_TASK_FAULT_NONE);
    // Two tasks on one command line make it malformed, yet the call itself succeeds: the fault is
    // described by the outputs. The task pointer may be null, but the kind may not, as the last
    // read shows.
    EXPECT_EQ(jumptask_read_startup_task(L"app.exe --jump-task=1 --jump-task=2", &kind, nullptr, &fault, nullptr),
              JUMPTASK_OK);
    EXPECT_EQ(kind, JUMPTASK_STARTUP_TASK_MALFORMED);
    EXPECT_EQ(fault, JUMPTASK_STARTUP_TASK_FAULT_SEVERAL_TASKS);
    EXPECT_EQ(jumptask_read_startup_task(L"app.exe", nullptr, &task, nullptr, nullptr), JUMPTASK_NULL_POINTER);

    jumptask_startup startup = JUMPTASK_STARTUP_INIT;
    EXPECT_EQ(
        jumptask_hand_over_startup_task(L"JumpTaskRelay.Test.CStart", L"app.exe --jump-task=5", 0, &startup, nullptr),
        JUMPTASK_OK);
    // No other instance holds this identifier, so the start is told to run task 5 itself.
    EXPECT_EQ(startup.action, JUMPTASK_STARTUP_RUN_TASK);
    EXPECT_EQ(startup.task_number, 5u);
    EXPECT_EQ(startup.other_instance_running, 0u);
    EXPECT_NE(startup.mark, nullptr);
    // The mark belongs to the caller, who has to release it; releasing null is allowed, so a start
    // that got no mark needs no special case.
    jumptask_instance_release(startup.mark);
    jumptask_instance_release(nullptr);
    jumptask_startup later = JUMPTASK_STARTUP_INIT;
    later.version = JUMPTASK_STARTUP_VERSION + 1;
    EXPECT_EQ(jumptask_hand_over_startup_task(L"JumpTaskRelay.Test.CStart", nullptr, 0, &later, nullptr),
              JUMPTASK_BAD_VERSION);
    EXPECT_EQ(jumptask_hand_over_startup_task(nullptr, nullptr, 0, &startup, nullptr), JUMPTASK_NULL_POINTER);
}

// What ships: the exports and nothing else, plain names; only system DLLs; a version resource.
TEST(OwnerDll, ExportsPlainNamesAndImportsSystemDllsOnly) {
    const std::optional<PortableExecutable> image = ReadImage(dll);
    // Stops here if the file cannot be read, since the lines below look into the image without
    // checking again.
    ASSERT_TRUE(image.has_value());
    EXPECT_NE(image->file.Characteristics & IMAGE_FILE_DLL, 0);
    // The DLL has to match the test program's own architecture: 8-byte pointers mean AMD64,
    // otherwise I386.
    EXPECT_EQ(image->file.Machine, sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);
    // The one export list, c_interface/exports.txt, and nothing more.
    const std::set<std::string> exports = {
#include "export_names.inc"
    };
    // Comparing whole sets catches an extra export as well as an absent one, whatever their order;
    // a decorated name would fail too.
    EXPECT_EQ(ExportedNames(*image), exports);
    // The C runtime msvcrt.dll is Windows' own; no libstdc++, libgcc or winpthread DLL.
    const std::set<std::string> system = {
        "KERNEL32.DLL", "USER32.DLL", "OLE32.DLL", "SHELL32.DLL", "MSVCRT.DLL", "ADVAPI32.DLL"};
    // Checked in one direction only: the DLL need not import each of the six, but may import
    // nothing else. The set is in upper case, so the names have to come in that form to match.
    for (const std::string& imported : ImportedDlls(*image)) {
        EXPECT_EQ(system.count(imported), 1u) << imported << " is no system DLL";
    }
    EXPECT_EQ(VersionString(dll, L"OriginalFilename"), L"jumptask-owner.dll");
    EXPECT_EQ(VersionString(dll, L"ProductVersion"), JUMPTASK_VERSION_TEXT);
    // Linkers usually put the build time here; a fixed value keeps this field the same from one
    // build to the next.
    EXPECT_EQ(image->file.TimeDateStamp, JUMPTASK_LINK_TIME) << "not the link time stamp the sources fix";
    // Printed for information only; no limit is placed on the size.
    std::printf("jumptask-owner.dll: %zu bytes\n", image->bytes.size());
}

} // namespace
} // namespace jumptask::testing
