#include "report.h"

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

std::uint32_t LowBits(std::int64_t value) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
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

std::string TaskLine(const Explanation& e) {
    if (e.task->errorPosition != 0) {
        return Quoted(*e.taskText) + " stops at character " + Number(e.task->errorPosition);
    }
    std::string line = Quoted(*e.taskText) + " is " + Number(e.task->value);
    if (static_cast<std::int64_t>(*e.taskNumber) != e.task->value) {
        line += ", low 32 bits " + Number(*e.taskNumber);
    }
    if (*e.taskNumber == noTaskNumber) {
        line += ": the number that means no task";
    }
    return line;
}

std::string HandleLine(const Explanation& e) {
    if (!e.handleText) {
        return "none: no '$' follows the task number";
    }
    if (e.handle->errorPosition != 0) {
        return Quoted(*e.handleText) + " stops at character " + Number(e.handle->errorPosition);
    }
    if (e.handle->value == 0) {
        return Quoted(*e.handleText) + " is 0: no window";
    }
    return Quoted(*e.handleText) + " is " + Number(e.handle->value) + ", the window " +
           Hexadecimal(LowBits(e.handle->value), 8);
}

std::string VerdictLine(const Explanation& e) {
    switch (e.verdict) {
    case Verdict::delivers:
        return "the relay sends task " + Number(e.request->taskNumber) + " to the window " +
               Hexadecimal(LowBits(e.request->windowHandle), 8);
    case Verdict::noMarker:
        return "nothing is sent: argument 1 does not begin with -JMPTASK:";
    case Verdict::noTaskNumber:
        if (e.taskText->empty()) {
            return "nothing is sent: the task number text is empty";
        }
        if (e.task->errorPosition != 0) {
            return "nothing is sent: the task number text " + Quoted(*e.taskText) + " stops at character " +
                   Number(e.task->errorPosition);
        }
        return "nothing is sent: the task number " + Quoted(*e.taskText) +
               " has all ones in its low 32 bits (4294967295), the number that means no task";
    case Verdict::noWindowHandle:
        if (!e.handleText) {
            return "nothing is sent: no '$' and window handle follow the task number";
        }
        if (e.handle->errorPosition != 0) {
            return "nothing is sent: the window handle text " + Quoted(*e.handleText) + " stops at character " +
                   Number(e.handle->errorPosition);
        }
        return "nothing is sent: the window handle is 0";
    }
    return "";
}

} // namespace

std::string JsonReport(const Explanation& e) {
    std::string json = "{\"argument\":" + JsonString(e.argument) + ",\"marker\":" + (e.marker ? "true" : "false") + ",";
    json += JsonConversion("task", e.taskText, e.task) + ",";
    json += "\"task_number\":" + (e.taskNumber ? Number(*e.taskNumber) : std::string{"null"}) + ",";
    json += JsonConversion("handle", e.handleText, e.handle) + ",";
    if (e.request) {
        json += "\"request\":{\"task\":" + Number(e.request->taskNumber) +
                ",\"handle\":" + Number(e.request->windowHandle) +
                ",\"window\":" + Number(LowBits(e.request->windowHandle)) + "},";
    } else {
        json += "\"request\":null,";
    }
    return json + "\"verdict\":\"" + VerdictName(e.verdict) + "\"}";
}

std::string ReadableReport(const Explanation& e) {
    std::string report = "argument 1:  " + Visible(e.argument) + "\n";
    if (!e.marker) {
        report += "marker:      missing (-JMPTASK: in any letter case must begin the argument)\n";
    } else {
        report += "marker:      -JMPTASK: found\n";
        report += "task number: " + TaskLine(e) + "\n";
        report += "window:      " + HandleLine(e) + "\n";
    }
    return report + "verdict:     " + VerdictLine(e) + "\n";
}

} // namespace jumptask
