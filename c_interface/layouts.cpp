// Every row of the header's table of record layouts, checked against the compiler's own: a binding that
// lays the records out from the table gets what the DLL reads.
#include "jumptask/jumptask.h"

#include <cstddef>

namespace {

#ifdef _WIN64
#define JUMPTASK_THIS_ARCHITECTURE(x86, x64) (x64)
#else
#define JUMPTASK_THIS_ARCHITECTURE(x86, x64) (x86)
#endif

#define JUMPTASK_CHECK_RECORD(record, x86, x64)                                                                        \
    static_assert(sizeof(record) == JUMPTASK_THIS_ARCHITECTURE(x86, x64), "the size of " #record);
#define JUMPTASK_CHECK_FIELD(record, field, x86, x64)                                                                  \
    static_assert(offsetof(record, field) == JUMPTASK_THIS_ARCHITECTURE(x86, x64), "the offset of " #record "." #field);
JUMPTASK_LAYOUTS(JUMPTASK_CHECK_RECORD, JUMPTASK_CHECK_FIELD)

} // namespace
