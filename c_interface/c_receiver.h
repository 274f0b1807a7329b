#pragma once

// What the C receiver's two files share (receiver.cpp: the object, its callbacks, its close;
// received.cpp: what a queue receiver's wait and take give), and the seam its tests make it through.
// Private to the DLL.

#include "c_layer.h"

#include "jumptask/sys/receiver.h"

#include <vector>

namespace jumptask::c_layer {

// A publication's notice as the C record gives it, pointing into the publication and the arrays here.
// Filled by ViewNotice, which may throw std::bad_alloc: call it inside Guarded, or catch.
struct NoticeView {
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

// The C++ receiver behind a C one (null once it was destroyed inside its callback), and its held item.
JumpTaskReceiver* ReceiverOf(const jumptask_receiver* receiver) noexcept;
HeldItem& HeldOf(jumptask_receiver& receiver) noexcept;

// jumptask_receiver_create, with the receiver's seams: what the tests make a receiver through, to
// publish to stand-ins.
jumptask_result CreateReceiver(const jumptask_receiver_options* options,
                               const ReceiverSeams& seams,
                               jumptask_receiver** receiver,
                               jumptask_error* error) noexcept;

} // namespace jumptask::c_layer
