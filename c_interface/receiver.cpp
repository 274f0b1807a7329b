// The receiver in C: its options checked and seen as the C++ ones, its callbacks, its status, its
// close; and a message loop for programs that have none.
#include "receiver.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

using namespace jumptask;
using namespace jumptask::c_layer;

namespace {

// The C++ receiver calls this with the C record as context, set in ReceiverOptionsOf. It passes
// the task on to the caller's function with the caller's own context.
void TaskToCallback(std::uint32_t task, void* context) noexcept {
    auto* receiver = static_cast<jumptask_receiver*>(context);
    // Raised around the call so that jumptask_receiver_destroy, called from inside the callback,
    // sees a count above zero and keeps the record. Without it the decrement below would write to
    // freed memory.
    ++receiver->runningCallbacks;
    receiver->taskCallback(task, receiver->context);
    --receiver->runningCallbacks;
}

// The publication as the C record sees it, valid for the callback.
void PublicationToCallback(const Publication& publication, void* context) noexcept {
    auto* receiver = static_cast<jumptask_receiver*>(context);
    // Lives on this stack frame, so the record and its lists end with the callback; a program that
    // wants them longer must copy them.
    NoticeView view;
    try {
        ViewNotice(publication, view);
    } catch (const std::bad_alloc&) {
        // Too little memory for the lists: the notice says so, without them.
        view.removed.clear();
        // ViewNotice may have stopped halfway with some lists filled. All three are emptied and
        // the record starts again from zero, which leaves null list pointers and counts of 0.
        view.leftOut.clear();
        view.removedSinceLast.clear();
        view.record = {};
        view.record.version = JUMPTASK_PUBLICATION_NOTICE_VERSION;
        // Form and slots are plain numbers and need no memory, so they are still passed on.
        view.record.form = static_cast<std::uint32_t>(publication.form);
        view.record.slots = publication.result.slots;
        view.error = JUMPTASK_ERROR_INIT;
        Failure failure;
        // This failure stands in the notice in place of the publication's own, so a program does
        // not take the missing lists for empty ones.
        failure.step = Step::checkList;
        failure.error = E_OUTOFMEMORY;
        static_cast<void>(FromFailure(&view.error, failure));
        view.record.error = &view.error;
    }
    ++receiver->runningCallbacks;
    // The record's address travels as an integer; the callback has to turn it back into a pointer
    // to the notice record.
    receiver->publicationCallback(reinterpret_cast<uintptr_t>(&view.record), receiver->context);
    --receiver->runningCallbacks;
}

// Nothing is allocated here: the start already holds an array of text pointers, which the record
// borrows for the length of the callback. That is why, unlike the publication callback, it needs
// no handling of too little memory.
bool SecondStartToCallback(const SecondStart& start, void* context) noexcept {
    auto* receiver = static_cast<jumptask_receiver*>(context);
    jumptask_second_start record{};
    record.version = JUMPTASK_SECOND_START_VERSION;
    record.arguments = start.arguments.data();
    record.argument_count = start.arguments.size();
    record.working_directory = start.workingDirectory;
    // An empty block is shown as null with size 0, the same as in the queued form of a second
    // start.
    record.data = start.data.empty() ? nullptr : start.data.data();
    record.data_size = start.data.size();
    record.process = start.process;
    ++receiver->runningCallbacks;
    const uintptr_t taken = receiver->secondStartCallback(reinterpret_cast<uintptr_t>(&record), receiver->context);
    --receiver->runningCallbacks;
    // Any nonzero answer counts as taken, so a callback that returns 2 gives true.
    return taken != 0;
}

// The bits `queued` may hold. CheckReceiverOptions refuses every other bit, so a new queued kind
// has to be added here as well as in ReceiverOptionsOf.
constexpr std::uint32_t knownQueued = JUMPTASK_QUEUE_SECOND_STARTS | JUMPTASK_QUEUE_PUBLICATIONS;

} // namespace

