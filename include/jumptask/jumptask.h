/* The jump-task relay's owner half as a C interface, for any language that can call a C function in
 * a DLL (C, C#, Rust, Go, Python, Delphi, ...): jumptask-owner.dll. C99 and C++ alike. Windows only.
 *
 * Conventions, for every function here:
 * - The calling convention is JUMPTASK_CALL: __stdcall on x86 (what Go's syscall, Python's
 *   ctypes.WinDLL and .NET's P/Invoke assume there), the one convention of x64. The exported names are
 *   the plain names below, with no decoration.
 * - A function gives a jumptask_result: JUMPTASK_OK, or the error. Nothing throws, nothing aborts.
 * - A pointer argument is required unless its comment says "optional" (null then means the default or
 *   "not wanted"); a required one that is null gives JUMPTASK_ERROR_NULL_POINTER, before anything else
 *   is done.
 * - Text is UTF-16 (wchar_t, 16 bits on Windows), terminated by a 0. A text longer than
 *   JUMPTASK_LONGEST_TEXT code units gives JUMPTASK_ERROR_TEXT_TOO_LONG (it is not read further).
 *   Texts the DLL gives are written into a buffer the caller owns, of `capacity` code units with room
 *   for the 0; `length` (optional) gets the text's length without the 0, also when the buffer is too
 *   small (JUMPTASK_ERROR_BUFFER_TOO_SMALL, and nothing written), so that the caller can ask again.
 * - The DLL reads the caller's texts and records during the call only, and copies whatever it keeps
 *   (the receiver's list). It keeps no caller's pointer past the call, but for the receiver's callback
 *   and its context, which it never dereferences.
 * - A record that can grow carries a version (jumptask_list, jumptask_receiver_options) or its size
 *   (the result records, which the DLL fills no further than that size): set it with the _INIT macro
 *   and the DLL knows what the caller was built with. A version or size it does not know gives
 *   JUMPTASK_ERROR_VERSION.
 * - Window handles are pointer-sized (void*, as HWND is); HRESULTs are int32_t; process and thread ids
 *   are uint32_t.
 */
#ifndef JUMPTASK_JUMPTASK_H
#define JUMPTASK_JUMPTASK_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define JUMPTASK_CALL __stdcall
#else
#define JUMPTASK_CALL
#endif

/* The DLL's build exports the names its .def file lists; everyone else imports them. */
#ifdef JUMPTASK_BUILDING_DLL
#define JUMPTASK_API
#else
#define JUMPTASK_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The interface's version: the records below are those of this version. */
#define JUMPTASK_VERSION 1

/* The longest text the DLL reads, in UTF-16 code units: a command line's. */
#define JUMPTASK_LONGEST_TEXT 32767

typedef enum jumptask_result {
    JUMPTASK_OK = 0,
    JUMPTASK_ERROR_NULL_POINTER = 1,     /* a required pointer was null */
    JUMPTASK_ERROR_VERSION = 2,          /* a record's version or size is not one this DLL knows */
    JUMPTASK_ERROR_INVALID_ARGUMENT = 3, /* a value the function does not take (see each function) */
    JUMPTASK_ERROR_TEXT_TOO_LONG = 4,    /* a text longer than JUMPTASK_LONGEST_TEXT */
    JUMPTASK_ERROR_BUFFER_TOO_SMALL = 5, /* the text did not fit: `length` says how long it is */
    JUMPTASK_ERROR_NOT_A_TASK = 6,       /* the message is not the relay's */
    JUMPTASK_ERROR_PLATFORM = 7,         /* a call to the platform failed: its error is given */
    JUMPTASK_ERROR_PUBLISH = 8,          /* publishing failed: the result record names the step */
    JUMPTASK_ERROR_RECEIVER = 9          /* the receiver did not start: the step is given */
} jumptask_result;

/* The interface's version, JUMPTASK_VERSION of the DLL's build. */
JUMPTASK_API uint32_t JUMPTASK_CALL jumptask_version(void);

/* ---- The message helpers ------------------------------------------------------------------------ */

