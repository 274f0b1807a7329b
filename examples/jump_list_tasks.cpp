// An owning application in miniature, on top of PublishJumpTasks. While its window exists, its Jump
// List tasks start jumptask-relay.exe (beside this program), which hands the task number to the
// window; as it closes, it publishes the same tasks with itself as the target, so that a task clicked
// while it is closed starts it with --task N.
#include "jumptask/owner.h"

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdint>
#include <cwchar>
#include <optional>

namespace {

// The application's ID: the taskbar groups the program's windows and its Jump List under it.
constexpr wchar_t applicationId[] = L"JumpTaskRelay.Example";

constexpr jumptask::JumpItem tasks[] = {
    {.title = L"New window",
     .description = L"Opens another window",
     .taskNumber = 1,
     .applicationArguments = L"--task 1"},
    {.title = L"New note",
     .description = L"Starts an empty note",
     .taskNumber = 2,
     .applicationArguments = L"--task 2"},
    {.separator = true},
    {.title = L"Open recent",
     .description = L"Opens the last note",
     .taskNumber = 3,
     .applicationArguments = L"--task 3"},
};

const wchar_t* TitleOf(std::uint32_t number) {
    for (const jumptask::JumpItem& task : tasks) {
        if (!task.separator && task.taskNumber == number) {
            return task.title;
        }
    }
    return L"(unknown task)";
}

void RunTask(HWND window, std::uint32_t task) {
    wchar_t title[128];
    std::swprintf(title, 128, L"Jump List example: task %lu, %ls", static_cast<unsigned long>(task), TitleOf(task));
    SetWindowTextW(window, title);
}

// The task the program was started with, "--task N", when a task was clicked while it was closed.
std::optional<std::uint32_t> TaskOnTheCommandLine() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::optional<std::uint32_t> task;
    for (int i = 1; arguments != nullptr && i + 1 < count; ++i) {
        wchar_t* end = nullptr;
        const unsigned long number = std::wcstoul(arguments[i + 1], &end, 10);
        if (std::wcscmp(arguments[i], L"--task") == 0 && end != arguments[i + 1] && *end == L'\0') {
            task = static_cast<std::uint32_t>(number);
        }
    }
    LocalFree(arguments);
    return task;
}

void Publish(HWND window, jumptask::JumpListForm form) {
    const jumptask::JumpListResult result =
        jumptask::PublishJumpList({.tasks = tasks, .appUserModelId = applicationId}, form, window);
    if (!result.Published()) {
        wchar_t text[160];
        std::swprintf(text,
                      160,
                      L"Jump List example: no Jump List (%hs failed, 0x%08lX)",
                      jumptask::JumpListStepName(result.failedStep),
                      static_cast<unsigned long>(result.error));
        SetWindowTextW(window, text);
    }
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const std::optional<std::uint32_t> task = jumptask::ReadJumpTask(message, wParam, lParam)) {
        RunTask(window, *task);
        SetForegroundWindow(window); // the relay passed on its right to come forward
        return TRUE;
    }
    switch (message) {
    case WM_CREATE:
        // Run elevated, the window would not get the relay's message without this.
        jumptask::AllowJumpTaskMessages(window);
        // The tasks go through the relay to this window from now on.
        Publish(window, jumptask::JumpListForm::relay);
        return 0;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            Publish(window, jumptask::JumpListForm::application);
        }
        return 0;
    case WM_DESTROY:
        // Once the window is gone, a task starts this program again instead.
        Publish(window, jumptask::JumpListForm::application);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    SetCurrentProcessExplicitAppUserModelID(applicationId);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"jumptask.example";
    RegisterClassExW(&windowClass);
    const HWND window = CreateWindowExW(0,
                                        windowClass.lpszClassName,
                                        L"Jump List example",
                                        WS_OVERLAPPEDWINDOW,
                                        CW_USEDEFAULT,
                                        CW_USEDEFAULT,
                                        480,
                                        160,
                                        nullptr,
                                        nullptr,
                                        instance,
                                        nullptr);
    if (window == nullptr) {
        CoUninitialize();
        return 1;
    }
    if (const std::optional<std::uint32_t> task = TaskOnTheCommandLine()) {
        RunTask(window, *task);
    }
    ShowWindow(window, show);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return 0;
}
