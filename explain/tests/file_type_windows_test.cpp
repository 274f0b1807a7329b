// The Windows build's reading of a file type's registration, against keys this test writes where
// HKEY_CLASSES_ROOT shows them (the machine's classes: Wine's HKEY_CLASSES_ROOT does not show the
// user's), and the finding made of what it read.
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
    FileTypeCheck check = ReadFileType(ext);
    EXPECT_TRUE(check.looked);
    EXPECT_FALSE(check.progId.has_value());
    EXPECT_EQ(FindingOf(check, u"Company.Notes", u""), FileTypeFinding::noProgId);

    Set(extension, nullptr, progId);
    check = ReadFileType(ext);
    EXPECT_EQ(check.progId, std::u16string{u"JumpTask.Test.ExplainFile"});
    EXPECT_FALSE(check.progIdExists);

    Set(progId, nullptr, L"Explain test file");
    EXPECT_EQ(FindingOf(ReadFileType(ext), u"Company.Notes", u""), FileTypeFinding::noAppUserModelId);
    Set(progId, L"AppUserModelID", L"Company.Notes");
    EXPECT_EQ(FindingOf(ReadFileType(ext), u"Company.Notes", u""), FileTypeFinding::noOpenCommand);
    Set(std::wstring{progId} + L"\\shell\\open\\command", nullptr, L"\"C:\\Apps\\notes.exe\" \"%1\"");
    check = ReadFileType(ext);
    EXPECT_EQ(check.appUserModelId, std::u16string{u"Company.Notes"});
    EXPECT_EQ(check.openCommand, std::u16string{u"\"C:\\Apps\\notes.exe\" \"%1\""});
    EXPECT_EQ(FindingOf(check, u"Company.Notes", u"C:\\Apps\\notes.exe"), FileTypeFinding::complete);
}

// Through the opener: the reading looks whether the opener, and the application its command names,
// are there (the opener beside this test is; a program in a folder that does not exist is not).
TEST_F(FileTypeReading, ReadsWhetherTheOpenerAndItsApplicationAreThere) {
    wchar_t path[MAX_PATH];
    std::wstring here{path, GetModuleFileNameW(nullptr, path, MAX_PATH)};
    here.erase(here.find_last_of(L'\\') + 1);
    const std::wstring opener = here + L"jumptask-opener.exe";
    const std::wstring application = here + L"file_type_windows_test.exe";
    const std::wstring gone = L"C:\\No Such Folder\\jumptask-opener.exe";
    Set(extension, nullptr, progId);
    Set(progId, nullptr, L"Explain test file");
    Set(progId, L"AppUserModelID", L"Company.Notes");
    const std::u16string ext{u".jtexplaintest"};
    const struct {
        std::wstring opener;
        std::wstring application;
        bool openerThere;
        bool applicationThere;
        FileTypeFinding finding;
    } rows[] = {
        {opener, application, true, true, FileTypeFinding::complete},
        {opener, L"C:\\No Such Folder\\notes.exe", true, false, FileTypeFinding::noApplication},
        {gone, application, false, true, FileTypeFinding::noOpener},
    };
    for (const auto& row : rows) {
        Set(std::wstring{progId} + L"\\shell\\open\\command",
            nullptr,
            L"\"" + row.opener + L"\" --app-id \"Company.Notes\" --application \"" + row.application + L"\" -- \"%1\"");
        const FileTypeCheck check = ReadFileType(ext);
        EXPECT_EQ(check.openerExists, row.openerThere);
        EXPECT_EQ(check.openedApplicationExists, row.applicationThere);
        EXPECT_EQ(FindingOf(check, u"Company.Notes", u""), row.finding);
    }
    // A plain command is not looked at that way.
    Set(std::wstring{progId} + L"\\shell\\open\\command", nullptr, L"\"" + gone + L"x\" \"%1\"");
    EXPECT_FALSE(ReadFileType(ext).openerExists.has_value());
}

} // namespace
} // namespace jumptask
