// A single-instance application, for the tests of second starts: the same program started several
// times, as an application's instances are. Each start calls HandOverStartup; one that is not handed
// over makes a receiver and logs what other starts hand it. Everything goes to FOLDER\TAG.log, a line
// at a time, in UTF-8, for the test to read.
//   jumptask_second_start_helper FOLDER TAG APP-ID BEHAVIOUR MS [ARGUMENT]...
//     logs "startup <outcome> <process>" (HandOverStartup's secondStartOutcome and otherProcess) and ends
//     when handed over; otherwise logs "ready", then for each start handed to it "second
//     <its ARGUMENTs, each followed by |>@<working directory>#<data>", and ends when
//     the event Local\jumptask.test.close.APP-ID.TAG is set, logging "closing" first.
//     BEHAVIOUR: accept; decline (the callback says no, logging "declined" instead of "second");
//     hang (after "ready", MS milliseconds without running its message loop); slowstart (MS
//     milliseconds between the start and the receiver, logging "marked" first); gated (logs "gated" and
//     waits for the event Local\jumptask.test.go.APP-ID.TAG before it starts); slowclose (a list,
//     whose application form takes MS milliseconds to publish when it closes, so that it declines
//     meanwhile); slowaccept (the callback takes MS milliseconds, then says yes); linger (MS milliseconds
//     between "closed" and the end of the process, the instance mark still held).
//     The ARGUMENTs are the start's own; of them, --wait=MS is the start's wait, --data=TEXT its
//     bytes (TEXT in UTF-8), --cd=DIR its working directory.
//   jumptask_second_start_helper FILE
//     as the shell starts it for a file: FOLDER is the program's own, TAG "shell", APP-ID
//     JumpTaskRelay.Test.SecondStart.Shell, accept.
#include "jumptask/owner.h"
#include "stand_ins.h"
#include "tests/support/launch.h"

#include <cwchar>
#include <string>

namespace {

using namespace jumptask;

std::wstring logPath;
DWORD slowClose = 0;
DWORD slowCallback = 0;
bool declines = false;
// Where a start's own arguments begin: after the helper's five, or after the program for a FILE.
constexpr std::size_t helperArguments = 6;

std::string Utf8(const wchar_t* text, int length = -1) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string converted(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, converted.data(), size, nullptr, nullptr);
    if (length < 0 && !converted.empty()) {
        converted.pop_back();
    }
    return converted;
}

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

void SlowCommit(const testing::Recording& recording) {
    for (const testing::RecordedCategory& category : recording.categories) {
        if (category.call == "AddUserTasks" && !category.links.empty() &&
            testing::Narrow(category.links[0].arguments).rfind("--jump-task=", 0) == 0) {
            Sleep(slowClose);
        }
    }
}

void IgnoreTask(std::uint32_t, void*) noexcept {}

bool LogSecondStart(const SecondStart& start, void*) noexcept {
    try {
        std::string line = declines ? "declined " : "second ";
        const std::size_t first = start.arguments.size() == 2 ? 1 : helperArguments;
        for (std::size_t index = first; index < start.arguments.size(); ++index) {
            line += Utf8(start.arguments[index]);
            line += '|';
        }
        line += '@';
        line += Utf8(start.workingDirectory);
        line += '#';
        line.append(reinterpret_cast<const char*>(start.data.data()), start.data.size());
        Log(line);
    } catch (const std::bad_alloc&) {
    }
    Sleep(slowCallback);
    return !declines;
}

const char* OutcomeName(SecondStartOutcome outcome) {
    switch (outcome) {
#define JUMPTASK_OUTCOME_NAME(name, NAME, value, text)                                                                 \
    case SecondStartOutcome::name:                                                                                     \
        return #name;
        JUMPTASK_SECOND_STARTS(JUMPTASK_OUTCOME_NAME)
#undef JUMPTASK_OUTCOME_NAME
    }
    return "?";
}

