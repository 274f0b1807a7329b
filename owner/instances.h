#pragma once

// How an application's instances find each other: each receiver's message-only window has the class
// receiverClass and a title made of the AppUserModelID; the instance mark is a mutex of the user's
// session named after it; an instance is a process running this process's executable. Private to the
// owner's library; docs/design.md says why it is so.

#include "jumptask/handles.h"
#include "jumptask/protocol.h"
#include "jumptask/sys/instance_search.h"

#include <windows.h>

#include <cstddef>
#include <string>

namespace jumptask {

// Whether a wide text and a text of the protocol are the same code units, at compile time.
template <std::size_t size> constexpr bool SameUnits(const wchar_t (&wide)[size], const CodeUnit (&units)[size]) {
    for (std::size_t index = 0; index < size; ++index) {
        if (static_cast<CodeUnit>(wide[index]) != units[index]) {
            return false;
        }
    }
    return true;
}

// The receiver window's class (receiverClassName, <jumptask/protocol.h>).
inline constexpr wchar_t receiverClass[] = L"jumptask.receiver";
static_assert(SameUnits(receiverClass, receiverClassName));

// The title of an instance's receiver window, and the name of the instance mark. Two IDs give two
// names: a backslash, which a kernel object's name may not hold past its namespace, is written "_b",
// and an underscore "__".
std::wstring InstanceTitle(const wchar_t* appUserModelId);
std::wstring InstanceMarkName(const wchar_t* appUserModelId);

// The message a closing instance sends another's receiver window: "republish your list". wParam is
// the sender's process id. The answer is 1 when the instance takes the list, 0 when it declines.
UINT RepublishMessage() noexcept;

// A second start's messages (<jumptask/protocol.h>): the record's dwData, and the start's questions
// about its ticket. 0 when registration failed.
UINT SecondStartMessage() noexcept;
UINT SecondStartAskMessage() noexcept;

// Leaves this process's closed sign (closedSignPrefix, <jumptask/protocol.h>): its receiver has closed,
// so that a start waits for it no more. Kept until the process ends; a sign of the name that exists
// already (this process's from an earlier close, or another program's) is left as it is.
void LeaveClosedSign() noexcept;

// Whether two full paths of images name one executable, as the file system compares them: letter case
// aside (the same program started as C:\App\app.exe and c:\app\APP.EXE). An empty path names none.
bool SameExecutablePath(const std::wstring& first, const std::wstring& second) noexcept;

// The receiver windows of the other running instances of this executable with this AppUserModelID,
// one at a time: each call gives the one after `previous` (null: the first), or null after the last
// (NextReceiverWindow, <jumptask/sys/instance_search.h>, with this process's executable).
HWND NextInstanceWindow(const wchar_t* appUserModelId, HWND previous) noexcept;

// The other processes running this executable that were created before this one (by creation time,
// then process id, so that of two processes exactly one counts the other) and have not closed their
// receiver (LeaveClosedSign): the instances a start may wait for. A start never waits for a later one, so two starts
// never wait for each other. `count` is how many there are; the first `held` of them (at most MAXIMUM_WAIT_OBJECTS) are
// open in `processes` for SYNCHRONIZE, to be waited for. Found again by each Find.
//
// With `laterToo`, every other process running this executable, whenever it was created: what a start
// that did not make the instance mark waits for, since the process that made it may have been created
// after it.
class EarlierProcesses {
public:
    EarlierProcesses() noexcept = default;
    explicit EarlierProcesses(bool anyOrder) noexcept : laterToo{anyOrder} {}
    ~EarlierProcesses() { Close(); }
    EarlierProcesses(const EarlierProcesses&) = delete;
    EarlierProcesses& operator=(const EarlierProcesses&) = delete;

    // Looks again. False when the processes could not be listed (count is then 0).
    bool Find() noexcept;
    DWORD Count() const noexcept { return count; }
    // Waits up to `milliseconds` for every one of them to end; true when they all have (or there are
    // none). When some are not held, only waits out the time.
    bool WaitForEnd(DWORD milliseconds) const noexcept;

private:
    bool Look(); // Find's work; may throw std::bad_alloc
    void Close() noexcept;
    UniqueHandle processes[MAXIMUM_WAIT_OBJECTS];
    DWORD held = 0;
    DWORD count = 0;
    bool laterToo = false;
};

} // namespace jumptask
