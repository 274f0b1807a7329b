// The C receiver with the C layer linked in directly, publishing to the shell's stand-ins (through the
// receiver's seams), under an allocator that keeps what is freed: the notice's records and counts by
// callback and by queue, a wait for publications that times out, a receiver destroyed inside its
// callback, and the message loop the DLL gives programs that have none.
#include "c_interface/receiver.h"
#include "jumptask/jumptask.h"
#include "owner/tests/stand_ins.h"
#include "tests/support/freed_memory.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace jumptask::testing {
namespace {

const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");

std::string NameOf(const ::testing::TestParamInfo<uint32_t>& info) {
    return info.param == JUMPTASK_DELIVERY_CALLBACK ? "ByCallback" : "ByQueue";
}

// What a notice said, copied while it was valid.
struct Noticed {
    uint32_t form = 99;
    jumptask_result result = -1;
    std::vector<jumptask_item_place> removed;
    std::vector<jumptask_removed_item> removedSinceLast;
    std::size_t leftOutCount = 99;
};
std::vector<Noticed> notices;

void Copy(const jumptask_publication_notice& notice) {
    Noticed copied;
    copied.form = notice.form;
    copied.result = notice.error->result;
    copied.removed.assign(notice.removed, notice.removed + notice.removed_count);
    copied.removedSinceLast.assign(notice.removed_since_last,
                                   notice.removed_since_last + notice.removed_since_last_count);
    copied.leftOutCount = notice.left_out_count;
    notices.push_back(std::move(copied));
}

uintptr_t JUMPTASK_CALL OnTask(uintptr_t, uintptr_t) {
    return 0;
}

uintptr_t JUMPTASK_CALL OnNotice(uintptr_t notice, uintptr_t) {
    Copy(*reinterpret_cast<const jumptask_publication_notice*>(notice));
    return 0;
}

class CReceiverDelivery : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        ResetStandIns();
        notices.clear();
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        id = L"JumpTaskRelay.Test.CReceiver." + std::wstring(name.begin(), name.end());
        for (wchar_t& unit : id) {
            unit = unit == L'/' ? L'.' : unit;
        }
    }
    void TearDown() override { jumptask_receiver_destroy(receiver); }

    // This row's receiver, against the stand-ins, taking every notice.
    void Make(const ReceiverSeams& seams = {.services = StandInServices()}) {
        jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
        options.app_user_model_id = id.c_str();
        options.delivery = GetParam();
        if (GetParam() == JUMPTASK_DELIVERY_CALLBACK) {
            options.task_callback = OnTask;
            options.publication_callback = OnNotice;
        } else {
            options.queued = JUMPTASK_QUEUE_PUBLICATIONS;
        }
        jumptask_error error = JUMPTASK_ERROR_INIT;
        ASSERT_EQ(c_layer::CreateReceiver(&options, seams, &receiver, &error), JUMPTASK_OK) << error.step;
    }

    // Until `count` notices have arrived, at most ten seconds: this thread's loop runs, or it takes.
    void TakeNotices(std::size_t count) {
        const LARGE_INTEGER began = Now();
        while (notices.size() < count && SecondsSince(began) < 10) {
            if (GetParam() == JUMPTASK_DELIVERY_CALLBACK) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
                MSG message;
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
                    DispatchMessageW(&message);
                }
                continue;
            }
            jumptask_received received = JUMPTASK_RECEIVED_INIT;
            if (jumptask_receiver_wait(receiver, 20, &received, nullptr) == JUMPTASK_OK &&
                received.kind == JUMPTASK_RECEIVED_PUBLICATION) {
                ASSERT_NE(received.publication, nullptr);
                Copy(*received.publication);
            }
        }
    }

    std::wstring id;
    jumptask_receiver* receiver = nullptr;
};

INSTANTIATE_TEST_SUITE_P(EitherWay,
                         CReceiverDelivery,
                         ::testing::Values(JUMPTASK_DELIVERY_CALLBACK, JUMPTASK_DELIVERY_QUEUE),
                         NameOf);

