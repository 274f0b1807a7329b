// The start of a single-instance application through jumptask-owner.dll: what the call refuses with
// nothing done; the start's task first through a callback receiver or a queue receiver; what could
// not be set up, told with a receiver all the same; and a start handed over by this program started
// again, which gets JUMPTASK_HANDED_OVER and no receiver.
#include "jumptask/jumptask.h"
#include "tests/support/launch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

// An AppUserModelID of the running test's own: cases may run at once, each in a process of its own.
std::wstring IdOfThisTest() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::wstring id = L"JumpTaskRelay.Test.CApplication.";
    for (const char* name : {test->test_suite_name(), test->name()}) {
        for (const char* letter = name; *letter != '\0'; ++letter) {
            id += (*letter >= 'A' && *letter <= 'Z') || (*letter >= 'a' && *letter <= 'z') ||
                          (*letter >= '0' && *letter <= '9')
                      ? static_cast<wchar_t>(*letter)
                      : L'.';
        }
        id += L'.';
    }
    return id.substr(0, 128);
}

// What reached the callbacks, in order: a task's number, or 0 for a second start; and the context.
struct Seen {
    std::vector<uint32_t> items;
    std::vector<std::wstring> secondStart; // the last one's arguments
    uintptr_t context = 0;
};
Seen seen;

uintptr_t JUMPTASK_CALL SeeTask(uintptr_t task, uintptr_t context) {
    seen.items.push_back(static_cast<uint32_t>(task));
    seen.context = context;
    return 0;
}

uintptr_t JUMPTASK_CALL SeeSecondStart(uintptr_t start, uintptr_t) {
    const auto& record = *reinterpret_cast<const jumptask_second_start*>(start);
    seen.items.push_back(0);
    seen.secondStart.assign(record.arguments, record.arguments + record.argument_count);
    return 1;
}

// Runs this thread's messages until `done` holds, for up to 20 seconds.
template <typename Done> bool PumpUntil(Done done) {
    const LARGE_INTEGER began = Now();
    while (!done() && SecondsSince(began) < 20) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
    }
    return done();
}

bool SendTask(void* window, uint32_t task) {
    COPYDATASTRUCT record{};
    record.dwData = task;
    DWORD_PTR reply = 0;
    return SendMessageTimeoutW(static_cast<HWND>(window),
                               WM_COPYDATA,
                               jumptask_message(),
                               reinterpret_cast<LPARAM>(&record),
                               SMTO_BLOCK,
                               5000,
                               &reply) != 0 &&
           reply == TRUE;
}

// Whether the instance mark of `id` (an ID without backslashes or underscores, which its name would
// spell otherwise) exists: the mutex docs/protocol.md names.
bool Marked(const std::wstring& id) {
    const HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, (L"Local\\jumptask.instance." + id).c_str());
    if (mark == nullptr) {
        return false;
    }
    CloseHandle(mark);
    return true;
}

// A startup record that no call has written: every byte set, but a valid version.
jumptask_startup Unwritten() {
    jumptask_startup startup;
    std::memset(&startup, 0xA5, sizeof startup);
    startup.version = JUMPTASK_STARTUP_VERSION;
    return startup;
}