namespace jumptask::c_layer {

// Serves both the callback and the queue. The record points into `view` and, for file paths, into
// `publication`: both must stay in place and unchanged while the record is in use, and a copied or
// moved view would still point at the old one.
void ViewNotice(const Publication& publication, NoticeView& view) {
    view.record = {};
    view.record.version = JUMPTASK_PUBLICATION_NOTICE_VERSION;
    view.record.form = static_cast<std::uint32_t>(publication.form);
    view.error = JUMPTASK_ERROR_INIT;
    // The returned code is dropped because the notice carries the failure in its error record, a
    // success included.
    static_cast<void>(FromFailure(&view.error, publication.result.failure));
    view.record.error = &view.error;
    view.record.slots = publication.result.slots;
    // The queue path uses the same view again for each notice, so rows of the previous one must go
    // first.
    view.removed.clear();
    view.leftOut.clear();
    view.removedSinceLast.clear();
    for (const JumpItemPlace& place : publication.result.removedItems) {
        view.removed.push_back({place.category, place.item});
    }
    for (const LeftOutCategory& category : publication.result.leftOutCategories) {
        view.leftOut.push_back({category.category, static_cast<std::uint32_t>(category.reason), category.item});
    }
    for (const RemovedItem& item : publication.removedSinceLast) {
        // An item without a file path gets null, not an empty text, so C can tell the two kinds
        // apart with one test.
        view.removedSinceLast.push_back({{item.place.category, item.place.item},
                                         item.taskNumber,
                                         item.filePath.empty() ? nullptr : item.filePath.c_str()});
    }
    // The pointers are taken only now, after the last push_back: a vector that grows moves its
    // rows, and an earlier pointer would be left behind. With no rows the count is 0 and the
    // pointer must not be read.
    view.record.removed = view.removed.data();
    view.record.removed_count = view.removed.size();
    view.record.left_out = view.leftOut.data();
    view.record.left_out_count = view.leftOut.size();
    view.record.removed_since_last = view.removedSinceLast.data();
    view.record.removed_since_last_count = view.removedSinceLast.size();
}

// Null both for a null handle and for a record that outlived its receiver after a destroy inside a
// callback. One test in each exported function therefore covers both.
JumpTaskReceiver* ReceiverOf(const jumptask_receiver* receiver) noexcept {
    return receiver != nullptr ? receiver->receiver : nullptr;
}

jumptask_result CheckReceiverOptions(const jumptask_receiver_options& options, jumptask_error* error) noexcept {
    // Comes first because the version says how the rest of the record is to be read.
    if (!KnownVersion(options.version, JUMPTASK_RECEIVER_OPTIONS_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    if (options.app_user_model_id == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (!Readable(options.app_user_model_id)) {
        return Refuse(error, JUMPTASK_TEXT_TOO_LONG);
    }
    // What each delivery takes: by callback a task callback and no queued kinds; by queue no callback
    // (it would run on the DLL's own thread). Refused before anything is done.
    const bool callbacks = options.task_callback != nullptr || options.publication_callback != nullptr ||
                           options.second_start_callback != nullptr;
    // Only the task callback is required; the other two may be null. A task callback together with
    // JUMPTASK_QUEUE_PUBLICATIONS fails here because `queued` is not 0, and fails the queue test
    // because of its delivery.
    const bool byCallback =
        options.delivery == JUMPTASK_DELIVERY_CALLBACK && options.task_callback != nullptr && options.queued == 0;
    // Masking out the known bits leaves the unknown ones, and one of them is enough to refuse. A
    // `queued` of 0 passes, as both extra kinds are optional.
    const bool byQueue =
        options.delivery == JUMPTASK_DELIVERY_QUEUE && !callbacks && (options.queued & ~knownQueued) == 0;
    // A delivery that is neither of the two constants matches no case and ends here too, so the
    // cast in ReceiverOptionsOf sees only known values.
    if (!byCallback && !byQueue) {
        return Refuse(error, JUMPTASK_INVALID_ARGUMENT);
    }
    return JUMPTASK_OK;
}

// Splits the options in two: the caller's functions and context stay in `made`, while the C++
// receiver gets the functions above with `made` as their context. The record's address must
// therefore not change while the receiver can call back.
ReceiverOptions
ReceiverOptionsOf(const jumptask_receiver_options& options, jumptask_receiver& made, const ListView* view) noexcept {
    made.taskCallback = options.task_callback;
    made.publicationCallback = options.publication_callback;
    made.secondStartCallback = options.second_start_callback;
    made.context = options.context;
    ReceiverOptions cpp;
    cpp.appUserModelId = options.app_user_model_id;
    // Points into the caller's view and does not own it; null says that no list was given.
    cpp.list = view != nullptr ? &view->list : nullptr;
    cpp.delivery = static_cast<Delivery>(options.delivery);
    // Each forwarding function is set only where the caller gave a callback, so none of them ever
    // calls through a null pointer.
    cpp.taskCallback = options.task_callback != nullptr ? TaskToCallback : nullptr;
    cpp.publicationCallback = options.publication_callback != nullptr ? PublicationToCallback : nullptr;
    cpp.secondStartCallback = options.second_start_callback != nullptr ? SecondStartToCallback : nullptr;
    cpp.context = &made;
    cpp.queueSecondStarts = (options.queued & JUMPTASK_QUEUE_SECOND_STARTS) != 0;
    cpp.queuePublications = (options.queued & JUMPTASK_QUEUE_PUBLICATIONS) != 0;
    cpp.handOverMilliseconds = options.hand_over_milliseconds;
    return cpp;
}

// Checks, builds and starts a receiver. The caller's handle is cleared before the options are
// checked and set only at the very end, so a failure on the way leaves it null and the half-made
// record is freed by its unique_ptr.
jumptask_result CreateReceiver(const jumptask_receiver_options* options,
                               const ReceiverSeams& seams,
                               jumptask_receiver** receiver,
                               jumptask_error* error) noexcept {
    if (options == nullptr || receiver == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    *receiver = nullptr;
    if (const jumptask_result checked = CheckReceiverOptions(*options, error); checked != JUMPTASK_OK) {
        return checked;
    }
    return Guarded(error, [&] {
        // Declared outside the `if` because the options point at it while the receiver is
        // constructed. It is gone when this lambda returns, so the receiver has to be done with it
        // by then.
        ListView view;
        if (options->list != nullptr) {
            const jumptask_result viewed = ViewOf(*options->list, view, error);
            if (viewed != JUMPTASK_OK) {
                return viewed;
            }
        }
        auto made = std::make_unique<jumptask_receiver>();
        // ReceiverOptionsOf runs before the constructor, so the record already holds the callbacks
        // and the context when the receiver first calls one. The forwarding functions do not read
        // made->receiver, which is set only after construction.
        made->receiver = &made->ownReceiver.emplace(
            ReceiverOptionsOf(*options, *made, options->list != nullptr ? &view : nullptr), seams);
        // A receiver without a window did not start. Its failure is read here, before the return
        // destroys the record that holds it.
        if (made->receiver->Window() == nullptr) {
            return FromFailure(error, made->receiver->Status().failure); // it did not start
        }
        *receiver = made.release();
        // The record now belongs to the C caller, who gives it back with
        // jumptask_receiver_destroy.
        return Report(error, JUMPTASK_OK, {});
    });
}

} // namespace jumptask::c_layer

extern "C" {

jumptask_result JUMPTASK_CALL jumptask_receiver_options_init(jumptask_receiver_options* record, uint32_t version) {
    const jumptask_receiver_options initial = JUMPTASK_RECEIVER_OPTIONS_INIT;
    return InitRecord(record, version, JUMPTASK_RECEIVER_OPTIONS_VERSION, initial);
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
    // Default seams; everything else, the null checks included, happens in CreateReceiver.
    return CreateReceiver(options, ReceiverSeams{}, receiver, error);
}

void* JUMPTASK_CALL jumptask_receiver_window(const jumptask_receiver* receiver) {
    const JumpTaskReceiver* cpp = ReceiverOf(receiver);
    return cpp != nullptr ? cpp->Window() : nullptr;
}

jumptask_result JUMPTASK_CALL jumptask_receiver_status(const jumptask_receiver* receiver,
                                                       jumptask_status* status,
                                                       jumptask_error* error) {
    const JumpTaskReceiver* cpp = ReceiverOf(receiver);
    if (cpp == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // The status record is optional: a caller who passes null still learns from the result and
    // `error` whether the receiver has failed.
    if (status != nullptr && !KnownVersion(status->version, JUMPTASK_STATUS_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    return Guarded(error, [&] {
        // One snapshot fills all the fields, so they belong to the same moment.
        const ReceiverStatus now = cpp->Status();
        if (status != nullptr) {
            // A publication failure goes only into its own error record. The function's result
            // speaks of the receiver itself, so a list that could not be published does not make
            // this call fail.
            static_cast<void>(FromFailure(status->publication, now.publication)); // none: nothing written
            status->waiting_tasks = now.waitingTasks;
            status->oldest_wait_milliseconds = now.oldestWaitMilliseconds;
        }
        return FromFailure(error, now.failure);
    });
}

jumptask_result JUMPTASK_CALL jumptask_receiver_last_publication(const jumptask_receiver* receiver,
                                                                 jumptask_publication* publication,
                                                                 jumptask_error* error) {
    const JumpTaskReceiver* cpp = ReceiverOf(receiver);
    if (cpp == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // The record is checked before the result is fetched, so an unknown version is refused with
    // nothing written to it.
    const jumptask_result record = CheckPublication(publication, error);
    if (record != JUMPTASK_OK) {
        return record;
    }
    return Guarded(error, [&] { return ReportPublication(cpp->LastPublication(), publication, error); });
}

jumptask_result JUMPTASK_CALL jumptask_receiver_update(jumptask_receiver* receiver,
                                                       const jumptask_list* list,
                                                       jumptask_error* error) {
    JumpTaskReceiver* cpp = ReceiverOf(receiver);
    if (cpp == nullptr || list == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    return Guarded(error, [&] {
        // The view and the caller's texts behind it are good only for this call, so Update must
        // not keep pointers into them.
        ListView view;
        const jumptask_result viewed = ViewOf(*list, view, error);
        if (viewed != JUMPTASK_OK) {
            return viewed;
        }
        return FromFailure(error, cpp->Update(view.list));
    });
}

jumptask_result JUMPTASK_CALL jumptask_receiver_wait_for_publications(const jumptask_receiver* receiver,
                                                                      uint32_t milliseconds,
                                                                      jumptask_error* error) {
    const JumpTaskReceiver* cpp = ReceiverOf(receiver);
    if (cpp == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // False means the time ran out before the publications were done. The C++ side gives only a
    // bool, so the step and the timeout error are made up here.
    if (cpp->WaitForPublications(milliseconds)) {
        return Report(error, JUMPTASK_OK, {});
    }
    Failure failure;
    failure.step = Step::waitForPublication;
    // ERROR_TIMEOUT is 1460, or 0x5B4, so the caller sees the HRESULT 0x800705B4.
    failure.error = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    return Report(error, JUMPTASK_FAILED, failure);
}

jumptask_result JUMPTASK_CALL jumptask_receiver_close(jumptask_receiver* receiver,
                                                      jumptask_close_result* closed,
                                                      jumptask_error* error) {
    JumpTaskReceiver* cpp = ReceiverOf(receiver);
    if (cpp == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    // Both records are checked before Close is called: a wrong version is refused while the
    // receiver is still open, and the caller can correct it and close again.
    if (closed != nullptr && !KnownVersion(closed->version, JUMPTASK_CLOSE_RESULT_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    // The publication record hangs on the optional close record, so without the one there is none
    // of the other, and null is passed on to the check and the report.
    jumptask_publication* publication = closed != nullptr ? closed->publication : nullptr;
    const jumptask_result record = CheckPublication(publication, error);
    if (record != JUMPTASK_OK) {
        return record;
    }
    return Guarded(error, [&] {
        const CloseResult result = cpp->Close();
        if (closed != nullptr) {
            closed->hand_over = static_cast<std::uint32_t>(result.handOver);
            closed->other_process = result.otherProcess;
        }
        // The function's result tells how the last publication went; how the closing went is in
        // hand_over and other_process.
        return ReportPublication(result.published, publication, error);
    });
}

void JUMPTASK_CALL jumptask_receiver_destroy(jumptask_receiver* receiver) {
    if (receiver == nullptr) {
        return;
    }
    // The callback and its context can still be called for those items after destroy has returned,
    // so the program must keep both valid.
    if (receiver->runningCallbacks > 0) {
        // Destroyed from inside its own callback: the C++ receiver still runs the items it took after
        // this callback returns, through this record, which therefore stays (a few bytes, until the
        // process ends) rather than be read after it is freed.
        receiver->receiver = nullptr;
        // The handle's pointer was cleared first, so a call made with this record from now on
        // finds no receiver and is refused.
        receiver->ownReceiver.reset();
        receiver->application.reset();
        return;
    }
    // No callback is running through the record, so it can go together with the receiver it owns.
    delete receiver;
}

int32_t JUMPTASK_CALL jumptask_run_message_loop(void) {
    MSG message{};
    // GetMessageW gives 0 for WM_QUIT and -1 for a failure. Comparing with `> 0` ends the loop on
    // both, where a plain truth test would take -1 for a message.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Timers set without a window also arrive with a null window, so their procedures do not
        // run under this loop.
        if (message.hwnd == nullptr || NamesTimerProcedure(message)) {
            continue; // posted to the thread itself, or naming a procedure: nobody's here
        }
        // Must come before the dispatch: it turns key presses into the character messages that
        // text input needs.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // WM_QUIT carries the exit code in wParam, as put there by jumptask_stop_message_loop.
    return static_cast<int32_t>(message.wParam);
}

jumptask_result JUMPTASK_CALL jumptask_stop_message_loop(uint32_t thread_id, int32_t exit_code, jumptask_error* error) {
    // 0 stands for the calling thread, whose loop ends once its waiting messages are handled.
    if (thread_id == 0) {
        PostQuitMessage(exit_code);
        return Report(error, JUMPTASK_OK, {});
    }
    // The exit code survives the trip through WPARAM: -1 is widened to all ones and cut back to -1
    // by the loop. The call fails when the thread does not exist or has no message queue yet.
    if (PostThreadMessageW(thread_id, WM_QUIT, static_cast<WPARAM>(exit_code), 0) != FALSE) {
        return Report(error, JUMPTASK_OK, {});
    }
    Failure failure;
    failure.step = Step::checkArguments;
    // Read before any other Windows call can replace the error.
    failure.error = HRESULT_FROM_WIN32(GetLastError());
    return Report(error, JUMPTASK_FAILED, failure);
}

} // extern "C"
