// A start of the application within this process: the task its command line carries and what is
// wrong with a malformed one, the instance mark's name, the IDs a start refuses, a start that finds
// only its own process's receiver, and the send that hands a task over.
#include "jumptask/owner.h"
#include "jumptask/startup.h"
#include "jumptask/sys/send.h"
#include "owner/instances.h"
#include "tests/support/imports.h"
#include "tests/support/receiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace jumptask::testing {
namespace {

std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text != L'\0'; ++text) {
        narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return narrow;
}

struct TaskCase {
    const wchar_t* commandLine;
    StartupTaskKind kind;
    std::uint32_t task;
    StartupTaskFault fault;
};

void PrintTo(const TaskCase& row, std::ostream* out) {
    *out << Narrow(row.commandLine);
}

class ReadsTheTask : public ::testing::TestWithParam<TaskCase> {};

// The task read, and for a malformed one what is wrong with it; a start hands the same on.
TEST_P(ReadsTheTask, AndSaysWhatIsWrongWithAMalformedOne) {
    const TaskCase& row = GetParam();
    const StartupTask task = ReadStartupTask(row.commandLine);
    EXPECT_EQ(task.kind, row.kind);
    EXPECT_EQ(task.taskNumber, row.task);
    EXPECT_EQ(task.fault, row.fault);
    EXPECT_TRUE(Succeeded(task.failure));

    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::wstring id = L"JumpTaskRelay.Test.Startup." + std::wstring(name.begin(), name.end());
    const StartupResult startup = HandOverStartupTask(id.c_str(), row.commandLine, 1);
    const StartupAction action = row.kind == StartupTaskKind::none   ? StartupAction::run
                                 : row.kind == StartupTaskKind::task ? StartupAction::runTask
                                                                     : StartupAction::malformedTask;
    EXPECT_EQ(startup.action, action);
    EXPECT_EQ(startup.taskNumber, row.task);
    EXPECT_EQ(startup.fault, row.fault);
    EXPECT_TRUE(startup.mark.Held());
}

using Kind = StartupTaskKind;
using Fault = StartupTaskFault;
INSTANTIATE_TEST_SUITE_P(
    CommandLines,
    ReadsTheTask,
    ::testing::Values(TaskCase{L"app.exe", Kind::none, 0, Fault::none},
                      TaskCase{L"app.exe --other 7", Kind::none, 0, Fault::none},
                      TaskCase{L"--jump-task=5.exe", Kind::none, 0, Fault::none}, // the program is no argument
                      TaskCase{L"app.exe --jump-task=7", Kind::task, 7, Fault::none},
                      TaskCase{L"app.exe \"--jump-task=4294967294\" file.txt", Kind::task, 4294967294u, Fault::none},
                      // Two of them, whatever their form: which one the user meant is not known.
                      TaskCase{L"app.exe --jump-task=1 --jump-task=2", Kind::malformed, 0, Fault::severalTasks},
                      TaskCase{L"app.exe --jump-task=1 --jump-task=x", Kind::malformed, 0, Fault::severalTasks},
                      TaskCase{L"app.exe --jump-task=x --jump-task=1", Kind::malformed, 0, Fault::severalTasks},
                      TaskCase{L"app.exe --jump-task --jump-tasks", Kind::malformed, 0, Fault::severalTasks},
                      TaskCase{L"app.exe --jump-task=seven", Kind::malformed, 0, Fault::notANumber},
                      TaskCase{L"app.exe --jump-task=", Kind::malformed, 0, Fault::notANumber},
                      TaskCase{L"app.exe --jump-task=7x", Kind::malformed, 0, Fault::notANumber},
                      TaskCase{L"app.exe --jump-task=1e3", Kind::malformed, 0, Fault::notANumber},
                      TaskCase{L"app.exe --jump-task=0x", Kind::malformed, 0, Fault::notANumber},
                      TaskCase{L"app.exe --jump-task=--7", Kind::malformed, 0, Fault::notANumber},
                      TaskCase{L"app.exe --jump-task=\xFF17", Kind::malformed, 0, Fault::notANumber}, // a wide 7
                      TaskCase{L"app.exe --jump-task=4294967295", Kind::malformed, 0, Fault::outOfRange},
                      TaskCase{L"app.exe --jump-task=4294967296", Kind::malformed, 0, Fault::outOfRange},
                      TaskCase{L"app.exe --jump-task=99999999999999999999999", Kind::malformed, 0, Fault::outOfRange},
                      TaskCase{L"app.exe --jump-task=-1", Kind::malformed, 0, Fault::valueForm},
                      TaskCase{L"app.exe --jump-task=+7", Kind::malformed, 0, Fault::valueForm},
                      TaskCase{L"app.exe \"--jump-task= 7\"", Kind::malformed, 0, Fault::valueForm},
                      TaskCase{L"app.exe \"--jump-task=7\t\"", Kind::malformed, 0, Fault::valueForm},
                      TaskCase{L"app.exe --jump-task=0x1A", Kind::malformed, 0, Fault::valueForm},
                      TaskCase{L"app.exe --jump-task=07", Kind::malformed, 0, Fault::valueForm},
                      TaskCase{L"app.exe --jump-task=00", Kind::malformed, 0, Fault::valueForm},
                      TaskCase{L"app.exe --jump-task 7", Kind::malformed, 0, Fault::valueForm},
                      TaskCase{L"app.exe --jump-task", Kind::malformed, 0, Fault::valueForm},
                      TaskCase{L"app.exe --jump-tasks=7", Kind::malformed, 0, Fault::valueForm},
                      TaskCase{L"app.exe --jump-task:7", Kind::malformed, 0, Fault::valueForm}),
    [](const ::testing::TestParamInfo<TaskCase>& parameter) { return "Row" + std::to_string(parameter.index); });

