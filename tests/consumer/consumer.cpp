// A receiving window with a Jump List of tasks, a custom category of relay items and the shell's Recent:
// it publishes the list in one call (Wine's destination list is a stub, so that fails with a named
// step), then starts what the list's custom item starts (the relay beside it, with the item's
// argument, from the dry run that publishing makes its links from), and waits for the task.
// Exit status 0 when the task arrived, 1 when it did not within ten seconds, 2 when nothing could start.
#include <jumptask/owner.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t task = 31337;
constexpr UINT_PTR giveUp = 1;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const std::optional<std::uint32_t> received = jumptask::ReadJumpTask(message, wParam, lParam)) {
        std::printf("consumer: received task %lu\n", static_cast<unsigned long>(*received));
        PostQuitMessage(*received == task ? 0 : 1);
        return TRUE;
    }
    if (message == WM_TIMER && wParam == giveUp) {
        std::printf("consumer: no task arrived\n");
        PostQuitMessage(1);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"jumptask.consumer";
    RegisterClassExW(&windowClass);
    const HWND window = CreateWindowExW(
        0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return 2;
    }

    static constexpr jumptask::JumpItem tasks[] = {{.title = L"New window", .taskNumber = 1}};
    static constexpr jumptask::JumpItem projects[] = {{.title = L"Project A", .taskNumber = task}};
    static constexpr jumptask::JumpCategory categories[] = {
        {.title = L"Recent projects", .items = projects},
        {.known = jumptask::KnownCategory::recent},
    };
    const jumptask::JumpList list{
        .tasks = tasks, .categories = categories, .appUserModelId = L"JumpTaskRelay.Consumer"};
    const jumptask::ComApartment apartment;
    const jumptask::JumpListResult published = jumptask::PublishJumpList(list, jumptask::JumpListForm::relay, window);
    std::printf("consumer: publishing %s at %s: %ls\n",
                Succeeded(published) ? "succeeded" : "failed",
                jumptask::StepName(published.failure.step),
                jumptask::ErrorMessage(published.failure.error).c_str());
    const jumptask::JumpListPlan plan = jumptask::PlanJumpList(list, jumptask::JumpListForm::relay, window);
    if (!Succeeded(plan.failure) || plan.categories.size() != 3 ||
        plan.categories[1].kind != jumptask::CategoryKind::recent || plan.categories[0].links.size() != 1) {
        std::printf("consumer: the list is not as described\n");
        return 2;
    }
    const jumptask::JumpLink& item = plan.categories[0].links[0];
    std::printf("consumer: the custom item starts %ls %ls\n", item.path.c_str(), item.arguments.c_str());

    const std::wstring& relay = item.path;
    std::wstring commandLine = L"\"" + relay + L"\" " + item.arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(
            relay.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("consumer: could not start %ls\n", relay.c_str());
        return 2;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    SetTimer(window, giveUp, 10000, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
