// The start of a single-instance application: the hand-over, the process's AppUserModelID, the
// receiver, the task a click started while the application was closed; and a message loop that runs
// nothing another program names.
#include "jumptask/application.h"
#include "failure.h"
#include "jumptask/message.h"
#include "jumptask/sys/send.h"

#include <shobjidl.h>

#include <new>

namespace jumptask {
namespace {

// How long the start's task may take to reach the receiver's own thread, which answers at once.
constexpr UINT queueStartupTaskMilliseconds = 5000;
// The receiver made from `options`; made again without the list when it did not start with it, so
// that a refused list still leaves the process receiving. `refused` gets the first receiver's failure.
std::unique_ptr<JumpTaskReceiver> Make(ReceiverOptions options, Failure& refused) {
    auto made = std::make_unique<JumpTaskReceiver>(options);
    if (made->Window() == nullptr) {
        refused = made->Status().failure;
        if (options.list != nullptr) {
            made.reset(); // one receiver per process, even a failed one while it exists
            options.list = nullptr;
            made = std::make_unique<JumpTaskReceiver>(options);
        }
    }
    return made;
}

} // namespace

Application::Application(const ApplicationOptions& options) noexcept
    : startup{HandOverStartup(options.receiver.appUserModelId, options.startup)} {
    Note(startup.failure);
    if (HandedOver()) {
        startup.mark = {}; // nothing of this process is an instance
        return;
    }
    // Before any window: the taskbar groups the windows, and shows the list, of this ID.
    if (options.receiver.appUserModelId != nullptr) {
        const HRESULT set = SetCurrentProcessExplicitAppUserModelID(options.receiver.appUserModelId);
        if (FAILED(set)) {
            Note(Fail(Step::setProcessAppId, set));
        }
    }
    StartReceiving(options);
    if (startup.action != StartupAction::runTask) {
        return;
    }
    // As the relay hands it: the receiver's thread queues it behind nothing, and the application's
    // handler gets it from its loop like every task after it.
    const HWND window = Window();
    if (window == nullptr) {
        Note(Fail(Step::queueStartupTask, HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE)));
    } else if (!SendJumpTask(window, JumpTaskMessage(), startup.taskNumber, SMTO_BLOCK, queueStartupTaskMilliseconds)) {
        Note(Fail(Step::queueStartupTask, HRESULT_FROM_WIN32(ERROR_REQUEST_REFUSED)));
    }
}

Application::~Application() {
    // The receiver first, which hands the list on and runs what it took; the mark goes with `startup`.
    receiver.reset();
}

// The one place that makes the receiver, of the delivery its options ask for.
void Application::StartReceiving(const ApplicationOptions& options) noexcept {
    Failure refused;
    try {
        receiver = Make(options.receiver, refused);
    } catch (const std::bad_alloc&) {
        refused = Fail(Step::checkOptions, E_OUTOFMEMORY);
    }
    Note(refused);
}

HWND Application::Window() const noexcept {
    return receiver ? receiver->Window() : nullptr;
}

void Application::Note(const Failure& failure) noexcept {
    if (Succeeded(setupFailure) && !Succeeded(failure)) {
        try {
            setupFailure = failure;
        } catch (const std::bad_alloc&) {
            setupFailure = Fail(failure.step, failure.error, failure.category, failure.item); // without the path
        }
    }
}

int RunMessageLoop() noexcept {
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (message.message == WM_QUIT) {
                return static_cast<int>(message.wParam);
            }
            // A procedure named by a posted timer message would run whatever another program names.
            if (message.hwnd == nullptr || NamesTimerProcedure(message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

} // namespace jumptask
