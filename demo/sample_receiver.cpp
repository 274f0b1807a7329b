// A stand-in for the owning application, on the receiver object: it prints its window's handle and the
// argument that reaches it, then a line for each task that arrives, and ends after the tasks it waits
// for. The callback may take its time (--work-ms), as a slow application's would: the relays that
// bring the tasks do not wait for it. It is single-instance: started while another runs (same
// AppUserModelID), it hands that one its command line and exits 0; the one that runs prints a line
// for each such start, `second start: ` with the arguments, each in double quotes, then the working
// directory. Its other arguments are files, printed as `file ` lines when it runs.
// Usage: jumptask-sample-receiver [--count N] [--work-ms D] [--app-id ID] [FILE]...
//        jumptask-sample-receiver [--app-id ID] (--register-file-type | --unregister-file-type) .EXT
//   --count N    wait for N tasks, then exit 0 (default 1)
//   --work-ms D  each task takes D milliseconds to handle (default 0)
//   --app-id ID  the AppUserModelID, which its instances share (default JumpTaskRelay.SampleReceiver)
//   --register-file-type .EXT    instead: register the file type .EXT for this user, opened through
//                jumptask-opener.exe beside it (a file opened while it runs reaches the running one as
//                a second start, without a second start of this program), print what was written, exit
//   --unregister-file-type .EXT  remove that registration again
// Exit status: 0 when the tasks arrived, the start was handed over or the file type was (un)registered,
// 1 when no task came for 60 seconds or the file type could not be (un)registered, 2 for a usage error
// or a receiver that could not start.
#include "jumptask/owner.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <new>
#include <optional>
#include <string>

namespace {

constexpr wchar_t defaultApplicationId[] = L"JumpTaskRelay.SampleReceiver";
constexpr UINT giveUpMilliseconds = 60000;
constexpr UINT_PTR giveUpTimer = 1;

struct Counting {
    unsigned long wanted = 1;
    unsigned long received = 0;
    unsigned long seen = 0; // by the give-up timer's last tick
    DWORD workMilliseconds = 0;
    HWND window = nullptr;
};

void ReceiveTask(std::uint32_t task, void* context) noexcept {
    auto& counting = *static_cast<Counting*>(context);
    Sleep(counting.workMilliseconds); // the application's work
    std::printf("received task %lu (message 0x%04X, window 0x%08X)\n",
                static_cast<unsigned long>(task),
                jumptask::JumpTaskMessage(),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(counting.window)));
    std::fflush(stdout);
    if (++counting.received == counting.wanted) {
        PostQuitMessage(0);
    }
}

// The give-up timer's window: a tick with no task since the last one ends the loop with status 1.
LRESULT CALLBACK GiveUpProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* counting = reinterpret_cast<Counting*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_TIMER || wParam != giveUpTimer || counting == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (counting->received == counting->seen) {
        std::printf("no task arrived within %u seconds\n", giveUpMilliseconds / 1000);
        std::fflush(stdout);
        PostQuitMessage(1);
    }
    counting->seen = counting->received;
    return 0;
}

// A text as UTF-8, which a console or a file shows whatever its code page.
std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string converted(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
    converted.pop_back();
    return converted;
}

bool ReceiveSecondStart(const jumptask::SecondStart& start, void*) noexcept {
    try {
        std::string line = "second start:";
        for (const wchar_t* argument : start.arguments) {
            line += " \"";
            line += Utf8(argument);
            line += '"';
        }
        line += ' ';
        line += Utf8(start.workingDirectory);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    } catch (const std::bad_alloc&) {
        return false; // not shown: the start runs by itself
    }
    return true;
}

// A whole positive number of at most nine digits; nothing otherwise.
std::optional<unsigned long> Number(const wchar_t* text, bool zeroAllowed) {
    const std::size_t length = std::wcslen(text);
    if (length == 0 || length > 9 || std::wcsspn(text, L"0123456789") != length) {
        return std::nullopt;
    }
    const unsigned long value = std::wcstoul(text, nullptr, 10);
    if (value == 0 && !zeroAllowed) {
        return std::nullopt;
    }
    return value;
}

int Usage(const wchar_t* what) {
    std::fprintf(stderr,
                 "jumptask-sample-receiver: %ls\nusage: jumptask-sample-receiver [--count N] [--work-ms D] [--app-id "
                 "ID] [FILE]...\n       jumptask-sample-receiver [--app-id ID] (--register-file-type | "
                 "--unregister-file-type) .EXT\n",
                 what);
    return 2;
}