int Run(const std::wstring& tag,
        const wchar_t* id,
        const std::wstring& behaviour,
        DWORD milliseconds,
        int count,
        wchar_t** arguments,
        int first) {
    StartupOptions options;
    std::string data;
    for (int index = first; index < count; ++index) {
        const std::wstring argument = arguments[index];
        if (argument.rfind(L"--wait=", 0) == 0) {
            options.waitMilliseconds = static_cast<std::uint32_t>(std::wcstoul(argument.c_str() + 7, nullptr, 10));
        } else if (argument.rfind(L"--data=", 0) == 0) {
            data = Utf8(argument.c_str() + 7);
        } else if (argument.rfind(L"--cd=", 0) == 0) {
            SetCurrentDirectoryW(argument.c_str() + 5);
        }
    }
    options.data = data.data();
    options.dataSize = data.size();
    if (behaviour == L"gated") {
        const HANDLE go =
            CreateEventW(nullptr, TRUE, FALSE, (std::wstring{L"Local\\jumptask.test.go."} + id + L"." + tag).c_str());
        Log("gated");
        WaitForSingleObject(go, 30000);
        CloseHandle(go);
    }
    const StartupResult startup = HandOverStartup(id, options);
    Log(std::string{"startup "} + OutcomeName(startup.secondStartOutcome) + " " + std::to_string(startup.otherProcess));
    if (startup.action == StartupAction::handedOver) {
        return 0;
    }
    declines = behaviour == L"decline";
    slowCallback = behaviour == L"slowaccept" ? milliseconds : 0;
    if (behaviour == L"slowstart") {
        Log("marked");
        Sleep(milliseconds);
    }
    slowClose = behaviour == L"slowclose" ? milliseconds : 0;
    const ComApartment apartment;
    testing::ResetStandIns();
    testing::OnCommit(SlowCommit);
    const std::wstring relay = testing::BesideThisProgram(L"jumptask-relay.exe");
    const JumpItem tasks[] = {{.title = L"Task 1", .taskNumber = 1}};
    const JumpList list{.tasks = tasks, .relayPath = relay.c_str()};
    const HANDLE closing =
        CreateEventW(nullptr, TRUE, FALSE, (std::wstring{L"Local\\jumptask.test.close."} + id + L"." + tag).c_str());
    const ShellServices services = testing::StandInServices();
    ReceiverWithServices receiver{{.appUserModelId = id,
                                   .list = slowClose != 0 ? &list : nullptr,
                                   .delivery = Delivery::callback,
                                   .taskCallback = IgnoreTask,
                                   .secondStartCallback = LogSecondStart},
                                  services};
    if (!Succeeded(receiver.Status())) {
        Log(std::string{"failed "} + StepName(receiver.Status().failure.step));
        return 2;
    }
    Log("ready");
    if (behaviour == L"hang") {
        Sleep(milliseconds);
    }
    for (;;) {
        if (MsgWaitForMultipleObjects(1, &closing, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) {
            break;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
    }
    Log("closing");
    static_cast<void>(receiver.Close());
    Log("closed");
    CloseHandle(closing);
    if (behaviour == L"linger") {
        Sleep(milliseconds);
    }
    return 0;
}

} // namespace

int wmain(int count, wchar_t** arguments) {
    if (count == 2) {
        const std::wstring program = testing::ThisProgram();
        const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
        logPath = folder + L"\\shell.log";
        return Run(L"shell", L"JumpTaskRelay.Test.SecondStart.Shell", L"accept", 0, count, arguments, 1);
    }
    if (count < 6) {
        return 2;
    }
    logPath = std::wstring{arguments[1]} + L"\\" + arguments[2] + L".log";
    return Run(arguments[2],
               arguments[3],
               arguments[4],
               std::wcstoul(arguments[5], nullptr, 10),
               count,
               arguments,
               static_cast<int>(helperArguments));
}