// A command line the platform cannot split (it has no memory left): a failure that names the step,
// and no task.
using SplitFunction = LPWSTR*(WINAPI*)(LPCWSTR, int*);
LPWSTR* WINAPI FailingSplit(LPCWSTR, int* count) {
    *count = 0;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

TEST(ReadStartupTask, SaysWhenTheCommandLineCannotBeSplit) {
    const SplitFunction platformSplit = ReplaceImport("shell32.dll", "CommandLineToArgvW", &FailingSplit);
    ASSERT_NE(platformSplit, nullptr) << "CommandLineToArgvW is not imported from SHELL32.dll";
    const StartupTask task = ReadStartupTask(L"app.exe --jump-task=7");
    const StartupResult startup = HandOverStartupTask(L"JumpTaskRelay.Test.Startup.Split", L"app.exe --jump-task=7");
    ReplaceImport("shell32.dll", "CommandLineToArgvW", platformSplit);

    EXPECT_EQ(task.kind, StartupTaskKind::none);
    EXPECT_EQ(task.failure.step, Step::readCommandLine);
    EXPECT_EQ(task.failure.error, E_OUTOFMEMORY)
        << "the platform's ERROR_NOT_ENOUGH_MEMORY, told as every out of memory is";
    EXPECT_EQ(startup.action, StartupAction::run);
    EXPECT_EQ(startup.failure, task.failure);
}

struct PathCase {
    const wchar_t* first;
    const wchar_t* second;
    bool same;
};

// Instances compare their executables' paths as the file system does: one program started through
// paths that differ in letter case is one executable. (Wine reports every process's path in the
// file's own letter case, so only this comparison shows it there.)
TEST(SameExecutablePath, IgnoresLetterCaseAndNothingElse) {
    const PathCase cases[] = {
        {L"C:\\App\\app.exe", L"C:\\App\\app.exe", true},
        {L"C:\\App\\app.exe", L"c:\\app\\APP.EXE", true},
        {L"C:\\\xC4pfel\\app.exe", L"C:\\\xE4PFEL\\app.exe", true}, // beyond ASCII too
        {L"C:\\App\\app.exe", L"C:\\App\\app2.exe", false},
        {L"C:\\App\\app.exe", L"D:\\App\\app.exe", false},
        {L"C:\\App\\app.exe", L"C:\\App\\app.exe ", false},
        {L"", L"", false}, // a path that could not be read is nobody's
    };
    for (const PathCase& row : cases) {
        EXPECT_EQ(SameExecutablePath(row.first, row.second), row.same)
            << Narrow(row.first) << " " << Narrow(row.second);
    }
}

struct MarkCase {
    const wchar_t* id;
    const wchar_t* other;
    bool shared; // the two IDs name one mark
};

// The mark's name holds any ID: a backslash, which no kernel object's name may hold past its
// namespace, and two IDs never share a mark, however the backslash is written.
TEST(InstanceMark, IsMadeForEveryIdAndIsNotSharedByTwo) {
    const MarkCase cases[] = {
        {L"JumpTaskRelay.Test.Mark.Plain", L"JumpTaskRelay.Test.Mark.Plain", true},
        {L"JumpTaskRelay\\Test\\Mark", L"JumpTaskRelay\\Test\\Mark", true},
        {L"JumpTaskRelay.Test.Mark\\", L"JumpTaskRelay.Test.Mark_", false},
        {L"JumpTaskRelay.Test.Mark\\B", L"JumpTaskRelay.Test.Mark_B", false},
        {L"JumpTaskRelay.Test.Mark\\C", L"JumpTaskRelay.Test.Mark_bC", false},
        {L"JumpTaskRelay.Test.Mark__D", L"JumpTaskRelay.Test.Mark_D", false},
        {L"JumpTaskRelay.Test.Mark.e", L"JumpTaskRelay.Test.Mark.E", false}, // an ID is compared exactly
    };
    for (const MarkCase& row : cases) {
        const InstanceMark first{row.id};
        EXPECT_TRUE(first.Held()) << Narrow(row.id) << ": " << first.Error();
        EXPECT_EQ(first.Error(), static_cast<DWORD>(ERROR_SUCCESS)) << Narrow(row.id);
        EXPECT_FALSE(first.OthersRunning()) << Narrow(row.id);
        const InstanceMark second{row.other};
        EXPECT_TRUE(second.Held()) << Narrow(row.other);
        EXPECT_EQ(second.OthersRunning(), row.shared) << Narrow(row.id) << " and " << Narrow(row.other);
    }
    // A start with such an ID marks itself.
    const StartupResult startup = HandOverStartupTask(L"JumpTaskRelay\\Test\\Start", L"app.exe --jump-task=1", 1);
    EXPECT_TRUE(startup.mark.Held());
    EXPECT_TRUE(Succeeded(startup)) << StepName(startup.failure.step);
    EXPECT_EQ(startup.action, StartupAction::runTask);
}

// Whether the mark of `id` exists: some handle of this session's holds its mutex.
bool MarkExists(const wchar_t* id) {
    const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, InstanceMarkName(id).c_str());
    if (mutex == nullptr) {
        return false;
    }
    CloseHandle(mutex);
    return true;
}