// The notice's records say what the user removed, with their counts, by callback and by queue alike:
// the removed item's place, and as removed since the last publication its task number.
TEST_P(CReceiverDelivery, TheNoticeCountsWhatTheUserRemoved) {
    Make();
    const HWND window = static_cast<HWND>(jumptask_receiver_window(receiver));
    wchar_t argument[32];
    ASSERT_EQ(jumptask_format_argument(21, window, argument, 32, nullptr, nullptr), JUMPTASK_OK);
    SetRemovedDestinations({argument});
    jumptask_item tasks[1] = {};
    tasks[0].title = L"New window";
    tasks[0].task_number = 1;
    jumptask_item projects[2] = {};
    projects[0].title = L"Board";
    projects[0].task_number = 20;
    projects[1].title = L"Notes";
    projects[1].task_number = 21;
    jumptask_category category = {L"Recent projects", projects, 2, JUMPTASK_KNOWN_NONE};
    jumptask_list list = JUMPTASK_LIST_INIT;
    list.tasks = tasks;
    list.task_count = 1;
    list.categories = &category;
    list.category_count = 1;
    list.relay_path = relay.c_str();
    ASSERT_EQ(jumptask_receiver_update(receiver, &list, nullptr), JUMPTASK_OK);
    TakeNotices(1);
    ASSERT_EQ(notices.size(), 1u);
    const Noticed& notice = notices[0];
    EXPECT_EQ(notice.form, static_cast<uint32_t>(JUMPTASK_FORM_RELAY));
    EXPECT_EQ(notice.result, JUMPTASK_OK);
    ASSERT_EQ(notice.removed.size(), 1u) << "the removed count";
    EXPECT_EQ(notice.removed[0].category, 0u);
    EXPECT_EQ(notice.removed[0].item, 1u);
    ASSERT_EQ(notice.removedSinceLast.size(), 1u) << "the count of those removed since the last";
    EXPECT_EQ(notice.removedSinceLast[0].task_number, 21u);
    EXPECT_EQ(notice.removedSinceLast[0].place.item, 1u);
    EXPECT_EQ(notice.removedSinceLast[0].file_path, nullptr) << "a link has no path";
    EXPECT_EQ(notice.leftOutCount, 0u);
}

