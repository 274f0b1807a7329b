// Files through jumptask-owner.dll: file items in a list of either version, the shell's Recent, a file
// type registered for the user; each the C++ call's behaviour behind a C record.
#include "jumptask/jumptask.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

// Publishing in the application form reaches Wine's stub (a failure at SetAppID or BeginList) only
// once every check has passed: what a check refuses says which item it read.
jumptask_error Publish(const jumptask_list& list) {
    // The result code is left unread: the error's step alone tells the callers whether a check
    // refused the list or the shell was reached, and a refusal also carries the place and the
    // path.
    jumptask_error error = JUMPTASK_ERROR_INIT;
    jumptask_publish_list(&list, JUMPTASK_FORM_APPLICATION, nullptr, nullptr, &error);
    return error;
}

// Either of the shell's two steps will do, as both come after the checks. A step of any check
// gives false, and the test then prints that step's name.
bool ReachedTheShell(const jumptask_error& error) {
    return error.step == JUMPTASK_STEP_SET_APP_ID || error.step == JUMPTASK_STEP_BEGIN_LIST;
}

// A list's items are read whole, file_path with the rest: the one version of the record.
TEST(CFiles, FileItemsAreCheckedAsInCxx) {
    // The running program serves as a file that exists, so the first publication passes the file
    // check with it; the name beside it must stay one that nothing creates.
    const std::wstring program = ThisProgram();
    const std::wstring missing = BesideThisProgram(L"no such file.txt");
    // Zeroed items, so what is not set below is null or 0. Item 0 is a task with a title and a
    // number; item 1 has only a path, which makes it a file item that needs no title.
    jumptask_item items[2] = {};
    items[0].title = L"Open";
    items[0].task_number = 3;
    items[1].file_path = program.c_str();
    // The category holds a pointer to the items and no copy of them, so a change made to `items`
    // later is seen by the next publication of the same list.
    const jumptask_category category[1] = {{L"Files", items, 2, JUMPTASK_KNOWN_NONE}};
    jumptask_list list = JUMPTASK_LIST_INIT;
    list.categories = category;
    list.category_count = 1;
    list.app_user_model_id = L"JumpTaskRelay.Test.Files";
    const jumptask_error published = Publish(list);
    EXPECT_TRUE(ReachedTheShell(published)) << jumptask_step_name(published.step);

    // The one change from the list that passed is this path, so the refusal can only come from it.
    items[1].file_path = missing.c_str();
    const jumptask_error refused = Publish(list);
    EXPECT_EQ(refused.step, static_cast<uint32_t>(JUMPTASK_STEP_CHECK_FILE));
    EXPECT_EQ(refused.hresult, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // Places count from 0: category 0 is the only category, and item 1 is the second item, the one
    // with the missing file.
    EXPECT_EQ(refused.category, 0u);
    EXPECT_EQ(refused.item, 1u);
    // Made a string first, so that the characters are compared and not two addresses.
    EXPECT_EQ(std::wstring(refused.path), missing);

    jumptask_list inTasks = JUMPTASK_LIST_INIT;
    // The path is good again. What is refused now is the place of the file item among the tasks,
    // not the file itself.
    items[1].file_path = program.c_str();
    inTasks.tasks = items;
    inTasks.task_count = 2;
    const jumptask_error task = Publish(inTasks);
    EXPECT_EQ(task.step, static_cast<uint32_t>(JUMPTASK_STEP_FILE_IN_TASKS));
    // Tasks belong to no numbered category, so this constant stands where a category's index would
    // be; the item's index is still its place in `tasks`.
    EXPECT_EQ(task.category, JUMPTASK_TASKS_CATEGORY);
    EXPECT_EQ(task.item, 1u);
}

// The link Wine's shell leaves in the user's Recent folder for a file called `name`.
std::wstring RecentLink(const std::wstring& name) {
    // The shell allocates the folder's text and the caller frees it with CoTaskMemFree, which is
    // why the link's path is put together before the free. Without a folder the text returned is
    // no usable path, so loading it as a link fails and RecentTarget gives its own "(no link)".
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
    // COM must be up on the calling thread before this is called. The placeholder text stays when
    // the object can't be made, lacks the interface or can't load the link; it equals no full
    // path, so the caller's comparison fails with no crash.
    const std::wstring link = RecentLink(name);
    std::wstring target = L"(no link)";
    IShellLinkW* shellLink = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shellLink)))) {
        // Two interfaces of one object: IPersistFile reads the .lnk file in, and IShellLinkW then
        // gives the path from what was read. Each is a reference of its own and is released on its
        // own.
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
    // The link object that RecentTarget creates needs COM on this thread. The call at the end of
    // the test balances this one, so it must stay behind the last use of RecentTarget.
    ASSERT_HRESULT_SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    const std::wstring name = L"c recent.txt";
    const std::wstring path = BesideThisProgram(name.c_str());
    // CREATE_ALWAYS also empties a file left by an earlier run. The share mode of 0 keeps others
    // from opening the file while this handle is open, so the handle is closed before the shell is
    // given the path.
    const HANDLE made = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    // Wine's shell keeps a link it finds of the same name (one of the other build's run, say).
    DeleteFileW(RecentLink(name).c_str());
    jumptask_error error = JUMPTASK_ERROR_INIT;
    EXPECT_EQ(jumptask_add_to_recent(path.c_str(), L"JumpTaskRelay.Test.Files", &error), JUMPTASK_OK)
        << jumptask_step_name(error.step);
    // Paths are compared without regard to letter case (the TRUE), as Windows does with file
    // names; -1 means that the text ends at its 0. The call returns CSTR_EQUAL for equal texts,
    // not a truth value, and 0 only when it fails.
    EXPECT_EQ(CompareStringOrdinal(RecentTarget(name).c_str(), -1, path.c_str(), -1, TRUE), CSTR_EQUAL);

    // Wine's application destinations are a stub: a named failure, and the user's Recent stays.
    const jumptask_result cleared = jumptask_clear_recent(L"JumpTaskRelay.Test.Files", &error);
    // Both outcomes pass: a shell that can clear the list gives JUMPTASK_OK, and a failure must
    // name one of the three steps of the clearing itself.
    if (cleared != JUMPTASK_OK) {
        EXPECT_EQ(cleared, JUMPTASK_FAILED);
        EXPECT_TRUE(error.step == JUMPTASK_STEP_CREATE_DESTINATIONS || error.step == JUMPTASK_STEP_SET_APP_ID ||
                    error.step == JUMPTASK_STEP_REMOVE_DESTINATIONS)
            << jumptask_step_name(error.step);
    }
    // The same link is read a second time: whichever way the clearing went, it must not have taken
    // the user's own entry.
    EXPECT_EQ(CompareStringOrdinal(RecentTarget(name).c_str(), -1, path.c_str(), -1, TRUE), CSTR_EQUAL);
    DeleteFileW(path.c_str());
    CoUninitialize();
}

