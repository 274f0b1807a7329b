// The receiver's end where it is easiest to get wrong: destroyed inside its own callback, and
// destroyed on another thread than the one that made it. This program's allocator keeps what is
// freed, filled with a pattern, while a test runs, so that a write to freed memory is seen and a read
// of a freed pointer crashes.
#include "jumptask/owner.h"
#include "receiver_windows.h"
#include "stand_ins.h"
#include "tests/support/freed_memory.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace jumptask::testing {
namespace {

struct Calls {
    std::vector<std::uint32_t> tasks;
    int notices = 0;
    std::unique_ptr<JumpTaskReceiver>* destroyOnTask = nullptr;
};

void Record(std::uint32_t task, void* context) noexcept {
    auto& calls = *static_cast<Calls*>(context);
    calls.tasks.push_back(task);
    if (calls.destroyOnTask != nullptr) {
        std::exchange(calls.destroyOnTask, nullptr)->reset();
    }
}

void Noticed(const Publication&, void* context) noexcept {
    ++static_cast<Calls*>(context)->notices;
}

template <typename Done> bool PumpUntil(Done done, double seconds) {
    const LARGE_INTEGER began = Now();
    while (!done() && SecondsSince(began) < seconds) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
    }
    return done();
}

void SendTask(HWND window, std::uint32_t task) {
    std::thread sender{[&] {
        COPYDATASTRUCT record{};
        record.dwData = task;
        DWORD_PTR reply = 0;
        SendMessageTimeoutW(
            window, WM_COPYDATA, JumpTaskMessage(), reinterpret_cast<LPARAM>(&record), SMTO_BLOCK, 2000, &reply);
    }};
    sender.join();
}

ReceiverOptions Options(Calls& calls) {
    return {.appUserModelId = L"JumpTaskRelay.Receiver.Lifetime",
            .delivery = Delivery::callback,
            .taskCallback = Record,
            .context = &calls};
}

// The first task's callback destroys the receiver; what runs after it touches nothing freed, whether
// the message loop ran that callback or Close() did (it runs the tasks taken before it).
TEST(ReceiverLifetime, DestroyedInsideItsCallbackTouchesNothingFreed) {
    for (const bool byClose : {false, true}) {
        const char* what = byClose ? "in a callback Close() runs" : "in a callback the message loop runs";
        Calls calls;
        auto receiver = std::make_unique<JumpTaskReceiver>(Options(calls));
        ASSERT_TRUE(Succeeded(receiver->Status())) << what;
        const HWND window = receiver->Window();
        for (std::uint32_t task = 1; task <= 3; ++task) {
            SendTask(window, task);
        }
        calls.destroyOnTask = &receiver;
        KeepFreedMemory();
        if (byClose) {
            const CloseResult closed = receiver->Close();
            EXPECT_EQ(closed.handOver, ListHandOver::nothingToPublish) << what;
            EXPECT_EQ(receiver, nullptr) << what << ": the callback did not run in Close()";
        }
        PumpUntil([&] { return receiver == nullptr; }, 5);
        PumpUntil([] { return false; }, 0.2);
        EXPECT_TRUE(KeptFreedMemoryUntouched()) << what << ": freed memory was written to";
        EXPECT_EQ(receiver, nullptr) << what;
        EXPECT_EQ(calls.tasks, (std::vector<std::uint32_t>{1, 2, 3})) << what;
        EXPECT_FALSE(IsWindow(window)) << what;
        EXPECT_EQ(DeliveryWindow(), nullptr) << what;
    }
}

// A publication outlasts closing's bound (shortened through the seam): closing goes on without it, and
// the receiver is freed. When the publication ends at last, its notice touches nothing freed.
TEST(ReceiverLifetime, APublicationThatEndsAfterTheReceiverIsFreedTouchesNothingFreed) {
    testing::ResetStandIns();
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    const JumpItem tasks[] = {{.title = L"New window", .taskNumber = 1}};
    const JumpList list{.tasks = tasks, .relayPath = relay.c_str()};
    Calls calls;
    ReceiverOptions options = Options(calls);
    options.publicationCallback = Noticed;
    auto receiver = std::make_unique<ReceiverWithServices>(
        options, ReceiverSeams{.services = testing::StandInServices(), .publicationWaitMilliseconds = 100});
    ASSERT_TRUE(Succeeded(receiver->Status()));
    testing::SetCommitMilliseconds(1000);
    ASSERT_TRUE(Succeeded(receiver->Update(list)));
    for (int wait = 0; wait < 500 && testing::CallsSoFar("BeginList") < 1; ++wait) {
        Sleep(10);
    }
    KeepFreedMemory();
    receiver.reset();
    Sleep(1500); // the commit ends, and the publishing thread with it
    PumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(testing::CallsSoFar("CommitList"), 1u) << "the publication did not end";
    EXPECT_TRUE(KeptFreedMemoryUntouched()) << "freed memory was written to";
    EXPECT_EQ(calls.notices, 0) << "a notice after the receiver was freed";
}

// Destroyed on another thread (a misuse): its windows, which point at its state, are not left with
// freed memory. The closing is handed to the thread that made it, which ends the receiver the next
// time it runs its message loop; then a new receiver may start.
TEST(ReceiverLifetime, DestroyedOnAnotherThreadEndsOnItsOwn) {
    Calls calls;
    auto receiver = std::make_unique<JumpTaskReceiver>(Options(calls));
    ASSERT_TRUE(Succeeded(receiver->Status()));
    const HWND window = receiver->Window();
    const HWND delivery = DeliveryWindow();
    SendTask(window, 1);
    KeepFreedMemory();
    std::atomic<bool> destroyed{false};
    std::thread other{[&] {
        receiver.reset();
        destroyed = true;
    }};
    // Wine hands a DestroyWindow of another thread's window to that thread: keep this one's loop going.
    PumpUntil([&] { return destroyed.load(); }, 10);
    other.join();
    // Whatever still reaches the delivery window finds nothing freed.
    SendMessageW(delivery, WM_CLOSE, 0, 0);
    PostMessageW(delivery, WM_APP + 1, 0, 0);
    PostMessageW(delivery, WM_APP + 3, 0, 0);
    PumpUntil([&] { return IsWindow(delivery) == FALSE; }, 5);
    PumpUntil([] { return false; }, 0.2);
    EXPECT_TRUE(KeptFreedMemoryUntouched()) << "freed memory was written to";
    EXPECT_FALSE(IsWindow(delivery)) << "the delivery window outlived the receiver";
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(calls.tasks, (std::vector<std::uint32_t>{1})) << "the task taken before was not run";
    const JumpTaskReceiver next{Options(calls)};
    EXPECT_TRUE(Succeeded(next.Status())) << StepName(next.Status().failure.step);
}

} // namespace
} // namespace jumptask::testing
