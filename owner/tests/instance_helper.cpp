// One instance of an application, for the tests of instances that find each other: the same program
// started several times, as an application's instances are. It publishes to the recording stand-ins
// and writes what happens to FOLDER\TAG.log, a line at a time, for the test to read; FOLDER\list.txt
// holds the task's arguments as the last commit of any instance left them.
//   jumptask_instance_helper instance FOLDER TAG APP-ID [SLOW-START-MS [SLOW-CLOSE-MS]]
//     marks the instance, waits SLOW-START-MS (a slow start-up), makes a receiver with a list of one
//     task, and logs "ready <window>", each publication "commit <arguments of the task>", each task
//     "task <number>"; closes when the event Local\jumptask.test.close.APP-ID.TAG is set, taking
//     SLOW-CLOSE-MS over the application form's publication (a slow close: its receiver declines
//     meanwhile), logging "closed handed <process>" or "closed application", and ends.
//     Every SendMessageTimeoutW of its own (the request to republish, when it closes) is logged
//     "send <flags> <time-out>".
//   jumptask_instance_helper idle FOLDER TAG APP-ID DELIVERY
//     makes a receiver without a list that delivers by DELIVERY ("callback" or "queue") and takes
//     nothing: it logs "ready <window>", then runs no message loop and takes from no queue. Each time the
//     event Local\jumptask.test.status.APP-ID.TAG is set it logs "status <step> <waiting tasks> <oldest
//     wait in ms>" (the status's failure step by its name); it ends when the closing event is set.
//   jumptask_instance_helper unready FOLDER TAG APP-ID MS
//     marks the instance, logs "marked", and ends MS later without ever making a receiver (a start-up
//     that fails, or takes long).
//   jumptask_instance_helper start FOLDER TAG APP-ID COMMAND-LINE [WAIT-MS]
//     a start with COMMAND-LINE, waiting up to WAIT-MS (10000 unless given; 0 is passed on): logs each
//     AllowSetForegroundWindow "foreground <process>" and each SendMessageTimeoutW "send <flags>
//     <time-out>" it makes, "failure <step> <error>" when the start's failure names one, then
//     "startup <action> <task>" and "others running|none" (whether it found another instance), and
//     exits with 10 + the action.
#include "jumptask/owner.h"
#include "stand_ins.h"
#include "tests/support/imports.h"
#include "tests/support/launch.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

using namespace jumptask;

std::wstring logPath;
std::wstring listPath; // what the list holds: the arguments of its task, as the last commit left them
DWORD slowClose = 0;   // how long the application form's publication takes

void Log(const std::string& line) {
    const HANDLE file = CreateFileW(logPath.c_str(),
                                    FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr,
                                    OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    const std::string whole = line + "\n";
    DWORD written = 0;
    WriteFile(file, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
    CloseHandle(file);
}

void LogCommit(const testing::Recording& recording) {
    for (const testing::RecordedCategory& category : recording.categories) {
        if (category.call == "AddUserTasks" && !category.links.empty()) {
            const std::string arguments = testing::Narrow(category.links[0].arguments);
            // The one list of all instances: the last commit's is what it holds, as the shell's does.
            // Written before the log line, which the test waits for before it reads the list.
            const HANDLE list = CreateFileW(listPath.c_str(),
                                            GENERIC_WRITE,
                                            FILE_SHARE_READ,
                                            nullptr,
                                            CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL,
                                            nullptr);
            DWORD written = 0;
            WriteFile(list, arguments.data(), static_cast<DWORD>(arguments.size()), &written, nullptr);
            CloseHandle(list);
            Log("commit " + arguments);
            if (arguments.rfind("--jump-task=", 0) == 0) {
                Sleep(slowClose);
            }
        }
    }
}

void LogTask(std::uint32_t task, void*) noexcept {
    Log("task " + std::to_string(task));
}

using SendMessageTimeoutFunction = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);
SendMessageTimeoutFunction platformSend = nullptr;
LRESULT WINAPI
RecordingSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout, PDWORD_PTR result) {
    Log("send " + std::to_string(flags) + " " + std::to_string(timeout));
    return platformSend(window, message, wParam, lParam, flags, timeout, result);
}

std::string WindowText(HWND window) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window)));
    return text;
}