// What the call refuses, before it does anything: the result, the C layer's step, no receiver, the
// startup record unwritten.
TEST(CStartApplication, RefusesWhatItCannotStartAndDoesNothing) {
    const std::wstring id = IdOfThisTest();
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = id.c_str();
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = SeeTask;
    jumptask_receiver_options later = options;
    later.version = JUMPTASK_RECEIVER_OPTIONS_VERSION + 1;
    jumptask_receiver_options noId = options;
    noId.app_user_model_id = nullptr;
    const std::wstring longText(JUMPTASK_LONGEST_TEXT + 1, L'a');
    jumptask_receiver_options longId = options;
    longId.app_user_model_id = longText.c_str();
    jumptask_receiver_options queueWithCallbacks = options;
    queueWithCallbacks.delivery = JUMPTASK_DELIVERY_QUEUE;
    queueWithCallbacks.task_callback = nullptr;
    queueWithCallbacks.second_start_callback = SeeSecondStart;
    jumptask_startup_options laterStart = JUMPTASK_STARTUP_OPTIONS_INIT;
    laterStart.version = JUMPTASK_STARTUP_OPTIONS_VERSION + 1;
    jumptask_startup_options longCommandLine = JUMPTASK_STARTUP_OPTIONS_INIT;
    longCommandLine.command_line = longText.c_str();
    static const char bytes[4] = {};
    jumptask_startup_options overData = JUMPTASK_STARTUP_OPTIONS_INIT;
    overData.data = bytes;
    overData.data_size = 65537;
    jumptask_list badList = JUMPTASK_LIST_INIT;
    badList.version = JUMPTASK_LIST_VERSION + 1;
    jumptask_receiver_options withBadList = options;
    withBadList.list = &badList;
    struct Case {
        const char* what;
        const jumptask_receiver_options* options;
        const jumptask_startup_options* start;
        bool laterStartup;
        jumptask_result result;
    };
    const Case cases[] = {
        {"no options", nullptr, nullptr, false, JUMPTASK_NULL_POINTER},
        {"options of a later version", &later, nullptr, false, JUMPTASK_BAD_VERSION},
        {"no ID", &noId, nullptr, false, JUMPTASK_NULL_POINTER},
        {"an ID too long to read", &longId, nullptr, false, JUMPTASK_TEXT_TOO_LONG},
        {"a queue receiver with a callback", &queueWithCallbacks, nullptr, false, JUMPTASK_INVALID_ARGUMENT},
        {"a startup record of a later version", &options, nullptr, true, JUMPTASK_BAD_VERSION},
        {"start options of a later version", &options, &laterStart, false, JUMPTASK_BAD_VERSION},
        {"a command line too long to read", &options, &longCommandLine, false, JUMPTASK_TEXT_TOO_LONG},
        {"data over 64 KiB", &options, &overData, false, JUMPTASK_INVALID_ARGUMENT},
        {"a list of a later version", &withBadList, nullptr, false, JUMPTASK_BAD_VERSION},
    };
    for (const Case& row : cases) {
        jumptask_startup startup = Unwritten();
        if (row.laterStartup) {
            startup.version = JUMPTASK_STARTUP_VERSION + 1;
        }
        jumptask_receiver* receiver = reinterpret_cast<jumptask_receiver*>(&startup); // not null
        jumptask_error error = JUMPTASK_ERROR_INIT;
        EXPECT_EQ(jumptask_start_application(row.options, row.start, &startup, &receiver, &error), row.result)
            << row.what;
        EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_ARGUMENTS) << row.what;
        EXPECT_EQ(receiver, nullptr) << row.what;
        EXPECT_EQ(startup.action, 0xA5A5A5A5u) << row.what << ": the start was tried";
    }
    EXPECT_EQ(jumptask_start_application(&options, nullptr, nullptr, nullptr, nullptr), JUMPTASK_NULL_POINTER);
    EXPECT_FALSE(Marked(id)) << "a refused start left a mark";
}

// The receiver handle holds the instance mark from the call to its destroy.
TEST(CStartApplication, HoldsTheMarkUntilTheReceiverIsDestroyed) {
    const std::wstring id = IdOfThisTest();
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = id.c_str();
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = SeeTask;
    jumptask_receiver* receiver = nullptr;
    ASSERT_EQ(jumptask_start_application(&options, nullptr, nullptr, &receiver, nullptr), JUMPTASK_OK);
    EXPECT_TRUE(Marked(id));
    jumptask_receiver_destroy(receiver);
    EXPECT_FALSE(Marked(id));
}

class StartsTheApplication : public ::testing::TestWithParam<bool> {};

