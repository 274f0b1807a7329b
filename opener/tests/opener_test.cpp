// The opener as the shell starts it: the application it starts when no instance takes the file, with
// the arguments and working directory exactly as they came, whatever they say; and what it shows the
// user when it opens nothing. Each test has a folder of its own, with its own copy of the application
// (opener_application.cpp) and its own AppUserModelID, so that tests at once are not one another's.
#include "jumptask/handles.h"
#include "jumptask/owner.h"
#include "jumptask/protocol.h"
#include "jumptask/sys/registry.h"
#include "tests/support/launch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

const std::wstring opener = BesideThisProgram(L"jumptask-opener.exe");
const std::wstring builtApplication = BesideThisProgram(L"jumptask_opener_application.exe");

// What the application logged, one entry a line (opener_application.cpp).
struct Entry {
    std::string kind;
    DWORD process = 0;
    std::vector<std::wstring> texts; // the line's texts: the command line and directory, or the arguments
    std::wstring directory;
    std::string answer;
};

std::wstring FromHex(const std::string& hex) {
    std::wstring text;
    for (std::size_t at = 0; at + 4 <= hex.size(); at += 4) {
        text += static_cast<wchar_t>(std::stoul(hex.substr(at, 4), nullptr, 16));
    }
    return text;
}

std::string Narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    narrow.pop_back();
    return narrow;
}

// The arguments as the platform splits a command line.
std::vector<std::wstring> Split(const std::wstring& line) {
    int count = 0;
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> arguments;
    for (int index = 0; split != nullptr && index < count; ++index) {
        arguments.emplace_back(split[index]);
    }
    LocalFree(split);
    return arguments;
}

// A copy of the application in a folder of the test's own, with its settings, and the opener's start
// of it.
class Opener : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::wstring wide;
        for (const char letter : std::string{test->test_suite_name()} + "." + test->name()) {
            wide += letter == '/' ? L'-' : static_cast<wchar_t>(letter); // a folder's name takes no '/'
        }
        id = L"JumpTaskRelay.Test.Opener." + wide;
        folder = BesideThisProgram((L"opener-" + wide).c_str());
        CreateDirectoryW(folder.c_str(), nullptr);
        // A path with a space and a character past ASCII, as an installed application's may have.
        application = folder + L"\\Opener Test \u00C4pp.exe";
        ASSERT_TRUE(CopyFileW(builtApplication.c_str(), application.c_str(), FALSE)) << GetLastError();
        DeleteFileW((folder + L"\\log.txt").c_str());
        Behave(L"exit");
        closing.reset(CreateEventW(nullptr, TRUE, FALSE, (L"Local\\jumptask.test.close." + id).c_str()));
        wake.reset(CreateEventW(nullptr, TRUE, FALSE, (L"Local\\jumptask.test.wake." + id).c_str()));
    }
    void TearDown() override {
        SetEvent(wake.get());
        SetEvent(closing.get());
        // Every instance the test made, directly or through the opener, ends before the next test.
        for (const std::unique_ptr<Started>& instance : instances) {
            instance->Exit(15000);
        }
        for (int wait = 0; wait < 750 && Entries("closed").size() < Entries("ready").size(); ++wait) {
            Sleep(20);
        }
    }

    // The application started as the running instance, once it is ready.
    const Started& RunInstance() {
        instances.push_back(std::make_unique<Started>(application, L"\"" + application + L"\""));
        EXPECT_TRUE(WaitFor("ready").has_value()) << "the instance did not start";
        return *instances.back();
    }

    void Behave(const std::wstring& behaviour, DWORD milliseconds = 0, DWORD wait = 0) const {
        std::wofstream settings{(folder + L"\\settings.txt").c_str()};
        settings << id << L" " << behaviour << L" " << milliseconds << L" " << wait << L"\n";
    }

    // The opener's command line as the registration writes it, then `arguments` as they are.
    std::wstring OpenerLine(const std::wstring& arguments) const {
        return L"\"" + opener + L"\" --app-id \"" + id + L"\" --application \"" + application + L"\" --" + arguments;
    }

    std::vector<Entry> Entries(const std::string& kind) const {
        std::vector<Entry> found;
        std::ifstream in{(folder + L"\\log.txt").c_str()};
        for (std::string line; std::getline(in, line);) {
            std::istringstream words{line};
            Entry entry;
            words >> entry.kind >> entry.process;
            if (entry.kind != kind) {
                continue;
            }
            std::string first;
            std::string second;
            words >> first >> second >> entry.answer;
            for (std::size_t start = 0; first != "-" && start <= first.size();) {
                const std::size_t comma = std::min(first.find(',', start), first.size());
                entry.texts.push_back(FromHex(first.substr(start, comma - start)));
                start = comma + 1;
            }
            entry.directory = FromHex(second);
            found.push_back(entry);
        }
        return found;
    }

    // The first entry of `kind`, once there is one, for up to `seconds`.
    std::optional<Entry> WaitFor(const std::string& kind, double seconds = 30) const {
        const LARGE_INTEGER began = Now();
        do {
            const std::vector<Entry> found = Entries(kind);
            if (!found.empty()) {
                return found.front();
            }
            Sleep(20);
        } while (SecondsSince(began) < seconds);
        return std::nullopt;
    }

    std::wstring id;
    std::wstring folder;
    std::wstring application;
    UniqueHandle closing;
    UniqueHandle wake; // a hanging instance's
    std::vector<std::unique_ptr<Started>> instances;
};

