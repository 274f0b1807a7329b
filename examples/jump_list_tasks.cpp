// An owning application in miniature, on the receiver object: a window, a Jump List with tasks and a
// custom category whose items are relay items too, so that "Open note 2" acts on the running window
// instead of starting the program again. The receiver publishes the list's relay form while the
// program runs and hands the list on as it closes: to another running instance, or, when there is
// none, as the application form, whose items start this program with --jump-task=N. Single-instance:
// started again, it brings the running window forward, but for --new-process.
#include "jumptask/owner.h"

#include <cstdint>
#include <cwchar>

namespace {

// The application's ID: the taskbar groups the program's windows and its Jump List under it.
constexpr wchar_t applicationId[] = L"JumpTaskRelay.Example";

constexpr jumptask::JumpItem tasks[] = {
    {.title = L"New note", .description = L"Starts an empty note", .taskNumber = 1},
    {.separator = true},
    // This one starts another process even while the program runs.
    {.title = L"New window in a new process",
     .taskNumber = 2,
     .applicationArguments = L"--new-process",
     .alwaysStartsApplication = true},
};
constexpr jumptask::JumpItem notes[] = {
    {.title = L"Open note 1", .description = L"Shopping list", .taskNumber = 101},
    {.title = L"Open note 2", .description = L"Ideas", .taskNumber = 102},
};
constexpr jumptask::JumpCategory categories[] = {
    {.title = L"Recent notes", .items = notes},
};

HWND mainWindow = nullptr;

const wchar_t* TitleOf(std::uint32_t number) {
    for (const jumptask::JumpItem& item : notes) {
        if (item.taskNumber == number) {
            return item.title;
        }
    }
    return number == 1 ? L"New note" : L"(unknown task)";
}

// The receiver's callback, on this program's thread.
void RunTask(std::uint32_t task, void*) noexcept {
    wchar_t title[128];
    std::swprintf(title, 128, L"Jump List example: task %lu, %ls", static_cast<unsigned long>(task), TitleOf(task));
    SetWindowTextW(mainWindow, title);
    // The relay passed its right to come forward to this process.
    SetForegroundWindow(mainWindow);
}

// Another start of the program: the running window comes forward, but a start with --new-process is
// declined, and runs as an instance of its own.
bool OnSecondStart(const jumptask::SecondStart& start, void*) noexcept {
    for (const wchar_t* argument : start.arguments) {
        if (std::wcscmp(argument, L"--new-process") == 0) {
            return false;
        }
    }
    SetForegroundWindow(mainWindow);
    return true;
}

// A publication that failed shows in the title (under Wine always: its Jump List is a stub).
void OnPublished(const jumptask::Publication& published, void*) noexcept {
    if (!Succeeded(published.result)) {
        wchar_t text[256];
        std::swprintf(text,
                      256,
                      L"Jump List example: no Jump List (%hs: %ls)",
                      jumptask::StepName(published.result.failure.step),
                      jumptask::ErrorMessage(published.result.failure.error).c_str());
        SetWindowTextW(mainWindow, text);
    }
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // First of all: a click or another start while an instance runs goes to that instance, and this
    // process ends. The task of a click while the program was closed comes from the loop below, once
    // the window exists.
    const jumptask::JumpList list{.tasks = tasks, .categories = categories};
    const jumptask::Application application{{.receiver = {.appUserModelId = applicationId,
                                                          .list = &list,
                                                          .delivery = jumptask::Delivery::callback,
                                                          .taskCallback = RunTask,
                                                          .publicationCallback = OnPublished,
                                                          .secondStartCallback = OnSecondStart}}};
    if (application.HandedOver()) {
        return 0;
    }

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"jumptask.example";
    RegisterClassExW(&windowClass);
    mainWindow = CreateWindowExW(0,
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
    if (mainWindow == nullptr) {
        return 1;
    }
    // It runs all the same: without tasks, or as one more instance, as the failure says.
    if (const jumptask::Failure& failure = application.SetupFailure(); !Succeeded(failure)) {
        wchar_t text[256];
        std::swprintf(text,
                      256,
                      L"Jump List example: %hs failed (%ls)",
                      jumptask::StepName(failure.step),
                      jumptask::ErrorMessage(failure.error).c_str());
        SetWindowTextW(mainWindow, text);
    }
    ShowWindow(mainWindow, show);
    return jumptask::RunMessageLoop();
}
