// RegisterFileType and UnregisterFileType under a key of the test's own, read back; end to end under
// the machine's classes, where Wine's shell looks, opening a file of the type with the shell; and
// CheckFileType over registrations this test writes in the user's and the machine's classes.
#include "decode/opener_command.h"
#include "jumptask/owner.h"
#include "jumptask/sys/registry.h"
#include "stand_ins.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

// Every value under `key`, one line each ("sub\key|name|type|bytes"), sorted: a whole tree to compare.
void Dump(HKEY key, const std::wstring& path, std::vector<std::string>& lines) {
    // Values are read by index until a call does not succeed, which is how the end of the list
    // shows. A value has to fit the buffers to be listed: a name of up to 255 characters and its
    // terminator, and 2048 bytes of data.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Both lengths go in as the room available and come back as the length found, so they are
        // set afresh on each turn. Carried over from a short value, they would make the next,
        // longer one fail and end the loop early.
        DWORD nameLength = 256;
        BYTE data[2048];
        DWORD size = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) {
            break;
        }
        std::string line = Narrow(path) + "|" + Narrow(name) + "|" + std::to_string(type) + "|";
        // Bytes are written as decimal numbers, so a difference in type, terminator or length
        // shows as well as one in the text. The default value of Example.App.jtproj set to L"x"
        // with its terminator gives "\Example.App.jtproj||1|120,0,0,0,", where 1 is REG_SZ.
        for (DWORD byte = 0; byte < size; ++byte) {
            line += std::to_string(data[byte]) + ",";
        }
        lines.push_back(line);
    }
    // Subkeys follow the key's own values. Nothing is written during the walk, so an index keeps
    // its meaning from one call to the next.
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            // The key gets a line of its own even when it holds nothing. Without it, an empty key
            // left behind would not show, and the tests that expect an empty tree could not tell
            // it from a key that was removed.
            lines.push_back(Narrow(path + L"\\" + name) + "|(key)");
            Dump(sub, path + L"\\" + name, lines);
            RegCloseKey(sub);
        }
    }
}

// Takes the snapshot the tests compare before and after a call. Sorting makes two trees with the
// same content equal whatever order the registry lists them in. An empty vector means that there
// is neither a value nor a subkey; `key` itself gets no line.
std::vector<std::string> Tree(HKEY key) {
    std::vector<std::string> lines;
    Dump(key, L"", lines);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A REG_SZ value's text, or "(none)".
std::wstring Text(HKEY root, const std::wstring& key, const wchar_t* name) {
    // The buffer starts as zeros, so a value without data reads as empty text and not as whatever
    // was on the stack.
    wchar_t text[1024] = {};
    DWORD size = sizeof(text);
    DWORD type = 0;
    // A null `name` reads the key's default value. A missing key and a missing value both fail
    // here and both become "(none)", so a test that expects "(none)" does not say which of the two
    // is gone.
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_ANY, &type, text, &size) != ERROR_SUCCESS) {
        return L"(none)";
    }
    // A REG_NONE value, as written under OpenWithProgids, carries no text: its name is the
    // information. It gets a marker of its own, to tell it from a value that is missing and from a
    // REG_SZ that is empty. Other types are taken as text without a further check.
    return type == REG_NONE ? L"(REG_NONE)" : text;
}

// Gives each test an empty classes key of its own to pass as the second argument of
// RegisterFileType and UnregisterFileType, so that those calls stay out of the real classes. A
// test that leaves this argument out works in the user's own classes, and has to remove what it
// registered there, as TearDown deletes the test key alone.
class FileTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here is fatal, so GoogleTest skips the test's body and no test runs
        // with a null `classes`.
        ASSERT_EQ(RegCreateKeyExW(
                      HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classes, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The handle is closed before the tree is deleted by its name. The deletion takes the key
        // itself along with everything under it, so the next test starts from nothing even if this
        // one stopped halfway.
        RegCloseKey(classes);
        RegDeleteTreeW(HKEY_CURRENT_USER, keyName.c_str());
    }

    // The process ID keeps two runs at the same time from sharing a key, and from deleting each
    // other's.
    const std::wstring keyName = L"Software\\JumpTaskTests\\Classes" + std::to_wstring(GetCurrentProcessId());
    HKEY classes = nullptr;
    // Has to stay declared above `registration`: members are built in the order of their
    // declaration, and `registration` keeps a pointer into this string. Being const, the string
    // does not move while the pointer is in use.
    const std::wstring application = ThisProgram();
    // The fields not named here keep their defaults. Tests that need others, such as `takeOver` or
    // `throughOpener`, change a copy, so this one stays the plain form to go back to.
    const FileTypeRegistration registration{.extension = L".jtproj",
                                            .progId = L"Example.App.jtproj",
                                            .typeName = L"Example project",
                                            .appUserModelId = L"Example.App",
                                            .applicationPath = application.c_str()};
};

// Pins the exact set of values a registration writes. `changed` counts values and not keys: the
// five are the rows of the table below, though the command alone takes several nested keys.
TEST_F(FileTypesTest, WritesWhatTheShellNeedsAndReadsBack) {
    const FileTypeResult result = RegisterFileType(registration, classes);
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step) << std::hex << " " << result.failure.error;
    EXPECT_EQ(result.changed, 5u);
    const struct {
        const wchar_t* key;
        const wchar_t* name;
        std::wstring expected;
    } values[] = {
        {L".jtproj", nullptr, L"Example.App.jtproj"},
        {L".jtproj\\OpenWithProgids", L"Example.App.jtproj", L"(REG_NONE)"},
        {L"Example.App.jtproj", nullptr, L"Example project"},
        {L"Example.App.jtproj", L"AppUserModelID", L"Example.App"},
        {L"Example.App.jtproj\\shell\\open\\command", nullptr, L"\"" + application + L"\" \"%1\""},
    };
    // The comparison goes through Narrow so that a failure prints readable text. A null name
    // stands for the default value and is shown as such.
    for (const auto& value : values) {
        EXPECT_EQ(Narrow(Text(classes, value.key, value.name)), Narrow(value.expected))
            << Narrow(value.key) << " " << (value.name != nullptr ? Narrow(value.name) : "(default)");
    }
}

