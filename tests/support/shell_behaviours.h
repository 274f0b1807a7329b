#pragma once

// The behaviours of the shell's Jump List that the shell double (<jumptask/testing.h>) stands for, each
// as an application sees it through its publication's result and the committed list: one table, run
// through the C++ interface (owner/tests/test_shell_test.cpp) and through the C interface
// (c_interface/tests/test_shell_test.cpp), so that both see the same. Numbers are the C interface's
// constants, the same as the C++ enumerations'. Header only.

#include "jumptask/jumptask.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace jumptask::testing {

// The list each row publishes in the relay form (each interface spells it in its own records):
//   the Tasks:  "New window" (task 1, an icon of its own), a separator, "New note" (task 2, a working
//               folder)
//   category 0: "Projects", five links, tasks 11 to 15 (the first with a working folder and a tooltip)
//   category 1: the shell's Recent
//   category 2: "Files": a file of the test's own type (task 31), then a link (task 32)
inline constexpr std::size_t projectsCategory = 0;
inline constexpr std::size_t filesCategory = 2;
inline constexpr std::size_t projectCount = 5;

// The HRESULT a row makes a step give.
inline constexpr std::int32_t injectedFailure = static_cast<std::int32_t>(0x8004C0DEu);

struct ShellPlace {
    std::size_t category;
    std::size_t item;
};

struct ExpectedCategory {
    std::uint32_t kind; // JUMPTASK_CATEGORY_KIND_*
    std::size_t items;
};

struct ExpectedLeftOut {
    std::size_t category;
    std::uint32_t reason; // JUMPTASK_LEFT_OUT_*
};

struct ShellBehaviour {
    const char* name; // letters and digits only: the test's name
    // The user's shell.
    std::uint32_t slots = 10;
    bool recentTracking = true;
    bool registered = true; // the type of the file in "Files" registered for the application
    // Made to give injectedFailure the first time it is taken in the last publication.
    std::uint32_t failingStep = JUMPTASK_STEP_NONE;
    // The list is published this many times; after the first, the user removes these items (places in
    // the committed list).
    int publications = 1;
    std::vector<ShellPlace> removedByUser = {};
    // What the last publication gave the application.
    std::uint32_t step = JUMPTASK_STEP_NONE;
    std::int32_t error = 0;
    std::vector<ShellPlace> removedItems = {}; // places in the description
    std::vector<ExpectedLeftOut> leftOut = {};
    // The committed list afterwards, category by category (none: no list was committed); how many of its
    // destinations the shell shows; whether the last publication abandoned its session.
    std::vector<ExpectedCategory> committed = {};
    std::size_t shownDestinations = 0;
    bool aborted = false;
};

// For a failure message: the row's name rather than its bytes.
inline void PrintTo(const ShellBehaviour& row, std::ostream* out) {
    *out << row.name;
}

// The committed list when all of it went up: Projects, Recent, Files, the Tasks.
inline std::vector<ExpectedCategory> WholeList(std::size_t projects = projectCount, std::size_t files = 2) {
    return {{JUMPTASK_CATEGORY_KIND_CUSTOM, projects},
            {JUMPTASK_CATEGORY_KIND_RECENT, 0},
            {JUMPTASK_CATEGORY_KIND_CUSTOM, files},
            {JUMPTASK_CATEGORY_KIND_TASKS, 3}};
}

// A step made to fail: the publication fails at it, nothing is committed, and a session begun is
// abandoned.
inline ShellBehaviour FailingAt(const char* name, std::uint32_t step, bool begun) {
    ShellBehaviour row{.name = name, .failingStep = step, .step = step, .error = injectedFailure};
    row.aborted = begun;
    return row;
}

