/* Every public enumeration of the C++ interface (<jumptask/result.h> and the headers beside it), each
 * written once here as a table, and with it the constants of the C interface (<jumptask/jumptask.h>):
 * the same numbers in both. C99 and C++ alike.
 *
 * A row is X(cppName, C_NAME, value, "text"): the C++ enumerator, the C constant's suffix (the C
 * header prefixes it, JUMPTASK_STEP_SET_APP_ID), the number both interfaces use, and the text the
 * name functions (<jumptask/names.h>, jumptask_*_name) give for a log. The headers expand the tables
 * into their enumerations, and the name functions into their switches, so that a number cannot differ
 * between the two interfaces and no value is without its name; adding a row is all that adding a value
 * takes. This header defines these tables and nothing else.
 *
 * Not here: the numbers the processes exchange (ReceiverQuery, the second start's questions and
 * states), which are the protocol's, with its other facts in <jumptask/protocol.h>; no caller of
 * either interface passes or gets one. */
#ifndef JUMPTASK_ENUMERATIONS_H
#define JUMPTASK_ENUMERATIONS_H

/* The steps an operation can fail at: one numbering for publishing, the receiver, a start and the
 * C interface's own checks. A failure names its step and the step's HRESULT. */
#define JUMPTASK_STEPS(X)                                                                                              \
    X(none, NONE, 0, "none")                                                                                           \
    /* publishing a Jump List, roughly in their order; the checks come before the list is touched */                   \
    X(locateApplication, LOCATE_APPLICATION, 1, "GetModuleFileNameW")                                                  \
    X(checkApplicationPath, CHECK_APPLICATION_PATH, 2, "the application's path")                                       \
    X(checkRelayPath, CHECK_RELAY_PATH, 3, "the relay's path")                                                         \
    X(checkWindow, CHECK_WINDOW, 4, "the list's window")                                                               \
    X(checkCategory, CHECK_CATEGORY, 5, "the category")                                                                \
    X(formatArgument, FORMAT_ARGUMENT, 6, "the item's task number")                                                    \
    X(createList, CREATE_LIST, 7, "CoCreateInstance(CLSID_DestinationList)")                                           \
    X(setAppId, SET_APP_ID, 8, "SetAppID")                                                                             \
    X(beginList, BEGIN_LIST, 9, "BeginList")                                                                           \
    X(readRemoved, READ_REMOVED, 10, "the removed destinations")                                                       \
    X(createCollection, CREATE_COLLECTION, 11, "CoCreateInstance(CLSID_EnumerableObjectCollection)")                   \
    X(createLink, CREATE_LINK, 12, "CoCreateInstance(CLSID_ShellLink)")                                                \
    X(setPath, SET_PATH, 13, "SetPath")                                                                                \
    X(setArguments, SET_ARGUMENTS, 14, "SetArguments")                                                                 \
    X(setWorkingDirectory, SET_WORKING_DIRECTORY, 15, "SetWorkingDirectory")                                           \
    X(setDescription, SET_DESCRIPTION, 16, "SetDescription")                                                           \
    X(setIcon, SET_ICON, 17, "SetIconLocation")                                                                        \
    X(openProperties, OPEN_PROPERTIES, 18, "IPropertyStore")                                                           \
    X(setTitle, SET_TITLE, 19, "SetValue(PKEY_Title)")                                                                 \
    X(setSeparator, SET_SEPARATOR, 20, "SetValue(PKEY_AppUserModel_IsDestListSeparator)")                              \
    X(commitProperties, COMMIT_PROPERTIES, 21, "IPropertyStore::Commit")                                               \
    X(addToCollection, ADD_TO_COLLECTION, 22, "AddObject")                                                             \
    X(appendCategory, APPEND_CATEGORY, 23, "AppendCategory")                                                           \
    X(appendKnownCategory, APPEND_KNOWN_CATEGORY, 24, "AppendKnownCategory")                                           \
    X(addUserTasks, ADD_USER_TASKS, 25, "AddUserTasks")                                                                \
    X(commitList, COMMIT_LIST, 26, "CommitList")                                                                       \
    X(deleteList, DELETE_LIST, 27, "DeleteList")                                                                       \
    X(checkList, CHECK_LIST, 28, "the list's size")                                                                    \
    X(allowMessages, ALLOW_MESSAGES, 29, "ChangeWindowMessageFilterEx")                                                \
    X(checkFile, CHECK_FILE, 30, "the file's path")                                                                    \
    X(fileInTasks, FILE_IN_TASKS, 31, "a file in the Tasks")                                                           \
    X(createShellItem, CREATE_SHELL_ITEM, 32, "SHCreateItemFromParsingName")                                           \
    /* the receiver */                                                                                                 \
    X(checkOptions, CHECK_OPTIONS, 40, "the receiver's options")                                                       \
    X(alreadyInProcess, ALREADY_IN_PROCESS, 41, "a receiver of this process")                                          \
    X(createSessionWindow, CREATE_SESSION_WINDOW, 42, "CreateWindowExW (the session window)")                          \
    X(startThread, START_THREAD, 43, "CreateThread (the receiver's window)")                                           \
    X(wrongThread, WRONG_THREAD, 44, "the thread that made the receiver")                                              \
    X(windowLost, WINDOW_LOST, 45, "the receiver's windows")                                                           \
    X(applicationStalled, APPLICATION_STALLED, 46, "the application's message loop")                                   \
    X(queueStalled, QUEUE_STALLED, 47, "the application's takes from the receiver's queue")                            \
    X(createDeliveryWindow, CREATE_DELIVERY_WINDOW, 48, "CreateWindowExW (the delivery window)")                       \
    X(waitForPublication, WAIT_FOR_PUBLICATION, 49, "the publication in progress")                                     \
    /* a start of the application */                                                                                   \
    X(readCommandLine, READ_COMMAND_LINE, 60, "CommandLineToArgvW")                                                    \
    X(readStartupTask, READ_STARTUP_TASK, 61, "the start's --jump-task")                                               \
    X(handOver, HAND_OVER, 62, "the hand-over to the running instance")                                                \
    X(markInstance, MARK_INSTANCE, 63, "CreateMutexW (the instance mark)")                                             \
    X(setProcessAppId, SET_PROCESS_APP_ID, 64, "SetCurrentProcessExplicitAppUserModelID")                              \
    X(queueStartupTask, QUEUE_STARTUP_TASK, 65, "the start's task handed to the receiver")                             \
    /* the C interface's own checks: what C cannot state in its types */                                               \
    X(checkArguments, CHECK_ARGUMENTS, 80, "the call's arguments")                                                     \
    /* the shell's Recent: adding a file, clearing the application's own entries */                                    \
    X(addToRecent, ADD_TO_RECENT, 90, "SHAddToRecentDocs")                                                             \
    X(createDestinations, CREATE_DESTINATIONS, 91, "CoCreateInstance(CLSID_ApplicationDestinations)")                  \
    X(removeDestinations, REMOVE_DESTINATIONS, 92, "RemoveAllDestinations")                                            \
    X(parsePath, PARSE_PATH, 93, "SHParseDisplayName")                                                                 \
    /* a file type registered for the user */                                                                          \
    X(checkRegistration, CHECK_REGISTRATION, 100, "the file type's registration")                                      \
    X(openClasses, OPEN_CLASSES, 101, "RegOpenKeyExW (the classes key)")                                               \
    X(readRegistry, READ_REGISTRY, 102, "RegQueryValueExW")                                                            \
    X(writeRegistry, WRITE_REGISTRY, 103, "RegCreateKeyExW / RegSetValueExW")                                          \
    X(deleteRegistry, DELETE_REGISTRY, 104, "RegDeleteValueW / RegDeleteKeyW")                                         \
    X(foreignFileType, FOREIGN_FILE_TYPE, 105, "another application's file type")                                      \
    X(checkOpenerPath, CHECK_OPENER_PATH, 106, "the opener's path")                                                    \
    /* the shell for tests (<jumptask/testing.h>) */                                                                   \
    X(placeTestShell, PLACE_TEST_SHELL, 110, "the test shell")                                                         \
    X(readCommitted, READ_COMMITTED, 111, "the committed list")                                                        \
    X(findCommittedItem, FIND_COMMITTED_ITEM, 112, "the committed list's item")                                        \
    X(startClicked, START_CLICKED, 113, "CreateProcessW (the clicked item)")                                           \
    X(waitForClicked, WAIT_FOR_CLICKED, 114, "the clicked item's process")

