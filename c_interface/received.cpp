// What a queue receiver hands out in C: its wait, take and event, with the C layer's checks, and the
// item into the caller's record. A second start's texts and a notice's lists stay with the receiver
// until the next wait or take (or its destroy).
#include "receiver.h"

using namespace jumptask;
using namespace jumptask::c_layer;

namespace {

// The item into the caller's record, its start or notice held by the receiver.
jumptask_result
Give(TakeResult result, Received& item, HeldItem& held, jumptask_received& received, jumptask_error* error) {
    // Only a received item goes on past this switch. The other results return before the caller's
    // record or the held texts are touched.
    switch (result) {
    case TakeResult::received:
        break;
    case TakeResult::noneWaiting:
        return Report(error, JUMPTASK_NONE_WAITING, {});
    case TakeResult::closed:
        return Report(error, JUMPTASK_CLOSED, {});
    case TakeResult::notQueued:
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
    }
    // Filled as a local and copied out at the end: the lists below can run out of memory, and an
    // exception then leaves the caller's record as it was, not half written.
    jumptask_received given = JUMPTASK_RECEIVED_INIT;
    given.kind = static_cast<std::uint32_t>(item.kind);
    switch (item.kind) {
    case ReceivedKind::task:
        given.task_number = item.taskNumber;
        break;
    case ReceivedKind::secondStart:
        // Moved into the receiver's storage before any pointer is taken. The item is a local of
        // the calling function, so pointers into it would dangle as soon as the call returned.
        held.secondStart = std::move(item.secondStart);
        held.arguments.clear();
        // The C side wants an array of pointers, so each string lends its own. Three arguments
        // give three pointers and an argument_count of 3, valid while the held strings stay
        // unchanged.
        for (const std::wstring& argument : held.secondStart.arguments) {
            held.arguments.push_back(argument.c_str());
        }
        held.secondStartRecord = {};
        held.secondStartRecord.version = JUMPTASK_SECOND_START_VERSION;
        held.secondStartRecord.arguments = held.arguments.data();
        held.secondStartRecord.argument_count = held.arguments.size();
        held.secondStartRecord.working_directory = held.secondStart.workingDirectory.c_str();
        // No data is always a null pointer with size 0, because data() of an empty container need
        // not be null.
        held.secondStartRecord.data = held.secondStart.data.empty() ? nullptr : held.secondStart.data.data();
        held.secondStartRecord.data_size = held.secondStart.data.size();
        held.secondStartRecord.process = held.secondStart.process;
        given.second_start = &held.secondStartRecord;
        break;
    case ReceivedKind::publication:
        // Same order as above: move first, then view, since the notice points into the publication
        // it was made from.
        held.publication = std::move(item.publication);
        ViewNotice(held.publication, held.notice);
        given.publication = &held.notice.record;
        break;
    }
    // Replaces the whole record, so a task that follows a second start does not keep the earlier
    // second_start pointer.
    received = given;
    return Report(error, JUMPTASK_OK, {});
}

// The checks wait and take share.
jumptask_result Check(jumptask_receiver* receiver, const jumptask_received* received, jumptask_error* error) {
    // Asks for the C++ receiver and not just the handle, so a handle whose receiver was already
    // taken away by destroy is refused like a null one.
    if (ReceiverOf(receiver) == nullptr || received == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // The version can be read only once the pointer is known not to be null.
    if (!KnownVersion(received->version, JUMPTASK_RECEIVED_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    return JUMPTASK_OK;
}

} // namespace

extern "C" {

jumptask_result JUMPTASK_CALL jumptask_received_init(jumptask_received* record, uint32_t version) {
    const jumptask_received initial = JUMPTASK_RECEIVED_INIT;
    return InitRecord(record, version, JUMPTASK_RECEIVED_VERSION, initial);
}

jumptask_result JUMPTASK_CALL jumptask_receiver_wait(jumptask_receiver* receiver,
                                                     uint32_t timeout_milliseconds,
                                                     jumptask_received* received,
                                                     jumptask_error* error) {
    const jumptask_result checked = Check(receiver, received, error);
    if (checked != JUMPTASK_OK) {
        return checked;
    }
    // Building the held lists can throw, and Guarded turns that into a result before it would
    // reach a C caller.
    return Guarded(error, [&] {
        Received item;
        const TakeResult result = ReceiverOf(receiver)->Wait(timeout_milliseconds, item);
        return Give(result, item, receiver->held, *received, error);
    });
}

jumptask_result JUMPTASK_CALL jumptask_receiver_take(jumptask_receiver* receiver,
                                                     jumptask_received* received,
                                                     jumptask_error* error) {
    const jumptask_result checked = Check(receiver, received, error);
    if (checked != JUMPTASK_OK) {
        return checked;
    }
    return Guarded(error, [&] {
        Received item;
        // Take gets no timeout; its answer is handled exactly as that of a wait,
        // JUMPTASK_NONE_WAITING included.
        const TakeResult result = ReceiverOf(receiver)->Take(item);
        return Give(result, item, receiver->held, *received, error);
    });
}

void* JUMPTASK_CALL jumptask_receiver_event(const jumptask_receiver* receiver) {
    const JumpTaskReceiver* cpp = ReceiverOf(receiver);
    return cpp != nullptr ? cpp->Event() : nullptr;
}

} // extern "C"
