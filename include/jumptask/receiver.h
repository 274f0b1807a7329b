#pragma once

// The application's whole Jump List life in one object: the window the list names, tasks received
// without keeping the relay waiting, the list published while the application runs and handed on when
// it closes. A start of the application, its task and the instance mark are in <jumptask/startup.h>.
// Windows only. Every function is noexcept; failure is a value (<jumptask/result.h>).

#include "jumptask/enumerations.h"
#include "jumptask/jump_list.h"
#include "jumptask/message.h"
#include "jumptask/result.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace jumptask {

// What the application does with a task. It runs on the thread that created the receiver, from that
// thread's message loop, one task at a time, in the order the tasks arrived. `context` is the
// receiver's, handed on untouched; it must stay usable until the receiver is destroyed (closing runs
// the tasks taken before it).
using TaskCallback = void (*)(std::uint32_t taskNumber, void* context) noexcept;

// How long closing waits for another instance to answer, when ReceiverOptions says 0.
inline constexpr std::uint32_t defaultHandOverMilliseconds = 5000;
// The most tasks the receiver holds for the application at once: past it, it declines the relay's
// message (answers 0; the relay then ends as for a window that does not answer), rather than grow
// without limit under a flood. Also the most callbacks closing runs.
inline constexpr std::size_t maximumWaitingTasks = 4096;

// How long closing, and the end of the session, wait for a publication in progress (a slow shell's
// commit): past it, closing goes on without it (CloseResult::published then fails at
// waitForPublication with HRESULT_FROM_WIN32(ERROR_TIMEOUT), and publishes no application form).
inline constexpr std::uint32_t publicationWaitMilliseconds = 10000;

// An item of a published list that the user removed, as the application described it.
struct RemovedItem {
    JumpItemPlace place;          // in the list that was published (Update's, which may be an older one)
    std::uint32_t taskNumber = 0; // the item's
    std::wstring filePath = {};   // a file item's path; empty for a link
    friend bool operator==(const RemovedItem&, const RemovedItem&) = default;
};

// One publication of the list, as the publishing thread made it.
struct Publication {
    JumpListForm form = JumpListForm::relay;
    // What was published (slots), what was left out and why (leftOutCategories), or the failure; and
    // every item of this list the user removed (removedItems: left out, as they will be each time).
    JumpListResult result;
    // Of those, the ones no publication reported before (since the last successful one): what the
    // application should drop from its own model now.
    std::vector<RemovedItem> removedSinceLast;
};

