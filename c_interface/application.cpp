// The start of a single-instance application in C: the C++ Application made with the C receiver's
// callbacks, and handed out as that receiver.
#include "receiver.h"
#include "startup.h"

#include <memory>

using namespace jumptask;
using namespace jumptask::c_layer;

extern "C" {

// The argument checks run outside Guarded. The parts that allocate (the view, the receiver record,
// the application) run inside it, so a lack of memory comes back as a result code.
jumptask_result JUMPTASK_CALL jumptask_start_application(const jumptask_receiver_options* receiver_options,
                                                         const jumptask_startup_options* startup_options,
                                                         jumptask_startup* startup,
                                                         jumptask_receiver** receiver,
                                                         jumptask_error* error) {
    // Cleared before the first check, so that each refusal below leaves the caller with null and
    // not a stale pointer.
    if (receiver != nullptr) {
        *receiver = nullptr;
    }
    if (receiver_options == nullptr || receiver == nullptr) {
        return Refuse(error, JUMPTASK_NULL_POINTER);
    }
    if (const jumptask_result checked = CheckReceiverOptions(*receiver_options, error); checked != JUMPTASK_OK) {
        return checked;
    }
    if (startup != nullptr && !KnownVersion(startup->version, JUMPTASK_STARTUP_VERSION)) {
        return Refuse(error, JUMPTASK_BAD_VERSION);
    }
    ApplicationOptions options;
    if (const jumptask_result checked = StartupOptionsOf(startup_options, options.startup, error);
        checked != JUMPTASK_OK) {
        return checked;
    }
    return Guarded(error, [&] {
        // Lives until the lambda returns, so the address given to ReceiverOptionsOf stays good
        // while the application is built.
        ListView view;
        if (receiver_options->list != nullptr) {
            const jumptask_result viewed = ViewOf(*receiver_options->list, view, error);
            if (viewed != JUMPTASK_OK) {
                return viewed;
            }
        }
        auto made = std::make_unique<jumptask_receiver>();
        // The record is already at its final heap address here, and release() below does not move
        // it.
        options.receiver =
            ReceiverOptionsOf(*receiver_options, *made, receiver_options->list != nullptr ? &view : nullptr);
        Application& application = made->application.emplace(options);
        // Filled before the HandedOver test, so a start that was handed over still tells the
        // caller about itself. The mark is nulled after GiveStartup, so the caller gets none to
        // release.
        if (startup != nullptr) {
            GiveStartup(application.Startup(), *startup);
            startup->mark = nullptr;
        }
        if (application.HandedOver()) {
            return Report(error, JUMPTASK_HANDED_OVER, application.SetupFailure());
        }
        made->receiver = application.Receiver();
        if (made->receiver == nullptr) {
            return FromFailure(error, application.SetupFailure()); // no memory for it
        }
        *receiver = made.release();
        // The receiver is already handed out at this point: a failure result can come together
        // with a receiver the caller then owns.
        return FromFailure(error, application.SetupFailure());
    });
}

} // extern "C"
