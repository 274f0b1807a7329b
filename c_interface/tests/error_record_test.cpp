// The C layer's one error record, function by function and error class by error class: always written
// when given, whatever the result, and for a C++ failure the C++ call's own. The C layer is linked in
// directly here rather than through the DLL, so that this program's allocator can fail on purpose.
#include "c_interface/list_view.h"
#include "jumptask/jumptask.h"
#include "jumptask/owner.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace {

// Allocations still allowed before the next one fails; negative: no limit. With failingOnce, only
// that one fails, and the limit goes; otherwise every one after it fails too.
std::atomic<long> allocationsLeft{-1};
// Allocate reads this only when it finds the limit at zero, so it has to hold the wanted mode
// before allocationsLeft is given a limit.
std::atomic<bool> failingOnce{false};

// Takes one from the limit, if there is one, then gets the memory from malloc. With
// allocationsLeft at 2, two calls succeed and take it to 1 and 0, and the third throws. With
// failingOnce that third call also sets the limit to -1, so the fourth succeeds; without it the
// limit stays at 0 and the fourth throws too.
void* Allocate(std::size_t size) {
    long left = allocationsLeft.load();
    // A failed exchange puts the current value into left, so the loop condition is judged afresh
    // each time and two threads cannot both take the last one. After a successful exchange left
    // still holds the value from before the decrement, at least 1. So left is 0 below only when
    // the limit was already used up, and a negative limit skips the loop.
    while (left > 0 && !allocationsLeft.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        if (failingOnce) {
            allocationsLeft = -1;
        }
        throw std::bad_alloc{};
    }
    // operator new has to give a non-null pointer even for size 0, while malloc(0) may return
    // null, which would look like a failure here.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc{};
    }
    return memory;
}

} // namespace

// Replacing the global operators puts every new expression and standard container in the program
// under the limit, the test's own strings and GoogleTest's messages included. That is why a limit
// may stand only around the call being tested.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// Counts against the same limit as the throwing form. The exception has to be caught here: leaving
// a noexcept function would end the process, where the caller expects a null pointer.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// Goes through the scalar nothrow form, so an array allocation is also counted once and a failure
// also comes back as null.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// All the forms of new above get their memory from malloc, so all the forms of delete must give it
// to free. Freeing does not raise allocationsLeft: the limit counts allocations made, not memory
// in use.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
// The compiler may choose the sized forms, so they are replaced as well; free has no use for the
// size.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace jumptask::testing {
namespace {

// The task callback for the callback receivers below. They need a function to call, but no test
// looks at what it was given or whether it ran.
uintptr_t JUMPTASK_CALL Ignore(uintptr_t, uintptr_t) {
    return 0;
}

// A record that no call has written: every byte set, but a valid version.
jumptask_error Unwritten() {
    jumptask_error error;
    // A field the call leaves alone keeps 0xA5 in each byte, which the checks can tell from a real
    // value: path_length, for one, then lies far above the 32767 that Check allows.
    std::memset(&error, 0xA5, sizeof error);
    // Has to follow the memset, which would otherwise overwrite the version too.
    error.version = JUMPTASK_ERROR_VERSION;
    return error;
}

// What a row expects of the returned value and of the record. The result is compared with both,
// since the record repeats it.
struct Expected {
    jumptask_result result;
    std::uint32_t step;
    HRESULT hresult; // anyFailure: whatever failure the platform gives
};

// A marker as well as an HRESULT: Check looks for this exact value first and then asks only for
// FAILED. A row therefore cannot use it to demand this one code.
constexpr HRESULT anyFailure = static_cast<HRESULT>(0x8000FFFF);

// One call with everything but the record already bound, so that the same call can be made with a
// record, without one, or many times over under different allocation limits.
struct Case {
    const char* what;
    std::function<jumptask_result(jumptask_error*)> call;
    Expected expected;
};

// Success is written to the record like anything else: a row expecting this fails if the call
// leaves the 0xA5 bytes in place.
constexpr Expected ok{JUMPTASK_OK, JUMPTASK_STEP_NONE, S_OK};
// This and the constants after it are refusals of the arguments themselves. They share one step
// and differ in result and HRESULT.
constexpr Expected nullPointer{JUMPTASK_NULL_POINTER, JUMPTASK_STEP_CHECK_ARGUMENTS, E_POINTER};
constexpr Expected badVersion{
    JUMPTASK_BAD_VERSION, JUMPTASK_STEP_CHECK_ARGUMENTS, HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH)};