// Registering compares before it writes: a value that already holds the wanted data is not counted
// as changed. The test then spoils one value and expects a count of 1. The size 4 given there is
// in bytes: one character and the terminator, two bytes each.
TEST_F(FileTypesTest, ASecondRunChangesNothing) {
    ASSERT_TRUE(Succeeded(RegisterFileType(registration, classes)));
    const std::vector<std::string> once = Tree(classes);
    const FileTypeResult again = RegisterFileType(registration, classes);
    ASSERT_TRUE(Succeeded(again));
    EXPECT_EQ(again.changed, 0u);
    EXPECT_EQ(Tree(classes), once);

    // A value changed behind its back is written again, and only that one.
    ASSERT_EQ(RegSetKeyValueW(classes, L"Example.App.jtproj", nullptr, REG_SZ, L"x", 4), ERROR_SUCCESS);
    // The count shows that a single value was rewritten, and the tree below shows that it was the
    // right one, since everything is back to the first snapshot.
    const FileTypeResult repaired = RegisterFileType(registration, classes);
    EXPECT_EQ(repaired.changed, 1u);
    EXPECT_EQ(Tree(classes), once);
}

// The five values go, and so do the keys that held them, down to an empty tree. Unregistering what
// is not there succeeds with a count of 0, so a caller may repeat it.
TEST_F(FileTypesTest, UnregisteringLeavesNoKeyItWrote) {
    ASSERT_TRUE(Succeeded(RegisterFileType(registration, classes)));
    const FileTypeResult removed = UnregisterFileType(registration, classes);
    ASSERT_TRUE(Succeeded(removed)) << StepName(removed.failure.step) << std::hex << " " << removed.failure.error;
    EXPECT_EQ(removed.changed, 5u);
    EXPECT_EQ(Tree(classes), std::vector<std::string>{});
    const FileTypeResult again = UnregisterFileType(registration, classes);
    EXPECT_TRUE(Succeeded(again));
    EXPECT_EQ(again.changed, 0u);
}