// The start's task comes first, from the loop or the queue, never inside the call; then a task sent to
// the receiver. The startup record says how the start went, and holds no mark.
TEST_P(StartsTheApplication, WithItsTaskFirst) {
    const bool queue = GetParam();
    const std::wstring id = IdOfThisTest();
    seen = {};
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = id.c_str();
    options.delivery = queue ? JUMPTASK_DELIVERY_QUEUE : JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = queue ? nullptr : SeeTask;
    options.context = 0xC0DE;
    jumptask_startup_options start = JUMPTASK_STARTUP_OPTIONS_INIT;
    start.command_line = L"app.exe --jump-task=7";
    jumptask_startup startup = Unwritten();
    jumptask_receiver* receiver = nullptr;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    ASSERT_EQ(jumptask_start_application(&options, &start, &startup, &receiver, &error), JUMPTASK_OK)
        << jumptask_step_name(error.step);
    ASSERT_NE(receiver, nullptr);
    EXPECT_TRUE(seen.items.empty()) << "the callback ran inside the call";
    EXPECT_EQ(startup.action, JUMPTASK_STARTUP_RUN_TASK);
    EXPECT_EQ(startup.task_number, 7u);
    EXPECT_EQ(startup.second_start_outcome, JUMPTASK_SECOND_START_NOT_TRIED);
    EXPECT_EQ(startup.mark, nullptr) << "the receiver holds the mark";

    ASSERT_TRUE(SendTask(jumptask_receiver_window(receiver), 8));
    if (queue) {
        EXPECT_NE(jumptask_receiver_event(receiver), nullptr);
        for (const uint32_t expected : {7u, 8u}) {
            jumptask_received received = JUMPTASK_RECEIVED_INIT;
            ASSERT_EQ(jumptask_receiver_wait(receiver, 20000, &received, nullptr), JUMPTASK_OK);
            EXPECT_EQ(received.kind, JUMPTASK_RECEIVED_TASK);
            seen.items.push_back(received.task_number);
            EXPECT_EQ(received.task_number, expected);
        }
    } else {
        EXPECT_TRUE(PumpUntil([] { return seen.items.size() >= 2; }));
        EXPECT_EQ(seen.context, 0xC0DEu);
    }
    EXPECT_EQ(seen.items, (std::vector<uint32_t>{7, 8}));
    jumptask_receiver_destroy(receiver);
}

INSTANTIATE_TEST_SUITE_P(Deliveries, StartsTheApplication, ::testing::Values(false, true), [](const auto& row) {
    return std::string{row.param ? "queue" : "callback"};
});