// Reads a text under the user's own classes; without `name` it is the key's default value. The
// size goes in as bytes, 2048 for the 1024 wide characters. A missing key, a missing value, a
// value that is not a REG_SZ and one too long for the buffer all come back as "(none)".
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
    // Declared without a value on purpose: the init call has to fill it, and the null extension
    // shows that it did. No fresh init follows the two refused calls, so the test relies on the
    // record still being usable after them.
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

    // No call is expected to report 99, so a count that the DLL left alone would show up as a
    // failure.
    size_t changed = 99;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    ASSERT_EQ(jumptask_register_file_type(&type, &changed, &error), JUMPTASK_OK) << jumptask_step_name(error.step);
    EXPECT_EQ(changed, 5u);
    EXPECT_EQ(UsersClass(L".jtcfile"), L"JumpTask.Test.CFile");
    EXPECT_EQ(UsersClass(L"JumpTask.Test.CFile", L"AppUserModelID"), L"JumpTaskRelay.Test.Files");
    // The same record once more: everything is in place already, so the count goes from 5 to 0.
    EXPECT_EQ(jumptask_register_file_type(&type, &changed, &error), JUMPTASK_OK);
    EXPECT_EQ(changed, 0u) << "a second run changed something";

    // Another ProgID for the same extension: refused, then taken over when the flag says so.
    jumptask_file_type other = type;
    // `other` is a copy of the record, so it shares the extension and the remaining texts with
    // `type` and differs in the ProgID alone. The flag set on it later leaves `type` as it was.
    other.prog_id = L"JumpTask.Test.COther";
    EXPECT_EQ(jumptask_register_file_type(&other, &changed, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, static_cast<uint32_t>(JUMPTASK_STEP_FOREIGN_FILE_TYPE));
    EXPECT_EQ(changed, 0u);
    // The refusal has to leave the extension with its first owner.
    EXPECT_EQ(UsersClass(L".jtcfile"), L"JumpTask.Test.CFile");
    other.flags = JUMPTASK_FILE_TYPE_TAKE_OVER;
    EXPECT_EQ(jumptask_register_file_type(&other, &changed, &error), JUMPTASK_OK);
    EXPECT_EQ(UsersClass(L".jtcfile"), L"JumpTask.Test.COther");

    // The order matters. While `other` holds the extension, removing `type` takes 4 of the 5
    // things it registered and leaves the extension's default alone. Then `other` is removed with
    // all 5 of its own, that default among them, and only after that does the extension read as
    // "(none)".
    EXPECT_EQ(jumptask_unregister_file_type(&type, &changed, &error), JUMPTASK_OK);
    EXPECT_EQ(changed, 4u) << "all but the extension's default, which the other ProgID holds now";
    EXPECT_EQ(UsersClass(L".jtcfile"), L"JumpTask.Test.COther");
    EXPECT_EQ(UsersClass(L"JumpTask.Test.CFile"), L"(none)");
    EXPECT_EQ(jumptask_unregister_file_type(&other, &changed, &error), JUMPTASK_OK);
    EXPECT_EQ(changed, 5u);
    EXPECT_EQ(UsersClass(L".jtcfile"), L"(none)");
}

