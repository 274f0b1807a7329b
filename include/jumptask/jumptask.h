/* The jump-task relay's owner half as a C interface, for any language that can call a C function in
 * a DLL (C, C#, Rust, Go, JavaScript, Python, Delphi, ...): jumptask-owner.dll. C99 and C++ alike.
 * This header is the reference: what a function, a record or a field does is what is written here.
 * Windows only. The numbers of every enumeration are in <jumptask/enumerations.h>, shared with the C++
 * interface: JUMPTASK_STEP_SET_APP_ID is the C name of its row setAppId, and so on.
 *
 * Conventions, for every function here:
 * - The calling convention is JUMPTASK_CALL: __stdcall on x86 (what Go's syscall, Python's
 *   ctypes.WinDLL, koffi's __stdcall and .NET's P/Invoke assume there), the one convention of x64. The
 *   exported names are the plain names below, with no decoration. JUMPTASK_CALL and JUMPTASK_API may
 *   be defined before this header is included, to build or link the C layer another way.
 * - A function that can fail gives a jumptask_result, a 32-bit signed integer: JUMPTASK_OK (0) or one of
 *   the codes below; and it takes as its last parameter an optional jumptask_error record, which it
 *   always writes when given, whatever the result: the code again, the step and its HRESULT, and where
 *   they apply the place in the list and the path checked. A C++ call's Failure and the C record agree
 *   field for field. Nothing throws, nothing aborts.
 * - A pointer argument is required unless its comment says "optional" (null then means the default or
 *   "not wanted"); a required one that is null gives JUMPTASK_NULL_POINTER, before anything else is done.
 * - Text is UTF-16 (wchar_t, 16 bits on Windows), terminated by a 0. A text longer than
 *   JUMPTASK_LONGEST_TEXT code units gives JUMPTASK_TEXT_TOO_LONG (it is not read further). Texts the DLL
 *   gives are written into a buffer the caller owns, of `capacity` code units with room for the 0;
 *   `length` (optional) gets the text's length without the 0, also when the buffer is too small
 *   (JUMPTASK_BUFFER_TOO_SMALL, and nothing written), so that the caller can ask again.
 * - The DLL reads the caller's texts and records during the call only, and copies whatever it keeps
 *   (the receiver's list). It keeps no caller's pointer past the call, but for the receiver's callback
 *   and its context, which it never dereferences.
 * - Records, and how they grow. Every record of this first release of the C interface is at version 1.
 *   A record that can grow begins with a uint32_t `version`: set it with the record's _INIT macro, or
 *   its _init function (for languages without macros), which sets every other field too and gives only
 *   a result code. A later version of a record only adds fields at its end, and these rules hold for
 *   every record in every release, so that a caller built with one header works with a later DLL:
 *   - no record that has a version is embedded in another by value: a record that refers to one holds
 *     a pointer to it, so that each grows by itself;
 *   - a record the caller gives is read as far as its version goes, and no further; a field a later
 *     version adds means "as before" when it is 0 or null;
 *   - a record the caller gives for the DLL to fill is written as far as its version goes, and no
 *     further. A version the DLL does not know gives JUMPTASK_BAD_VERSION, but for the error record,
 *     which tells every refusal: the DLL writes the fields it knows and its version has, and leaves any
 *     other as it was (a version of 0, never set, is taken for 1);
 *   - a record the DLL gives (a callback's, or one it points to) carries the DLL's version: the caller
 *     reads no field past what that version and its own header both have;
 *   - the records of an array (items, categories, item places, left-out categories, removed items) have
 *     no version of their own: they are of the version of the record that holds the array, which grows
 *     when they do and is then read and written with their size at its version.
 * - 0 means the default in every time-out and wait here (each default is stated: jumptask_receiver_wait's
 *   is to wait without limit); jumptask_receiver_take is the wait that does not wait.
 * - Out of memory, one rule for every function that can fail: a call that cannot have the memory it
 *   needs gives JUMPTASK_OUT_OF_MEMORY, and its error record E_OUTOFMEMORY (whether the DLL's own
 *   allocation failed or a system call's) and the step it was taking: JUMPTASK_STEP_CHECK_ARGUMENTS
 *   while the DLL copies and converts the caller's records, the C++ call's step after. A call that gives
 *   JUMPTASK_OK whatever went wrong on the way (jumptask_hand_over_startup_task and _startup, whose
 *   instance mark is a hint) tells E_OUTOFMEMORY and its step in the error record all the same. Nothing
 *   ends the process (the C++ interface states the same rule, <jumptask/result.h>).
 * - Window handles are pointer-sized (void*, as HWND is); HRESULTs are int32_t; process and thread ids
 *   are uint32_t.
 *
 * What this layer does beyond the C++ calls it wraps: it checks what C cannot state in its types (null
 * pointers, record versions, the lengths of texts, flags and enumeration values), turns the records into
 * the C++ ones and back, and gives a message loop for programs that have none. Nothing else: each
 * function is the C++ call of the same name.
 */
#ifndef JUMPTASK_JUMPTASK_H
#define JUMPTASK_JUMPTASK_H

#include "jumptask/enumerations.h"

#include <stddef.h>
#include <stdint.h>

#ifndef JUMPTASK_CALL
#if defined(_WIN32) && !defined(_WIN64)
#define JUMPTASK_CALL __stdcall
#else
#define JUMPTASK_CALL
#endif
#endif

/* The DLL's build exports the names its .def file lists; everyone else imports them. */
#ifndef JUMPTASK_API
#ifdef JUMPTASK_BUILDING_DLL
#define JUMPTASK_API
#else
#define JUMPTASK_API __declspec(dllimport)
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The interface's version: the records below are those of this version. */
#define JUMPTASK_VERSION 1

/* The longest text the DLL reads, in UTF-16 code units: a command line's. */
#define JUMPTASK_LONGEST_TEXT 32767

/* ---- Results and errors ------------------------------------------------------------------------- */

/* The result codes, X(NAME, value, "text"): JUMPTASK_OK, JUMPTASK_NULL_POINTER, ... */
#define JUMPTASK_RESULTS(X)                                                                                            \
    X(OK, 0, "no error")                                                                                               \
    X(NULL_POINTER, 1, "a required pointer was null")                                                                  \
    X(BAD_VERSION, 2, "a record's version is not one this DLL knows")                                                  \
    X(INVALID_ARGUMENT, 3, "a value the function does not take")                                                       \
    X(TEXT_TOO_LONG, 4, "a text longer than JUMPTASK_LONGEST_TEXT")                                                    \
    X(BUFFER_TOO_SMALL, 5, "the text did not fit in the buffer")                                                       \
    X(NOT_A_TASK, 6, "the message is not the relay's")                                                                 \
    X(FAILED, 7, "a step failed: the error record names it and its HRESULT")                                           \
    X(OUT_OF_MEMORY, 8, "out of memory")                                                                               \
    X(NONE_WAITING, 9, "no item came in the time given")                                                               \
    X(CLOSED, 10, "the receiver is closed and every item was taken")                                                   \
    X(HANDED_OVER, 11, "the running instance took this start over: end this process")

typedef int32_t jumptask_result;
#define JUMPTASK_RESULT_CONSTANT(NAME, value, text) JUMPTASK_##NAME = (value),
enum { JUMPTASK_RESULTS(JUMPTASK_RESULT_CONSTANT) };
#undef JUMPTASK_RESULT_CONSTANT

/* The steps, JUMPTASK_STEP_NONE, JUMPTASK_STEP_SET_APP_ID, ...: the table JUMPTASK_STEPS. */
#define JUMPTASK_STEP_CONSTANT(name, NAME, value, text) JUMPTASK_STEP_##NAME = (value),
enum { JUMPTASK_STEPS(JUMPTASK_STEP_CONSTANT) };
#undef JUMPTASK_STEP_CONSTANT

/* A place in a list's description where an error has none, and the category that stands for the
 * Tasks (the others are indexes into the list's categories); the same values as the C++ interface's. */
#define JUMPTASK_NO_PLACE ((size_t)-1)
#define JUMPTASK_TASKS_CATEGORY ((size_t)-2)

/* The room for the path an error names, with its 0. */
#define JUMPTASK_ERROR_PATH_CAPACITY 260

#define JUMPTASK_ERROR_VERSION 1u

/* What failed. Written whenever a function is given one, whatever the result:
 * - result: the function's result;
 * - step, hresult: JUMPTASK_STEP_NONE and 0 for JUMPTASK_OK; for JUMPTASK_FAILED and
 *   JUMPTASK_OUT_OF_MEMORY the C++ call's failure (E_OUTOFMEMORY for the latter); for the C layer's own
 *   checks JUMPTASK_STEP_CHECK_ARGUMENTS with E_POINTER (null pointer), ERROR_REVISION_MISMATCH (version),
 *   E_INVALIDARG (invalid argument), ERROR_BAD_LENGTH (text too long), ERROR_INSUFFICIENT_BUFFER (buffer
 *   too small) as HRESULTs; for JUMPTASK_NOT_A_TASK JUMPTASK_STEP_NONE with S_FALSE;
 * - category, item: the place in the list's description the step concerns, or JUMPTASK_NO_PLACE;
 * - path_length, path: the path a check looked at (the relay's, the application's), cut to fit
 *   JUMPTASK_ERROR_PATH_CAPACITY - 1 code units and its 0, path_length its whole length; 0 and "" for none. */
typedef struct jumptask_error {
    uint32_t version; /* JUMPTASK_ERROR_VERSION */
    jumptask_result result;
    uint32_t step;
    int32_t hresult;
    size_t category;
    size_t item;
    size_t path_length;
    wchar_t path[JUMPTASK_ERROR_PATH_CAPACITY];
} jumptask_error;

