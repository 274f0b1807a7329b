/*
 * Runs a message-only window on its own thread and records the WM_COPYDATA messages sent to it.
 * StartReceiver returns once the window exists, tests send to it and read the records with
 * Received, and StopReceiver ends the thread. The ReceiverState on the heap is shared by both
 * threads: the mutex guards the records, `ready` announces the window, and `release` ends a wait
 * early.
 */
#include "receiver.h"

#include "jumptask/owner.h"

namespace jumptask::testing {

namespace {

constexpr wchar_t className[] = L"jumptask.test.receiver";

LRESULT CALLBACK ReceiverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        auto* state = reinterpret_cast<ReceiverState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        {
            // The record is made before the answer, so a sender whose call has returned TRUE finds
            // it in Received. The lock ends with this block: held through the late wait, it would
            // block Received, and a second WM_COPYDATA delivered during PeekMessageW would lock
            // the same mutex again on this thread.
            const std::lock_guard lock{state->mutex};
            state->received.push_back({window,
                                       wParam,
                                       record->dwData,
                                       record->cbData,
                                       reinterpret_cast<std::uintptr_t>(record->lpData),
                                       ReadJumpTask(message, wParam, lParam)});
        }
        if (state->answering == Answering::late) {
            // Busy, not hung: the thread looks at its messages all the while, so that the platform
            // does not take it for hung.
            const ULONGLONG until = GetTickCount64() + lateMilliseconds;
            while (GetTickCount64() < until && WaitForSingleObject(state->release.get(), 10) == WAIT_TIMEOUT) {
                MSG waiting;
                // PM_NOREMOVE leaves posted messages, such as StopReceiver's WM_CLOSE, in the
                // queue for the main loop.
                PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE);
            }
        }
        return TRUE;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterReceiverClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ReceiverProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass); // fails harmlessly once the class exists
}

void ReceiverThread(ReceiverState* state) {
    state->window =
        CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The window procedure finds its state through this pointer, so it is set before `ready` lets
    // anyone learn of the window.
    SetWindowLongPtrW(state->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    SetEvent(state->ready.get());
    if (state->answering == Answering::no) {
        WaitForSingleObject(state->release.get(), INFINITE);
        // Only the thread that created a window can destroy it, so this is done here and not in
        // StopReceiver.
        DestroyWindow(state->window);
        return;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
}

} // namespace

Receiver StartReceiver(Answering answering) {
    RegisterReceiverClass();
    Receiver receiver;
    receiver.relayMessage = JumpTaskMessage();
    receiver.state = std::make_unique<ReceiverState>();
    receiver.state->answering = answering;
    // The thread keeps a plain pointer to the state, which stays valid when the Receiver is moved
    // because the state itself does not move.
    receiver.state->thread = std::thread{ReceiverThread, receiver.state.get()};
    WaitForSingleObject(receiver.state->ready.get(), INFINITE);
    receiver.window = receiver.state->window;
    return receiver;
}

std::vector<ReceivedCopyData> Received(const Receiver& receiver) {
    const std::lock_guard lock{receiver.state->mutex};
    return receiver.state->received;
}

void StopReceiver(Receiver& receiver) {
    if (!receiver.state) {
        return;
    }
    // `release` frees a late or unanswering thread, and WM_CLOSE ends the message loop of the
    // others. The state may go only after the join, since the thread uses it to the end.
    SetEvent(receiver.state->release.get());
    PostMessageW(receiver.window, WM_CLOSE, 0, 0);
    receiver.state->thread.join();
    receiver.state.reset();
}

} // namespace jumptask::testing
