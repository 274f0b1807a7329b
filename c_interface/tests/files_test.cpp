// Files through jumptask-owner.dll: file items in a list of either version, the shell's Recent, a file
// type registered for the user; each the C++ call's behaviour behind a C record.
#include "jumptask/jumptask.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>

namespace jumptask::testing {
namespace {

// Publishing in the application form reaches Wine's stub (a failure at SetAppID or BeginList) only
// once every check has passed: what a check refuses says which item it read.
jumptask_error Publish(const jumptask_list& list) {
    jumptask_error error = JUMPTASK_ERROR_INIT;
    jumptask_publish_list(&list, JUMPTASK_FORM_APPLICATION, nullptr, nullptr, &error);
    return error;
}

bool ReachedTheShell(const jumptask_error& error) {
    return error.step == JUMPTASK_STEP_SET_APP_ID || error.step == JUMPTASK_STEP_BEGIN_LIST;
}

// A list's items are read whole, file_path with the rest: the one version of the record.
TEST(CFiles, FileItemsAreCheckedAsInCxx) {
    const std::wstring program = ThisProgram();
    const std::wstring missing = BesideThisProgram(L"no such file.txt");
    jumptask_item items[2] = {};
    items[0].title = L"Open";
    items[0].task_number = 3;
    items[1].file_path = program.c_str();
    const jumptask_category category[1] = {{L"Files", items, 2, JUMPTASK_KNOWN_NONE}};
    jumptask_list list = JUMPTASK_LIST_INIT;
    list.categories = category;
    list.category_count = 1;
    list.app_user_model_id = L"JumpTaskRelay.Test.Files";
    const jumptask_error published = Publish(list);
    EXPECT_TRUE(ReachedTheShell(published)) << jumptask_step_name(published.step);

    items[1].file_path = missing.c_str();
    const jumptask_error refused = Publish(list);
    EXPECT_EQ(refused.step, static_cast<uint32_t>(JUMPTASK_STEP_CHECK_FILE));
    EXPECT_EQ(refused.hresult, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(refused.category, 0u);
    EXPECT_EQ(refused.item, 1u);
    EXPECT_EQ(std::wstring(refused.path), missing);

    jumptask_list inTasks = JUMPTASK_LIST_INIT;
    items[1].file_path = program.c_str();
    inTasks.tasks = items;
    inTasks.task_count = 2;
    const jumptask_error task = Publish(inTasks);
    EXPECT_EQ(task.step, static_cast<uint32_t>(JUMPTASK_STEP_FILE_IN_TASKS));
    EXPECT_EQ(task.category, JUMPTASK_TASKS_CATEGORY);
    EXPECT_EQ(task.item, 1u);
}

// The link Wine's shell leaves in the user's Recent folder for a file called `name`.
std::wstring RecentLink(const std::wstring& name) {
    wchar_t* folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Recent, 0, nullptr, &folder))) {
        return L"(no Recent folder)";
    }
    std::wstring link = std::wstring{folder} + L"\\" + name + L".lnk";
    CoTaskMemFree(folder);
    return link;
}

// What that link points at.
std::wstring RecentTarget(const std::wstring& name) {
    const std::wstring link = RecentLink(name);
    std::wstring target = L"(no link)";
    IShellLinkW* shellLink = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shellLink)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shellLink->QueryInterface(IID_PPV_ARGS(&file)))) {
            if (SUCCEEDED(file->Load(link.c_str(), STGM_READ))) {
                wchar_t path[MAX_PATH] = {};
                shellLink->GetPath(path, MAX_PATH, nullptr, 0);
                target = path;
            }
            file->Release();
        }
        shellLink->Release();
    }
    return target;
}

TEST(CFiles, AddsToRecentAndClearsTheApplicationsOwnOnly) {
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    const std::wstring name = L"c recent.txt";
    const std::wstring path = BesideThisProgram(name.c_str());
    const HANDLE made = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    // Wine's shell keeps a link it finds of the same name (one of the other build's run, say).
    DeleteFileW(RecentLink(name).c_str());
    jumptask_error error = JUMPTASK_ERROR_INIT;
    EXPECT_EQ(jumptask_add_to_recent(path.c_str(), L"JumpTaskRelay.Test.Files", &error), JUMPTASK_OK)
        << jumptask_step_name(error.step);
    EXPECT_EQ(CompareStringOrdinal(RecentTarget(name).c_str(), -1, path.c_str(), -1, TRUE), CSTR_EQUAL);

    // Wine's application destinations are a stub: a named failure, and the user's Recent stays.
    const jumptask_result cleared = jumptask_clear_recent(L"JumpTaskRelay.Test.Files", &error);
    if (cleared != JUMPTASK_OK) {
        EXPECT_EQ(cleared, JUMPTASK_FAILED);
        EXPECT_TRUE(error.step == JUMPTASK_STEP_CREATE_DESTINATIONS || error.step == JUMPTASK_STEP_SET_APP_ID ||
                    error.step == JUMPTASK_STEP_REMOVE_DESTINATIONS)
            << jumptask_step_name(error.step);
    }
    EXPECT_EQ(CompareStringOrdinal(RecentTarget(name).c_str(), -1, path.c_str(), -1, TRUE), CSTR_EQUAL);
    DeleteFileW(path.c_str());
    CoUninitialize();
}

