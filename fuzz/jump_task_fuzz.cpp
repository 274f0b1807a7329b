// DecodeJumpTask on arbitrary arguments: what a request may hold, agreement with its steps, and the
// owner's formatting read back by the relay.
#include "decode/jump_task.h"
#include "explain/explanation.h"
#include "fuzz_support.h"
#include "jumptask/owner.h"

#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jumptask;
    using fuzz::Check;
    const std::u16string argument = fuzz::UnitsFromBytes(data, size);
    // Decoded on its own first: every later check measures the explanation, the single steps and
    // the owner's formatting against this request.
    const std::optional<JumpTaskRequest> request = DecodeJumpTask(argument);

    const Explanation explanation = ExplainJumpTask(argument, UpperCaseAscii);
    // No command line carries a U+0000: the explainer says so, whatever the text before it decodes to.
    const bool carried = argument.find(u'\0') == std::u16string::npos;
    if (!carried) {
        Check(!explanation.request.has_value() && explanation.verdict == Verdict::cannotReachRelay,
              "an argument holding a U+0000 cannot reach the relay");
    } else {
        // This has to come before the comparison of the two requests below, which reads
        // explanation.request and relies on its being there.
        Check(explanation.request.has_value() == request.has_value(), "the explanation and the decoding agree");
        Check(Sends(explanation.verdict) == request.has_value(), "only a request sends");
    }
    // Past this point the request can be read without another test.
    if (!request) {
        return 0;
    }
    Check(request->taskNumber != noTaskSentinel, "a request never has the no-task number");
    Check(request->windowHandle != 0, "a request never has handle 0");
    // Without `carried` the explanation holds no request, as checked above, though the decoding
    // may; the short circuit keeps the empty optional from being read.
    Check(!carried || (explanation.request->taskNumber == request->taskNumber &&
                       explanation.request->windowHandle == request->windowHandle),
          "the explanation's request is the decoding's");

    const std::optional<JumpTaskTexts> texts = SplitJumpTask(argument);
    // Check aborts on failure, so the two lines below may read both optionals.
    Check(texts.has_value() && texts->handleText.has_value(), "a request comes from a marker and a '$'");
    Check(TaskNumberOf(texts->taskText) == request->taskNumber, "the task number is its text's");
    Check(WindowHandleOf(*texts->handleText) == request->windowHandle, "the handle is its text's");

    const auto window = static_cast<std::uint64_t>(request->windowHandle);
    const std::optional<JumpTaskArgument> formatted = FormatJumpTaskArgument(request->taskNumber, window);
    // The owner formats the low 32 bits only. A handle of 0x100000000 is not 0, yet its low half
    // is, so no argument may come of it.
    const auto low = static_cast<std::uint32_t>(window);
    Check(formatted.has_value() == (low != 0 && !IsPseudoWindow(low)),
          "the owner formats every request to a window, and none to a pseudo-handle");
    if (formatted) {
        // A window of 0x100000005 must come back as 5. The comparison is made in 64 bits, so a low
        // half with its top bit set must come back without sign extension.
        const std::optional<JumpTaskRequest> again = DecodeJumpTask(View(*formatted));
        Check(again.has_value() && again->taskNumber == request->taskNumber &&
                  static_cast<std::uint64_t>(again->windowHandle) == (window & 0xFFFF'FFFFu),
              "the relay reads the owner's argument back as the same task and window");
        // The owner's reader gives the task number alone, so there is no window to compare here.
        Check(ReadFormattedJumpTaskArgument(View(*formatted)) == request->taskNumber,
              "the owner reads its own argument back as the same task");
    }
    return 0;
}