enum class Move { construct, assign, assignOntoItself };
struct MoveCase {
    const char* what;
    Move move;
    bool inResult; // the mark moved as a StartupResult's, or as itself
};

// A moved mark is held by its new owner alone: the one moved from gives it up, so the mutex lasts as
// long as that owner and closes once, with it.
TEST(InstanceMark, MovedIsHeldOnceByItsNewOwner) {
    const MoveCase cases[] = {
        {"a mark moved into a new one", Move::construct, false},
        {"a mark moved onto another", Move::assign, false},
        {"a mark moved onto itself", Move::assignOntoItself, false},
        {"a start's result moved into a new one", Move::construct, true},
        {"a start's result moved onto another", Move::assign, true},
        {"a start's result moved onto itself", Move::assignOntoItself, true},
    };
    for (const MoveCase& row : cases) {
        SCOPED_TRACE(row.what);
        const std::wstring id = std::wstring{L"JumpTaskRelay.Test.Moved."} + std::to_wstring(&row - cases);
        const std::wstring otherId = id + L".Other";
        std::optional<StartupResult> destination;
        {
            StartupResult source = HandOverStartupTask(id.c_str(), L"app.exe", 1);
            ASSERT_TRUE(source.mark.Held());
            if (row.move == Move::assignOntoItself) {
                StartupResult& same = source;
                if (row.inResult) {
                    source = std::move(same);
                } else {
                    source.mark = std::move(same.mark);
                }
                EXPECT_TRUE(source.mark.Held());
                EXPECT_TRUE(MarkExists(id.c_str()));
                destination.emplace(std::move(source));
            } else if (row.move == Move::construct) {
                destination.emplace();
                if (row.inResult) {
                    destination.emplace(std::move(source));
                } else {
                    destination->mark = InstanceMark{std::move(source.mark)};
                }
            } else {
                destination.emplace(HandOverStartupTask(otherId.c_str(), L"app.exe", 1));
                ASSERT_TRUE(MarkExists(otherId.c_str()));
                if (row.inResult) {
                    *destination = std::move(source);
                } else {
                    destination->mark = std::move(source.mark);
                }
                EXPECT_FALSE(MarkExists(otherId.c_str())) << "the mark moved over was not given up";
            }
        }
        EXPECT_TRUE(destination->mark.Held());
        EXPECT_TRUE(MarkExists(id.c_str())) << "the mark moved from closed it";
        destination.reset();
        EXPECT_FALSE(MarkExists(id.c_str())) << "the new owner did not close it";
    }
}

