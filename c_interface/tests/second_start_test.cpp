// Second starts through jumptask-owner.dll: the records of either version written no further than
// their version goes, the call's own refusals, and a start handed by this program started again (as the
// sender) to a C receiver's callback or to a queue receiver, with the arguments, directory and bytes
// whole; a queue receiver that is full declines it.
#include "jumptask/jumptask.h"
#include "tests/support/launch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

constexpr wchar_t applicationId[] = L"JumpTaskRelay.Test.CSecondStart";
constexpr char senderVariable[] = "JUMPTASK_TEST_C_SECOND_START";

// The start-up record has one version, written whole: by its _init function, and by the call, whose
// outcome it holds; any other version is refused.
TEST(CSecondStart, TheStartupRecordIsWrittenWhole) {
    jumptask_startup startup;
    std::memset(&startup, 0xA5, sizeof startup);
    ASSERT_EQ(jumptask_startup_init(&startup, 1), JUMPTASK_OK);
    EXPECT_EQ(startup.version, 1u);
    EXPECT_EQ(startup.mark, nullptr);
    EXPECT_EQ(startup.second_start_outcome, static_cast<uint32_t>(JUMPTASK_SECOND_START_NOT_TRIED));
    EXPECT_EQ(jumptask_startup_init(&startup, 2), JUMPTASK_BAD_VERSION);
    EXPECT_EQ(jumptask_hand_over_startup(applicationId, nullptr, &startup, nullptr), JUMPTASK_OK);
    EXPECT_EQ(startup.action, JUMPTASK_STARTUP_RUN);
    EXPECT_EQ(startup.second_start_outcome, static_cast<uint32_t>(JUMPTASK_SECOND_START_NONE_RUNNING));
    jumptask_instance_release(startup.mark);
    startup.version = 2;
    EXPECT_EQ(jumptask_hand_over_startup(applicationId, nullptr, &startup, nullptr), JUMPTASK_BAD_VERSION);
}

// The start's options record likewise: its _init function sets every field, and knows no other version.
TEST(CSecondStart, TheStartupOptionsRecordIsSetWhole) {
    jumptask_startup_options made;
    std::memset(&made, 0xA5, sizeof made);
    ASSERT_EQ(jumptask_startup_options_init(&made, JUMPTASK_STARTUP_OPTIONS_VERSION), JUMPTASK_OK);
    const jumptask_startup_options initial = JUMPTASK_STARTUP_OPTIONS_INIT;
    EXPECT_EQ(made.command_line, initial.command_line);
    EXPECT_EQ(made.data, nullptr);
    EXPECT_EQ(made.data_size, 0u);
    EXPECT_EQ(made.wait_milliseconds, 0u);
    EXPECT_EQ(jumptask_startup_options_init(&made, 0), JUMPTASK_BAD_VERSION);
    EXPECT_EQ(jumptask_startup_options_init(&made, JUMPTASK_STARTUP_OPTIONS_VERSION + 1), JUMPTASK_BAD_VERSION);
    EXPECT_EQ(jumptask_startup_options_init(nullptr, 1), JUMPTASK_NULL_POINTER);
}