/* What a Jump List's items start. */
#define JUMPTASK_FORMS(X)                                                                                              \
    X(relay, RELAY, 0, "relay")                   /* the relay, for the list's window: while the window exists */      \
    X(application, APPLICATION, 1, "application") /* the application itself, with the items' arguments */

/* The shell's own categories a list may place: none for a custom category. */
#define JUMPTASK_KNOWN_CATEGORIES(X)                                                                                   \
    X(none, NONE, 0, "custom")                                                                                         \
    X(recent, RECENT, 1, "Recent")                                                                                     \
    X(frequent, FREQUENT, 2, "Frequent")

/* What a category of a list is, as planned and as the shell got it: custom, the shell's Recent or
 * Frequent, or the Tasks. */
#define JUMPTASK_CATEGORY_KINDS(X)                                                                                     \
    X(custom, CUSTOM, 0, "custom")                                                                                     \
    X(recent, RECENT, 1, "Recent")                                                                                     \
    X(frequent, FREQUENT, 2, "Frequent")                                                                               \
    X(tasks, TASKS, 3, "Tasks")

/* Why a category was left out of an otherwise published list. */
#define JUMPTASK_LEFT_OUT_REASONS(X)                                                                                   \
    X(privacySettings, PRIVACY_SETTINGS, 0, "recent items are turned off (E_ACCESSDENIED)")                            \
    X(allItemsRemoved, ALL_ITEMS_REMOVED, 1, "the user removed every item")                                            \
    X(notRegistered, NOT_REGISTERED, 2, "the application is not registered for the file's type (0x80040F03)")

