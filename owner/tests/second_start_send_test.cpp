// A start's half of the second-start exchange (<jumptask/sys/second_start_send.h>) against a receiver
// window of this test's own that plays a script: what the record gets, how the ticket's state moves in
// time, a claim that wins the race with the withdraw, an instance that ends, a window that goes. Each
// row checks what the start concludes, when, and what it sent.
#include "jumptask/sys/second_start_send.h"
#include "tests/support/imports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace jumptask::testing {
namespace {

using State = SecondStartState;
using Answer = SecondStartAnswer;

// The ticket's state from a moment on, in milliseconds after the record arrived.
struct Change {
    // StateAt takes the last change whose moment has passed, so a row lists its changes in
    // ascending order of this.
    DWORD at;
    State state;
};

// The receiver's loop and Instance both test a moment against 0 before using it, so a script
// cannot place an event at 0 ms after the arrival.
constexpr DWORD never = 0;

struct Script {
    const char* what;
    DWORD wait = 5000;                    // the start's
    std::uint32_t recordAnswer = 77;      // 0 refused, 1 closing, otherwise the ticket
    // An empty list leaves the ticket queued for as long as the start asks, unless a withdraw
    // claims it.
    std::vector<Change> changes = {};     // the state asks read; queued before the first change
    bool claimWinsTheWithdraw = false;    // a withdraw finds the record claimed (then accepted 100 ms later)
    DWORD endsAt = never;                 // the instance ends
    DWORD windowGoesAt = never;           // the receiver's window is destroyed
    bool signLeft = false;                // its process's closed sign is left first, as a closing receiver does
    Answer answer = Answer::notAnswering; // what the start concludes
    // Also the base of the upper bound: the test allows 1500 ms past it, so a row that should end
    // at 100 fails if it takes until its 5000 ms wait.
    DWORD earliest = 0;                   // the least time it takes, from the send
    bool withdraws = false;               // it sends a withdraw
};

void PrintTo(const Script& row, std::ostream* out) {
    *out << row.what;
}

// What the scripted receiver saw.
struct Seen {
    // Held by the window's thread as it fills the fields below and by Instance's thread as it
    // reads the arrival. The test itself reads them without it, once both threads are joined.
    std::mutex mutex;
    std::vector<std::byte> record;
    WPARAM answerBy = 0;
    DWORD arrivedTick = 0;
    // Zero until the record arrives. The changes, the window's end and the instance's end are all
    // counted from here, so none of them can happen before the arrival.
    ULONGLONG arrived = 0;
    std::vector<WPARAM> askedTickets;
    std::vector<LPARAM> questions;
    bool withdrawSeen = false;
    // When a withdraw turned into a claim, or zero. Once set, StateAt goes by it and no longer by
    // the script's changes.
    ULONGLONG claimedByWithdraw = 0;
};

// A window procedure takes no context of its own, so the running row is reached through these two.
// They are set before the receiver's thread starts, and what they point to must outlive that
// thread and Instance's.
const Script* script = nullptr;
Seen* seen = nullptr;

// The state at a moment, for a caller that holds the mutex. With changes {50, claimed} and {100,
// accepted}, 49 ms after the arrival gives queued, 70 gives claimed and 100 gives accepted.
State StateAt(ULONGLONG now) {
    State state = State::queued;
    for (const Change& change : script->changes) {
        if (now - seen->arrived >= change.at) {
            state = change.state;
        }
    }
    // A claim made by a withdraw overrides the list: claimed for the first 100 ms, accepted from
    // then on.
    if (seen->claimedByWithdraw != 0) {
        state = now - seen->claimedByWithdraw >= 100 ? State::accepted : State::claimed;
    }
    return state;
}

// Runs on the receiver's thread, for messages sent from the test's thread, which waits in
// HandSecondStartTo. What it returns is what the start gets as its answer.
LRESULT CALLBACK ScriptedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The system gives one number for one string, so these strings must stay the same as the
    // sender's; otherwise the messages fall through to the default procedure or are answered 0.
    static const UINT recordMessage = RegisterWindowMessageW(L"jumptask.second-start");
    static const UINT askMessage = RegisterWindowMessageW(L"jumptask.second-start.ask");
    if (message == WM_COPYDATA) {
        const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data.dwData != recordMessage) {
            return 0;
        }
        const std::lock_guard lock{seen->mutex};
        const auto* bytes = static_cast<const std::byte*>(data.lpData);
        // Copied, because WM_COPYDATA's memory is the receiver's only until the message is
        // answered.
        seen->record.assign(bytes, bytes + data.cbData);
        seen->answerBy = wParam;
        seen->arrivedTick = GetTickCount();
        seen->arrived = GetTickCount64();
        return static_cast<LRESULT>(script->recordAnswer);
    }
    if (message == askMessage) {
        const std::lock_guard lock{seen->mutex};
        seen->askedTickets.push_back(wParam);
        seen->questions.push_back(lParam);
        const ULONGLONG now = GetTickCount64();
        // Taken before the question is looked at: a withdraw changes only a record still queued,
        // and one already claimed or answered is reported as it is.
        State state = StateAt(now);
        if (lParam == static_cast<LPARAM>(SecondStartQuestion::withdraw)) {
            seen->withdrawSeen = true;
            if (state == State::queued && script->claimWinsTheWithdraw) {
                // Later asks find this set and get claimed, then accepted, so this branch is taken
                // at most once in a row.
                seen->claimedByWithdraw = now;
                state = State::claimed;
            } else if (state == State::queued) {
                // Only the answer says withdrawn; nothing is stored, and a further ask would read
                // queued again. The test expects no question after such a withdraw.
                state = State::withdrawn;
            }
        }
        return static_cast<LRESULT>(state);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The scripted receiver's window, on a thread of its own, destroyed at the script's moment.
class ScriptedReceiver {
public:
    // Returns only when the thread has tried to create its window, so Window() can be used at
    // once.
    ScriptedReceiver() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = ScriptedProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"jumptask.test.scripted-receiver";
        // The class stays registered for the life of the process. For a later row in the same
        // process this call fails and the class from the first, with the same procedure, serves.
        RegisterClassExW(&windowClass);
        const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // A window's messages are handled on the thread that created it. The test's thread is busy
        // being the start, so the window needs another one, which must both create and destroy it.
        thread = std::thread{[this, ready] {
            window = CreateWindowExW(0,
                                     L"jumptask.test.scripted-receiver",
                                     L"",
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     HWND_MESSAGE,
                                     nullptr,
                                     GetModuleHandleW(nullptr),
                                     nullptr);
            SetEvent(ready);
            while (!stop) {
                // Waits for no handle, only for input or 5 ms, so that the script's moment and
                // `stop` are noticed even when no message comes. Messages sent from the other
                // thread are delivered inside PeekMessageW, without reaching DispatchMessageW.
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
                MSG message;
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
                    DispatchMessageW(&message);
                }
                // Taken after the messages are handled, not around them: ScriptedProcedure locks
                // the same mutex, which is not recursive. WM_DESTROY, sent from DestroyWindow
                // below, goes to the default procedure and needs no lock.
                const std::lock_guard lock{seen->mutex};
                if (window != nullptr && script->windowGoesAt != 0 && seen->arrived != 0 &&
                    GetTickCount64() - seen->arrived >= script->windowGoesAt) {
                    if (script->signLeft) {
                        wchar_t name[closedSignNameSize];
                        WriteClosedSignName(GetCurrentProcessId(), name);
                        // Made before the window is destroyed, so that a start that finds the
                        // window gone can already find the sign. It is created set, and held until
                        // the receiver is destroyed.
                        sign = CreateEventW(nullptr, TRUE, TRUE, name);
                    }
                    DestroyWindow(window);
                    window = nullptr;
                }
            }
            if (window != nullptr) {
                DestroyWindow(window);
            }
        }};
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    ~ScriptedReceiver() {
        // The thread sees this within about 5 ms and destroys a window that is still there.
        // Joining comes before the sign is closed, as the thread is what writes `sign`.
        stop = true;
        thread.join();
        // The sign's name is made from the process id alone. Left open, it would still be there
        // for later rows in this process, such as one whose window goes without a sign.
        if (sign != nullptr) {
            CloseHandle(sign);
        }
    }
    ScriptedReceiver(const ScriptedReceiver&) = delete;
    ScriptedReceiver& operator=(const ScriptedReceiver&) = delete;
    HWND Window() const { return window; }

private:
    std::atomic<bool> stop{false};
    // Written on the receiver's thread and read on the test's, hence atomic. Null again once the
    // script has destroyed the window.
    std::atomic<HWND> window{nullptr};
    HANDLE sign = nullptr;
    std::thread thread;
};