// What the call refuses before it does anything: each a documented result, and no mark handed out.
TEST(CSecondStart, RefusesWhatItCannotHandOver) {
    static const char bytes[4] = {};
    jumptask_startup_options over = JUMPTASK_STARTUP_OPTIONS_INIT;
    over.data = bytes;
    over.data_size = 65537;
    jumptask_startup_options sizeWithoutData = JUMPTASK_STARTUP_OPTIONS_INIT;
    sizeWithoutData.data_size = 1;
    jumptask_startup_options later = JUMPTASK_STARTUP_OPTIONS_INIT;
    later.version = JUMPTASK_STARTUP_OPTIONS_VERSION + 1;
    const std::wstring longText(40000, L'a');
    jumptask_startup_options longDirectory = JUMPTASK_STARTUP_OPTIONS_INIT;
    longDirectory.working_directory = longText.c_str();
    jumptask_startup laterStartup = JUMPTASK_STARTUP_INIT;
    laterStartup.version = JUMPTASK_STARTUP_VERSION + 1;
    struct Case {
        const char* what;
        const wchar_t* id;
        const jumptask_startup_options* options;
        bool laterRecord;
        jumptask_result result;
    };
    const Case cases[] = {
        {"data over 64 KiB", applicationId, &over, false, JUMPTASK_INVALID_ARGUMENT},
        {"a size without data", applicationId, &sizeWithoutData, false, JUMPTASK_INVALID_ARGUMENT},
        {"options of a later version", applicationId, &later, false, JUMPTASK_BAD_VERSION},
        {"a startup record of a later version", applicationId, nullptr, true, JUMPTASK_BAD_VERSION},
        {"a directory too long to read", applicationId, &longDirectory, false, JUMPTASK_TEXT_TOO_LONG},
        {"no ID", nullptr, nullptr, false, JUMPTASK_NULL_POINTER},
    };
    for (const Case& row : cases) {
        jumptask_startup startup = JUMPTASK_STARTUP_INIT;
        jumptask_error error = JUMPTASK_ERROR_INIT;
        EXPECT_EQ(jumptask_hand_over_startup(row.id, row.options, row.laterRecord ? &laterStartup : &startup, &error),
                  row.result)
            << row.what;
        EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_ARGUMENTS) << row.what;
        EXPECT_EQ(startup.mark, nullptr) << row.what;
    }
    EXPECT_EQ(jumptask_hand_over_startup(applicationId, nullptr, nullptr, nullptr), JUMPTASK_NULL_POINTER);
}

struct Handed {
    std::vector<std::wstring> arguments;
    std::wstring directory;
    std::string data;
    uint32_t version = 0;
    uint32_t process = 0;
    uintptr_t context = 0;
    int calls = 0;
    uintptr_t answer = 1; // what the callback returns
};
Handed handed;

uintptr_t JUMPTASK_CALL IgnoreTask(uintptr_t, uintptr_t) {
    return 0;
}

uintptr_t JUMPTASK_CALL TakeSecondStart(uintptr_t start, uintptr_t context) {
    const auto& record = *reinterpret_cast<const jumptask_second_start*>(start);
    handed.arguments.assign(record.arguments, record.arguments + record.argument_count);
    handed.directory = record.working_directory;
    handed.data.assign(static_cast<const char*>(record.data), record.data_size);
    handed.version = record.version;
    handed.process = record.process;
    handed.context = context;
    ++handed.calls;
    return handed.answer;
}

// The sender: this program started again by the test below, with the variable set. It hands its start
// over and exits with the outcome.
TEST(CSecondStartSender, HandsItsStartOver) {
    if (std::getenv(senderVariable) == nullptr) {
        GTEST_SKIP() << "started by CSecondStart.AReceiversCallbackGetsTheStartWhole";
    }
    static const char bytes[] = "b\0ytes";
    jumptask_startup_options options = JUMPTASK_STARTUP_OPTIONS_INIT;
    options.command_line = L"app.exe \"C:\\My Files\\r\u00E9sum\u00E9.txt\" --new-window";
    options.working_directory = L"C:\\w\u00F6rk";
    options.data = bytes;
    options.data_size = sizeof bytes - 1;
    wchar_t wait[16] = {}; // the start's wait, when this variable gives one
    if (GetEnvironmentVariableW(L"JUMPTASK_TEST_C_SECOND_START_WAIT", wait, 16) != 0) {
        options.wait_milliseconds = static_cast<uint32_t>(std::wcstoul(wait, nullptr, 10));
    }
    wchar_t id[128] = {}; // the receiver's, which the variable names
    GetEnvironmentVariableW(L"JUMPTASK_TEST_C_SECOND_START", id, 128);
    jumptask_startup startup = JUMPTASK_STARTUP_INIT;
    jumptask_hand_over_startup(id, &options, &startup, nullptr);
    std::exit(static_cast<int>(100 + startup.second_start_outcome));
}