constexpr Expected invalid{JUMPTASK_INVALID_ARGUMENT, JUMPTASK_STEP_CHECK_ARGUMENTS, E_INVALIDARG};
constexpr Expected tooLong{JUMPTASK_TEXT_TOO_LONG, JUMPTASK_STEP_CHECK_ARGUMENTS, HRESULT_FROM_WIN32(ERROR_BAD_LENGTH)};
constexpr Expected tooSmall{
    JUMPTASK_BUFFER_TOO_SMALL, JUMPTASK_STEP_CHECK_ARGUMENTS, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)};

// Gives each test a list of one task, a window and a relay path. GoogleTest makes a new fixture
// object for each test, so a test may change the list without putting it back.
class ErrorRecord : public ::testing::Test {
protected:
    void SetUp() override {
        tasks[0].title = L"Open";
        tasks[0].task_number = 3;
        // The list holds plain pointers into this object. The task array and the relay string are
        // members too, so they last as long as the list does.
        list.tasks = tasks;
        list.task_count = 1;
        list.relay_path = relay.c_str();
        // STATIC is a system class, so no class has to be registered, and the HWND_MESSAGE parent
        // makes a message-only window: a real handle with nothing on the screen.
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    void TearDown() override { DestroyWindow(window); }

    // Runs every case with an unwritten record and checks what it wrote.
    static void Check(const Case& row) {
        // The row's call is made twice, here with a record and at the end with null, and both must
        // give the same result. A row must therefore not use up or alter what its second call
        // depends on; rows that need a changed structure change a copy inside the lambda.
        jumptask_error error = Unwritten();
        const jumptask_result result = row.call(&error);
        EXPECT_EQ(result, row.expected.result) << row.what;
        EXPECT_EQ(error.result, result) << row.what << ": the record holds the result";
        EXPECT_EQ(error.step, row.expected.step) << row.what << ": " << jumptask_step_name(error.step);
        // Tested before the exact comparison, because anyFailure stands for a whole range of
        // codes, such as one that differs between Windows and Wine.
        if (row.expected.hresult == anyFailure) {
            EXPECT_TRUE(FAILED(error.hresult)) << row.what << std::hex << ": " << error.hresult;
        } else {
            EXPECT_EQ(error.hresult, row.expected.hresult) << row.what << std::hex << ": " << error.hresult;
        }
        EXPECT_LE(error.path_length, 32767u) << row.what << ": written, not left as it was";
        EXPECT_EQ(row.call(nullptr), row.expected.result) << row.what << ": the record is optional";
    }

    // Must stay declared before fileType, whose initializer takes relay.c_str(): members are
    // initialized in the order of their declaration. As a const member it never reallocates, so
    // that pointer stays good.
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    // One character more than JUMPTASK_LONGEST_TEXT, so the rows that pass it expect a refusal for
    // length and not for content.
    const std::wstring longText = std::wstring(JUMPTASK_LONGEST_TEXT + 1, L'x');
    const std::wstring missingFile = BesideThisProgram(L"no such file.txt");
    jumptask_item tasks[1] = {};
    jumptask_list list = JUMPTASK_LIST_INIT;
    const jumptask_file_type fileType{JUMPTASK_FILE_TYPE_VERSION,
                                      L".jterrors",
                                      L"JumpTask.Test.Errors",
                                      L"Errors",
                                      nullptr,
                                      relay.c_str(),
                                      0,
                                      nullptr};
    HWND window = nullptr;
    // Rows for a small buffer pass a smaller size with this same array, so the memory behind the
    // pointer is always at least as large as the size given.
    wchar_t buffer[64] = {};
};

TEST_F(ErrorRecord, EveryFunctionWritesItWhateverTheResult) {
    jumptask_list laterList = list;
    // The list is otherwise the one the Wine row gets as far as BeginList with, so only the
    // version can be the reason for the refusal.
    laterList.version = JUMPTASK_LIST_VERSION + 1;
    jumptask_publication laterPublication = JUMPTASK_PUBLICATION_INIT;
    laterPublication.version = 0;
    jumptask_startup startup = JUMPTASK_STARTUP_INIT;
    jumptask_startup laterStartup = JUMPTASK_STARTUP_INIT;
    laterStartup.version = 9;
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.delivery = JUMPTASK_DELIVERY_QUEUE;
    // The rows that are given its address all expect a refusal, so no receiver is made here and
    // there is none to destroy.
    jumptask_receiver* receiver = nullptr;
    uint32_t task = 0;
    uint32_t kind = 0;
    COPYDATASTRUCT record{};
    record.dwData = 5;
    // WM_COPYDATA carries the address of a COPYDATASTRUCT in its LPARAM, so record has to outlive
    // the calls. The two read_task rows that use &task differ only in the third-party value before
    // it: jumptask_message() gives a task, while 0 gives JUMPTASK_NOT_A_TASK with S_FALSE, which
    // is not a failure code.
    const auto lparam = reinterpret_cast<intptr_t>(&record);
    // The lambdas capture the locals above and the fixture by reference, so the array must not
    // outlive this test's body.
    const Case cases[] = {
        {"format_argument",
         [&](jumptask_error* e) { return jumptask_format_argument(7, window, buffer, 64, nullptr, e); },
         ok},
        {"format_argument, no buffer",
         [&](jumptask_error* e) { return jumptask_format_argument(7, window, nullptr, 64, nullptr, e); },
         nullPointer},
        {"format_argument, no task",
         [&](jumptask_error* e) { return jumptask_format_argument(4294967295u, window, buffer, 64, nullptr, e); },
         invalid},
        {"format_argument, a small buffer",
         [&](jumptask_error* e) { return jumptask_format_argument(7, window, buffer, 3, nullptr, e); },
         tooSmall},
        {"format_startup_argument",
         [&](jumptask_error* e) { return jumptask_format_startup_argument(7, buffer, 64, nullptr, e); },
         ok},
        {"format_startup_argument, no task",
         [&](jumptask_error* e) { return jumptask_format_startup_argument(4294967295u, buffer, 64, nullptr, e); },
         invalid},
        {"read_task",
         [&](jumptask_error* e) { return jumptask_read_task(WM_COPYDATA, jumptask_message(), lparam, &task, e); },
         ok},
        {"read_task, another message",
         [&](jumptask_error* e) { return jumptask_read_task(WM_COPYDATA, 0, lparam, &task, e); },
         {JUMPTASK_NOT_A_TASK, JUMPTASK_STEP_NONE, S_FALSE}},
        {"read_task, no task number",
         [&](jumptask_error* e) { return jumptask_read_task(WM_COPYDATA, jumptask_message(), lparam, nullptr, e); },
         nullPointer},
        {"allow_messages", [&](jumptask_error* e) { return jumptask_allow_messages(window, e); }, ok},
        // No AppUserModelID: no SetAppID, and Wine's stub fails at BeginList.
        {"publish_list, Wine's stub",
         [&](jumptask_error* e) { return jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, nullptr, e); },
         {JUMPTASK_FAILED, JUMPTASK_STEP_BEGIN_LIST, E_NOTIMPL}},
        {"publish_list, no list",
         [&](jumptask_error* e) { return jumptask_publish_list(nullptr, JUMPTASK_FORM_RELAY, window, nullptr, e); },
         nullPointer},
        {"publish_list, a later list",
         [&](jumptask_error* e) { return jumptask_publish_list(&laterList, JUMPTASK_FORM_RELAY, window, nullptr, e); },
         badVersion},
        {"publish_list, publication of version 0",
         [&](jumptask_error* e) {
             // The publication is optional, as the rows passing null show, but one that is given
             // has its version checked. The list and form here are good ones, so the refusal is
             // the publication's.
             return jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, &laterPublication, e);
         },
         badVersion},
        {"publish_list, an unknown form",
         [&](jumptask_error* e) { return jumptask_publish_list(&list, 5, window, nullptr, e); },
         invalid},
        {"delete_list, a long name",
         [&](jumptask_error* e) { return jumptask_delete_list(longText.c_str(), e); },
         tooLong},
        {"delete_list, Wine's stub",
         [&](jumptask_error* e) { return jumptask_delete_list(L"JumpTaskRelay.Test.Errors", e); },
         {JUMPTASK_FAILED, JUMPTASK_STEP_DELETE_LIST, E_NOTIMPL}},
        {"error_message",
         [&](jumptask_error* e) { return jumptask_error_message(E_FAIL, buffer, 64, nullptr, e); },
         ok},
        {"error_message, a small buffer",
         [&](jumptask_error* e) { return jumptask_error_message(E_FAIL, buffer, 1, nullptr, e); },
         tooSmall},
        {"receiver_create, no options",
         [&](jumptask_error* e) { return jumptask_receiver_create(nullptr, &receiver, e); },
         nullPointer},
        {"receiver_create, version 0",
         [&](jumptask_error* e) {
             // A copy, because options is shared with the start_application rows and because Check
             // makes this call twice.
             jumptask_receiver_options zero = options;
             zero.version = 0;
             return jumptask_receiver_create(&zero, &receiver, e);
         },
         badVersion},
        {"receiver_status, no receiver",
         [&](jumptask_error* e) { return jumptask_receiver_status(nullptr, nullptr, e); },
         nullPointer},
        {"receiver_last_publication, no receiver",
         [&](jumptask_error* e) { return jumptask_receiver_last_publication(nullptr, nullptr, e); },
         nullPointer},
        {"receiver_wait, no receiver",
         [&](jumptask_error* e) {
             // A properly initialized record, so that the null receiver is the only reason for the
             // refusal.
             jumptask_received received = JUMPTASK_RECEIVED_INIT;
             return jumptask_receiver_wait(nullptr, 10, &received, e);
         },
         nullPointer},
        {"receiver_take, no receiver",
         [&](jumptask_error* e) {
             jumptask_received received = JUMPTASK_RECEIVED_INIT;
             return jumptask_receiver_take(nullptr, &received, e);
         },
         nullPointer},
        {"receiver_close, no receiver",
         [&](jumptask_error* e) { return jumptask_receiver_close(nullptr, nullptr, e); },
         nullPointer},
        {"stop_message_loop, no such thread",
         [&](jumptask_error* e) { return jumptask_stop_message_loop(0xFFFFFFF0u, 0, e); },
         {JUMPTASK_FAILED, JUMPTASK_STEP_CHECK_ARGUMENTS, anyFailure}},
        {"read_startup_task",
         [&](jumptask_error* e) { return jumptask_read_startup_task(L"app.exe", &kind, nullptr, nullptr, e); },
         ok},
        {"read_startup_task, no kind",
         [&](jumptask_error* e) { return jumptask_read_startup_task(L"app.exe", nullptr, nullptr, nullptr, e); },
         nullPointer},
        {"read_startup_task, a long command line",
         [&](jumptask_error* e) { return jumptask_read_startup_task(longText.c_str(), &kind, nullptr, nullptr, e); },
         tooLong},
        {"hand_over_startup_task, a later record",
         [&](jumptask_error* e) {
             return jumptask_hand_over_startup_task(L"JumpTaskRelay.Test.Errors", nullptr, 0, &laterStartup, e);
         },
         badVersion},
        {"hand_over_startup_task, no name",
         [&](jumptask_error* e) { return jumptask_hand_over_startup_task(nullptr, nullptr, 0, &startup, e); },
         nullPointer},
        {"start_application, no options",
         [&](jumptask_error* e) { return jumptask_start_application(nullptr, nullptr, nullptr, &receiver, e); },
         nullPointer},
        {"start_application, a later startup record",
         [&](jumptask_error* e) {
             jumptask_receiver_options named = options;
             named.app_user_model_id = L"JumpTaskRelay.Test.Errors";
             return jumptask_start_application(&named, nullptr, &laterStartup, &receiver, e);
         },
         badVersion},
        {"add_to_recent, no path",
         [&](jumptask_error* e) { return jumptask_add_to_recent(nullptr, nullptr, e); },
         nullPointer},
        {"add_to_recent, a long name",
         [&](jumptask_error* e) { return jumptask_add_to_recent(relay.c_str(), longText.c_str(), e); },
         tooLong},
        {"add_to_recent, no such file",
         [&](jumptask_error* e) { return jumptask_add_to_recent(missingFile.c_str(), nullptr, e); },
         {JUMPTASK_FAILED, JUMPTASK_STEP_CHECK_FILE, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}},
        {"clear_recent, a long name",
         [&](jumptask_error* e) { return jumptask_clear_recent(longText.c_str(), e); },
         tooLong},
        {"register_file_type, no record",
         [&](jumptask_error* e) { return jumptask_register_file_type(nullptr, nullptr, e); },
         nullPointer},
        {"register_file_type, version 0",
         [&](jumptask_error* e) {
             // fileType is const and serves several rows, so each row copies it and spoils a
             // single field of the copy.
             jumptask_file_type zero = fileType;
             zero.version = 0;
             return jumptask_register_file_type(&zero, nullptr, e);
         },
         badVersion},
        {"register_file_type, an unknown flag",
         [&](jumptask_error* e) {
             jumptask_file_type flagged = fileType;
             flagged.flags = 0x40;
             return jumptask_register_file_type(&flagged, nullptr, e);
         },
         invalid},
        {"register_file_type, a long type name",
         [&](jumptask_error* e) {
             jumptask_file_type named = fileType;
             named.type_name = longText.c_str();
             return jumptask_register_file_type(&named, nullptr, e);
         },
         tooLong},
        {"register_file_type, no extension",
         [&](jumptask_error* e) {
             jumptask_file_type unnamed = fileType;
             // A missing extension is not treated like a missing record: it is found by the check
             // of the registration, and so comes back as JUMPTASK_FAILED with E_INVALIDARG, not as
             // JUMPTASK_NULL_POINTER.
             unnamed.extension = nullptr;
             return jumptask_register_file_type(&unnamed, nullptr, e);
         },
         {JUMPTASK_FAILED, JUMPTASK_STEP_CHECK_REGISTRATION, E_INVALIDARG}},
        {"unregister_file_type, no record",
         [&](jumptask_error* e) { return jumptask_unregister_file_type(nullptr, nullptr, e); },
         nullPointer},
        {"unregister_file_type, nothing registered",
         [&](jumptask_error* e) { return jumptask_unregister_file_type(&fileType, nullptr, e); },
         ok},
    };
    // The register_file_type rows all expect a refusal, so the unregister row at the end finds
    // nothing that this test registered.
    for (const Case& row : cases) {
        Check(row);
    }
}

