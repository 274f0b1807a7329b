// Every value of every public enumeration has a name, the same in C++ and through the DLL, none
// shared with another value of its enumeration, and a number no value has is named "".
#include "jumptask/jumptask.h"
#include "jumptask/names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

// Turns each list macro from the headers into a row of number and text pairs, and runs one
// parameterised test over the rows. A row also carries two functions, the C++ one and the DLL's,
// brought to nearly the same shape so that a single test body can call both. The texts from the
// lists are the reference: the C++ name is compared with the text, then the DLL's name with the
// C++ one.
struct Value {
    std::uint32_t number;
    const char* text; // its row's
};

struct Enumeration {
    const char* name;
    std::vector<Value> values;
    const char* (*cxx)(std::uint32_t number);
    const char*(JUMPTASK_CALL* c)(std::uint32_t number);
};

std::ostream& operator<<(std::ostream& stream, const Enumeration& enumeration) {
    return stream << enumeration.name;
}

// Each name function takes its own enumeration type, so their pointers differ in type. As a
// template argument, the function becomes a plain function of a number, and the cast lets through
// numbers that no value has.
template <typename Named, const char* (*function)(Named) noexcept> const char* Cxx(std::uint32_t number) {
    return function(static_cast<Named>(number));
}

#define JUMPTASK_VALUE(name, NAME, value, text) {value, text},
// For Step this makes the text "Step" with # and the function StepName with ##, so an enumeration
// fits only if its function is called after it.
#define JUMPTASK_ENUMERATION(Named, TABLE, c)                                                                          \
    Enumeration {                                                                                                      \
#Named, {TABLE(JUMPTASK_VALUE) }, Cxx < Named, Named##Name>, c                                                 \
    }

const Enumeration enumerations[] = {
    JUMPTASK_ENUMERATION(Step, JUMPTASK_STEPS, jumptask_step_name),
    JUMPTASK_ENUMERATION(JumpListForm, JUMPTASK_FORMS, jumptask_form_name),
    JUMPTASK_ENUMERATION(KnownCategory, JUMPTASK_KNOWN_CATEGORIES, jumptask_known_category_name),
    JUMPTASK_ENUMERATION(CategoryKind, JUMPTASK_CATEGORY_KINDS, jumptask_category_kind_name),
    JUMPTASK_ENUMERATION(LeftOutReason, JUMPTASK_LEFT_OUT_REASONS, jumptask_left_out_reason_name),
    JUMPTASK_ENUMERATION(ListHandOver, JUMPTASK_HAND_OVERS, jumptask_hand_over_name),
    JUMPTASK_ENUMERATION(ReceivedKind, JUMPTASK_RECEIVED_KINDS, jumptask_received_kind_name),
    JUMPTASK_ENUMERATION(Delivery, JUMPTASK_DELIVERIES, jumptask_delivery_name),
    JUMPTASK_ENUMERATION(StartupTaskKind, JUMPTASK_STARTUP_TASK_KINDS, jumptask_startup_task_kind_name),
    JUMPTASK_ENUMERATION(StartupTaskFault, JUMPTASK_STARTUP_TASK_FAULTS, jumptask_startup_task_fault_name),
    JUMPTASK_ENUMERATION(StartupAction, JUMPTASK_STARTUP_ACTIONS, jumptask_startup_action_name),
    JUMPTASK_ENUMERATION(SecondStartOutcome, JUMPTASK_SECOND_STARTS, jumptask_second_start_outcome_name),
};

#undef JUMPTASK_ENUMERATION
#undef JUMPTASK_VALUE

class Names : public ::testing::TestWithParam<Enumeration> {};

TEST_P(Names, EveryValueHasItsOwnNameInBothInterfaces) {
    const Enumeration& enumeration = GetParam();
    // Starts empty for each row: two enumerations may share a text, two values of one may not.
    std::set<std::string> seen;
    std::uint32_t largest = 0;
    for (const Value& value : enumeration.values) {
        const std::string cxx = enumeration.cxx(value.number);
        EXPECT_EQ(cxx, value.text) << value.number;
        EXPECT_NE(cxx, "") << value.number << " has no name";
        EXPECT_TRUE(seen.insert(cxx).second) << "two values are called " << cxx;
        EXPECT_EQ(std::string{enumeration.c(value.number)}, cxx) << value.number << ": the DLL's name";
        largest = std::max(largest, value.number);
    }
    // With 0, 1 and 2 as values, the numbers tried are 3, where a table one entry too long would
    // show, and the largest 32-bit one.
    for (const std::uint32_t none : {largest + 1, 0xFFFFFFFFu}) {
        EXPECT_STREQ(enumeration.cxx(none), "") << none << " is no value";
        EXPECT_STREQ(enumeration.c(none), "") << none << " is no value, to the DLL";
    }
}

// GoogleTest takes only letters, digits and underscores in these names, and no name twice, so a
// second row for the same enumeration would be refused.
INSTANTIATE_TEST_SUITE_P(EveryEnumeration,
                         Names,
                         ::testing::ValuesIn(enumerations),
                         [](const ::testing::TestParamInfo<Enumeration>& row) { return std::string{row.param.name}; });

} // namespace
} // namespace jumptask::testing
