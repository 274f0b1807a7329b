// A receiving program for start_to_callback on jumptask-owner.dll, through its C interface as programs
// in other languages reach it: a receiver whose callbacks (a task, a second start) set the event named
// by JUMPTASK_BENCH_EVENT; its AppUserModelID is JUMPTASK_BENCH_APP_ID. It runs until it is ended.
#include "jumptask/jumptask.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::uintptr_t JUMPTASK_CALL Signal(std::uintptr_t, std::uintptr_t event) {
    SetEvent(reinterpret_cast<HANDLE>(event));
    return 0;
}

std::uintptr_t JUMPTASK_CALL SignalStart(std::uintptr_t, std::uintptr_t event) {
    SetEvent(reinterpret_cast<HANDLE>(event));
    return 1;
}

} // namespace

int wmain() {
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    jumptask_receiver* receiver = nullptr;
    const wchar_t* eventName = _wgetenv(L"JUMPTASK_BENCH_EVENT");
    const HANDLE event = eventName != nullptr ? OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName) : nullptr;
    options.app_user_model_id = _wgetenv(L"JUMPTASK_BENCH_APP_ID");
    if (options.app_user_model_id == nullptr || event == nullptr) {
        std::fprintf(stderr, "callback_receiver_dll: JUMPTASK_BENCH_APP_ID and JUMPTASK_BENCH_EVENT name no event\n");
        return 2;
    }
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = Signal;
    options.second_start_callback = SignalStart;
    options.context = reinterpret_cast<std::uintptr_t>(event);
    if (jumptask_receiver_create(&options, &receiver, &error) != JUMPTASK_OK) {
        std::fprintf(stderr, "callback_receiver_dll: no receiver: %s\n", jumptask_result_name(error.result));
        return 1;
    }
    const std::int32_t status = jumptask_run_message_loop();
    jumptask_receiver_destroy(receiver);
    return status;
}