#define JUMPTASK_ERROR_INIT                                                                                            \
    {                                                                                                                  \
        JUMPTASK_ERROR_VERSION, 0, 0, 0, JUMPTASK_NO_PLACE, JUMPTASK_NO_PLACE, 0, {                                    \
            0                                                                                                          \
        }                                                                                                              \
    }

/* The interface's version, JUMPTASK_VERSION of the DLL's build. */
JUMPTASK_API uint32_t JUMPTASK_CALL jumptask_version(void);

/* A result code's text, for a log; "" for a number no code has. Static: never freed. */
JUMPTASK_API const char* JUMPTASK_CALL jumptask_result_name(jumptask_result result);

/* The names of every enumeration's values, for a log: the texts of <jumptask/enumerations.h>'s rows,
 * which the C++ name functions (<jumptask/names.h>) give too ("BeginList", "relay", "Recent", "handed
 * over: end this process"); "" for a number the enumeration has no value for. Static: never freed.
 * Each takes the values of one enumeration: JUMPTASK_STEP_*, JUMPTASK_FORM_*, JUMPTASK_KNOWN_*,
 * JUMPTASK_CATEGORY_KIND_*, JUMPTASK_LEFT_OUT_*, JUMPTASK_HAND_OVER_*, JUMPTASK_RECEIVED_*, JUMPTASK_DELIVERY_*,
 * JUMPTASK_STARTUP_TASK_*, JUMPTASK_STARTUP_TASK_FAULT_*, JUMPTASK_STARTUP_* (the actions), JUMPTASK_SECOND_START_*. */
JUMPTASK_API const char* JUMPTASK_CALL jumptask_step_name(uint32_t step);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_form_name(uint32_t form);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_known_category_name(uint32_t known);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_category_kind_name(uint32_t kind);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_left_out_reason_name(uint32_t reason);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_hand_over_name(uint32_t hand_over);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_received_kind_name(uint32_t kind);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_delivery_name(uint32_t delivery);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_startup_task_kind_name(uint32_t kind);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_startup_task_fault_name(uint32_t fault);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_startup_action_name(uint32_t action);
JUMPTASK_API const char* JUMPTASK_CALL jumptask_second_start_outcome_name(uint32_t outcome);

/* The system's message text for an HRESULT, for a log, without the line end. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_error_message(int32_t hresult,
                                                                  wchar_t* buffer,
                                                                  size_t capacity,
                                                                  size_t* length /* optional */,
                                                                  jumptask_error* error /* optional */);

/* Sets `record` to the INIT macro's values for `version`: JUMPTASK_BAD_VERSION for a version this DLL
 * does not know, JUMPTASK_NULL_POINTER for a null record. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_error_init(jumptask_error* record, uint32_t version);

/* ---- The message helpers ------------------------------------------------------------------------ */

/* The argument that makes the relay deliver `task_number` to `window`: "-JMPTASK:<task>$<window>".
 * JUMPTASK_INVALID_ARGUMENT for the task number 4294967295 (the relay's "no task"), a window whose low
 * 32 bits are 0, and the platform's pseudo-handles (HWND_BROADCAST, HWND_TOPMOST, HWND_NOTOPMOST,
 * HWND_MESSAGE, HWND_BOTTOM). At most 31 code units and the 0. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_format_argument(uint32_t task_number,
                                                                    void* window,
                                                                    wchar_t* buffer,
                                                                    size_t capacity,
                                                                    size_t* length /* optional */,
                                                                    jumptask_error* error /* optional */);

/* The argument with which an item of the list's application form starts the application:
 * "--jump-task=<task>". JUMPTASK_INVALID_ARGUMENT for 4294967295. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_format_startup_argument(uint32_t task_number,
                                                                            wchar_t* buffer,
                                                                            size_t capacity,
                                                                            size_t* length /* optional */,
                                                                            jumptask_error* error /* optional */);

/* The number of the registered window message "OLBA.JMPTASK", which the relay sends as WM_COPYDATA's
 * wParam; 0 if it could not be registered. */
JUMPTASK_API uint32_t JUMPTASK_CALL jumptask_message(void);

/* For a window procedure: the task number of the relay's WM_COPYDATA in `task_number`, or
 * JUMPTASK_NOT_A_TASK for any other message (which the caller passes on untouched). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_read_task(
    uint32_t message, uintptr_t wparam, intptr_t lparam, uint32_t* task_number, jumptask_error* error /* optional */);

/* For an elevated application: lets WM_COPYDATA through `window`'s message filter, so that the relay
 * reaches it. JUMPTASK_FAILED with HRESULT_FROM_WIN32 of the platform's error on failure. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_allow_messages(void* window, jumptask_error* error /* optional */);

/* ---- The Jump List ------------------------------------------------------------------------------ */

/* jumptask_item.flags */
#define JUMPTASK_ITEM_ALWAYS_STARTS_APPLICATION 0x1u /* in the relay form too ("New window in a new process") */
#define JUMPTASK_ITEM_SEPARATOR 0x2u                 /* a line between tasks, in the Tasks only */

/* One entry of a category: a shell link, or a file. See <jumptask/jump_list.h> (JumpItem) for each
 * field. An item has no version of its own: it is of its list's version. */
typedef struct jumptask_item {
    const wchar_t* title;                 /* required but for a separator; may be "@app.dll,-102" */
    const wchar_t* description;           /* optional: the tooltip */
    uint32_t task_number;                 /* what the relay delivers; 0 is a task, 4294967295 is refused */
    const wchar_t* application_arguments; /* optional: default "--jump-task=<task>" */
    const wchar_t* working_directory;     /* optional */
    const wchar_t* icon_path;             /* optional: default the application's executable */
    int32_t icon_index;
    uint32_t flags; /* JUMPTASK_ITEM_* */
    /* optional: a file, in a custom category only: the shell shows it with its own name and icon and
     * opens it with the program registered for its type; the other fields are then ignored. It must
     * exist (JUMPTASK_STEP_CHECK_FILE); in the Tasks JUMPTASK_STEP_FILE_IN_TASKS. */
    const wchar_t* file_path;
} jumptask_item;

/* jumptask_category.known: JUMPTASK_KNOWN_NONE (a custom category: a title and items),
 * JUMPTASK_KNOWN_RECENT or JUMPTASK_KNOWN_FREQUENT (the shell's category in this place: no title, no
 * items). jumptask_publish_list's form: JUMPTASK_FORM_RELAY (the items start the relay for the window:
 * while it exists), JUMPTASK_FORM_APPLICATION (the items start the application: as it closes). */
#define JUMPTASK_KNOWN_CONSTANT(name, NAME, value, text) JUMPTASK_KNOWN_##NAME = (value),
enum { JUMPTASK_KNOWN_CATEGORIES(JUMPTASK_KNOWN_CONSTANT) };
#undef JUMPTASK_KNOWN_CONSTANT
#define JUMPTASK_FORM_CONSTANT(name, NAME, value, text) JUMPTASK_FORM_##NAME = (value),
enum { JUMPTASK_FORMS(JUMPTASK_FORM_CONSTANT) };
#undef JUMPTASK_FORM_CONSTANT

/* A category: no version of its own, it is of its list's version. */
typedef struct jumptask_category {
    const wchar_t* title;
    const jumptask_item* items;
    size_t item_count;
    uint32_t known;
} jumptask_category;

/* The most categories, and the most items in a category or the Tasks: more give JUMPTASK_FAILED at
 * JUMPTASK_STEP_CHECK_LIST (E_INVALIDARG), as in C++. */
#define JUMPTASK_MAXIMUM_CATEGORIES 64
#define JUMPTASK_MAXIMUM_ITEMS 1024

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

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_list_init(jumptask_list* record, uint32_t version);

typedef struct jumptask_item_place {
    size_t category; /* JUMPTASK_TASKS_CATEGORY or the category's index */
    size_t item;
} jumptask_item_place;

/* Why a category was left out of an otherwise published list: JUMPTASK_LEFT_OUT_PRIVACY_SETTINGS
 * (E_ACCESSDENIED: recent items are turned off), JUMPTASK_LEFT_OUT_ALL_ITEMS_REMOVED,
 * JUMPTASK_LEFT_OUT_NOT_REGISTERED (AppendCategory's 0x80040F03: the application is not registered for
 * the type of a file in it; jumptask_register_file_type). */
#define JUMPTASK_LEFT_OUT_CONSTANT(name, NAME, value, text) JUMPTASK_LEFT_OUT_##NAME = (value),
enum { JUMPTASK_LEFT_OUT_REASONS(JUMPTASK_LEFT_OUT_CONSTANT) };
#undef JUMPTASK_LEFT_OUT_CONSTANT

/* A category left out, and why: no version of its own, it is of its publication's version. */
typedef struct jumptask_left_out {
    size_t category;
    uint32_t reason;
    size_t item; /* for _NOT_REGISTERED the category's first file item, otherwise JUMPTASK_NO_PLACE */
} jumptask_left_out;

#define JUMPTASK_PUBLICATION_VERSION 1u

/* What a publication did besides failing or not (which the result and the error record say). The
 * caller gives room for the removed items and left-out categories if it wants them: the DLL writes as
 * many as fit, never past the capacity, and gives the whole counts. */
typedef struct jumptask_publication {
    uint32_t version;             /* JUMPTASK_PUBLICATION_VERSION */
    uint32_t slots;               /* what BeginList said the list shows */
    jumptask_item_place* removed; /* optional: room for `removed_capacity` places */
    size_t removed_capacity;
    size_t removed_count;        /* the items the user removed, left out: stop offering them */
    jumptask_left_out* left_out; /* optional: room for `left_out_capacity` */
    size_t left_out_capacity;
    size_t left_out_count;
} jumptask_publication;

#define JUMPTASK_PUBLICATION_INIT                                                                                      \
    { JUMPTASK_PUBLICATION_VERSION, 0, NULL, 0, 0, NULL, 0, 0 }

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_publication_init(jumptask_publication* record, uint32_t version);

