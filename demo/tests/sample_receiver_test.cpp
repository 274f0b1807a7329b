// The sample receiver's file type, as the README registers it: through the opener beside it, for this
// user.
#include "jumptask/handles.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace jumptask::testing {
namespace {

const std::wstring sample = BesideThisProgram(L"jumptask-sample-receiver.exe");
constexpr wchar_t command[] = L"Software\\Classes\\JumpTaskRelay.SampleReceiver.File\\shell\\open\\command";

std::wstring UsersValue(const wchar_t* key, const wchar_t* name = nullptr) {
    wchar_t text[2048] = {};
    DWORD size = sizeof text;
    return RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS ? text
                                                                                                            : L"(none)";
}

TEST(SampleReceiverFileType, IsRegisteredThroughTheOpenerAndRemovedAgain) {
    const std::wstring id = L"JumpTaskRelay.Test.SampleType";
    const Launch registered =
        LaunchAndWait(sample, L"\"" + sample + L"\" --app-id " + id + L" --register-file-type .jtsampletest");
    ASSERT_TRUE(registered.started);
    EXPECT_EQ(registered.exitCode, 0u);
    EXPECT_EQ(UsersValue(L"Software\\Classes\\.jtsampletest"), L"JumpTaskRelay.SampleReceiver.File");
    const std::wstring opener = BesideThisProgram(L"jumptask-opener.exe");
    const std::wstring open = UsersValue(command);
    EXPECT_EQ(open, L"\"" + opener + L"\" --app-id \"" + id + L"\" --application \"" + sample + L"\" -- \"%1\"");

    const Launch removed =
        LaunchAndWait(sample, L"\"" + sample + L"\" --app-id " + id + L" --unregister-file-type .jtsampletest");
    EXPECT_EQ(removed.exitCode, 0u);
    EXPECT_EQ(UsersValue(command), L"(none)");
    EXPECT_EQ(UsersValue(L"Software\\Classes\\.jtsampletest"), L"(none)");
}

// What it cannot register it says so, and exits 1; an option without its extension is a usage error.
TEST(SampleReceiverFileType, RefusesWhatItCannotRegister) {
    EXPECT_EQ(LaunchAndWait(sample, L"\"" + sample + L"\" --register-file-type sample").exitCode, 1u);
    EXPECT_EQ(LaunchAndWait(sample, L"\"" + sample + L"\" --register-file-type").exitCode, 2u);
    EXPECT_EQ(UsersValue(command), L"(none)");
}

} // namespace
} // namespace jumptask::testing