// --- The application started in the opener's place ---------------------------------------------

struct ArgumentsCase {
    const char* what;
    std::wstring arguments; // what follows the marker on the opener's command line
};

std::ostream& operator<<(std::ostream& out, const ArgumentsCase& row) {
    return out << row.what;
}

class StartedApplication : public Opener, public ::testing::WithParamInterface<ArgumentsCase> {};

// With no instance running, the application starts with "<application>" and the opener's arguments
// after the marker, exactly, in the opener's working directory; the opener ends at once with 0. The
// arguments name other programs and other IDs, and never start them: the log of the other program (a
// copy of the application of its own) stays empty.
TEST_P(StartedApplication, GetsTheArgumentsExactly) {
    const std::wstring other = folder + L"\\other";
    CreateDirectoryW(other.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(builtApplication.c_str(), (other + L"\\evil.exe").c_str(), FALSE));
    {
        std::wofstream settings{(other + L"\\settings.txt").c_str()};
        settings << id << L" exit 0 0\n";
    }
    DeleteFileW((other + L"\\log.txt").c_str());
    std::wstring arguments = GetParam().arguments;
    for (std::size_t at = arguments.find(L"OTHER"); at != std::wstring::npos;
         at = arguments.find(L"OTHER", at + other.size())) {
        arguments.replace(at, 5, other);
    }
    const std::wstring directory = folder + L"\\w\u00F6rk dir \u65E5";
    CreateDirectoryW(directory.c_str(), nullptr);

    const Started started{opener, OpenerLine(arguments), L"", L"", directory};
    ASSERT_TRUE(started.Running());
    EXPECT_EQ(started.Exit(), 0u);
    const std::optional<Entry> start = WaitFor("start");
    ASSERT_TRUE(start.has_value()) << "the application did not start";
    ASSERT_EQ(start->texts.size(), 1u);
    EXPECT_EQ(Narrow(start->texts[0]), Narrow(L"\"" + application + L"\"" + arguments));
    EXPECT_EQ(Narrow(start->directory), Narrow(directory));
    EXPECT_EQ(Split(start->texts[0]).front(), application);
    Sleep(200);
    EXPECT_EQ(Entries("start").size(), 1u) << "started twice";
    EXPECT_EQ(GetFileAttributesW((other + L"\\log.txt").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the other program started";
}

// With an instance running, the same arguments reach its second-start callback, split as the
// application itself would split its command line (argument 0 the application), with the opener's
// working directory; no second process of the application starts, and the opener ends at once with 0.
TEST_P(StartedApplication, ReachTheRunningInstanceExactly) {
    Behave(L"accept");
    const Started& instance = RunInstance();
    std::wstring arguments = GetParam().arguments;
    const std::wstring other = folder + L"\\other";
    for (std::size_t at = arguments.find(L"OTHER"); at != std::wstring::npos;
         at = arguments.find(L"OTHER", at + other.size())) {
        arguments.replace(at, 5, other);
    }
    const std::wstring directory = folder + L"\\w\u00F6rk dir \u65E5";
    CreateDirectoryW(directory.c_str(), nullptr);

    const Started started{opener, OpenerLine(arguments), L"", L"", directory};
    EXPECT_EQ(started.Exit(), 0u);
    const std::optional<Entry> second = WaitFor("second");
    ASSERT_TRUE(second.has_value()) << "the instance got no second start";
    EXPECT_EQ(second->process, instance.Id());
    std::vector<std::string> got;
    for (const std::wstring& text : second->texts) {
        got.push_back(Narrow(text));
    }
    std::vector<std::string> expected;
    for (const std::wstring& text : Split(L"\"" + application + L"\"" + arguments)) {
        expected.push_back(Narrow(text));
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(Narrow(second->directory), Narrow(directory));
    EXPECT_EQ(second->answer, "accepted");
    EXPECT_EQ(Entries("start").size(), 1u) << "a second process of the application started";
}

INSTANTIATE_TEST_SUITE_P(
    Files,
    StartedApplication,
    ::testing::Values(ArgumentsCase{"a path with spaces and past ASCII",
                                    L" \"C:\\My Files\\r\u00E9sum\u00E9 \u65E5\u672C.txt\""},
                      ArgumentsCase{"several files", L" \"C:\\a b\\one.txt\" \"C:\\two.txt\" C:\\three.txt"},
                      ArgumentsCase{"no file", L""},
                      ArgumentsCase{"a file and options of the application's", L" --read-only \"C:\\x y.txt\" -n 2"},
                      ArgumentsCase{"a surrogate pair and tabs", L"\t\"C:\\\U0001F600\tfile.txt\"\t"}));

INSTANTIATE_TEST_SUITE_P(
    Hostile,
    StartedApplication,
    ::testing::Values(ArgumentsCase{"the opener's options again",
                                    L" --app-id Other.App --application \"OTHER\\evil.exe\" -- x"},
                      ArgumentsCase{"a file named like the options", L" \"C:\\x\\--application OTHER\\evil.exe\""},
                      ArgumentsCase{"the other program's path alone", L" \"OTHER\\evil.exe\""},
                      ArgumentsCase{"the other program's path unquoted", L" OTHER\\evil.exe"},
                      ArgumentsCase{"markers", L" -- -- \"--\""},
                      ArgumentsCase{"quotes and backslashes", L" \"C:\\dir\\\" \\\"OTHER\\evil.exe\\\" a\"\"b \"\"\"x"},
                      ArgumentsCase{"an unclosed quote", L" \"C:\\unclosed --application OTHER\\evil.exe"},
                      ArgumentsCase{"control characters",
                                    L" a\x01"
                                    L"b \x1F\"c\""},
                      ArgumentsCase{"percent signs and carets", L" %1 %L %* ^\"x\" %PATH%"}));

// --- Instances that do not take the file --------------------------------------------------------

// An instance whose application thread does not run its message loop: the opener waits its bound for
// the instance to take the file, then starts the application with it (which, finding the same hung
// instance, waits its own second and runs by itself). The instance hangs until the test wakes it, once
// both have given up on it, so that it hangs through the opener's whole wait however slowly the
// processes start; then it takes what was sent to it meanwhile, and does not take the file too.
TEST_F(Opener, StartsTheApplicationWhenTheInstanceIsHung) {
    Behave(L"hang", 120000, 1000);
    const Started& instance = RunInstance();
    Behave(L"accept", 0, 1000); // the application the opener starts does not hang, and waits a second

    const LARGE_INTEGER began = Now();
    const Started started{opener, OpenerLine(L" \"C:\\hung.txt\"")};
    EXPECT_EQ(started.Exit(), 0u);
    const double seconds = SecondsSince(began);
    EXPECT_GE(seconds, openerWaitMilliseconds / 1000.0 - 0.2) << "the opener did not wait its bound";
    EXPECT_LT(seconds, openerWaitMilliseconds / 1000.0 + 3) << "the opener waited past its bound";
    const auto other = [&](const std::string& kind) {
        std::optional<Entry> found;
        for (int wait = 0; wait < 1500 && !found; ++wait) {
            for (const Entry& entry : Entries(kind)) {
                if (entry.process != instance.Id()) {
                    found = entry;
                }
            }
            Sleep(20);
        }
        return found;
    };
    const std::optional<Entry> fallback = other("start");
    ASSERT_TRUE(fallback.has_value()) << "the application was not started";
    EXPECT_EQ(Narrow(fallback->texts[0]), Narrow(L"\"" + application + L"\" \"C:\\hung.txt\""));
    EXPECT_TRUE(other("ready").has_value()) << "the application did not run by itself";
    SetEvent(wake.get());
    EXPECT_TRUE(WaitFor("awake").has_value()) << "the hung instance did not wake";
    EXPECT_TRUE(Entries("second").empty()) << "the hung instance took the file it gave up on";
}

// An instance whose callback declines: the opener starts the application with the file, which hands
// it to the same instance, is declined again, and runs as an instance of its own.
TEST_F(Opener, StartsTheApplicationWhenTheInstanceDeclines) {
    Behave(L"decline");
    const Started& instance = RunInstance();
    const Started started{opener, OpenerLine(L" \"C:\\declined.txt\"")};
    EXPECT_EQ(started.Exit(), 0u);
    for (int wait = 0; wait < 500 && Entries("ready").size() < 2; ++wait) {
        Sleep(20);
    }
    const std::vector<Entry> starts = Entries("start");
    ASSERT_EQ(starts.size(), 2u) << "the application was not started once";
    EXPECT_EQ(Narrow(starts[1].texts[0]), Narrow(L"\"" + application + L"\" \"C:\\declined.txt\""));
    const std::vector<Entry> declined = Entries("second");
    ASSERT_EQ(declined.size(), 2u) << "the opener's, then the application's own";
    for (const Entry& entry : declined) {
        EXPECT_EQ(entry.answer, "declined");
        EXPECT_EQ(entry.process, instance.Id());
    }
    EXPECT_EQ(Entries("ready").size(), 2u);
}

// A window of the receiver's class and title in another program (this test) is no instance: the
// opener sends it nothing and starts the application.
namespace {
LRESULT CALLBACK PoserProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        InterlockedIncrement(reinterpret_cast<LONG*>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

TEST_F(Opener, SendsNothingToAPoserAndStartsTheApplication) {
    WNDCLASSW poserClass{};
    poserClass.lpfnWndProc = PoserProcedure;
    poserClass.hInstance = GetModuleHandleW(nullptr);
    poserClass.lpszClassName = L"jumptask.receiver";
    RegisterClassW(&poserClass);
    const UniqueWindow poser{CreateWindowExW(0,
                                             L"jumptask.receiver",
                                             (L"jumptask.instance." + id).c_str(),
                                             0,
                                             0,
                                             0,
                                             0,
                                             0,
                                             HWND_MESSAGE,
                                             nullptr,
                                             GetModuleHandleW(nullptr),
                                             nullptr)};
    ASSERT_TRUE(poser);
    LONG received = 0;
    SetWindowLongPtrW(poser.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
    const Started started{opener, OpenerLine(L" \"C:\\posed.txt\"")};
    // This thread answers the poser's messages while the opener runs.
    while (started.Exit(0) == STILL_ACTIVE) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    EXPECT_EQ(started.Exit(), 0u);
    EXPECT_EQ(received, 0) << "the opener sent the poser something";
    ASSERT_TRUE(WaitFor("start").has_value()) << "the application was not started";
}

// --- Registered, and opened by the shell --------------------------------------------------------

// A file type registered through the opener under the machine's classes (where Wine's shell looks),
// with the opener beside the application as an installed application has it; then Wine's `start` of
// a file of that type. In a folder of the test's own under the temporary folder: Wine's shell runs no
// registered command longer than MAX_PATH, and the opener's names two paths.
class ShellStart : public Opener {
protected:
    void TearDown() override {
        Opener::TearDown(); // the instances end first: their program is in the folder
        if (registered) {
            EXPECT_TRUE(Succeeded(UnregisterFileType(registration, machine.get())));
        }
        for (const std::wstring& name : {application,
                                         folder + L"\\jumptask-opener.exe",
                                         folder + L"\\settings.txt",
                                         folder + L"\\log.txt",
                                         file}) {
            DeleteFileW(name.c_str());
        }
        RemoveDirectoryW(folder.c_str());
    }

    // Registers `extension` through the opener for the application, in the short folder, and makes a file
    // of the type there.
    void Register(const wchar_t* extension, const wchar_t* progId) {
        wchar_t temporary[MAX_PATH];
        GetTempPathW(MAX_PATH, temporary);
        folder = std::wstring{temporary} + L"jto" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        application = folder + L"\\\u00C4pp.exe";
        ASSERT_TRUE(CopyFileW(builtApplication.c_str(), application.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(opener.c_str(), (folder + L"\\jumptask-opener.exe").c_str(), FALSE));
        DeleteFileW((folder + L"\\log.txt").c_str());
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_READ | KEY_WRITE, machine.put()),
                  ERROR_SUCCESS);
        registration = {.extension = extension,
                        .progId = progId,
                        .typeName = L"Opener test file",
                        .appUserModelId = id.c_str(),
                        .applicationPath = application.c_str(),
                        .throughOpener = true};
        const FileTypeResult result = RegisterFileType(registration, machine.get());
        ASSERT_TRUE(Succeeded(result)) << StepName(result.failure.step);
        registered = true;
        file = folder + L"\\opened by start \u00E9" + extension;
        const UniqueFileHandle made{CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
        ASSERT_TRUE(made);
    }

    // Wine's `start` of the file, as the user's double-click would open it.
    void StartTheFile() const {
        wchar_t system[MAX_PATH];
        GetSystemDirectoryW(system, MAX_PATH);
        const Launch launched = LaunchAndWait(std::wstring{system} + L"\\start.exe", L"start.exe \"" + file + L"\"");
        ASSERT_TRUE(launched.started);
        EXPECT_EQ(launched.exitCode, 0u) << "Wine's start did not run the command";
    }

    // Whether `arguments` are the application and the file, as the shell gave its path.
    void ExpectTheApplicationAndTheFile(const std::vector<std::wstring>& arguments) const {
        ASSERT_EQ(arguments.size(), 2u);
        EXPECT_EQ(arguments[0], application);
        EXPECT_EQ(CompareStringOrdinal(arguments[1].c_str(), -1, file.c_str(), -1, TRUE), CSTR_EQUAL)
            << Narrow(arguments[1]);
    }

    UniqueRegistryKey machine;
    FileTypeRegistration registration;
    bool registered = false;
    std::wstring file;
};

// While no instance runs, the application starts with the file, through the opener.
TEST_F(ShellStart, OfARegisteredFileStartsTheApplication) {
    Register(L".jumptaskopener", L"JumpTask.Test.Opener");
    Behave(L"exit");
    StartTheFile();
    const std::optional<Entry> start = WaitFor("start");
    ASSERT_TRUE(start.has_value()) << "the application did not start";
    ExpectTheApplicationAndTheFile(Split(start->texts[0]));
}

// While the application runs, the path reaches its running instance, and no second application
// process starts.
TEST_F(ShellStart, OfARegisteredFileReachesTheRunningInstance) {
    Register(L".jumptaskopened", L"JumpTask.Test.Opened");
    Behave(L"accept");
    const Started& instance = RunInstance();
    StartTheFile();
    const std::optional<Entry> second = WaitFor("second");
    ASSERT_TRUE(second.has_value()) << "the running instance did not get the file";
    EXPECT_EQ(second->process, instance.Id());
    ExpectTheApplicationAndTheFile(second->texts);
    Sleep(200);
    EXPECT_EQ(Entries("start").size(), 1u) << "a second process of the application started";
}

// --- What the user is shown --------------------------------------------------------------------

BOOL CALLBACK CollectStatic(HWND child, LPARAM context) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (std::wstring{name} == L"Static") {
        wchar_t text[4096] = {};
        GetWindowTextW(child, text, 4096);
        *reinterpret_cast<std::wstring*>(context) += text;
    }
    return TRUE;
}

struct Looking {
    DWORD process;
    std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM context) {
    auto& looking = *reinterpret_cast<Looking*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (process == looking.process && std::wstring{name} == L"#32770" && IsWindowVisible(window) != FALSE) {
        looking.boxes.push_back(window);
    }
    return TRUE;
}

// Waits up to `seconds` for a message box of `process`, reads it and closes it with its button.
std::optional<std::pair<std::wstring, std::wstring>> ReadAndCloseBox(DWORD process, double seconds = 20) {
    const LARGE_INTEGER began = Now();
    do {
        Looking looking{process, {}};
        EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&looking));
        if (!looking.boxes.empty()) {
            const HWND box = looking.boxes.front();
            wchar_t title[1024] = {};
            GetWindowTextW(box, title, 1024);
            std::wstring text;
            EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return std::make_pair(std::wstring{title}, text);
        }
        Sleep(20);
    } while (SecondsSince(began) < seconds);
    return std::nullopt;
}

struct DamagedCase {
    const char* what;
    std::wstring line; // OPENER, ID and APPLICATION stand for the test's own
};

std::ostream& operator<<(std::ostream& out, const DamagedCase& row) {
    return out << row.what;
}

class DamagedCommand : public Opener, public ::testing::WithParamInterface<DamagedCase> {};

// A command line that is not the opener's starts nothing, and the user is shown the line; the opener
// ends with 2 once the box is closed.
TEST_P(DamagedCommand, IsShownAndStartsNothing) {
    std::wstring line = GetParam().line;
    for (const auto& [name, value] :
         {std::pair<std::wstring, std::wstring>{L"OPENER", opener}, {L"ID", id}, {L"APPLICATION", application}}) {
        for (std::size_t at = line.find(name); at != std::wstring::npos; at = line.find(name, at + value.size())) {
            line.replace(at, name.size(), value);
        }
    }
    const Started started{opener, line};
    ASSERT_TRUE(started.Running());
    const auto shown = ReadAndCloseBox(started.Id());
    ASSERT_TRUE(shown.has_value()) << "no message";
    EXPECT_EQ(Narrow(shown->first), "jumptask-opener");
    EXPECT_NE(shown->second.find(L"nothing was opened"), std::wstring::npos) << Narrow(shown->second);
    EXPECT_NE(shown->second.find(line), std::wstring::npos)
        << "the command line is not shown: " << Narrow(shown->second);
    EXPECT_EQ(started.Exit(), 2u);
    EXPECT_TRUE(Entries("start").empty()) << "the application started";
}

INSTANTIATE_TEST_SUITE_P(
    Lines,
    DamagedCommand,
    ::testing::Values(
        DamagedCase{"nothing but the opener", L"\"OPENER\""},
        DamagedCase{"a file alone, as a plain open command gives it", L"\"OPENER\" \"C:\\file.note\""},
        DamagedCase{"the options in another order", L"\"OPENER\" --application \"APPLICATION\" --app-id \"ID\" -- x"},
        DamagedCase{"no marker", L"\"OPENER\" --app-id \"ID\" --application \"APPLICATION\" x"},
        DamagedCase{"an empty ID", L"\"OPENER\" --app-id \"\" --application \"APPLICATION\" -- x"},
        DamagedCase{"a relative application", L"\"OPENER\" --app-id \"ID\" --application app.exe -- x"},
        DamagedCase{"a quote inside an argument", L"\"OPENER\" --app-id I\"D\" --application \"APPLICATION\" -- x"},
        DamagedCase{"no blank after the marker",
                    L"\"OPENER\" --app-id \"ID\" --application \"APPLICATION\" --\"C:\\x.exe\""}));

// An application that is not there: the user is told which, and why, and the opener ends with 1.
TEST_F(Opener, ShowsAnApplicationThatCouldNotStart) {
    const std::wstring missing = folder + L"\\Not There \u00C4pp.exe";
    const std::wstring line =
        L"\"" + opener + L"\" --app-id \"" + id + L"\" --application \"" + missing + L"\" -- \"C:\\a file.txt\"";
    const Started started{opener, line};
    const auto shown = ReadAndCloseBox(started.Id());
    ASSERT_TRUE(shown.has_value()) << "no message";
    EXPECT_EQ(Narrow(shown->first), "jumptask-opener");
    EXPECT_NE(shown->second.find(missing + L" could not be started to open \"C:\\a file.txt\""), std::wstring::npos)
        << Narrow(shown->second);
    EXPECT_NE(shown->second.find(L"(error 2)"), std::wstring::npos) << Narrow(shown->second);
    EXPECT_EQ(started.Exit(), 1u);
}

} // namespace
} // namespace jumptask::testing
