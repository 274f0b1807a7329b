// Every enumeration's names, expanded from its table. Each switch has no default: an enumerator
// without a row here is a -Wswitch warning, an error in every build.
#include "jumptask/names.h"

namespace jumptask {

// One table row becomes one case. Only the enumerator and its text are used; the other two
// parameters are there because a row passes four arguments.
#define JUMPTASK_NAME_CASE(name, NAME, value, text)                                                                    \
    case Named::name:                                                                                                  \
        return text;
// TABLE is itself a macro, called with the case macro so that it is applied to the rows. The alias
// Named lets that one case macro serve every enumeration. The return after the switch is reached
// by a value that matches no enumerator, such as one cast from an integer, and yields an empty
// text rather than null.
#define JUMPTASK_NAME_FUNCTION(function, Enumeration, TABLE)                                                           \
    const char* function(Enumeration value) noexcept {                                                                 \
        using Named = Enumeration;                                                                                     \
        switch (value) { TABLE(JUMPTASK_NAME_CASE) }                                                                   \
        return "";                                                                                                     \
    }

// Each line defines one whole function, so none needs a semicolon. This one becomes
// JumpListFormName, taking a JumpListForm.
JUMPTASK_NAME_FUNCTION(JumpListFormName, JumpListForm, JUMPTASK_FORMS)
JUMPTASK_NAME_FUNCTION(KnownCategoryName, KnownCategory, JUMPTASK_KNOWN_CATEGORIES)
JUMPTASK_NAME_FUNCTION(CategoryKindName, CategoryKind, JUMPTASK_CATEGORY_KINDS)
JUMPTASK_NAME_FUNCTION(LeftOutReasonName, LeftOutReason, JUMPTASK_LEFT_OUT_REASONS)
JUMPTASK_NAME_FUNCTION(ListHandOverName, ListHandOver, JUMPTASK_HAND_OVERS)
JUMPTASK_NAME_FUNCTION(ReceivedKindName, ReceivedKind, JUMPTASK_RECEIVED_KINDS)
JUMPTASK_NAME_FUNCTION(DeliveryName, Delivery, JUMPTASK_DELIVERIES)
JUMPTASK_NAME_FUNCTION(StartupTaskKindName, StartupTaskKind, JUMPTASK_STARTUP_TASK_KINDS)
JUMPTASK_NAME_FUNCTION(StartupTaskFaultName, StartupTaskFault, JUMPTASK_STARTUP_TASK_FAULTS)
JUMPTASK_NAME_FUNCTION(StartupActionName, StartupAction, JUMPTASK_STARTUP_ACTIONS)
JUMPTASK_NAME_FUNCTION(SecondStartOutcomeName, SecondStartOutcome, JUMPTASK_SECOND_STARTS)

#undef JUMPTASK_NAME_FUNCTION
#undef JUMPTASK_NAME_CASE

} // namespace jumptask
