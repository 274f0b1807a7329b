// Every enumeration's names in C: the C++ name functions, whose tables the C constants share.
#include "c_layer.h"

using namespace jumptask;

extern "C" {

// The cast checks nothing, here and in the functions below: C hands over a plain number, and one
// outside the enumeration reaches the C++ name function too, which decides what comes back.
const char* JUMPTASK_CALL jumptask_step_name(uint32_t step) {
    return StepName(static_cast<Step>(step));
}

// Takes the number a publication notice carries in its form field.
const char* JUMPTASK_CALL jumptask_form_name(uint32_t form) {
    return JumpListFormName(static_cast<JumpListForm>(form));
}

const char* JUMPTASK_CALL jumptask_known_category_name(uint32_t known) {
    return KnownCategoryName(static_cast<KnownCategory>(known));
}

const char* JUMPTASK_CALL jumptask_category_kind_name(uint32_t kind) {
    return CategoryKindName(static_cast<CategoryKind>(kind));
}

// Takes the reason stored with each left-out category of a notice.
const char* JUMPTASK_CALL jumptask_left_out_reason_name(uint32_t reason) {
    return LeftOutReasonName(static_cast<LeftOutReason>(reason));
}

// Takes the hand_over number that jumptask_receiver_close writes.
const char* JUMPTASK_CALL jumptask_hand_over_name(uint32_t hand_over) {
    return ListHandOverName(static_cast<ListHandOver>(hand_over));
}

// Takes the kind that wait and take write into the received record.
const char* JUMPTASK_CALL jumptask_received_kind_name(uint32_t kind) {
    return ReceivedKindName(static_cast<ReceivedKind>(kind));
}

// Takes the same number as the delivery field of the receiver options.
const char* JUMPTASK_CALL jumptask_delivery_name(uint32_t delivery) {
    return DeliveryName(static_cast<Delivery>(delivery));
}

const char* JUMPTASK_CALL jumptask_startup_task_kind_name(uint32_t kind) {
    return StartupTaskKindName(static_cast<StartupTaskKind>(kind));
}

const char* JUMPTASK_CALL jumptask_startup_task_fault_name(uint32_t fault) {
    return StartupTaskFaultName(static_cast<StartupTaskFault>(fault));
}

const char* JUMPTASK_CALL jumptask_startup_action_name(uint32_t action) {
    return StartupActionName(static_cast<StartupAction>(action));
}

const char* JUMPTASK_CALL jumptask_second_start_outcome_name(uint32_t outcome) {
    return SecondStartOutcomeName(static_cast<SecondStartOutcome>(outcome));
}

} // extern "C"