/* Publishes `list` in `form` (JUMPTASK_FORM_*; the relay form to `window`) in one go, as
 * PublishJumpList does: checks first, then SetAppID, BeginList, the categories, the Tasks, CommitList,
 * AbortList after a failure; the calling thread enters a single-threaded COM apartment for the call
 * when it is in none. JUMPTASK_OK when published, JUMPTASK_FAILED when a step failed (the error record
 * says which), JUMPTASK_INVALID_ARGUMENT for an unknown form, flags or known category. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_publish_list(const jumptask_list* list,
                                                                 uint32_t form,
                                                                 void* window,
                                                                 jumptask_publication* publication /* optional */,
                                                                 jumptask_error* error /* optional */);

/* Removes the Jump List of `app_user_model_id` (optional: the process's own). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_delete_list(const wchar_t* app_user_model_id /* optional */,
                                                                jumptask_error* error /* optional */);

/* ---- The dry run: what publishing would hand the shell -------------------------------------------- */

/* jumptask_planned_link.flags */
#define JUMPTASK_PLANNED_SEPARATOR 0x1u /* a separator: every text empty */

/* A shell link, or a file, as publishing would make it (JumpLink, <jumptask/jump_list.h>). Its texts
 * point into the plan's `texts` ("" for none), or are all null when the plan's texts did not fit. */
typedef struct jumptask_planned_link {
    size_t item; /* its index among the described category's items (or the Tasks) */
    uint32_t task_number;
    uint32_t flags;       /* JUMPTASK_PLANNED_* */
    const wchar_t* title; /* as the list shows it */
    const wchar_t* path;  /* what it starts: the relay, or the application */
    const wchar_t* arguments;
    const wchar_t* working_directory;
    const wchar_t* description;
    const wchar_t* icon_path;
    int32_t icon_index;
    const wchar_t* file_path; /* a file item's file, every other text empty; "" for a link */
} jumptask_planned_link;

/* A category as publishing would hand it to the shell (PlannedCategory). */
typedef struct jumptask_planned_category {
    uint32_t kind;        /* JUMPTASK_CATEGORY_KIND_* */
    size_t category;      /* its index in the list's categories, or JUMPTASK_TASKS_CATEGORY */
    const wchar_t* title; /* a custom category's; "" for the others; null as the links' texts */
    size_t first_link;    /* its links: `link_count` of the plan's links from this index on */
    size_t link_count;
} jumptask_planned_category;

#define JUMPTASK_PLAN_VERSION 1u

/* What publishing a list would hand the shell (JumpListPlan): its categories in the order the shell
 * gets them (the described categories, then the Tasks when there are any) and their links, in one array
 * in the same order. The caller gives the room, as for a publication: the DLL writes as many categories
 * and links as fit, never past a capacity, and gives the whole counts. The texts go into `texts` one
 * after another, each with its 0, only when they all fit; `text_length` gets the code units they take
 * whatever the room, and when they do not fit every text field written is null. The plan is whole when
 * every count is within its capacity: otherwise ask again with that room. */
typedef struct jumptask_plan {
    uint32_t version;                      /* JUMPTASK_PLAN_VERSION */
    jumptask_planned_category* categories; /* optional: room for `category_capacity` */
    size_t category_capacity;
    size_t category_count;
    jumptask_planned_link* links; /* optional: room for `link_capacity` */
    size_t link_capacity;
    size_t link_count;
    wchar_t* texts; /* optional: room for `text_capacity` code units */
    size_t text_capacity;
    size_t text_length;
} jumptask_plan;

#define JUMPTASK_PLAN_INIT                                                                                             \
    { JUMPTASK_PLAN_VERSION, NULL, 0, 0, NULL, 0, 0, NULL, 0, 0 }

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_plan_init(jumptask_plan* record, uint32_t version);

/* The dry run (PlanJumpList): every check jumptask_publish_list makes before it touches the list, and
 * the links it would make, as plain data; no shell object is touched. `window` is the relay form's
 * target, as for publishing (ignored in the application form). JUMPTASK_OK with the plan; JUMPTASK_FAILED
 * when a check refuses the list, with the step, category and item publishing would give (the plan's
 * counts 0); JUMPTASK_INVALID_ARGUMENT for an unknown form, flags or known category. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_plan_list(
    const jumptask_list* list, uint32_t form, void* window, jumptask_plan* plan, jumptask_error* error /* optional */);

/* ---- The receiver ------------------------------------------------------------------------------- */

/* One receiver object (JumpTaskReceiver, <jumptask/receiver.h>), which hands what arrives to the
 * application the way it chooses in its options (`delivery`):
 * - JUMPTASK_DELIVERY_CALLBACK: callbacks on the thread that made the receiver, which must run a
 *   message loop (its own, a framework's, or jumptask_run_message_loop) and destroy it; one item at a
 *   time, in arrival order, from that loop. Every call of this receiver is for that thread.
 * - JUMPTASK_DELIVERY_QUEUE: the items wait in the receiver's queue, and any one thread takes them
 *   (jumptask_receiver_wait, _take, _event); the thread that made it need run no message loop. Every
 *   call may come from any thread, also during a wait (closing wakes it: it gives the items left, then
 *   JUMPTASK_CLOSED), but jumptask_receiver_destroy, once no other call of this receiver runs.
 * Nothing else differs: the same items (tasks, second starts, publication notices), at most 4096 waiting
 * at once and 64 second starts among them (past them the relays and starts are declined), the same
 * close, status and stall: an item not taken within 5 seconds shows in the status
 * (JUMPTASK_STEP_APPLICATION_STALLED by callback, JUMPTASK_STEP_QUEUE_STALLED by queue) and to
 * jumptask-explain. The records of this section are at version 1. */

/* What the application does with a task, by callback: on the thread that made the receiver, from its
 * message loop, one item at a time, in arrival order. Every parameter is pointer-sized (Go's callbacks
 * take nothing else on x86), in the C++ callback's order; the return value is ignored. */
typedef uintptr_t(JUMPTASK_CALL* jumptask_task_callback)(uintptr_t task_number, uintptr_t context);

typedef struct jumptask_receiver jumptask_receiver;

/* An item of a published list that the user removed (RemovedItem). */
typedef struct jumptask_removed_item {
    jumptask_item_place place; /* in the list that was published */
    uint32_t task_number;
    const wchar_t* file_path; /* a file item's path; null for a link */
} jumptask_removed_item;

#define JUMPTASK_PUBLICATION_NOTICE_VERSION 1u

/* One publication of the receiver's list (Publication), as its notice gives it: the DLL's, with all it
 * points to, read during the callback only, or until the next take of the receiver that gave it. */
typedef struct jumptask_publication_notice {
    uint32_t version;            /* the DLL's JUMPTASK_PUBLICATION_NOTICE_VERSION */
    uint32_t form;               /* JUMPTASK_FORM_* */
    const jumptask_error* error; /* its result (JUMPTASK_OK or JUMPTASK_FAILED) and failure */
    uint32_t slots;
    const jumptask_item_place* removed; /* every item of this list the user removed */
    size_t removed_count;
    const jumptask_left_out* left_out;
    size_t left_out_count;
    const jumptask_removed_item* removed_since_last; /* those no publication reported before */
    size_t removed_since_last_count;
} jumptask_publication_notice;

/* The notice of each publication but the one at closing, by callback: as a task's callback runs, in
 * order with the tasks. `notice` is a const jumptask_publication_notice*; the return value is ignored. */
typedef uintptr_t(JUMPTASK_CALL* jumptask_publication_callback)(uintptr_t notice, uintptr_t context);

/* What a receiver hands the application: JUMPTASK_RECEIVED_TASK, _SECOND_START, _PUBLICATION. */
#define JUMPTASK_RECEIVED_CONSTANT(name, NAME, value, text) JUMPTASK_RECEIVED_##NAME = (value),
enum { JUMPTASK_RECEIVED_KINDS(JUMPTASK_RECEIVED_CONSTANT) };
#undef JUMPTASK_RECEIVED_CONSTANT

/* How the application takes what arrives: JUMPTASK_DELIVERY_CALLBACK, JUMPTASK_DELIVERY_QUEUE. */
#define JUMPTASK_DELIVERY_CONSTANT(name, NAME, value, text) JUMPTASK_DELIVERY_##NAME = (value),
enum { JUMPTASK_DELIVERIES(JUMPTASK_DELIVERY_CONSTANT) };
#undef JUMPTASK_DELIVERY_CONSTANT

#define JUMPTASK_SECOND_START_VERSION 1u

/* Another start of the application, handed over by jumptask_hand_over_startup (SecondStart,
 * <jumptask/receiver.h>): its arguments as CommandLineToArgvW split them (argument 0 the program), its
 * working directory, its bytes, its process. The DLL's: valid while the callback runs, or until the
 * next take of the receiver that gave it. */
typedef struct jumptask_second_start {
    uint32_t version; /* the DLL's JUMPTASK_SECOND_START_VERSION */
    const wchar_t* const* arguments;
    size_t argument_count;
    const wchar_t* working_directory;
    const void* data; /* null when data_size is 0 */
    size_t data_size;
    uint32_t process;
} jumptask_second_start;

/* What the application does with another start, by callback, as a task's callback runs: `start` is a
 * `const jumptask_second_start*`. Nonzero takes the start over; 0 declines it, and the new process
 * then runs as an instance of its own. */
typedef uintptr_t(JUMPTASK_CALL* jumptask_second_start_callback)(uintptr_t start, uintptr_t context);

