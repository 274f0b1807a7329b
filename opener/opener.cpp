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

// The start's record, as the running instance takes it: argument 0 the application, then `arguments`
// split as the application would split them, and this process's working directory. None without room,
// or for texts longer than a receiver takes.
void DescribeStart(const wchar_t* application, const wchar_t* arguments, OpenerStart& start) noexcept {
    const std::size_t program = LengthOf(application);
    const TextView rest = ViewOf(arguments);
    const PlatformArguments split = SplitPlatformArguments(rest, nullptr);
    const DWORD room = GetCurrentDirectoryW(0, nullptr); // with its U+0000
    const std::size_t argumentUnits = program + 1 + split.units;
    const std::size_t textBytes = (argumentUnits + room) * sizeof(CodeUnit);
    if (room == 0 || textBytes > longestSecondStartText) {
        return;
    }
    auto* header = reinterpret_cast<SecondStartHeader*>(HeapUnits((sizeof(SecondStartHeader) + textBytes) / 2));
    if (header == nullptr) {
        return;
    }
    auto* units = reinterpret_cast<CodeUnit*>(header + 1);
    for (std::size_t at = 0; at <= program; ++at) {
        units[at] = static_cast<CodeUnit>(application[at]); // with its U+0000
    }
    SplitPlatformArguments(rest, units + program + 1);
    const DWORD directory = GetCurrentDirectoryW(room, reinterpret_cast<wchar_t*>(units + argumentUnits));
    if (directory == 0 || directory >= room) {
        return; // it changed meanwhile
    }
    header->version = secondStartVersion;
    header->argumentCount = static_cast<std::uint32_t>(split.count + 1);
    header->argumentBytes = static_cast<std::uint32_t>(argumentUnits * sizeof(CodeUnit));
    header->directoryBytes = directory * sizeof(CodeUnit); // without its U+0000
    header->dataBytes = 0;
    header->process = GetCurrentProcessId();
    start.record = header;
    start.recordBytes = static_cast<DWORD>(sizeof(SecondStartHeader)) + header->argumentBytes + header->directoryBytes;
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
    if (start.appUserModelId != nullptr && start.application != nullptr) {
        // Without room to describe the start, it is not handed over but started: nothing is lost.
        DescribeStart(start.application, arguments, start);
        if (HandOverToInstance(start, openerWaitMilliseconds)) {
            return OpenerStatus::opened;
        }
    }
    const DWORD error =
        start.application != nullptr ? StartApplication(start.application, arguments) : ERROR_NOT_ENOUGH_MEMORY;
    if (error != ERROR_SUCCESS) {
        // Without room even for the application's path, the command line says what did not start.
        ReportNotStarted(start.application != nullptr ? start.application : line, arguments, error);
        return OpenerStatus::notStarted;
    }
    return OpenerStatus::opened;
}

} // namespace

void RunOpener() noexcept {
    ExitProcess(static_cast<UINT>(Open()));
}

} // namespace jumptask
