#include "hand_over.h"

#include "jumptask/handles.h"
#include "jumptask/sys/instance_search.h"
#include "jumptask/sys/second_start_send.h"

namespace jumptask {
namespace {

// The next receiver window of the registered application after `previous`, as NextReceiverWindow
// (<jumptask/sys/instance_search.h>) finds them, but with the window's process kept open in `process`
// for the wait: opened once, not twice, which is what keeps the opener within 8 KiB.
HWND NextInstance(const wchar_t* title, const wchar_t* application, HWND previous, UniqueHandle& process) noexcept {
    const auto* windowClass = reinterpret_cast<const wchar_t*>(receiverClassName);
    for (HWND window = FindWindowExW(HWND_MESSAGE, previous, windowClass, title); window != nullptr;
         window = FindWindowExW(HWND_MESSAGE, window, windowClass, title)) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        process.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
        if (process && RunsExecutable(process.get(), application)) {
            return window;
        }
    }
    process.reset();
    return nullptr;
}

} // namespace

bool HandOverToInstance(const OpenerStart& start, DWORD waitMilliseconds) noexcept {
    wchar_t title[instanceTitleSize];
    if (start.record == nullptr || !WriteInstanceTitle(start.appUserModelId, title)) {
        return false;
    }
    const DWORD started = GetTickCount();
    // Only a receiver whose process runs the registered application: any other program's window of the
    // same class and title is passed over.
    UniqueHandle instance;
    for (HWND window = NextInstance(title, start.application, nullptr, instance); window != nullptr;
         window = NextInstance(title, start.application, window, instance)) {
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
