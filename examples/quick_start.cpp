// A whole application whose Jump List tasks reach its running instance, on the receiver alone.
#include <jumptask/owner.h>
#include <shobjidl.h>

#include <cstdio>

constexpr wchar_t appId[] = L"JumpTaskRelay.QuickStart";
constexpr jumptask::JumpItem tasks[] = {{.title = L"Say hello", .taskNumber = 1}, {.title = L"Quit", .taskNumber = 2}};

// On the application's thread, from its message loop, in order: each task, each publication of the list.
void OnTask(std::uint32_t task, void*) noexcept {
    std::printf("task %u\n", static_cast<unsigned>(task));
    if (task == 2) {
        PostQuitMessage(0);
    }
}
void OnPublished(const jumptask::Publication& published, void*) noexcept {
    std::printf("published: %s\n", jumptask::StepName(published.result.failure.step)); // Wine's is a stub
}

int wmain() {
    // A click while an instance runs: hand it the task, and end.
    const jumptask::StartupResult startup = jumptask::HandOverStartupTask(appId);
    if (startup.action == jumptask::StartupAction::handedOver) {
        return 0;
    }
    SetCurrentProcessExplicitAppUserModelID(appId); // the taskbar shows the list of this ID
    const jumptask::JumpList list{.tasks = tasks};
    const jumptask::JumpTaskReceiver receiver{
        {.appUserModelId = appId, .list = &list, .callback = OnTask, .published = OnPublished}};
    if (startup.action == jumptask::StartupAction::runTask) {
        OnTask(startup.taskNumber, nullptr); // a click while it was closed
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