// A receiver of this process exists: the call says so, with a receiver handle all the same that holds
// the mark and runs nothing, and the start's task is still named.
TEST(CStartApplication, SaysWhatCouldNotBeSetUp) {
    const std::wstring id = IdOfThisTest();
    seen = {};
    jumptask_receiver_options first = JUMPTASK_RECEIVER_OPTIONS_INIT;
    first.app_user_model_id = L"JumpTaskRelay.Test.CApplication.Other";
    first.delivery = JUMPTASK_DELIVERY_CALLBACK;
    first.task_callback = SeeTask;
    jumptask_receiver* other = nullptr;
    ASSERT_EQ(jumptask_receiver_create(&first, &other, nullptr), JUMPTASK_OK);

    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = id.c_str();
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = SeeTask;
    jumptask_startup_options start = JUMPTASK_STARTUP_OPTIONS_INIT;
    start.command_line = L"app.exe --jump-task=5";
    jumptask_startup startup = JUMPTASK_STARTUP_INIT;
    jumptask_receiver* receiver = nullptr;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    EXPECT_EQ(jumptask_start_application(&options, &start, &startup, &receiver, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_ALREADY_IN_PROCESS);
    EXPECT_EQ(error.hresult, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
    ASSERT_NE(receiver, nullptr) << "the application runs, and holds its mark";
    EXPECT_EQ(jumptask_receiver_window(receiver), nullptr);
    EXPECT_EQ(jumptask_receiver_status(receiver, nullptr, nullptr), JUMPTASK_FAILED);
    EXPECT_EQ(startup.action, JUMPTASK_STARTUP_RUN_TASK);
    EXPECT_EQ(startup.task_number, 5u);
    const LARGE_INTEGER began = Now();
    PumpUntil([&] { return SecondsSince(began) > 0.3; });
    EXPECT_TRUE(seen.items.empty()) << "a task ran although no receiver of this start's started";
    jumptask_receiver_destroy(receiver);
    jumptask_receiver_destroy(other);
}

// --- A start handed over --------------------------------------------------------------------------

constexpr wchar_t startVariable[] = L"JUMPTASK_TEST_C_APPLICATION_START";

// This program started again by the tests below, with the variable set to "<ID>|<command line>": it
// starts as the application would, and exits with 100 + the result, 200 when it got a receiver too.
TEST(CStartApplicationSecond, HandsOver) {
    wchar_t value[1024] = {};
    if (GetEnvironmentVariableW(startVariable, value, 1024) == 0) {
        GTEST_SKIP() << "started by HandsOver.*";
    }
    const std::wstring both = value;
    const std::wstring id = both.substr(0, both.find(L'|'));
    const std::wstring commandLine = both.substr(both.find(L'|') + 1);
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = id.c_str();
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = SeeTask;
    jumptask_startup_options start = JUMPTASK_STARTUP_OPTIONS_INIT;
    start.command_line = commandLine.c_str();
    jumptask_receiver* receiver = nullptr;
    const jumptask_result result = jumptask_start_application(&options, &start, nullptr, &receiver, nullptr);
    std::exit(receiver != nullptr ? 200 : 100 + result);
}

struct HandOverCase {
    const wchar_t* commandLine;
    std::vector<uint32_t> items;           // what the running instance's callbacks get
    std::vector<std::wstring> secondStart; // the second start's arguments, when it gets one
};

void PrintTo(const HandOverCase& row, std::ostream* out) {
    for (const wchar_t* letter = row.commandLine; *letter != L'\0'; ++letter) {
        *out << static_cast<char>(*letter < 0x80 ? *letter : '?');
    }
}

class HandsOver : public ::testing::TestWithParam<HandOverCase> {};

// A start while the application runs: its task, or its whole command line, reaches the running one's
// callbacks, and the start gets JUMPTASK_HANDED_OVER with no receiver.
TEST_P(HandsOver, ToTheRunningApplication) {
    const HandOverCase& row = GetParam();
    const std::wstring id = IdOfThisTest();
    seen = {};
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = id.c_str();
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = SeeTask;
    options.second_start_callback = SeeSecondStart;
    jumptask_receiver* receiver = nullptr;
    ASSERT_EQ(jumptask_start_application(&options, nullptr, nullptr, &receiver, nullptr), JUMPTASK_OK);

    SetEnvironmentVariableW(startVariable, (id + L"|" + row.commandLine).c_str());
    const std::wstring program = ThisProgram();
    const Started second{program, L"\"" + program + L"\" --gtest_filter=CStartApplicationSecond.*"};
    SetEnvironmentVariableW(startVariable, nullptr);
    ASSERT_TRUE(second.Running());
    DWORD exit = STILL_ACTIVE;
    PumpUntil([&] { return (exit = second.Exit(0)) != STILL_ACTIVE; });
    EXPECT_EQ(exit, 100u + JUMPTASK_HANDED_OVER);
    EXPECT_TRUE(PumpUntil([&] { return seen.items.size() >= row.items.size(); }));
    EXPECT_EQ(seen.items, row.items);
    EXPECT_EQ(seen.secondStart, row.secondStart);
    jumptask_receiver_destroy(receiver);
}

INSTANTIATE_TEST_SUITE_P(Starts,
                         HandsOver,
                         ::testing::Values(HandOverCase{L"app.exe --jump-task=42", {42}, {}},
                                           HandOverCase{L"app.exe \"C:\\My Files\\notes.txt\"",
                                                        {0},
                                                        {L"app.exe", L"C:\\My Files\\notes.txt"}}));

} // namespace
} // namespace jumptask::testing
