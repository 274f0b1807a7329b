// A receiver that delivers by queue through the DLL: tasks taken by a thread that runs no message loop
// (this test's own), with a wait, a take and an event; its bound, its close from another thread, and
// its bad arguments.
#include "jumptask/jumptask.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace jumptask::testing {
namespace {

// A queue receiver for the test, destroyed with it.
class QueueReceiver : public ::testing::Test {
protected:
    void SetUp() override {
        jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
        options.app_user_model_id = L"JumpTaskRelay.Test.CQueue";
        options.delivery = JUMPTASK_DELIVERY_QUEUE;
        jumptask_error error = JUMPTASK_ERROR_INIT;
        ASSERT_EQ(jumptask_receiver_create(&options, &receiver, &error), JUMPTASK_OK) << error.step;
        window = static_cast<HWND>(jumptask_receiver_window(receiver));
        ASSERT_TRUE(IsWindow(window));
    }
    void TearDown() override { jumptask_receiver_destroy(receiver); }

    // The relay's message sent straight to the window: the receiver's answer (TRUE: taken).
    LRESULT Send(uint32_t task) const {
        COPYDATASTRUCT record{};
        record.dwData = task;
        return SendMessageW(window, WM_COPYDATA, jumptask_message(), reinterpret_cast<LPARAM>(&record));
    }

    jumptask_receiver* receiver = nullptr;
    HWND window = nullptr;
};

TEST_F(QueueReceiver, TasksOfTheRealRelayArriveInOrderThroughWait) {
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    const uint32_t tasks[] = {3, 0, 4294967294u};
    for (const uint32_t task : tasks) {
        wchar_t argument[32];
        ASSERT_EQ(jumptask_format_argument(task, window, argument, 32, nullptr, nullptr), JUMPTASK_OK);
        const Launch launch = LaunchAndWait(relay, L"\"" + relay + L"\" " + argument);
        ASSERT_TRUE(launch.started) << "no relay beside the test";
        EXPECT_EQ(launch.exitCode, 0u) << task;
    }
    for (const uint32_t task : tasks) {
        jumptask_received received = JUMPTASK_RECEIVED_INIT;
        received.kind = 99;
        jumptask_error error = JUMPTASK_ERROR_INIT;
        ASSERT_EQ(jumptask_receiver_wait(receiver, 10000, &received, &error), JUMPTASK_OK) << task;
        EXPECT_EQ(error.result, JUMPTASK_OK);
        EXPECT_EQ(received.kind, JUMPTASK_RECEIVED_TASK);
        EXPECT_EQ(received.task_number, task);
    }
    jumptask_received none = JUMPTASK_RECEIVED_INIT;
    none.task_number = 77;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    EXPECT_EQ(jumptask_receiver_take(receiver, &none, &error), JUMPTASK_NONE_WAITING) << "three tasks, no more";
    EXPECT_EQ(error.result, JUMPTASK_NONE_WAITING);
    EXPECT_EQ(none.task_number, 77u) << "nothing written when nothing came";
    jumptask_status status = JUMPTASK_STATUS_INIT;
    EXPECT_EQ(jumptask_receiver_status(receiver, &status, &error), JUMPTASK_OK) << error.step;
    EXPECT_EQ(status.waiting_tasks, 0u);
}

// A wait on nothing ends at its time-out: not at once, not much later.
TEST_F(QueueReceiver, AWaitEndsAtItsTimeOut) {
    const uint32_t timeouts[] = {1, 150, 400};
    for (const uint32_t timeout : timeouts) {
        jumptask_received received = JUMPTASK_RECEIVED_INIT;
        const LARGE_INTEGER start = Now();
        EXPECT_EQ(jumptask_receiver_wait(receiver, timeout, &received, nullptr), JUMPTASK_NONE_WAITING);
        const double seconds = SecondsSince(start);
        EXPECT_GE(seconds, timeout / 1000.0 - 0.016) << timeout; // the tick's granularity
        EXPECT_LT(seconds, timeout / 1000.0 + 0.5) << timeout;
        RecordProperty("wait_" + std::to_string(timeout) + "_ms_took_ms", static_cast<int>(seconds * 1000));
    }
}

// Closing on another thread wakes a wait without limit, and a task taken before the close still
// comes out of it, then JUMPTASK_CLOSED for good.
TEST_F(QueueReceiver, CloseOnAnotherThreadWakesAWait) {
    jumptask_result first = -1;
    jumptask_result second = -1;
    uint32_t task = 0;
    HANDLE waiting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread waiter{[&] {
        jumptask_received received = JUMPTASK_RECEIVED_INIT;
        first = jumptask_receiver_wait(receiver, JUMPTASK_INFINITE, &received, nullptr);
        task = received.task_number;
        SetEvent(waiting);
        second = jumptask_receiver_wait(receiver, 30000, &received, nullptr); // ended by the close
    }};
    ASSERT_EQ(Send(12), TRUE);
    ASSERT_EQ(WaitForSingleObject(waiting, 10000), WAIT_OBJECT_0);
    Sleep(50); // the waiter is in its second wait, with nothing to take
    jumptask_close_result closed = JUMPTASK_CLOSE_RESULT_INIT;
    const LARGE_INTEGER start = Now();
    EXPECT_EQ(jumptask_receiver_close(receiver, &closed, nullptr), JUMPTASK_OK);
    waiter.join();
    EXPECT_LT(SecondsSince(start), 5.0);
    CloseHandle(waiting);
    EXPECT_EQ(first, JUMPTASK_OK);
    EXPECT_EQ(task, 12u);
    EXPECT_EQ(second, JUMPTASK_CLOSED);
    EXPECT_EQ(closed.hand_over, JUMPTASK_HAND_OVER_NOTHING_TO_PUBLISH);
    EXPECT_EQ(Send(13), FALSE) << "a closed receiver declines";
    jumptask_received received = JUMPTASK_RECEIVED_INIT;
    EXPECT_EQ(jumptask_receiver_take(receiver, &received, nullptr), JUMPTASK_CLOSED);
    EXPECT_EQ(jumptask_receiver_wait(receiver, 1000, &received, nullptr), JUMPTASK_CLOSED);
    EXPECT_EQ(jumptask_receiver_close(receiver, &closed, nullptr), JUMPTASK_OK) << "closing again";
}

// The event: signalled while items wait, reset once they are taken, signalled for good once closed.
TEST_F(QueueReceiver, TheEventIsSignalledWhileItemsWait) {
    const HANDLE event = jumptask_receiver_event(receiver);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "nothing yet";
    ASSERT_EQ(Send(1), TRUE);
    ASSERT_EQ(Send(2), TRUE);
    ASSERT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    jumptask_received received = JUMPTASK_RECEIVED_INIT;
    uint32_t taken[2] = {};
    for (uint32_t& task : taken) {
        ASSERT_EQ(jumptask_receiver_wait(receiver, 10000, &received, nullptr), JUMPTASK_OK);
        task = received.task_number;
        if (&task == &taken[0]) {
            // The second may still be on its way from the receiver's own queue: signalled once it is in.
            EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0) << "one still waits";
        }
    }
    EXPECT_EQ(taken[0], 1u);
    EXPECT_EQ(taken[1], 2u);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "reset when drained";
    EXPECT_EQ(jumptask_receiver_close(receiver, nullptr, nullptr), JUMPTASK_OK);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "closed: a take has something to say";
    EXPECT_EQ(jumptask_receiver_take(receiver, &received, nullptr), JUMPTASK_CLOSED);
}