// The sample's own file type, registered for this user and opened through the opener beside it.
int RegisterSampleType(const wchar_t* extension, const wchar_t* applicationId, bool registering) {
    const jumptask::FileTypeRegistration sampleType{.extension = extension,
                                                    .progId = L"JumpTaskRelay.SampleReceiver.File",
                                                    .typeName = L"Sample receiver file",
                                                    .appUserModelId = applicationId,
                                                    .throughOpener = true};
    const jumptask::FileTypeResult result =
        registering ? jumptask::RegisterFileType(sampleType) : jumptask::UnregisterFileType(sampleType);
    if (!Succeeded(result)) {
        std::fprintf(stderr,
                     "jumptask-sample-receiver: %s %ls failed at %s (0x%08lX) %ls\n",
                     registering ? "registering" : "unregistering",
                     extension,
                     jumptask::StepName(result.failure.step),
                     static_cast<unsigned long>(result.failure.error),
                     result.failure.path.c_str());
        return 1;
    }
    std::printf("%s %ls through the opener: %zu values %s\n",
                registering ? "registered" : "unregistered",
                extension,
                result.changed,
                registering ? "written" : "removed");
    return 0;
}

} // namespace

int wmain(int count, wchar_t** arguments) {
    Counting counting;
    const wchar_t* applicationId = defaultApplicationId;
    const wchar_t* fileType = nullptr;
    bool registering = false;
    for (int index = 1; index < count; ++index) {
        if (std::wcsncmp(arguments[index], L"--", 2) != 0) {
            continue; // a file
        }
        const bool valued =
            std::wcscmp(arguments[index], L"--count") == 0 || std::wcscmp(arguments[index], L"--work-ms") == 0;
        const bool named = std::wcscmp(arguments[index], L"--app-id") == 0;
        const bool typed = std::wcscmp(arguments[index], L"--register-file-type") == 0 ||
                           std::wcscmp(arguments[index], L"--unregister-file-type") == 0;
        if (!valued && !named && !typed) {
            return Usage(L"unknown option (--count N, --work-ms D, --app-id ID, --register-file-type .EXT and "
                         L"--unregister-file-type .EXT are known)");
        }
        if (index + 1 == count) {
            return Usage(named   ? L"--app-id without its ID"
                         : typed ? L"a file type option without its extension"
                                 : L"an option without its number");
        }
        if (named) {
            applicationId = arguments[++index];
            continue;
        }
        if (typed) {
            registering = std::wcscmp(arguments[index], L"--register-file-type") == 0;
            fileType = arguments[++index];
            continue;
        }
        const bool isCount = std::wcscmp(arguments[index], L"--count") == 0;
        const std::optional<unsigned long> number = Number(arguments[++index], !isCount);
        if (!number) {
            return Usage(isCount ? L"--count takes a positive whole number" : L"--work-ms takes a whole number");
        }
        if (isCount) {
            counting.wanted = *number;
        } else {
            counting.workMilliseconds = static_cast<DWORD>(*number);
        }
    }

    if (fileType != nullptr) {
        return RegisterSampleType(fileType, applicationId, registering);
    }

    // Single-instance: the command line goes to the instance that runs, if one does; otherwise this
    // one receives.
    const jumptask::Application application{{.receiver = {.appUserModelId = applicationId,
                                                          .delivery = jumptask::Delivery::callback,
                                                          .taskCallback = ReceiveTask,
                                                          .secondStartCallback = ReceiveSecondStart,
                                                          .context = &counting}}};
    if (application.HandedOver()) {
        std::printf("handed over to process %lu\n", static_cast<unsigned long>(application.Startup().otherProcess));
        return 0;
    }
    const jumptask::Failure& failure = application.SetupFailure();
    counting.window = application.Receiver() != nullptr ? application.Receiver()->Window() : nullptr;
    if (counting.window == nullptr) {
        std::fprintf(stderr,
                     "jumptask-sample-receiver: the receiver did not start (%s, 0x%08lX)\n",
                     jumptask::StepName(failure.step),
                     static_cast<unsigned long>(failure.error));
        return 2;
    }

    // The handle as the relay needs it: hexadecimal digits straight after the '$', no "0x".
    const std::optional<jumptask::JumpTaskArgument> argument = jumptask::FormatJumpTaskArgument(7, counting.window);
    std::printf("window 0x%08X\n", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(counting.window)));
    std::printf("argument %ls (task 7; any other task number may take the place of 7)\n",
                argument ? jumptask::WideText(*argument) : L"(none)");
    for (int index = 1; index < count; ++index) {
        if (std::wcsncmp(arguments[index], L"--", 2) == 0) {
            ++index; // an option and its value
        } else {
            std::printf("file %s\n", Utf8(arguments[index]).c_str());
        }
    }
    std::fflush(stdout);

    // Gives up when no task has come for a while, so that a forgotten receiver ends by itself: a
    // window's timer, which the loop runs (it runs no procedure a timer message names).
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = GiveUpProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"jumptask.sample-receiver.give-up";
    RegisterClassExW(&windowClass);
    const jumptask::UniqueWindow giveUp{CreateWindowExW(
        0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr)};
    SetWindowLongPtrW(giveUp.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&counting));
    SetTimer(giveUp.get(), giveUpTimer, giveUpMilliseconds, nullptr);
    return jumptask::RunMessageLoop();
}