// The instance's process: an event this test sets at the script's moment.
class Instance {
public:
    // With `endsAt` 0 no thread is started and the event stays unset: an instance that outlives
    // the exchange.
    explicit Instance(DWORD endsAt) : ended{CreateEventW(nullptr, TRUE, FALSE, nullptr)} {
        if (endsAt != 0) {
            thread = std::thread{[this, endsAt] {
                for (;;) {
                    {
                        // In a block of its own, so that the lock is released before the sleep and
                        // the window procedure can record the arrival.
                        const std::lock_guard lock{seen->mutex};
                        if (seen->arrived != 0 && GetTickCount64() - seen->arrived >= endsAt) {
                            break;
                        }
                    }
                    Sleep(2);
                }
                SetEvent(ended);
            }};
        }
    }
    ~Instance() {
        // The thread ends once the record has arrived and `endsAt` has passed, so this can wait
        // for that moment. The event is closed afterwards, because the thread sets it last.
        if (thread.joinable()) {
            thread.join();
        }
        CloseHandle(ended);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    HANDLE Handle() const { return ended; }

private:
    HANDLE ended;
    std::thread thread;
};

std::atomic<int> allowed{0};
std::atomic<DWORD> allowedProcess{0};
using AllowFunction = BOOL(WINAPI*)(DWORD);
AllowFunction platformAllow = nullptr;
// Stands in for user32's function while a test runs, counts the call and passes it on, so the
// platform's own effect and result are kept.
BOOL WINAPI RecordingAllow(DWORD process) {
    ++allowed;
    allowedProcess = process;
    return platformAllow(process);
}

class HandSecondStart : public ::testing::TestWithParam<Script> {};

TEST_P(HandSecondStart, ActsOnlyOnWhatItAsked) {
    const Script& row = GetParam();
    Seen observed;
    script = &row;
    seen = &observed;
    platformAllow = ReplaceImport("user32.dll", "AllowSetForegroundWindow", &RecordingAllow);
    ASSERT_NE(platformAllow, nullptr);
    allowed = 0;
    // Not a record ReadSecondStartRecord would take: the start must pass the bytes on unread. The
    // zeros inside and 0xFF at the end would show a copy that treated them as text.
    const std::byte record[] = {std::byte{1}, std::byte{2}, std::byte{0}, std::byte{3}, std::byte{0xFF}};
    // No row expects this value, so an answer that was never assigned fails.
    Answer answer = Answer::noWindow;
    ULONGLONG sent = 0;
    ULONGLONG ended = 0;
    DWORD sentTick = 0;
    {
        // The instance is destroyed first, then the receiver, and each joins its thread. After
        // this block nothing else touches `observed`, which is why the checks below take no lock.
        const ScriptedReceiver receiver;
        const Instance instance{row.endsAt};
        sent = GetTickCount64();
        // A second clock, in 32 bits like the answer-by time it is compared with below.
        sentTick = GetTickCount();
        answer = HandSecondStartTo(receiver.Window(), instance.Handle(), record, sizeof record, row.wait);
        ended = GetTickCount64();
    }
    ReplaceImport("user32.dll", "AllowSetForegroundWindow", platformAllow);

    EXPECT_EQ(answer, row.answer);
    EXPECT_GE(ended - sent, row.earliest);
    EXPECT_LE(ended - sent, row.earliest + 1500) << "slow, even for a machine under load";
    EXPECT_EQ(allowed, 1) << "the instance's process may come forward";
    EXPECT_EQ(allowedProcess, GetCurrentProcessId());
    EXPECT_EQ(observed.record, std::vector<std::byte>(std::begin(record), std::end(record)));
    // The answer-by time: the send's time-out ahead, at least a second.
    const DWORD timeout = row.wait < 1000 ? 1000 : (row.wait > 10000 ? 10000 : row.wait);
    // A wait of 300 gives a time-out of 1000, and one of 5000 gives 5000. The differences are
    // unsigned 32-bit, so they hold even if the tick count wraps between the two; the 100 ms allow
    // for the time from `sentTick` to the start's own reading.
    const auto answerBy = static_cast<DWORD>(observed.answerBy);
    EXPECT_GE(answerBy - sentTick, timeout);
    EXPECT_LE(answerBy - sentTick, timeout + 100);
    for (const WPARAM ticket : observed.askedTickets) {
        EXPECT_EQ(ticket, row.recordAnswer);
    }
    // 0 and 1 are answers in themselves, refused and closing, so there is nothing to ask about.
    if (row.recordAnswer <= 1) {
        EXPECT_TRUE(observed.askedTickets.empty()) << "asked without a ticket";
    }
    EXPECT_EQ(observed.withdrawSeen, row.withdraws);
    for (std::size_t index = 0; index < observed.questions.size(); ++index) {
        const bool last = index + 1 == observed.questions.size();
        // One withdraw, and only once the wait is over; asks otherwise.
        if (!(row.withdraws && row.claimWinsTheWithdraw)) {
            // The numbers are written out, so a change to the values of SecondStartQuestion on the
            // wire fails here. The row where the claim wins is left out, as asks follow its
            // withdraw.
            EXPECT_EQ(observed.questions[index], row.withdraws && last ? 1 : 0) << index;
        }
    }
}

// Two rows end at 400 for different reasons: a withdraw at 300 answered by a claim, accepted 100
// ms later; and a claim at 100 followed by a whole wait of 300. In the row claimed late, the claim
// at 300 moves the end to 700, so the decline at 500 still counts though the 400 from the send are
// over.
INSTANTIATE_TEST_SUITE_P(
    Scripts,
    HandSecondStart,
    ::testing::Values(Script{.what = "a record refused", .recordAnswer = 0, .answer = Answer::refused},
                      Script{.what = "an instance closing", .recordAnswer = 1, .answer = Answer::closing},
                      Script{.what = "claimed, then accepted",
                             .recordAnswer = 0xC0FFEE,
                             .changes = {{50, State::claimed}, {100, State::accepted}},
                             .answer = Answer::handedOver,
                             .earliest = 100},
                      Script{.what = "claimed, then declined",
                             .changes = {{50, State::claimed}, {100, State::declined}},
                             .answer = Answer::declined,
                             .earliest = 100},
                      Script{.what = "accepted at once, as a queue receiver's take answers",
                             .recordAnswer = 2,
                             .changes = {{30, State::accepted}},
                             .answer = Answer::handedOver,
                             .earliest = 30},
                      Script{.what = "never claimed: withdrawn at the end of the wait",
                             .wait = 300,
                             .recordAnswer = 0xFFFF'FFFFu,
                             .answer = Answer::notAnswering,
                             .earliest = 300,
                             .withdraws = true},
                      Script{.what = "the claim wins the race with the withdraw: followed",
                             .wait = 300,
                             .claimWinsTheWithdraw = true,
                             .answer = Answer::handedOver,
                             .earliest = 400,
                             .withdraws = true},
                      // Claimed late in the wait: the answer is waited for a whole wait from the claim, not the send.
                      Script{.what = "claimed late, declined after the wait from the send",
                             .wait = 400,
                             .changes = {{300, State::claimed}, {500, State::declined}},
                             .answer = Answer::declined,
                             .earliest = 500},
                      Script{.what = "claimed, never answered: the application has it",
                             .wait = 300,
                             .changes = {{100, State::claimed}},
                             .answer = Answer::handedOver,
                             .earliest = 400},
                      Script{.what = "withdrawn by another program",
                             .changes = {{100, State::withdrawn}},
                             .answer = Answer::notAnswering,
                             .earliest = 100},
                      Script{.what = "declined as the instance closed",
                             .changes = {{100, State::closing}},
                             .answer = Answer::closing,
                             .earliest = 100},
                      Script{.what = "a ticket the receiver does not know",
                             .changes = {{100, State::unknown}},
                             .answer = Answer::notAnswering,
                             .earliest = 100},
                      Script{.what = "an answer that is no state",
                             .changes = {{100, static_cast<State>(9)}},
                             .answer = Answer::notAnswering,
                             .earliest = 100},
                      Script{.what = "the instance ends with the record queued",
                             .endsAt = 100,
                             .answer = Answer::notAnswering,
                             .earliest = 100},
                      Script{.what = "the instance ends with the record claimed",
                             .changes = {{30, State::claimed}},
                             .endsAt = 100,
                             .answer = Answer::handedOver,
                             .earliest = 100},
                      Script{.what = "the window goes with the record queued",
                             .windowGoesAt = 100,
                             .answer = Answer::notAnswering,
                             .earliest = 100},
                      Script{.what = "the window goes with the record queued, its closed sign left",
                             .windowGoesAt = 100,
                             .signLeft = true,
                             .answer = Answer::closing,
                             .earliest = 100},
                      Script{.what = "the window goes with the record claimed",
                             .changes = {{30, State::claimed}},
                             .windowGoesAt = 100,
                             .answer = Answer::handedOver,
                             .earliest = 100}),
    [](const ::testing::TestParamInfo<Script>& parameter) { return "Row" + std::to_string(parameter.index); });

// A window that is gone: nothing sent, nobody allowed to come forward.
TEST(HandSecondStartTo, SendsNothingToAWindowThatIsGone) {
    platformAllow = ReplaceImport("user32.dll", "AllowSetForegroundWindow", &RecordingAllow);
    allowed = 0;
    HWND gone = nullptr;
    {
        Seen observed;
        // Needed although nothing is sent: the receiver's loop reads the script on each turn.
        const Script row{.what = "gone"};
        script = &row;
        seen = &observed;
        const ScriptedReceiver receiver;
        // Taken while the window lives; the end of the block destroys it and leaves a handle to
        // nothing.
        gone = receiver.Window();
    }
    const std::byte record[] = {std::byte{1}};
    EXPECT_EQ(HandSecondStartTo(gone, nullptr, record, sizeof record, 1000), Answer::noWindow);
    ReplaceImport("user32.dll", "AllowSetForegroundWindow", platformAllow);
    EXPECT_EQ(allowed, 0);
}

} // namespace
} // namespace jumptask::testing
