/*
 * Turns a finished Explanation into text twice over: as one JSON object for programs and as
 * labelled lines for a person. It decides nothing about what the relay does. It reads the verdict,
 * the optional parts and the window check it is given and puts words to them, and both forms take
 * the window's finding from the same FindingOf. The functions share no state, but they lean on the
 * Explanation being consistent: the marker, the verdict and the finding tell which optional parts
 * are set, and those are then dereferenced without another check. A new verdict or finding
 * therefore needs its words here, and its optional parts filled in before the report is made.
 */
#include "report.h"

#include "jumptask/protocol.h"
#include "text_encoding.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace jumptask {
namespace {

// One string grown piece by piece. (Chains of operator+ on temporaries make GCC 12 warn, wrongly, of
// overlapping copies at -O2 and above.)
template <typename... Pieces> std::string Join(const Pieces&... pieces) {
    // The fold appends the pieces from left to right, so the arguments stand in output order. A
    // piece must be something std::string::append takes alone, which is why integers go through
    // Number first.
    std::string out;
    (out.append(pieces), ...);
    return out;
}

// Decimal, with a minus sign for a negative value of a signed type.
template <typename Integer> std::string Number(Integer value) {
    return std::to_string(value);
}

// "0x" and the digits, at least `width` of them.
std::string Hexadecimal(std::uint64_t value, int width) {
    // A 64-bit value has at most 16 digits; with "0x" and the closing NUL that is 19 characters,
    // so the buffer holds any value for widths up to 21.
    char digits[24];
    // The star takes `width` from the arguments and pads with zeros: 0x1A2B with width 8 gives
    // 0x00001A2B. The cast makes the argument the type that llX expects on every platform.
    std::snprintf(digits, sizeof digits, "0x%0*llX", width, static_cast<unsigned long long>(value));
    return digits;
}

// Eight digits are all a 32-bit value can have, so windows print at one length: 0 reads
// 0x00000000, the spelling SendsLine also writes out.
std::string Window(std::uint32_t window) {
    return Hexadecimal(window, 8);
}

std::string Quoted(TextView text) {
    return Join("'", Visible(text), "'");
}

// JSON fields of one conversion: text, value and error position, or nulls.
std::string JsonConversion(std::string_view name,
                           const std::optional<TextView>& text,
                           const std::optional<Int64Conversion>& conversion) {
    // All three keys are written even when there is nothing to tell, so a reader finds the same
    // keys in every report. With the name "task" they are task_text, task_value and task_error.
    if (!text || !conversion) {
        return Join("\"", name, "_text\":null,\"", name, "_value\":null,\"", name, "_error\":null");
    }
    // Only the text comes from the argument and needs JsonString's quoting; `name` is a literal of
    // the caller's and goes in as it stands. An error position of 0 means that the conversion did
    // not stop early.
    return Join("\"",
                name,
                "_text\":",
                JsonString(*text),
                ",\"",
                name,
                "_value\":",
                Number(conversion->value),
                ",\"",
                name,
                "_error\":",
                Number(conversion->errorPosition));
}

// The relay's time-out in whole seconds, as people read it.
std::string RelaySeconds() {
    // The division drops any part of a second: 5500 ms would read as 5 seconds.
    return Join(Number(relayTimeoutMilliseconds / 1000), " seconds");
}

// One wording for TaskLine and VerdictLine, so that the two lines of a report agree.
std::string NoTask() {
    return Join("the task number ", Number(noTaskSentinel), " means no task");
}

// Call it only when the marker was found: the task text is dereferenced at once. The conversion
// must be set for a text that is not empty, and the task number for one that converted to its end.
std::string TaskLine(const Explanation& explanation) {
    const TextView text = *explanation.taskText;
    if (text.empty()) {
        // A handle text exists only where a '$' was found, so its presence tells which end the
        // empty number text has.
        return explanation.handleText ? "none: nothing stands between -JMPTASK: and '$'"
                                      : "none: nothing follows -JMPTASK:";
    }
    // Tested before the value is used: for a text that stopped early, the report gives the
    // position and no number.
    if (explanation.task->errorPosition != 0) {
        return Join(Quoted(text), " stops at character ", Number(explanation.task->errorPosition));
    }
    std::string line = Join(Quoted(text), " is ", Number(explanation.task->value));
    // The comparison is made in 64 bits, so it differs when the number does not survive the cut to
    // 32 bits. For example, 4294967301 is 2^32 + 5 and prints "is 4294967301, low 32 bits 5".
    if (static_cast<std::int64_t>(*explanation.taskNumber) != explanation.task->value) {
        line.append(", low 32 bits ").append(Number(*explanation.taskNumber));
    }
    // Tests the cut number, not the converted one, so a large number whose low 32 bits are the
    // sentinel gets both remarks.
    if (*explanation.taskNumber == noTaskSentinel) {
        line.append(": ").append(NoTask());
    }
    return line;
}

// The cases run from no text, through a text that stops early and a zero, to a usable value. The
// conversion must be set whenever the handle text is.
std::string HandleLine(const Explanation& explanation) {
    if (!explanation.handleText) {
        return "none: no '$' follows the task number";
    }
    const std::string text = Quoted(*explanation.handleText);
    if (explanation.handle->errorPosition != 0) {
        return Join(text, " stops at character ", Number(explanation.handle->errorPosition));
    }
    // Kept signed, as converted; the cast below shows the same 64 bits unsigned. A value of -1
    // reads "0xFFFFFFFFFFFFFFFF (signed -1)".
    const std::int64_t value = explanation.handle->value;
    // This tests the whole 64-bit value. The window that TargetWindowOf makes of it is another
    // matter, and SendsLine has its own words for a target window of 0.
    if (value == 0) {
        return Join(text, " is 0: no window");
    }
    // The value as the relay uses it (unsigned, in hexadecimal), and as it was converted (signed).
    std::string line = Join(text,
                            " is ",
                            Hexadecimal(static_cast<std::uint64_t>(value), 1),
                            " (signed ",
                            Number(value),
                            "), the window ",
                            Window(TargetWindowOf(value)));
    if (IsBroadcastWindow(TargetWindowOf(value))) {
        line.append(": a broadcast to every top-level window");
    }
    return line;
}

// The pseudo-handle a window value is, by name; empty for any other.
std::string_view PseudoWindowName(std::uint32_t window) {
    const PseudoWindow* pseudo = FindPseudoWindow(window);
    return pseudo != nullptr ? pseudo->name : std::string_view{};
}

// The platform's own broadcast: the first pseudo-handle that broadcasts; the others are taken as it.
const PseudoWindow& Broadcast() {
    // The order of the table counts here: the first row that broadcasts gives the name under which
    // the others are reported.
    for (const PseudoWindow& pseudo : pseudoWindows) {
        if (pseudo.broadcasts) {
            return pseudo;
        }
    }
    // Reached only if no row broadcasts; the function returns a reference and must name some row,
    // so the table may not be empty.
    return pseudoWindows[0];
}

// Only for the three verdicts under which the relay sends, since the request is dereferenced
// unchecked. Verdict::delivers takes the default branch.
std::string SendsLine(const Explanation& explanation) {
    const JumpTaskRequest& request = *explanation.request;
    const std::uint32_t window = TargetWindowOf(request.windowHandle);
    const std::string task = Number(request.taskNumber);
    switch (explanation.verdict) {
    case Verdict::sendsToNoWindow:
        // The window 0 gets a sentence of its own; the sentence after it needs a name from
        // PseudoWindowName, which is empty for a window not in the table.
        if (window == 0) {
            return Join(
                "the relay sends task ", task, " to the window 0x00000000, which names no window: the send fails");
        }
        return Join("the relay sends task ",
                    task,
                    " to ",
                    Window(window),
                    ", which is ",
                    PseudoWindowName(window),
                    " and names no window: the send fails");
    // The wording depends on the value: the platform's own broadcast handle "is" that name, while
    // another value that broadcasts "is taken as" it.
    case Verdict::broadcasts:
        return Join("the relay sends task ",
                    task,
                    " to every top-level window, each with up to ",
                    RelaySeconds(),
                    " to answer: ",
                    Window(window),
                    window == Broadcast().window ? " is " : " is taken as ",
                    Broadcast().name);
    default:
        return Join("the relay sends task ", task, " to the window ", Window(window));
    }
}

// A verdict alone does not always give the reason, so the cases for a missing task number or
// window handle look at the texts and conversions again, in the same order as TaskLine and
// HandleLine.
std::string VerdictLine(const Explanation& explanation) {
    switch (explanation.verdict) {
    case Verdict::delivers:
    case Verdict::broadcasts:
    case Verdict::sendsToNoWindow:
        return SendsLine(explanation);
    case Verdict::noMarker:
        return "nothing is sent: argument 1 does not begin with -JMPTASK:";
    case Verdict::noTaskNumber:
        // The empty text comes first, because the tests after it dereference the conversion.
        if (explanation.taskText->empty()) {
            return "nothing is sent: the task number text is empty";
        }
        if (explanation.task->errorPosition != 0) {
            return Join("nothing is sent: the task number text ",
                        Quoted(*explanation.taskText),
                        " stops at character ",
                        Number(explanation.task->errorPosition));
        }
        // Compares the full 64-bit value, so this sentence is for a text that spells the sentinel
        // itself.
        if (explanation.task->value == std::int64_t{noTaskSentinel}) {
            return Join("nothing is sent: ", NoTask());
        }
        // What is left is a number that becomes the sentinel only when cut to 32 bits, such as the
        // sentinel plus 4294967296. The sentence names the low bits because the text alone would
        // not explain the verdict.
        return Join("nothing is sent: ",
                    Quoted(*explanation.taskText),
                    " has the low 32 bits ",
                    Number(noTaskSentinel),
                    ", and ",
                    NoTask());
    case Verdict::noWindowHandle:
        if (!explanation.handleText) {
            return "nothing is sent: no '$' and window handle follow the task number";
        }
        if (explanation.handle->errorPosition != 0) {
            return Join("nothing is sent: the window handle text ",
                        Quoted(*explanation.handleText),
                        " stops at character ",
                        Number(explanation.handle->errorPosition));
        }
        // With a handle text present and converted to its end, a value of 0 is the remaining
        // reason for this verdict.
        return "nothing is sent: the window handle is 0";
    case Verdict::cannotReachRelay:
        return Join("it cannot reach the relay: the argument holds U+0000 at character ",
                    Number(explanation.firstNul),
                    ", and no command line can carry one (the relay's command line ends at its first U+0000)");
    }
    // The switch has no default, so a compiler that checks switches over enums can point out a
    // verdict without a case; such a verdict would end here with an empty line.
    return "";
}

// The level's name; for people, also the level itself when it lies between two names.
std::string IntegrityName(std::uint32_t level) {
    return IntegrityLevelOf(level).name;
}
std::string ReadableIntegrity(std::uint32_t level) {
    // When the named level is 0x2000 and the process has 0x2010, the hexadecimal level follows the
    // name in brackets; an exact match prints the name alone.
    const IntegrityLevel named = IntegrityLevelOf(level);
    return named.level == level ? std::string{named.name} : Join(named.name, " (", Hexadecimal(level, 4), ")");
}

// Both reports use these words, so changing one also changes the JSON value of window_kind. A
// value without a case of its own reads as top-level.
std::string_view KindName(WindowKind kind) {
    switch (kind) {
    case WindowKind::messageOnly:
        return "message-only";
    case WindowKind::child:
        return "child";
    case WindowKind::topLevel:
        break;
    }
    return "top-level";
}

// These are the values of window_finding in the JSON report. JsonWindow asks for one only when the
// window was looked at, and writes null otherwise.
std::string_view FindingName(WindowFinding finding) {
    switch (finding) {
    case WindowFinding::noSuchWindow:
        return "no such window";
    case WindowFinding::hung:
        return "hung";
    case WindowFinding::stalledApplication:
        return "stalled application";
    case WindowFinding::elevated:
        return "elevated";
    case WindowFinding::reachable:
        return "reachable";
    case WindowFinding::notLooked:
        break;
    }
    return "";
}

std::string Tasks(std::uint32_t count) {
    return Join(Number(count), count == 1 ? " task" : " tasks");
}

// The stalled case dereferences the two receiver counts unchecked, so FindingOf may give that
// finding only when both are set.
std::string FindingText(const WindowCheck& check) {
    switch (FindingOf(check)) {
    case WindowFinding::noSuchWindow:
        return "no such window: the application that published this task is not running (a stale Jump List, for "
               "instance after a crash); its next start publishes the list anew";
    case WindowFinding::hung:
        // Two different waits are named: the explainer's own, which has just run out, and the
        // relay's, which has its own constant.
        return Join("the window is hung: its thread did not answer within ",
                    Number(windowAnswerMilliseconds),
                    " ms; the relay waits up to ",
                    RelaySeconds(),
                    " for it, then gives up");
    case WindowFinding::stalledApplication:
        // With queue delivery the application has to take the tasks itself, so the queue is what
        // stands still. With callback delivery, or when the receiver does not say, the text speaks
        // of the message loop. Both give whole seconds: 7900 ms reads as 7 s.
        if (check.delivery == Delivery::queue) {
            return Join("nothing has taken from the receiver's queue for ",
                        Number(*check.oldestWaitMilliseconds / 1000),
                        " s: ",
                        Tasks(*check.waitingTasks),
                        *check.waitingTasks == 1 ? " waits" : " wait",
                        " in it, and this one would wait with them");
        }
        return Join("the application's thread has not run its message loop for ",
                    Number(*check.oldestWaitMilliseconds / 1000),
                    " s: ",
                    Tasks(*check.waitingTasks),
                    " the receiver took ",
                    *check.waitingTasks == 1 ? "waits" : "wait",
                    " for it, and this one would wait with them");
    case WindowFinding::elevated:
        // InspectWindow reads integrity levels but not the window's message filter, so the
        // sentence has to leave the exception open.
        return "the window is elevated: its process runs above this explainer's integrity level, and the platform "
               "drops the relay's message unless the window lets WM_COPYDATA through its message filter "
               "(ChangeWindowMessageFilterEx; AllowJumpTaskMessages and the receiver object do)";
    case WindowFinding::reachable:
        // "The program above" is the one in the "window now" line, so WindowLines must print that
        // line before the finding.
        return "the relay reaches this window: the program above gets the task (the argument does not say which "
               "program published it)";
    case WindowFinding::notLooked:
        break;
    }
    return "";
}

// The levels are compared as numbers, not by name, so two levels that share a name can still read
// as above or below each other. An unknown level on either side ends the comparison before it is
// made.
std::string IntegrityLine(const WindowCheck& check) {
    if (!check.integrity) {
        return "unknown";
    }
    const std::string own = ReadableIntegrity(*check.integrity);
    if (!check.explainerIntegrity) {
        return Join(own, " (this explainer's: unknown)");
    }
    if (*check.integrity == *check.explainerIntegrity) {
        return Join(own, ", as this explainer's");
    }
    return Join(own,
                *check.integrity > *check.explainerIntegrity ? ", above this explainer's "
                                                             : ", below this explainer's ",
                ReadableIntegrity(*check.explainerIntegrity));
}

// How the receiver says it hands its tasks on, when it says.
std::string DeliveryName(const std::optional<Delivery>& delivery) {
    if (!delivery) {
        return {};
    }
    switch (*delivery) {
// Makes one case from each row of JUMPTASK_DELIVERIES and returns the row's text, so a delivery
// added to that list gets its words here without an edit.
#define JUMPTASK_DELIVERY_TEXT(name, NAME, value, text)                                                                \
    case Delivery::name:                                                                                               \
        return text;
        JUMPTASK_DELIVERIES(JUMPTASK_DELIVERY_TEXT)
#undef JUMPTASK_DELIVERY_TEXT
    }
    return {};
}

// The delivery's name in the JSON report: its row's name.
std::string DeliveryJsonName(Delivery delivery) {
    switch (delivery) {
// The # turns the enumerator's name into a string, so Delivery::queue gives "queue". Renaming an
// enumerator therefore changes what readers of the JSON see in window_delivery.
#define JUMPTASK_DELIVERY_NAME(name, NAME, value, text)                                                                \
    case Delivery::name:                                                                                               \
        return #name;
        JUMPTASK_DELIVERIES(JUMPTASK_DELIVERY_NAME)
#undef JUMPTASK_DELIVERY_NAME
    }
    return {};
}

// What the window says, as a receiver of the owner's library, of the tasks it holds.
std::string ReceiverLine(const WindowCheck& check) {
    // An empty optional also differs from true, so a window whose answer is unknown takes this
    // branch too. InspectWindow puts the receiver questions only to a window that answered.
    if (check.answers != true) {
        return "not asked: the window does not answer";
    }
    // AskAsReceiver sets the two counts together or not at all; past this test both can be
    // dereferenced.
    if (!check.waitingTasks || !check.oldestWaitMilliseconds) {
        return "none: the window does not answer as a receiver of the owner's library";
    }
    // Empty when the receiver does not say, so it can be joined to either sentence below.
    const std::string delivery =
        check.delivery ? Join("; it hands them on by ", DeliveryName(check.delivery)) : std::string{};
    if (*check.waitingTasks == 0) {
        return Join("no task waits for the application", delivery);
    }
    return Join(Tasks(*check.waitingTasks),
                *check.waitingTasks == 1 ? " waits" : " wait",
                " for the application, the oldest for ",
                Number(*check.oldestWaitMilliseconds),
                " ms",
                delivery);
}

// Each label is padded to 13 characters, as in ReadableReport, so that the values line up in one
// column.
std::string WindowLines(const WindowCheck& check, std::uint32_t window) {
    // A check that did not look has nothing to conclude, so it returns before the finding line.
    if (!check.looked) {
        return "window now:  not looked at: this build of jumptask-explain cannot look at windows (on Windows, "
               "jumptask-explain.exe does)\n";
    }
    std::string lines;
    if (!check.exists) {
        lines = Join("window now:  no window has the handle ", Window(window), "\n");
    } else {
        lines = Join("window now:  ",
                     Window(window),
                     " is a ",
                     KindName(check.kind),
                     " window of class ",
                     Quoted(check.className),
                     ", in process ",
                     Number(check.processId),
                     check.executable.empty() ? std::string{} : Join(" (", Visible(check.executable), ")"),
                     "\n");
        // Three outcomes: an empty optional is unknown, which is not the same as a window that was
        // asked and stayed silent.
        lines.append(Join("answers:     ",
                          !check.answers ? std::string{"unknown"}
                          : *check.answers
                              ? std::string{"yes"}
                              : Join("no: it did not answer within ", Number(windowAnswerMilliseconds), " ms"),
                          "\n"));
        lines.append(Join("receiver:    ", ReceiverLine(check), "\n"));
        lines.append(Join("integrity:   ", IntegrityLine(check), "\n"));
    }
    // The finding closes the block for a missing window as well, where it explains the stale
    // handle.
    return lines.append(Join("finding:     ", FindingText(check), "\n"));
}

// The value is an argument and so is built before `present` is looked at. Callers that take it
// from an optional must guard that expression themselves, as JsonWindow does with `exists ? ... :
// std::string{}`.
template <typename Value> std::string JsonOrNull(bool present, const Value& value) {
    return present ? value : std::string{"null"};
}

std::string JsonWindow(const std::optional<WindowCheck>& window) {
    // Each flag includes the one before it: `exists` implies `looked`, which implies that there is
    // a check. Testing `exists` is therefore enough before `window` is dereferenced.
    const bool looked = window && window->looked;
    const bool exists = looked && window->exists;
    const auto integrity = [](const std::optional<std::uint32_t>& level) {
        return level ? Join("\"", IntegrityName(*level), "\"") : std::string{"null"};
    };
    // Starts with a comma because JsonReport puts it after the verdict. Every key is written, with
    // null for what is not known: window_answers is false for a silent window and null when it
    // could not be asked. The explainer's own integrity is written only beside an existing window,
    // although InspectWindow reads it in any case.
    return Join(
        ",\"window_checked\":",
        looked ? "true" : "false",
        ",\"window_exists\":",
        JsonOrNull(looked, std::string{exists ? "true" : "false"}),
        ",\"window_process_id\":",
        JsonOrNull(exists, exists ? Number(window->processId) : std::string{}),
        ",\"window_executable\":",
        JsonOrNull(exists, exists ? JsonString(window->executable) : std::string{}),
        ",\"window_class\":",
        JsonOrNull(exists, exists ? JsonString(window->className) : std::string{}),
        ",\"window_kind\":",
        JsonOrNull(exists, exists ? Join("\"", KindName(window->kind), "\"") : std::string{}),
        ",\"window_answers\":",
        JsonOrNull(exists && window->answers.has_value(),
                   exists && window->answers.value_or(false) ? std::string{"true"} : std::string{"false"}),
        ",\"window_waiting_tasks\":",
        JsonOrNull(exists && window->waitingTasks.has_value(),
                   exists ? Number(window->waitingTasks.value_or(0)) : std::string{}),
        ",\"window_oldest_wait_milliseconds\":",
        JsonOrNull(exists && window->oldestWaitMilliseconds.has_value(),
                   exists ? Number(window->oldestWaitMilliseconds.value_or(0)) : std::string{}),
        ",\"window_delivery\":",
        JsonOrNull(exists && window->delivery.has_value(),
                   exists && window->delivery ? Join("\"", DeliveryJsonName(*window->delivery), "\"") : std::string{}),
        ",\"window_integrity\":",
        exists ? integrity(window->integrity) : std::string{"null"},
        ",\"explainer_integrity\":",
        exists ? integrity(window->explainerIntegrity) : std::string{"null"},
        ",\"window_finding\":",
        JsonOrNull(looked, looked ? Join("\"", FindingName(FindingOf(*window)), "\"") : std::string{}));
}

} // namespace

