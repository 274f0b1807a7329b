// A whole single-instance application: its Jump List tasks and files opened again reach the instance.
#include <jumptask/owner.h>
#include <shobjidl.h>

#include <cstdio>
constexpr wchar_t appId[] = L"JumpTaskRelay.QuickStart";
constexpr jumptask::JumpItem tasks[] = {{.title = L"Say hello", .taskNumber = 1}, {.title = L"Quit", .taskNumber = 2}};
void OnTask(std::uint32_t task, void*) noexcept { // these three: on its thread, from its message loop, in order
    std::printf("task %u\n", static_cast<unsigned>(task));
    if (task == 2) {
        PostQuitMessage(0);
    }
}
void OnPublished(const jumptask::Publication& published, void*) noexcept {
    std::printf("published: %s\n", jumptask::StepName(published.result.failure.step)); // Wine's is a stub
}
bool OnSecondStart(const jumptask::SecondStart& start, void*) noexcept { // a file opened while it runs
    std::printf("open %ls\n", start.arguments.size() > 1 ? start.arguments[1] : L"(nothing)");
    return true;
}
int wmain() { // a click or another start while an instance runs: hand it over, and end
    const jumptask::StartupResult startup = jumptask::HandOverStartup(appId);
    if (startup.action == jumptask::StartupAction::handedOver) {
        return 0;
    }
    SetCurrentProcessExplicitAppUserModelID(appId); // the taskbar shows the list of this ID
    const jumptask::JumpList list{.tasks = tasks};
    jumptask::ReceiverOptions options{
        .appUserModelId = appId, .list = &list, .delivery = jumptask::Delivery::callback, .taskCallback = OnTask};
    options.publicationCallback = OnPublished;
    options.secondStartCallback = OnSecondStart;
    const jumptask::JumpTaskReceiver receiver{options};
    if (startup.action == jumptask::StartupAction::runTask) {
        OnTask(startup.taskNumber, nullptr); // a click while it was closed
    }
    for (MSG message{}; GetMessageW(&message, nullptr, 0, 0) > 0;) {
        DispatchMessageW(&message);
    }
    return 0;
}