// A file type's check through the DLL, on a registration of the test's own: the finding, the pieces
// found as flags, and their texts in the caller's room, all or none of them.
class CFileTypeCheck : public ::testing::Test {
protected:
    // The record only borrows its texts: the pointers lead into the fixture's const strings, which
    // live as long as the test. The removal clears what a run cut short under the same process
    // number may have left, so each test starts unregistered; whether there was something to
    // remove doesn't matter.
    void SetUp() override {
        type.extension = extension.c_str();
        type.prog_id = progId.c_str();
        type.type_name = L"C check file";
        type.app_user_model_id = L"JumpTaskRelay.Test.Check";
        type.application_path = program.c_str();
        jumptask_unregister_file_type(&type, nullptr, nullptr);
    }
    // GoogleTest runs this after a failed ASSERT in the test's body too, so a failing test doesn't
    // leave its type in the user's registry.
    void TearDown() override { jumptask_unregister_file_type(&type, nullptr, nullptr); }

    // The check of the test's type for `id`, with room for `room` code units of text, every one of
    // them marked first.
    jumptask_result Check(const wchar_t* id, std::size_t room, const wchar_t* application = nullptr) {
        // One unit more than the DLL is told of: texts[room] lies past the stated capacity, and a
        // changed mark there shows a write beyond it. The next call refills this buffer, so the
        // text pointers in `check` hold only until then.
        texts.assign(room + 1, L'#');
        // The pattern makes a field that the DLL failed to set stand out, where zeros could pass
        // for an answer. The version, the place and the capacity are what the caller supplies, so
        // they are set after it.
        std::memset(&check, 0xA5, sizeof check);
        check.version = JUMPTASK_FILE_TYPE_CHECK_VERSION;
        check.texts = room == 0 ? nullptr : texts.data();
        check.text_capacity = room;
        // Reset for each call, so a step printed with a failure belongs to this call and not to an
        // earlier one.
        error = JUMPTASK_ERROR_INIT;
        return jumptask_check_file_type(type.extension, id, application, &check, &error);
    }
    // A wide string can't be made from a null pointer; this way a missing text fails its
    // comparison and is named in the output.
    static std::wstring Text(const wchar_t* text) { return text == nullptr ? L"(null)" : text; }

    // Its own names: the cases may run at once, each in a process of its own.
    const std::wstring extension = L".jtccheck" + std::to_wstring(GetCurrentProcessId());
    const std::wstring progId = L"JumpTask.Test.CCheck" + std::to_wstring(GetCurrentProcessId());
    const std::wstring program = ThisProgram();
    // Members are initialized in the order of their declaration, so this has to stay below
    // `program`. For C:\t\a.exe it gives "C:\t\a.exe" "%1", both parts in quotes.
    const std::wstring command = L"\"" + program + L"\" \"%1\"";
    jumptask_file_type type = JUMPTASK_FILE_TYPE_INIT;
    jumptask_file_type_check check{};
    std::vector<wchar_t> texts;
    jumptask_error error = JUMPTASK_ERROR_INIT;
};

