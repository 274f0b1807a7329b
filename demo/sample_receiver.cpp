// A stand-in for the owning application, on the receiver object: it prints its window's handle and the
// argument that reaches it, then a line for each task that arrives, and ends after the tasks it waits
// for. The callback may take its time (--work-ms), as a slow application's would: the relays that
// bring the tasks do not wait for it.
// Usage: jumptask-sample-receiver [--count N] [--work-ms D]
//   --count N    wait for N tasks, then exit 0 (default 1)
//   --work-ms D  each task takes D milliseconds to handle (default 0)
// Exit status: 0 when the tasks arrived, 1 when none came for 60 seconds, 2 for a usage error or
// a receiver that could not start.
#include "jumptask/owner.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <optional>

namespace {

constexpr wchar_t applicationId[] = L"JumpTaskRelay.SampleReceiver";
constexpr UINT giveUpMilliseconds = 60000;

struct Counting {
    unsigned long wanted = 1;
    unsigned long received = 0;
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
    std::fprintf(
        stderr, "jumptask-sample-receiver: %ls\nusage: jumptask-sample-receiver [--count N] [--work-ms D]\n", what);
    return 2;
}

} // namespace

int wmain(int count, wchar_t** arguments) {
    Counting counting;
    for (int index = 1; index < count; ++index) {
        const bool valued =
            std::wcscmp(arguments[index], L"--count") == 0 || std::wcscmp(arguments[index], L"--work-ms") == 0;
        if (!valued) {
            return Usage(L"unknown option (--count N and --work-ms D are known)");
        }
        if (index + 1 == count) {
            return Usage(L"an option without its number");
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

    const jumptask::JumpTaskReceiver receiver{
        {.appUserModelId = applicationId, .callback = ReceiveTask, .context = &counting}};
    if (!Succeeded(receiver.Status())) {
        std::fprintf(stderr,
                     "jumptask-sample-receiver: the receiver did not start (%s, 0x%08lX)\n",
                     jumptask::StepName(receiver.Status().failure.step),
                     static_cast<unsigned long>(receiver.Status().failure.error));
        return 2;
    }
    counting.window = receiver.Window();

    // The handle as the relay needs it: hexadecimal digits straight after the '$', no "0x".
    const std::optional<jumptask::JumpTaskArgument> argument = jumptask::FormatJumpTaskArgument(7, counting.window);
    std::printf("window 0x%08X\n", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(counting.window)));
    std::printf("argument %ls (task 7; any other task number may take the place of 7)\n",
                argument ? jumptask::WideText(*argument) : L"(none)");
    std::fflush(stdout);

    // Gives up when no task has come for a while, so that a forgotten receiver ends by itself.
    UINT_PTR timer = SetTimer(nullptr, 0, giveUpMilliseconds, nullptr);
    unsigned long seen = 0;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == timer) {
            if (counting.received == seen) {
                std::printf("no task arrived within %u seconds\n", giveUpMilliseconds / 1000);
                std::fflush(stdout);
                return 1;
            }
            seen = counting.received;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    KillTimer(nullptr, timer);
    return 0;
}
