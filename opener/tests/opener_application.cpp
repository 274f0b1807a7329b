// The application the opener's tests register: a single-instance program that says, in a log beside
// itself, how it was started and what second starts reach it. It takes nothing from its arguments,
// since they are what the tests send through the opener: it reads how to behave from settings.txt
// beside itself, one line "APP-ID BEHAVIOUR MS WAIT-MS":
//   accept   run as the instance, the callback accepts every second start
//   decline  the same, the callback declines
//   hang     the same as accept, but without running its message loop after "ready" until the event
//            Local\jumptask.test.wake.APP-ID is set (MS milliseconds at most); then it takes every
//            message sent or posted to it meanwhile and logs "awake"
//   exit     log the start and end at once, without looking for an instance
// WAIT-MS is its own start's wait (HandOverStartup), 0 for the default. Each line of log.txt:
//   start PROCESS LINE DIRECTORY     the command line and working directory it was started with
//   handed PROCESS                   its start was handed to the running instance; it ends
//   ready PROCESS                    it runs as the instance
//   awake PROCESS                    a hanging instance took what was sent to it while it hung
//   second PROCESS ARGUMENTS DIRECTORY ANSWER   a second start its callback got (accepted or declined)
//   closed PROCESS                   it ends, when the event Local\jumptask.test.close.APP-ID is set
// Texts are written as hexadecimal UTF-16 code units, four digits each, the arguments separated by
// commas, so that any text a test sends comes back whole.
#include "jumptask/owner.h"
#include "tests/support/launch.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace jumptask;

std::wstring folder;
bool declines = false;

std::string Hex(const wchar_t* text, std::size_t length) {
    std::string hex;
    for (std::size_t at = 0; at < length; ++at) {
        char digits[5];
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(text[at]));
        hex += digits;
    }
    return hex;
}

std::string Hex(const std::wstring& text) {
    return Hex(text.data(), text.size());
}

void WriteLine(const std::string& whole) {
    const UniqueFileHandle file{CreateFileW((folder + L"\\log.txt").c_str(),
                                            FILE_APPEND_DATA,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr,
                                            OPEN_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL,
                                            nullptr)};
    DWORD written = 0;
    WriteFile(file.get(), whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
}

// One line of the log from its words, each followed by a space but the last (appended one by one:
// GCC 12 at -O3 takes "text" + std::string for an overlapping copy).
template <typename... Words> void Log(const Words&... words) {
    std::string line;
    ((line.append(words), line.push_back(' ')), ...);
    line.back() = '\n';
    WriteLine(line);
}

std::string Process() {
    return std::to_string(GetCurrentProcessId());
}

std::wstring CurrentDirectory() {
    wchar_t directory[MAX_PATH * 4];
    return {directory, GetCurrentDirectoryW(MAX_PATH * 4, directory)};
}

void IgnoreTask(std::uint32_t, void*) noexcept {}

bool LogSecondStart(const SecondStart& start, void*) noexcept {
    try {
        std::string arguments;
        for (const wchar_t* argument : start.arguments) {
            if (!arguments.empty()) {
                arguments += ',';
            }
            arguments += Hex(argument, std::wcslen(argument));
        }
        Log("second",
            Process(),
            arguments.empty() ? std::string{"-"} : arguments,
            Hex(start.workingDirectory),
            std::string{declines ? "declined" : "accepted"});
    } catch (const std::bad_alloc&) {
    }
    return !declines;
}

} // namespace

int wmain() {
    const std::wstring program = testing::ThisProgram();
    folder = program.substr(0, program.find_last_of(L'\\'));
    wchar_t id[256] = {};
    wchar_t behaviour[32] = {};
    unsigned long milliseconds = 0;
    unsigned long wait = 0;
    FILE* settings = _wfopen((folder + L"\\settings.txt").c_str(), L"r");
    if (settings == nullptr ||
        std::fwscanf(settings, L"%255ls %31ls %lu %lu", id, behaviour, &milliseconds, &wait) != 4) {
        return 3;
    }
    std::fclose(settings);
    const std::wstring line = GetCommandLineW();
    Log("start", Process(), Hex(line), Hex(CurrentDirectory()));
    const std::wstring mode = behaviour;
    if (mode == L"exit") {
        return 0;
    }
    const StartupResult startup = HandOverStartup(id, {.waitMilliseconds = static_cast<std::uint32_t>(wait)});
    if (startup.action == StartupAction::handedOver) {
        Log("handed", Process());
        return 0;
    }
    declines = mode == L"decline";
    const UniqueHandle closing{
        CreateEventW(nullptr, TRUE, FALSE, (std::wstring{L"Local\\jumptask.test.close."} + id).c_str())};
    const JumpTaskReceiver receiver{{.appUserModelId = id,
                                     .delivery = Delivery::callback,
                                     .taskCallback = IgnoreTask,
                                     .secondStartCallback = LogSecondStart}};
    if (!Succeeded(receiver.Status())) {
        Log("failed", Process());
        return 2;
    }
    Log("ready", Process());
    if (mode == L"hang") {
        const UniqueHandle wake{
            CreateEventW(nullptr, TRUE, FALSE, (std::wstring{L"Local\\jumptask.test.wake."} + id).c_str())};
        WaitForSingleObject(wake.get(), milliseconds);
        // Every message sent or posted meanwhile, and every one they post in turn, before the log says so.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
        Log("awake", Process());
    }
    for (;;) {
        const HANDLE closed = closing.get();
        if (MsgWaitForMultipleObjects(1, &closed, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) {
            break;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
    }
    Log("closed", Process());
    return 0;
}
