// A queue receiver's items in C: the inbox's wait, take and event, with the C layer's checks.
#include "c_layer.h"

#include "jumptask/inbox.h"

#include <cstring>
#include <string>

using namespace jumptask;
using namespace jumptask::c_layer;

namespace {

// The item into the caller's record, written no further than its version goes. A second start's texts
// stay in `held` until the next wait or take (or the receiver's destroy).
jumptask_result
Give(InboxResult result, Received& item, HeldSecondStart& held, jumptask_received& received, jumptask_error* error) {
    // The caller's record is written in the received case alone; with none waiting, or closed, it
    // keeps its earlier contents.
    switch (result) {
    case InboxResult::received: {
        // Built whole in the newest layout and copied at the end. The caller's version is carried
        // over first, as the copy covers that field too.
        jumptask_received given = JUMPTASK_RECEIVED_INIT;
        given.version = received.version;
        given.kind = static_cast<std::uint32_t>(item.kind);
        if (item.kind == ReceivedKind::task) {
            given.task_number = item.taskNumber;
        } else if (item.kind == ReceivedKind::secondStart) {
            // Moved into the held item before a pointer is taken: the item is a local of the
            // calling function, and a short string keeps its characters inside itself, so a
            // pointer taken before the move would dangle.
            held.start = std::move(item.secondStart);
            held.arguments.clear();
            for (const std::wstring& argument : held.start.arguments) {
                held.arguments.push_back(argument.c_str());
            }
            held.record = {};
            // Taken after the loop, since push_back may move the array while it grows.
            held.record.arguments = held.arguments.data();
            held.record.argument_count = held.arguments.size();
            held.record.working_directory = held.start.workingDirectory.c_str();
            // Empty data is given as a null pointer with size 0.
            held.record.data = held.start.data.empty() ? nullptr : held.start.data.data();
            held.record.data_size = held.start.data.size();
            held.record.process = held.start.process;
            given.second_start = &held.record;
        }
        // A version 1 caller's record is shorter than this DLL's, and copying the full size would
        // write past its end.
        std::memcpy(
            static_cast<void*>(&received), &given, received.version == 1 ? JUMPTASK_RECEIVED_V1_SIZE : sizeof given);
        return Report(error, JUMPTASK_OK, {});
    }
    case InboxResult::noneWaiting:
        return Report(error, JUMPTASK_NONE_WAITING, {});
    case InboxResult::closed:
        break;
    }
    return Report(error, JUMPTASK_CLOSED, {});
}

// The checks wait and take share: JUMPTASK_OK when `inbox` may be asked.
jumptask_result Check(jumptask_receiver* receiver, const jumptask_received* received, jumptask_error* error) {
    // Null is refused before the version is read through the pointer.
    if (receiver == nullptr || received == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (!KnownVersion(received->version, JUMPTASK_RECEIVED_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    // Wait and take dereference InboxOf and HeldOf without a further test and rely on this
    // refusal.
    if (InboxOf(receiver) == nullptr) {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT); // a callback receiver
    }
    return JUMPTASK_OK;
}

} // namespace

extern "C" {

// The size is worked out before the version is checked, which does no harm: for an unknown version
// InitRecordPrefix returns before it uses the size.
jumptask_result JUMPTASK_CALL jumptask_received_init(jumptask_received* record, uint32_t version) {
    const jumptask_received initial = JUMPTASK_RECEIVED_INIT;
    return InitRecordPrefix(
        record, version, JUMPTASK_RECEIVED_VERSION, initial, version == 1 ? JUMPTASK_RECEIVED_V1_SIZE : sizeof initial);
}

jumptask_result JUMPTASK_CALL jumptask_receiver_wait(jumptask_receiver* receiver,
                                                     uint32_t timeout_milliseconds,
                                                     jumptask_received* received,
                                                     jumptask_error* error) {
    const jumptask_result checked = Check(receiver, received, error);
    if (checked != JUMPTASK_OK) {
        return checked;
    }
    // A wait of 0 is refused and not treated as a poll; jumptask_receiver_take is the call that
    // has no timeout.
    if (timeout_milliseconds == 0) {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
    }
    // Copying out a second start grows the argument array, so both the wait and the copy run under
    // Guarded.
    return Guarded(error, [&] {
        Received item;
        const InboxResult result = InboxOf(receiver)->Wait(timeout_milliseconds, item);
        return Give(result, item, *HeldOf(receiver), *received, error);
    });
}

jumptask_result JUMPTASK_CALL jumptask_receiver_take(jumptask_receiver* receiver,
                                                     jumptask_received* received,
                                                     jumptask_error* error) {
    const jumptask_result checked = Check(receiver, received, error);
    if (checked != JUMPTASK_OK) {
        return checked;
    }
    // Take shares its checks and its way of writing the record with wait, so an item looks the
    // same to the caller whichever of the two gave it.
    return Guarded(error, [&] {
        Received item;
        const InboxResult result = InboxOf(receiver)->Take(item);
        return Give(result, item, *HeldOf(receiver), *received, error);
    });
}

void* JUMPTASK_CALL jumptask_receiver_event(const jumptask_receiver* receiver) {
    // The cast is there because InboxOf takes a receiver that is not const; the receiver is not
    // changed here.
    const Inbox* inbox = InboxOf(const_cast<jumptask_receiver*>(receiver));
    return inbox != nullptr ? inbox->Event() : nullptr;
}

} // extern "C"