/* jumptask_receiver_options.queued, for JUMPTASK_DELIVERY_QUEUE: what the queue holds besides tasks.
 * Without JUMPTASK_QUEUE_SECOND_STARTS every second start is declined and runs as an instance of its own
 * (a program that reads no second starts loses none); with it, each is taken over as a take hands it out,
 * and declined while the queue is full or closing. Without JUMPTASK_QUEUE_PUBLICATIONS no notice is
 * queued. */
#define JUMPTASK_QUEUE_SECOND_STARTS 0x1u
#define JUMPTASK_QUEUE_PUBLICATIONS 0x2u

#define JUMPTASK_RECEIVER_OPTIONS_VERSION 1u

typedef struct jumptask_receiver_options {
    uint32_t version;                 /* JUMPTASK_RECEIVER_OPTIONS_VERSION */
    const wchar_t* app_user_model_id; /* required, at most 128 characters */
    const jumptask_list* list;        /* optional: copied whole; none: nothing is published */
    uint32_t delivery;                /* required: JUMPTASK_DELIVERY_* */
    /* JUMPTASK_DELIVERY_CALLBACK: what runs for each task (required), each publication's notice
     * (optional) and each second start (optional; none: each is declined and runs as an instance of
     * its own), with `context`. JUMPTASK_DELIVERY_QUEUE: all null. */
    jumptask_task_callback task_callback;
    jumptask_publication_callback publication_callback;
    jumptask_second_start_callback second_start_callback;
    uintptr_t context;               /* handed to the callbacks; never dereferenced */
    uint32_t queued;                 /* JUMPTASK_DELIVERY_QUEUE: JUMPTASK_QUEUE_*; otherwise 0 */
    uint32_t hand_over_milliseconds; /* how long closing waits for another instance; 0: 5000 */
} jumptask_receiver_options;

#define JUMPTASK_RECEIVER_OPTIONS_INIT                                                                                 \
    { JUMPTASK_RECEIVER_OPTIONS_VERSION, NULL, NULL, 0, NULL, NULL, NULL, 0, 0, 0 }

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_options_init(jumptask_receiver_options* record,
                                                                          uint32_t version);

/* Makes the receiver (above). JUMPTASK_INVALID_ARGUMENT for a delivery that is none of the two, a
 * callback receiver without a task callback, a queue receiver with a callback, or `queued` flags that
 * the delivery does not take. On failure JUMPTASK_FAILED (the error record names the step: a refused
 * list's own step, category and item), and `*receiver` null. One receiver per process. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_create(const jumptask_receiver_options* options,
                                                                    jumptask_receiver** receiver,
                                                                    jumptask_error* error /* optional */);

/* The window the list's relay items name; null for a null receiver. */
JUMPTASK_API void* JUMPTASK_CALL jumptask_receiver_window(const jumptask_receiver* receiver);

#define JUMPTASK_STATUS_VERSION 1u

/* How the receiver is doing, besides what its result says (ReceiverStatus). */
typedef struct jumptask_status {
    uint32_t version; /* JUMPTASK_STATUS_VERSION */
    /* optional: an error record the DLL writes the list's last publication into, whole: JUMPTASK_OK,
     * or what failed */
    jumptask_error* publication;
    uint32_t waiting_tasks; /* taken, not yet handed to the application (second starts and notices too) */
    uint32_t oldest_wait_milliseconds;
} jumptask_status;

#define JUMPTASK_STATUS_INIT                                                                                           \
    { JUMPTASK_STATUS_VERSION, NULL, 0, 0 }

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_status_init(jumptask_status* record, uint32_t version);

/* JUMPTASK_OK while the receiver receives, hands each item on in time and its list is up; otherwise
 * JUMPTASK_FAILED and why in the error record, the first that holds of: a lost window
 * (JUMPTASK_STEP_WINDOW_LOST), an application that takes nothing (JUMPTASK_STEP_APPLICATION_STALLED by
 * callback, JUMPTASK_STEP_QUEUE_STALLED by queue), the last publication's failure (a relay that is not
 * there: JUMPTASK_STEP_CHECK_RELAY_PATH). `status` (optional) gets the waiting items, and the last
 * publication in the error record its `publication` points to (when it points to one). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_status(const jumptask_receiver* receiver,
                                                                    jumptask_status* status /* optional */,
                                                                    jumptask_error* error /* optional */);

/* The receiver's last publication of the relay form: its result (JUMPTASK_OK when it was published or
 * none was made, JUMPTASK_FAILED with its failure in the error record), and the publication record. */
JUMPTASK_API jumptask_result JUMPTASK_CALL
jumptask_receiver_last_publication(const jumptask_receiver* receiver,
                                   jumptask_publication* publication /* optional */,
                                   jumptask_error* error /* optional */);

/* Gives the receiver a new list (JumpTaskReceiver::Update), checked and copied whole as at creation,
 * and returns at once: the receiver's publishing thread publishes it, and closing publishes it in the
 * application form. JUMPTASK_FAILED: the list's refusal (its step, category and item), the wrong
 * thread (JUMPTASK_STEP_WRONG_THREAD, by callback), a receiver that is closing
 * (JUMPTASK_STEP_CHECK_OPTIONS). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_update(jumptask_receiver* receiver,
                                                                    const jumptask_list* list,
                                                                    jumptask_error* error /* optional */);

/* Waits up to `milliseconds` (0: 10000) until no publication waits or runs, running no callback:
 * JUMPTASK_OK when so, JUMPTASK_FAILED (JUMPTASK_STEP_WAIT_FOR_PUBLICATION, ERROR_TIMEOUT) when not. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_wait_for_publications(
    const jumptask_receiver* receiver, uint32_t milliseconds, jumptask_error* error /* optional */);

/* What closing did with the list: JUMPTASK_HAND_OVER_NOT_CLOSED, _TO_ANOTHER_INSTANCE, _APPLICATION_FORM,
 * _NOTHING_TO_PUBLISH, _APPLICATION_FORM_FAILED. */
#define JUMPTASK_HAND_OVER_CONSTANT(name, NAME, value, text) JUMPTASK_HAND_OVER_##NAME = (value),
enum { JUMPTASK_HAND_OVERS(JUMPTASK_HAND_OVER_CONSTANT) };
#undef JUMPTASK_HAND_OVER_CONSTANT

#define JUMPTASK_CLOSE_RESULT_VERSION 1u

typedef struct jumptask_close_result {
    uint32_t version;                  /* JUMPTASK_CLOSE_RESULT_VERSION */
    uint32_t hand_over;                /* JUMPTASK_HAND_OVER_* */
    uint32_t other_process;            /* the instance that took the list */
    jumptask_publication* publication; /* optional: the application form's publication */
} jumptask_close_result;

#define JUMPTASK_CLOSE_RESULT_INIT                                                                                     \
    { JUMPTASK_CLOSE_RESULT_VERSION, 0, 0, NULL }

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_close_result_init(jumptask_close_result* record, uint32_t version);

/* Hands the list to another running instance, or publishes the application form, and stops receiving;
 * by callback, runs the items taken before (by queue, the takes give them). The result is that of the
 * application form's publication (JUMPTASK_OK when none was needed, JUMPTASK_FAILED with
 * JUMPTASK_HAND_OVER_APPLICATION_FORM_FAILED when it failed); the record says what was done. Closing
 * again gives the same. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_close(jumptask_receiver* receiver,
                                                                   jumptask_close_result* closed /* optional */,
                                                                   jumptask_error* error /* optional */);

/* Closes the receiver if it is open, and frees it. By callback, on the thread that made it, also from
 * inside its callback: the items it took and has not handed on yet still run, after that callback
 * returns, with the same callbacks and context (and a few bytes of it stay until the process ends). By
 * queue, from any thread once no other call of it runs: what nobody took is dropped (a second start
 * then runs by itself). A null receiver is nothing to do. */
JUMPTASK_API void JUMPTASK_CALL jumptask_receiver_destroy(jumptask_receiver* receiver);

/* jumptask_receiver_wait's time-out that never ends (INFINITE): until an item comes or the receiver
 * closes, as 0. */
#define JUMPTASK_INFINITE 0xFFFFFFFFu

#define JUMPTASK_RECEIVED_VERSION 1u

/* An item a queue receiver gives: its kind (JUMPTASK_RECEIVED_*) and that kind's field. */
typedef struct jumptask_received {
    uint32_t version;     /* JUMPTASK_RECEIVED_VERSION */
    uint32_t kind;        /* JUMPTASK_RECEIVED_* */
    uint32_t task_number; /* JUMPTASK_RECEIVED_TASK: what the relay delivered; otherwise 0 */
    /* JUMPTASK_RECEIVED_SECOND_START: the start, its arguments, directory and bytes, taken over (its
     * process ends as handed over, and may have ended already); otherwise null. */
    const jumptask_second_start* second_start;
    /* JUMPTASK_RECEIVED_PUBLICATION: the publication's notice; otherwise null. */
    const jumptask_publication_notice* publication;
} jumptask_received;
/* What second_start and publication point to is the DLL's, valid until the next wait or take of this
 * receiver or its destroy (a close leaves it). */

#define JUMPTASK_RECEIVED_INIT                                                                                         \
    { JUMPTASK_RECEIVED_VERSION, 0, 0, NULL, NULL }

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_received_init(jumptask_received* record, uint32_t version);

/* The oldest item not yet taken, in arrival order, into `received`: JUMPTASK_OK; waiting up to
 * `timeout_milliseconds` for one (0 or JUMPTASK_INFINITE: until one comes or the receiver closes),
 * JUMPTASK_NONE_WAITING when none came in that time; JUMPTASK_CLOSED once the receiver is closed and
 * every item was taken. A callback receiver gives JUMPTASK_INVALID_ARGUMENT: its items go to its
 * callbacks. `received` is written only for JUMPTASK_OK. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_wait(jumptask_receiver* receiver,
                                                                  uint32_t timeout_milliseconds,
                                                                  jumptask_received* received,
                                                                  jumptask_error* error /* optional */);