/* The argument that makes the relay deliver `task_number` to `window`: "-JMPTASK:<task>$<window>".
 * JUMPTASK_ERROR_INVALID_ARGUMENT for the task number 4294967295 (the relay's "no task"), a window
 * whose low 32 bits are 0, and the platform's pseudo-handles (HWND_BROADCAST, HWND_TOPMOST,
 * HWND_NOTOPMOST, HWND_MESSAGE, HWND_BOTTOM). At most 31 code units and the 0. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_format_argument(
    uint32_t task_number, void* window, wchar_t* buffer, size_t capacity, size_t* length /* optional */);

/* The argument with which an item of the list's application form starts the application:
 * "--jump-task=<task>". JUMPTASK_ERROR_INVALID_ARGUMENT for 4294967295. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_format_startup_argument(uint32_t task_number,
                                                                            wchar_t* buffer,
                                                                            size_t capacity,
                                                                            size_t* length /* optional */);

/* The number of the registered window message "OLBA.JMPTASK", which the relay sends as WM_COPYDATA's
 * wParam; 0 if it could not be registered. */
JUMPTASK_API uint32_t JUMPTASK_CALL jumptask_message(void);

/* For a window procedure: the task number of the relay's WM_COPYDATA in `task_number`, or
 * JUMPTASK_ERROR_NOT_A_TASK for any other message (which the caller passes on untouched). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_read_task(uint32_t message,
                                                              uintptr_t wparam,
                                                              intptr_t lparam,
                                                              uint32_t* task_number);

/* For an elevated application: lets WM_COPYDATA through `window`'s message filter, so that the relay
 * reaches it. JUMPTASK_ERROR_PLATFORM with the GetLastError code in `error` (optional) on failure. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_allow_messages(void* window, uint32_t* error /* optional */);

/* ---- The Jump List ------------------------------------------------------------------------------ */

/* jumptask_item.flags */
#define JUMPTASK_ITEM_ALWAYS_STARTS_APPLICATION 0x1u /* in the relay form too ("New window in a new process") */
#define JUMPTASK_ITEM_SEPARATOR 0x2u                 /* a line between tasks, in the Tasks only */

/* One entry of a category: a shell link. See <jumptask/jump_list.h> (JumpItem) for each field. */
typedef struct jumptask_item {
    const wchar_t* title;                 /* required but for a separator; may be "@app.dll,-102" */
    const wchar_t* description;           /* optional: the tooltip */
    uint32_t task_number;                 /* what the relay delivers; 0 is a task, 4294967295 is refused */
    const wchar_t* application_arguments; /* optional: default "--jump-task=<task>" */
    const wchar_t* working_directory;     /* optional */
    const wchar_t* icon_path;             /* optional: default the application's executable */
    int32_t icon_index;
    uint32_t flags; /* JUMPTASK_ITEM_* */
} jumptask_item;

/* jumptask_category.known */
#define JUMPTASK_KNOWN_NONE 0u     /* a custom category: a title and items */
#define JUMPTASK_KNOWN_RECENT 1u   /* the shell's Recent category in this place: no title, no items */
#define JUMPTASK_KNOWN_FREQUENT 2u /* the shell's Frequent category */

typedef struct jumptask_category {
    const wchar_t* title;
    const jumptask_item* items;
    size_t item_count;
    uint32_t known;
} jumptask_category;

#define JUMPTASK_LIST_VERSION 1u

/* The whole list; jumptask_item and jumptask_category are those of its version. */
typedef struct jumptask_list {
    uint32_t version; /* JUMPTASK_LIST_VERSION */
    const jumptask_item* tasks;
    size_t task_count;
    const jumptask_category* categories; /* shown in this order, above the Tasks */
    size_t category_count;
    const wchar_t* app_user_model_id; /* optional: default the process's own */
    const wchar_t* relay_path;        /* optional: default jumptask-relay.exe beside the application */
    const wchar_t* application_path;  /* optional: default the process's executable */
} jumptask_list;

#define JUMPTASK_LIST_INIT                                                                                             \
    { JUMPTASK_LIST_VERSION, NULL, 0, NULL, 0, NULL, NULL, NULL }

/* jumptask_publish_list's form */
#define JUMPTASK_FORM_RELAY 0u       /* the items start the relay for the window: while it exists */
#define JUMPTASK_FORM_APPLICATION 1u /* the items start the application with their arguments: as it closes */