// Another application's extension: refused and untouched; taken over only when asked; and what that
// application wrote outlives our unregistering, as do values of its own beside ours.
TEST_F(FileTypesTest, AnotherApplicationsExtensionIsLeftAlone) {
    // The sizes are in bytes and include the terminator: "Other.App.file" has 14 characters, so
    // (14 + 1) * 2 = 30, and "other.exe" has 9, so (9 + 1) * 2 = 20.
    ASSERT_EQ(RegSetKeyValueW(classes, L".jtproj", nullptr, REG_SZ, L"Other.App.file", 30), ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(classes, L".jtproj\\OpenWithProgids", L"Other.App.file", REG_NONE, nullptr, 0),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(classes, L"Other.App.file\\shell\\open\\command", nullptr, REG_SZ, L"other.exe", 20),
              ERROR_SUCCESS);
    // Taken before our first call, so the comparison after the refusal covers the other
    // application's values as well as ours.
    const std::vector<std::string> others = Tree(classes);

    // The extension's default value names another ProgID, and `takeOver` is not set. The result
    // names that ProgID in `otherProgId`, so a caller can say who holds the extension before
    // asking to take it over.
    const FileTypeResult refused = RegisterFileType(registration, classes);
    EXPECT_EQ(refused.failure.step, Step::foreignFileType) << StepName(refused.failure.step);
    EXPECT_EQ(refused.failure.error, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(refused.otherProgId, L"Other.App.file");
    EXPECT_EQ(refused.changed, 0u);
    EXPECT_EQ(Tree(classes), others) << "a refusal wrote something";

    // Taking over replaces the extension's default value. The other application's ProgID key, with
    // its command, stays as it was, so its type still exists without the extension pointing to it.
    FileTypeRegistration takingOver = registration;
    takingOver.takeOver = true;
    const FileTypeResult taken = RegisterFileType(takingOver, classes);
    ASSERT_TRUE(Succeeded(taken)) << StepName(taken.failure.step);
    EXPECT_EQ(Text(classes, L".jtproj", nullptr), L"Example.App.jtproj");
    EXPECT_EQ(Text(classes, L"Other.App.file\\shell\\open\\command", nullptr), L"other.exe");

    // The plain registration, without `takeOver`, is enough to remove what the taking over wrote.
    // The .jtproj key has to survive this, as the other application's OpenWithProgids entry still
    // lies under it.
    ASSERT_TRUE(Succeeded(UnregisterFileType(registration, classes)));
    EXPECT_EQ(Text(classes, L".jtproj\\OpenWithProgids", L"Other.App.file"), L"(REG_NONE)");
    EXPECT_EQ(Text(classes, L"Other.App.file\\shell\\open\\command", nullptr), L"other.exe");
    EXPECT_EQ(Text(classes, L"Example.App.jtproj", nullptr), L"(none)");

    // Unregistering while the other application holds the extension leaves its default value.
    ASSERT_EQ(RegSetKeyValueW(classes, L".jtproj", nullptr, REG_SZ, L"Other.App.file", 30), ERROR_SUCCESS);
    // Nothing of ours is left by now, so the one thing this call could wrongly remove is the
    // default value just given back to the other application. An unchanged tree shows that the
    // value was compared with our ProgID first.
    const std::vector<std::string> before = Tree(classes);
    ASSERT_TRUE(Succeeded(UnregisterFileType(registration, classes)));
    EXPECT_EQ(Tree(classes), before);
}

// A ProgID of the same name whose command another application wrote is not ours to remove.
TEST_F(FileTypesTest, UnregisteringRemovesOnlyValuesItWouldWrite) {
    // Starts from a full registration, then replaces the command and adds a value that registering
    // does not write. What follows shows that removal goes value by value: the AppUserModelID and
    // the extension's default still match and go, while the changed command and the added value
    // stay, and with them the keys that hold them.
    ASSERT_TRUE(Succeeded(RegisterFileType(registration, classes)));
    ASSERT_EQ(RegSetKeyValueW(classes, L"Example.App.jtproj\\shell\\open\\command", nullptr, REG_SZ, L"other.exe", 20),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(classes, L"Example.App.jtproj", L"FriendlyTypeName", REG_SZ, L"x", 4), ERROR_SUCCESS);
    ASSERT_TRUE(Succeeded(UnregisterFileType(registration, classes)));
    EXPECT_EQ(Text(classes, L"Example.App.jtproj\\shell\\open\\command", nullptr), L"other.exe");
    EXPECT_EQ(Text(classes, L"Example.App.jtproj", L"FriendlyTypeName"), L"x");
    EXPECT_EQ(Text(classes, L"Example.App.jtproj", L"AppUserModelID"), L"(none)");
    EXPECT_EQ(Text(classes, L".jtproj", nullptr), L"(none)");
}

TEST_F(FileTypesTest, BadRegistrationsAreRefusedBeforeAnythingIsWritten) {
    // Each long string is just over what is accepted. An AppUserModelID may have 128 characters
    // and a ProgID 39, so 129 and 40 are one too many. The strings are named variables because the
    // table keeps pointers into them, which have to last until the loop is done.
    const std::wstring longId(129, L'i');
    const std::wstring longProgId(40, L'p');
    const std::wstring longExtension = L"." + std::wstring(64, L'e'); // 65 with its dot
    const std::wstring missing = BesideThisProgram(L"no such application.exe");
    // Each row spoils one thing and gives the step and the error expected for it. A field left out
    // keeps its default, which is how the rows for a missing extension, ProgID and type name are
    // made. The application's path is given in the last row alone, whose error comes from its own
    // step.
    const struct {
        const char* what;
        FileTypeRegistration registration;
        Step step;
        HRESULT error;
    } cases[] = {
        {"no extension", {.progId = L"A.B", .typeName = L"T"}, Step::checkRegistration, E_INVALIDARG},
        {"an extension without its dot",
         {.extension = L"proj", .progId = L"A.B", .typeName = L"T"},
         Step::checkRegistration,
         E_INVALIDARG},
        {"a dot alone", {.extension = L".", .progId = L"A.B", .typeName = L"T"}, Step::checkRegistration, E_INVALIDARG},
        {"a key path for an extension",
         {.extension = L".a\\b", .progId = L"A.B", .typeName = L"T"},
         Step::checkRegistration,
         E_INVALIDARG},
        {"a space in the extension",
         {.extension = L".my proj", .progId = L"A.B", .typeName = L"T"},
         Step::checkRegistration,
         E_INVALIDARG},
        {"a space ending the extension",
         {.extension = L".proj ", .progId = L"A.B", .typeName = L"T"},
         Step::checkRegistration,
         E_INVALIDARG},
        {"an extension too long",
         {.extension = longExtension.c_str(), .progId = L"A.B", .typeName = L"T"},
         Step::checkRegistration,
         E_INVALIDARG},
        {"no ProgID", {.extension = L".a", .typeName = L"T"}, Step::checkRegistration, E_INVALIDARG},
        {"a key path for a ProgID",
         {.extension = L".a", .progId = L"A\\B", .typeName = L"T"},
         Step::checkRegistration,
         E_INVALIDARG},
        {"a ProgID like an extension",
         {.extension = L".a", .progId = L".B", .typeName = L"T"},
         Step::checkRegistration,
         E_INVALIDARG},
        {"a ProgID too long",
         {.extension = L".a", .progId = longProgId.c_str(), .typeName = L"T"},
         Step::checkRegistration,
         E_INVALIDARG},
        {"no type name", {.extension = L".a", .progId = L"A.B"}, Step::checkRegistration, E_INVALIDARG},
        {"an AppUserModelID too long",
         {.extension = L".a", .progId = L"A.B", .typeName = L"T", .appUserModelId = longId.c_str()},
         Step::checkRegistration,
         E_INVALIDARG},
        {"an application that does not exist",
         {.extension = L".a", .progId = L"A.B", .typeName = L"T", .applicationPath = missing.c_str()},
         Step::checkApplicationPath,
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    // Each row goes through both functions, 14 rows and so 28 calls, because unregistering has to
    // refuse the same input with the same step and error. With a backslash let through, an
    // extension or a ProgID would reach a key deeper than the one meant.
    for (const auto& row : cases) {
        for (const bool registering : {true, false}) {
            const FileTypeResult result = registering ? RegisterFileType(row.registration, classes)
                                                      : UnregisterFileType(row.registration, classes);
            EXPECT_EQ(result.failure.step, row.step) << row.what << ": " << StepName(result.failure.step);
            EXPECT_EQ(result.failure.error, row.error) << row.what;
        }
    }
    // Checked once after all the calls, which is enough: a key or value written by one of them
    // would still be there, even an empty key.
    EXPECT_EQ(Tree(classes), std::vector<std::string>{});
}

// --- Through the opener ------------------------------------------------------------------------

// The opener's form of the command, read back by the opener's own reader: the ID and the application
// it names are the registration's, and the shell's substitution is all that follows the marker.
TEST_F(FileTypesTest, ThroughTheOpenerWritesTheOpenersCommand) {
    // Goes through the opener without naming one. `openerPath` keeps its default, and the command
    // is then expected to name jumptask-opener.exe beside this program.
    FileTypeRegistration through = registration;
    through.throughOpener = true;
    const FileTypeResult result = RegisterFileType(through, classes);
    ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step) << std::hex << " " << result.failure.error;
    EXPECT_EQ(result.changed, 5u);
    const std::wstring opener = BesideThisProgram(L"jumptask-opener.exe");
    const std::wstring command = Text(classes, L"Example.App.jtproj\\shell\\open\\command", nullptr);
    EXPECT_EQ(Narrow(command),
              Narrow(L"\"" + opener + L"\" --app-id \"Example.App\" --application \"" + application + L"\" -- \"%1\""));
    // The reader takes UTF-16 as char16_t. On Windows wchar_t is a 16-bit unit too, so copying
    // unit by unit changes nothing in the text.
    const std::u16string line{command.begin(), command.end()};
    // Comparing the command's text, as above, fixes its form; reading it back shows that the
    // opener gets the same ID and path out of it. A change to how the command is quoted or ordered
    // has to be made on both sides, or this fails.
    const OpenerCommand read = ReadOpenerCommand(line);
    ASSERT_EQ(read.fault, OpenerCommandFault::none);
    EXPECT_EQ(read.appUserModelId, u"Example.App");
    EXPECT_EQ(std::wstring(read.application.begin(), read.application.end()), application);
    // `arguments` is an offset into the line, just past the "--" marker. What remains therefore
    // starts with the space: ` "%1"`, with the quotes kept.
    EXPECT_EQ(line.substr(read.arguments), u" \"%1\"");
    EXPECT_EQ(Text(classes, L"Example.App.jtproj", L"AppUserModelID"), L"Example.App");

    // An opener of the caller's own, and back to the application itself: only the command changes.
    const std::wstring elsewhere = BesideThisProgram(L"jumptask_file_type_helper.exe");
    through.openerPath = elsewhere.c_str();
    const FileTypeResult moved = RegisterFileType(through, classes);
    ASSERT_TRUE(Succeeded(moved));
    EXPECT_EQ(moved.changed, 1u);
    // rfind with position 0 looks at the start of the string alone, so a result of 0 means that
    // the command begins with the quoted path of the new opener.
    EXPECT_EQ(Text(classes, L"Example.App.jtproj\\shell\\open\\command", nullptr).rfind(L"\"" + elsewhere + L"\" ", 0),
              0u);
    // Each switch between the two forms rewrites one value. The other four, the AppUserModelID
    // among them, are the same with and without the opener, so they are not counted.
    EXPECT_EQ(RegisterFileType(registration, classes).changed, 1u);
    EXPECT_EQ(Text(classes, L"Example.App.jtproj\\shell\\open\\command", nullptr), L"\"" + application + L"\" \"%1\"");
    EXPECT_EQ(RegisterFileType(through, classes).changed, 1u);
    EXPECT_EQ(RegisterFileType(through, classes).changed, 0u) << "a second run changes nothing";
}

// Unregistering compares the command with the opener's path, which need not be there any more (the
// application's files may go first).
TEST_F(FileTypesTest, ThroughTheOpenerUnregistersWithoutTheOpener) {
    // The opener is copied to a folder of the test's own, because the test deletes it. Deleting
    // the one beside this program would break the other tests that use it.
    const std::wstring folder = BesideThisProgram(L"file-types-opener");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring opener = folder + L"\\jumptask-opener.exe";
    ASSERT_TRUE(CopyFileW(BesideThisProgram(L"jumptask-opener.exe").c_str(), opener.c_str(), FALSE));
    FileTypeRegistration through = registration;
    through.throughOpener = true;
    through.openerPath = opener.c_str();
    ASSERT_TRUE(Succeeded(RegisterFileType(through, classes)));
    // Deleted between the two calls: registering needs the opener to exist, while unregistering
    // has to manage with its path as text. The count of 5 below includes the command, so the path
    // was still compared and found equal.
    ASSERT_TRUE(DeleteFileW(opener.c_str()));
    const FileTypeResult removed = UnregisterFileType(through, classes);
    ASSERT_TRUE(Succeeded(removed)) << StepName(removed.failure.step);
    EXPECT_EQ(removed.changed, 5u);
    EXPECT_EQ(Tree(classes), std::vector<std::string>{});
    RemoveDirectoryW(folder.c_str());
}

// What the opener could not read back, or the shell would change, is refused before anything is
// written, registering and unregistering alike (a missing opener only registering).
TEST_F(FileTypesTest, ThroughTheOpenerRefusesWhatItCouldNotReadBack) {
    // The folder's name holds "%1", the very text the shell replaces with the file's path. In a
    // command it would be changed before the program is looked up.
    const std::wstring folder = BesideThisProgram(L"file-types-100%1 folder");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring percentApplication = folder + L"\\app.exe";
    // A real file is put at each path with a percent sign. The expected E_INVALIDARG can then come
    // from the path's form alone, and not from a file that is missing.
    ASSERT_TRUE(CopyFileW(application.c_str(), percentApplication.c_str(), FALSE));
    const std::wstring percentOpener = folder + L"\\jumptask-opener.exe";
    ASSERT_TRUE(CopyFileW(BesideThisProgram(L"jumptask-opener.exe").c_str(), percentOpener.c_str(), FALSE));
    const std::wstring missing = BesideThisProgram(L"no such opener.exe");
    const std::wstring opener = BesideThisProgram(L"jumptask-opener.exe");
    // Relative to this process's directory, where a copy of the opener is.
    wchar_t here[MAX_PATH];
    // The copy goes into the current directory so that the relative name does lead to a file. The
    // row that uses it then shows that a relative path is refused for being relative. The shell
    // may start the command from another directory, where the name would lead nowhere.
    GetCurrentDirectoryW(MAX_PATH, here);
    const std::wstring relativeOpener = L"relative-jumptask-opener.exe";
    ASSERT_TRUE(CopyFileW(opener.c_str(), (std::wstring{here} + L"\\" + relativeOpener).c_str(), FALSE));
    const FileTypeRegistration base{.extension = L".jtproj",
                                    .progId = L"Example.App.jtproj",
                                    .typeName = L"Example project",
                                    .appUserModelId = L"Example.App",
                                    .applicationPath = application.c_str(),
                                    .throughOpener = true};
    // Returns a copy of `base` with one change made to it, so each row shows just the field it
    // spoils. The copies hold pointers into the strings above, which have to outlive the table.
    const auto with = [&](auto change) {
        FileTypeRegistration changed = base;
        change(changed);
        return changed;
    };
    // `registeringOnly` marks a row that unregistering accepts: the opener that is not there, as
    // its path is well formed and is needed for comparison alone.
    const struct {
        const char* what;
        FileTypeRegistration registration;
        Step step;
        HRESULT error;
        bool registeringOnly;
    } cases[] = {
        {"no AppUserModelID",
         with([](auto& r) { r.appUserModelId = nullptr; }),
         Step::checkRegistration,
         E_INVALIDARG,
         false},
        {"a quote in the ID",
         with([](auto& r) { r.appUserModelId = L"Example.\"App"; }),
         Step::checkRegistration,
         E_INVALIDARG,
         false},
        {"a percent sign in the ID",
         with([](auto& r) { r.appUserModelId = L"Example.%1"; }),
         Step::checkRegistration,
         E_INVALIDARG,
         false},
        {"a percent sign in the application's path",
         with([&](auto& r) { r.applicationPath = percentApplication.c_str(); }),
         Step::checkApplicationPath,
         E_INVALIDARG,
         false},
        {"a percent sign in the opener's path",
         with([&](auto& r) { r.openerPath = percentOpener.c_str(); }),
         Step::checkOpenerPath,
         E_INVALIDARG,
         false},
        {"an opener that is not there",
         with([&](auto& r) { r.openerPath = missing.c_str(); }),
         Step::checkOpenerPath,
         HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         true},
        {"an opener by a relative path",
         with([&](auto& r) { r.openerPath = relativeOpener.c_str(); }),
         Step::checkOpenerPath,
         E_INVALIDARG,
         false},
    };
    for (const auto& row : cases) {
        for (const bool registering : {true, false}) {
            const FileTypeResult result = registering ? RegisterFileType(row.registration, classes)
                                                      : UnregisterFileType(row.registration, classes);
            // Nothing was registered, so an accepted unregistering finds nothing to remove and
            // still succeeds. The row's step and error are not meant for this call, hence the jump
            // to the next one.
            if (!registering && row.registeringOnly) {
                EXPECT_TRUE(Succeeded(result)) << row.what << ": " << StepName(result.failure.step);
                continue;
            }
            EXPECT_EQ(result.failure.step, row.step) << row.what << ": " << StepName(result.failure.step);
            EXPECT_EQ(result.failure.error, row.error) << row.what;
        }
    }
    EXPECT_EQ(Tree(classes), std::vector<std::string>{});
    // The files go before the folder, as RemoveDirectoryW takes an empty directory alone. The
    // relative copy is deleted by its full path, from the directory it was put in.
    DeleteFileW(percentApplication.c_str());
    DeleteFileW(percentOpener.c_str());
    RemoveDirectoryW(folder.c_str());
    DeleteFileW((std::wstring{here} + L"\\" + relativeOpener).c_str());
}

// What RegisterFileType writes through the opener, CheckFileType finds complete, in the user's own
// classes; without its opener the type's files cannot open, and the check says so.
TEST_F(FileTypesTest, ThroughTheOpenerChecksComplete) {
    // A folder of its own again, as the opener in it is deleted halfway through to see the finding
    // change.
    const std::wstring folder = BesideThisProgram(L"file-types-checked-opener");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring opener = folder + L"\\jumptask-opener.exe";
    ASSERT_TRUE(CopyFileW(BesideThisProgram(L"jumptask-opener.exe").c_str(), opener.c_str(), FALSE));
    // This test writes in the user's real classes, so both the extension and the ProgID carry the
    // process ID. A fixed name could meet one left by another run and be refused or misread.
    const std::wstring extension = L".jtopener" + std::to_wstring(GetCurrentProcessId());
    const std::wstring progId = L"JumpTask.Test.Opener" + std::to_wstring(GetCurrentProcessId());
    FileTypeRegistration through = registration;
    through.extension = extension.c_str();
    through.progId = progId.c_str();
    through.throughOpener = true;
    through.openerPath = opener.c_str();
    // No key is passed, as CheckFileType takes none either: it reads the registered classes, so
    // the type has to be written there and not under the fixture's key.
    const FileTypeResult registered = RegisterFileType(through);
    ASSERT_TRUE(Succeeded(registered)) << StepName(registered.failure.step) << std::hex << " "
                                       << registered.failure.error;

    // The ID and the application are compared with those inside the opener's command. The program
    // that the command starts is the opener, yet the check finds no other program, because it
    // looks through to the application named after it.
    const FileTypeCheck check = CheckFileType(extension.c_str(), L"Example.App", application.c_str());
    EXPECT_TRUE(Succeeded(check.failure)) << StepName(check.failure.step);
    EXPECT_EQ(check.finding, FileTypeFinding::complete) << FileTypeFindingName(check.finding);
    EXPECT_EQ(check.found.openerExists, true);
    EXPECT_EQ(check.found.openedApplicationExists, true);
    EXPECT_EQ(CheckFileType(extension.c_str(), L"Other.App", application.c_str()).finding,
              FileTypeFinding::otherAppUserModelId);

    // The registry is left as it is and the opener alone goes, so the change from complete to
    // noOpener comes from looking for the file during the check.
    ASSERT_TRUE(DeleteFileW(opener.c_str()));
    const FileTypeCheck gone = CheckFileType(extension.c_str(), L"Example.App", application.c_str());
    EXPECT_EQ(gone.finding, FileTypeFinding::noOpener) << FileTypeFindingName(gone.finding);
    EXPECT_EQ(gone.found.openerExists, false);
    // Has to run before the test ends, as TearDown does not reach the user's classes. It works
    // with the opener already gone, since `through` still holds its path for the comparison.
    EXPECT_TRUE(Succeeded(UnregisterFileType(through)));
    RemoveDirectoryW(folder.c_str());
}

// The user's own classes, where RegisterFileType writes by default: registered and removed again.
TEST_F(FileTypesTest, TheDefaultIsTheUsersClasses) {
    // Leaves out the AppUserModelID, which is optional when the command starts the application
    // directly. The type then has four values in place of five, and the count on removal below is
    // 4.
    const FileTypeRegistration own{.extension = L".jtusertest",
                                   .progId = L"JumpTask.Test.UserFile",
                                   .typeName = L"Test file",
                                   .applicationPath = application.c_str()};
    ASSERT_TRUE(Succeeded(RegisterFileType(own)));
    EXPECT_EQ(Text(HKEY_CURRENT_USER, L"Software\\Classes\\.jtusertest", nullptr), L"JumpTask.Test.UserFile");
    const FileTypeResult removed = UnregisterFileType(own);
    ASSERT_TRUE(Succeeded(removed));
    EXPECT_EQ(removed.changed, 4u) << "no AppUserModelID was written";
    EXPECT_EQ(Text(HKEY_CURRENT_USER, L"Software\\Classes\\.jtusertest", nullptr), L"(none)");
}

// End to end: registered under the machine's classes (where Wine's shell looks), the shell opens a
// file of the type with the helper, which says what it was started with.
TEST(FileTypesEndToEnd, TheShellOpensAFileOfTheTypeWithTheApplication) {
    // Works in the classes of the whole machine, so the process needs the right to write there;
    // without it the next assertion ends the test before anything is registered.
    HKEY machine = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_READ | KEY_WRITE, &machine),
              ERROR_SUCCESS);
    const std::wstring helper = BesideThisProgram(L"jumptask_file_type_helper.exe");
    const FileTypeRegistration registration{.extension = L".jumptasktest",
                                            .progId = L"JumpTask.Test.File",
                                            .typeName = L"Jump task test file",
                                            .appUserModelId = L"JumpTask.Test",
                                            .applicationPath = helper.c_str()};
    const FileTypeResult registered = RegisterFileType(registration, machine);
    ASSERT_TRUE(Succeeded(registered)) << StepName(registered.failure.step) << std::hex << " "
                                       << registered.failure.error;

    // The spaces in the name are there for a reason: if the command lost the quotes around %1, the
    // path would split into several arguments and the count of 2 checked below would not hold.
    const std::wstring file = BesideThisProgram(L"opened by the shell.jumptasktest");
    const std::wstring report = file + L".opened";
    // A report left by an earlier run would be read at once by the loop below and pass for this
    // run's answer, so it is deleted first.
    DeleteFileW(report.c_str());
    const HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    // The file was opened without sharing, so it has to be closed before the shell and the helper
    // are to use it. Its content does not matter, as the helper looks at its path alone.
    CloseHandle(made);

    // ShellExecuteW returns a number dressed as a handle: above 32 means success, and lower values
    // are error codes. The cast makes it comparable and printable.
    const auto opened =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_HIDE));
    EXPECT_GT(opened, 32) << "ShellExecuteW gave " << opened;
    std::wstring line;
    // The shell does not wait for the program it starts, so the report is polled for: at most 200
    // turns with 100 ms between them, about 20 seconds, and less as soon as there is text.
    for (int wait = 0; wait < 200 && line.empty(); ++wait) {
        // The helper creates its report without sharing and keeps it open until it has written. An
        // open that succeeds here therefore comes after the helper is done, and a failed one means
        // waiting for another turn.
        const HANDLE read = CreateFileW(report.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (read != INVALID_HANDLE_VALUE) {
            wchar_t text[2048] = {};
            DWORD size = 0;
            ReadFile(read, text, sizeof(text) - sizeof(wchar_t), &size, nullptr);
            CloseHandle(read);
            // `size` is in bytes and the helper writes no terminator, so the length is taken from
            // the count: 120 bytes read are 60 characters.
            line.assign(text, size / sizeof(wchar_t));
        }
        if (line.empty()) {
            Sleep(100);
        }
    }
    ASSERT_FALSE(line.empty()) << "the helper never wrote " << Narrow(report);
    int count = 0;
    // Splits the reported line by the rules the helper itself uses, so the count is what a program
    // started this way would see: its own path and the file's.
    wchar_t** arguments = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    ASSERT_EQ(count, 2) << Narrow(line);
    // The TRUE asks for a comparison that ignores letter case, as paths on Windows do. A length of
    // -1 means that the string ends at its terminator.
    EXPECT_EQ(CompareStringOrdinal(arguments[1], -1, file.c_str(), -1, TRUE), CSTR_EQUAL) << Narrow(line);
    // The array and its strings are one block from CommandLineToArgvW, to be freed with one
    // LocalFree. `arguments[1]` is not to be used after this.
    LocalFree(arguments);

    // Has to come before `machine` is closed. The types of the machine are shared by every user,
    // so nothing of the test may stay there; the two reads below confirm that both keys' default
    // values are gone.
    EXPECT_TRUE(Succeeded(UnregisterFileType(registration, machine)));
    EXPECT_EQ(Text(machine, L".jumptasktest", nullptr), L"(none)");
    EXPECT_EQ(Text(machine, L"JumpTask.Test.File", nullptr), L"(none)");
    RegCloseKey(machine);
    DeleteFileW(file.c_str());
    DeleteFileW(report.c_str());
}

