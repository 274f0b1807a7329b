#pragma once

// The application's whole Jump List life in one object: the window the list names, tasks received
// without keeping the relay waiting, the list published while the application runs and handed on when
// it closes, and what arrives handed to the application the way it chose: by callbacks on its own
// thread, or in a queue that any one thread takes from. A start of the application, its task and the
// instance mark are in <jumptask/startup.h>. Windows only. Every function is noexcept; failure is a
// value (<jumptask/result.h>).

#include "jumptask/enumerations.h"
#include "jumptask/jump_list.h"
#include "jumptask/message.h"
#include "jumptask/protocol.h"
#include "jumptask/publication.h"
#include "jumptask/result.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace jumptask {

// How long closing waits for another instance to answer, when ReceiverOptions says 0.
inline constexpr std::uint32_t defaultHandOverMilliseconds = 5000;
// The most items the receiver holds for the application at once, whichever way it delivers (tasks,
// second starts and publication notices, in one queue): past it, it declines the relay's message
// (answers 0; the relay then ends as for a window that does not answer), rather than grow without
// limit under a flood. Also the most callbacks closing runs.
inline constexpr std::size_t maximumWaitingTasks = 4096;
// The most second starts among them (each holds up to about 192 KiB): past it, a start is declined and
// runs as an instance of its own. So a receiver that nobody takes from holds at most about 12 MiB of
// second starts, whichever way it delivers.
inline constexpr std::size_t maximumWaitingSecondStarts = 64;

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),
// What the receiver hands the application in the order of arrival: a task, another start's command
// line, a publication's notice.
enum class ReceivedKind : std::uint32_t { JUMPTASK_RECEIVED_KINDS(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

// Another start of the application, handed over by HandOverStartup (<jumptask/startup.h>): its
// arguments as CommandLineToArgvW split them, argument 0 the program as it was started; its working
// directory; the bytes it passed (none: empty); the process it says it is (another program could say
// any number), which ends once the start is taken over. The texts and bytes are the receiver's, valid
// while the callback runs.
struct SecondStart {
    std::span<const wchar_t* const> arguments;
    const wchar_t* workingDirectory = L"";
    std::span<const std::byte> data;
    DWORD process = 0;
};

// What the application does with a task, by callback: on the thread that created the receiver, from
// that thread's message loop, one at a time, in the order of arrival. `context` is the receiver's,
// handed on untouched; it must stay usable until the receiver is destroyed (closing runs the tasks
// taken before it).
using TaskCallback = void (*)(std::uint32_t taskNumber, void* context) noexcept;
// The notice of a publication, by callback: as a task's callback runs, in order with the tasks (after
// the tasks taken before the publication ended).
using PublicationCallback = void (*)(const Publication& publication, void* context) noexcept;
// What the application does with another start, by callback: as a task's callback runs. True takes the
// start over; false declines it, and the new process then runs as an instance of its own. A start that
// gave up waiting before its turn came, or one queued when the receiver closes, runs by itself and never
// reaches the callback (nor a take). A callback that takes longer than the start's wait keeps the
// start: it ends as handed over.
using SecondStartCallback = bool (*)(const SecondStart& start, void* context) noexcept;

struct ReceiverOptions {
    // Required: the application's AppUserModelID, at most 128 characters. It names the Jump List
    // (SetAppID) and the application's instances, which find each other by it.
    const wchar_t* appUserModelId = nullptr;
    // The list to publish, copied whole: the caller's texts may go once the receiver exists. None
    // (null): the receiver publishes nothing, and receives all the same.
    const JumpList* list = nullptr;
    // Required: how the application takes what arrives (Delivery, <jumptask/protocol.h>).
    // - callback: taskCallback runs for each task on the thread that makes the receiver, which must run
    //   a message loop; publicationCallback (optional) for each publication but the one at closing
    //   (whose result CloseResult gives); secondStartCallback (optional; none: every second start is
    //   declined) for each second start, and decides. The queue* fields must be false.
    // - queue: the items wait in the receiver's queue for Wait, Take or Event(), from any one thread;
    //   the thread that makes the receiver need run no message loop. queueSecondStarts: second starts
    //   wait there too, and are taken over as a take hands them out (declined while the queue is full
    //   or closing, and when false, so that each runs as an instance of its own); queuePublications:
    //   so do the publications' notices. The callbacks must be null.
    Delivery delivery{};
    TaskCallback taskCallback = nullptr;
    PublicationCallback publicationCallback = nullptr;
    SecondStartCallback secondStartCallback = nullptr;
    void* context = nullptr; // handed to the callbacks, untouched
    bool queueSecondStarts = false;
    bool queuePublications = false;
    // How long closing waits for another instance to answer, in milliseconds; 0: the default,
    // defaultHandOverMilliseconds. (0 means the default in every wait of this library.)
    std::uint32_t handOverMilliseconds = 0;
};

// A second start as the queue hands it out (SecondStart, copied whole): the application's now.
struct ReceivedSecondStart {
    std::vector<std::wstring> arguments; // argument 0 the program as it was started
    std::wstring workingDirectory;
    std::vector<std::byte> data;
    DWORD process = 0;
};

// An item the queue hands out: its kind, and that kind's field.
struct Received {
    ReceivedKind kind = ReceivedKind::task;
    std::uint32_t taskNumber = 0;    // a task's
    ReceivedSecondStart secondStart; // a second start's
    Publication publication;         // a publication's notice
};

// How a take went.
enum class TakeResult : std::uint32_t {
    received,    // the oldest item, removed from the queue
    noneWaiting, // nothing came within the time given (at once, for Take)
    closed,      // closed, and every item it had was taken: nothing more will come
    notQueued,   // the receiver delivers by callback, or did not start: it has no queue to take from
};

// Wait's time-out that never ends: until an item comes or the receiver closes. What 0 means too.
inline constexpr std::uint32_t waitForever = INFINITE;

// How a receiver is doing.
struct [[nodiscard]] ReceiverStatus {
    // None while it receives, hands each item on in time and its list is up. Otherwise why not, the
    // first that holds of:
    // - a failure to start: a step of its own (checkOptions, alreadyInProcess, createSessionWindow,
    //   startThread) or, when the list's description was refused, that refusal whole (its step,
    //   category, item and path);
    // - wrongThread (RPC_E_WRONG_THREAD), by callback, once Close() was called on another thread than
    //   the one that made it;
    // - windowLost (HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE)) when one of its windows, or its own
    //   thread, is gone before it closed (by callback, the thread that made it ended, or destroyed the
    //   receiver's window there; the receiver's thread terminated): relays then find no window or are
    //   told no;
    // - applicationStalled (by callback) or queueStalled (by queue), HRESULT_FROM_WIN32(ERROR_TIMEOUT),
    //   while the oldest item has waited stalledApplicationMilliseconds (<jumptask/protocol.h>) or more:
    //   the creating thread runs no message loop (or a callback runs that long), or nothing takes from
    //   the queue;
    // - the last publication of the list's relay form, when it failed (`publication`): the list does
    //   not work (a relay that is not there: checkRelayPath, with the path checked), although the
    //   receiver receives.
    Failure failure;
    // The last publication of the list's relay form: none when it was published or there is nothing
    // to publish (or none has ended yet: publications run on the publishing thread), otherwise its
    // failure whole, whatever `failure` says.
    Failure publication;
    // What waits for the application: the tasks, second starts and publication notices taken and not
    // yet handed to it (one queue, one bound: maximumWaitingTasks), and how long the oldest has waited.
    std::uint32_t waitingTasks = 0;
    std::uint32_t oldestWaitMilliseconds = 0;
};

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),
// What closing did with the list.
enum class ListHandOver : std::uint32_t { JUMPTASK_HAND_OVERS(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

struct [[nodiscard]] CloseResult {
    ListHandOver handOver = ListHandOver::notClosed;
    DWORD otherProcess = 0; // the instance that took the list (toAnotherInstance)
    // The application form's publication: applicationForm when it succeeded; applicationFormFailed
    // with its failure (waitForPublication when a publication in progress outlasted closing's bound).
    JumpListResult published;
};

struct ReceiverSeams; // <jumptask/sys/receiver.h>
struct ReceiverState; // the receiver's inner workings, shared with its threads

// The receiver. One per process: a second one fails with alreadyInProcess.
//
// - It owns a message-only window, Window(), on a thread of its own that runs nothing of the
//   application's: the window the list's relay items name. That thread answers each relay at once and
//   queues the task (at most maximumWaitingTasks items wait), so that no relay ever waits for the
//   application, however long it takes. It owns a hidden top-level window too, which hears of the end
//   of the session. Its loop dispatches only what its own windows get, and no timer procedure: a
//   WM_TIMER naming a procedure, or a message posted to the thread itself, runs nothing.
// - Delivery::callback: the queue is handed to the creating thread through a posted message to a
//   hidden message-only window there, and a callback runs when that thread's message loop (any
//   framework's) dispatches it, one item per message, so that the application's own messages run
//   between two items. On a thread that never pumps messages the items wait (Status() says so after
//   stalledApplicationMilliseconds). Callbacks do not nest: a callback that runs a message loop of its
//   own (a modal dialog) gets the next item only once it returns. An item that cannot be handed on
//   (that window gone, the thread's message queue full) is declined: a task said yes to reaches the
//   callback. Every member function is for the creating thread.
// - Delivery::queue: Wait, Take and Event() hand the items out, in the order of arrival, to one thread
//   at a time (two at once are served, in no stated order). Every member function may be called from
//   any thread; the destructor once no other call of this receiver runs.
// - The relay passed the right to come forward to this process, so the application may call
//   SetForegroundWindow on its window when it handles a task, from whichever thread.
// - Its windows let through their message filters (so that an elevated application gets them) the
//   relay's WM_COPYDATA (AllowJumpTaskMessages), another instance's request to republish, and the
//   explainer's question (receiverQueryMessageName, <jumptask/protocol.h>), which the message-only
//   window answers with counts and the delivery. Any program of the user may send these, and any
//   other message: WM_CLOSE, WM_DESTROY, a WM_QUIT posted to its thread, a WM_COPYDATA of any size end
//   nothing; only the receiver destroys its windows and ends its thread.
// - Every publication runs on a publishing thread of the receiver's, in a single-threaded apartment of
//   that thread's own: never on the creating thread, never on the thread whose window answers the
//   relays. Made with a list, the receiver asks that thread for the list's relay form for Window() and
//   returns; Update gives it a new list at any time. Orders coalesce: a publication in progress
//   finishes, then only the latest list waiting is published, in the form last asked for (the relay
//   form; the application form while the session ends). LastPublication() and Status().publication
//   say what the last relay form's publication gave; the notice (publicationCallback, or the queue)
//   tells the application of each.
// - When it closes (Close() or destruction), it declines tasks from that moment, drops the
//   publications that wait and waits for one in progress, up to publicationWaitMilliseconds; it then
//   asks another running instance of the same executable (same AppUserModelID, same path) to republish
//   its own list for its own receiver, and publishes the application form of the latest list only when
//   none takes it (on the closing thread, whose CloseResult gives its result). A receiver with no list,
//   or one that is closing, declines such requests, so two instances closing at once both publish the
//   application form.
// - The end of the session: ending (WM_ENDSESSION with TRUE) it has the application form published,
//   waiting for it up to publicationWaitMilliseconds, so that the list works once the session is gone,
//   and goes on receiving, declining other instances' requests meanwhile; cancelled (FALSE) it has the
//   relay form published again. Tasks taken after the process is ended are lost with it.
// - What closing does with the items taken before it. By callback: Close() and the destructor,
//   outside a callback, run them (up to maximumWaitingTasks callbacks) before they return, after the
//   hand-over (up to handOverMilliseconds for each other instance); inside a callback they run right
//   after that callback returns: after Close(), one per message as before, from the message loop;
//   after the destructor, at once, before the message loop goes on, so the callbacks and their context
//   must stay usable until then. By queue: they stay in the queue, and the takes give them, then
//   `closed`; the destructor drops what nobody took (a second start then runs by itself).
// - By callback, on another thread: Close() does nothing but mark the misuse (handOver notClosed;
//   Status() then fails with wrongThread). The destructor hands the closing to the creating thread
//   through its hidden window, which closes and frees the receiver, running its items, the next time
//   that thread runs its message loop (and not before: until then it still receives). When it cannot
//   (that thread's window is gone or its queue full), the receiver is left as it is, never freed, since
//   its windows point at it: it goes on receiving, and the process keeps its one receiver.
// Never copied or moved: its threads hold its address.
class JumpTaskReceiver {
public:
    explicit JumpTaskReceiver(const ReceiverOptions& options) noexcept;
    ~JumpTaskReceiver();
    JumpTaskReceiver(const JumpTaskReceiver&) = delete;
    JumpTaskReceiver& operator=(const JumpTaskReceiver&) = delete;

    ReceiverStatus Status() const noexcept;
    // The window the list names; null when the receiver did not start (Status() says why).
    HWND Window() const noexcept;
    // The last publication of the relay form (none made: success, no slots). Publications run on the
    // publishing thread: right after creation or Update, this is still the one before.
    JumpListResult LastPublication() const noexcept;
    // Gives the receiver a new list, checked and copied whole as at creation (the receiver's
    // AppUserModelID names it), and returns at once: the publishing thread publishes it (see above),
    // and the application form at closing is this list. Failure: the list's refusal whole (its step,
    // category, item and path), as at creation, and nothing changes; by callback, wrongThread
    // (RPC_E_WRONG_THREAD) on another thread than the creating one; checkOptions with
    // HRESULT_FROM_WIN32(ERROR_INVALID_STATE) once closing began; the receiver's own failure when it
    // did not start.
    Failure Update(const JumpList& list) noexcept;
    // Waits up to `milliseconds` (0: publicationWaitMilliseconds) until no publication waits or runs,
    // running nothing of the application's (no callback); true when so. For a program that wants
    // LastPublication() of the list it just gave, and for tests.
    bool WaitForPublications(std::uint32_t milliseconds = 0) const noexcept;
    // Declines tasks from now on, hands the list on (see above), stops receiving (from now on a relay
    // finds no window) and, by callback, runs the items taken before (see above). Closing again gives
    // the first close's result. By callback on another thread: nothing (notClosed).
    CloseResult Close() noexcept;

    // Delivery::queue. The oldest item, waiting up to `milliseconds` for one (0 and waitForever: until
    // one comes or the receiver closes; Take does not wait). A second start is taken over from its
    // process as it is handed out (one that gave up meanwhile is passed over). notQueued by callback.
    // Close on another thread wakes a wait in progress, which then gives the items left, then closed.
    TakeResult Wait(std::uint32_t milliseconds, Received& item) noexcept;
    // The same without waiting.
    TakeResult Take(Received& item) noexcept;
    // A manual-reset event, signalled while an item waits, and from the close on (a take then gives the
    // items left, then `closed`); otherwise reset. The receiver owns it: never close it. Null by
    // callback, and when the receiver did not start.
    HANDLE Event() const noexcept;

protected:
    // The seam for tests and embedders (<jumptask/sys/receiver.h>: ReceiverWithServices).
    JumpTaskReceiver(const ReceiverOptions& options, const ReceiverSeams& seams) noexcept;

private:
    std::unique_ptr<ReceiverState> state;
};

} // namespace jumptask
