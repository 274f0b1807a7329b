/* A C program (C99, compiled as C) on jumptask-owner.dll: it starts as a single-instance application
 * (its receiver made by the one start-up call), starts the relay beside it with a task for the
 * receiver's window, and runs a message loop until the task arrives.
 * Exit status 0 when the task arrived or the start was handed to a running instance, 1 when it did not
 * within ten seconds, 2 when nothing could start. */
#include <jumptask/jumptask.h>

#include <windows.h>

#include <stdio.h>
#include <wchar.h>

static uintptr_t received = 0;

static uintptr_t JUMPTASK_CALL OnTask(uintptr_t task_number, uintptr_t context) {
    received = task_number;
    printf("c consumer: received task %lu (context %lu)\n", (unsigned long)task_number, (unsigned long)context);
    jumptask_stop_message_loop(0, task_number == 31337u && context == 5u ? 0 : 1, NULL);
    return 0;
}

/* A window's timer, not a thread's: the DLL's message loop runs no procedure a timer message names. */
static LRESULT CALLBACK GiveUp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        printf("c consumer: no task arrived\n");
        jumptask_stop_message_loop(0, 1, NULL);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

/* What failed, from the error record: the function, its result, the step and its HRESULT. */
static int Failed(const char* what, const jumptask_error* error) {
    printf("c consumer: %s failed: %s, at %s (step %lu), 0x%08lX\n",
           what,
           jumptask_result_name(error->result),
           jumptask_step_name(error->step),
           (unsigned long)error->step,
           (unsigned long)(uint32_t)error->hresult);
    return 2;
}

int main(void) {
    jumptask_receiver_options options = JUMPTASK_RECEIVER_OPTIONS_INIT;
    jumptask_error error = JUMPTASK_ERROR_INIT;
    jumptask_receiver* receiver = NULL;
    wchar_t argument[32];
    wchar_t path[MAX_PATH];
    wchar_t commandLine[MAX_PATH + 40];
    STARTUPINFOW startup = {sizeof startup};
    WNDCLASSW timerClass = {0};
    HWND timerWindow;
    PROCESS_INFORMATION process;
    int status;
    jumptask_result result;
    DWORD length;
    wchar_t* folder;

    options.app_user_model_id = L"JumpTaskRelay.Test.ConsumerC";
    options.delivery = JUMPTASK_DELIVERY_CALLBACK;
    options.task_callback = OnTask;
    options.context = 5;
    result = jumptask_start_application(&options, NULL, NULL, &receiver, &error);
    if (result == JUMPTASK_HANDED_OVER) {
        return 0; /* the running instance has this start */
    }
    if (result != JUMPTASK_OK) {
        jumptask_receiver_destroy(receiver);
        return Failed("jumptask_start_application", &error);
    }
    if (jumptask_format_argument(31337u, jumptask_receiver_window(receiver), argument, 32, NULL, &error) !=
        JUMPTASK_OK) {
        jumptask_receiver_destroy(receiver);
        return Failed("jumptask_format_argument", &error);
    }
    length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || (folder = wcsrchr(path, L'\\')) == NULL) {
        jumptask_receiver_destroy(receiver);
        return 2;
    }
    wcscpy(folder + 1, L"jumptask-relay.exe");
    swprintf(commandLine, sizeof commandLine / sizeof commandLine[0], L"\"%ls\" %ls", path, argument);
    if (!CreateProcessW(path, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        jumptask_receiver_destroy(receiver);
        return 2;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    timerClass.lpfnWndProc = GiveUp;
    timerClass.hInstance = GetModuleHandleW(NULL);
    timerClass.lpszClassName = L"jumptask.consumer.give-up";
    RegisterClassW(&timerClass);
    timerWindow = CreateWindowExW(0, timerClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    SetTimer(timerWindow, 1, 10000, NULL);
    status = jumptask_run_message_loop();
    jumptask_receiver_destroy(receiver);
    return received == 31337u ? status : 1;
}
