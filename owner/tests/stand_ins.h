#pragma once

// Recording stand-ins for the shell's destination list and object collection, through the seams of
// ShellServices. Wine's destination list is a stub (every method gives E_NOTIMPL) and Wine has no
// object collection. What an application sees of the shell the tests read from the shell double
// (<jumptask/testing.h>); these are for what no application looks at: the order of the shell's calls,
// the threads they run on, a slow commit, removed links no list of the application published. The
// links themselves are Wine's real shell links,
// read back through IShellLinkW. Wine's shell link takes PKEY_Title but cannot give it back, so the
// title and the separator flag are recorded where the library sets them, through the property-store
// seam. One set of stand-ins per process (the seams are plain function pointers).

#include "jumptask/jump_list.h"
#include "jumptask/sys/receiver.h"
#include "jumptask/sys/shell.h"

#include <objbase.h>
#include <shobjidl.h>

#include <ostream>
#include <string>
#include <vector>

namespace jumptask::testing {

// A failure to inject: the first stand-in call that begins with `call` gives `error` instead of doing
// its work ("BeginList", "AppendCategory Recent projects", "Commit" for a property store, ...).
struct Injected {
    std::string call;
    HRESULT error = S_OK;
};

// A link as the shell got it, read back from the shell link and the property seam; or a file, read
// back from its IShellItem (filePath, and nothing else).
struct RecordedLink {
    std::wstring title;
    bool separator = false;
    std::wstring path;
    std::wstring arguments;
    std::wstring workingDirectory;
    std::wstring description;
    std::wstring iconPath;
    int iconIndex = 0;
    bool committed = false; // its property store was committed
    std::wstring filePath;  // an IShellItem's file system path
};

// One category as the list got it: "AppendCategory <title>", "AppendKnownCategory recent" or
// "frequent", "AddUserTasks".
struct RecordedCategory {
    std::string call;
    std::vector<RecordedLink> links;
};

struct Recording {
    std::vector<std::string> calls;           // every stand-in call in order: "CreateList", "SetAppID App.Id", ...
    std::vector<DWORD> threads;               // the thread each call ran on (GetCurrentThreadId), in the same order
    std::vector<RecordedCategory> categories; // what the list took, in order, up to the last BeginList
    UINT slots = 10;                          // what BeginList reports
};

// Starts afresh: no calls, no categories, no injected failure, nothing removed.
void ResetStandIns();
const Recording& Recorded();
void InjectFailure(Injected failure);
// What BeginList gives as the destinations the user removed: shell links with these arguments.
void SetRemovedDestinations(const std::vector<std::wstring>& arguments);
// And files (IShellItems of these paths, which must exist) among them.
void SetRemovedFiles(const std::vector<std::wstring>& paths);
// Called at each CommitList with what the list holds then (for a recording across processes).
void OnCommit(void (*committed)(const Recording& recording));
// How long each CommitList sleeps first (a slow shell); 0 by default.
void SetCommitMilliseconds(DWORD milliseconds);
// Read while publications may run on another thread: how many calls so far begin with `call`, and
// a copy of the calls' threads.
std::size_t CallsSoFar(const std::string& call);
std::vector<DWORD> ThreadsSoFar();

// The application destinations' calls are recorded too: "CreateDestinations", "Destinations SetAppID
// <id>", "RemoveAllDestinations".

// The seams, pointing at the stand-ins.
ShellServices StandInServices();

// The list calls alone, without the per-link ones (AddObject, OpenProperties, SetValue, Commit).
std::vector<std::string> ListCalls();

// The recorded link as the dry run spells it, for comparing the two; item and task number, which a
// shell link does not hold, are taken from `planned`.
JumpLink AsJumpLink(const RecordedLink& recorded, const JumpLink& planned);

std::string Narrow(const std::wstring& text);

} // namespace jumptask::testing

namespace jumptask {
// For test failures: the link's fields by name.
void PrintTo(const JumpLink& link, std::ostream* out);

} // namespace jumptask
