#pragma once

// The C receiver object, shared by the calls that make one (jumptask_receiver_create,
// jumptask_start_application), those that use it (receiver.cpp), and those that take from its queue
// (received.cpp); and the seam its tests make it through. Private to the DLL.

#include "c_layer.h"
#include "list_view.h"

#include "jumptask/application.h"
#include "jumptask/sys/receiver.h"

#include <optional>
#include <vector>

namespace jumptask::c_layer {

// A publication's notice as the C record gives it, pointing into the publication and the arrays here.
// Filled by ViewNotice, which may throw std::bad_alloc: call it inside Guarded, or catch.
struct NoticeView {
    NoticeView() = default;
    NoticeView(const NoticeView&) = delete; // the record points into this view
    NoticeView& operator=(const NoticeView&) = delete;
    jumptask_error error{};
    std::vector<jumptask_item_place> removed;
    std::vector<jumptask_left_out> leftOut;
    std::vector<jumptask_removed_item> removedSinceLast;
    jumptask_publication_notice record{};
};
void ViewNotice(const Publication& publication, NoticeView& view);

// What a queue receiver's last wait or take gave, as its record points to it: kept until the next wait
// or take, or the destroy.
struct HeldItem {
    ReceivedSecondStart secondStart;
    std::vector<const wchar_t*> arguments;
    jumptask_second_start secondStartRecord{};
    Publication publication;
    NoticeView notice;
};

} // namespace jumptask::c_layer

struct jumptask_receiver {
    // The caller's callbacks and context, which the C++ receiver reaches through this record.
    jumptask_task_callback taskCallback = nullptr;
    jumptask_publication_callback publicationCallback = nullptr;
    jumptask_second_start_callback secondStartCallback = nullptr;
    uintptr_t context = 0;
    int runningCallbacks = 0; // callbacks of this receiver on the stack now
    // What the handle owns: a receiver (jumptask_receiver_create), or the start of the application with
    // its receiver and instance mark (jumptask_start_application).
    std::optional<jumptask::ReceiverWithServices> ownReceiver;
    std::optional<jumptask::Application> application;
    // The receiver of what it owns; null once destroyed from inside its own callback.
    jumptask::JumpTaskReceiver* receiver = nullptr;
    jumptask::c_layer::HeldItem held; // what a queue receiver's last take gave
};

namespace jumptask::c_layer {

// What every call that makes a receiver refuses in its options before it does anything: JUMPTASK_OK,
// or the refusal, written to `error`.
jumptask_result CheckReceiverOptions(const jumptask_receiver_options& options, jumptask_error* error) noexcept;

// The C++ options of checked `options`: each C callback through its C++ one on `made`, which gets the
// caller's, and the list `view`'s (none: null), which must stay until the receiver is made. The C++
// receiver refuses what its delivery does not take.
ReceiverOptions
ReceiverOptionsOf(const jumptask_receiver_options& options, jumptask_receiver& made, const ListView* view) noexcept;

// The C++ receiver behind a C one (null once it was destroyed inside its callback).
JumpTaskReceiver* ReceiverOf(const jumptask_receiver* receiver) noexcept;

// jumptask_receiver_create, with the receiver's seams: what the tests make a receiver through, to
// publish to stand-ins.
jumptask_result CreateReceiver(const jumptask_receiver_options* options,
                               const ReceiverSeams& seams,
                               jumptask_receiver** receiver,
                               jumptask_error* error) noexcept;

} // namespace jumptask::c_layer