// The callback's answer is the start's: taken over (the start ends) or declined (it runs by itself),
// after the callback got it whole either way.
TEST(CSecondStart, AReceiversCallbackGetsTheStartWholeAndItsAnswerIsTheStarts) {
    struct Row {
        uintptr_t answer;
        uint32_t outcome;
    };
    for (const Row row : {Row{1, JUMPTASK_SECOND_START_HANDED_OVER}, Row{0, JUMPTASK_SECOND_START_DECLINED}}) {
        SCOPED_TRACE(row.answer);
        handed = {};
        handed.answer = row.answer;
        jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
        options.app_user_model_id = applicationId;
        options.delivery = JUMPTASK_DELIVERY_CALLBACK;
        options.task_callback = IgnoreTask;
        options.second_start_callback = TakeSecondStart;
        options.context = 0xBEEF;
        jumptask_receiver* receiver = nullptr;
        ASSERT_EQ(jumptask_receiver_create(&options, &receiver, nullptr), JUMPTASK_OK);

        SetEnvironmentVariableW(L"JUMPTASK_TEST_C_SECOND_START", applicationId);
        const std::wstring program = ThisProgram();
        const Started sender{program, L"\"" + program + L"\" --gtest_filter=CSecondStartSender.*"};
        SetEnvironmentVariableW(L"JUMPTASK_TEST_C_SECOND_START", nullptr);
        ASSERT_TRUE(sender.Running());
        DWORD exit = STILL_ACTIVE;
        for (int wait = 0; wait < 3000 && exit == STILL_ACTIVE; ++wait) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
                DispatchMessageW(&message);
            }
            exit = sender.Exit(10);
        }
        EXPECT_EQ(exit, 100u + row.outcome);
        ASSERT_EQ(handed.calls, 1);
        EXPECT_EQ(handed.arguments,
                  (std::vector<std::wstring>{L"app.exe", L"C:\\My Files\\r\u00E9sum\u00E9.txt", L"--new-window"}));
        EXPECT_EQ(handed.directory, L"C:\\w\u00F6rk");
        EXPECT_EQ(handed.data, std::string("b\0ytes", 6));
        EXPECT_EQ(handed.process, sender.Id());
        EXPECT_EQ(handed.version, JUMPTASK_SECOND_START_VERSION);
        EXPECT_EQ(handed.context, 0xBEEFu);
        jumptask_receiver_destroy(receiver);
    }
}

// The start's wait is the options': a start to an instance whose application thread takes nothing
// gives up after it (and runs by itself), not after the default ten seconds.
TEST(CSecondStart, WaitsAsLongAsItsOptionsSay) {
    handed = {};
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = applicationId;
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = IgnoreTask;
    options.second_start_callback = TakeSecondStart;
    jumptask_receiver* receiver = nullptr;
    ASSERT_EQ(jumptask_receiver_create(&options, &receiver, nullptr), JUMPTASK_OK);
    SetEnvironmentVariableW(L"JUMPTASK_TEST_C_SECOND_START", applicationId);
    SetEnvironmentVariableW(L"JUMPTASK_TEST_C_SECOND_START_WAIT", L"1000");
    const std::wstring program = ThisProgram();
    const LARGE_INTEGER started = Now();
    const Started sender{program, L"\"" + program + L"\" --gtest_filter=CSecondStartSender.*"};
    SetEnvironmentVariableW(L"JUMPTASK_TEST_C_SECOND_START", nullptr);
    SetEnvironmentVariableW(L"JUMPTASK_TEST_C_SECOND_START_WAIT", nullptr);
    ASSERT_TRUE(sender.Running());
    // This thread runs no message loop meanwhile: the callback cannot run.
    EXPECT_EQ(sender.Exit(30000), 100u + JUMPTASK_SECOND_START_NOT_ANSWERING);
    EXPECT_LT(SecondsSince(started), 5.0) << "a wait of one second";
    jumptask_receiver_destroy(receiver);
    EXPECT_EQ(handed.calls, 0) << "the start that gave up reached the callback";
}

// The instance mark is the caller's from the call on: held after the call returns, until the caller
// releases it.
TEST(CSecondStart, TheMarkIsHeldUntilItIsReleased) {
    const std::wstring id = L"JumpTaskRelay.Test.CMarkHeld";
    const std::wstring name = L"Local\\jumptask.instance." + id;
    const auto exists = [&] {
        const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
        if (mutex != nullptr) {
            CloseHandle(mutex);
        }
        return mutex != nullptr;
    };
    for (const bool task : {false, true}) {
        SCOPED_TRACE(task ? "hand_over_startup_task" : "hand_over_startup");
        jumptask_startup startup = JUMPTASK_STARTUP_INIT;
        const jumptask_result result =
            task ? jumptask_hand_over_startup_task(id.c_str(), L"app.exe --jump-task=3", 1, &startup, nullptr)
                 : jumptask_hand_over_startup(id.c_str(), nullptr, &startup, nullptr);
        ASSERT_EQ(result, JUMPTASK_OK);
        ASSERT_NE(startup.mark, nullptr);
        EXPECT_TRUE(exists()) << "the mark was given up as the call returned";
        jumptask_instance_release(startup.mark);
        EXPECT_FALSE(exists()) << "the release kept the mark";
    }
}

