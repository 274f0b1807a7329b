#pragma once

// The application's whole Jump List: the Tasks category, custom categories, the shell's Recent and
// Frequent categories, described once and published in one call, in either of two forms; the dry run
// that shows what would be published; deleting the list. Windows only. Every function is noexcept;
// failure is a value, a Failure record (<jumptask/result.h>), out of memory included.

#include "jumptask/enumerations.h"
#include "jumptask/message.h"
#include "jumptask/result.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace jumptask {

// One entry of a category: a shell link, or a file (filePath). Texts are the caller's and are read
// during the call only.
struct JumpItem {
    // What the list shows; required but for a separator. May be an indirect string ("@app.dll,-102").
    const wchar_t* title = nullptr;
    // The tooltip; none when null. At most INFOTIPSIZE - 1 (1023) characters.
    const wchar_t* description = nullptr;
    // What the relay hands to the window, and what identifies the item (removed items are recognised by
    // it): give each item its own. 0 is a task like any other; 4294967295, the relay's "no task", is
    // refused.
    std::uint32_t taskNumber = 0;
    // What the application is started with for this task in the application form (and for an item that
    // always starts the application). Default (null): FormatStartupArgument's "--jump-task=<task>",
    // which ReadStartupTask reads back. An empty text is refused: the shell takes no item without. At
    // most INFOTIPSIZE - 1 (1023) characters: as long as the arguments of a link the user removed can be
    // read back, so that it is recognised (a longer text gives setArguments with
    // HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)).
    const wchar_t* applicationArguments = nullptr;
    // The folder the item's program starts in; none when null (the shell's default).
    const wchar_t* workingDirectory = nullptr;
    // The icon; by default the application's executable.
    const wchar_t* iconPath = nullptr;
    int iconIndex = 0;
    // Starts the application in the relay form too, such as "New window in a new process".
    bool alwaysStartsApplication = false;
    // A line between tasks, in the Tasks category only; every other field is then ignored.
    bool separator = false;
    // A file, in a custom category only: the shell shows it with the file's own name and icon and opens
    // it with the program registered for its type (an IShellItem, not a shell link), so the application
    // must be registered for that type (RegisterFileType, <jumptask/file_types.h>), or the shell refuses
    // the category (LeftOutReason::notRegistered). Every other field is then ignored; an item the user
    // removed is recognised by this path. It must name an existing file of at most MAX_PATH - 1
    // characters (Step::checkFile); in the Tasks it is refused (Step::fileInTasks, E_INVALIDARG).
    const wchar_t* filePath = nullptr;
};

// The shell's own categories: Recent and Frequent hold the files the application opened through its
// file association, as the shell recorded them. They stay what they are: their items are the shell's.
#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),
enum class KnownCategory : std::uint32_t { JUMPTASK_KNOWN_CATEGORIES(JUMPTASK_ENUMERATOR) };

// A category above the Tasks: a custom one (a title and its items), or, with `known` set, the shell's
// Recent or Frequent category in this place (and then no title and no items).
struct JumpCategory {
    const wchar_t* title = nullptr; // required for a custom category; may be an indirect string
    std::span<const JumpItem> items = {};
    KnownCategory known = KnownCategory::none;
};

// The most categories, and the most items in a category or in the Tasks, that a list may describe;
// the shell shows far fewer (JumpListResult::slots). More are refused at the step checkList.
inline constexpr std::size_t maximumCategories = 64;
inline constexpr std::size_t maximumItems = 1024;

// The whole list. The categories are shown in the order given, above the Tasks.
struct JumpList {
    std::span<const JumpItem> tasks = {};
    std::span<const JumpCategory> categories = {}; // shown in this order, above the Tasks
    // Set with SetAppID before BeginList; none when null: the process's own AppUserModelID. It must be
    // the one the process runs with (SetCurrentProcessExplicitAppUserModelID), or the taskbar shows the
    // list for nobody.
    const wchar_t* appUserModelId = nullptr;
    // Default: jumptask-relay.exe in the application's folder. It must exist.
    const wchar_t* relayPath = nullptr;
    // Default: the process's executable. It must exist.
    const wchar_t* applicationPath = nullptr;
};

// What the items start: the relay, which hands each item's task number to the list's window (publish
// this while the window exists; items marked alwaysStartsApplication start the application all the
// same); or the application itself, with each item's applicationArguments (publish this as the
// application closes, so that an item clicked while it is closed starts it with its task).
enum class JumpListForm : std::uint32_t { JUMPTASK_FORMS(JUMPTASK_ENUMERATOR) };

// The checks come before the list is touched; the items' steps are taken for each item in turn
// (Step, <jumptask/result.h>). A check that refuses an item of the description names the step its
// field is for (a null title: setTitle) with E_INVALIDARG; a path too long for a shell link
// (MAX_PATH - 1 characters) gives HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), a description too long
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), a path that names no file (or a folder)
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) or (ERROR_PATH_NOT_FOUND), with the path in the failure;
// more categories or items than maximumCategories and maximumItems give checkList with E_INVALIDARG.

// An item of the description: its category (tasksCategory or an index into JumpList::categories) and
// its index among the category's items.
struct JumpItemPlace {
    std::size_t category = tasksCategory;
    std::size_t item = 0;
    friend bool operator==(const JumpItemPlace&, const JumpItemPlace&) = default;
};

