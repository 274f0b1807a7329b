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
    std::string out;
    (out.append(pieces), ...);
    return out;
}

template <typename Integer> std::string Number(Integer value) {
    return std::to_string(value);
}

// "0x" and the digits, at least `width` of them.
std::string Hexadecimal(std::uint64_t value, int width) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "0x%0*llX", width, static_cast<unsigned long long>(value));
    return digits;
}

std::string Window(std::uint32_t window) {
    return Hexadecimal(window, 8);
}

std::string Quoted(TextView text) {
    return Join("'", Visible(text), "'");
}

// The platform's HWND_BROADCAST (0xFFFF) sends to every top-level window; Wine takes 0xFFFFFFFF
// (HWND_TOPMOST, -1) the same way.
bool IsBroadcast(std::uint32_t window) {
    return window == 0xFFFFu || window == 0xFFFF'FFFFu;
}

// JSON fields of one conversion: text, value and error position, or nulls.
std::string JsonConversion(std::string_view name,
                           const std::optional<TextView>& text,
                           const std::optional<Int64Conversion>& conversion) {
    if (!text || !conversion) {
        return Join("\"", name, "_text\":null,\"", name, "_value\":null,\"", name, "_error\":null");
    }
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

constexpr std::string_view noTask = "the task number 4294967295 means no task";

std::string TaskLine(const Explanation& explanation) {
    const TextView text = *explanation.taskText;
    if (text.empty()) {
        return explanation.handleText ? "none: nothing stands between -JMPTASK: and '$'"
                                      : "none: nothing follows -JMPTASK:";
    }
    if (explanation.task->errorPosition != 0) {
        return Join(Quoted(text), " stops at character ", Number(explanation.task->errorPosition));
    }
    std::string line = Join(Quoted(text), " is ", Number(explanation.task->value));
    if (static_cast<std::int64_t>(*explanation.taskNumber) != explanation.task->value) {
        line.append(", low 32 bits ").append(Number(*explanation.taskNumber));
    }
    if (*explanation.taskNumber == noTaskSentinel) {
        line.append(": ").append(noTask);
    }
    return line;
}

std::string HandleLine(const Explanation& explanation) {
    if (!explanation.handleText) {
        return "none: no '$' follows the task number";
    }
    const std::string text = Quoted(*explanation.handleText);
    if (explanation.handle->errorPosition != 0) {
        return Join(text, " stops at character ", Number(explanation.handle->errorPosition));
    }
    const std::int64_t value = explanation.handle->value;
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
    if (IsBroadcast(TargetWindowOf(value))) {
        line.append(": a broadcast to every top-level window");
    }
    return line;
}

std::string DeliversLine(const JumpTaskRequest& request) {
    const std::uint32_t window = TargetWindowOf(request.windowHandle);
    const std::string task = Number(request.taskNumber);
    if (window == 0) {
        return Join("the relay sends task ", task, " to the window 0x00000000, which names no window: the send fails");
    }
    if (IsBroadcast(window)) {
        return Join("the relay sends task ",
                    task,
                    " to every top-level window, each with up to 20 seconds to answer: ",
                    Window(window),
                    window == 0xFFFFu ? " is HWND_BROADCAST" : " is taken as HWND_BROADCAST");
    }
    return Join("the relay sends task ", task, " to the window ", Window(window));
}

std::string VerdictLine(const Explanation& explanation) {
    switch (explanation.verdict) {
    case Verdict::delivers:
        return DeliversLine(*explanation.request);
    case Verdict::noMarker:
        return "nothing is sent: argument 1 does not begin with -JMPTASK:";
    case Verdict::noTaskNumber:
        if (explanation.taskText->empty()) {
            return "nothing is sent: the task number text is empty";
        }
        if (explanation.task->errorPosition != 0) {
            return Join("nothing is sent: the task number text ",
                        Quoted(*explanation.taskText),
                        " stops at character ",
                        Number(explanation.task->errorPosition));
        }
        if (explanation.task->value == std::int64_t{noTaskSentinel}) {
            return Join("nothing is sent: ", noTask);
        }
        return Join(
            "nothing is sent: ", Quoted(*explanation.taskText), " has the low 32 bits 4294967295, and ", noTask);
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
        return "nothing is sent: the window handle is 0";
    }
    return "";
}

} // namespace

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
    return json.append(Join(",\"verdict\":\"", VerdictName(explanation.verdict), "\"}"));
}

std::string ReadableReport(const Explanation& explanation) {
    std::string report = Join("argument 1:  ", Visible(explanation.argument), "\n");
    if (!explanation.marker) {
        report.append("marker:      missing (-JMPTASK: in any letter case must begin the argument)\n");
    } else {
        report.append("marker:      -JMPTASK: found\n");
        report.append(Join("task number: ", TaskLine(explanation), "\n"));
        report.append(Join("window:      ", HandleLine(explanation), "\n"));
    }
    return report.append(Join("verdict:     ", VerdictLine(explanation), "\n"));
}

} // namespace jumptask