// A C++ failure comes through whole: the same step, HRESULT, place and path as the C++ call gives.
TEST_F(ErrorRecord, AFailureIsTheCxxCallsFailure) {
    const std::wstring missing = BesideThisProgram(L"not-the-relay.exe");
    list.relay_path = missing.c_str();
    jumptask_error error = Unwritten();
    EXPECT_EQ(jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, nullptr, &error), JUMPTASK_FAILED);
    // The same title and number as the fixture's task, so that the two calls differ only in the
    // interface they go through.
    const JumpItem items[] = {{.title = L"Open", .taskNumber = 3}};
    // The failure is copied out of the returned object, which is gone at the end of this
    // statement.
    const Failure cxx =
        PublishJumpList({.tasks = items, .relayPath = missing.c_str()}, JumpListForm::relay, window).failure;
    EXPECT_EQ(error.step, static_cast<std::uint32_t>(cxx.step));
    EXPECT_EQ(error.hresult, cxx.error);
    EXPECT_EQ(error.category, cxx.category);
    EXPECT_EQ(error.item, cxx.item);
    EXPECT_EQ(std::wstring(error.path), cxx.path);
    // Compared with the path that was passed in as well: if both interfaces left the path empty,
    // the comparison before this one would still hold.
    EXPECT_EQ(std::wstring(error.path), missing);

    // A count past the bound is refused as C++ refuses it, before anything is sized by it.
    list.relay_path = relay.c_str();
    // The array behind the count has one element. Reading it or reserving room by this count
    // before checking it would run past the array or ask for an impossible amount of memory.
    list.task_count = SIZE_MAX / 2;
    // Filled again so that nothing checked below can be left over from the failure above.
    error = Unwritten();
    EXPECT_EQ(jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, nullptr, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_LIST);
    EXPECT_EQ(error.hresult, E_INVALIDARG);
    EXPECT_EQ(error.category, JUMPTASK_TASKS_CATEGORY);
    // The same bound, now inside a category. The count of tasks goes back to 1 so that the check
    // gets past the tasks and reaches this.
    jumptask_category categories[1] = {{L"Many", tasks, SIZE_MAX / 2, JUMPTASK_KNOWN_NONE}};
    list.task_count = 1;
    list.categories = categories;
    list.category_count = 1;
    EXPECT_EQ(jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, nullptr, &error), JUMPTASK_FAILED);
    // Categories are numbered from 0, so this is the first one; the list's own tasks have
    // JUMPTASK_TASKS_CATEGORY as their place instead.
    EXPECT_EQ(error.category, 0u);
    // Here the number of categories is itself past the bound, so no single category is to blame
    // and the place is JUMPTASK_NO_PLACE. The first category still has its bad count, so this also
    // shows that the number of categories is judged before their contents.
    list.category_count = SIZE_MAX / 2;
    EXPECT_EQ(jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, nullptr, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_LIST);
    EXPECT_EQ(error.category, JUMPTASK_NO_PLACE);
}

