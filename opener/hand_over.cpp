#include "hand_over.h"

#include "instance.h"
#include "jumptask/sys/instance_names.h"

namespace jumptask {
namespace {

// Offers `start` to one instance's receiver window, waiting at most `waitMilliseconds` for it to be
// taken; true when it was.
bool Offer(HWND window, DWORD process, const OpenerStart& start, DWORD waitMilliseconds) noexcept {
    // The shell let the opener come forward; the instance may then bring its own window forward.
    AllowSetForegroundWindow(process);
    // The second-start exchange that takes a start from a program other than the application is not
    // there yet: every offer goes untaken, and the application is started.
    static_cast<void>(window);
    static_cast<void>(start);
    static_cast<void>(waitMilliseconds);
    return false;
}

} // namespace

bool HandOverToInstance(const OpenerStart& start, DWORD waitMilliseconds) noexcept {
    wchar_t title[longestInstanceTitle];
    if (WriteInstanceTitle(start.appUserModelId, title) == 0) {
        return false;
    }
    const DWORD started = GetTickCount();
    DWORD process = 0;
    for (HWND window = NextInstanceWindow(title, start.application, nullptr, process); window != nullptr;
         window = NextInstanceWindow(title, start.application, window, process)) {
        const DWORD waited = GetTickCount() - started; // unsigned: right across the counter's wrap
        if (waited >= waitMilliseconds) {
            return false;
        }
        if (Offer(window, process, start, waitMilliseconds - waited)) {
            return true;
        }
    }
    return false;
}

} // namespace jumptask
