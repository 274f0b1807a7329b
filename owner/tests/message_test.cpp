/*
 * Checks the parts that deal with Windows itself: the registered message number, reading a task
 * out of WM_COPYDATA, the HWND overload of the formatter, and the window's message filter.
 * ReadJumpTask gets records built on the stack and passed by address, so no message is sent. For
 * the filter test, the import of ChangeWindowMessageFilterEx is swapped for a recorder that notes
 * the call and passes it on to the platform.
 */
#include "jumptask/owner.h"
#include "tests/support/imports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace jumptask {
namespace {

using testing::ReplaceImport;

TEST(JumpTaskMessage, IsTheRegisteredNumberOfTheRelayMessageName) {
    // Windows gives the same number for the same name throughout a session, so registering the
    // name again here yields the value to compare with.
    EXPECT_EQ(JumpTaskMessage(), RegisterWindowMessageW(L"OLBA.JMPTASK"));
    EXPECT_GE(JumpTaskMessage(), 0xC000u); // registered messages lie in 0xC000 to 0xFFFF
    EXPECT_EQ(JumpTaskMessage(), JumpTaskMessage());
}

// Passes the bare address, as WM_COPYDATA does in lParam; the record must outlive the call that
// reads it.
LPARAM Address(const COPYDATASTRUCT& record) {
    return reinterpret_cast<LPARAM>(&record);
}

TEST(ReadJumpTask, GivesTheTaskOfTheRelayMessageOnly) {
    COPYDATASTRUCT relayRecord{};
    relayRecord.dwData = 4294967294u;
    COPYDATASTRUCT taskZero{};
    COPYDATASTRUCT noTask{};
    noTask.dwData = 4294967295u;
    // Beyond 32 bits, which only a 64-bit sender can send; its low 32 bits are task 7. In a 32-bit
    // owner the high bits are lost on the way, and it is task 7.
    COPYDATASTRUCT wide{};
    // In a 32-bit build this cast drops the high bits and leaves 7, which is why the expected
    // result depends on wideData.
    wide.dwData = static_cast<ULONG_PTR>(std::uint64_t{0x1'0000'0007u});
    constexpr bool wideData = sizeof(ULONG_PTR) > 4;
    COPYDATASTRUCT withData{};
    withData.dwData = 7;
    withData.cbData = 4;
    // Points at the record's own storage, so the block is readable memory and cbData describes
    // real bytes.
    withData.lpData = &withData.dwData;
    // One byte is a data block too: the relay sends none, whatever its size.
    COPYDATASTRUCT oneByte{};
    oneByte.dwData = 7;
    oneByte.cbData = 1;
    oneByte.lpData = &oneByte.dwData;
    // WM_COPYDATA normally carries the sender's window in wParam; the relay's messages are
    // recognised by the registered number in that place.
    const WPARAM relay = JumpTaskMessage();

    // The refused rows with another message or wParam reuse relayRecord, which the first row
    // accepts, so the record cannot be the cause of the refusal.
    struct ReadCase {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::optional<std::uint32_t> task;
    } const cases[] = {
        {"the relay's message", WM_COPYDATA, relay, Address(relayRecord), 4294967294u},
        {"the relay's message for task 0", WM_COPYDATA, relay, Address(taskZero), 0u},
        {"the no-task sentinel, which the relay never sends", WM_COPYDATA, relay, Address(noTask), std::nullopt},
        {"a dwData beyond 32 bits",
         WM_COPYDATA,
         relay,
         Address(wide),
         wideData ? std::nullopt : std::optional<std::uint32_t>{7}},
        {"another message", WM_USER, relay, Address(relayRecord), std::nullopt},
        {"a WM_COPYDATA from a window",
         WM_COPYDATA,
         reinterpret_cast<WPARAM>(GetDesktopWindow()),
         Address(relayRecord),
         std::nullopt},
        {"a WM_COPYDATA without sender", WM_COPYDATA, 0, Address(relayRecord), std::nullopt},
        {"a WM_COPYDATA with a data block", WM_COPYDATA, relay, Address(withData), std::nullopt},
        {"a WM_COPYDATA with one byte of data", WM_COPYDATA, relay, Address(oneByte), std::nullopt},
        {"no record at all", WM_COPYDATA, relay, 0, std::nullopt},
    };
    for (const ReadCase& row : cases) {
        EXPECT_EQ(ReadJumpTask(row.message, row.wParam, row.lParam), row.task) << row.what;
    }
}

TEST(FormatJumpTaskArgument, TakesAWindowAndGivesWideText) {
    // No such window has to exist: the expected text follows from the handle's value alone.
    const auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1A4));
    const std::optional<JumpTaskArgument> argument = FormatJumpTaskArgument(7, window);
    ASSERT_TRUE(argument.has_value());
    EXPECT_STREQ(WideText(*argument), L"-JMPTASK:7$1A4");
    EXPECT_FALSE(FormatJumpTaskArgument(7, static_cast<HWND>(nullptr)).has_value());
    // Several of these are small negative numbers cast to a handle. A 64-bit build sign-extends
    // them, so HWND_TOPMOST arrives as 0xFFFFFFFFFFFFFFFF and must be recognised by its low half.
    for (const HWND pseudo : {HWND_BROADCAST, HWND_TOPMOST, HWND_NOTOPMOST, HWND_MESSAGE, HWND_BOTTOM}) {
        EXPECT_FALSE(FormatJumpTaskArgument(7, pseudo).has_value()) << pseudo;
    }
}

// What ChangeWindowMessageFilterEx was last asked.
struct FilterCall {
    HWND window = nullptr;
    UINT message = 0;
    DWORD action = 0;
    int count = 0;
};
// Global because the recorder must have the exact signature of the import, which leaves no room
// for a context argument.
FilterCall filterCall;
using FilterFunction = BOOL(WINAPI*)(HWND, UINT, DWORD, PCHANGEFILTERSTRUCT);
// Must be set before anything calls the recorder, which calls through it without a check.
FilterFunction platformFilter = nullptr;

BOOL WINAPI RecordingFilter(HWND window, UINT message, DWORD action, PCHANGEFILTERSTRUCT status) {
    // The braced value is built before the assignment, so the count is the old one plus one.
    filterCall = {window, message, action, filterCall.count + 1};
    return platformFilter(window, message, action, status);
}

TEST(AllowJumpTaskMessages, LetsWmCopyDataThroughTheWindowsFilter) {
    // A child of HWND_MESSAGE is a message-only window: it is never shown and gets no broadcasts.
    const HWND receiver =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(receiver, nullptr);
    platformFilter = ReplaceImport("user32.dll", "ChangeWindowMessageFilterEx", &RecordingFilter);
    ASSERT_NE(platformFilter, nullptr);
    const Failure result = AllowJumpTaskMessages(receiver);
    // Puts the platform's function back before the results are checked, so later calls no longer
    // reach the recorder.
    ReplaceImport("user32.dll", "ChangeWindowMessageFilterEx", platformFilter);
    EXPECT_TRUE(Succeeded(result));
    EXPECT_EQ(filterCall.count, 1);
    EXPECT_EQ(filterCall.window, receiver);
    EXPECT_EQ(filterCall.message, static_cast<UINT>(WM_COPYDATA));
    EXPECT_EQ(filterCall.action, static_cast<DWORD>(MSGFLT_ALLOW));
    DestroyWindow(receiver);
}

} // namespace
} // namespace jumptask