// A path longer than the record's room is cut, with its whole length given.
TEST_F(ErrorRecord, ALongPathIsCutAndItsLengthGiven) {
    // 3 characters of root, 400 of name and 4 of extension make 407, the length path_length has to
    // give although the record holds fewer.
    const std::wstring longPath = L"C:\\" + std::wstring(400, L'p') + L".exe";
    list.relay_path = longPath.c_str();
    jumptask_error error = Unwritten();
    EXPECT_EQ(jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, nullptr, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_RELAY_PATH);
    EXPECT_EQ(error.hresult, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(error.path_length, longPath.size());
    // One place of the capacity goes to the terminator. Building the string from error.path stops
    // at that terminator, so this also fails if the cut text is not ended properly.
    EXPECT_EQ(std::wstring(error.path), longPath.substr(0, JUMPTASK_ERROR_PATH_CAPACITY - 1));
}

// The out-of-memory rule, for one call's result and record: out of memory is JUMPTASK_OUT_OF_MEMORY
// with E_OUTOFMEMORY, or (for a call that gives JUMPTASK_OK whatever went wrong on the way) JUMPTASK_OK
// with E_OUTOFMEMORY; never the platform's own codes for it, never JUMPTASK_FAILED.
bool IsOutOfMemory(HRESULT error) {
    // ERROR_NOT_ENOUGH_MEMORY is 8 and becomes 0x80070008, a different code from E_OUTOFMEMORY.
    // ERROR_OUTOFMEMORY is 14 and becomes 0x8007000E, which is E_OUTOFMEMORY itself.
    return error == E_OUTOFMEMORY || error == HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY) ||
           error == HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY);
}