std::wstring UsersClass(const wchar_t* key, const wchar_t* name = nullptr) {
    wchar_t text[1024] = {};
    DWORD size = sizeof(text);
    const std::wstring path = std::wstring{L"Software\\Classes\\"} + key;
    return RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) == ERROR_SUCCESS
               ? std::wstring{text}
               : L"(none)";
}

TEST(CFiles, RegistersAFileTypeForTheUserAndRemovesItExactly) {
    const std::wstring program = ThisProgram();
    jumptask_file_type type;
    ASSERT_EQ(jumptask_file_type_init(&type, JUMPTASK_FILE_TYPE_VERSION), JUMPTASK_OK);
    EXPECT_EQ(type.extension, nullptr);
    EXPECT_EQ(jumptask_file_type_init(&type, JUMPTASK_FILE_TYPE_VERSION + 1), JUMPTASK_BAD_VERSION);
    EXPECT_EQ(jumptask_file_type_init(nullptr, JUMPTASK_FILE_TYPE_VERSION), JUMPTASK_NULL_POINTER);
    type.extension = L".jtcfile";
    type.prog_id = L"JumpTask.Test.CFile";
    type.type_name = L"C test file";
    type.app_user_model_id = L"JumpTaskRelay.Test.Files";
    type.application_path = program.c_str();

    size_t changed = 99;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    ASSERT_EQ(jumptask_register_file_type(&type, &changed, &error), JUMPTASK_OK) << jumptask_step_name(error.step);
    EXPECT_EQ(changed, 5u);
    EXPECT_EQ(UsersClass(L".jtcfile"), L"JumpTask.Test.CFile");
    EXPECT_EQ(UsersClass(L"JumpTask.Test.CFile", L"AppUserModelID"), L"JumpTaskRelay.Test.Files");
    EXPECT_EQ(jumptask_register_file_type(&type, &changed, &error), JUMPTASK_OK);
    EXPECT_EQ(changed, 0u) << "a second run changed something";

    // Another ProgID for the same extension: refused, then taken over when the flag says so.
    jumptask_file_type other = type;
    other.prog_id = L"JumpTask.Test.COther";
    EXPECT_EQ(jumptask_register_file_type(&other, &changed, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, static_cast<uint32_t>(JUMPTASK_STEP_FOREIGN_FILE_TYPE));
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(UsersClass(L".jtcfile"), L"JumpTask.Test.CFile");
    other.flags = JUMPTASK_FILE_TYPE_TAKE_OVER;
    EXPECT_EQ(jumptask_register_file_type(&other, &changed, &error), JUMPTASK_OK);
    EXPECT_EQ(UsersClass(L".jtcfile"), L"JumpTask.Test.COther");

    EXPECT_EQ(jumptask_unregister_file_type(&type, &changed, &error), JUMPTASK_OK);
    EXPECT_EQ(changed, 4u) << "all but the extension's default, which the other ProgID holds now";
    EXPECT_EQ(UsersClass(L".jtcfile"), L"JumpTask.Test.COther");
    EXPECT_EQ(UsersClass(L"JumpTask.Test.CFile"), L"(none)");
    EXPECT_EQ(jumptask_unregister_file_type(&other, &changed, &error), JUMPTASK_OK);
    EXPECT_EQ(changed, 5u);
    EXPECT_EQ(UsersClass(L".jtcfile"), L"(none)");
}

// Through the opener: the flag gives the opener's command, with the opener beside the application or
// the one named, and a missing opener is refused at its own step.
TEST(CFiles, RegistersAFileTypeThroughTheOpener) {
    const std::wstring program = ThisProgram();
    const std::wstring opener = BesideThisProgram(L"jumptask-opener.exe");
    jumptask_file_type type = JUMPTASK_FILE_TYPE_INIT;
    EXPECT_EQ(type.opener_path, nullptr);
    type.extension = L".jtcopened";
    type.prog_id = L"JumpTask.Test.COpened";
    type.type_name = L"C test file";
    type.app_user_model_id = L"JumpTaskRelay.Test.Files";
    type.application_path = program.c_str();
    type.flags = JUMPTASK_FILE_TYPE_THROUGH_OPENER;
    size_t changed = 0;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    ASSERT_EQ(jumptask_register_file_type(&type, &changed, &error), JUMPTASK_OK) << jumptask_step_name(error.step);
    EXPECT_EQ(UsersClass(L"JumpTask.Test.COpened\\shell\\open\\command"),
              L"\"" + opener + L"\" --app-id \"JumpTaskRelay.Test.Files\" --application \"" + program +
                  L"\" -- \"%1\"");

    const std::wstring missing = BesideThisProgram(L"no such opener.exe");
    type.opener_path = missing.c_str();
    EXPECT_EQ(jumptask_register_file_type(&type, &changed, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, static_cast<uint32_t>(JUMPTASK_STEP_CHECK_OPENER_PATH));
    EXPECT_EQ(error.hresult, static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
    type.opener_path = nullptr;
    EXPECT_EQ(jumptask_unregister_file_type(&type, &changed, &error), JUMPTASK_OK);
    EXPECT_EQ(changed, 5u);
    EXPECT_EQ(UsersClass(L".jtcopened"), L"(none)");
}

} // namespace
} // namespace jumptask::testing
