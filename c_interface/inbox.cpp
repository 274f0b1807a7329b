// A queue receiver's items in C: the inbox's wait, take and event, with the C layer's checks.
#include "c_layer.h"

#include "jumptask/inbox.h"

using namespace jumptask;
using namespace jumptask::c_layer;

namespace {

jumptask_result Give(InboxResult result, const Received& item, jumptask_received& received, jumptask_error* error) {
    switch (result) {
    case InboxResult::received:
        received.kind = static_cast<std::uint32_t>(item.kind);
        received.task_number = item.taskNumber;
        return Report(error, JUMPTASK_OK, {});
    case InboxResult::noneWaiting:
        return Report(error, JUMPTASK_NONE_WAITING, {});
    case InboxResult::closed:
        break;
    }
    return Report(error, JUMPTASK_CLOSED, {});
}

// The checks wait and take share: JUMPTASK_OK when `inbox` may be asked.
jumptask_result Check(jumptask_receiver* receiver, const jumptask_received* received, jumptask_error* error) {
    if (receiver == nullptr || received == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (!KnownVersion(received->version, JUMPTASK_RECEIVED_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    if (InboxOf(receiver) == nullptr) {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT); // a callback receiver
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
    if (timeout_milliseconds == 0) {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
    }
    Received item;
    const InboxResult result = InboxOf(receiver)->Wait(timeout_milliseconds, item);
    return Give(result, item, *received, error);
}

jumptask_result JUMPTASK_CALL jumptask_receiver_take(jumptask_receiver* receiver,
                                                     jumptask_received* received,
                                                     jumptask_error* error) {
    const jumptask_result checked = Check(receiver, received, error);
    if (checked != JUMPTASK_OK) {
        return checked;
    }
    Received item;
    const InboxResult result = InboxOf(receiver)->Take(item);
    return Give(result, item, *received, error);
}

void* JUMPTASK_CALL jumptask_receiver_event(const jumptask_receiver* receiver) {
    const Inbox* inbox = InboxOf(const_cast<jumptask_receiver*>(receiver));
    return inbox != nullptr ? inbox->Event() : nullptr;
}

} // extern "C"
