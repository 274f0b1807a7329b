#pragma once

// A second start's half of the exchange with one running instance (<jumptask/protocol.h>): the record
// sent to the instance's receiver window, then the ticket asked about until there is an answer to act
// on. Windows only; header-only and without the C runtime: it finds nothing, allocates nothing, owns no
// window and runs no message loop (so there is nothing another program could have it dispatch), so that
// a program without the C runtime uses it as the owner's library does. What this header declares may
// change in any release.

#include "jumptask/handles.h"
#include "jumptask/protocol.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace jumptask {

// How a start's exchange with one instance ended, and so what the start does.
enum class SecondStartAnswer : std::uint32_t {
    handedOver,   // accepted, or claimed and not answered within the wait: end this process
    refused,      // the receiver refused the record: run
    closing,      // the instance is closing, or closed before the application took it: run
    declined,     // the application declined it: run
    notAnswering, // the send failed, the wait ran out before a claim (withdrawn), or the instance ended
                  // before it took the record: run
    noWindow,     // the window is gone: nothing was sent; look again, or run
};

// How often a start that waits asks again: first after this, then each time twice as long while the
// answer stays the same, up to the longest, and from the first again once the record is claimed. Each
// ask is one message to the receiver's thread, answered at once; between two, the start waits on the
// instance's process and uses no processor time. A quick answer so reaches the start within about 10 ms,
// and a long wait costs a few asks a second (docs/benchmarks.md has what they cost).
inline constexpr DWORD secondStartAskMilliseconds = 10;
inline constexpr DWORD secondStartLongestAskMilliseconds = 100;
// The send's own time-out: at least this, and at most secondStartLongestSendMilliseconds, within the
// start's wait. A receiver's thread answers at once; one that does not for this long is hung.
inline constexpr DWORD secondStartShortestSendMilliseconds = 1000;
inline constexpr DWORD secondStartLongestSendMilliseconds = 10000;

// The closed sign of `process` (closedSignPrefix, <jumptask/protocol.h>): its name, written into `name`
// with its U+0000; and whether the process has one, that is, has closed its receiver.
inline constexpr std::size_t closedSignNameSize = sizeof closedSignPrefix / sizeof(CodeUnit) + 10;
inline void WriteClosedSignName(DWORD process, wchar_t (&name)[closedSignNameSize]) noexcept {
    std::size_t length = 0;
    for (; closedSignPrefix[length] != u'\0'; ++length) {
        name[length] = static_cast<wchar_t>(closedSignPrefix[length]);
    }
    wchar_t digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + process % 10);
        process /= 10;
    } while (process != 0);
    while (count != 0) {
        name[length++] = digits[--count];
    }
    name[length] = L'\0';
}
inline bool HasClosedSign(DWORD process) noexcept {
    wchar_t name[closedSignNameSize];
    WriteClosedSignName(process, name);
    return static_cast<bool>(UniqueHandle{OpenEventW(SYNCHRONIZE, FALSE, name)});
}

namespace second_start_send {

inline UINT Registered(const CodeUnit* name) noexcept {
    static_assert(sizeof(wchar_t) == sizeof(CodeUnit));
    return RegisterWindowMessageW(reinterpret_cast<const wchar_t*>(name));
}

// The ticket's state after `question`; false when the window did not answer (gone, hung, or too slow).
inline bool Ask(HWND window,
                UINT message,
                std::uint32_t ticket,
                SecondStartQuestion question,
                DWORD timeoutMilliseconds,
                SecondStartState& state) noexcept {
    DWORD_PTR reply = 0;
    if (SendMessageTimeoutW(window,
                            message,
                            static_cast<WPARAM>(ticket),
                            static_cast<LPARAM>(question),
                            SMTO_BLOCK | SMTO_ABORTIFHUNG,
                            timeoutMilliseconds,
                            &reply) == 0) {
        return false;
    }
    // A receiver of the other bitness answers 32 bits; what a 64-bit one might put above them is no state.
    const auto answer = static_cast<std::uint32_t>(reply);
    state = answer <= static_cast<std::uint32_t>(SecondStartState::closing) ? static_cast<SecondStartState>(answer)
                                                                            : SecondStartState::unknown;
    return true;
}

// What a start does once it can no longer learn its ticket's answer (the instance ended, its window is
// gone, or it forgot the ticket): the application had the command line once it claimed it, and can no
// longer take it when it had not; a receiver that left its closed sign declined it as it closed.
inline SecondStartAnswer WithoutAnswer(bool claimed, bool closed) noexcept {
    if (claimed) {
        return SecondStartAnswer::handedOver;
    }
    return closed ? SecondStartAnswer::closing : SecondStartAnswer::notAnswering;
}

} // namespace second_start_send

