// AddToRecent through Wine's real shell, read back from the user's Recent folder; ClearRecent against
// the recording stand-ins, and against Wine's own objects.
#include "jumptask/owner.h"
#include "jumptask/recent.h"
#include "stand_ins.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

std::wstring RecentFolder() {
    wchar_t* folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Recent, 0, nullptr, &folder))) {
        path = folder;
    }
    CoTaskMemFree(folder);
    return path;
}

// What each shell link in the Recent folder points at, read back through IShellLinkW::GetPath.
std::vector<std::wstring> RecentTargets() {
    std::vector<std::wstring> targets;
    const std::wstring folder = RecentFolder();
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*.lnk").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return targets;
    }
    do {
        IShellLinkW* link = nullptr;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)))) {
            continue;
        }
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&file)))) {
            if (SUCCEEDED(file->Load((folder + L"\\" + found.cFileName).c_str(), STGM_READ))) {
                wchar_t target[MAX_PATH] = {};
                link->GetPath(target, MAX_PATH, nullptr, 0);
                targets.emplace_back(target);
            }
            file->Release();
        }
        link->Release();
    } while (FindNextFileW(search, &found) != FALSE);
    FindClose(search);
    return targets;
}

bool InRecent(const std::wstring& path) {
    for (const std::wstring& target : RecentTargets()) {
        if (CompareStringOrdinal(target.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

// The targets, for a failure's message.
std::string Listed() {
    std::string listed;
    for (const std::wstring& target : RecentTargets()) {
        listed.append(1, '\'').append(Narrow(target)).append("' ");
    }
    return listed;
}

class RecentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com.Entered());
        ResetStandIns();
        ASSERT_FALSE(RecentFolder().empty());
    }
    void TearDown() override {
        for (const std::wstring& file : made) {
            DeleteFileW(file.c_str());
        }
    }
    // A new file of its own name beside the test program, not in Recent yet.
    std::wstring NewFile(const wchar_t* name) {
        std::wstring path = BesideThisProgram(name);
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        made.push_back(path);
        const std::wstring link = RecentFolder() + L"\\" + name + L".lnk";
        DeleteFileW(link.c_str());
        EXPECT_FALSE(InRecent(path));
        return path;
    }

    ComApartment com;
    std::vector<std::wstring> made;
};

// What decided AddToRecent's way under Wine: its shell drops SHARD_APPIDINFO without a word, records a
// link to the wrong file for SHARD_PATHW (it reads the wide path as an ANSI one), and the right one for
// SHARD_PIDL.
TEST_F(RecentTest, WinesShellTakesTheFileOnlyAsAnIdList) {
    if (ShellTakesApplicationIds()) {
        GTEST_SKIP() << "not Wine";
    }
    const std::wstring byId = NewFile(L"recent by id.txt");
    IShellItem* item = nullptr;
    ASSERT_HRESULT_SUCCEEDED(SHCreateItemFromParsingName(byId.c_str(), nullptr, IID_PPV_ARGS(&item)));
    SHARDAPPIDINFO information{item, L"Example.App"};
    SHAddToRecentDocs(SHARD_APPIDINFO, &information);
    item->Release();
    EXPECT_FALSE(InRecent(byId)) << "Wine took SHARD_APPIDINFO: AddToRecent need not pass over it";

    const std::wstring byPath = NewFile(L"recent by path.txt");
    SHAddToRecentDocs(SHARD_PATHW, byPath.c_str());
    EXPECT_FALSE(InRecent(byPath)) << "Wine reads SHARD_PATHW right now: " << Listed();

    const std::wstring byList = NewFile(L"recent by list.txt");
    PIDLIST_ABSOLUTE list = nullptr;
    ASSERT_HRESULT_SUCCEEDED(SHParseDisplayName(byList.c_str(), nullptr, &list, 0, nullptr));
    SHAddToRecentDocs(SHARD_PIDL, list);
    CoTaskMemFree(list);
    EXPECT_TRUE(InRecent(byList)) << Listed();
}

// The file lands in the user's Recent folder as a link naming it, with an application's ID or without.
TEST_F(RecentTest, AddsAFileToRecentAsALinkThatNamesIt) {
    const struct {
        const wchar_t* name;
        const wchar_t* appUserModelId;
    } cases[] = {{L"recent notes.txt", L"Example.App"}, {L"recent without id.txt", nullptr}};
    for (const auto& row : cases) {
        const std::wstring path = NewFile(row.name);
        const Failure added = AddToRecent(path.c_str(), row.appUserModelId);
        ASSERT_TRUE(Succeeded(added)) << StepName(added.step) << std::hex << " " << added.error;
        EXPECT_TRUE(InRecent(path)) << Narrow(path) << " is not in " << Narrow(RecentFolder()) << ": " << Listed();
    }
}

TEST_F(RecentTest, RefusesWhatNamesNoFileBeforeTheShellSeesIt) {
    const std::wstring tooLong(MAX_PATH, L'x');
    const std::wstring missing = BesideThisProgram(L"no such recent file.txt");
    const std::wstring folder = BesideThisProgram(L"");
    const struct {
        const char* what;
        const wchar_t* path;
        HRESULT error;
    } cases[] = {
        {"a null path", nullptr, E_INVALIDARG},
        {"an empty path", L"", E_INVALIDARG},
        {"a path too long", tooLong.c_str(), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
        {"a file that does not exist", missing.c_str(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {"a folder", folder.c_str(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    for (const auto& row : cases) {
        const Failure refused = AddToRecent(row.path, L"Example.App");
        EXPECT_EQ(refused.step, Step::checkFile) << row.what << ": " << StepName(refused.step);
        EXPECT_EQ(refused.error, row.error) << row.what << std::hex << ": " << refused.error;
        // Only this case's own path: the runner runs other cases, which add files, side by side.
        if (row.path != nullptr && row.path[0] != L'\0') {
            EXPECT_FALSE(InRecent(row.path)) << row.what << ": a refused file reached the shell";
        }
    }
}

// Clearing asks for this application's destinations only: its ID first, then all of its entries.
TEST_F(RecentTest, ClearingRemovesTheApplicationsOwnEntriesOnly) {
    ASSERT_TRUE(Succeeded(ClearRecent(L"Example.App", StandInServices())));
    EXPECT_EQ(
        Recorded().calls,
        (std::vector<std::string>{"CreateDestinations", "Destinations SetAppID Example.App", "RemoveAllDestinations"}));
    ResetStandIns();
    ASSERT_TRUE(Succeeded(ClearRecent(nullptr, StandInServices())));
    EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"CreateDestinations", "RemoveAllDestinations"}))
        << "the process's own ID: none set";

    const struct {
        const char* call;
        Step step;
        std::size_t calls; // how many were made
    } cases[] = {
        {"CreateDestinations", Step::createDestinations, 1},
        {"Destinations SetAppID", Step::setAppId, 2},
        {"RemoveAllDestinations", Step::removeDestinations, 3},
    };
    constexpr HRESULT injected = static_cast<HRESULT>(0x8004C0DE);
    for (const auto& row : cases) {
        ResetStandIns();
        InjectFailure({row.call, injected});
        const Failure failed = ClearRecent(L"Example.App", StandInServices());
        EXPECT_EQ(failed.step, row.step) << row.call << ": " << StepName(failed.step);
        EXPECT_EQ(failed.error, injected) << row.call;
        EXPECT_EQ(Recorded().calls.size(), row.calls) << row.call << ": it went on after the failure";
    }
}

// The system's own clearing (Wine's application destinations are a stub: a named failure) never takes
// the user's Recent Items with it.
TEST_F(RecentTest, TheSystemsClearingLeavesTheUsersRecentItems) {
    const std::wstring path = NewFile(L"recent kept.txt");
    ASSERT_TRUE(Succeeded(AddToRecent(path.c_str(), L"Example.App")));
    const Failure cleared = ClearRecent(L"Example.App");
    if (!Succeeded(cleared)) {
        EXPECT_TRUE(cleared.step == Step::createDestinations || cleared.step == Step::setAppId ||
                    cleared.step == Step::removeDestinations)
            << StepName(cleared.step);
    }
    EXPECT_TRUE(InRecent(path));
}

} // namespace
} // namespace jumptask::testing
