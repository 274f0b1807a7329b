// An application's own test of its Jump List, against the shell double of <jumptask/testing.h>: the
// application keeps its open notes in a "Notes" category and drops a note the user removes from the
// list; the test removes one as the user would, and clicks another, whose task reaches the
// application through the real relay. The test itself is the TEST at the end; above it, the
// application's code, as it ships.
#include <jumptask/owner.h>
#include <jumptask/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The application: its notes, the tasks its Jump List ran, and its list made from the notes.
struct Notes {
    std::vector<std::uint32_t> open; // each note's task number
    std::vector<std::uint32_t> ran = {};
    jumptask::JumpTaskReceiver* receiver = nullptr;
};

void Publish(const Notes& notes) {
    std::vector<std::wstring> titles;
    std::vector<jumptask::JumpItem> items;
    for (const std::uint32_t note : notes.open) {
        titles.push_back(L"Note " + std::to_wstring(note));
    }
    for (std::size_t index = 0; index < titles.size(); ++index) {
        items.push_back({.title = titles[index].c_str(), .taskNumber = notes.open[index]});
    }
    const jumptask::JumpCategory categories[] = {{.title = L"Notes", .items = items}};
    const jumptask::Failure updated = notes.receiver->Update({.categories = categories});
    EXPECT_TRUE(jumptask::Succeeded(updated)) << jumptask::StepName(updated.step);
}

void OnTask(std::uint32_t task, void* context) noexcept {
    static_cast<Notes*>(context)->ran.push_back(task);
}

// What the user removed leaves the application's notes.
void OnPublished(const jumptask::Publication& publication, void* context) noexcept {
    auto& notes = *static_cast<Notes*>(context);
    for (const jumptask::RemovedItem& removed : publication.removedSinceLast) {
        std::erase(notes.open, removed.taskNumber);
    }
}

// The receiver of the application's notes, as the application makes it.
jumptask::ReceiverOptions ReceiverOptionsOf(Notes& notes) {
    return {.appUserModelId = L"Example.Notes",
            .delivery = jumptask::Delivery::callback,
            .taskCallback = OnTask,
            .publicationCallback = OnPublished,
            .context = &notes};
}

// The test's own: runs the thread's messages (the receiver's callbacks) until `done`, at most 5 s.
template <typename Done> bool RunMessagesUntil(Done done) {
    for (int wait = 0; wait < 500 && !done(); ++wait) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    return done();
}

TEST(Notes, ARemovedNoteLeavesTheListAndAClickedOneRuns) {
    jumptask::TestShell shell; // from here on the process publishes to the double
    Notes notes{.open = {101, 102}};
    jumptask::JumpTaskReceiver receiver{ReceiverOptionsOf(notes)};
    notes.receiver = &receiver;
    Publish(notes);
    ASSERT_TRUE(receiver.WaitForPublications());
    ASSERT_TRUE(jumptask::Succeeded(shell.Remove(0, 0))); // the user removes "Note 101"
    Publish(notes);                                       // the shell gives the removal back
    ASSERT_TRUE(RunMessagesUntil([&] { return notes.open == std::vector<std::uint32_t>{102}; }));
    EXPECT_EQ(shell.Committed().categories.at(0).items.at(0).title, L"Note 102");
    ASSERT_TRUE(jumptask::Succeeded(shell.Click(0, 0))); // the user clicks "Note 102": the relay runs
    EXPECT_TRUE(RunMessagesUntil([&] { return notes.ran == std::vector<std::uint32_t>{102}; }));
}

} // namespace