TEST_F(CFileTypeCheck, GivesTheFindingAndWhatWasFound) {
    ASSERT_EQ(jumptask_register_file_type(&type, nullptr, nullptr), JUMPTASK_OK);
    constexpr uint32_t all = JUMPTASK_FOUND_PROG_ID | JUMPTASK_FOUND_PROG_ID_KEY | JUMPTASK_FOUND_APP_USER_MODEL_ID |
                             JUMPTASK_FOUND_OPEN_COMMAND;
    // The texts lie in one buffer, each with its own ending 0, hence the 3. A ProgID of 24 units,
    // an ID of 24 and a command of 37 come to 24 + 24 + 37 + 3 = 88.
    const std::size_t length = std::wcslen(type.prog_id) + std::wcslen(type.app_user_model_id) + command.size() + 3;
    // The ID and the application are what the caller asks about, not what is registered. Without
    // an application the program is not held against the registration, and the finding can still
    // be complete.
    const struct {
        const char* what;
        const wchar_t* id;
        const wchar_t* application;
        uint32_t finding;
    } rows[] = {
        {"its own", L"JumpTaskRelay.Test.Check", program.c_str(), JUMPTASK_FILE_TYPE_FINDING_COMPLETE},
        {"its own in another letter case", L"jumptaskrelay.test.CHECK", nullptr, JUMPTASK_FILE_TYPE_FINDING_COMPLETE},
        {"another application's", L"Other.App", nullptr, JUMPTASK_FILE_TYPE_FINDING_OTHER_APP_USER_MODEL_ID},
        {"another program",
         L"JumpTaskRelay.Test.Check",
         L"C:\\Other\\other.exe",
         JUMPTASK_FILE_TYPE_FINDING_OTHER_PROGRAM},
    };
    for (const auto& row : rows) {
        // The room is exactly what the texts need, so the check below of texts[length] looks at
        // the first unit past them.
        ASSERT_EQ(Check(row.id, length, row.application), JUMPTASK_OK)
            << row.what << ": " << jumptask_step_name(error.step);
        EXPECT_EQ(check.finding, row.finding) << row.what;
        // A mismatch changes the finding only: the flags and the texts tell what is registered,
        // and so are the same in each row.
        EXPECT_EQ(check.found, all) << row.what;
        EXPECT_EQ(check.text_length, length) << row.what;
        EXPECT_EQ(Text(check.prog_id), type.prog_id) << row.what;
        EXPECT_EQ(Text(check.app_user_model_id), type.app_user_model_id) << row.what;
        EXPECT_EQ(Text(check.open_command), command) << row.what;
        EXPECT_EQ(texts[length], L'#') << row.what << ": written past the texts";
    }

    // Unregistered: nothing found, each text "" (its 0 alone).
    ASSERT_EQ(jumptask_unregister_file_type(&type, nullptr, nullptr), JUMPTASK_OK);
    // Three empty texts still take one unit each for their 0, so a room of 3 is just enough and
    // the length is 3.
    ASSERT_EQ(Check(type.app_user_model_id, 3), JUMPTASK_OK);
    EXPECT_EQ(check.finding, static_cast<uint32_t>(JUMPTASK_FILE_TYPE_FINDING_NO_PROG_ID));
    EXPECT_EQ(check.found, 0u);
    EXPECT_EQ(check.text_length, 3u);
    EXPECT_EQ(Text(check.prog_id), L"");
    EXPECT_EQ(Text(check.open_command), L"");
}

// Registered through the opener, the type is complete for its application; for another ID the
// ProgID's own is weighed first; for another executable the opener starts the wrong one.
TEST_F(CFileTypeCheck, FindsARegistrationThroughTheOpenerComplete) {
    // The flag goes on before registering, as it decides which open command is written.
    type.flags = JUMPTASK_FILE_TYPE_THROUGH_OPENER;
    ASSERT_EQ(jumptask_register_file_type(&type, nullptr, &error), JUMPTASK_OK) << jumptask_step_name(error.step);
    const struct {
        const char* what;
        const wchar_t* id;
        const wchar_t* application;
        uint32_t finding;
    } rows[] = {
        {"its own", L"JumpTaskRelay.Test.Check", program.c_str(), JUMPTASK_FILE_TYPE_FINDING_COMPLETE},
        {"its own, no executable given", L"JumpTaskRelay.Test.Check", nullptr, JUMPTASK_FILE_TYPE_FINDING_COMPLETE},
        {"another application's", L"Other.App", nullptr, JUMPTASK_FILE_TYPE_FINDING_OTHER_APP_USER_MODEL_ID},
        {"another program",
         L"JumpTaskRelay.Test.Check",
         L"C:\\Other\\other.exe",
         JUMPTASK_FILE_TYPE_FINDING_OTHER_PROGRAM},
    };
    for (const auto& row : rows) {
        // The opener's command is longer than the plain one and its length is not tested here, so
        // the room is simply ample. If it were too small the text would be null and the comparison
        // below would fail.
        ASSERT_EQ(Check(row.id, 1024, row.application), JUMPTASK_OK)
            << row.what << ": " << jumptask_step_name(error.step);
        EXPECT_EQ(check.finding, row.finding) << row.what << ": " << check.finding;
        // rfind from position 0 can match only at the start, so 0 means that the command begins
        // with the opener and anything else gives npos. The type is complete for this program all
        // the same: the application compared is the one the opener is told to start, not the
        // opener.
        EXPECT_EQ(Text(check.open_command).rfind(L"\"" + BesideThisProgram(L"jumptask-opener.exe") + L"\" ", 0), 0u)
            << row.what;
    }
}