int RunInstance(const wchar_t* tag, const wchar_t* id, DWORD slowStart) {
    const StartupResult startup = HandOverStartupTask(id, L"helper.exe");
    Sleep(slowStart);
    const ComApartment apartment;
    testing::ResetStandIns();
    testing::OnCommit(LogCommit);
    const std::wstring relay = testing::BesideThisProgram(L"jumptask-relay.exe");
    const JumpItem tasks[] = {{.title = L"Task 1", .taskNumber = 1}};
    const JumpList list{.tasks = tasks, .relayPath = relay.c_str()};
    const HANDLE closing =
        CreateEventW(nullptr, TRUE, FALSE, (std::wstring{L"Local\\jumptask.test.close."} + id + L"." + tag).c_str());
    const ShellServices services = testing::StandInServices();
    platformSend = testing::ReplaceImport("user32.dll", "SendMessageTimeoutW", &RecordingSend);
    ReceiverWithServices receiver{
        {.appUserModelId = id, .list = &list, .delivery = Delivery::callback, .taskCallback = LogTask}, services};
    if (!Succeeded(receiver.Status())) {
        Log(std::string{"failed "} + StepName(receiver.Status().failure.step));
        return 2;
    }
    Log("ready " + WindowText(receiver.Window()));

    for (;;) {
        if (MsgWaitForMultipleObjects(1, &closing, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) {
            break;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
    }
    const CloseResult closed = receiver.Close();
    Log(closed.handOver == ListHandOver::toAnotherInstance ? "closed handed " + std::to_string(closed.otherProcess)
        : closed.handOver == ListHandOver::applicationForm ? "closed application"
                                                           : "closed other");
    CloseHandle(closing);
    return 0;
}

int RunIdle(const wchar_t* tag, const wchar_t* id, Delivery delivery) {
    ReceiverOptions options{.appUserModelId = id, .delivery = delivery};
    if (delivery == Delivery::callback) {
        options.taskCallback = LogTask;
    }
    const JumpTaskReceiver receiver{options};
    if (!Succeeded(receiver.Status())) {
        Log(std::string{"failed "} + StepName(receiver.Status().failure.step));
        return 2;
    }
    const std::wstring suffix = std::wstring{id} + L"." + tag;
    const HANDLE events[] = {
        CreateEventW(nullptr, TRUE, FALSE, (L"Local\\jumptask.test.close." + suffix).c_str()),
        CreateEventW(nullptr, FALSE, FALSE, (L"Local\\jumptask.test.status." + suffix).c_str()),
    };
    Log("ready " + WindowText(receiver.Window()));
    // No message loop, no take: whatever the receiver takes waits.
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        const ReceiverStatus status = receiver.Status();
        Log(std::string{"status "} + StepName(status.failure.step) + " " + std::to_string(status.waitingTasks) + " " +
            std::to_string(status.oldestWaitMilliseconds));
    }
    for (const HANDLE event : events) {
        CloseHandle(event);
    }
    return 0;
}

int RunUnready(const wchar_t* id, DWORD milliseconds) {
    const StartupResult startup = HandOverStartupTask(id, L"helper.exe");
    Log(startup.mark.Held() ? "marked" : "not marked");
    Sleep(milliseconds);
    return 0;
}

using AllowSetForegroundFunction = BOOL(WINAPI*)(DWORD);
AllowSetForegroundFunction platformAllow = nullptr;
BOOL WINAPI RecordingAllow(DWORD process) {
    Log("foreground " + std::to_string(process));
    return platformAllow(process);
}

int RunStart(const wchar_t* id, const wchar_t* commandLine, DWORD wait) {
    platformAllow = testing::ReplaceImport("user32.dll", "AllowSetForegroundWindow", &RecordingAllow);
    platformSend = testing::ReplaceImport("user32.dll", "SendMessageTimeoutW", &RecordingSend);
    if (platformAllow == nullptr || platformSend == nullptr) {
        Log("imports not found");
        return 3;
    }
    const StartupResult startup = HandOverStartupTask(id, commandLine, wait);
    const char* names[] = {"run", "runTask", "handedOver", "malformedTask"};
    if (!Succeeded(startup)) {
        char error[16];
        std::snprintf(error, sizeof error, "%08lX", static_cast<unsigned long>(startup.failure.error));
        Log(std::string{"failure "} + StepName(startup.failure.step) + " " + error);
    }
    Log(std::string{"startup "} + names[static_cast<int>(startup.action)] + " " + std::to_string(startup.taskNumber));
    Log(std::string{"others "} + (startup.otherInstanceRunning ? "running" : "none"));
    return 10 + static_cast<int>(startup.action);
}

} // namespace

int wmain(int count, wchar_t** arguments) {
    if (count < 5) {
        return 2;
    }
    logPath = std::wstring{arguments[2]} + L"\\" + arguments[3] + L".log";
    listPath = std::wstring{arguments[2]} + L"\\list.txt";
    if (std::wcscmp(arguments[1], L"instance") == 0) {
        slowClose = count > 6 ? std::wcstoul(arguments[6], nullptr, 10) : 0;
        return RunInstance(arguments[3], arguments[4], count > 5 ? std::wcstoul(arguments[5], nullptr, 10) : 0);
    }
    if (std::wcscmp(arguments[1], L"idle") == 0 && count == 6 &&
        (std::wcscmp(arguments[5], L"callback") == 0 || std::wcscmp(arguments[5], L"queue") == 0)) {
        return RunIdle(arguments[3],
                       arguments[4],
                       std::wcscmp(arguments[5], L"callback") == 0 ? Delivery::callback : Delivery::queue);
    }
    if (std::wcscmp(arguments[1], L"unready") == 0 && count == 6) {
        return RunUnready(arguments[4], std::wcstoul(arguments[5], nullptr, 10));
    }
    if (std::wcscmp(arguments[1], L"start") == 0 && (count == 6 || count == 7)) {
        return RunStart(arguments[4], arguments[5], count == 7 ? std::wcstoul(arguments[6], nullptr, 10) : 10000);
    }
    return 2;
}
