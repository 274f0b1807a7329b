// The receiver in C: its options checked and seen as the C++ ones, its status, its close; and a
// message loop for programs that have none.
#include "receiver.h"

#include "jumptask/inbox.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

using namespace jumptask;
using namespace jumptask::c_layer;

namespace {

void TaskToCallback(std::uint32_t task, void* context) noexcept {
    auto* receiver = static_cast<jumptask_receiver*>(context);
    ++receiver->runningCallbacks;
    receiver->callback(task, receiver->context);
    --receiver->runningCallbacks;
}

// The publication as the C record sees it, valid for the callback.
void PublicationToCallback(const Publication& publication, void* context) noexcept {
    auto* receiver = static_cast<jumptask_receiver*>(context);
    jumptask_publication_notice notice{};
    notice.version = JUMPTASK_PUBLICATION_NOTICE_VERSION;
    notice.form = static_cast<std::uint32_t>(publication.form);
    jumptask_error_init(&notice.error, JUMPTASK_ERROR_VERSION);
    FromFailure(&notice.error, publication.result.failure);
    notice.slots = publication.result.slots;
    std::vector<jumptask_item_place> removed;
    std::vector<jumptask_left_out> leftOut;
    std::vector<jumptask_removed_item> since;
    try {
        for (const JumpItemPlace& place : publication.result.removedItems) {
            removed.push_back({place.category, place.item});
        }
        for (const LeftOutCategory& category : publication.result.leftOutCategories) {
            leftOut.push_back({category.category, static_cast<std::uint32_t>(category.reason), category.item});
        }
        for (const RemovedItem& item : publication.removedSinceLast) {
            since.push_back({{item.place.category, item.place.item},
                             item.taskNumber,
                             item.filePath.empty() ? nullptr : item.filePath.c_str()});
        }
    } catch (const std::bad_alloc&) {
        // Too little memory for the lists: the notice says so, without them.
        removed.clear();
        leftOut.clear();
        since.clear();
        Failure failure;
        failure.step = Step::checkList;
        failure.error = E_OUTOFMEMORY;
        FromFailure(&notice.error, failure);
    }
    notice.removed = removed.data();
    notice.removed_count = removed.size();
    notice.left_out = leftOut.data();
    notice.left_out_count = leftOut.size();
    notice.removed_since_last = since.data();
    notice.removed_since_last_count = since.size();
    ++receiver->runningCallbacks;
    receiver->publicationCallback(reinterpret_cast<uintptr_t>(&notice), receiver->context);
    --receiver->runningCallbacks;
}

bool SecondStartToCallback(const SecondStart& start, void* context) noexcept {
    auto* receiver = static_cast<jumptask_receiver*>(context);
    jumptask_second_start record{};
    record.arguments = start.arguments.data();
    record.argument_count = start.arguments.size();
    record.working_directory = start.workingDirectory;
    record.data = start.data.empty() ? nullptr : start.data.data();
    record.data_size = start.data.size();
    record.process = start.process;
    ++receiver->runningCallbacks;
    const uintptr_t taken = receiver->secondStart(reinterpret_cast<uintptr_t>(&record), receiver->context);
    --receiver->runningCallbacks;
    return taken != 0;
}

// The failure into a record of the C layer's: the error record laid out the same way.
void Copy(const Failure& failure, jumptask_error& record) noexcept {
    FromFailure(&record, failure);
}

} // namespace