/* The same without waiting: JUMPTASK_OK, JUMPTASK_NONE_WAITING or JUMPTASK_CLOSED. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_receiver_take(jumptask_receiver* receiver,
                                                                  jumptask_received* received,
                                                                  jumptask_error* error /* optional */);

/* A manual-reset event (a HANDLE) signalled while an item waits to be taken, and from the close on
 * (take then gives the items left, then JUMPTASK_CLOSED), reset otherwise: for a program that waits
 * on several handles. The receiver owns it (never close it); it goes with jumptask_receiver_destroy.
 * Null for a callback receiver or a null receiver. */
JUMPTASK_API void* JUMPTASK_CALL jumptask_receiver_event(const jumptask_receiver* receiver);

/* Runs a message loop on the calling thread until jumptask_stop_message_loop: for programs that have
 * none (a Go program must also lock the goroutine to its OS thread). Gives the exit code. It dispatches
 * what the thread's windows get, and nothing posted to the thread itself nor a WM_TIMER naming a
 * procedure (which another program may post): a program that sets timer procedures runs its own loop. */
JUMPTASK_API int32_t JUMPTASK_CALL jumptask_run_message_loop(void);

/* Stops the message loop of the thread `thread_id` (0: the calling thread's, as from a callback) with
 * `exit_code`. JUMPTASK_FAILED when the thread has no message queue. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_stop_message_loop(uint32_t thread_id,
                                                                      int32_t exit_code,
                                                                      jumptask_error* error /* optional */);

/* ---- A start of the application ----------------------------------------------------------------- */

/* JUMPTASK_STARTUP_TASK_NONE, _GIVEN, _MALFORMED; the faults JUMPTASK_STARTUP_TASK_FAULT_NONE,
 * _SEVERAL_TASKS, _NOT_A_NUMBER, _OUT_OF_RANGE, _VALUE_FORM; the actions JUMPTASK_STARTUP_RUN,
 * _RUN_TASK, _HANDED_OVER (a running instance took the task: end this process), _MALFORMED_TASK. */
#define JUMPTASK_STARTUP_TASK_CONSTANT(name, NAME, value, text) JUMPTASK_STARTUP_TASK_##NAME = (value),
enum { JUMPTASK_STARTUP_TASK_KINDS(JUMPTASK_STARTUP_TASK_CONSTANT) };
#undef JUMPTASK_STARTUP_TASK_CONSTANT
#define JUMPTASK_STARTUP_FAULT_CONSTANT(name, NAME, value, text) JUMPTASK_STARTUP_TASK_FAULT_##NAME = (value),
enum { JUMPTASK_STARTUP_TASK_FAULTS(JUMPTASK_STARTUP_FAULT_CONSTANT) };
#undef JUMPTASK_STARTUP_FAULT_CONSTANT
#define JUMPTASK_STARTUP_ACTION_CONSTANT(name, NAME, value, text) JUMPTASK_STARTUP_##NAME = (value),
enum { JUMPTASK_STARTUP_ACTIONS(JUMPTASK_STARTUP_ACTION_CONSTANT) };
#undef JUMPTASK_STARTUP_ACTION_CONSTANT
/* How a start's command line fared (SecondStartOutcome): JUMPTASK_SECOND_START_NOT_TRIED, _HANDED_OVER
 * (end this process), _NONE_RUNNING, _CLOSING, _DECLINED, _NOT_ANSWERING. */
#define JUMPTASK_SECOND_START_CONSTANT(name, NAME, value, text) JUMPTASK_SECOND_START_##NAME = (value),
enum { JUMPTASK_SECOND_STARTS(JUMPTASK_SECOND_START_CONSTANT) };
#undef JUMPTASK_SECOND_START_CONSTANT

/* The task of `command_line` (optional: the process's own) in the application form's "--jump-task=N":
 * `kind` a JUMPTASK_STARTUP_TASK_*, `task_number` (optional) the task for _GIVEN, `fault` (optional)
 * what is wrong for _MALFORMED. JUMPTASK_FAILED when the command line cannot be split. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_read_startup_task(const wchar_t* command_line /* optional */,
                                                                      uint32_t* kind,
                                                                      uint32_t* task_number /* optional */,
                                                                      uint32_t* fault /* optional */,
                                                                      jumptask_error* error /* optional */);

typedef struct jumptask_instance jumptask_instance; /* this instance's mark */

#define JUMPTASK_STARTUP_VERSION 1u

typedef struct jumptask_startup {
    uint32_t version; /* JUMPTASK_STARTUP_VERSION */
    uint32_t action;  /* JUMPTASK_STARTUP_* */
    uint32_t task_number;
    uint32_t fault; /* JUMPTASK_STARTUP_TASK_FAULT_*, for _MALFORMED_TASK */
    uint32_t other_instance_running;
    uint32_t other_process;
    jumptask_instance* mark;       /* keep it for the life of the process; free it with jumptask_instance_release */
    uint32_t second_start_outcome; /* JUMPTASK_SECOND_START_*, for jumptask_hand_over_startup */
} jumptask_startup;

#define JUMPTASK_STARTUP_INIT                                                                                          \
    { JUMPTASK_STARTUP_VERSION, 0, 0, 0, 0, 0, NULL, 0 }

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_startup_init(jumptask_startup* record, uint32_t version);

/* The one call at the very start of the application (HandOverStartupTask): reads the task of
 * `command_line` (optional), marks this instance, and hands the task to a running instance of the same
 * executable, waiting up to `wait_milliseconds` (0: 10000) for one that is still starting. The result
 * is JUMPTASK_OK whatever the action, or JUMPTASK_FAILED (and no mark) only when nothing could be
 * decided; `startup->action` says what to do. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_hand_over_startup_task(const wchar_t* app_user_model_id,
                                                                           const wchar_t* command_line /* optional */,
                                                                           uint32_t wait_milliseconds,
                                                                           jumptask_startup* startup,
                                                                           jumptask_error* error /* optional */);

#define JUMPTASK_STARTUP_OPTIONS_VERSION 1u

/* What jumptask_hand_over_startup hands over besides the command line, and how long it waits. */
typedef struct jumptask_startup_options {
    uint32_t version;                 /* JUMPTASK_STARTUP_OPTIONS_VERSION */
    const wchar_t* command_line;      /* optional: the process's own */
    const wchar_t* working_directory; /* optional: the process's current directory */
    const void* data;                 /* optional: bytes of the application's own */
    size_t data_size;                 /* at most 65536 */
    uint32_t wait_milliseconds;       /* 0: 10000 */
} jumptask_startup_options;

#define JUMPTASK_STARTUP_OPTIONS_INIT                                                                                  \
    { JUMPTASK_STARTUP_OPTIONS_VERSION, NULL, NULL, NULL, 0, 0 }

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_startup_options_init(jumptask_startup_options* record,
                                                                         uint32_t version);

/* The one call at the very start of a single-instance application (HandOverStartup,
 * <jumptask/startup.h>): a start with a task does what jumptask_hand_over_startup_task does; any other
 * hands the running instance its whole command line, working directory and data, and
 * `startup->action` is JUMPTASK_STARTUP_HANDED_OVER (end this process) or JUMPTASK_STARTUP_RUN, with
 * `startup->second_start_outcome` saying why. JUMPTASK_OK whatever the action, and whatever went wrong
 * on the way (the error record names it, as HandOverStartup's failure: an instance still starting that
 * had no receiver in time, the mark; the action still says what to do); JUMPTASK_INVALID_ARGUMENT for
 * data over 65536 bytes or null with a size. */
JUMPTASK_API jumptask_result JUMPTASK_CALL
jumptask_hand_over_startup(const wchar_t* app_user_model_id,
                           const jumptask_startup_options* options /* optional */,
                           jumptask_startup* startup,
                           jumptask_error* error /* optional */);

/* Gives up this instance's mark. A null mark is nothing to do. */
JUMPTASK_API void JUMPTASK_CALL jumptask_instance_release(jumptask_instance* mark);

/* ---- The start of a single-instance application ------------------------------------------------- */

/* The whole start of a single-instance application in one call (Application, <jumptask/application.h>),
 * first thing in the program, before any window: jumptask_hand_over_startup with `startup_options`
 * (optional, as there), then, unless the running instance took the start over, the process's
 * AppUserModelID, the receiver of `receiver_options` (as jumptask_receiver_create makes it, delivering
 * as its `delivery` says: by callback, the calling thread must then run a message loop), and the task
 * of a click made while the application was closed handed to that receiver, so that it reaches the task
 * callback (or the queue) first, from the loop, never inside this call.
 * - JUMPTASK_HANDED_OVER: the running instance has the start; end this process. `*receiver` is null.
 * - JUMPTASK_OK: this process is the instance; `*receiver` receives, and holds the instance mark until
 *   jumptask_receiver_destroy (which closes the receiver, then gives the mark up).
 * - JUMPTASK_FAILED (or JUMPTASK_OUT_OF_MEMORY): something could not be set up, the first thing that
 *   went wrong in the error record (the start's own failure, JUMPTASK_STEP_SET_PROCESS_APP_ID, the
 *   receiver's, JUMPTASK_STEP_QUEUE_STARTUP_TASK); the application runs all the same, and `*receiver`
 *   is its receiver (a list the receiver refused leaves it receiving without the list; its status says
 *   whether it receives). `*receiver` is null only when there was no memory for it.
 * - The refusals of jumptask_receiver_create and jumptask_hand_over_startup, with nothing done.
 * `startup` (optional) gets how the start went, its `mark` null: the receiver holds it. */
JUMPTASK_API jumptask_result JUMPTASK_CALL
jumptask_start_application(const jumptask_receiver_options* receiver_options,
                           const jumptask_startup_options* startup_options /* optional */,
                           jumptask_startup* startup /* optional */,
                           jumptask_receiver** receiver,
                           jumptask_error* error /* optional */);

