#pragma once

// What the relay and the owning application must agree on, and nothing else. Platform-free: the
// relay, the owner's helpers, the decoding and the explainer all take these from here.

#include "jumptask/enumerations.h"
#include "jumptask/text.h"

#include <cstddef>
#include <cstdint>

namespace jumptask {

// The name of the registered window message. Both sides ask the platform for its number
// (RegisterWindowMessageW), and every program that registers the same name gets the same number;
// the relay sends that number as WM_COPYDATA's wParam.
inline constexpr CodeUnit relayMessageName[] = u"OLBA.JMPTASK";

// The jump-task argument: the marker (any letter case), the task number, the separator, and the
// window handle in hexadecimal, as in "-JMPTASK:7$1A4".
inline constexpr TextView jumpTaskMarker = u"-JMPTASK:";
inline constexpr CodeUnit jumpTaskSeparator = u'$';

// The task number the relay never delivers: it also stands for "no number" when the task number text
// is rejected, so a task with this number cannot be told from a broken argument.
inline constexpr std::uint32_t noTaskSentinel = 0xFFFF'FFFFu;

// How long the relay's one send waits for the receiving window's thread.
inline constexpr std::uint32_t relayTimeoutMilliseconds = 20000;

// The window the relay sends to: the low 32 bits of the handle value in the argument. A 32-bit
// program can pass no more, and a window handle's high half carries nothing on 64-bit Windows either.
constexpr std::uint32_t TargetWindowOf(std::int64_t handleValue) noexcept {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(handleValue));
}

