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
// WM_SYSTIMER, which the SDK's headers do not name: a timer message whose procedure DispatchMessageW runs.
constexpr UINT systemTimerMessage = 0x0118;

// A receiver of either delivery, made from `options`; made again without the list (`list`, the one in
// `options`) when it did not start with it, so that a refused list still leaves the process receiving.
// `refused` gets the first receiver's failure.
template <typename Receiving, typename Options>
std::unique_ptr<Receiving> Make(Options& options, const JumpList*& list, Failure& refused) {
    auto made = std::make_unique<Receiving>(options);
    if (made->Window() == nullptr) {
        refused = made->Status().failure;
        if (list != nullptr) {
            made.reset(); // one receiver per process, even a failed one while it exists
            list = nullptr;
            made = std::make_unique<Receiving>(options);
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
    queue.reset();
}

// The one place that makes the receiver, of the delivery asked for.
void Application::StartReceiving(const ApplicationOptions& options) noexcept {
    Failure refused;
    try {
        if (options.delivery == Delivery::queue) {
            InboxOptions inbox{options.receiver, options.queueCapacity, options.queueSecondStarts};
            queue = Make<Inbox>(inbox, inbox.receiver.list, refused);
        } else {
            ReceiverOptions callbacks = options.receiver;
            receiver = Make<JumpTaskReceiver>(callbacks, callbacks.list, refused);
        }
    } catch (const std::bad_alloc&) {
        refused = Fail(Step::checkOptions, E_OUTOFMEMORY);
    }
    Note(refused);
}

HWND Application::Window() const noexcept {
    return receiver ? receiver->Window() : queue ? queue->Window() : nullptr;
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
            const bool timer = message.message == WM_TIMER || message.message == systemTimerMessage;
            if (message.hwnd == nullptr || (timer && message.lParam != 0)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

} // namespace jumptask