// One value a check reads: in the user's classes or the machine's, under the test's own names.
struct Written {
    // The order of these fields matters, as the rows fill them by position: {true, L"ext",
    // nullptr, L"progid"} is the user's extension key with its default value naming the test's
    // ProgID.
    bool user = true;
    std::wstring key; // "ext" and "progid" stand for the test's extension and ProgID
    // Null means the key's default value, where the shell looks for an extension's ProgID and for
    // a command's text.
    const wchar_t* name = nullptr;
    std::wstring text;  // a REG_SZ value ("progid": the test's ProgID)
    bool dword = false; // instead, a REG_DWORD 1
};

// One case of the parameterized test: the values to write first, then what CheckFileType has to
// report about them. Rows are filled by position, so a new field belongs at the end, or each row
// has to change with it.
struct CheckRow {
    const char* what;
    std::vector<Written> values;
    const wchar_t* application; // null: not given
    FileTypeFinding finding;
    // What the check found: "(none)" for a piece that is not there.
    std::wstring progId;
    // Tells apart a ProgID that the extension merely names from one whose key exists. In "a ProgID
    // named but not there" the name is found and this is false.
    bool progIdRegistered;
    std::wstring appUserModelId;
    std::wstring openCommand;
};

// GoogleTest finds this by the argument's type and uses it to print a row, which would otherwise
// come out as raw bytes. For that it has to stay in the namespace of CheckRow.
void PrintTo(const CheckRow& row, std::ostream* out) {
    *out << row.what;
}

