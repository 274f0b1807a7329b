// The inbox: a receiver on a thread of its own whose tasks wait in a bounded queue. Its bound, seen
// from inside (how many the inbox holds, how many the receiver behind it), and its thread against
// what another program may post to it.
#include "jumptask/inbox.h"
#include "jumptask/message.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace jumptask::testing {
namespace {

LRESULT Send(HWND window, std::uint32_t task) {
    COPYDATASTRUCT record{};
    record.dwData = task;
    return SendMessageW(window, WM_COPYDATA, JumpTaskMessage(), reinterpret_cast<LPARAM>(&record));
}

InboxOptions Options(std::size_t capacity) {
    InboxOptions options;
    options.receiver.appUserModelId = L"JumpTaskRelay.Test.Inbox";
    options.capacity = capacity;
    return options;
}

// The inbox holds at most its capacity: the rest wait in the receiver, and none is lost or reordered.
TEST(Inbox, HoldsItsCapacityAndTheReceiverTheRest) {
    constexpr std::size_t capacities[] = {1, 3};
    for (const std::size_t capacity : capacities) {
        Inbox inbox{Options(capacity)};
        ASSERT_NE(inbox.Window(), nullptr) << static_cast<int>(inbox.Status().failure.step);
        for (std::uint32_t task = 0; task < 10; ++task) {
            ASSERT_EQ(Send(inbox.Window(), task), TRUE) << task;
            EXPECT_LE(inbox.Count(), capacity) << task;
        }
        const HANDLE event = inbox.Event();
        ASSERT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
        EXPECT_GE(inbox.Status().waitingTasks, 10 - capacity) << "the receiver holds what the inbox cannot";
        for (std::uint32_t task = 0; task < 10; ++task) {
            Received item;
            ASSERT_EQ(inbox.Wait(10000, item), InboxResult::received) << task;
            EXPECT_EQ(item.taskNumber, task);
            EXPECT_EQ(item.kind, ReceivedKind::task);
            EXPECT_LE(inbox.Count(), capacity);
        }
        Received none;
        EXPECT_EQ(inbox.Take(none), InboxResult::noneWaiting);
    }
}

// Top-level windows of this process on another thread than the receiver's window: the inbox thread's.
struct Search {
    DWORD receiverThread = 0;
    DWORD found = 0;
    HWND window = nullptr;
};

BOOL CALLBACK Look(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<Search*>(context);
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && thread != search.receiverThread && thread != GetCurrentThreadId()) {
        search.found = thread;
        search.window = window;
        return FALSE;
    }
    return TRUE;
}

bool timerRan = false;
void CALLBACK Forged(HWND, UINT, UINT_PTR, DWORD) {
    timerRan = true;
}

// Another program may post anything to the inbox thread: a WM_QUIT, a WM_TIMER naming a procedure, to
// the thread or to its window. None ends the thread or runs the procedure; tasks keep coming.
TEST(Inbox, WhatIsPostedToItsThreadEndsNothing) {
    Inbox inbox{Options(0)};
    ASSERT_NE(inbox.Window(), nullptr);
    Search search;
    search.receiverThread = GetWindowThreadProcessId(inbox.Window(), nullptr);
    EnumWindows(Look, reinterpret_cast<LPARAM>(&search));
    ASSERT_NE(search.found, 0u) << "no window of the inbox thread";
    const auto procedure = reinterpret_cast<LPARAM>(&Forged);
    EXPECT_NE(PostThreadMessageW(search.found, WM_QUIT, 0, 0), FALSE);
    EXPECT_NE(PostThreadMessageW(search.found, WM_TIMER, 1, procedure), FALSE);
    EXPECT_NE(PostMessageW(search.window, WM_TIMER, 1, procedure), FALSE);
    ASSERT_EQ(Send(inbox.Window(), 21), TRUE);
    Received item;
    ASSERT_EQ(inbox.Wait(10000, item), InboxResult::received) << "the thread still takes tasks";
    EXPECT_EQ(item.taskNumber, 21u);
    EXPECT_FALSE(timerRan) << "a forged timer procedure ran on the inbox thread";
    EXPECT_TRUE(Succeeded(inbox.Status().failure));
}

} // namespace
} // namespace jumptask::testing