// The window values the platform gives a meaning of their own, by their low 32 bits, in one table:
// HWND_BROADCAST (0xFFFF) sends to every top-level window, and so does HWND_TOPMOST (0xFFFFFFFF, -1)
// under Wine; HWND_NOTOPMOST (-2), HWND_MESSAGE (-3) and HWND_BOTTOM (1) name no window. The relay
// passes each on like any other handle; the owner's helpers never write one into an argument.
struct PseudoWindow {
    const char* name;
    std::uint32_t window;
    bool broadcasts;
};
inline constexpr PseudoWindow pseudoWindows[] = {
    {"HWND_BROADCAST", 0xFFFFu, true},
    {"HWND_TOPMOST", 0xFFFF'FFFFu, true},
    {"HWND_NOTOPMOST", 0xFFFF'FFFEu, false},
    {"HWND_MESSAGE", 0xFFFF'FFFDu, false},
    {"HWND_BOTTOM", 1u, false},
};

// The table's entry for `window`; null for a window value with no meaning of its own.
constexpr const PseudoWindow* FindPseudoWindow(std::uint32_t window) noexcept {
    for (const PseudoWindow& pseudo : pseudoWindows) {
        if (pseudo.window == window) {
            return &pseudo;
        }
    }
    return nullptr;
}
constexpr bool IsPseudoWindow(std::uint32_t window) noexcept {
    return FindPseudoWindow(window) != nullptr;
}
constexpr bool IsBroadcastWindow(std::uint32_t window) noexcept {
    const PseudoWindow* pseudo = FindPseudoWindow(window);
    return pseudo != nullptr && pseudo->broadcasts;
}

// The longest command line the platform passes to a program, in UTF-16 code units without the
// terminating U+0000 (CreateProcessW's limit): no argument the relay reads can be longer.
inline constexpr std::size_t longestCommandLine = 32767;

// The platform documents an AppUserModelID of at most 128 characters.
inline constexpr std::size_t longestAppUserModelId = 128;

// What a receiver window of the owner's library answers besides the relay's message: the registered
// message of this name, sent with one of the questions below as wParam and 0 as lParam. The answer is
// the message's result; a window that is no such receiver answers 0 to every question (the version
// tells the two apart). Any program may ask: the answers hold nothing but counts.
inline constexpr CodeUnit receiverQueryMessageName[] = u"jumptask.receiver.query";
enum class ReceiverQuery : std::uint32_t {
    version = 0,                // 1: the receiver answers these questions
    waitingTasks = 1,           // how many items it has taken and the application has not yet taken from it
    oldestWaitMilliseconds = 2, // how long the oldest of them has waited, 0 when none waits
    delivery = 3,               // how the application takes them: a Delivery below
};
inline constexpr std::uint32_t receiverQueryVersion = 1;

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),
// How the application takes what its receiver holds (<jumptask/enumerations.h>): callback (on its own
// thread, from that thread's message loop) or queue (any one thread takes, waiting or not). The
// receiver's answer to ReceiverQuery::delivery; 0 from a window that does not say.
enum class Delivery : std::uint32_t { JUMPTASK_DELIVERIES(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

// How long a taken item may wait for the application before the receiver says that the application
// has stopped taking (its status, and its answers to the explainer): by callback, its thread has not
// run its message loop (or a callback runs that long); by queue, nothing has taken from it.
inline constexpr std::uint32_t stalledApplicationMilliseconds = 5000;

// A second start of the application hands its command line to the running instance's receiver window,
// and then asks that window, and only that window, for the instance's answer: every answer the start
// acts on is the result of a message it sent itself, so no other program can make one up.
// docs/protocol.md has the whole exchange.
//
// The record: a WM_COPYDATA with dwData the registered number of secondStartMessageName, wParam the
// GetTickCount() value past which the start no longer waits for the send's answer (a receiver whose
// thread gets the record later refuses it, so that a start that gave up on the send cannot also be
// taken over), and data a SecondStartHeader followed, packed, by the arguments (each followed by its
// U+0000), the working directory (no U+0000) and the application's bytes; cbData is exactly the
// header's size and the three lengths in bytes.
inline constexpr CodeUnit secondStartMessageName[] = u"jumptask.second-start";
inline constexpr std::uint32_t secondStartVersion = 2;
// The most bytes of the application's own a start hands over, and the most bytes of text (arguments
// and working directory together: a command line and a path, with room for the U+0000s).
inline constexpr std::uint32_t longestSecondStartData = 64 * 1024;
inline constexpr std::uint32_t longestSecondStartText = 2 * (longestCommandLine + 1) * 2;
// A receiver refuses a record that reaches its thread less than this long before the record's
// answer-by time: the answer could then come after the start stopped waiting for it.
inline constexpr std::uint32_t secondStartLeastAnswerMilliseconds = 200;

struct SecondStartHeader {
    std::uint32_t version = secondStartVersion; // a receiver refuses any other
    std::uint32_t argumentCount = 0;            // the U+0000s in the arguments, at least 1 (the program)
    std::uint32_t argumentBytes = 0;            // even
    std::uint32_t directoryBytes = 0;           // even
    std::uint32_t dataBytes = 0;                // at most longestSecondStartData
    std::uint32_t process = 0;                  // the start's process id, as the start says
};
static_assert(sizeof(SecondStartHeader) == 24);

// The receiver window's answer to the record: refused (malformed, too late, too many waiting, or the
// instance takes no second starts: run), closing (the instance is closing: run), or any other value,
// the record's ticket: a number naming the record in this receiver, never 0 or 1, never given to two
// records it remembers at once.
inline constexpr std::uint32_t secondStartRefused = 0;
inline constexpr std::uint32_t secondStartClosing = 1;

// The start asks the same window with the registered message of this name: wParam the ticket, lParam
// one of SecondStartQuestion; the result is the ticket's SecondStartState after the question.
inline constexpr CodeUnit secondStartAskMessageName[] = u"jumptask.second-start.ask";
enum class SecondStartQuestion : std::uint32_t {
    ask = 0,      // how is it doing
    withdraw = 1, // the start gives up: skip the record unless the application has it already
};
// Where a ticket is. Claim and withdraw are decided under one lock: a record is claimed (the
// application has it) only while queued, and withdrawn only while queued.
enum class SecondStartState : std::uint32_t {
    unknown = 0,   // no such ticket (never given, or its answer forgotten); also any window's default answer
    queued = 1,    // waits for the application to take it
    claimed = 2,   // the application has the command line and has not answered yet
    accepted = 3,  // taken over: the start ends
    declined = 4,  // the application said no, or closed before taking it: the start runs by itself
    withdrawn = 5, // the start gave up before the application took it: it runs by itself
    closing = 6,   // the instance closed before the application took it: the start runs by itself
};

// The names a start finds a running instance by: each instance's receiver is a message-only window of
// this class, titled the prefix and the AppUserModelID.
inline constexpr CodeUnit receiverClassName[] = u"jumptask.receiver";
inline constexpr CodeUnit instanceTitlePrefix[] = u"jumptask.instance.";
// A receiver that closes makes an event of this name followed by its process id in decimal, and keeps it
// until its process ends: a start does not wait for an instance that may still be starting when that
// process has closed its receiver, and a start whose receiver window is gone knows that it closed.
inline constexpr CodeUnit closedSignPrefix[] = u"Local\\jumptask.closed.";

// The opener, jumptask-opener.exe: a file type's open command that hands the file to the application's
// running instance as a second start, or starts the application when none takes it. Its command line,
// as RegisterFileType writes it and the opener reads it, is fixed up to the marker:
//   "<opener>" --app-id "<AppUserModelID>" --application "<application>" -- "%1"
// Those five arguments are read by position and by the relay's own splitting (a quote groups, nothing
// escapes); what follows the marker is the application's own, passed on unread, so that nothing the
// shell substitutes there can change which program starts or which instance is asked.
inline constexpr CodeUnit openerProgramName[] = u"jumptask-opener.exe";
inline constexpr TextView openerAppIdOption = u"--app-id";
inline constexpr TextView openerApplicationOption = u"--application";
inline constexpr TextView openerArgumentsMarker = u"--";
// The only application path the opener takes: a full path the platform does not resolve against the
// current directory or drive (which the shell sets, to the folder of the file, say): a drive letter, a
// colon and a backslash, or two backslashes (a share, or the \\?\ form).
constexpr bool IsFullPath(TextView path) noexcept {
    if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
        return true;
    }
    const bool letter =
        path.size() >= 3 && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
    return letter && path[1] == u':' && path[2] == u'\\';
}
// How long the opener waits for the running instance (or one still starting) to take the start before
// it starts the application itself: as long as a receiver lets a task wait before it calls the
// application's thread stalled.
inline constexpr std::uint32_t openerWaitMilliseconds = stalledApplicationMilliseconds;

} // namespace jumptask
