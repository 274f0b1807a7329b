// The Windows build's look at a file type's registration, against keys this test writes in the
// machine's classes (which the shell reads where the user's have nothing), and the finding made of
// what it read.
#include "explain/live_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace jumptask {
namespace {

constexpr wchar_t extension[] = L".jtexplaintest";
constexpr wchar_t progId[] = L"JumpTask.Test.ExplainFile";

class FileTypeReading : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_READ | KEY_WRITE, &classes),
                  ERROR_SUCCESS);
        TearDown();
    }
    void TearDown() override {
        RegDeleteTreeW(classes, extension);
        RegDeleteTreeW(classes, progId);
    }
    void Set(const std::wstring& key, const wchar_t* name, const std::wstring& value) const {
        HKEY made = nullptr;
        ASSERT_EQ(RegCreateKeyExW(classes, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(made,
                       name,
                       0,
                       REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(made);
    }
    HKEY classes = nullptr;
};

TEST_F(FileTypeReading, ReadsEachPieceAsTheShellSeesIt) {
    const std::u16string ext{u".jtexplaintest"};
    const auto look = [&](const std::u16string& application = u"") {
        const std::optional<FileTypeLook> seen = LookAtFileType(ext, u"Company.Notes", application);
        EXPECT_TRUE(seen.has_value());
        return seen.value_or(FileTypeLook{});
    };
    FileTypeLook seen = look();
    EXPECT_FALSE(seen.found.progId.has_value());
    EXPECT_EQ(seen.finding, FileTypeFinding::noProgId);

    Set(extension, nullptr, progId);
    seen = look();
    EXPECT_EQ(seen.found.progId, std::u16string{u"JumpTask.Test.ExplainFile"});
    EXPECT_FALSE(seen.found.progIdRegistered);

    Set(progId, nullptr, L"Explain test file");
    EXPECT_EQ(look().finding, FileTypeFinding::noAppUserModelId);
    Set(progId, L"AppUserModelID", L"Company.Notes");
    EXPECT_EQ(look().finding, FileTypeFinding::noOpenCommand);
    Set(std::wstring{progId} + L"\\shell\\open\\command", nullptr, L"\"C:\\Apps\\notes.exe\" \"%1\"");
    seen = look(u"C:\\Apps\\notes.exe");
    EXPECT_EQ(seen.found.appUserModelId, std::u16string{u"Company.Notes"});
    EXPECT_EQ(seen.found.openCommand, std::u16string{u"\"C:\\Apps\\notes.exe\" \"%1\""});
    EXPECT_EQ(seen.finding, FileTypeFinding::complete);
}

} // namespace
} // namespace jumptask
