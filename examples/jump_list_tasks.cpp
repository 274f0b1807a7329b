// An owning application in miniature: a window that puts three tasks in its Jump List, each of which
// starts jumptask-relay.exe (next to this program) to hand the task number back to this window.
#include "jumptask/owner.h"

#include <objbase.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shobjidl.h>

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>

namespace {

struct Task {
    std::uint32_t number;
    const wchar_t* title;
};

constexpr Task tasks[] = {{1, L"New window"}, {2, L"New note"}, {3, L"Open recent"}};

std::wstring RelayBesideThisProgram() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring relay{path, length};
    relay.erase(relay.find_last_of(L'\\') + 1);
    return relay + L"jumptask-relay.exe";
}

// One Jump List task: a shell link to the relay whose argument names `window` and the task number.
IShellLinkW* MakeTaskLink(const Task& task, HWND window, const std::wstring& relay) {
    const std::optional<jumptask::JumpTaskArgument> argument = jumptask::FormatJumpTaskArgument(task.number, window);
    IShellLinkW* link = nullptr;
    if (!argument ||
        FAILED(CoCreateInstance(
            CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link)))) {
        return nullptr;
    }
    link->SetPath(relay.c_str());
    link->SetArguments(jumptask::WideText(*argument));
    link->SetDescription(task.title);

    IPropertyStore* properties = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&properties)))) {
        PROPVARIANT title;
        if (SUCCEEDED(InitPropVariantFromString(task.title, &title))) {
            properties->SetValue(PKEY_Title, title);
            properties->Commit();
            PropVariantClear(&title);
        }
        properties->Release();
    }
    return link;
}

// Replaces the application's Jump List tasks; the handle in each argument is this run's window.
HRESULT BuildJumpList(HWND window) {
    ICustomDestinationList* list = nullptr;
    HRESULT result = CoCreateInstance(CLSID_DestinationList,
                                      nullptr,
                                      CLSCTX_INPROC_SERVER,
                                      IID_ICustomDestinationList,
                                      reinterpret_cast<void**>(&list));
    if (FAILED(result)) {
        return result;
    }
    UINT slots = 0;
    IObjectArray* removed = nullptr;
    result = list->BeginList(&slots, IID_IObjectArray, reinterpret_cast<void**>(&removed));
    if (SUCCEEDED(result)) {
        removed->Release();
        IObjectCollection* collection = nullptr;
        result = CoCreateInstance(CLSID_EnumerableObjectCollection,
                                  nullptr,
                                  CLSCTX_INPROC_SERVER,
                                  IID_IObjectCollection,
                                  reinterpret_cast<void**>(&collection));
        if (SUCCEEDED(result)) {
            const std::wstring relay = RelayBesideThisProgram();
            for (const Task& task : tasks) {
                if (IShellLinkW* link = MakeTaskLink(task, window, relay)) {
                    collection->AddObject(link);
                    link->Release();
                }
            }
            IObjectArray* array = nullptr;
            result = collection->QueryInterface(IID_IObjectArray, reinterpret_cast<void**>(&array));
            if (SUCCEEDED(result)) {
                result = list->AddUserTasks(array);
                array->Release();
            }
            collection->Release();
        }
        result = SUCCEEDED(result) ? list->CommitList() : (list->AbortList(), result);
    }
    list->Release();
    return result;
}

const wchar_t* TitleOf(std::uint32_t number) {
    for (const Task& task : tasks) {
        if (task.number == number) {
            return task.title;
        }
    }
    return L"(unknown task)";
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const std::optional<std::uint32_t> task = jumptask::ReadJumpTask(message, wParam, lParam)) {
        wchar_t title[128];
        std::swprintf(
            title, 128, L"Jump List example: task %lu, %ls", static_cast<unsigned long>(*task), TitleOf(*task));
        SetWindowTextW(window, title);
        // The relay passed on its right to come forward.
        SetForegroundWindow(window);
        return TRUE;
    }
    switch (message) {
    case WM_CREATE:
        if (FAILED(BuildJumpList(window))) {
            SetWindowTextW(window, L"Jump List example: this system has no Jump List");
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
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
    ShowWindow(window, show);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CoUninitialize();
    return 0;
}
