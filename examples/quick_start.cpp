// A whole single-instance application: its Jump List tasks and files opened again reach the instance.
#include <jumptask/owner.h>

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
const jumptask::JumpList list{.tasks = tasks};
const jumptask::ApplicationOptions options{.receiver = {.appUserModelId = appId,
                                                        .list = &list,
                                                        .delivery = jumptask::Delivery::callback,
                                                        .taskCallback = OnTask,
                                                        .publicationCallback = OnPublished,
                                                        .secondStartCallback = OnSecondStart}};
int wmain() {
    const jumptask::Application application{options}; // a start while an instance runs goes to it, and ends
    return application.HandedOver() ? 0 : jumptask::RunMessageLoop();
}
