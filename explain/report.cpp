#include "report.h"

#include "jumptask/protocol.h"
#include "text_encoding.h"

#include <cstdint>
#include <cstdio>

namespace jumptask {
namespace {

template <typename Integer> std::string Number(Integer value) {
    return std::to_string(value);
}

std::string Hexadecimal(std::uint64_t value, int width) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "0x%0*llX", width, static_cast<unsigned long long>(value));
    return digits;
}

std::string Quoted(TextView text) {
    return "'" + Visible(text) + "'";
}

// JSON fields of one conversion: text, value and error position, or nulls.
std::string JsonConversion(const char* name,
                           const std::optional<TextView>& text,
                           const std::optional<Int64Conversion>& conversion) {
    const std::string prefix = std::string{"\""} + name;
    if (!text || !conversion) {
        return prefix + "_text\":null," + prefix + "_value\":null," + prefix + "_error\":null";
    }
    return prefix + "_text\":" + JsonString(*text) + "," + prefix + "_value\":" + Number(conversion->value) + "," +
           prefix + "_error\":" + Number(conversion->errorPosition);
}

std::string TaskLine(const Explanation& explanation) {
    if (explanation.task->errorPosition != 0) {
        return Quoted(*explanation.taskText) + " stops at character " + Number(explanation.task->errorPosition);
    }
    std::string line = Quoted(*explanation.taskText) + " is " + Number(explanation.task->value);
    if (static_cast<std::int64_t>(*explanation.taskNumber) != explanation.task->value) {
        line += ", low 32 bits " + Number(*explanation.taskNumber);
    }
    if (*explanation.taskNumber == noTaskSentinel) {
        line += ": the number that means no task";
    }
    return line;
}

std::string HandleLine(const Explanation& explanation) {
    if (!explanation.handleText) {
        return "none: no '$' follows the task number";
    }
    if (explanation.handle->errorPosition != 0) {
        return Quoted(*explanation.handleText) + " stops at character " + Number(explanation.handle->errorPosition);
    }
    if (explanation.handle->value == 0) {
        return Quoted(*explanation.handleText) + " is 0: no window";
    }
    return Quoted(*explanation.handleText) + " is " + Number(explanation.handle->value) + ", the window " +
           Hexadecimal(TargetWindowOf(explanation.handle->value), 8);
}

std::string VerdictLine(const Explanation& explanation) {
    switch (explanation.verdict) {
    case Verdict::delivers:
        return "the relay sends task " + Number(explanation.request->taskNumber) + " to the window " +
               Hexadecimal(TargetWindowOf(explanation.request->windowHandle), 8);
    case Verdict::noMarker:
        return "nothing is sent: argument 1 does not begin with -JMPTASK:";
    case Verdict::noTaskNumber:
        if (explanation.taskText->empty()) {
            return "nothing is sent: the task number text is empty";
        }
        if (explanation.task->errorPosition != 0) {
            return "nothing is sent: the task number text " + Quoted(*explanation.taskText) + " stops at character " +
                   Number(explanation.task->errorPosition);
        }
        return "nothing is sent: the task number " + Quoted(*explanation.taskText) +
               " has all ones in its low 32 bits (4294967295), the number that means no task";
    case Verdict::noWindowHandle:
        if (!explanation.handleText) {
            return "nothing is sent: no '$' and window handle follow the task number";
        }
        if (explanation.handle->errorPosition != 0) {
            return "nothing is sent: the window handle text " + Quoted(*explanation.handleText) +
                   " stops at character " + Number(explanation.handle->errorPosition);
        }
        return "nothing is sent: the window handle is 0";
    }
    return "";
}

} // namespace

std::string JsonReport(const Explanation& explanation) {
    std::string json = "{\"argument\":" + JsonString(explanation.argument) +
                       ",\"marker\":" + (explanation.marker ? "true" : "false") + ",";
    json += JsonConversion("task", explanation.taskText, explanation.task) + ",";
    json += "\"task_number\":" + (explanation.taskNumber ? Number(*explanation.taskNumber) : std::string{"null"}) + ",";
    json += JsonConversion("handle", explanation.handleText, explanation.handle) + ",";
    if (explanation.request) {
        json += "\"request\":{\"task\":" + Number(explanation.request->taskNumber) +
                ",\"handle\":" + Number(explanation.request->windowHandle) +
                ",\"window\":" + Number(TargetWindowOf(explanation.request->windowHandle)) + "},";
    } else {
        json += "\"request\":null,";
    }
    return json + "\"verdict\":\"" + VerdictName(explanation.verdict) + "\"}";
}

std::string ReadableReport(const Explanation& explanation) {
    std::string report = "argument 1:  " + Visible(explanation.argument) + "\n";
    if (!explanation.marker) {
        report += "marker:      missing (-JMPTASK: in any letter case must begin the argument)\n";
    } else {
        report += "marker:      -JMPTASK: found\n";
        report += "task number: " + TaskLine(explanation) + "\n";
        report += "window:      " + HandleLine(explanation) + "\n";
    }
    return report + "verdict:     " + VerdictLine(explanation) + "\n";
}

} // namespace jumptask