/* What closing a receiver did with the list. */
#define JUMPTASK_HAND_OVERS(X)                                                                                         \
    X(notClosed, NOT_CLOSED, 0, "not closed")                                                                          \
    X(toAnotherInstance, TO_ANOTHER_INSTANCE, 1, "another instance republishes its own list")                          \
    X(applicationForm, APPLICATION_FORM, 2, "the application form was published")                                      \
    X(nothingToPublish, NOTHING_TO_PUBLISH, 3, "nothing to publish")                                                   \
    X(applicationFormFailed, APPLICATION_FORM_FAILED, 4, "the application form could not be published")

/* The task a start carries on its command line. */
#define JUMPTASK_STARTUP_TASK_KINDS(X)                                                                                 \
    X(none, NONE, 0, "no task")                                                                                        \
    X(task, GIVEN, 1, "a task")                                                                                        \
    X(malformed, MALFORMED, 2, "a malformed task")

/* What is wrong with a malformed --jump-task. */
#define JUMPTASK_STARTUP_TASK_FAULTS(X)                                                                                \
    X(none, NONE, 0, "none")                                                                                           \
    X(severalTasks, SEVERAL_TASKS, 1, "several --jump-task arguments")                                                 \
    X(notANumber, NOT_A_NUMBER, 2, "the value is not a number")                                                        \
    X(outOfRange, OUT_OF_RANGE, 3, "the number is out of range (0 to 4294967294)")                                     \
    X(valueForm, VALUE_FORM, 4, "a form of the value it does not take (only --jump-task=N, N in plain decimal)")

/* What a start should do. */
#define JUMPTASK_STARTUP_ACTIONS(X)                                                                                    \
    X(run, RUN, 0, "run")                                                                                              \
    X(runTask, RUN_TASK, 1, "run the task")                                                                            \
    X(handedOver, HANDED_OVER, 2, "handed over: end this process")                                                     \
    X(malformedTask, MALFORMED_TASK, 3, "the task is malformed")

/* How a start's command line fared with the running instance (a start without a task). */
#define JUMPTASK_SECOND_STARTS(X)                                                                                      \
    X(notTried, NOT_TRIED, 0, "not tried (a task start)")                                                              \
    X(handedOver, HANDED_OVER, 1, "handed over: end this process")                                                     \
    X(noneRunning, NONE_RUNNING, 2, "no instance runs")                                                                \
    X(closing, CLOSING, 3, "the running instance is closing")                                                          \
    X(declined, DECLINED, 4, "the running instance refused or declined it")                                            \
    X(notAnswering, NOT_ANSWERING, 5, "the running instance did not answer in time")

/* What the receiver hands the application: a task, another start's command line, a publication's notice. */
#define JUMPTASK_RECEIVED_KINDS(X)                                                                                     \
    X(task, TASK, 0, "a task")                                                                                         \
    X(secondStart, SECOND_START, 1, "a second start")                                                                  \
    X(publication, PUBLICATION, 2, "a publication's notice")

/* How the application takes what the receiver holds; 0 is none of them (the application chooses). */
#define JUMPTASK_DELIVERIES(X)                                                                                         \
    X(callback, CALLBACK, 1, "callbacks on the application's thread, from its message loop")                           \
    X(queue, QUEUE, 2, "a queue that the application takes from")

/* What a file type's registration lacks for an application: the first piece missing, in the order the
 * shell needs them (a ProgID whose key is there, its AppUserModelID, the application's own, an open
 * command; through the opener, a command line the opener reads, asking the application's ID, an opener
 * and an application that are there; one that starts the application, one that passes the file), or
 * complete: its files can show in the application's Recent, Frequent and file items. The findings
 * through the opener came later: they follow complete, and every number keeps its value. */
#define JUMPTASK_FILE_TYPE_FINDINGS(X)                                                                                 \
    X(noProgId, NO_PROG_ID, 0, "no ProgID")                                                                            \
    X(noAppUserModelId, NO_APP_USER_MODEL_ID, 1, "no AppUserModelID")                                                  \
    X(otherAppUserModelId, OTHER_APP_USER_MODEL_ID, 2, "another AppUserModelID")                                       \
    X(noOpenCommand, NO_OPEN_COMMAND, 3, "no open command")                                                            \
    X(otherProgram, OTHER_PROGRAM, 4, "another program")                                                               \
    X(dropsPath, DROPS_PATH, 5, "drops the path")                                                                      \
    X(complete, COMPLETE, 6, "complete")                                                                               \
    X(openerCommand, OPENER_COMMAND, 7, "not the opener's command")                                                    \
    X(openerOtherId, OPENER_OTHER_ID, 8, "the opener asks another AppUserModelID")                                     \
    X(noOpener, NO_OPENER, 9, "no opener")                                                                             \
    X(noApplication, NO_APPLICATION, 10, "no application")

#endif /* JUMPTASK_ENUMERATIONS_H */
