// An includer that sets the usual macros itself, to values of its own, before the owner's header:
// with warnings as errors, a definition of the same macros in the header stops this file from building.
#define WIN32_LEAN_AND_MEAN 1
#define NOMINMAX 1
#include "jumptask/owner.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace jumptask {
namespace {

TEST(OwnerHeader, TakesTheIncludersMacros) {
    const std::optional<JumpTaskArgument> argument =
        FormatJumpTaskArgument(7, reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1A4)));
    ASSERT_TRUE(argument.has_value());
    EXPECT_STREQ(WideText(*argument), L"-JMPTASK:7$1A4");
}

} // namespace
} // namespace jumptask