// Why a category was published without some or all of it.
// privacySettings: AppendCategory or AppendKnownCategory gave E_ACCESSDENIED: the user or a policy
// turned off the recent items the shell shows in Jump Lists; the rest of the list is published all the
// same. allItemsRemoved: the user removed every item of the custom category. notRegistered:
// AppendCategory gave 0x80040F03 (notRegisteredForFileType): no registration of the file's type for this
// application (or one without the AppUserModelID the list is published for) was found; the rest is
// published all the same.
enum class LeftOutReason : std::uint32_t { JUMPTASK_LEFT_OUT_REASONS(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

// What AppendCategory gives for a file item of a type the application is not registered to handle.
inline constexpr HRESULT notRegisteredForFileType = static_cast<HRESULT>(0x80040F03);

struct LeftOutCategory {
    std::size_t category = 0; // its index in JumpList::categories
    LeftOutReason reason = LeftOutReason::privacySettings;
    // For notRegistered: the category's first file item, with its path (the shell does not say which
    // of several it refused); noPlace and empty otherwise.
    std::size_t item = noPlace;
    std::wstring filePath = {};
    friend bool operator==(const LeftOutCategory&, const LeftOutCategory&) = default;
};

// What became of a publication.
struct [[nodiscard]] JumpListResult {
    // What failed, with the category it concerns (tasksCategory for the Tasks) and the item within it
    // for an item's step; noPlace for a step of the whole list (no misleading 0).
    Failure failure;
    // The number of items the shell shows in the list, as BeginList gave it (0 before BeginList).
    UINT slots = 0;
    // The items of custom categories that the user removed from the list, in the description's order:
    // they were left out (the shell refuses a category that holds one), and the application should stop
    // offering them. Recognised by their task number.
    std::vector<JumpItemPlace> removedItems;
    // The categories left out of an otherwise published list, and why.
    std::vector<LeftOutCategory> leftOutCategories;
};

// One shell link, or one file, as plain data: what publishing sets on it.
struct JumpLink {
    std::size_t item = 0; // its index among the described category's items
    bool separator = false;
    std::uint32_t taskNumber = 0;
    std::wstring title;
    std::wstring path; // the relay or the application
    std::wstring arguments;
    std::wstring workingDirectory; // empty: none set
    std::wstring description;      // empty: none set
    std::wstring iconPath;
    int iconIndex = 0;
    // A file item: the file, which the shell shows and opens itself (every field above but item and
    // taskNumber is then empty); empty for a shell link.
    std::wstring filePath = {};
    friend bool operator==(const JumpLink&, const JumpLink&) = default;
};

#define JUMPTASK_ENUMERATOR(name, NAME, value, text) name = (value),
// What a planned category is: a custom category, the shell's Recent or Frequent, or the Tasks.
enum class CategoryKind : std::uint32_t { JUMPTASK_CATEGORY_KINDS(JUMPTASK_ENUMERATOR) };
#undef JUMPTASK_ENUMERATOR

struct PlannedCategory {
    CategoryKind kind = CategoryKind::custom;
    std::size_t category = tasksCategory; // its index in JumpList::categories, or tasksCategory
    std::wstring title;                   // a custom category's
    std::vector<JumpLink> links;          // a custom category's items, or the Tasks
    friend bool operator==(const PlannedCategory&, const PlannedCategory&) = default;
};

// What publishing `list` in `form` would hand the shell, category by category in the order it does
// (the categories as described, then the Tasks, when there are any), before any item is left out for
// being removed by the user.
struct [[nodiscard]] JumpListPlan {
    // Success when the list can be published; otherwise the check that refused it.
    Failure failure;
    std::vector<PlannedCategory> categories;
};

// The dry run: every check PublishJumpList makes before touching the list, and the links it would
// make, as plain data. Touches no shell object. `window` is the relay form's target (ignored in the
// application form). Publishing turns exactly this data into shell links.
JumpListPlan PlanJumpList(const JumpList& list, JumpListForm form, HWND window = nullptr) noexcept;

// Publishes `list` in `form` (for the relay form, to `window`) in one go: the checks of PlanJumpList,
// then SetAppID (when an ID is given), BeginList, the items the user removed read and left out,
// AppendCategory or AppendKnownCategory for each category in the described order, AddUserTasks for
// the Tasks, CommitList. Any failure past BeginList calls AbortList, so that nothing half-built is
// committed, with two exceptions: E_ACCESSDENIED from appending a category (privacy settings) and
// notRegisteredForFileType leave that category out and go on. A file item becomes an IShellItem
// (SHCreateItemFromParsingName; Step::createShellItem). The shell's objects need a COM apartment: the calling thread
// enters a single-threaded one for the call when it is in none (ComApartment); one it is in already is kept.
JumpListResult PublishJumpList(const JumpList& list, JumpListForm form, HWND window = nullptr) noexcept;

// Removes the Jump List of `appUserModelId` (null: the process's own), for uninstallers and tests.
// Steps: createList, deleteList. The apartment as for PublishJumpList.
JumpListResult DeleteJumpList(const wchar_t* appUserModelId = nullptr) noexcept;

} // namespace jumptask