// A flood no one takes: the receiver says yes to its bound (4096, the header's) and no to the rest;
// every task it said yes to comes out, once, in order; once taken, it says yes again.
TEST_F(QueueReceiver, AFloodPastTheBoundIsDeclinedAndNothingTakenIsLost) {
    constexpr uint32_t sent = 4096 + 100;
    std::vector<uint32_t> accepted;
    for (uint32_t task = 0; task < sent; ++task) {
        if (Send(task) == TRUE) {
            accepted.push_back(task);
        }
    }
    ASSERT_EQ(accepted.size(), 4096u) << "one queue, one bound";
    EXPECT_EQ(accepted.back(), 4095u) << "the first ones are taken, the rest declined";
    jumptask_status status = JUMPTASK_STATUS_INIT;
    jumptask_receiver_status(receiver, &status, nullptr);
    EXPECT_EQ(status.waiting_tasks, 4096u) << "what waits is in the status";
    std::vector<uint32_t> taken;
    jumptask_received received = JUMPTASK_RECEIVED_INIT;
    while (taken.size() < accepted.size() &&
           jumptask_receiver_wait(receiver, 5000, &received, nullptr) == JUMPTASK_OK) {
        taken.push_back(received.task_number);
    }
    EXPECT_EQ(taken, accepted);
    EXPECT_EQ(jumptask_receiver_take(receiver, &received, nullptr), JUMPTASK_NONE_WAITING);
    EXPECT_EQ(Send(sent), TRUE) << "room again";
    EXPECT_EQ(jumptask_receiver_wait(receiver, 5000, &received, nullptr), JUMPTASK_OK);
    EXPECT_EQ(received.task_number, sent);
}

uintptr_t JUMPTASK_CALL Notice(uintptr_t, uintptr_t) {
    return 0;
}