/* A place in the description: the category (JUMPTASK_TASKS_CATEGORY for the Tasks, otherwise its index)
 * and the item's index in it; JUMPTASK_NO_PLACE where a result has none. */
#define JUMPTASK_NO_PLACE ((size_t)-1)
#define JUMPTASK_TASKS_CATEGORY ((size_t)-2)

typedef struct jumptask_item_place {
    size_t category;
    size_t item;
} jumptask_item_place;

/* Why a category was left out of an otherwise published list. */
#define JUMPTASK_LEFT_OUT_PRIVACY_SETTINGS 0u /* E_ACCESSDENIED: recent items are turned off */
#define JUMPTASK_LEFT_OUT_ALL_ITEMS_REMOVED 1u

typedef struct jumptask_left_out {
    size_t category;
    uint32_t reason;
} jumptask_left_out;

/* The steps of publishing, as <jumptask/jump_list.h> numbers them (JumpListStep). */
#define JUMPTASK_STEP_NONE 0u
#define JUMPTASK_STEP_LOCATE_APPLICATION 1u
#define JUMPTASK_STEP_CHECK_APPLICATION_PATH 2u
#define JUMPTASK_STEP_CHECK_RELAY_PATH 3u
#define JUMPTASK_STEP_CHECK_WINDOW 4u
#define JUMPTASK_STEP_CHECK_CATEGORY 5u
#define JUMPTASK_STEP_FORMAT_ARGUMENT 6u
#define JUMPTASK_STEP_CREATE_LIST 7u
#define JUMPTASK_STEP_SET_APP_ID 8u
#define JUMPTASK_STEP_BEGIN_LIST 9u
#define JUMPTASK_STEP_READ_REMOVED 10u
#define JUMPTASK_STEP_CREATE_COLLECTION 11u
#define JUMPTASK_STEP_CREATE_LINK 12u
#define JUMPTASK_STEP_SET_PATH 13u
#define JUMPTASK_STEP_SET_ARGUMENTS 14u
#define JUMPTASK_STEP_SET_WORKING_DIRECTORY 15u
#define JUMPTASK_STEP_SET_DESCRIPTION 16u
#define JUMPTASK_STEP_SET_ICON 17u
#define JUMPTASK_STEP_OPEN_PROPERTIES 18u
#define JUMPTASK_STEP_SET_TITLE 19u
#define JUMPTASK_STEP_SET_SEPARATOR 20u
#define JUMPTASK_STEP_COMMIT_PROPERTIES 21u
#define JUMPTASK_STEP_ADD_TO_COLLECTION 22u
#define JUMPTASK_STEP_APPEND_CATEGORY 23u
#define JUMPTASK_STEP_APPEND_KNOWN_CATEGORY 24u
#define JUMPTASK_STEP_ADD_USER_TASKS 25u
#define JUMPTASK_STEP_COMMIT_LIST 26u
#define JUMPTASK_STEP_DELETE_LIST 27u

/* What became of a publication. The caller sets `size` (JUMPTASK_PUBLISH_RESULT_INIT) and, if it
 * wants them, gives room for the removed items and left-out categories: the DLL writes as many as fit
 * and gives the whole counts. */
typedef struct jumptask_publish_result {
    uint32_t size;                /* sizeof(jumptask_publish_result) */
    uint32_t failed_step;         /* JUMPTASK_STEP_NONE when published; name it with jumptask_step_name */
    int32_t error;                /* the step's HRESULT */
    size_t category;              /* the category the step concerns, or JUMPTASK_NO_PLACE */
    size_t item;                  /* the item within it, or JUMPTASK_NO_PLACE */
    uint32_t slots;               /* what BeginList said the list shows */
    jumptask_item_place* removed; /* optional: room for `removed_capacity` places */
    size_t removed_capacity;
    size_t removed_count;        /* the items the user removed, left out: stop offering them */
    jumptask_left_out* left_out; /* optional: room for `left_out_capacity` */
    size_t left_out_capacity;
    size_t left_out_count;
} jumptask_publish_result;

#define JUMPTASK_PUBLISH_RESULT_INIT                                                                                   \
    { sizeof(jumptask_publish_result), 0, 0, 0, 0, 0, NULL, 0, 0, NULL, 0, 0 }