// These strings are used to build the constants and rows further down. Within one source file such
// objects are initialized from top to bottom, so they have to stay above them.
const std::wstring checked = L".jtcheck" + std::to_wstring(GetCurrentProcessId());
const std::wstring checkedProgId = L"JumpTask.Test.Check" + std::to_wstring(GetCurrentProcessId());
const std::wstring command = L"\"C:\\Apps\\check.exe\" \"%1\"";

// Each registration is written for the row and removed after it, in both classes.
class CheckFileTypeTest : public ::testing::TestWithParam<CheckRow> {
protected:
    // Clears the names before the test too, in case a run that was cut short left values under the
    // same process ID. A key that is not there makes the deletion fail, which is ignored here on
    // purpose.
    void SetUp() override { TearDown(); }
    void TearDown() override {
        for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            for (const std::wstring& key : {checked, checkedProgId}) {
                RegDeleteTreeW(root, (L"Software\\Classes\\" + key).c_str());
            }
        }
    }
    // Puts the real name in place of the short one and keeps the rest of the path:
    // "progid\shell\open\command" loses its first 6 characters and becomes the test's ProgID
    // followed by "\shell\open\command". What does not begin with "ext" is taken to begin with
    // "progid", so a row must use one of the two.
    static std::wstring Expanded(const std::wstring& key) {
        if (key.rfind(L"ext", 0) == 0) {
            return checked + key.substr(3);
        }
        return checkedProgId + key.substr(6);
    }
    // Creates the key together with the missing keys above it, so the values of a row may come in
    // any order. The right asked for is just enough to set a value.
    static void Write(const Written& value) {
        HKEY made = nullptr;
        const std::wstring path = L"Software\\Classes\\" + Expanded(value.key);
        ASSERT_EQ(RegCreateKeyExW(value.user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                                  path.c_str(),
                                  0,
                                  nullptr,
                                  0,
                                  KEY_SET_VALUE,
                                  nullptr,
                                  &made,
                                  nullptr),
                  ERROR_SUCCESS)
            << Narrow(path);
        // A number where text belongs, for the row in which the AppUserModelID exists but is no
        // text. `text` is ignored in that case.
        if (value.dword) {
            const DWORD one = 1;
            RegSetValueExW(made, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        } else {
            // Lets a row name the test's ProgID, which is not known until the process runs. Only
            // the whole text "progid" is replaced, not a part of a longer one.
            const std::wstring text = value.text == L"progid" ? checkedProgId : value.text;
            // The size is in bytes and counts the terminator. An empty text is thus still written
            // as a value, of (0 + 1) * 2 = 2 bytes, which is what the row "an empty ProgID" needs.
            RegSetValueExW(made,
                           value.name,
                           0,
                           REG_SZ,
                           reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        }
        RegCloseKey(made);
    }
};

// Keeps a piece that was not found apart from one that is there but empty: the first becomes
// "(none)", the second stays "". The rows "nothing" and "an empty ProgID" differ in just that.
std::wstring Shown(const std::optional<std::u16string>& text) {
    return text ? std::wstring{text->begin(), text->end()} : L"(none)";
}

// Writes the row's values, runs the check once and compares the finding and each piece found. An
// incomplete registration is a finding and not a failure, so `failure` has to be empty for every
// row, even the one with nothing written.
TEST_P(CheckFileTypeTest, SaysWhatTheRegistrationLacks) {
    const CheckRow& row = GetParam();
    for (const Written& value : row.values) {
        Write(value);
    }
    const FileTypeCheck check = CheckFileType(checked.c_str(), L"Company.Check", row.application);
    ASSERT_TRUE(Succeeded(check.failure)) << StepName(check.failure.step) << std::hex << " " << check.failure.error;
    EXPECT_EQ(check.finding, row.finding) << FileTypeFindingName(check.finding);
    // The same replacement as Write makes, so that a row can expect the ProgID it wrote.
    const std::wstring progId = row.progId == L"progid" ? checkedProgId : row.progId;
    EXPECT_EQ(Narrow(Shown(check.found.progId)), Narrow(progId));
    EXPECT_EQ(check.found.progIdRegistered, row.progIdRegistered);
    EXPECT_EQ(Narrow(Shown(check.found.appUserModelId)), Narrow(row.appUserModelId));
    EXPECT_EQ(Narrow(Shown(check.found.openCommand)), Narrow(row.openCommand));
}

// The four pieces of a complete registration, all in the user's classes. The rows leave one out,
// replace it or move it to the machine's classes, so what a row is about shows in its list of
// values.
const Written extension{true, L"ext", nullptr, L"progid"};
const Written progIdKey{true, L"progid", nullptr, L"Check file"};
const Written ownId{true, L"progid", L"AppUserModelID", L"Company.Check"};
const Written openCommand{true, L"progid\\shell\\open\\command", nullptr, command};

// Takes its argument by value, so the shared constant keeps pointing to the user's classes and the
// changed copy goes into the row.
Written InMachine(Written value) {
    value.user = false;
    return value;
}

// A finding names one problem, but the pieces found are reported beside it: with no
// AppUserModelID, the command is still expected. With nothing registered, the missing ProgID is
// what is reported. The complete rows show that letter case counts neither in the ID nor in the
// program's path. The last two show that the classes are merged value by value: the user's wins
// where both exist, and the machine's fills in where the user has none.
INSTANTIATE_TEST_SUITE_P(
    Registrations,
    CheckFileTypeTest,
    ::testing::Values(
        CheckRow{"nothing", {}, nullptr, FileTypeFinding::noProgId, L"(none)", false, L"(none)", L"(none)"},
        CheckRow{"a ProgID named but not there",
                 {extension},
                 nullptr,
                 FileTypeFinding::noProgId,
                 L"progid",
                 false,
                 L"(none)",
                 L"(none)"},
        CheckRow{"an empty ProgID",
                 {{true, L"ext", nullptr, L""}, progIdKey},
                 nullptr,
                 FileTypeFinding::noProgId,
                 L"",
                 false,
                 L"(none)",
                 L"(none)"},
        CheckRow{"no AppUserModelID",
                 {extension, progIdKey, openCommand},
                 nullptr,
                 FileTypeFinding::noAppUserModelId,
                 L"progid",
                 true,
                 L"(none)",
                 command},
        CheckRow{"an AppUserModelID that is no text",
                 {extension, progIdKey, {true, L"progid", L"AppUserModelID", L"", true}, openCommand},
                 nullptr,
                 FileTypeFinding::noAppUserModelId,
                 L"progid",
                 true,
                 L"(none)",
                 command},
        CheckRow{"another application's",
                 {extension, progIdKey, {true, L"progid", L"AppUserModelID", L"Other.App"}, openCommand},
                 nullptr,
                 FileTypeFinding::otherAppUserModelId,
                 L"progid",
                 true,
                 L"Other.App",
                 command},
        CheckRow{"no open command",
                 {extension, progIdKey, ownId},
                 nullptr,
                 FileTypeFinding::noOpenCommand,
                 L"progid",
                 true,
                 L"Company.Check",
                 L"(none)"},
        CheckRow{"another program",
                 {extension, progIdKey, ownId, openCommand},
                 L"C:\\Apps\\other.exe",
                 FileTypeFinding::otherProgram,
                 L"progid",
                 true,
                 L"Company.Check",
                 command},
        CheckRow{
            "no %1",
            {extension, progIdKey, ownId, {true, L"progid\\shell\\open\\command", nullptr, L"C:\\Apps\\check.exe"}},
            nullptr,
            FileTypeFinding::dropsPath,
            L"progid",
            true,
            L"Company.Check",
            L"C:\\Apps\\check.exe"},
        CheckRow{"complete, in the user's classes, the program in another letter case",
                 {extension, progIdKey, {true, L"progid", L"AppUserModelID", L"company.check"}, openCommand},
                 L"c:\\apps\\CHECK.exe",
                 FileTypeFinding::complete,
                 L"progid",
                 true,
                 L"company.check",
                 command},
        CheckRow{"complete, in the machine's classes alone",
                 {InMachine(extension), InMachine(progIdKey), InMachine(ownId), InMachine(openCommand)},
                 nullptr,
                 FileTypeFinding::complete,
                 L"progid",
                 true,
                 L"Company.Check",
                 command},
        CheckRow{
            "the user's value over the machine's",
            {extension, progIdKey, ownId, openCommand, InMachine({true, L"progid", L"AppUserModelID", L"Other.App"})},
            nullptr,
            FileTypeFinding::complete,
            L"progid",
            true,
            L"Company.Check",
            command},
        CheckRow{"the machine's value where the user's has none",
                 {extension, progIdKey, InMachine(ownId), InMachine(openCommand)},
                 nullptr,
                 FileTypeFinding::complete,
                 L"progid",
                 true,
                 L"Company.Check",
                 command}));

// What CheckFileType refuses to look for, before it reads anything.
TEST(CheckFileType, RefusesWhatRegisteringWouldRefuse) {
    // One character over the accepted 128. Named so that the pointer to it in the table stays
    // valid through the loop.
    const std::wstring longId(129, L'i');
    const struct {
        const char* what;
        const wchar_t* extension;
        const wchar_t* appUserModelId;
    } cases[] = {
        {"no extension", nullptr, L"A.B"},
        {"an extension without its dot", L"proj", L"A.B"},
        {"a dot alone", L".", L"A.B"},
        {"a key path for an extension", L".a\\b", L"A.B"},
        {"a space in the extension", L".my proj", L"A.B"},
        {"no AppUserModelID", L".proj", nullptr},
        {"an empty AppUserModelID", L".proj", L""},
        {"an AppUserModelID too long", L".proj", longId.c_str()},
    };
    // The application is left out, being optional. Each row has to fail with an error and not with
    // a finding: a malformed question is kept apart from a registration that lacks something. An
    // empty AppUserModelID is refused just as a null one is.
    for (const auto& row : cases) {
        const FileTypeCheck check = CheckFileType(row.extension, row.appUserModelId);
        EXPECT_EQ(check.failure.step, Step::checkRegistration) << row.what << ": " << StepName(check.failure.step);
        EXPECT_EQ(check.failure.error, E_INVALIDARG) << row.what;
    }
}

} // namespace
} // namespace jumptask::testing