// A queue receiver for the tests below, destroyed with them, of an ID of each test's own (they may run
// at once); tasks sent straight to its window.
class QueueSecondStart : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        id = L"JumpTaskRelay.Test.CQueue." + std::wstring(name.begin(), name.begin() + 40);
        jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
        options.app_user_model_id = id.c_str();
        options.delivery = JUMPTASK_DELIVERY_QUEUE;
        options.queued = JUMPTASK_QUEUE_SECOND_STARTS;
        ASSERT_EQ(jumptask_receiver_create(&options, &receiver, nullptr), JUMPTASK_OK);
        window = static_cast<HWND>(jumptask_receiver_window(receiver));
    }
    void TearDown() override { jumptask_receiver_destroy(receiver); }

    LRESULT Send(uint32_t task) const {
        COPYDATASTRUCT record{};
        record.dwData = task;
        return SendMessageW(window, WM_COPYDATA, jumptask_message(), reinterpret_cast<LPARAM>(&record));
    }
    uint32_t Waiting() const {
        jumptask_status status = JUMPTASK_STATUS_INIT;
        jumptask_receiver_status(receiver, &status, nullptr);
        return status.waiting_tasks;
    }
    // Polls the receiver's own queue (no event says it changed) until it holds `count`.
    bool WaitUntilWaiting(uint32_t count) const {
        for (int poll = 0; poll < 2000; ++poll) {
            if (Waiting() == count) {
                return true;
            }
            Sleep(5);
        }
        return false;
    }

    std::wstring id;
    jumptask_receiver* receiver = nullptr;
    HWND window = nullptr;
};

// The sender, handing its start to the receiver of `id`.
std::unique_ptr<Started> StartSender(const wchar_t* id) {
    SetEnvironmentVariableW(L"JUMPTASK_TEST_C_SECOND_START", id);
    const std::wstring program = ThisProgram();
    auto sender = std::make_unique<Started>(program, L"\"" + program + L"\" --gtest_filter=CSecondStartSender.*");
    SetEnvironmentVariableW(L"JUMPTASK_TEST_C_SECOND_START", nullptr);
    return sender;
}

// The record after jumptask_received_init and after a take, in a buffer of 0xA5 bytes: written no
// further than its size, whatever kind it gets; the start between the tasks, whole, taken over.
TEST_F(QueueSecondStart, ArrivesWholeInOrderWithTasksAndTheRecordIsNotOverrun) {
    ASSERT_EQ(Send(5), TRUE);
    const std::unique_ptr<Started> started = StartSender(id.c_str());
    const Started& sender = *started;
    ASSERT_TRUE(sender.Running());
    ASSERT_TRUE(WaitUntilWaiting(2)) << "the start did not arrive";
    ASSERT_EQ(Send(6), TRUE);

    struct Row {
        uint32_t kind;
        uint32_t task;
    };
    const Row rows[] = {
        {JUMPTASK_RECEIVED_TASK, 5},
        {JUMPTASK_RECEIVED_SECOND_START, 0},
        {JUMPTASK_RECEIVED_TASK, 6},
    };
    for (const Row& row : rows) {
        unsigned char buffer[sizeof(jumptask_received) + 8];
        std::memset(buffer, 0xA5, sizeof buffer);
        auto* received = reinterpret_cast<jumptask_received*>(buffer);
        ASSERT_EQ(jumptask_received_init(received, JUMPTASK_RECEIVED_VERSION), JUMPTASK_OK);
        for (std::size_t at = sizeof(jumptask_received); at < sizeof buffer; ++at) {
            ASSERT_EQ(buffer[at], 0xA5) << "init wrote byte " << at;
        }
        ASSERT_EQ(jumptask_receiver_wait(receiver, 10000, received, nullptr), JUMPTASK_OK) << row.task;
        for (std::size_t at = sizeof(jumptask_received); at < sizeof buffer; ++at) {
            ASSERT_EQ(buffer[at], 0xA5) << "a take wrote byte " << at;
        }
        EXPECT_EQ(received->version, JUMPTASK_RECEIVED_VERSION);
        EXPECT_EQ(received->kind, row.kind) << row.task;
        EXPECT_EQ(received->task_number, row.task);
        EXPECT_EQ(received->publication, nullptr) << row.task;
        if (row.kind != JUMPTASK_RECEIVED_SECOND_START) {
            EXPECT_EQ(received->second_start, nullptr) << row.task;
            continue;
        }
        ASSERT_NE(received->second_start, nullptr);
        const jumptask_second_start& start = *received->second_start;
        EXPECT_EQ(start.version, JUMPTASK_SECOND_START_VERSION);
        EXPECT_EQ(std::vector<std::wstring>(start.arguments, start.arguments + start.argument_count),
                  (std::vector<std::wstring>{L"app.exe", L"C:\\My Files\\r\u00E9sum\u00E9.txt", L"--new-window"}));
        EXPECT_EQ(std::wstring(start.working_directory), L"C:\\w\u00F6rk");
        ASSERT_EQ(start.data_size, 6u);
        EXPECT_EQ(std::string(static_cast<const char*>(start.data), start.data_size), std::string("b\0ytes", 6));
        EXPECT_EQ(start.process, sender.Id());
        EXPECT_EQ(sender.Exit(30000), 100u + JUMPTASK_SECOND_START_HANDED_OVER) << "the take hands it over";
    }
    jumptask_received none = JUMPTASK_RECEIVED_INIT;
    EXPECT_EQ(jumptask_receiver_take(receiver, &none, nullptr), JUMPTASK_NONE_WAITING);
    EXPECT_EQ(jumptask_received_init(nullptr, 1), JUMPTASK_NULL_POINTER);
    EXPECT_EQ(jumptask_received_init(&none, JUMPTASK_RECEIVED_VERSION + 1), JUMPTASK_BAD_VERSION);
}

