// The task a start carries, the instance mark, and the hand-over of a start's task to a running
// instance.
#include "jumptask/startup.h"
#include "instances.h"

#include <shellapi.h>

#include <cwchar>

namespace jumptask {
namespace {

TextView ViewOf(const wchar_t* text) noexcept {
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    return {reinterpret_cast<const CodeUnit*>(text), std::wcslen(text)};
}

// Hands `task` to the receiver `window` with the relay's own message; true when it took the task.
bool HandTask(HWND window, std::uint32_t task) noexcept {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // This process was started by a click and may come forward; the running instance may then too.
    AllowSetForegroundWindow(process);
    COPYDATASTRUCT record{};
    record.dwData = task;
    DWORD_PTR reply = 0;
    const LRESULT sent = SendMessageTimeoutW(window,
                                             WM_COPYDATA,
                                             static_cast<WPARAM>(JumpTaskMessage()),
                                             reinterpret_cast<LPARAM>(&record),
                                             SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                             relayTimeoutMilliseconds,
                                             &reply);
    return sent != 0 && reply == TRUE;
}

struct HandOver {
    DWORD process = 0;     // the instance that took the task, or 0
    bool declined = false; // an instance was asked and declined (it is closing)
};

HandOver HandToAnInstance(const wchar_t* appUserModelId, std::uint32_t task) noexcept {
    HandOver handOver;
    for (HWND window = NextInstanceWindow(appUserModelId, nullptr); window != nullptr;
         window = NextInstanceWindow(appUserModelId, window)) {
        if (HandTask(window, task)) {
            GetWindowThreadProcessId(window, &handOver.process);
            return handOver;
        }
        handOver.declined = true;
    }
    return handOver;
}

// Whether any instance still holds its mark (this one's aside, which the caller has not made yet).
bool AnyInstanceMarked(const wchar_t* appUserModelId) noexcept {
    const HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, InstanceMarkName(appUserModelId).c_str());
    if (mark == nullptr) {
        return false;
    }
    CloseHandle(mark);
    return true;
}

} // namespace

StartupTask ReadStartupTask(const wchar_t* commandLine) noexcept {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine != nullptr ? commandLine : GetCommandLineW(), &count);
    if (arguments == nullptr) {
        return {};
    }
    StartupTask found;
    constexpr TextView marker = u"--jump-task";
    // Argument 0 is the program.
    for (int index = 1; index < count; ++index) {
        const TextView argument = ViewOf(arguments[index]);
        if (!argument.starts_with(marker)) {
            continue;
        }
        const std::optional<std::uint32_t> task = ReadStartupArgument(argument);
        if (!task || found.kind != StartupTaskKind::none) {
            found.kind = StartupTaskKind::malformed;
            found.taskNumber = 0;
            found.fault = task ? StartupTaskFault::severalTasks : StartupTaskFault::valueForm;
            break;
        }
        found.kind = StartupTaskKind::task;
        found.taskNumber = *task;
    }
    LocalFree(arguments);
    return found;
}

InstanceMark::InstanceMark(const wchar_t* appUserModelId) noexcept {
    if (appUserModelId == nullptr || std::wcslen(appUserModelId) > longestAppUserModelId) {
        return;
    }
    mutex = CreateMutexW(nullptr, FALSE, InstanceMarkName(appUserModelId).c_str());
    others = mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

InstanceMark::~InstanceMark() {
    if (mutex != nullptr) {
        CloseHandle(mutex);
    }
}

InstanceMark::InstanceMark(InstanceMark&& other) noexcept : mutex{other.mutex}, others{other.others} {
    other.mutex = nullptr;
}

InstanceMark& InstanceMark::operator=(InstanceMark&& other) noexcept {
    if (this != &other) {
        if (mutex != nullptr) {
            CloseHandle(mutex);
        }
        mutex = other.mutex;
        others = other.others;
        other.mutex = nullptr;
    }
    return *this;
}

StartupResult HandOverStartupTask(const wchar_t* appUserModelId,
                                  const wchar_t* commandLine,
                                  std::uint32_t waitMilliseconds) noexcept {
    StartupResult result;
    const StartupTask task = ReadStartupTask(commandLine);
    result.mark = InstanceMark{appUserModelId};
    result.otherInstanceRunning = result.mark.OthersRunning();
    if (task.kind == StartupTaskKind::malformed) {
        result.action = StartupAction::malformedTask;
        result.fault = task.fault;
        return result;
    }
    if (task.kind == StartupTaskKind::none) {
        return result;
    }
    result.taskNumber = task.taskNumber;
    result.action = StartupAction::runTask;
    if (!result.otherInstanceRunning) {
        return result;
    }
    // Another instance is running, or starting: its receiver may not exist yet.
    const ULONGLONG deadline =
        GetTickCount64() + (waitMilliseconds != 0 ? waitMilliseconds : defaultStartupWaitMilliseconds);
    for (;;) {
        const HandOver handOver = HandToAnInstance(appUserModelId, task.taskNumber);
        if (handOver.process != 0) {
            result.otherProcess = handOver.process;
            result.action = StartupAction::handedOver;
            return result;
        }
        // An instance that declines is closing: the task is this process's to run, at once.
        if (handOver.declined || GetTickCount64() >= deadline) {
            return result;
        }
        Sleep(50);
        // The other instances may have ended meanwhile, leaving only this one's mark.
        result.mark = InstanceMark{};
        const bool anyLeft = AnyInstanceMarked(appUserModelId);
        result.mark = InstanceMark{appUserModelId};
        if (!anyLeft) {
            result.otherInstanceRunning = false;
            return result;
        }
    }
}

} // namespace jumptask