// The notice of a publication: on the thread that created the receiver, from its message loop, in
// order with the tasks (after the tasks taken before the publication ended), like a task's callback.
using PublicationCallback = void (*)(const Publication& publication, void* context) noexcept;

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),
// What the receiver hands the application in the order of arrival, besides publication notices: a
// task, or another start's command line.
enum class ReceivedKind : std::uint32_t { JUMPTASK_RECEIVED_KINDS(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

// Another start of the application, handed over by HandOverStartup (<jumptask/startup.h>): its
// arguments as CommandLineToArgvW split them, argument 0 the program as it was started; its working
// directory; the bytes it passed (none: empty); the process it says it is (another program could say
// any number), which ends once the callback said yes.
// The texts and bytes are the receiver's, valid while the callback runs.
struct SecondStart {
    std::span<const wchar_t* const> arguments;
    const wchar_t* workingDirectory = L"";
    std::span<const std::byte> data;
    DWORD process = 0;
};
// What the application does with another start. It runs as a task's callback does: on the thread that
// created the receiver, from its message loop, in the order of arrival with the tasks. True takes the
// start over; false declines it, and the new process then runs as an instance of its own. A start that
// gave up waiting before its turn came, or one queued when the receiver closes, runs by itself and never
// reaches the callback. A callback that takes longer than the start's wait keeps the start: it ends as
// handed over.
using SecondStartCallback = bool (*)(const SecondStart& start, void* context) noexcept;
// The most second starts the receiver holds at once (within maximumWaitingTasks): past it, it refuses
// them, and each such start runs as an instance of its own.
inline constexpr std::size_t maximumWaitingSecondStarts = 64;

struct ReceiverOptions {
    // Required: the application's AppUserModelID, at most 128 characters. It names the Jump List
    // (SetAppID) and the application's instances, which find each other by it.
    const wchar_t* appUserModelId = nullptr;
    // The list to publish, copied whole: the caller's texts may go once the receiver exists. None
    // (null): the receiver publishes nothing, and receives all the same.
    const JumpList* list = nullptr;
    // Required: what runs for each task.
    TaskCallback callback = nullptr;
    void* context = nullptr;
    // How long closing waits for another instance to answer, in milliseconds; 0: the default,
    // defaultHandOverMilliseconds. (0 means the default in every wait of this library.)
    std::uint32_t handOverMilliseconds = 0;
    // Optional: the notice of each publication but the one at closing (whose result CloseResult
    // gives), with `context`. A notice that finds maximumWaitingTasks waiting is dropped
    // (LastPublication() still says).
    PublicationCallback published = nullptr;
    // What runs for each start handed over by another process of the application (with `context`).
    // None (null): the receiver refuses every such start, which then runs as an instance of its own.
    SecondStartCallback secondStart = nullptr;
};

// How a receiver is doing.
struct [[nodiscard]] ReceiverStatus {
    // None while it receives and hands each task on in time. Otherwise why not, the first that holds
    // of: a failure to start, a step of its own (checkOptions, alreadyInProcess, createSessionWindow,
    // startThread) or, when the list's description was refused, that refusal whole (its step,
    // category, item and path); wrongThread (RPC_E_WRONG_THREAD) once Close() was called on another
    // thread than the one that made it; windowLost (HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE))
    // when one of its windows, or its own thread, is gone before it closed (the thread that made it
    // ended, a window of that thread destroyed by that thread, the receiver's thread terminated):
    // relays then find no window or are told no; applicationStalled (HRESULT_FROM_WIN32(ERROR_TIMEOUT))
    // while a taken task has waited stalledApplicationMilliseconds (<jumptask/protocol.h>) or more
    // for the creating thread: that thread runs no message loop, or a callback runs that long.
    Failure failure;
    // The last publication of the list's relay form: none when it was published or there is nothing
    // to publish (or none has ended yet: publications run on the publishing thread), otherwise its
    // failure whole (a relay that is not there: checkRelayPath, with the path checked).
    Failure publication;
    // What waits for the application: the tasks taken and not yet handed to it, with the second starts
    // and publication notices queued among them (one queue, one bound: maximumWaitingTasks), and how long
    // the oldest has waited.
    std::uint32_t waitingTasks = 0;
    std::uint32_t oldestWaitMilliseconds = 0;
};

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),
// What closing did with the list.
enum class ListHandOver : std::uint32_t { JUMPTASK_HAND_OVERS(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

struct [[nodiscard]] CloseResult {
    ListHandOver handOver = ListHandOver::notClosed;
    DWORD otherProcess = 0;   // the instance that took the list (toAnotherInstance)
    JumpListResult published; // the application form's publication (applicationForm)
};

struct ShellServices; // <jumptask/sys/shell.h>
struct ReceiverState; // the receiver's inner workings, shared with its threads

// The receiver. Made on the application's thread (the one that runs its message loop): every member
// function is for that thread.
//
// - It owns a message-only window, Window(), on a thread of its own that runs nothing of the
//   application's: the window the list's relay items name. That thread answers each relay at once,
//   queues the task (at most maximumWaitingTasks), and hands it to the creating thread through a
//   posted message to a hidden top-level window there, so that no relay ever waits for the
//   application, however long a callback takes. A task it cannot hand on (that window gone, the
//   thread's message queue full) it declines: a task said yes to reaches the callback.
// - The callback runs when the creating thread's message loop (any framework's) dispatches that
//   message, one task per message, so that the application's own messages run between two tasks. On
//   a thread that never pumps messages the tasks wait in the queue (Status() says so after
//   stalledApplicationMilliseconds). Callbacks do not nest: a callback that runs a message loop of
//   its own (a modal dialog) gets the next task only once it returns. The relay passed the right to
//   come forward to this process, so a callback may call SetForegroundWindow on the application's
//   window.
// - Its windows let through their message filters (so that an elevated application gets them) the
//   relay's WM_COPYDATA (AllowJumpTaskMessages), another instance's request to republish, and the
//   explainer's question (receiverQueryMessageName, <jumptask/protocol.h>), which the message-only
//   window answers with counts. Any program of the user may send these, and any other message:
//   WM_CLOSE, WM_DESTROY, a WM_QUIT posted to its thread, a WM_COPYDATA of any size end nothing; only
//   the receiver destroys its windows and ends its thread.
// - Every publication runs on a publishing thread of the receiver's, in a single-threaded apartment of
//   that thread's own: never on the creating thread, never on the thread whose window answers the
//   relays (which answers at once while a commit takes its time). Made with a list, the receiver asks
//   that thread for the list's relay form for Window() and returns; Update gives it a new list at any
//   time. Orders coalesce: a publication in progress finishes, then only the latest list waiting is
//   published, in the form last asked for (the relay form; the application form while the session
//   ends). LastPublication() and Status().publication say what the last relay form's publication gave;
//   the notice (ReceiverOptions::published) tells the application of each.
// - When it closes (Close() or destruction), it drops what waits and waits for a publication in
//   progress, up to publicationWaitMilliseconds; it then asks another running instance of the same
//   executable (same AppUserModelID, same path) to republish its own list for its own receiver, and
//   publishes the application form of the latest list only when none takes it (on the closing thread,
//   whose CloseResult gives its result). A receiver with no list, or one that is closing, declines
//   such requests, so two instances closing at once both publish the application form.
// - The end of the session reaches the hidden top-level window (not a message-only one): ending
//   (WM_ENDSESSION with TRUE) it has the application form published, waiting for it up to
//   publicationWaitMilliseconds, so that the list works once the session is gone, and goes on
//   receiving, declining other instances' requests meanwhile; cancelled (FALSE) it has the relay form
//   published again. Tasks taken after the process is ended are lost with it.
// - Closing declines tasks from its first moment and runs those taken before it: Close() and the
//   destructor, outside a callback, run them (up to maximumWaitingTasks callbacks) before they
//   return, after the hand-over (up to handOverMilliseconds for each other instance). Inside a
//   callback they run right after that callback returns: after Close(), one per message as before,
//   from the message loop; after the destructor, at once, before the message loop goes on, so the
//   callback and its context must stay usable until then.
// - On another thread: Close() does nothing but mark the misuse (handOver notClosed; Status() then
//   fails with wrongThread). The destructor hands the closing to the creating thread through the
//   hidden window, which closes and frees the receiver, running its tasks, the next time that thread
//   runs its message loop (and not before: until then it still receives). When it cannot (that
//   thread's window is gone or its queue full), the receiver is left as it is, never freed, since its
//   windows point at it: it goes on receiving, and the process keeps its one receiver.
// - One receiver per process: a second one fails with alreadyInProcess.
// Never copied or moved: its threads hold its address.
class JumpTaskReceiver {
public:
    explicit JumpTaskReceiver(const ReceiverOptions& options) noexcept;
    ~JumpTaskReceiver();
    JumpTaskReceiver(const JumpTaskReceiver&) = delete;
    JumpTaskReceiver& operator=(const JumpTaskReceiver&) = delete;

    ReceiverStatus Status() const noexcept;
    // The window the list names; null when the receiver did not start.
    HWND Window() const noexcept;
    // The last publication of the relay form (none made: success, no slots). Publications run on the
    // publishing thread: right after creation or Update, this is still the one before.
    JumpListResult LastPublication() const noexcept;
    // Gives the receiver a new list, checked and copied whole as at creation (the receiver's
    // AppUserModelID names it), and returns at once: the publishing thread publishes it (see above),
    // and the application form at closing is this list. Failure: the list's refusal whole (its step,
    // category, item and path), as at creation, and nothing changes; wrongThread (RPC_E_WRONG_THREAD)
    // on another thread than the creating one; checkOptions with HRESULT_FROM_WIN32(ERROR_INVALID_STATE) once closing
    // began; the receiver's own failure when it did not start.
    Failure Update(const JumpList& list) noexcept;
    // Waits up to `milliseconds` (0: publicationWaitMilliseconds) until no publication waits or runs,
    // running nothing of the application's (no callback, no notice); true when so. For a program
    // that wants LastPublication() of the list it just gave, and for tests.
    bool WaitForPublications(std::uint32_t milliseconds = 0) const noexcept;
    // Declines tasks from now on, hands the list on (see above), stops receiving (from now on a relay
    // finds no window) and runs the tasks taken before (see above). Closing again gives the first
    // close's result. On another thread: nothing (notClosed).
    CloseResult Close() noexcept;

protected:
    // The seam for tests and embedders (<jumptask/sys/shell.h>: ReceiverWithServices).
    JumpTaskReceiver(const ReceiverOptions& options, const ShellServices& services) noexcept;

private:
    friend struct ReceiverSecondStarts; // the queue receiver's (owner/)
    std::unique_ptr<ReceiverState> state;
};

} // namespace jumptask