// A queue receiver that holds its bound declines the start at once (it runs by itself), and no item
// comes of it.
TEST_F(QueueSecondStart, AFullReceiverDeclinesTheStart) {
    constexpr uint32_t capacity = 4096; // the header's bound
    for (uint32_t task = 0; task < capacity; ++task) {
        ASSERT_EQ(Send(task), TRUE) << task;
    }
    const std::unique_ptr<Started> started = StartSender(id.c_str());
    const Started& sender = *started;
    ASSERT_TRUE(sender.Running());
    EXPECT_EQ(sender.Exit(30000), 100u + JUMPTASK_SECOND_START_DECLINED);
    for (uint32_t task = 0; task < capacity; ++task) {
        jumptask_received received = JUMPTASK_RECEIVED_INIT;
        ASSERT_EQ(jumptask_receiver_take(receiver, &received, nullptr), JUMPTASK_OK) << task;
        ASSERT_EQ(received.kind, JUMPTASK_RECEIVED_TASK) << task;
        ASSERT_EQ(received.task_number, task);
    }
    jumptask_received last = JUMPTASK_RECEIVED_INIT;
    EXPECT_EQ(jumptask_receiver_take(receiver, &last, nullptr), JUMPTASK_NONE_WAITING) << "the declined start came too";
}

// A queue receiver made without JUMPTASK_QUEUE_SECOND_STARTS reads no second starts: each is declined
// and runs by itself, rather than end as handed over and never be read.
TEST(QueueSecondStartNotAsked, DeclinesEveryStart) {
    const std::wstring id = L"JumpTaskRelay.Test.CQueue.NotAsked";
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = id.c_str();
    options.delivery = JUMPTASK_DELIVERY_QUEUE;
    options.queued = JUMPTASK_QUEUE_PUBLICATIONS;
    jumptask_receiver* receiver = nullptr;
    ASSERT_EQ(jumptask_receiver_create(&options, &receiver, nullptr), JUMPTASK_OK);
    {
        const std::unique_ptr<Started> sender = StartSender(id.c_str());
        ASSERT_TRUE(sender->Running());
        EXPECT_EQ(sender->Exit(30000), 100u + JUMPTASK_SECOND_START_DECLINED);
    }
    jumptask_received received = JUMPTASK_RECEIVED_INIT;
    EXPECT_EQ(jumptask_receiver_take(receiver, &received, nullptr), JUMPTASK_NONE_WAITING);
    jumptask_receiver_destroy(receiver);
}

} // namespace
} // namespace jumptask::testing
