// The sample receiver's file type, as the README registers it: through the opener beside it, for this
// user; and the registered command, run as the shell runs it, bringing a file to the running sample.
#include "jumptask/handles.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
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

std::string ReadAll(const std::wstring& path) {
    std::ifstream in{path.c_str()};
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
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

    // The command as the shell runs it for a file, while a sample receiver runs: the running one gets
    // the file as a second start, argument 0 the sample itself, and no second sample starts.
    const std::wstring output = BesideThisProgram(L"sample-type.out");
    const Started running{sample, L"\"" + sample + L"\" --app-id " + id, output};
    for (int wait = 0; wait < 500 && ReadAll(output).find("window 0x") == std::string::npos; ++wait) {
        Sleep(20);
    }
    std::wstring line = open;
    line.replace(line.find(L"%1"), 2, L"C:\\My Files\\notes.jtsampletest");
    const Launch opened = LaunchAndWait(opener, line);
    EXPECT_EQ(opened.exitCode, 0u);
    std::string printed;
    for (int wait = 0; wait < 500 && (printed = ReadAll(output)).find("second start: ") == std::string::npos; ++wait) {
        Sleep(20);
    }
    const std::string sampleText(sample.begin(), sample.end());
    EXPECT_NE(printed.find("second start: \"" + sampleText + "\" \"C:\\My Files\\notes.jtsampletest\" "),
              std::string::npos)
        << printed;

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
