// The task a start carries, the instance mark, and the hand-over of a start's task to a running
// instance.
#include "jumptask/startup.h"
#include "failure.h"
#include "instances.h"
#include "jumptask/sys/second_start_send.h"
#include "jumptask/sys/send.h"
#include "second_start.h"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

namespace jumptask {
namespace {

// How often a start that waits looks again for the receiver of an instance still starting.
constexpr DWORD lookAgainMilliseconds = 50;
// The least time a send to a receiver waits, however short the start's wait: a send that times out
// leaves its message behind, and the receiver may still take the task that this process then runs.
constexpr DWORD shortestSendMilliseconds = 1000;

TextView ViewOf(const wchar_t* text) noexcept {
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    return {reinterpret_cast<const CodeUnit*>(text), std::wcslen(text)};
}

HRESULT LastError() noexcept {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

bool IsDigit(CodeUnit unit) noexcept {
    return unit >= u'0' && unit <= u'9';
}

bool IsHexadecimalDigit(CodeUnit unit) noexcept {
    return IsDigit(unit) || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
}

bool IsBlank(CodeUnit unit) noexcept {
    return unit == u' ' || unit == u'\t';
}

// Whether `value` is a number in a form other than plain decimal: blanks around it, a sign, or
// hexadecimal with 0x.
bool IsNumberOfAnotherForm(TextView value) noexcept {
    while (!value.empty() && IsBlank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && IsBlank(value.back())) {
        value.remove_suffix(1);
    }
    if (!value.empty() && (value.front() == u'+' || value.front() == u'-')) {
        value.remove_prefix(1);
    }
    bool (*digit)(CodeUnit) noexcept = IsDigit;
    if (value.size() > 2 && value[0] == u'0' && (value[1] == u'x' || value[1] == u'X')) {
        value.remove_prefix(2);
        digit = IsHexadecimalDigit;
    }
    return !value.empty() && std::all_of(value.begin(), value.end(), digit);
}

// What is wrong with `argument`, which begins with "--jump-task" and is not of the form
// ReadStartupArgument reads.
StartupTaskFault FaultOf(TextView argument) noexcept {
    if (!argument.starts_with(startupArgumentPrefix)) {
        return StartupTaskFault::valueForm; // "--jump-task", "--jump-task:7", "--jump-tasks=7"
    }
    const TextView value = argument.substr(startupArgumentPrefix.size());
    if (!value.empty() && std::all_of(value.begin(), value.end(), IsDigit)) {
        // Plain decimal: too large, or with a leading zero.
        return value.size() > 1 && value[0] == u'0' ? StartupTaskFault::valueForm : StartupTaskFault::outOfRange;
    }
    return IsNumberOfAnotherForm(value) ? StartupTaskFault::valueForm : StartupTaskFault::notANumber;
}

struct HandOver {
    DWORD process = 0;     // the instance that took the task, or 0
    bool declined = false; // an instance was asked and declined (it is closing)
};

// Hands `task` to the first other instance's receiver that takes it. Each send gives up at once on a
// hung thread and waits at most `timeout` for any other.
HandOver HandToAnInstance(const wchar_t* appUserModelId, std::uint32_t task, UINT timeout) noexcept {
    HandOver handOver;
    for (HWND window = NextInstanceWindow(appUserModelId, nullptr); window != nullptr;
         window = NextInstanceWindow(appUserModelId, window)) {
        DWORD process = 0;
        // This process was started by a click and may come forward: the running instance may then too.
        if (SendJumpTask(window, JumpTaskMessage(), task, SMTO_BLOCK | SMTO_ABORTIFHUNG, timeout, &process)) {
            handOver.process = process;
            return handOver;
        }
        handOver.declined = true;
    }
    return handOver;
}

bool ValidId(const wchar_t* appUserModelId) noexcept {
    return appUserModelId != nullptr && appUserModelId[0] != L'\0' &&
           std::wcslen(appUserModelId) <= longestAppUserModelId;
}

// Whether an earlier process of this executable runs, when the mark says one may.
bool EarlierInstanceRuns(bool hinted) noexcept {
    EarlierProcesses earlier;
    return hinted && earlier.Find() && earlier.Count() != 0;
}

} // namespace

StartupTask ReadStartupTask(const wchar_t* commandLine) noexcept {
    int count = 0;
    const UniqueLocalMemory<LPWSTR> arguments{
        CommandLineToArgvW(commandLine != nullptr ? commandLine : GetCommandLineW(), &count)};
    StartupTask found;
    if (!arguments) {
        found.failure = Fail(Step::readCommandLine, LastError());
        return found;
    }
    constexpr TextView marker = u"--jump-task";
    // Argument 0 is the program.
    for (int index = 1; index < count; ++index) {
        const TextView argument = ViewOf(arguments.get()[index]);
        if (!argument.starts_with(marker)) {
            continue;
        }
        if (found.kind != StartupTaskKind::none) {
            found = {StartupTaskKind::malformed, 0, StartupTaskFault::severalTasks, {}};
            break;
        }
        if (const std::optional<std::uint32_t> task = ReadStartupArgument(argument)) {
            found.kind = StartupTaskKind::task;
            found.taskNumber = *task;
        } else {
            found.kind = StartupTaskKind::malformed;
            found.fault = FaultOf(argument);
        }
    }
    return found;
}

InstanceMark::InstanceMark(const wchar_t* appUserModelId) noexcept {
    if (!ValidId(appUserModelId)) {
        error = ERROR_INVALID_PARAMETER;
        return;
    }
    try {
        mutex.reset(CreateMutexW(nullptr, FALSE, InstanceMarkName(appUserModelId).c_str()));
    } catch (const std::bad_alloc&) {
        error = ERROR_OUTOFMEMORY; // E_OUTOFMEMORY as an HRESULT. No name, no mark: a hint, so nothing else fails
        return;
    }
    const DWORD made = GetLastError();
    others = mutex && made == ERROR_ALREADY_EXISTS;
    error = mutex ? ERROR_SUCCESS : (made != ERROR_SUCCESS ? made : ERROR_INVALID_FUNCTION);
}

StartupResult HandOverStartupTask(const wchar_t* appUserModelId,
                                  const wchar_t* commandLine,
                                  std::uint32_t waitMilliseconds) noexcept {
    StartupResult result;
    const StartupTask task = ReadStartupTask(commandLine);
    result.failure = task.failure;
    if (task.kind == StartupTaskKind::malformed) {
        result.action = StartupAction::malformedTask;
        result.fault = task.fault;
    } else if (task.kind == StartupTaskKind::task) {
        result.action = StartupAction::runTask;
        result.taskNumber = task.taskNumber;
    }
    if (!ValidId(appUserModelId)) {
        if (Succeeded(result.failure)) {
            result.failure = Fail(Step::handOver, E_INVALIDARG);
        }
        return result;
    }
    result.mark = InstanceMark{appUserModelId};
    if (!result.mark.Held() && Succeeded(result.failure)) {
        result.failure = Fail(Step::markInstance, HRESULT_FROM_WIN32(result.mark.Error()));
    }
    // The mark is a hint: another program may hold an object of its name, a mutex (which says "others")
    // or anything else (no mark at all). Only an earlier process of this executable is an instance to
    // wait for.
    const bool hinted = !result.mark.Held() || result.mark.OthersRunning();
    if (task.kind != StartupTaskKind::task) {
        result.otherInstanceRunning = EarlierInstanceRuns(hinted);
        return result;
    }
    if (!hinted) {
        return result;
    }
    const DWORD wait = waitMilliseconds != 0 ? waitMilliseconds : defaultStartupWaitMilliseconds;
    const ULONGLONG deadline = GetTickCount64() + wait;
    EarlierProcesses earlier;
    for (;;) {
        // A running instance's receiver first: the common case, a click while the application runs.
        const HandOver handOver =
            HandToAnInstance(appUserModelId, task.taskNumber, std::max(wait, shortestSendMilliseconds));
        if (handOver.process != 0) {
            result.otherInstanceRunning = true;
            result.otherProcess = handOver.process;
            result.action = StartupAction::handedOver;
            return result;
        }
        // An instance that declines is closing: the task is this process's to run, at once.
        if (handOver.declined) {
            result.otherInstanceRunning = true;
            return result;
        }
        // Otherwise an instance that is still starting, if any: one that has ended, or a name taken by
        // another program, ends the wait at once.
        result.otherInstanceRunning = earlier.Find() && earlier.Count() != 0;
        if (!result.otherInstanceRunning) {
            return result;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            if (Succeeded(result.failure)) {
                result.failure = Fail(Step::handOver, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
            }
            return result;
        }
        earlier.WaitForEnd(static_cast<DWORD>(std::min<ULONGLONG>(lookAgainMilliseconds, deadline - now)));
    }
}

namespace {

// Hands the record to one receiver window (<jumptask/sys/second_start_send.h>); `process` gets the
// window's process.
SecondStartOutcome
SendSecondStart(HWND window, const std::vector<std::byte>& record, DWORD wait, DWORD& process) noexcept {
    process = 0;
    if (GetWindowThreadProcessId(window, &process) == 0) {
        return SecondStartOutcome::notTried; // gone meanwhile
    }
    const UniqueHandle instance{OpenProcess(SYNCHRONIZE, FALSE, process)};
    const SecondStartAnswer answer =
        HandSecondStartTo(window, instance.get(), record.data(), static_cast<DWORD>(record.size()), wait);
    switch (answer) {
    case SecondStartAnswer::handedOver:
        return SecondStartOutcome::handedOver;
    case SecondStartAnswer::refused:
    case SecondStartAnswer::declined:
        return SecondStartOutcome::declined;
    case SecondStartAnswer::closing:
        return SecondStartOutcome::closing;
    case SecondStartAnswer::notAnswering:
        return SecondStartOutcome::notAnswering;
    case SecondStartAnswer::noWindow:
        break;
    }
    return SecondStartOutcome::notTried;
}

// The record of this start: its command line split, its working directory, the bytes.
std::optional<std::vector<std::byte>> RecordOf(const StartupOptions& options) {
    int count = 0;
    const UniqueLocalMemory<LPWSTR> split{
        CommandLineToArgvW(options.commandLine != nullptr ? options.commandLine : GetCommandLineW(), &count)};
    if (!split) {
        return std::nullopt;
    }
    std::vector<TextView> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        arguments.push_back(ViewOf(split.get()[index]));
    }
    std::wstring directory;
    if (options.workingDirectory != nullptr) {
        directory = options.workingDirectory;
    } else {
        directory.resize(MAX_PATH);
        DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
        if (length >= directory.size()) {
            directory.resize(length);
            length = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
        }
        directory.resize(length < directory.size() ? length : 0);
    }
    std::optional<std::vector<std::byte>> record =
        WriteSecondStartRecord(arguments,
                               ViewOf(directory.c_str()),
                               {static_cast<const std::byte*>(options.data), options.dataSize},
                               GetCurrentProcessId());
    return record;
}

} // namespace

StartupResult HandOverStartup(const wchar_t* appUserModelId, const StartupOptions& options) noexcept {
    const DWORD wait = options.waitMilliseconds != 0 ? options.waitMilliseconds : defaultStartupWaitMilliseconds;
    // A task goes as it always has; so does a start that cannot be read. A malformed task is no task:
    // the start goes over as any other, rather than run as a second instance.
    StartupResult result = HandOverStartupTask(appUserModelId, options.commandLine, wait);
    if ((result.action != StartupAction::run && result.action != StartupAction::malformedTask) ||
        (!Succeeded(result.failure) && result.failure.step != Step::markInstance)) {
        return result;
    }
    if ((options.data == nullptr && options.dataSize != 0) || options.dataSize > longestSecondStartData) {
        result.failure = Fail(Step::handOver, E_INVALIDARG);
        return result;
    }
    std::optional<std::vector<std::byte>> record;
    try {
        record = RecordOf(options);
    } catch (const std::bad_alloc&) {
        result.failure = Fail(Step::handOver, E_OUTOFMEMORY);
        return result;
    }
    if (!record) {
        result.failure = Fail(Step::handOver, E_INVALIDARG);
        return result;
    }
    const bool hinted = !result.mark.Held() || result.mark.OthersRunning();
    result.secondStartOutcome = SecondStartOutcome::noneRunning;
    if (!hinted) {
        return result;
    }
    const ULONGLONG deadline = GetTickCount64() + wait;
    // Another process made the mark: the instance, whether it was created before this one or after (of
    // two quick starts, the later may make the mark first). That one waits for nobody, so two starts
    // never wait for each other.
    EarlierProcesses earlier{true};
    for (;;) {
        SecondStartOutcome answered = SecondStartOutcome::notTried;
        for (HWND window = NextInstanceWindow(appUserModelId, nullptr); window != nullptr;
             window = NextInstanceWindow(appUserModelId, window)) {
            DWORD process = 0;
            const SecondStartOutcome outcome = SendSecondStart(window, *record, wait, process);
            if (outcome == SecondStartOutcome::handedOver) {
                result.action = StartupAction::handedOver;
                result.secondStartOutcome = outcome;
                result.otherInstanceRunning = true;
                result.otherProcess = process;
                return result;
            }
            if (answered == SecondStartOutcome::notTried) {
                answered = outcome;
            }
        }
        // An instance that answered and did not take it: this process runs, at once.
        if (answered != SecondStartOutcome::notTried) {
            result.secondStartOutcome = answered;
            result.otherInstanceRunning = true;
            return result;
        }
        // Otherwise an instance that is still starting, if any.
        result.otherInstanceRunning = earlier.Find() && earlier.Count() != 0;
        if (!result.otherInstanceRunning) {
            result.secondStartOutcome = SecondStartOutcome::noneRunning;
            return result;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            result.secondStartOutcome = SecondStartOutcome::notAnswering;
            if (Succeeded(result.failure)) {
                result.failure = Fail(Step::handOver, HRESULT_FROM_WIN32(ERROR_TIMEOUT));
            }
            return result;
        }
        earlier.WaitForEnd(static_cast<DWORD>(std::min<ULONGLONG>(lookAgainMilliseconds, deadline - now)));
    }
}

} // namespace jumptask
