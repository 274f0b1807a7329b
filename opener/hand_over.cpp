#include "hand_over.h"

#include "heap_text.h"
#include "instance.h"
#include "jumptask/handles.h"
#include "jumptask/protocol.h"
#include "jumptask/sys/second_start_send.h"

namespace jumptask {

bool HandOverToInstance(const OpenerStart& start, DWORD waitMilliseconds) noexcept {
    // The receiver's title: the protocol's prefix and the ID, which the command line's reader bounded.
    const wchar_t* title = Joined({reinterpret_cast<const wchar_t*>(instanceTitlePrefix), start.appUserModelId});
    if (start.record == nullptr || title == nullptr) {
        return false;
    }
    const DWORD started = GetTickCount();
    UniqueHandle instance;
    for (HWND window = NextInstanceWindow(title, start.application, nullptr, instance); window != nullptr;
         window = NextInstanceWindow(title, start.application, window, instance)) {
        const DWORD waited = GetTickCount() - started; // unsigned: right across the counter's wrap
        if (waited >= waitMilliseconds) {
            return false;
        }
        // The wait ends early when the instance's process does. A window gone meanwhile is passed over;
        // any other answer but a hand-over starts the application.
        const SecondStartAnswer answer =
            HandSecondStartTo(window, instance.get(), start.record, start.recordBytes, waitMilliseconds - waited);
        if (answer != SecondStartAnswer::noWindow) {
            return answer == SecondStartAnswer::handedOver;
        }
    }
    return false;
}

} // namespace jumptask