inline std::vector<ShellBehaviour> ShellBehaviours() {
    std::vector<ShellBehaviour> rows = {
        {.name = "TheWholeListGoesUp", .committed = WholeList(), .shownDestinations = 7},
        // BeginList's slot count: the most destinations shown, the later ones hidden first; the Tasks
        // are not counted.
        {.name = "TheSlotCountHidesTheLaterDestinations", .slots = 3, .committed = WholeList(), .shownDestinations = 3},
        // A removed link comes back from BeginList, is recognised by its task and left out.
        {.name = "ARemovedLinkIsLeftOutOfTheNextList",
         .publications = 2,
         .removedByUser = {{projectsCategory, 1}},
         .removedItems = {{projectsCategory, 1}},
         .committed = WholeList(projectCount - 1),
         .shownDestinations = 6},
        // A removed file comes back as the file's shell item, recognised by its path.
        {.name = "ARemovedFileIsLeftOutOfTheNextList",
         .publications = 2,
         .removedByUser = {{filesCategory, 0}},
         .removedItems = {{filesCategory, 0}},
         .committed = WholeList(projectCount, 1),
         .shownDestinations = 6},
        // Every item of a category removed: the category is left out, the rest goes up.
        {.name = "ACategoryWhollyRemovedIsLeftOut",
         .publications = 2,
         .removedByUser = {{filesCategory, 0}, {filesCategory, 0}},
         .removedItems = {{filesCategory, 0}, {filesCategory, 1}},
         .leftOut = {{filesCategory, JUMPTASK_LEFT_OUT_ALL_ITEMS_REMOVED}},
         .committed = {{JUMPTASK_CATEGORY_KIND_CUSTOM, projectCount},
                       {JUMPTASK_CATEGORY_KIND_RECENT, 0},
                       {JUMPTASK_CATEGORY_KIND_TASKS, 3}},
         .shownDestinations = 5},
        // The shell forgets what was removed once a session commits without a failed AppendCategory:
        // the next list but one holds the item again.
        {.name = "RemovedItemsAreForgottenAfterAWholeSession",
         .publications = 3,
         .removedByUser = {{projectsCategory, 1}},
         .committed = WholeList(),
         .shownDestinations = 7},
        // No registration of the file's type for the application: 0x80040F03, that category left out.
        {.name = "AnUnregisteredFileTypeLeavesItsCategoryOut",
         .registered = false,
         .leftOut = {{filesCategory, JUMPTASK_LEFT_OUT_NOT_REGISTERED}},
         .committed = {{JUMPTASK_CATEGORY_KIND_CUSTOM, projectCount},
                       {JUMPTASK_CATEGORY_KIND_RECENT, 0},
                       {JUMPTASK_CATEGORY_KIND_TASKS, 3}},
         .shownDestinations = 5},
        // The user's Recent tracking off: every custom category refused with E_ACCESSDENIED; Recent
        // appended (and empty), the Tasks untouched.
        {.name = "RecentTrackingOffLeavesTheCustomCategoriesOut",
         .recentTracking = false,
         .leftOut = {{projectsCategory, JUMPTASK_LEFT_OUT_PRIVACY_SETTINGS},
                     {filesCategory, JUMPTASK_LEFT_OUT_PRIVACY_SETTINGS}},
         .committed = {{JUMPTASK_CATEGORY_KIND_RECENT, 0}, {JUMPTASK_CATEGORY_KIND_TASKS, 3}},
         .shownDestinations = 0},
        FailingAt("CreateListFails", JUMPTASK_STEP_CREATE_LIST, false),
        FailingAt("SetAppIdFails", JUMPTASK_STEP_SET_APP_ID, false),
        FailingAt("BeginListFails", JUMPTASK_STEP_BEGIN_LIST, false),
        FailingAt("ReadingTheRemovedFails", JUMPTASK_STEP_READ_REMOVED, true),
        FailingAt("CreateCollectionFails", JUMPTASK_STEP_CREATE_COLLECTION, true),
        FailingAt("CreateLinkFails", JUMPTASK_STEP_CREATE_LINK, true),
        FailingAt("SetPathFails", JUMPTASK_STEP_SET_PATH, true),
        FailingAt("SetArgumentsFails", JUMPTASK_STEP_SET_ARGUMENTS, true),
        FailingAt("SetWorkingDirectoryFails", JUMPTASK_STEP_SET_WORKING_DIRECTORY, true),
        FailingAt("SetDescriptionFails", JUMPTASK_STEP_SET_DESCRIPTION, true),
        FailingAt("SetIconFails", JUMPTASK_STEP_SET_ICON, true),
        FailingAt("OpenPropertiesFails", JUMPTASK_STEP_OPEN_PROPERTIES, true),
        FailingAt("SetTitleFails", JUMPTASK_STEP_SET_TITLE, true),
        FailingAt("SetSeparatorFails", JUMPTASK_STEP_SET_SEPARATOR, true),
        FailingAt("CommitPropertiesFails", JUMPTASK_STEP_COMMIT_PROPERTIES, true),
        FailingAt("CreateShellItemFails", JUMPTASK_STEP_CREATE_SHELL_ITEM, true),
        FailingAt("AddToCollectionFails", JUMPTASK_STEP_ADD_TO_COLLECTION, true),
        FailingAt("AppendCategoryFails", JUMPTASK_STEP_APPEND_CATEGORY, true),
        FailingAt("AppendKnownCategoryFails", JUMPTASK_STEP_APPEND_KNOWN_CATEGORY, true),
        FailingAt("AddUserTasksFails", JUMPTASK_STEP_ADD_USER_TASKS, true),
        FailingAt("CommitListFails", JUMPTASK_STEP_COMMIT_LIST, true),
    };
    return rows;
}

} // namespace jumptask::testing
