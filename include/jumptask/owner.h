#pragma once

// The owning application's half of the relay, in one include:
//   <jumptask/message.h>    the message helpers: the arguments, the relay's message, the message filter
//   <jumptask/jump_list.h>  the whole Jump List: describing it, publishing it, the dry run, deleting it
//   <jumptask/application.h> the whole start of a single-instance application, in one object
//   <jumptask/receiver.h>   the receiver object, the list's life across instances
//   <jumptask/startup.h>    a start of the application: its task handed to the running instance, the mark
//   <jumptask/file_types.h> a file type registered for the user, for Recent, Frequent and file items
//   <jumptask/recent.h>     the shell's Recent for this application: a file added, its entries cleared
//   <jumptask/result.h>     the one failure record every call returns or carries
//   <jumptask/names.h>      every enumeration's names, for a log
//   <jumptask/com.h>        the COM apartment the shell's objects need
//   <jumptask/handles.h>    owned handles: kernel objects, registry keys, windows, COM pointers
// All but the message helpers are Windows only. Every function is noexcept; failure is a value. No
// header defines a macro but <jumptask/enumerations.h>'s tables, and <windows.h> comes in as the
// includer has configured it. <jumptask/testing.h>, the shell double for an application's own tests, is
// included by those tests alone; <jumptask/sys/> holds seams for tests and embedders, not this API.

#include "jumptask/message.h"

#ifdef _WIN32
#include "jumptask/application.h"
#include "jumptask/com.h"
#include "jumptask/file_types.h"
#include "jumptask/handles.h"
#include "jumptask/jump_list.h"
#include "jumptask/names.h"
#include "jumptask/receiver.h"
#include "jumptask/recent.h"
#include "jumptask/result.h"
#include "jumptask/startup.h"
#endif