/* Publishes `list` in `form` (JUMPTASK_FORM_*; the relay form to `window`) in one go, as
 * PublishJumpList does: checks first, then SetAppID, BeginList, the categories, the Tasks, CommitList,
 * AbortList after a failure. The calling thread needs COM (it enters a single-threaded apartment here
 * when it is in none). JUMPTASK_OK when published, JUMPTASK_ERROR_PUBLISH when a step failed (the
 * record says which), JUMPTASK_ERROR_INVALID_ARGUMENT for an unknown form or flags.
 * `result` is optional. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_publish_list(const jumptask_list* list,
                                                                 uint32_t form,
                                                                 void* window,
                                                                 jumptask_publish_result* result /* optional */);

/* Removes the Jump List of `app_user_model_id` (optional: the process's own). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_delete_list(const wchar_t* app_user_model_id /* optional */,
                                                                jumptask_publish_result* result /* optional */);

/* The step's name for a log ("BeginList", ...); JUMPTASK_ERROR_INVALID_ARGUMENT for an unknown step. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_step_name(uint32_t step,
                                                              wchar_t* buffer,
                                                              size_t capacity,
                                                              size_t* length /* optional */);

/* The system's message text for an HRESULT, for a log, without the line end. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_error_message(int32_t error,
                                                                  wchar_t* buffer,
                                                                  size_t capacity,
                                                                  size_t* length /* optional */);

/* ---- The receiver ------------------------------------------------------------------------------- */

/* What the application does with a task: on the thread that made the receiver, from its message
 * loop, one task at a time, in arrival order. Every parameter is pointer-sized (Go's callbacks take
 * nothing else on x86); the return value is ignored. */
typedef uintptr_t(JUMPTASK_CALL* jumptask_task_callback)(uintptr_t context, uintptr_t task_number);

typedef struct jumptask_receiver jumptask_receiver;

#define JUMPTASK_RECEIVER_OPTIONS_VERSION 1u

typedef struct jumptask_receiver_options {
    uint32_t version;                 /* JUMPTASK_RECEIVER_OPTIONS_VERSION */
    const wchar_t* app_user_model_id; /* required, at most 128 characters */
    const jumptask_list* list;        /* optional: copied whole; none: nothing is published */
    jumptask_task_callback callback;  /* required */
    uintptr_t context;                /* handed to the callback; never dereferenced */
    uint32_t hand_over_milliseconds;  /* how long closing waits for another instance; 0: 5000 */
} jumptask_receiver_options;

#define JUMPTASK_RECEIVER_OPTIONS_INIT                                                                                 \
    { JUMPTASK_RECEIVER_OPTIONS_VERSION, NULL, NULL, NULL, 0, 0 }

/* The receiver's steps, as <jumptask/receiver.h> numbers them (ReceiverStep). */
#define JUMPTASK_RECEIVER_STEP_NONE 0u
#define JUMPTASK_RECEIVER_STEP_CHECK_OPTIONS 1u
#define JUMPTASK_RECEIVER_STEP_ALREADY_IN_PROCESS 2u
#define JUMPTASK_RECEIVER_STEP_CHECK_LIST 3u
#define JUMPTASK_RECEIVER_STEP_MARK_INSTANCE 4u
#define JUMPTASK_RECEIVER_STEP_CREATE_SESSION_WINDOW 5u
#define JUMPTASK_RECEIVER_STEP_START_THREAD 6u

/* Makes the receiver (JumpTaskReceiver, <jumptask/receiver.h>) on the calling thread, which must run
 * a message loop (its own, a framework's, or jumptask_run_message_loop) and destroy it. On failure
 * JUMPTASK_ERROR_RECEIVER, `*receiver` null, and the step (JUMPTASK_RECEIVER_STEP_*) and its HRESULT
 * in the optional `failed_step` and `error`. One receiver per process. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_create(const jumptask_receiver_options* options,
                                                                    jumptask_receiver** receiver,
                                                                    uint32_t* failed_step /* optional */,
                                                                    int32_t* error /* optional */);

