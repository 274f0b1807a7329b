// A whole single-instance application: its Jump List tasks and files opened again reach the instance.
#include <jumptask/owner.h>
#include <shobjidl.h>

#include <cstdio>

constexpr wchar_t appId[] = L"JumpTaskRelay.QuickStart";
constexpr jumptask::JumpItem tasks[] = {{.title = L"Say hello", .taskNumber = 1}, {.title = L"Quit", .taskNumber = 2}};
// On the application's thread, from its message loop, in the order they came.
void OnTask(std::uint32_t task, void*) noexcept {
    std::printf("task %u\n", static_cast<unsigned>(task));
    if (task == 2) {
        PostQuitMessage(0);
    }
}
bool OnSecondStart(const jumptask::SecondStart& start, void*) noexcept {
    for (std::size_t index = 1; index < start.arguments.size(); ++index) {
        std::printf("open %ls\n", start.arguments[index]); // a file opened while it runs
    }
    return true;
}
int wmain() { // a click or another start while an instance runs: hand it over, and end
    const jumptask::StartupResult startup = jumptask::HandOverStartup(appId);
    if (startup.action == jumptask::StartupAction::handedOver) {
        return 0;
    }
    SetCurrentProcessExplicitAppUserModelID(appId); // the taskbar shows the list of this ID
    const jumptask::JumpList list{.tasks = tasks};
    const jumptask::JumpTaskReceiver receiver{
        {.appUserModelId = appId, .list = &list, .callback = OnTask, .secondStart = OnSecondStart}};
    if (startup.action == jumptask::StartupAction::runTask) {
        OnTask(startup.taskNumber, nullptr); // a click while it was closed
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
