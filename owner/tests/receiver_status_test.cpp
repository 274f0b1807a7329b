// What the receiver's status says of its list: a list that could not be published fails the status an
// application checks, its failure whole, while the receiver receives all the same.
#include "jumptask/owner.h"
#include "stand_ins.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace jumptask::testing {
namespace {

// The task sent below is still waiting when each row's receiver goes out of scope, and closing
// runs the tasks it has taken, so this is called then and has to accept any number quietly.
void Ignore(std::uint32_t, void*) noexcept {}

TEST(ReceiverStatus, AListThatCouldNotBePublishedIsInTheStatusWhole) {
    const std::wstring relay = BesideThisProgram(L"jumptask-relay.exe");
    const std::wstring missing = BesideThisProgram(L"no-relay-here.exe");
    const JumpItem tasks[] = {{.title = L"New window", .taskNumber = 1}};
    // A default Failure stands for success, so the same comparisons serve both rows and the first
    // row needs no branch of its own.
    const struct {
        const char* what;
        const wchar_t* relayPath;
        Failure publication;
    } cases[] = {
        {"a relay that is there", relay.c_str(), {}},
        {"a relay that is not there",
         missing.c_str(),
         {.step = Step::checkRelayPath, .error = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), .path = missing}},
    };
    for (const auto& row : cases) {
        ResetStandIns();
        const JumpList list{.tasks = tasks, .relayPath = row.relayPath};
        const ReceiverWithServices receiver{{.appUserModelId = L"JumpTaskRelay.Test.Status",
                                             .list = &list,
                                             .delivery = Delivery::callback,
                                             .taskCallback = Ignore},
                                            StandInServices()};
        // The list goes up on a publishing thread, so a status read before this wait could still
        // lack the outcome that the row expects.
        ASSERT_TRUE(receiver.WaitForPublications()) << row.what;
        const ReceiverStatus status = receiver.Status();
        EXPECT_EQ(status.failure, row.publication) << row.what << ": a list that does not work is no success";
        EXPECT_EQ(status.publication, row.publication) << row.what << ": " << StepName(status.publication.step);
        EXPECT_EQ(receiver.LastPublication().failure, row.publication) << row.what;
        // It receives all the same: a relay's task is taken.
        COPYDATASTRUCT record{};
        record.dwData = 5;
        DWORD_PTR taken = 0;
        ASSERT_NE(receiver.Window(), nullptr) << row.what;
        // This thread only joins here and dispatches no messages, so the reply has to come from
        // the receiver's own thread. The 5000 ms limit turns a missing answer into a failed
        // expectation instead of a hang.
        std::thread sender{[&] {
            SendMessageTimeoutW(receiver.Window(),
                                WM_COPYDATA,
                                JumpTaskMessage(),
                                reinterpret_cast<LPARAM>(&record),
                                SMTO_BLOCK,
                                5000,
                                &taken);
        }};
        sender.join();
        EXPECT_EQ(taken, static_cast<DWORD_PTR>(TRUE)) << row.what;
        // The answer was given, but this thread has run no message loop since, so the callback has
        // not had the task yet and it counts as the one waiting.
        EXPECT_EQ(receiver.Status().waitingTasks, 1u) << row.what;
    }
}

} // namespace
} // namespace jumptask::testing
