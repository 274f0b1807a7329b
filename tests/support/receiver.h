#pragma once

#include "jumptask/handles.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace jumptask::testing {

// One WM_COPYDATA as the receiving window got it.
struct ReceivedCopyData {
    HWND window = nullptr; // the window the message came to
    WPARAM wParam = 0;
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    std::uintptr_t lpData = 0;
    std::optional<std::uint32_t> readTask; // what ReadJumpTask made of it
};

// yes: answers at once. no: owns its window but never handles a message until it is stopped.
// late: handles WM_COPYDATA by staying busy for lateMilliseconds (or until stopped), looking at its
// message queue all the while, so that the platform does not take its thread for hung.
enum class Answering { yes, no, late };
inline constexpr unsigned lateMilliseconds = 30000;

struct ReceiverState {
    Answering answering = Answering::yes;
    std::mutex mutex;
    std::vector<ReceivedCopyData> received;
    UniqueHandle ready{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::thread thread;
    HWND window = nullptr;
    ReceiverState() = default;
    ReceiverState(const ReceiverState&) = delete;
    ReceiverState& operator=(const ReceiverState&) = delete;
};

// A message-only window on a thread of its own that records every WM_COPYDATA it gets (message-only:
// without a display, Wine makes no other kind).
struct Receiver {
    HWND window = nullptr;
    UINT relayMessage = 0; // the number the receiver itself registered for the relay message name
    std::unique_ptr<ReceiverState> state;
};

Receiver StartReceiver(Answering answering);
std::vector<ReceivedCopyData> Received(const Receiver& receiver);
void StopReceiver(Receiver& receiver);

} // namespace jumptask::testing