// The object opened here is closed by the last piece of the final Join, and no line end is added.
// The order of the keys is fixed by the order of the pieces.
std::string JsonReport(const Explanation& explanation) {
    std::string json = Join("{\"argument\":",
                            JsonString(explanation.argument),
                            ",\"marker\":",
                            explanation.marker ? "true" : "false",
                            ",",
                            JsonConversion("task", explanation.taskText, explanation.task),
                            ",\"task_number\":",
                            explanation.taskNumber ? Number(*explanation.taskNumber) : std::string{"null"},
                            ",",
                            JsonConversion("handle", explanation.handleText, explanation.handle),
                            ",\"request\":");
    // `handle` is the full signed number and `window` the 32-bit target made from it, so a reader
    // can see both what was asked for and what the relay addresses.
    if (explanation.request) {
        json.append(Join("{\"task\":",
                         Number(explanation.request->taskNumber),
                         ",\"handle\":",
                         Number(explanation.request->windowHandle),
                         ",\"window\":",
                         Number(TargetWindowOf(explanation.request->windowHandle)),
                         "}"));
    } else {
        json.append("null");
    }
    return json.append(
        Join(",\"verdict\":\"", VerdictName(explanation.verdict), "\"", JsonWindow(explanation.window), "}"));
}

// Every line ends with a line end, the last one too, so the text can be written out as it is.
std::string ReadableReport(const Explanation& explanation) {
    std::string report = Join("argument 1:  ", Visible(explanation.argument), "\n");
    // Without the marker there is no task text, and TaskLine would dereference an empty optional;
    // the verdict line then gives the reason.
    if (!explanation.marker) {
        report.append("marker:      missing (-JMPTASK: in any letter case must begin the argument)\n");
    } else {
        report.append("marker:      -JMPTASK: found\n");
        report.append(Join("task number: ", TaskLine(explanation), "\n"));
        report.append(Join("window:      ", HandleLine(explanation), "\n"));
    }
    report.append(Join("verdict:     ", VerdictLine(explanation), "\n"));
    // The request is dereferenced unchecked, so whoever fills in the Explanation may set a window
    // check only together with a request.
    if (explanation.window) {
        report.append(WindowLines(*explanation.window, TargetWindowOf(explanation.request->windowHandle)));
    }
    return report;
}

} // namespace jumptask
