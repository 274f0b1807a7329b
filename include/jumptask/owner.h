#pragma once

// The owning application's half of the relay: the argument of a Jump List task that starts the
// relay, and, on Windows, the relay's message in the window procedure, the window's message filter
// and the Jump List's Tasks category. Every function is noexcept; failure is a value.
//
// This header defines no macro and includes <windows.h> as the includer has configured it
// (WIN32_LEAN_AND_MEAN, NOMINMAX and the like stay the includer's choice).

#include "jumptask/protocol.h"
#include "jumptask/text.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#ifdef _WIN32
#include <windows.h>

#include <span>

// The shell's interfaces PublishJumpTasks works with, for its seams; <shobjidl.h> and <propsys.h>
// declare them whole.
struct ICustomDestinationList;
struct IObjectCollection;
struct IPropertyStore;
struct IShellLinkW;
#endif

namespace jumptask {

// The jump-task argument text, "-JMPTASK:<task>$<window>", U+0000-terminated. It fits in a fixed
// record: the marker, ten decimal digits, the separator, eight hexadecimal digits and the U+0000.
struct JumpTaskArgument {
    CodeUnit units[32] = {};
    std::size_t length = 0;
};

TextView View(const JumpTaskArgument& argument) noexcept;

// The argument that makes the relay deliver `taskNumber` to the window whose handle is
// `windowHandle`: the task in decimal, the handle's low 32 bits (TargetWindowOf) in upper-case
// hexadecimal. Nothing for the task number 4294967295, which the relay never delivers, and for a
// handle whose low 32 bits are 0, which names no window.
std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, std::uint64_t windowHandle) noexcept;

#ifdef _WIN32

// The number of the registered message "OLBA.JMPTASK", which the relay sends as WM_COPYDATA's wParam.
// Registered on first use; the same number for every call in the process, 0 if registration failed.
UINT JumpTaskMessage() noexcept;

// The argument for a Jump List task that starts the relay to deliver `taskNumber` to `window`.
std::optional<JumpTaskArgument> FormatJumpTaskArgument(std::uint32_t taskNumber, HWND window) noexcept;

// The argument text as the shell's wide-character functions take it (IShellLinkW::SetArguments).
const wchar_t* WideText(const JumpTaskArgument& argument) noexcept;

// For a window procedure: the task number when the message is the relay's WM_COPYDATA (wParam the
// relay message number, a record with no data block and a dwData within 32 bits), otherwise nothing,
// so that every other WM_COPYDATA is passed on untouched. The no-task sentinel 4294967295, which the
// relay never sends, gives nothing too.
std::optional<std::uint32_t> ReadJumpTask(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// What became of a call to the platform: `succeeded`, or the error (GetLastError) it failed with.
struct PlatformResult {
    bool succeeded = false;
    DWORD error = ERROR_SUCCESS;
};

// For an elevated (administrator) application: lets WM_COPYDATA through `window`'s message filter, so
// that the relay, which runs at the user's normal integrity level, can reach it. Without this the
// platform drops the relay's message without a word. Harmless when the application is not elevated.
PlatformResult AllowJumpTaskMessages(HWND window) noexcept;

// One entry of the Jump List's Tasks category.
struct JumpTask {
    const wchar_t* title = nullptr;       // what the list shows; required but for a separator
    const wchar_t* description = nullptr; // the tooltip; none when null
    const wchar_t* iconPath = nullptr;    // default: the application's executable
    int iconIndex = 0;
    std::uint32_t taskNumber = 0;                  // what the relay hands to the window
    const wchar_t* applicationArguments = nullptr; // what the application is started with while it is
                                                   // closed, such as L"--task 7"; required for that
    bool separator = false;                        // a line between tasks; the rest is ignored
};

// What the tasks start.
enum class JumpTaskTarget {
    // The relay, which hands each task's number to the window: publish these once the window exists.
    relay,
    // The application itself, with each task's applicationArguments: publish these as the application
    // shuts down, so that a task clicked while it is closed starts it with that task.
    application,
};

struct JumpList {
    std::span<const JumpTask> tasks;
    JumpTaskTarget target = JumpTaskTarget::relay;
    HWND window = nullptr;                    // the relay's target window (JumpTaskTarget::relay)
    const wchar_t* appUserModelId = nullptr;  // set with SetAppID before BeginList; none: the process's own
    const wchar_t* relayPath = nullptr;       // default: jumptask-relay.exe beside the application's executable
    const wchar_t* applicationPath = nullptr; // default: the application's executable
};

// Where PublishJumpTasks gets the shell's objects; a null member means the system's own. Tests put
// stand-ins here.
struct JumpListServices {
    HRESULT (*createList)(ICustomDestinationList** list) noexcept = nullptr;        // CLSID_DestinationList
    HRESULT (*createCollection)(IObjectCollection** collection) noexcept = nullptr; // CLSID_EnumerableObjectCollection
    HRESULT (*openProperties)(IShellLinkW* link, IPropertyStore** properties) noexcept = nullptr; // the link's own
};

// The steps of PublishJumpTasks, in their order; the tasks' steps are taken for each task in turn.
enum class JumpListStep {
    none, // nothing failed: the list is published
    locateApplication,
    locateRelay,
    createList,
    setAppId,
    beginList,
    createCollection,
    formatArgument, // the task's argument: a relay task needs a window, an application task its arguments
    createLink,
    setPath,
    setArguments,
    setDescription,
    setIcon,
    openProperties,
    setTitle,
    setSeparator,
    commitProperties,
    addToCollection,
    addUserTasks,
    commitList,
};

// The step that failed and its HRESULT, and for a task's step the task's index in JumpList::tasks.
struct JumpListResult {
    JumpListStep failedStep = JumpListStep::none;
    HRESULT error = S_OK;
    std::size_t task = 0;
    bool Published() const noexcept { return failedStep == JumpListStep::none; }
};

// Replaces the application's Tasks category with `list.tasks`, each a shell link (IShellLinkW) with
// its title (PKEY_Title), description and icon; relay tasks get FormatJumpTaskArgument's argument.
// SetAppID comes before BeginList, CommitList last; a failure after BeginList calls AbortList, so
// that nothing half-built is committed. The caller initialises COM on the calling thread
// (CoInitializeEx, apartment-threaded as the shell's objects expect); this function does not.
JumpListResult PublishJumpTasks(const JumpList& list, const JumpListServices& services = {}) noexcept;

// The step's name for a log ("BeginList", "SetArguments", ...).
const char* JumpListStepName(JumpListStep step) noexcept;

#endif

} // namespace jumptask
