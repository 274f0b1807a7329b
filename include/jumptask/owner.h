#pragma once

// The owning application's half of the relay, in one include:
//   <jumptask/message.h>    the message helpers: the arguments, the relay's message, the message filter
//   <jumptask/jump_list.h>  the whole Jump List: describing it, publishing it, the dry run, deleting it
//   <jumptask/receiver.h>   the receiver object, the list's life across instances, a start's task
//   <jumptask/com.h>        the COM apartment the shell's objects need
// The last three are Windows only. Every function is noexcept; failure is a value. No header defines a
// macro of its own, and <windows.h> comes in as the includer has configured it.

#include "jumptask/message.h"

#ifdef _WIN32
#include "jumptask/com.h"
#include "jumptask/jump_list.h"
#include "jumptask/receiver.h"
#endif
