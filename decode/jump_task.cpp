/*
 * Decodes one argument, a marker followed by a task number, a "$" and a hexadecimal window handle,
 * into a request or nothing. DecodeJumpTask splits the argument, then converts the two pieces, and
 * gives up at the first that yields nothing. The pieces are views into the caller's argument,
 * which must outlive them.
 */
#include "jump_task.h"

#include "integer_text.h"

namespace jumptask {

void UpperCaseAscii(CodeUnit* units, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        if (units[i] >= u'a' && units[i] <= u'z') {
            units[i] = static_cast<CodeUnit>(units[i] - u'a' + u'A');
        }
    }
}

std::optional<JumpTaskTexts> SplitJumpTask(TextView argument, UpperCaseFunction upperCase) noexcept {
    constexpr std::size_t markerLength = jumpTaskMarker.size();
    if (argument.size() < markerLength) {
        return std::nullopt;
    }
    // A copy, because upperCase works in place and the argument is read-only.
    CodeUnit head[markerLength];
    for (std::size_t i = 0; i < markerLength; ++i) {
        head[i] = argument[i];
    }
    upperCase(head, markerLength);
    if (TextView{head, markerLength} != jumpTaskMarker) {
        return std::nullopt;
    }

    const TextView rest{argument.data() + markerLength, argument.size() - markerLength};
    const std::size_t separator = rest.find(jumpTaskSeparator);
    if (separator == TextView::npos) {
        return JumpTaskTexts{rest, std::nullopt};
    }
    // The "$" stays in front of the handle because TextToInt64 takes it as the hexadecimal prefix:
    // "7$1F" splits into "7" and "$1F", which reads as 31.
    return JumpTaskTexts{TextView{rest.data(), separator}, TextView{rest.data() + separator, rest.size() - separator}};
}

std::optional<std::uint32_t> TaskNumberOf(TextView taskText) noexcept {
    // The default's high half is 0: it is 4294967295, not -1.
    const std::int64_t value = TextToInt64Def(taskText, std::int64_t{noTaskSentinel});
    // Keeps the low 32 bits: 4294967303 gives 7, while -1 gives 4294967295 and so counts as no
    // task.
    const auto taskNumber = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
    if (taskNumber == noTaskSentinel) {
        return std::nullopt;
    }
    return taskNumber;
}

std::optional<std::int64_t> WindowHandleOf(TextView handleText) noexcept {
    const std::int64_t value = TextToInt64Def(handleText, 0);
    // 0 is also the fallback, so "$0" and a malformed handle end alike.
    if (value == 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<JumpTaskRequest> DecodeJumpTask(TextView argument, UpperCaseFunction upperCase) noexcept {
    const std::optional<JumpTaskTexts> texts = SplitJumpTask(argument, upperCase);
    if (!texts) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> taskNumber = TaskNumberOf(texts->taskText);
    if (!taskNumber || !texts->handleText) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> windowHandle = WindowHandleOf(*texts->handleText);
    if (!windowHandle) {
        return std::nullopt;
    }
    return JumpTaskRequest{*taskNumber, *windowHandle};
}

} // namespace jumptask