// A wait for publications shorter than the one in progress fails at its own step, and says so; one
// long enough succeeds.
TEST_P(CReceiverDelivery, AWaitForPublicationsThatTimesOutFails) {
    Make();
    SetCommitMilliseconds(1000);
    jumptask_item tasks[1] = {};
    tasks[0].title = L"New window";
    tasks[0].task_number = 1;
    jumptask_list list = JUMPTASK_LIST_INIT;
    list.tasks = tasks;
    list.task_count = 1;
    list.relay_path = relay.c_str();
    ASSERT_EQ(jumptask_receiver_update(receiver, &list, nullptr), JUMPTASK_OK);
    jumptask_error error = JUMPTASK_ERROR_INIT;
    EXPECT_EQ(jumptask_receiver_wait_for_publications(receiver, 50, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.result, JUMPTASK_FAILED);
    EXPECT_EQ(error.step, JUMPTASK_STEP_WAIT_FOR_PUBLICATION);
    EXPECT_EQ(error.hresult, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    EXPECT_EQ(jumptask_receiver_wait_for_publications(receiver, 0, &error), JUMPTASK_OK) << "0 is the default, 10 s";
    EXPECT_EQ(error.step, JUMPTASK_STEP_NONE);
}

// A receiver destroyed inside its own callback: the tasks it took still reach the callback, with its
// context, and nothing freed is written to, whether any task is left or not.
struct Destroying {
    jumptask_receiver* receiver = nullptr;
    std::vector<uintptr_t> tasks;
    std::vector<uintptr_t> contexts;
};
Destroying destroying;

uintptr_t JUMPTASK_CALL DestroyOnFirstTask(uintptr_t task, uintptr_t context) {
    destroying.tasks.push_back(task);
    destroying.contexts.push_back(context);
    if (destroying.tasks.size() == 1) {
        jumptask_receiver_destroy(destroying.receiver);
    }
    return 0;
}

// One row a process: a row that touched freed memory may end its program.
class CReceiverLifetime : public ::testing::TestWithParam<uintptr_t> {};
INSTANTIATE_TEST_SUITE_P(TasksTaken, CReceiverLifetime, ::testing::Values(uintptr_t{1}, uintptr_t{3}));

TEST_P(CReceiverLifetime, DestroyedInsideItsCallbackTouchesNothingFreed) {
    const uintptr_t count = GetParam();
    {
        destroying = {};
        jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
        options.app_user_model_id = L"JumpTaskRelay.Test.CReceiver.Lifetime";
        options.delivery = JUMPTASK_DELIVERY_CALLBACK;
        options.task_callback = DestroyOnFirstTask;
        options.context = 0xBEEF;
        ASSERT_EQ(jumptask_receiver_create(&options, &destroying.receiver, nullptr), JUMPTASK_OK);
        const HWND window = static_cast<HWND>(jumptask_receiver_window(destroying.receiver));
        for (uintptr_t task = 1; task <= count; ++task) {
            std::thread sender{[&] {
                COPYDATASTRUCT record{};
                record.dwData = task;
                SendMessageW(window, WM_COPYDATA, jumptask_message(), reinterpret_cast<LPARAM>(&record));
            }};
            sender.join();
        }
        KeepFreedMemory();
        const LARGE_INTEGER began = Now();
        while (destroying.tasks.size() < count && SecondsSince(began) < 5) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
                DispatchMessageW(&message);
            }
        }
        EXPECT_TRUE(KeptFreedMemoryUntouched()) << count << " tasks: freed memory was written to";
        std::vector<uintptr_t> expected;
        for (uintptr_t task = 1; task <= count; ++task) {
            expected.push_back(task);
        }
        EXPECT_EQ(destroying.tasks, expected);
        EXPECT_EQ(destroying.contexts, std::vector<uintptr_t>(count, 0xBEEF));
        EXPECT_FALSE(IsWindow(window));
    }
}

std::atomic<int> forgedRuns{0};
void CALLBACK Forged(HWND, UINT, UINT_PTR, DWORD) {
    ++forgedRuns;
}

uintptr_t JUMPTASK_CALL StopTheLoop(uintptr_t, uintptr_t) {
    jumptask_stop_message_loop(0, 5, nullptr);
    return 0;
}

// The message loop the DLL gives: a WM_TIMER naming a procedure, posted to a window of its thread or
// to the thread itself (as another program may), runs nothing; the window's own messages and the
// receiver's callbacks run.
TEST(CMessageLoop, RunsNoTimerProcedureItIsPosted) {
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    options.app_user_model_id = L"JumpTaskRelay.Test.CReceiver.Loop";
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = StopTheLoop;
    jumptask_receiver* receiver = nullptr;
    ASSERT_EQ(jumptask_receiver_create(&options, &receiver, nullptr), JUMPTASK_OK);
    const HWND own = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    const auto procedure = reinterpret_cast<LPARAM>(&Forged);
    forgedRuns = 0;
    PostMessageW(own, WM_TIMER, 1, procedure);
    PostMessageW(own, 0x0118, 1, procedure); // WM_SYSTIMER
    PostThreadMessageW(GetCurrentThreadId(), WM_TIMER, 1, procedure);
    const HWND window = static_cast<HWND>(jumptask_receiver_window(receiver));
    std::thread sender{[&] {
        COPYDATASTRUCT record{};
        record.dwData = 2;
        SendMessageW(window, WM_COPYDATA, jumptask_message(), reinterpret_cast<LPARAM>(&record));
    }};
    sender.join();
    EXPECT_EQ(jumptask_run_message_loop(), 5) << "the callback stopped the loop";
    EXPECT_EQ(forgedRuns, 0) << "the loop ran a procedure a message named";
    DestroyWindow(own);
    jumptask_receiver_destroy(receiver);
}

} // namespace
} // namespace jumptask::testing
