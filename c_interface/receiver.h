#pragma once

// A receiver of the C interface, shared by the calls that make one (jumptask_receiver_create,
// jumptask_start_application) and those that use it. Private to the DLL.

#include "c_layer.h"
#include "list_view.h"

#include "jumptask/application.h"

#include <optional>

struct jumptask_receiver {
    // The caller's callbacks and context, which the C++ receiver reaches through this record.
    jumptask_task_callback callback = nullptr;
    jumptask_publication_callback publicationCallback = nullptr;
    jumptask_second_start_callback secondStart = nullptr;
    uintptr_t context = 0;
    int runningCallbacks = 0; // callbacks of this receiver on the stack now
    // What the handle owns: a receiver of either delivery (jumptask_receiver_create), or the start of
    // the application with its receiver and instance mark (jumptask_start_application).
    std::optional<jumptask::JumpTaskReceiver> ownReceiver;
    std::optional<jumptask::Inbox> ownInbox;
    std::optional<jumptask::Application> application;
    // The receiver of what it owns (null once destroyed from inside its own callback), or instead the
    // queue receiver's inbox (no callback).
    jumptask::JumpTaskReceiver* receiver = nullptr;
    jumptask::Inbox* inbox = nullptr;
    jumptask::c_layer::HeldSecondStart held; // a queue receiver's last second start
};

namespace jumptask::c_layer {

// What jumptask_receiver_create refuses in its options before it does anything: JUMPTASK_OK, or the
// refusal, written to `error`.
jumptask_result CheckReceiverOptions(const jumptask_receiver_options& options, jumptask_error* error) noexcept;

// The C++ options of checked `options`: the callbacks go through `made`, which gets the caller's, and
// the list is `view`'s (none: null), which must stay until the receiver is made.
ReceiverOptions
ReceiverOptionsOf(const jumptask_receiver_options& options, jumptask_receiver& made, const ListView* view);

} // namespace jumptask::c_layer