// The texts go in only when they all fit; the finding and the flags whatever the room.
TEST_F(CFileTypeCheck, WritesTheTextsOnlyWhenTheyAllFit) {
    ASSERT_EQ(jumptask_register_file_type(&type, nullptr, nullptr), JUMPTASK_OK);
    // This first check is there for the length alone, from which the rows below take their rooms.
    ASSERT_EQ(Check(type.app_user_model_id, 1024), JUMPTASK_OK);
    const std::size_t length = check.text_length;
    // With texts of 88 units in all, 88 is enough and 87 is not. A room of 25 would hold a ProgID
    // of 24 with its 0, and still nothing is written, not even that one text.
    const struct {
        const char* what;
        std::size_t room;
        bool written;
    } rows[] = {
        {"room for them exactly", length, true},
        {"one code unit short", length - 1, false},
        {"room for the first alone", std::wcslen(type.prog_id) + 1, false},
        {"no room", 0, false},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(Check(type.app_user_model_id, row.room), JUMPTASK_OK) << row.what;
        // What a caller needs for a second try is there in each row: it can ask with no room, read
        // text_length and ask again with a buffer of that size.
        EXPECT_EQ(check.finding, static_cast<uint32_t>(JUMPTASK_FILE_TYPE_FINDING_COMPLETE)) << row.what;
        EXPECT_EQ(check.found & JUMPTASK_FOUND_OPEN_COMMAND, JUMPTASK_FOUND_OPEN_COMMAND) << row.what;
        EXPECT_EQ(check.text_length, length) << row.what;
        EXPECT_EQ(check.prog_id != nullptr, row.written) << row.what;
        EXPECT_EQ(check.app_user_model_id != nullptr, row.written) << row.what;
        EXPECT_EQ(check.open_command != nullptr, row.written) << row.what;
        // Where the texts were written, only the extra unit past them is looked at; where they
        // were not, the whole buffer from 0 must still hold its marks. For a room of 87 that is 88
        // units.
        for (std::size_t unit = row.written ? length : 0; unit < texts.size(); ++unit) {
            EXPECT_EQ(texts[unit], L'#') << row.what << ": a text written at " << unit;
        }
    }
}

