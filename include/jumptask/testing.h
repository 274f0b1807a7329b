#pragma once

// A double of the Windows shell's Jump List, for an application's own tests. Wine's Jump List does
// nothing (and Wine has no object collection for it), so a test could not otherwise see what its list
// became: while a TestShell exists, every publication of this process goes to it instead of the shell
// (PublishJumpList and DeleteJumpList, the receiver's publications on its own thread and at closing,
// the C interface and the bindings over it), and the test reads back what the shell got. Windows
// only. Every function is noexcept; failure is a value (<jumptask/result.h>).
//
// A process-wide switch rather than a parameter of the receiver: the shell itself is one per user, its
// lists one per AppUserModelID, and the application under test makes its receiver (or its start-up
// call) deep in its own code. So the test makes a TestShell, runs the application's code unchanged,
// and reads back. The switch is the TestShell object and nothing else: in place from its construction
// (unless another is: Status()) to its destruction, never by any setting of the environment.
//
// What it does is what the platform documents of ICustomDestinationList (learn.microsoft.com,
// "ICustomDestinationList" and each method's page); where the documentation is silent, the header
// says what the double chose:
// - BeginList gives the slot count, the user's "number of recent items to show" (SetSlots; 10 by
//   default): the most destinations shown, counted across the categories in their order, the later
//   ones hidden first; the Tasks are not counted. CommittedItem::shown says which are shown.
// - Items the user removed (Remove) leave the committed list at once and come back from BeginList
//   (and GetRemovedDestinations) as the shell gives them: each a shell link with the committed link's
//   fields, or a shell item of the committed file. AppendCategory refuses a category holding one
//   (the documentation says only that the call fails: the double gives E_INVALIDARG). A link is the
//   same destination when its path (in any letter case) and arguments are; a file when its path is,
//   in any letter case, as the file system compares them. The removed items are forgotten once a
//   session begun by BeginList commits with no failed AppendCategory, as documented.
// - AppendCategory refuses a file item whose type has no registration for the application, with
//   0x80040F03 (notRegisteredForFileType): registered means that the extension names a ProgID (its
//   default value or one of its OpenWithProgids) whose AppUserModelID value is the list's
//   AppUserModelID, or, for a list without one, whose shell\open\command starts this process's
//   executable; read from the user's classes (HKEY_CURRENT_USER\Software\Classes) and then the
//   machine's, as the shell merges them, so that RegisterFileType (<jumptask/file_types.h>) is what
//   makes a type registered.
// - With the user's Recent tracking off (SetRecentTracking(false)), AppendCategory gives
//   E_ACCESSDENIED for every custom category; AppendKnownCategory succeeds and its category shows
//   nothing, as documented; the Tasks are untouched.
// - Any step of publishing that reaches the shell's objects can be made to fail with any HRESULT
//   (FailAt): createList, setAppId, beginList, readRemoved, createCollection, createLink, setPath,
//   setArguments, setWorkingDirectory, setDescription, setIcon, openProperties, setTitle, setSeparator,
//   commitProperties, createShellItem, addToCollection, appendCategory, appendKnownCategory,
//   addUserTasks, commitList, deleteList.
// - Calls out of order fail as a shell would have them fail: E_UNEXPECTED for a category, the Tasks,
//   a commit or an abort outside a session begun by BeginList, and for SetAppID within one. An empty
//   custom category, one without a title, and a link without arguments (but a separator, in the Tasks)
//   give E_INVALIDARG.
// - Clicking an item (Click) starts what the shell starts: a link's path with its arguments in its
//   working directory (the relay, for a relay item, which then hands its task to the receiver's window
//   for real), a file through the registration that let it in (its shell\open\command, "%1" the file).

#include "jumptask/jump_list.h"
#include "jumptask/result.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jumptask {

// An item as the shell got it: a shell link's fields (its title from its property store, PKEY_Title),
// a separator (every text empty), or a file (filePath, every other text empty).
struct CommittedItem {
    std::wstring title;
    std::wstring path;
    std::wstring arguments;
    std::wstring workingDirectory;
    std::wstring description;
    std::wstring iconPath;
    int iconIndex = 0;
    bool separator = false;
    std::wstring filePath;
    // Within the slot count, so that the user sees it and may click or remove it (every task is).
    bool shown = true;
    friend bool operator==(const CommittedItem&, const CommittedItem&) = default;
};