// Hands the record of `recordBytes` bytes at `record` (a SecondStartHeader and what follows it) to the
// receiver window `window` of a running instance, passing this process's right to come forward to the
// window's process first (AllowSetForegroundWindow), and waits for the answer:
//
// - The send gives up at once on a hung thread and waits for a busy one up to `waitMilliseconds`
//   (at least secondStartShortestSendMilliseconds, at most secondStartLongestSendMilliseconds); its
//   wParam is the tick count past which the receiver must refuse the record, so that a send that timed
//   out leaves nothing behind that the application would take.
// - With a ticket, the start asks again and again (secondStartAskMilliseconds apart, and further apart
//   while nothing changes), waiting on `instance` (the instance's process, opened for SYNCHRONIZE;
//   null: it just waits) in between, until the answer:
//   accepted (handedOver), declined, withdrawn by anyone (notAnswering). Up to `waitMilliseconds` from
//   the send for the application to claim the record; then it withdraws it, and when that comes too late
//   (claimed already) follows the claim. Once claimed, up to `waitMilliseconds` from the claim for the
//   application's answer; past it, handedOver, since the application has the command line and running
//   it here too would do it twice.
// - When the instance ends, or its window goes, or it no longer knows the ticket, before an answer:
//   handedOver once the record was claimed; before, closing when the window's process left its closed
//   sign, notAnswering otherwise.
//
// So a start ends within about twice `waitMilliseconds`, and earlier when the instance ends.
inline SecondStartAnswer HandSecondStartTo(
    HWND window, HANDLE instance, const void* record, DWORD recordBytes, DWORD waitMilliseconds) noexcept {
    using namespace second_start_send;
    DWORD process = 0;
    if (GetWindowThreadProcessId(window, &process) == 0) {
        return SecondStartAnswer::noWindow;
    }
    // This process may come forward (the shell started it for the user's action): the instance may too.
    AllowSetForegroundWindow(process);

    const UINT askMessage = Registered(secondStartAskMessageName);
    COPYDATASTRUCT data{};
    data.dwData = Registered(secondStartMessageName);
    data.cbData = recordBytes;
    data.lpData = const_cast<void*>(record);
    if (data.dwData == 0 || askMessage == 0) {
        return SecondStartAnswer::notAnswering; // no message can reach the instance
    }
    DWORD sendTimeout = waitMilliseconds;
    if (sendTimeout < secondStartShortestSendMilliseconds) {
        sendTimeout = secondStartShortestSendMilliseconds;
    } else if (sendTimeout > secondStartLongestSendMilliseconds) {
        sendTimeout = secondStartLongestSendMilliseconds;
    }
    const ULONGLONG sent = GetTickCount64();
    const DWORD answerBy = GetTickCount() + sendTimeout; // wraps, as the receiver's comparison expects
    DWORD_PTR reply = 0;
    if (SendMessageTimeoutW(window,
                            WM_COPYDATA,
                            static_cast<WPARAM>(answerBy),
                            reinterpret_cast<LPARAM>(&data),
                            SMTO_BLOCK | SMTO_ABORTIFHUNG,
                            sendTimeout,
                            &reply) == 0) {
        return SecondStartAnswer::notAnswering;
    }
    const auto ticket = static_cast<std::uint32_t>(reply);
    if (ticket == secondStartRefused) {
        return SecondStartAnswer::refused;
    }
    if (ticket == secondStartClosing) {
        return SecondStartAnswer::closing;
    }

    bool claimed = false;
    ULONGLONG claimedAt = 0;
    DWORD interval = secondStartAskMilliseconds;
    for (;;) {
        const ULONGLONG deadline = (claimed ? claimedAt : sent) + waitMilliseconds;
        ULONGLONG now = GetTickCount64();
        SecondStartQuestion question = SecondStartQuestion::ask;
        if (now >= deadline) {
            if (claimed) {
                return SecondStartAnswer::handedOver;
            }
            question = SecondStartQuestion::withdraw;
        } else {
            const ULONGLONG left = deadline - now;
            const DWORD pause = left < interval ? static_cast<DWORD>(left) : interval;
            interval =
                interval * 2 < secondStartLongestAskMilliseconds ? interval * 2 : secondStartLongestAskMilliseconds;
            if (instance == nullptr) {
                Sleep(pause);
            } else if (WaitForSingleObject(instance, pause) == WAIT_OBJECT_0) {
                return WithoutAnswer(claimed, false); // the instance ended
            }
            now = GetTickCount64();
        }
        SecondStartState state = SecondStartState::unknown;
        if (!Ask(window, askMessage, ticket, question, secondStartShortestSendMilliseconds, state)) {
            if (IsWindow(window) == FALSE) {
                return WithoutAnswer(claimed, HasClosedSign(process));
            }
            if (question == SecondStartQuestion::withdraw) {
                return SecondStartAnswer::notAnswering; // its thread does not answer: the withdraw is on its way
            }
            continue; // busy: ask again
        }
        switch (state) {
        case SecondStartState::queued:
            if (question == SecondStartQuestion::withdraw) {
                return SecondStartAnswer::notAnswering; // a receiver never leaves a withdrawn ticket queued
            }
            break;
        case SecondStartState::claimed:
            if (!claimed) {
                claimed = true;
                claimedAt = now;
                interval = secondStartAskMilliseconds; // the callback runs: its answer may come soon
            }
            break;
        case SecondStartState::accepted:
            return SecondStartAnswer::handedOver;
        case SecondStartState::declined:
            return SecondStartAnswer::declined;
        case SecondStartState::withdrawn:
            return SecondStartAnswer::notAnswering;
        case SecondStartState::closing:
            return SecondStartAnswer::closing;
        case SecondStartState::unknown:
            return WithoutAnswer(claimed, HasClosedSign(process));
        }
    }
}

} // namespace jumptask
