/*
 * Repeats the relay's decoding of an argument step by step and keeps each result for the reports.
 * DecodingSteps splits the argument, converts its parts and chooses a verdict; ExplainJumpTask
 * then overrules that verdict when a U+0000 keeps the argument from the relay.
 */
#include "explanation.h"

namespace jumptask {

namespace {

Explanation DecodingSteps(TextView argument, UpperCaseFunction upperCase) noexcept {
    Explanation explanation;
    explanation.argument = argument;
    const std::optional<JumpTaskTexts> texts = SplitJumpTask(argument, upperCase);
    if (!texts) {
        // The verdict is still noMarker, its initial value.
        return explanation;
    }
    explanation.marker = true;
    explanation.taskText = texts->taskText;
    explanation.task = TextToInt64(texts->taskText);
    const std::optional<std::uint32_t> taskNumber = TaskNumberOf(texts->taskText);
    explanation.taskNumber = taskNumber.value_or(noTaskSentinel);

    std::optional<std::int64_t> windowHandle;
    // Converted even if the task number failed, so that a report can show both errors.
    if (texts->handleText) {
        explanation.handleText = texts->handleText;
        explanation.handle = TextToInt64(*texts->handleText);
        windowHandle = WindowHandleOf(*texts->handleText);
    }

    // The task number is judged first: when both parts are bad, the verdict is noTaskNumber.
    if (!taskNumber) {
        explanation.verdict = Verdict::noTaskNumber;
    } else if (!windowHandle) {
        explanation.verdict = Verdict::noWindowHandle;
    } else {
        explanation.request = JumpTaskRequest{*taskNumber, *windowHandle};
        const std::uint32_t window = TargetWindowOf(*windowHandle);
        // The broadcast test goes first, so it wins for a value that other tests would also
        // accept.
        explanation.verdict = IsBroadcastWindow(window)               ? Verdict::broadcasts
                              : window == 0 || IsPseudoWindow(window) ? Verdict::sendsToNoWindow
                                                                      : Verdict::delivers;
    }
    return explanation;
}

} // namespace

Explanation ExplainJumpTask(TextView argument, UpperCaseFunction upperCase) noexcept {
    Explanation explanation = DecodingSteps(argument, upperCase);
    // The relay reads its command line up to the first U+0000: what stands there never reaches it.
    const std::size_t nul = argument.find(u'\0');
    if (nul != TextView::npos) {
        // Counted from 1, as 0 means none: a U+0000 right after "ab" gives 3.
        explanation.firstNul = nul + 1;
        explanation.request.reset();
        explanation.verdict = Verdict::cannotReachRelay;
    }
    return explanation;
}

const char* VerdictName(Verdict verdict) noexcept {
    switch (verdict) {
    case Verdict::delivers:
        return "delivers";
    case Verdict::broadcasts:
        return "broadcasts";
    case Verdict::sendsToNoWindow:
        return "sends to no window";
    case Verdict::noMarker:
        return "no marker";
    case Verdict::noTaskNumber:
        return "no task number";
    case Verdict::noWindowHandle:
        return "no window handle";
    case Verdict::cannotReachRelay:
        return "cannot reach the relay";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

} // namespace jumptask