// What a queue receiver refuses, each with its result and, in the error record, its step and HRESULT.
TEST_F(QueueReceiver, RefusesBadArguments) {
    jumptask_received good = JUMPTASK_RECEIVED_INIT;
    jumptask_received unknown = JUMPTASK_RECEIVED_INIT;
    unknown.version = JUMPTASK_RECEIVED_VERSION + 1;
    jumptask_received zero = JUMPTASK_RECEIVED_INIT;
    zero.version = 0;
    struct Case {
        const char* what;
        jumptask_receiver* receiver;
        uint32_t timeout; // 0: the take
        jumptask_received* received;
        jumptask_result result;
        int32_t hresult;
    };
    const Case cases[] = {
        {"wait, no receiver", nullptr, 10, &good, JUMPTASK_NULL_POINTER, E_POINTER},
        {"wait, no record", receiver, 10, nullptr, JUMPTASK_NULL_POINTER, E_POINTER},
        {"wait, a later version",
         receiver,
         10,
         &unknown,
         JUMPTASK_BAD_VERSION,
         HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH)},
        {"wait, version 0", receiver, 10, &zero, JUMPTASK_BAD_VERSION, HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH)},
        {"take, no receiver", nullptr, 0, &good, JUMPTASK_NULL_POINTER, E_POINTER},
        {"take, no record", receiver, 0, nullptr, JUMPTASK_NULL_POINTER, E_POINTER},
        {"take, a later version",
         receiver,
         0,
         &unknown,
         JUMPTASK_BAD_VERSION,
         HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH)},
    };
    for (const Case& test : cases) {
        jumptask_error error = JUMPTASK_ERROR_INIT;
        const jumptask_result result = test.timeout != 0
                                           ? jumptask_receiver_wait(test.receiver, test.timeout, test.received, &error)
                                           : jumptask_receiver_take(test.receiver, test.received, &error);
        EXPECT_EQ(result, test.result) << test.what;
        EXPECT_EQ(error.result, test.result) << test.what;
        EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_ARGUMENTS) << test.what;
        EXPECT_EQ(error.hresult, test.hresult) << test.what;
    }
    EXPECT_EQ(jumptask_receiver_event(nullptr), nullptr);

    // A queue receiver takes no callback of any kind: they would run on the DLL's own thread.
    jumptask_receiver_options noticed = JUMPTASK_RECEIVER_OPTIONS_INIT;
    noticed.app_user_model_id = L"JumpTaskRelay.Test.CQueueNotice";
    noticed.delivery = JUMPTASK_DELIVERY_QUEUE;
    noticed.publication_callback = Notice;
    jumptask_receiver_options started = noticed;
    started.publication_callback = nullptr;
    started.second_start_callback = Notice;
    jumptask_receiver_options tasked = started;
    tasked.second_start_callback = nullptr;
    tasked.task_callback = Notice;
    for (const jumptask_receiver_options* options : {&noticed, &started, &tasked}) {
        jumptask_receiver* made = nullptr;
        jumptask_error error = JUMPTASK_ERROR_INIT;
        EXPECT_EQ(jumptask_receiver_create(options, &made, &error), JUMPTASK_INVALID_ARGUMENT);
        EXPECT_EQ(error.step, JUMPTASK_STEP_CHECK_ARGUMENTS);
        EXPECT_EQ(error.hresult, E_INVALIDARG);
        EXPECT_EQ(made, nullptr);
    }
}

// 0 is what 0 is in every wait of the library, the default: here, without limit, until an item comes.
TEST_F(QueueReceiver, AWaitOfZeroWaitsForTheNextItem) {
    std::thread later{[this] {
        Sleep(300);
        Send(31);
    }};
    jumptask_received received = JUMPTASK_RECEIVED_INIT;
    const LARGE_INTEGER start = Now();
    EXPECT_EQ(jumptask_receiver_wait(receiver, 0, &received, nullptr), JUMPTASK_OK);
    EXPECT_GE(SecondsSince(start), 0.25) << "it did not wait";
    later.join();
    EXPECT_EQ(received.task_number, 31u);
}

uintptr_t JUMPTASK_CALL Ignore(uintptr_t, uintptr_t) {
    return 0;
}

// A callback receiver's tasks go to its callback: it has no queue to wait on.
TEST(CallbackReceiver, HasNoQueue) {
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = L"JumpTaskRelay.Test.CQueueCallback";
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = Ignore;
    jumptask_receiver* receiver = nullptr;
    ASSERT_EQ(jumptask_receiver_create(&options, &receiver, nullptr), JUMPTASK_OK);
    jumptask_received received = JUMPTASK_RECEIVED_INIT;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    EXPECT_EQ(jumptask_receiver_wait(receiver, 10, &received, &error), JUMPTASK_INVALID_ARGUMENT);
    EXPECT_EQ(error.hresult, E_INVALIDARG);
    EXPECT_EQ(jumptask_receiver_take(receiver, &received, nullptr), JUMPTASK_INVALID_ARGUMENT);
    EXPECT_EQ(jumptask_receiver_event(receiver), nullptr);
    jumptask_receiver_destroy(receiver);
}

} // namespace
} // namespace jumptask::testing