extern "C" {

jumptask_result JUMPTASK_CALL jumptask_receiver_options_init(jumptask_receiver_options* record, uint32_t version) {
    if (record == nullptr) {
        return JUMPTASK_NULL_POINTER;
    }
    if (!KnownVersion(version, JUMPTASK_RECEIVER_OPTIONS_VERSION)) {
        return JUMPTASK_BAD_VERSION;
    }
    // An older record is shorter: written as far as it goes.
    jumptask_receiver_options initial = JUMPTASK_RECEIVER_OPTIONS_INIT;
    initial.version = version;
    std::memcpy(record,
                &initial,
                version == 1   ? JUMPTASK_RECEIVER_OPTIONS_V1_SIZE
                : version == 2 ? JUMPTASK_RECEIVER_OPTIONS_V2_SIZE
                               : sizeof initial);
    return JUMPTASK_OK;
}

jumptask_result JUMPTASK_CALL jumptask_status_init(jumptask_status* record, uint32_t version) {
    const jumptask_status initial = JUMPTASK_STATUS_INIT;
    return InitRecord(record, version, JUMPTASK_STATUS_VERSION, initial);
}

jumptask_result JUMPTASK_CALL jumptask_close_result_init(jumptask_close_result* record, uint32_t version) {
    const jumptask_close_result initial = JUMPTASK_CLOSE_RESULT_INIT;
    return InitRecord(record, version, JUMPTASK_CLOSE_RESULT_VERSION, initial);
}

jumptask_result JUMPTASK_CALL jumptask_receiver_create(const jumptask_receiver_options* options,
                                                       jumptask_receiver** receiver,
                                                       jumptask_error* error) {
    if (options == nullptr || receiver == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    *receiver = nullptr;
    if (const jumptask_result checked = CheckReceiverOptions(*options, error); checked != JUMPTASK_OK) {
        return checked;
    }
    return Guarded(error, [&] {
        ListView view;
        if (options->list != nullptr) {
            const jumptask_result viewed = ViewOf(*options->list, view, error);
            if (viewed != JUMPTASK_OK) {
                return viewed;
            }
        }
        auto made = std::make_unique<jumptask_receiver>();
        const ReceiverOptions cpp = ReceiverOptionsOf(*options, *made, options->list != nullptr ? &view : nullptr);
        if (options->callback == nullptr) {
            InboxOptions queue;
            queue.receiver = cpp;
            // A caller of an older record knows no second starts: it would take them and skip them,
            // and each such start would end as handed over. Declined, each runs as an instance of its own.
            queue.secondStarts = options->version >= 3;
            made->inbox = &made->ownInbox.emplace(queue);
        } else {
            made->receiver = &made->ownReceiver.emplace(cpp);
        }
        const ReceiverStatus status = made->inbox ? made->inbox->Status() : made->receiver->Status();
        if (jumptask_receiver_window(made.get()) == nullptr) {
            return FromFailure(error, status.failure); // it did not start
        }
        *receiver = made.release();
        return Report(error, JUMPTASK_OK, {});
    });
}

void* JUMPTASK_CALL jumptask_receiver_window(const jumptask_receiver* receiver) {
    if (receiver == nullptr) {
        return nullptr;
    }
    return receiver->inbox ? receiver->inbox->Window() : receiver->receiver->Window();
}

jumptask_result JUMPTASK_CALL jumptask_receiver_status(const jumptask_receiver* receiver,
                                                       jumptask_status* status,
                                                       jumptask_error* error) {
    if (receiver == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (status != nullptr && !KnownVersion(status->version, JUMPTASK_STATUS_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    return Guarded(error, [&] {
        const ReceiverStatus now = receiver->inbox ? receiver->inbox->Status() : receiver->receiver->Status();
        if (status != nullptr) {
            Copy(now.publication, status->publication);
            status->waiting_tasks = now.waitingTasks;
            status->oldest_wait_milliseconds = now.oldestWaitMilliseconds;
        }
        return FromFailure(error, now.failure);
    });
}

jumptask_result JUMPTASK_CALL jumptask_receiver_last_publication(const jumptask_receiver* receiver,
                                                                 jumptask_publication* publication,
                                                                 jumptask_error* error) {
    if (receiver == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    const jumptask_result record = CheckPublication(publication, error);
    if (record != JUMPTASK_OK) {
        return record;
    }
    return Guarded(error, [&] {
        return ReportPublication(receiver->inbox ? receiver->inbox->LastPublication()
                                                 : receiver->receiver->LastPublication(),
                                 publication,
                                 error);
    });
}

jumptask_result JUMPTASK_CALL jumptask_receiver_update(jumptask_receiver* receiver,
                                                       const jumptask_list* list,
                                                       jumptask_error* error) {
    if (receiver == nullptr || list == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    return Guarded(error, [&] {
        ListView view;
        const jumptask_result viewed = ViewOf(*list, view, error);
        if (viewed != JUMPTASK_OK) {
            return viewed;
        }
        if (receiver->inbox) {
            return FromFailure(error, receiver->inbox->Update(view.list));
        }
        if (!receiver->receiver) {
            Failure failure;
            failure.step = Step::checkOptions;
            failure.error = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
            return FromFailure(error, failure);
        }
        return FromFailure(error, receiver->receiver->Update(view.list));
    });
}

jumptask_result JUMPTASK_CALL jumptask_receiver_wait_for_publications(const jumptask_receiver* receiver,
                                                                      uint32_t milliseconds,
                                                                      jumptask_error* error) {
    if (receiver == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    const bool waited = receiver->inbox ? receiver->inbox->WaitForPublications(milliseconds)
                                        : !receiver->receiver || receiver->receiver->WaitForPublications(milliseconds);
    if (waited) {
        return Report(error, JUMPTASK_OK, {});
    }
    Failure failure;
    failure.step = Step::waitForPublication;
    failure.error = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    return Report(error, JUMPTASK_FAILED, failure);
}

jumptask_result JUMPTASK_CALL jumptask_receiver_close(jumptask_receiver* receiver,
                                                      jumptask_close_result* closed,
                                                      jumptask_error* error) {
    if (receiver == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (closed != nullptr && !KnownVersion(closed->version, JUMPTASK_CLOSE_RESULT_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    jumptask_publication* publication = closed != nullptr ? closed->publication : nullptr;
    const jumptask_result record = CheckPublication(publication, error);
    if (record != JUMPTASK_OK) {
        return record;
    }
    return Guarded(error, [&] {
        const CloseResult result = receiver->inbox ? receiver->inbox->Close() : receiver->receiver->Close();
        if (closed != nullptr) {
            closed->hand_over = static_cast<std::uint32_t>(result.handOver);
            closed->other_process = result.otherProcess;
        }
        return ReportPublication(result.published, publication, error);
    });
}

void JUMPTASK_CALL jumptask_receiver_destroy(jumptask_receiver* receiver) {
    if (receiver == nullptr) {
        return;
    }
    if (receiver->runningCallbacks > 0) {
        // Destroyed from inside its own callback: the C++ receiver still runs the tasks it took after
        // this callback returns, through this record, which therefore stays (a few bytes, until the
        // process ends) rather than be read after it is freed.
        receiver->receiver = nullptr;
        receiver->ownReceiver.reset();
        receiver->application.reset();
        return;
    }
    delete receiver;
}

int32_t JUMPTASK_CALL jumptask_run_message_loop(void) {
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int32_t>(message.wParam);
}

jumptask_result JUMPTASK_CALL jumptask_stop_message_loop(uint32_t thread_id, int32_t exit_code, jumptask_error* error) {
    if (thread_id == 0) {
        PostQuitMessage(exit_code);
        return Report(error, JUMPTASK_OK, {});
    }
    if (PostThreadMessageW(thread_id, WM_QUIT, static_cast<WPARAM>(exit_code), 0) != FALSE) {
        return Report(error, JUMPTASK_OK, {});
    }
    Failure failure;
    failure.step = Step::checkArguments;
    failure.error = HRESULT_FROM_WIN32(GetLastError());
    return Report(error, JUMPTASK_FAILED, failure);
}

} // extern "C"

namespace jumptask::c_layer {

jumptask_result CheckReceiverOptions(const jumptask_receiver_options& options, jumptask_error* error) noexcept {
    if (!KnownVersion(options.version, JUMPTASK_RECEIVER_OPTIONS_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    if (options.app_user_model_id == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (!Readable(options.app_user_model_id)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    // A queue receiver's callbacks would run on the DLL's own thread: it takes none.
    if (options.callback == nullptr && ((options.version >= 2 && options.publication_callback != nullptr) ||
                                        (options.version >= 3 && options.second_start != nullptr))) {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
    }
    return JUMPTASK_OK;
}

ReceiverOptions
ReceiverOptionsOf(const jumptask_receiver_options& options, jumptask_receiver& made, const ListView* view) {
    made.callback = options.callback;
    made.context = options.context;
    // Read only from version 2 on: a version-1 record ends before it.
    made.publicationCallback = options.version >= 2 ? options.publication_callback : nullptr;
    ReceiverOptions cpp;
    cpp.appUserModelId = options.app_user_model_id;
    cpp.list = view != nullptr ? &view->list : nullptr;
    cpp.callback = TaskToCallback;
    cpp.context = &made;
    cpp.handOverMilliseconds = options.hand_over_milliseconds;
    cpp.published = made.publicationCallback != nullptr ? PublicationToCallback : nullptr;
    // Read only from version 3 on: an older record ends before it.
    if (options.version >= 3 && options.second_start != nullptr) {
        made.secondStart = options.second_start;
        cpp.secondStart = SecondStartToCallback;
    }
    return cpp;
}

Inbox* InboxOf(jumptask_receiver* receiver) noexcept {
    return receiver != nullptr ? receiver->inbox : nullptr;
}

HeldSecondStart* HeldOf(jumptask_receiver* receiver) noexcept {
    return receiver != nullptr ? &receiver->held : nullptr;
}

} // namespace jumptask::c_layer