// A category as the shell got it, in the order it got them: a custom one (its title and items), the
// shell's Recent or Frequent (no title; the double records no files of its own, so no items), or the
// Tasks.
struct CommittedCategory {
    CategoryKind kind = CategoryKind::custom;
    std::wstring title;
    std::vector<CommittedItem> items;
    friend bool operator==(const CommittedCategory&, const CommittedCategory&) = default;
};

// The list last committed for an AppUserModelID, less what the user removed since.
struct CommittedList {
    // Success, or readCommitted: HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when no list is committed for the ID
    // (none was, or it was deleted), E_OUTOFMEMORY.
    Failure failure;
    // SetAppID's, or else the process's explicit one (SetCurrentProcessExplicitAppUserModelID); empty
    // when it has none.
    std::wstring appUserModelId;
    std::vector<CommittedCategory> categories;
};

// How often the shell was asked for what: lists made (createList), sessions begun (BeginList),
// committed (CommitList), abandoned (AbortList), lists deleted (DeleteList).
struct ShellActivity {
    std::uint32_t listsCreated = 0;
    std::uint32_t listsBegun = 0;
    std::uint32_t listsCommitted = 0;
    std::uint32_t listsAborted = 0;
    std::uint32_t listsDeleted = 0;
    friend bool operator==(const ShellActivity&, const ShellActivity&) = default;
};

// What a click started.
struct ClickResult {
    // Success once the started process ended; otherwise findCommittedItem
    // (HRESULT_FROM_WIN32(ERROR_NOT_FOUND): no such item, or not shown; E_INVALIDARG: a separator),
    // startClicked (the platform's error as HRESULT_FROM_WIN32; ERROR_NO_ASSOCIATION for a file whose
    // registration is gone), waitForClicked (HRESULT_FROM_WIN32(ERROR_TIMEOUT): still running, and left
    // so: `process` names it), E_OUTOFMEMORY at findCommittedItem.
    Failure failure;
    DWORD process = 0;  // the started process's id
    DWORD exitCode = 0; // once it ended
};

// The default slot count, as BeginList gives it on a system the user left as it came.
inline constexpr UINT defaultSlots = 10;
// How long Click waits for the started process when given 0.
inline constexpr std::uint32_t defaultClickWaitMilliseconds = 10000;

struct ShellDoubleState; // the double's state, shared with the objects it gives publishing

// The double, in place for this process while it exists. Any thread may call it, also while a
// publication runs on another (the receiver's); what a publication is doing when the test changes a
// setting sees the setting from its next call of the shell on.
class TestShell {
public:
    TestShell() noexcept;
    ~TestShell();
    TestShell(const TestShell&) = delete;
    TestShell& operator=(const TestShell&) = delete;

    // Success when in place; otherwise placeTestShell with HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)
    // (another TestShell is in place in this process: this one does nothing, and reads back nothing),
    // or E_OUTOFMEMORY.
    Failure Status() const noexcept;

    // The slot count BeginList gives from now on (see above).
    void SetSlots(UINT slots) noexcept;
    // The user's setting "show recently opened items in Jump Lists": on by default.
    void SetRecentTracking(bool on) noexcept;
    // The `occurrence`-th time (1: the next) `step` is taken from now on, it gives `error` instead of
    // doing its work, once. Several may wait at once, for one step or several. An error that is not a
    // failure (S_OK, S_FALSE) or an occurrence of 0 plans nothing.
    void FailAt(Step step, HRESULT error, std::uint32_t occurrence = 1) noexcept;

    // The list committed for `appUserModelId`; null: the one committed last, whatever its ID.
    CommittedList Committed(const wchar_t* appUserModelId = nullptr) const noexcept;
    ShellActivity Activity() const noexcept;

    // The user removes a shown item of a custom category (its place in Committed(appUserModelId)):
    // it leaves the committed list, and BeginList gives it back from now on (see above). Failure:
    // findCommittedItem with HRESULT_FROM_WIN32(ERROR_NOT_FOUND) (no list, no such item, not shown) or
    // E_INVALIDARG (an item of the Tasks, which the user cannot remove); E_OUTOFMEMORY.
    Failure Remove(std::size_t category, std::size_t item, const wchar_t* appUserModelId = nullptr) noexcept;

    // The user clicks a shown item: its command line starts as the shell would start it (see above),
    // and Click waits for that process to end, up to `waitMilliseconds` (0:
    // defaultClickWaitMilliseconds; INFINITE: without limit).
    ClickResult Click(std::size_t category,
                      std::size_t item,
                      const wchar_t* appUserModelId = nullptr,
                      std::uint32_t waitMilliseconds = 0) noexcept;

private:
    std::shared_ptr<ShellDoubleState> state;
    Failure status;
};

} // namespace jumptask