TEST_F(CFileTypeCheck, RefusesWhatItCannotCheckAndWritesNoRecordThen) {
    // Each is one unit over its limit; 128 characters is the most that Windows allows an
    // application ID. The parentheses matter: in braces the two values would be read as a list of
    // characters.
    const std::wstring tooLong(JUMPTASK_LONGEST_TEXT + 1, L'x');
    const std::wstring longId(129, L'i');
    // No row needs a registered type, as the refusal comes from the arguments themselves. Null
    // pointers, versions and the overlong path stop at the argument step with a result of their
    // own, while a malformed extension or ID gives JUMPTASK_FAILED at the registration's step.
    const struct {
        const char* what;
        const wchar_t* extension;
        const wchar_t* id;
        const wchar_t* application;
        uint32_t version;
        bool roomWithoutPlace;
        bool noRecord;
        jumptask_result result;
        uint32_t step;
    } rows[] = {
        {"no extension",
         nullptr,
         L"A.B",
         nullptr,
         1,
         false,
         false,
         JUMPTASK_NULL_POINTER,
         JUMPTASK_STEP_CHECK_ARGUMENTS},
        {"no ID", L".a", nullptr, nullptr, 1, false, false, JUMPTASK_NULL_POINTER, JUMPTASK_STEP_CHECK_ARGUMENTS},
        {"no record", L".a", L"A.B", nullptr, 1, false, true, JUMPTASK_NULL_POINTER, JUMPTASK_STEP_CHECK_ARGUMENTS},
        {"room for texts without a place",
         L".a",
         L"A.B",
         nullptr,
         1,
         true,
         false,
         JUMPTASK_NULL_POINTER,
         JUMPTASK_STEP_CHECK_ARGUMENTS},
        {"a record of version 0",
         L".a",
         L"A.B",
         nullptr,
         0,
         false,
         false,
         JUMPTASK_BAD_VERSION,
         JUMPTASK_STEP_CHECK_ARGUMENTS},
        {"a record of a later version",
         L".a",
         L"A.B",
         nullptr,
         JUMPTASK_FILE_TYPE_CHECK_VERSION + 1,
         false,
         false,
         JUMPTASK_BAD_VERSION,
         JUMPTASK_STEP_CHECK_ARGUMENTS},
        {"an application path longer than any text",
         L".a",
         L"A.B",
         tooLong.c_str(),
         1,
         false,
         false,
         JUMPTASK_TEXT_TOO_LONG,
         JUMPTASK_STEP_CHECK_ARGUMENTS},
        {"an extension without its dot",
         L"a",
         L"A.B",
         nullptr,
         1,
         false,
         false,
         JUMPTASK_FAILED,
         JUMPTASK_STEP_CHECK_REGISTRATION},
        {"an ID too long",
         L".a",
         longId.c_str(),
         nullptr,
         1,
         false,
         false,
         JUMPTASK_FAILED,
         JUMPTASK_STEP_CHECK_REGISTRATION},
    };
    for (const auto& row : rows) {
        jumptask_file_type_check record;
        // Filled before the version and the room are set, so the fields for the answer hold a
        // known pattern when the call is made.
        std::memset(&record, 0xA5, sizeof record);
        record.version = row.version;
        record.texts = nullptr;
        // A capacity of 8 with a null place is the contradiction to refuse; 0 with null is a plain
        // request for no texts.
        record.text_capacity = row.roomWithoutPlace ? 8 : 0;
        jumptask_error refused = JUMPTASK_ERROR_INIT;
        EXPECT_EQ(jumptask_check_file_type(
                      row.extension, row.id, row.application, row.noRecord ? nullptr : &record, &refused),
                  row.result)
            << row.what;
        EXPECT_EQ(refused.step, row.step) << row.what << ": " << jumptask_step_name(refused.step);
        // Four bytes of 0xA5 read as one number: a refused call must leave the finding as it was,
        // so a caller can't take it for an answer.
        EXPECT_EQ(record.finding, 0xA5A5A5A5u) << row.what << ": the record was written";
    }
}

// Through the opener: the flag gives the opener's command, with the opener beside the application or
// the one named, and a missing opener is refused at its own step.
TEST(CFiles, RegistersAFileTypeThroughTheOpener) {
    const std::wstring program = ThisProgram();
    const std::wstring opener = BesideThisProgram(L"jumptask-opener.exe");
    jumptask_file_type type = JUMPTASK_FILE_TYPE_INIT;
    // Null by default, which selects the opener beside the application.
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
    // The opener is the program started, and the application's ID and path are its arguments. The
    // file, which the shell puts in place of %1, comes last, after the "--".
    EXPECT_EQ(UsersClass(L"JumpTask.Test.COpened\\shell\\open\\command"),
              L"\"" + opener + L"\" --app-id \"JumpTaskRelay.Test.Files\" --application \"" + program +
                  L"\" -- \"%1\"");

    const std::wstring missing = BesideThisProgram(L"no such opener.exe");
    // The rest of the record has just been registered with success, so the opener's path is the
    // only thing left to refuse.
    type.opener_path = missing.c_str();
    EXPECT_EQ(jumptask_register_file_type(&type, &changed, &error), JUMPTASK_FAILED);
    EXPECT_EQ(error.step, static_cast<uint32_t>(JUMPTASK_STEP_CHECK_OPENER_PATH));
    EXPECT_EQ(error.hresult, static_cast<int32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
    type.opener_path = nullptr;
    EXPECT_EQ(jumptask_unregister_file_type(&type, &changed, &error), JUMPTASK_OK);
    // Still all 5 to remove: the refused call took nothing away from the registration made before
    // it.
    EXPECT_EQ(changed, 5u);
    EXPECT_EQ(UsersClass(L".jtcopened"), L"(none)");
}

} // namespace
} // namespace jumptask::testing