// Checks the rule from both ends: from the result to the HRESULT, then from the HRESULT to the
// result. Its messages allocate, so it may be called only with the limit lifted.
void ExpectTheRule(const std::string& what, jumptask_result result, const jumptask_error& error) {
    EXPECT_EQ(error.result, result) << what << ": the record holds the result";
    if (result == JUMPTASK_OUT_OF_MEMORY) {
        EXPECT_EQ(error.hresult, E_OUTOFMEMORY) << what << std::hex << ": " << error.hresult;
        EXPECT_NE(error.step, static_cast<std::uint32_t>(JUMPTASK_STEP_NONE)) << what << ": the step it was taking";
    }
    // Lets in all the codes for out of memory and then accepts only one. A record with 0x80070008
    // gets in here and fails the next line, where a test for E_OUTOFMEMORY alone would have passed
    // it by.
    if (IsOutOfMemory(error.hresult)) {
        EXPECT_EQ(error.hresult, E_OUTOFMEMORY) << what << std::hex << ": the platform's code " << error.hresult
                                                << " at " << jumptask_step_name(error.step);
        EXPECT_TRUE(result == JUMPTASK_OUT_OF_MEMORY || result == JUMPTASK_OK)
            << what << ": out of memory given as " << jumptask_result_name(result);
    }
}