/* ---- Files: the shell's Recent, file types ------------------------------------------------------- */

/* Records the existing file `path` as opened by the application `app_user_model_id` (optional: the
 * process's own), for its Recent category and the user's Recent Items (AddToRecent,
 * <jumptask/recent.h>): JUMPTASK_FAILED at JUMPTASK_STEP_CHECK_FILE for a path that names no file,
 * JUMPTASK_NULL_POINTER for a null one. The shell itself says nothing of what it kept. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_add_to_recent(const wchar_t* path,
                                                                  const wchar_t* app_user_model_id /* optional */,
                                                                  jumptask_error* error /* optional */);

/* Removes the entries of the application `app_user_model_id` (optional: the process's own) from its
 * Recent and Frequent categories, and nothing of the user's other Recent Items (ClearRecent). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_clear_recent(const wchar_t* app_user_model_id /* optional */,
                                                                 jumptask_error* error /* optional */);

/* jumptask_file_type.flags */
#define JUMPTASK_FILE_TYPE_TAKE_OVER 0x1u      /* take the extension over when another ProgID holds it */
#define JUMPTASK_FILE_TYPE_THROUGH_OPENER 0x2u /* open its files through jumptask-opener.exe (throughOpener) */

#define JUMPTASK_FILE_TYPE_VERSION 1u

/* A file type for the current user (FileTypeRegistration, <jumptask/file_types.h>, for each field and
 * what is written under HKEY_CURRENT_USER\Software\Classes). */
typedef struct jumptask_file_type {
    uint32_t version;                 /* JUMPTASK_FILE_TYPE_VERSION */
    const wchar_t* extension;         /* ".proj" */
    const wchar_t* prog_id;           /* "Vendor.App.proj" */
    const wchar_t* type_name;         /* "Example project" */
    const wchar_t* app_user_model_id; /* optional: the ID the application runs with */
    const wchar_t* application_path;  /* optional: default the process's executable */
    uint32_t flags;                   /* JUMPTASK_FILE_TYPE_* */
    const wchar_t* opener_path;       /* optional: default jumptask-opener.exe beside the application */
} jumptask_file_type;

#define JUMPTASK_FILE_TYPE_INIT                                                                                        \
    { JUMPTASK_FILE_TYPE_VERSION, NULL, NULL, NULL, NULL, NULL, 0, NULL }

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_file_type_init(jumptask_file_type* record, uint32_t version);

/* Registers `file_type` (RegisterFileType): what is already as it should be is left alone, and
 * `changed` (optional) gets the number of values written, 0 on a second run. An extension another
 * ProgID holds gives JUMPTASK_FAILED at JUMPTASK_STEP_FOREIGN_FILE_TYPE and nothing written, unless
 * JUMPTASK_FILE_TYPE_TAKE_OVER; a bad field JUMPTASK_FAILED at JUMPTASK_STEP_CHECK_REGISTRATION. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_register_file_type(const jumptask_file_type* file_type,
                                                                       size_t* changed /* optional */,
                                                                       jumptask_error* error /* optional */);

/* Removes exactly what registering `file_type` writes (UnregisterFileType); `changed` (optional) gets
 * the number of values removed. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_unregister_file_type(const jumptask_file_type* file_type,
                                                                         size_t* changed /* optional */,
                                                                         jumptask_error* error /* optional */);

/* What a file type's registration lacks for an application, the first piece missing in the order the
 * shell needs them (FileTypeFinding, <jumptask/file_types.h>): JUMPTASK_FILE_TYPE_FINDING_NO_PROG_ID,
 * _NO_APP_USER_MODEL_ID, _OTHER_APP_USER_MODEL_ID, _NO_OPEN_COMMAND; through the opener
 * _OPENER_COMMAND, _OPENER_OTHER_ID, _NO_OPENER, _NO_APPLICATION; _OTHER_PROGRAM, _DROPS_PATH; or
 * _COMPLETE: files of the type can show in the application's Recent, Frequent and file items. */
#define JUMPTASK_FILE_TYPE_FINDING_CONSTANT(name, NAME, value, text) JUMPTASK_FILE_TYPE_FINDING_##NAME = (value),
enum { JUMPTASK_FILE_TYPE_FINDINGS(JUMPTASK_FILE_TYPE_FINDING_CONSTANT) };
#undef JUMPTASK_FILE_TYPE_FINDING_CONSTANT

/* jumptask_file_type_check.found: which pieces the registration holds */
#define JUMPTASK_FOUND_PROG_ID 0x1u           /* the extension names a ProgID (prog_id) */
#define JUMPTASK_FOUND_PROG_ID_KEY 0x2u       /* the ProgID's own key is there */
#define JUMPTASK_FOUND_APP_USER_MODEL_ID 0x4u /* the ProgID has an AppUserModelID value (app_user_model_id) */
#define JUMPTASK_FOUND_OPEN_COMMAND 0x8u      /* the ProgID has a shell\open\command (open_command) */

#define JUMPTASK_FILE_TYPE_CHECK_VERSION 1u

/* What a check of a file type's registration found (FileTypeCheck). Its texts point into `texts`, one
 * after another with their 0s, "" for a piece not found; when they do not all fit in `text_capacity`
 * code units they are all null, and `text_length` (written whatever the room) says what they take. */
typedef struct jumptask_file_type_check {
    uint32_t version;                 /* JUMPTASK_FILE_TYPE_CHECK_VERSION */
    uint32_t finding;                 /* JUMPTASK_FILE_TYPE_FINDING_* */
    uint32_t found;                   /* JUMPTASK_FOUND_* */
    const wchar_t* prog_id;           /* the extension's default value */
    const wchar_t* app_user_model_id; /* the ProgID's AppUserModelID value */
    const wchar_t* open_command;      /* the ProgID's shell\open\command */
    wchar_t* texts;                   /* optional: room for `text_capacity` code units */
    size_t text_capacity;
    size_t text_length;
} jumptask_file_type_check;

#define JUMPTASK_FILE_TYPE_CHECK_INIT                                                                                  \
    { JUMPTASK_FILE_TYPE_CHECK_VERSION, 0, 0, NULL, NULL, NULL, NULL, 0, 0 }

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_file_type_check_init(jumptask_file_type_check* record,
                                                                         uint32_t version);

/* Reads the registration of `extension` (".proj") now, as the shell reads it, each value from the
 * user's classes where they have it and from the machine's otherwise, and says what it lacks for the
 * application `app_user_model_id` whose executable is `application_path` (optional: the open command's
 * program is then not compared) (CheckFileType). Changes nothing. JUMPTASK_FAILED at
 * JUMPTASK_STEP_CHECK_REGISTRATION (E_INVALIDARG) for an extension or an ID jumptask_register_file_type
 * would refuse, at JUMPTASK_STEP_READ_REGISTRY for a registry error other than a key or value that is
 * not there (which is a piece missing). `check` is written only for JUMPTASK_OK. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_check_file_type(const wchar_t* extension,
                                                                    const wchar_t* app_user_model_id,
                                                                    const wchar_t* application_path /* optional */,
                                                                    jumptask_file_type_check* check,
                                                                    jumptask_error* error /* optional */);

/* ---- A shell for tests ---------------------------------------------------------------------------
 *
 * The shell double of <jumptask/testing.h> (TestShell: what it does, as the platform documents its
 * shell, is stated there): while one exists, every publication of this process goes to it instead of
 * the shell (jumptask_publish_list, jumptask_delete_list, every receiver's publications), and a test
 * reads back what the shell got. The switch is the object: in place from jumptask_test_shell_create to
 * jumptask_test_shell_destroy, for the whole process, and only one at a time. Any thread may call these,
 * also while a receiver publishes on its own. */

typedef struct jumptask_test_shell jumptask_test_shell;

/* Puts a shell double in place for the process. JUMPTASK_FAILED with JUMPTASK_STEP_PLACE_TEST_SHELL and
 * HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) when another one is (`*shell` null then). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_test_shell_create(jumptask_test_shell** shell,
                                                                      jumptask_error* error /* optional */);

/* Takes the double out of place and frees it; null is nothing to do. */
JUMPTASK_API void JUMPTASK_CALL jumptask_test_shell_destroy(jumptask_test_shell* shell);

/* The user's shell: the slot count BeginList gives (10 until set), and whether the user keeps track of
 * recently opened items (`on` nonzero; on until set). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_test_shell_set_slots(jumptask_test_shell* shell,
                                                                         uint32_t slots,
                                                                         jumptask_error* error /* optional */);
JUMPTASK_API jumptask_result JUMPTASK_CALL
jumptask_test_shell_set_recent_tracking(jumptask_test_shell* shell, uint32_t on, jumptask_error* error /* optional */);

/* The `occurrence`-th time (1: the next) the step `step` (JUMPTASK_STEP_*) is taken from now on, it gives
 * `hresult`, once. JUMPTASK_INVALID_ARGUMENT for a number no step has, an `hresult` that is no failure, or
 * an occurrence of 0. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_test_shell_fail_at(jumptask_test_shell* shell,
                                                                       uint32_t step,
                                                                       int32_t hresult,
                                                                       uint32_t occurrence,
                                                                       jumptask_error* error /* optional */);

/* What a category of a committed list is: JUMPTASK_CATEGORY_KIND_CUSTOM, _RECENT, _FREQUENT, _TASKS. */
#define JUMPTASK_CATEGORY_KIND_CONSTANT(name, NAME, value, text) JUMPTASK_CATEGORY_KIND_##NAME = (value),
enum { JUMPTASK_CATEGORY_KINDS(JUMPTASK_CATEGORY_KIND_CONSTANT) };
#undef JUMPTASK_CATEGORY_KIND_CONSTANT

