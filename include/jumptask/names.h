#pragma once

// The name of every value of every public enumeration, for a log: "relay", "Recent", "handed over: end
// this process". Each is the text of its value's row in <jumptask/enumerations.h>, which the C
// interface's jumptask_*_name functions give too; "" for a number the enumeration has no value for.
// Static texts, never freed. Windows only, as the enumerations' headers are. The steps' names,
// StepName, are with the steps in <jumptask/result.h>, since every failure names one.

#include "jumptask/jump_list.h"
#include "jumptask/protocol.h"
#include "jumptask/receiver.h"
#include "jumptask/result.h"
#include "jumptask/startup.h"

namespace jumptask {

const char* JumpListFormName(JumpListForm form) noexcept;
const char* KnownCategoryName(KnownCategory category) noexcept;
const char* CategoryKindName(CategoryKind kind) noexcept;
const char* LeftOutReasonName(LeftOutReason reason) noexcept;
const char* ListHandOverName(ListHandOver handOver) noexcept;
const char* ReceivedKindName(ReceivedKind kind) noexcept;
const char* DeliveryName(Delivery delivery) noexcept;
const char* StartupTaskKindName(StartupTaskKind kind) noexcept;
const char* StartupTaskFaultName(StartupTaskFault fault) noexcept;
const char* StartupActionName(StartupAction action) noexcept;
const char* SecondStartOutcomeName(SecondStartOutcome outcome) noexcept;

} // namespace jumptask
