// A receiving program for start_to_callback: the receiver object, whose callbacks (a task, a second
// start) set the event named by JUMPTASK_BENCH_EVENT; its AppUserModelID is JUMPTASK_BENCH_APP_ID. It
// runs until it is ended.
#include "jumptask/owner.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The context is the event handle itself, not a pointer to one. The task number is ignored, so a
// waiter on the event can't tell a task from a second start.
void Signal(std::uint32_t, void* event) noexcept {
    SetEvent(static_cast<HANDLE>(event));
}

bool SignalStart(const jumptask::SecondStart&, void* event) noexcept {
    SetEvent(static_cast<HANDLE>(event));
    return true;
}

} // namespace

int wmain() {
    const wchar_t* appUserModelId = _wgetenv(L"JUMPTASK_BENCH_APP_ID");
    const wchar_t* eventName = _wgetenv(L"JUMPTASK_BENCH_EVENT");
    // Opens the event but never creates it, so whoever waits on it must have made it before this
    // program starts; otherwise the handle is null and the program exits with 2.
    // EVENT_MODIFY_STATE is the only right SetEvent needs.
    const HANDLE event = eventName != nullptr ? OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName) : nullptr;
    if (appUserModelId == nullptr || event == nullptr) {
        std::fprintf(stderr, "callback_receiver: JUMPTASK_BENCH_APP_ID and JUMPTASK_BENCH_EVENT name no event\n");
        return 2;
    }
    const jumptask::JumpTaskReceiver receiver{jumptask::ReceiverOptions{.appUserModelId = appUserModelId,
                                                                        .delivery = jumptask::Delivery::callback,
                                                                        .taskCallback = Signal,
                                                                        .secondStartCallback = SignalStart,
                                                                        .context = event}};
    if (!jumptask::Succeeded(receiver.Status())) {
        std::fprintf(stderr, "callback_receiver: the receiver did not start\n");
        return 1;
    }
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error, so comparing with 0 ends the loop on
    // both, where a plain truth test would keep spinning on -1.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
