#include "opener.h"

#include "decode/opener_command.h"
#include "decode/platform_arguments.h"
#include "hand_over.h"
#include "heap_text.h"
#include "jumptask/handles.h"
#include "jumptask/protocol.h"
#include "report.h"

namespace jumptask {
namespace {

TextView ViewOf(const wchar_t* text) noexcept {
    return {reinterpret_cast<const CodeUnit*>(text), LengthOf(text)};
}

// The start as the running instance takes it: argument 0 the application, then `arguments` split as
// the application would split them, and this process's working directory. False without room.
bool DescribeStart(const wchar_t* application, const wchar_t* arguments, OpenerStart& start) noexcept {
    const std::size_t program = LengthOf(application);
    const TextView rest = ViewOf(arguments);
    const PlatformArguments split = SplitPlatformArguments(rest, nullptr);
    CodeUnit* units = HeapUnits(program + 1 + split.units);
    const DWORD room = GetCurrentDirectoryW(0, nullptr);
    CodeUnit* directory = HeapUnits(room);
    if (units == nullptr || directory == nullptr || room == 0) {
        return false;
    }
    for (std::size_t at = 0; at <= program; ++at) {
        units[at] = static_cast<CodeUnit>(application[at]); // with its U+0000
    }
    SplitPlatformArguments(rest, units + program + 1);
    const DWORD length = GetCurrentDirectoryW(room, reinterpret_cast<wchar_t*>(directory));
    if (length == 0 || length >= room) {
        return false; // it changed meanwhile
    }
    start.arguments = units;
    start.argumentCount = split.count + 1;
    start.argumentUnits = program + 1 + split.units;
    start.workingDirectory = directory;
    start.directoryUnits = length;
    return true;
}

// Starts `application` with the command line `"<application>"<arguments>`, in this process's working
// directory and with its start-up information (how the shell asked the window to show, say), and
// passes it the right to come forward. 0, or CreateProcessW's error.
DWORD StartApplication(const wchar_t* application, const wchar_t* arguments) noexcept {
    wchar_t* line = Joined({L"\"", application, L"\"", arguments});
    if (line == nullptr) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    startup.cb = sizeof startup;
    startup.lpReserved = nullptr;
    startup.cbReserved2 = 0;
    startup.lpReserved2 = nullptr;
    // No handles are inherited, so handle values of this process would name nothing, or something
    // else, in the application. A title is the application's own (its path) unless it names the link
    // or the AppUserModelID the shell started the opener for.
    startup.dwFlags &= ~static_cast<DWORD>(STARTF_USESTDHANDLES);
    if ((startup.dwFlags & (STARTF_TITLEISLINKNAME | STARTF_TITLEISAPPID)) == 0) {
        startup.lpTitle = nullptr;
    }
    PROCESS_INFORMATION process{};
    // The application is named, never searched for: the command line's program is only its argument 0.
    if (CreateProcessW(application, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) == FALSE) {
        return GetLastError();
    }
    const UniqueHandle thread{process.hThread};
    const UniqueHandle started{process.hProcess};
    AllowSetForegroundWindow(process.dwProcessId);
    return ERROR_SUCCESS;
}

OpenerStatus Open() noexcept {
    const wchar_t* line = GetCommandLineW();
    const OpenerCommand command = ReadOpenerCommand(ViewOf(line));
    if (command.fault != OpenerCommandFault::none) {
        ReportNotOpenerCommand(line);
        return OpenerStatus::notItsCommand;
    }
    const wchar_t* arguments = line + command.arguments;
    OpenerStart start;
    start.appUserModelId = Terminated(command.appUserModelId);
    start.application = Terminated(command.application);
    if (start.appUserModelId == nullptr || start.application == nullptr) {
        ReportNotStarted(start.application, arguments, ERROR_NOT_ENOUGH_MEMORY);
        return OpenerStatus::notStarted;
    }
    // Without room to describe the start, it is not handed over but started: nothing is lost.
    if (DescribeStart(start.application, arguments, start) && HandOverToInstance(start, openerWaitMilliseconds)) {
        return OpenerStatus::opened;
    }
    const DWORD error = StartApplication(start.application, arguments);
    if (error != ERROR_SUCCESS) {
        ReportNotStarted(start.application, arguments, error);
        return OpenerStatus::notStarted;
    }
    return OpenerStatus::opened;
}

} // namespace

void RunOpener() noexcept {
    ExitProcess(static_cast<UINT>(Open()));
}

} // namespace jumptask