/* jumptask_committed_item.flags */
#define JUMPTASK_COMMITTED_SEPARATOR 0x1u /* a separator: every text empty */
#define JUMPTASK_COMMITTED_SHOWN 0x2u     /* within the slot count: the user sees it (every task) */

/* An item as the shell got it (CommittedItem): a link's fields, a separator, or a file (file_path, every
 * other text empty). Every text is the DLL's, never null ("" for none). */
typedef struct jumptask_committed_item {
    const wchar_t* title;
    const wchar_t* path;
    const wchar_t* arguments;
    const wchar_t* working_directory;
    const wchar_t* description;
    const wchar_t* icon_path;
    int32_t icon_index;
    uint32_t flags; /* JUMPTASK_COMMITTED_* */
    const wchar_t* file_path;
} jumptask_committed_item;

typedef struct jumptask_committed_category {
    uint32_t kind;        /* JUMPTASK_CATEGORY_KIND_* */
    const wchar_t* title; /* a custom category's; "" for the others */
    const jumptask_committed_item* items;
    size_t item_count;
} jumptask_committed_category;

#define JUMPTASK_COMMITTED_LIST_VERSION 1u

/* The list committed for an AppUserModelID, less what the user removed since: the DLL's, read as it
 * was when jumptask_test_shell_read gave it, until jumptask_committed_list_free. */
typedef struct jumptask_committed_list {
    uint32_t version; /* JUMPTASK_COMMITTED_LIST_VERSION */
    const wchar_t* app_user_model_id;
    const jumptask_committed_category* categories; /* in the order the shell got them */
    size_t category_count;
} jumptask_committed_list;

/* The list committed for `app_user_model_id` (optional: the one committed last) into `*list`.
 * JUMPTASK_FAILED with JUMPTASK_STEP_READ_COMMITTED and HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when none is
 * (`*list` null then). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_test_shell_read(jumptask_test_shell* shell,
                                                                    const wchar_t* app_user_model_id /* optional */,
                                                                    jumptask_committed_list** list,
                                                                    jumptask_error* error /* optional */);

/* Frees what jumptask_test_shell_read gave; null is nothing to do. */
JUMPTASK_API void JUMPTASK_CALL jumptask_committed_list_free(jumptask_committed_list* list);

/* How often the shell was asked for what (ShellActivity). */
typedef struct jumptask_shell_activity {
    uint32_t lists_created;
    uint32_t lists_begun;
    uint32_t lists_committed;
    uint32_t lists_aborted;
    uint32_t lists_deleted;
} jumptask_shell_activity;

JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_test_shell_activity(jumptask_test_shell* shell,
                                                                        jumptask_shell_activity* activity,
                                                                        jumptask_error* error /* optional */);

/* The user removes the shown item `item` of the custom category `category` of the list committed for
 * `app_user_model_id` (optional: the one committed last). JUMPTASK_FAILED with
 * JUMPTASK_STEP_FIND_COMMITTED_ITEM: HRESULT_FROM_WIN32(ERROR_NOT_FOUND) for no such item, or one not
 * shown; E_INVALIDARG for a task. */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_test_shell_remove(jumptask_test_shell* shell,
                                                                      const wchar_t* app_user_model_id /* optional */,
                                                                      size_t category,
                                                                      size_t item,
                                                                      jumptask_error* error /* optional */);

/* The user clicks a shown item: its command line starts as the shell starts it, and the call waits up
 * to `wait_milliseconds` (0: 10000; JUMPTASK_INFINITE) for that process to end. `process` (optional)
 * gets its id, `exit_code` (optional) its exit code. JUMPTASK_FAILED with JUMPTASK_STEP_FIND_COMMITTED_ITEM
 * (as for remove; E_INVALIDARG for a separator), JUMPTASK_STEP_START_CLICKED (the platform's error;
 * ERROR_NO_ASSOCIATION for a file whose registration is gone), JUMPTASK_STEP_WAIT_FOR_CLICKED
 * (ERROR_TIMEOUT: it still runs, and `process` names it). */
JUMPTASK_API jumptask_result JUMPTASK_CALL jumptask_test_shell_click(jumptask_test_shell* shell,
                                                                     const wchar_t* app_user_model_id /* optional */,
                                                                     size_t category,
                                                                     size_t item,
                                                                     uint32_t wait_milliseconds,
                                                                     uint32_t* process /* optional */,
                                                                     uint32_t* exit_code /* optional */,
                                                                     jumptask_error* error /* optional */);

/* ---- Record layouts ----------------------------------------------------------------------------- */

/* Every record's size and its fields' offsets in bytes, on x86 and on x64, for bindings that lay the
 * records out themselves: RECORD(record, size x86, size x64) and FIELD(record, field, offset x86,
 * offset x64). The DLL's build checks every row against the compiler's own layout, on both. */