// An ID no receiver takes: nothing is marked or handed over, the failure says why, and the task is
// still read.
TEST(HandOverStartupTask, RefusesAnIdThatIsNullEmptyOrTooLong) {
    const std::wstring tooLong(129, L'a');
    const wchar_t* const ids[] = {nullptr, L"", tooLong.c_str()};
    for (const wchar_t* id : ids) {
        const StartupResult startup = HandOverStartupTask(id, L"app.exe --jump-task=3");
        EXPECT_EQ(startup.failure.step, Step::handOver);
        EXPECT_EQ(startup.failure.error, E_INVALIDARG);
        EXPECT_EQ(startup.action, StartupAction::runTask);
        EXPECT_EQ(startup.taskNumber, 3u);
        EXPECT_FALSE(startup.mark.Held());
        EXPECT_EQ(InstanceMark{id}.Error(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_TRUE(Succeeded(HandOverStartupTask(std::wstring(128, L'a').c_str(), L"app.exe")));
}

// The bytes a start hands over: none, or up to longestSecondStartData of them. A size without bytes,
// or more than that, is refused before anything is sent; the start runs as the first instance.
TEST(HandOverStartup, RefusesBytesItCannotHandOver) {
    const std::wstring id = L"JumpTaskRelay.Test.Startup.Bytes." + std::to_wstring(GetCurrentProcessId());
    const std::vector<std::byte> bytes(longestSecondStartData + 1);
    const struct {
        const char* what;
        const void* data;
        std::size_t size;
        HRESULT error;
    } rows[] = {
        {"none", nullptr, 0, S_OK},
        {"a size without bytes", nullptr, 4, E_INVALIDARG},
        {"the most there may be", bytes.data(), longestSecondStartData, S_OK},
        {"one byte more", bytes.data(), longestSecondStartData + 1, E_INVALIDARG},
    };
    for (const auto& row : rows) {
        const StartupResult startup =
            HandOverStartup(id.c_str(), {.commandLine = L"app.exe", .data = row.data, .dataSize = row.size});
        EXPECT_EQ(startup.failure.error, row.error) << row.what;
        EXPECT_EQ(startup.failure.step, row.error == S_OK ? Step::none : Step::handOver) << row.what;
        EXPECT_EQ(startup.action, StartupAction::run) << row.what;
    }
}

void CountTask(std::uint32_t, void* context) noexcept {
    ++*static_cast<int*>(context);
}

// The only receiver of this ID is this process's own: a start never hands its task to itself.
TEST(HandOverStartupTask, NeverHandsATaskToItsOwnProcess) {
    constexpr wchar_t id[] = L"JumpTaskRelay.Test.Startup.Self";
    int tasks = 0;
    JumpTaskReceiver receiver{
        {.appUserModelId = id, .delivery = Delivery::callback, .taskCallback = CountTask, .context = &tasks}};
    ASSERT_TRUE(Succeeded(receiver.Status())) << StepName(receiver.Status().failure.step);
    const StartupResult startup = HandOverStartupTask(id, L"app.exe --jump-task=3", 2000);
    EXPECT_EQ(startup.action, StartupAction::runTask);
    EXPECT_EQ(startup.otherProcess, 0u);
    const ULONGLONG until = GetTickCount64() + 200;
    while (GetTickCount64() < until) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    EXPECT_EQ(tasks, 0);
}

// A window that takes the relay's message and declines every task, as a closing receiver does.
class DecliningWindow {
public:
    DecliningWindow() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"jumptask.test.declining";
        RegisterClassExW(&windowClass);
        const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread = std::thread{[this, ready] {
            window = CreateWindowExW(0,
                                     L"jumptask.test.declining",
                                     L"",
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     HWND_MESSAGE,
                                     nullptr,
                                     GetModuleHandleW(nullptr),
                                     nullptr);
            SetEvent(ready);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                DispatchMessageW(&message);
            }
        }};
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    ~DecliningWindow() {
        PostMessageW(window, WM_CLOSE, 0, 0);
        thread.join();
    }
    DecliningWindow(const DecliningWindow&) = delete;
    DecliningWindow& operator=(const DecliningWindow&) = delete;
    HWND Window() const { return window; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            return FALSE;
        }
        if (message == WM_CLOSE) {
            DestroyWindow(window);
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::atomic<HWND> window{nullptr};
    std::thread thread;
};

// The calls the send made through this program's import table.
struct Calls {
    int allowed = 0;
    DWORD allowedProcess = 0;
    UINT flags = 0;
    UINT timeout = 0;
};
Calls calls;
using AllowFunction = BOOL(WINAPI*)(DWORD);
using SendFunction = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR);
AllowFunction platformAllow = nullptr;
SendFunction platformSend = nullptr;
BOOL WINAPI RecordingAllow(DWORD process) {
    ++calls.allowed;
    calls.allowedProcess = process;
    return platformAllow(process);
}
LRESULT WINAPI
RecordingSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout, PDWORD_PTR result) {
    calls.flags = flags;
    calls.timeout = timeout;
    return platformSend(window, message, wParam, lParam, flags, timeout, result);
}

enum class Target { taking, declining, neverAnswering, gone };
struct SendCase {
    const char* what;
    Target target;
    UINT flags;
    bool taken;
};

// True only when the receiver took the task; the flags and time-out as given; the right to come
// forward to the window's process, and to nobody for a window that is gone.
TEST(SendJumpTask, SaysWhetherTheReceiverTookTheTask) {
    const SendCase cases[] = {
        {"a receiver that takes it", Target::taking, SMTO_BLOCK, true},
        {"a receiver that takes it, asked as a start does", Target::taking, SMTO_BLOCK | SMTO_ABORTIFHUNG, true},
        {"a receiver that declines", Target::declining, SMTO_BLOCK | SMTO_ABORTIFHUNG, false},
        {"a receiver that never answers", Target::neverAnswering, SMTO_BLOCK, false},
        {"a window that is gone", Target::gone, SMTO_BLOCK, false},
    };
    platformAllow = ReplaceImport("user32.dll", "AllowSetForegroundWindow", &RecordingAllow);
    platformSend = ReplaceImport("user32.dll", "SendMessageTimeoutW", &RecordingSend);
    ASSERT_NE(platformAllow, nullptr);
    ASSERT_NE(platformSend, nullptr);
    for (const SendCase& row : cases) {
        Receiver receiver = StartReceiver(row.target == Target::neverAnswering ? Answering::no : Answering::yes);
        const DecliningWindow declining;
        HWND window = row.target == Target::declining ? declining.Window() : receiver.window;
        if (row.target == Target::gone) {
            StopReceiver(receiver);
        }
        calls = {};
        DWORD process = 12345;
        const bool taken = SendJumpTask(window, receiver.relayMessage, 7, row.flags, 300, &process);
        if (row.target != Target::gone) {
            StopReceiver(receiver);
        }
        EXPECT_EQ(taken, row.taken) << row.what;
        EXPECT_EQ(calls.flags, row.flags) << row.what;
        EXPECT_EQ(calls.timeout, 300u) << row.what;
        const DWORD owner = row.target == Target::gone ? 0 : GetCurrentProcessId();
        EXPECT_EQ(process, owner) << row.what;
        EXPECT_EQ(calls.allowed, row.target == Target::gone ? 0 : 1) << row.what;
        EXPECT_EQ(calls.allowedProcess, owner) << row.what;
    }
    ReplaceImport("user32.dll", "AllowSetForegroundWindow", platformAllow);
    ReplaceImport("user32.dll", "SendMessageTimeoutW", platformSend);
}

} // namespace
} // namespace jumptask::testing