/* The window the list's relay items name; null for a null receiver. */
JUMPTASK_API void* JUMPTASK_CALL jumptask_receiver_window(const jumptask_receiver* receiver);

/* The receiver's last publication of the relay form. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_last_publication(const jumptask_receiver* receiver,
                                                                              jumptask_publish_result* result);

/* What closing did with the list. */
#define JUMPTASK_HAND_OVER_NOT_CLOSED 0u
#define JUMPTASK_HAND_OVER_TO_ANOTHER_INSTANCE 1u
#define JUMPTASK_HAND_OVER_APPLICATION_FORM 2u
#define JUMPTASK_HAND_OVER_NOTHING_TO_PUBLISH 3u

/* Hands the list to another running instance, or publishes the application form, and stops receiving.
 * `hand_over` (optional) gets a JUMPTASK_HAND_OVER_*, `other_process` (optional) the instance that took
 * it, `published` (optional) the application form's publication. Closing again gives the same. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_close(jumptask_receiver* receiver,
                                                                   uint32_t* hand_over /* optional */,
                                                                   uint32_t* other_process /* optional */,
                                                                   jumptask_publish_result* published /* optional */);

/* Closes the receiver if it is open, and frees it; on the thread that made it, also from inside its
 * callback. A null receiver is nothing to do. */
JUMPTASK_API void JUMPTASK_CALL jumptask_receiver_destroy(jumptask_receiver* receiver);

/* Runs a message loop on the calling thread until jumptask_stop_message_loop: for programs that have
 * none (a Go program must also lock the goroutine to its OS thread). Gives the exit code. */
JUMPTASK_API int32_t JUMPTASK_CALL jumptask_run_message_loop(void);

/* Stops the message loop of the thread `thread_id` (0: the calling thread's, as from a callback) with
 * `exit_code`. JUMPTASK_ERROR_PLATFORM when the thread has no message queue. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_stop_message_loop(uint32_t thread_id, int32_t exit_code);

/* ---- A start's task ----------------------------------------------------------------------------- */

#define JUMPTASK_STARTUP_TASK_NONE 0u
#define JUMPTASK_STARTUP_TASK_GIVEN 1u
#define JUMPTASK_STARTUP_TASK_MALFORMED 2u

/* The task of `command_line` (optional: the process's own) in the application form's "--jump-task=N":
 * `kind` a JUMPTASK_STARTUP_TASK_*, `task_number` (optional) the task for _GIVEN. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_read_startup_task(const wchar_t* command_line /* optional */,
                                                                      uint32_t* kind,
                                                                      uint32_t* task_number /* optional */);

#define JUMPTASK_STARTUP_RUN 0u            /* start as usual */
#define JUMPTASK_STARTUP_RUN_TASK 1u       /* start and run `task_number` */
#define JUMPTASK_STARTUP_HANDED_OVER 2u    /* a running instance took the task: end this process */
#define JUMPTASK_STARTUP_MALFORMED_TASK 3u /* the --jump-task argument is malformed */

typedef struct jumptask_instance jumptask_instance; /* this instance's mark */

typedef struct jumptask_startup {
    uint32_t size; /* sizeof(jumptask_startup) */
    uint32_t action;
    uint32_t task_number;
    uint32_t other_instance_running;
    uint32_t other_process;
    jumptask_instance* mark; /* keep it for the life of the process; free it with jumptask_instance_release */
} jumptask_startup;

#define JUMPTASK_STARTUP_INIT                                                                                          \
    { sizeof(jumptask_startup), 0, 0, 0, 0, NULL }

/* The one call at the very start of the application (HandOverStartupTask): reads the task of
 * `command_line` (optional), marks this instance, and hands the task to a running instance of the same
 * executable, waiting up to `wait_milliseconds` for one that is still starting. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_hand_over_startup_task(const wchar_t* app_user_model_id,
                                                                           const wchar_t* command_line /* optional */,
                                                                           uint32_t wait_milliseconds,
                                                                           jumptask_startup* startup);

/* Gives up this instance's mark. A null mark is nothing to do. */
JUMPTASK_API void JUMPTASK_CALL jumptask_instance_release(jumptask_instance* mark);

#ifdef __cplusplus
}
#endif

#endif /* JUMPTASK_JUMPTASK_H */