#define JUMPTASK_LAYOUTS(RECORD, FIELD)                                                                                \
    RECORD(jumptask_error, 548, 560)                                                                                   \
    FIELD(jumptask_error, version, 0, 0)                                                                               \
    FIELD(jumptask_error, result, 4, 4)                                                                                \
    FIELD(jumptask_error, step, 8, 8)                                                                                  \
    FIELD(jumptask_error, hresult, 12, 12)                                                                             \
    FIELD(jumptask_error, category, 16, 16)                                                                            \
    FIELD(jumptask_error, item, 20, 24)                                                                                \
    FIELD(jumptask_error, path_length, 24, 32)                                                                         \
    FIELD(jumptask_error, path, 28, 40)                                                                                \
    RECORD(jumptask_item, 36, 64)                                                                                      \
    FIELD(jumptask_item, title, 0, 0)                                                                                  \
    FIELD(jumptask_item, description, 4, 8)                                                                            \
    FIELD(jumptask_item, task_number, 8, 16)                                                                           \
    FIELD(jumptask_item, application_arguments, 12, 24)                                                                \
    FIELD(jumptask_item, working_directory, 16, 32)                                                                    \
    FIELD(jumptask_item, icon_path, 20, 40)                                                                            \
    FIELD(jumptask_item, icon_index, 24, 48)                                                                           \
    FIELD(jumptask_item, flags, 28, 52)                                                                                \
    FIELD(jumptask_item, file_path, 32, 56)                                                                            \
    RECORD(jumptask_category, 16, 32)                                                                                  \
    FIELD(jumptask_category, title, 0, 0)                                                                              \
    FIELD(jumptask_category, items, 4, 8)                                                                              \
    FIELD(jumptask_category, item_count, 8, 16)                                                                        \
    FIELD(jumptask_category, known, 12, 24)                                                                            \
    RECORD(jumptask_list, 32, 64)                                                                                      \
    FIELD(jumptask_list, version, 0, 0)                                                                                \
    FIELD(jumptask_list, tasks, 4, 8)                                                                                  \
    FIELD(jumptask_list, task_count, 8, 16)                                                                            \
    FIELD(jumptask_list, categories, 12, 24)                                                                           \
    FIELD(jumptask_list, category_count, 16, 32)                                                                       \
    FIELD(jumptask_list, app_user_model_id, 20, 40)                                                                    \
    FIELD(jumptask_list, relay_path, 24, 48)                                                                           \
    FIELD(jumptask_list, application_path, 28, 56)                                                                     \
    RECORD(jumptask_item_place, 8, 16)                                                                                 \
    FIELD(jumptask_item_place, category, 0, 0)                                                                         \
    FIELD(jumptask_item_place, item, 4, 8)                                                                             \
    RECORD(jumptask_left_out, 12, 24)                                                                                  \
    FIELD(jumptask_left_out, category, 0, 0)                                                                           \
    FIELD(jumptask_left_out, reason, 4, 8)                                                                             \
    FIELD(jumptask_left_out, item, 8, 16)                                                                              \
    RECORD(jumptask_publication, 32, 56)                                                                               \
    FIELD(jumptask_publication, version, 0, 0)                                                                         \
    FIELD(jumptask_publication, slots, 4, 4)                                                                           \
    FIELD(jumptask_publication, removed, 8, 8)                                                                         \
    FIELD(jumptask_publication, removed_capacity, 12, 16)                                                              \
    FIELD(jumptask_publication, removed_count, 16, 24)                                                                 \
    FIELD(jumptask_publication, left_out, 20, 32)                                                                      \
    FIELD(jumptask_publication, left_out_capacity, 24, 40)                                                             \
    FIELD(jumptask_publication, left_out_count, 28, 48)                                                                \
    RECORD(jumptask_removed_item, 16, 32)                                                                              \
    FIELD(jumptask_removed_item, place, 0, 0)                                                                          \
    FIELD(jumptask_removed_item, task_number, 8, 16)                                                                   \
    FIELD(jumptask_removed_item, file_path, 12, 24)                                                                    \
    RECORD(jumptask_publication_notice, 40, 72)                                                                        \
    FIELD(jumptask_publication_notice, version, 0, 0)                                                                  \
    FIELD(jumptask_publication_notice, form, 4, 4)                                                                     \
    FIELD(jumptask_publication_notice, error, 8, 8)                                                                    \
    FIELD(jumptask_publication_notice, slots, 12, 16)                                                                  \
    FIELD(jumptask_publication_notice, removed, 16, 24)                                                                \
    FIELD(jumptask_publication_notice, removed_count, 20, 32)                                                          \
    FIELD(jumptask_publication_notice, left_out, 24, 40)                                                               \
    FIELD(jumptask_publication_notice, left_out_count, 28, 48)                                                         \
    FIELD(jumptask_publication_notice, removed_since_last, 32, 56)                                                     \
    FIELD(jumptask_publication_notice, removed_since_last_count, 36, 64)                                               \
    RECORD(jumptask_receiver_options, 40, 72)                                                                          \
    FIELD(jumptask_receiver_options, version, 0, 0)                                                                    \
    FIELD(jumptask_receiver_options, app_user_model_id, 4, 8)                                                          \
    FIELD(jumptask_receiver_options, list, 8, 16)                                                                      \
    FIELD(jumptask_receiver_options, delivery, 12, 24)                                                                 \
    FIELD(jumptask_receiver_options, task_callback, 16, 32)                                                            \
    FIELD(jumptask_receiver_options, publication_callback, 20, 40)                                                     \
    FIELD(jumptask_receiver_options, second_start_callback, 24, 48)                                                    \
    FIELD(jumptask_receiver_options, context, 28, 56)                                                                  \
    FIELD(jumptask_receiver_options, queued, 32, 64)                                                                   \
    FIELD(jumptask_receiver_options, hand_over_milliseconds, 36, 68)                                                   \
    RECORD(jumptask_second_start, 28, 56)                                                                              \
    FIELD(jumptask_second_start, version, 0, 0)                                                                        \
    FIELD(jumptask_second_start, arguments, 4, 8)                                                                      \
    FIELD(jumptask_second_start, argument_count, 8, 16)                                                                \
    FIELD(jumptask_second_start, working_directory, 12, 24)                                                            \
    FIELD(jumptask_second_start, data, 16, 32)                                                                         \
    FIELD(jumptask_second_start, data_size, 20, 40)                                                                    \
    FIELD(jumptask_second_start, process, 24, 48)                                                                      \
    RECORD(jumptask_status, 16, 24)                                                                                    \
    FIELD(jumptask_status, version, 0, 0)                                                                              \
    FIELD(jumptask_status, publication, 4, 8)                                                                          \
    FIELD(jumptask_status, waiting_tasks, 8, 16)                                                                       \
    FIELD(jumptask_status, oldest_wait_milliseconds, 12, 20)                                                           \
    RECORD(jumptask_close_result, 16, 24)                                                                              \
    FIELD(jumptask_close_result, version, 0, 0)                                                                        \
    FIELD(jumptask_close_result, hand_over, 4, 4)                                                                      \
    FIELD(jumptask_close_result, other_process, 8, 8)                                                                  \
    FIELD(jumptask_close_result, publication, 12, 16)                                                                  \
    RECORD(jumptask_received, 20, 32)                                                                                  \
    FIELD(jumptask_received, version, 0, 0)                                                                            \
    FIELD(jumptask_received, kind, 4, 4)                                                                               \
    FIELD(jumptask_received, task_number, 8, 8)                                                                        \
    FIELD(jumptask_received, second_start, 12, 16)                                                                     \
    FIELD(jumptask_received, publication, 16, 24)                                                                      \
    RECORD(jumptask_startup, 32, 40)                                                                                   \
    FIELD(jumptask_startup, version, 0, 0)                                                                             \
    FIELD(jumptask_startup, action, 4, 4)                                                                              \
    FIELD(jumptask_startup, task_number, 8, 8)                                                                         \
    FIELD(jumptask_startup, fault, 12, 12)                                                                             \
    FIELD(jumptask_startup, other_instance_running, 16, 16)                                                            \
    FIELD(jumptask_startup, other_process, 20, 20)                                                                     \
    FIELD(jumptask_startup, mark, 24, 24)                                                                              \
    FIELD(jumptask_startup, second_start_outcome, 28, 32)                                                              \
    RECORD(jumptask_startup_options, 24, 48)                                                                           \
    FIELD(jumptask_startup_options, version, 0, 0)                                                                     \
    FIELD(jumptask_startup_options, command_line, 4, 8)                                                                \
    FIELD(jumptask_startup_options, working_directory, 8, 16)                                                          \
    FIELD(jumptask_startup_options, data, 12, 24)                                                                      \
    FIELD(jumptask_startup_options, data_size, 16, 32)                                                                 \
    FIELD(jumptask_startup_options, wait_milliseconds, 20, 40)                                                         \
    RECORD(jumptask_file_type, 32, 64)                                                                                 \
    FIELD(jumptask_file_type, version, 0, 0)                                                                           \
    FIELD(jumptask_file_type, extension, 4, 8)                                                                         \
    FIELD(jumptask_file_type, prog_id, 8, 16)                                                                          \
    FIELD(jumptask_file_type, type_name, 12, 24)                                                                       \
    FIELD(jumptask_file_type, app_user_model_id, 16, 32)                                                               \
    FIELD(jumptask_file_type, application_path, 20, 40)                                                                \
    FIELD(jumptask_file_type, flags, 24, 48)                                                                           \
    FIELD(jumptask_file_type, opener_path, 28, 56)                                                                     \
    RECORD(jumptask_planned_link, 44, 80)                                                                              \
    FIELD(jumptask_planned_link, item, 0, 0)                                                                           \
    FIELD(jumptask_planned_link, task_number, 4, 8)                                                                    \
    FIELD(jumptask_planned_link, flags, 8, 12)                                                                         \
    FIELD(jumptask_planned_link, title, 12, 16)                                                                        \
    FIELD(jumptask_planned_link, path, 16, 24)                                                                         \
    FIELD(jumptask_planned_link, arguments, 20, 32)                                                                    \
    FIELD(jumptask_planned_link, working_directory, 24, 40)                                                            \
    FIELD(jumptask_planned_link, description, 28, 48)                                                                  \
    FIELD(jumptask_planned_link, icon_path, 32, 56)                                                                    \
    FIELD(jumptask_planned_link, icon_index, 36, 64)                                                                   \
    FIELD(jumptask_planned_link, file_path, 40, 72)                                                                    \
    RECORD(jumptask_planned_category, 20, 40)                                                                          \
    FIELD(jumptask_planned_category, kind, 0, 0)                                                                       \
    FIELD(jumptask_planned_category, category, 4, 8)                                                                   \
    FIELD(jumptask_planned_category, title, 8, 16)                                                                     \
    FIELD(jumptask_planned_category, first_link, 12, 24)                                                               \
    FIELD(jumptask_planned_category, link_count, 16, 32)                                                               \
    RECORD(jumptask_plan, 40, 80)                                                                                      \
    FIELD(jumptask_plan, version, 0, 0)                                                                                \
    FIELD(jumptask_plan, categories, 4, 8)                                                                             \
    FIELD(jumptask_plan, category_capacity, 8, 16)                                                                     \
    FIELD(jumptask_plan, category_count, 12, 24)                                                                       \
    FIELD(jumptask_plan, links, 16, 32)                                                                                \
    FIELD(jumptask_plan, link_capacity, 20, 40)                                                                        \
    FIELD(jumptask_plan, link_count, 24, 48)                                                                           \
    FIELD(jumptask_plan, texts, 28, 56)                                                                                \
    FIELD(jumptask_plan, text_capacity, 32, 64)                                                                        \
    FIELD(jumptask_plan, text_length, 36, 72)                                                                          \
    RECORD(jumptask_file_type_check, 36, 64)                                                                           \
    FIELD(jumptask_file_type_check, version, 0, 0)                                                                     \
    FIELD(jumptask_file_type_check, finding, 4, 4)                                                                     \
    FIELD(jumptask_file_type_check, found, 8, 8)                                                                       \
    FIELD(jumptask_file_type_check, prog_id, 12, 16)                                                                   \
    FIELD(jumptask_file_type_check, app_user_model_id, 16, 24)                                                         \
    FIELD(jumptask_file_type_check, open_command, 20, 32)                                                              \
    FIELD(jumptask_file_type_check, texts, 24, 40)                                                                     \
    FIELD(jumptask_file_type_check, text_capacity, 28, 48)                                                             \
    FIELD(jumptask_file_type_check, text_length, 32, 56)                                                               \
    RECORD(jumptask_committed_item, 36, 64)                                                                            \
    FIELD(jumptask_committed_item, title, 0, 0)                                                                        \
    FIELD(jumptask_committed_item, path, 4, 8)                                                                         \
    FIELD(jumptask_committed_item, arguments, 8, 16)                                                                   \
    FIELD(jumptask_committed_item, working_directory, 12, 24)                                                          \
    FIELD(jumptask_committed_item, description, 16, 32)                                                                \
    FIELD(jumptask_committed_item, icon_path, 20, 40)                                                                  \
    FIELD(jumptask_committed_item, icon_index, 24, 48)                                                                 \
    FIELD(jumptask_committed_item, flags, 28, 52)                                                                      \
    FIELD(jumptask_committed_item, file_path, 32, 56)                                                                  \
    RECORD(jumptask_committed_category, 16, 32)                                                                        \
    FIELD(jumptask_committed_category, kind, 0, 0)                                                                     \
    FIELD(jumptask_committed_category, title, 4, 8)                                                                    \
    FIELD(jumptask_committed_category, items, 8, 16)                                                                   \
    FIELD(jumptask_committed_category, item_count, 12, 24)                                                             \
    RECORD(jumptask_committed_list, 16, 32)                                                                            \
    FIELD(jumptask_committed_list, version, 0, 0)                                                                      \
    FIELD(jumptask_committed_list, app_user_model_id, 4, 8)                                                            \
    FIELD(jumptask_committed_list, categories, 8, 16)                                                                  \
    FIELD(jumptask_committed_list, category_count, 12, 24)                                                             \
    RECORD(jumptask_shell_activity, 20, 20)                                                                            \
    FIELD(jumptask_shell_activity, lists_created, 0, 0)                                                                \
    FIELD(jumptask_shell_activity, lists_begun, 4, 4)                                                                  \
    FIELD(jumptask_shell_activity, lists_committed, 8, 8)                                                              \
    FIELD(jumptask_shell_activity, lists_aborted, 12, 12)                                                              \
    FIELD(jumptask_shell_activity, lists_deleted, 16, 16)

#ifdef __cplusplus
}
#endif

#endif /* JUMPTASK_JUMPTASK_H */