// Out of memory at every allocation a call makes, one after another, in two ways: that allocation
// alone fails, or it and every one after it: the rule above holds, and once the call has had all it
// needed it gives its own result; never the end of the process. Every exported function that can fail
// is a row; a receiver's are called on one made for the row, each call held to the rule as well.
TEST_F(ErrorRecord, OutOfMemoryAtAnyAllocationIsAResult) {
    // The category makes the list rows handle categories as well as tasks, and shares the
    // fixture's one task.
    jumptask_category categories[1] = {{L"Projects", tasks, 1, JUMPTASK_KNOWN_NONE}};
    list.categories = categories;
    list.category_count = 1;
    jumptask_publication publication = JUMPTASK_PUBLICATION_INIT;
    uint32_t kind = 0;
    uint32_t task = 0;
    COPYDATASTRUCT record{};
    record.dwData = 5;
    const auto lparam = reinterpret_cast<intptr_t>(&record);
    // An ID of this process's own: a mark no other test program holds, so that no start waits.
    const std::wstring id = L"JumpTaskRelay.Test.Memory." + std::to_wstring(GetCurrentProcessId());
    // A receiver's calls, each held to the rule; the row's result is the creation's. What each gave is
    // kept in room made beforehand, and looked at once allocations no longer fail.
    struct Inner {
        // A pointer to a literal and not a string: this is stored while allocations may be
        // failing, and copying a string could throw in the test itself.
        const char* what;
        jumptask_result result;
        jumptask_error error;
    };
    // A queue receiver's row keeps seven entries and a callback receiver's five. Nothing checks
    // the index, so a new call in receiverCalls must still fit in here.
    std::array<Inner, 8> inner{};
    std::size_t innerCount = 0;
    // The record is taken by reference on purpose. Callers write the C call and its record as
    // arguments of one call, and C++ does not fix which is evaluated first; by value, the record
    // could be copied before the C call had written it.
    const auto keep = [&](const char* what, jumptask_result result, const jumptask_error& error) {
        inner[innerCount++] = {what, result, error};
    };
    // Makes a receiver, runs its calls and frees it, all under the limit the row was started with.
    // The creation's record goes to the caller's e; the other calls share a record of their own,
    // filled afresh before each so that none can pass on what the last one wrote.
    const auto receiverCalls = [&](jumptask_receiver_options& options, jumptask_error* e, bool queue) {
        jumptask_receiver* receiver = nullptr;
        const jumptask_result made = jumptask_receiver_create(&options, &receiver, e);
        // Without a receiver there is nothing to call or destroy, and innerCount stays at 0.
        if (made != JUMPTASK_OK) {
            return made;
        }
        jumptask_error other = Unwritten();
        jumptask_status status = JUMPTASK_STATUS_INIT;
        keep("receiver_status", jumptask_receiver_status(receiver, &status, &other), other);
        other = Unwritten();
        keep("receiver_last_publication", jumptask_receiver_last_publication(receiver, &publication, &other), other);
        other = Unwritten();
        keep("receiver_update", jumptask_receiver_update(receiver, &list, &other), other);
        other = Unwritten();
        keep("receiver_wait_for_publications", jumptask_receiver_wait_for_publications(receiver, 0, &other), other);
        // Taking and waiting belong to queue delivery; a callback receiver's row leaves them out.
        if (queue) {
            jumptask_received received = JUMPTASK_RECEIVED_INIT;
            other = Unwritten();
            keep("receiver_take", jumptask_receiver_take(receiver, &received, &other), other);
            other = Unwritten();
            keep("receiver_wait", jumptask_receiver_wait(receiver, 1, &received, &other), other);
        }
        other = Unwritten();
        keep("receiver_close", jumptask_receiver_close(receiver, nullptr, &other), other);
        // Needed on every try, since the next one makes a receiver under the same ID again.
        jumptask_receiver_destroy(receiver);
        return made;
    };
    const Case cases[] = {
        {"format_argument",
         [&](jumptask_error* e) { return jumptask_format_argument(7, window, buffer, 64, nullptr, e); },
         ok},
        {"format_startup_argument",
         [&](jumptask_error* e) { return jumptask_format_startup_argument(7, buffer, 64, nullptr, e); },
         ok},
        {"read_task",
         [&](jumptask_error* e) { return jumptask_read_task(WM_COPYDATA, jumptask_message(), lparam, &task, e); },
         ok},
        {"allow_messages", [&](jumptask_error* e) { return jumptask_allow_messages(window, e); }, ok},
        {"error_message",
         [&](jumptask_error* e) { return jumptask_error_message(E_FAIL, buffer, 64, nullptr, e); },
         ok},
        {"publish_list",
         [&](jumptask_error* e) { return jumptask_publish_list(&list, JUMPTASK_FORM_RELAY, window, &publication, e); },
         {JUMPTASK_FAILED, JUMPTASK_STEP_BEGIN_LIST, E_NOTIMPL}},
        {"publish_list, the application form",
         [&](jumptask_error* e) {
             return jumptask_publish_list(&list, JUMPTASK_FORM_APPLICATION, nullptr, &publication, e);
         },
         {JUMPTASK_FAILED, JUMPTASK_STEP_BEGIN_LIST, E_NOTIMPL}},
        {"delete_list",
         [&](jumptask_error* e) { return jumptask_delete_list(id.c_str(), e); },
         {JUMPTASK_FAILED, JUMPTASK_STEP_DELETE_LIST, E_NOTIMPL}},
        {"read_startup_task",
         [&](jumptask_error* e) {
             return jumptask_read_startup_task(L"app.exe --jump-task=4", &kind, nullptr, nullptr, e);
         },
         ok},
        {"hand_over_startup_task",
         [&](jumptask_error* e) {
             jumptask_startup startup = JUMPTASK_STARTUP_INIT;
             const jumptask_result result =
                 jumptask_hand_over_startup_task(id.c_str(), L"app.exe --jump-task=4", 0, &startup, e);
             // Released whatever the result was. The row runs again and again with one ID, and a
             // mark still held would be met by the next start.
             jumptask_instance_release(startup.mark);
             return result;
         },
         ok},
        {"hand_over_startup",
         [&](jumptask_error* e) {
             static const char bytes[] = "state";
             jumptask_startup_options options = JUMPTASK_STARTUP_OPTIONS_INIT;
             options.command_line = L"app.exe \"C:\\Projects\\a.proj\"";
             options.working_directory = L"C:\\Projects";
             options.data = bytes;
             // Counts the terminator too: 6 bytes for "state".
             options.data_size = sizeof bytes;
             options.wait_milliseconds = 1;
             jumptask_startup startup = JUMPTASK_STARTUP_INIT;
             const jumptask_result result = jumptask_hand_over_startup(id.c_str(), &options, &startup, e);
             jumptask_instance_release(startup.mark);
             return result;
         },
         ok},
        // The whole start: the start handed over to nobody, the process's ID, a queue receiver holding
        // the mark, the start's task queued to it.
        {"start_application",
         [&](jumptask_error* e) {
             jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
             options.app_user_model_id = id.c_str();
             options.list = &list;
             options.delivery = JUMPTASK_DELIVERY_QUEUE;
             jumptask_startup_options startOptions = JUMPTASK_STARTUP_OPTIONS_INIT;
             startOptions.command_line = L"app.exe --jump-task=4";
             startOptions.wait_milliseconds = 1;
             jumptask_startup startup = JUMPTASK_STARTUP_INIT;
             jumptask_receiver* receiver = nullptr;
             const jumptask_result result = jumptask_start_application(&options, &startOptions, &startup, &receiver, e);
             // The result is already stored, so freeing cannot change it. Unlike the hand-over
             // rows this one releases no mark itself, because the receiver holds it.
             jumptask_receiver_destroy(receiver);
             return result;
         },
         ok},
        // A receiver with a list made, asked, updated, closed and freed.
        {"receiver_create, and the receiver's calls",
         [&](jumptask_error* e) {
             jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
             options.app_user_model_id = id.c_str();
             options.list = &list;
             options.delivery = JUMPTASK_DELIVERY_CALLBACK;
             options.task_callback = Ignore;
             return receiverCalls(options, e, false);
         },
         ok},
        // The same for a queue receiver, whose event is made and freed too, and its takes.
        {"receiver_create by queue, and the receiver's calls",
         [&](jumptask_error* e) {
             jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
             options.app_user_model_id = id.c_str();
             options.list = &list;
             options.delivery = JUMPTASK_DELIVERY_QUEUE;
             return receiverCalls(options, e, true);
         },
         ok},
        // The start of an application with a list and a task: the start, the mark, the receiver and
        // the task handed to it made, then all of it freed.
        {"start_application, destroy",
         [&](jumptask_error* e) {
             jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
             options.app_user_model_id = L"JumpTaskRelay.Test.Memory";
             options.list = &list;
             options.delivery = JUMPTASK_DELIVERY_CALLBACK;
             options.task_callback = Ignore;
             jumptask_startup_options start = JUMPTASK_STARTUP_OPTIONS_INIT;
             start.command_line = L"app.exe --jump-task=4";
             jumptask_receiver* receiver = nullptr;
             // The startup record is left out here, while the other start_application row asks for
             // it, so both ways are tried.
             const jumptask_result made = jumptask_start_application(&options, &start, nullptr, &receiver, e);
             jumptask_receiver_destroy(receiver);
             return made;
         },
         ok},
        {"add_to_recent",
         [&](jumptask_error* e) { return jumptask_add_to_recent(relay.c_str(), L"JumpTask.Test", e); },
         ok},
        {"clear_recent",
         [&](jumptask_error* e) { return jumptask_clear_recent(id.c_str(), e); },
         {JUMPTASK_FAILED, JUMPTASK_STEP_SET_APP_ID, anyFailure}},
        {"register_file_type",
         [&](jumptask_error* e) { return jumptask_register_file_type(&fileType, nullptr, e); },
         ok},
        {"unregister_file_type",
         [&](jumptask_error* e) { return jumptask_unregister_file_type(&fileType, nullptr, e); },
         ok},
    };
    // A single failure shows whether a call that goes on afterwards still reports it; failure from
    // one point on shows whether the error handling can manage without memory of its own.
    for (const bool once : {true, false}) {
        // The order of the rows matters at the end: register_file_type leaves the file type
        // registered, and the row after it takes it away again.
        for (const Case& row : cases) {
            bool completed = false;
            // A call that makes 5 allocations fails at allowed 0 to 4 and has enough at 5, which
            // ends the loop. The bound of 300 only stops a row that never gets that far.
            for (long allowed = 0; allowed < 300 && !completed; ++allowed) {
                // Built before the limit is set, because these strings allocate.
                const std::string what = std::string{row.what} + (once ? ", allocation " : ", allocations from ") +
                                         std::to_string(allowed) + " failing";
                failingOnce = once;
                jumptask_error error = Unwritten();
                // Starts the room for the receiver's calls again; without this the entries of
                // successive tries would run past its end.
                innerCount = 0;
                // Set last, directly before the call, so that nothing of the test's own uses up
                // the count. It holds for the whole process, so allocations on other threads count
                // as well.
                allocationsLeft = allowed;
                const jumptask_result result = row.call(&error);
                // Lifted before anything is checked, since the checks build strings. After a
                // single failure it is -1 already.
                allocationsLeft = -1;
                ExpectTheRule(what, result, error);
                for (std::size_t index = 0; index < innerCount; ++index) {
                    ExpectTheRule(what + ", " + inner[index].what, inner[index].result, inner[index].error);
                }
                // The HRESULT is looked at too, because a call may give JUMPTASK_OK and still
                // record that memory ran out on the way. Such a try has not had all it needed, so
                // the next one allows one more.
                if (result == JUMPTASK_OUT_OF_MEMORY || IsOutOfMemory(error.hresult)) {
                    continue;
                }
                EXPECT_EQ(result, row.expected.result) << what;
                // The step is compared only for rows that end in a failure. The expected HRESULT
                // is not compared in this test; the rule above has already looked at the code.
                if (result != JUMPTASK_OK) {
                    EXPECT_EQ(error.step, row.expected.step) << what << ": " << jumptask_step_name(error.step);
                }
                completed = true;
            }
            // Fails when even 299 allocations were not enough, so a row cannot pass by running out
            // of memory on every try.
            EXPECT_TRUE(completed) << row.what << " never had all it needed";
        }
    }
}

} // namespace
} // namespace jumptask::testing
