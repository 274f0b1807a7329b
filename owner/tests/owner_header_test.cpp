// The owner's header first, then <windows.h> as the includer wants it, which brings <shellapi.h>
// along unless WIN32_LEAN_AND_MEAN is set: a macro the header set would hide CommandLineToArgvW.
#include "jumptask/owner.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace jumptask {
namespace {

TEST(OwnerHeader, LeavesTheSystemHeadersWhole) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(L"app.exe --task 7", &count);
    ASSERT_NE(arguments, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(arguments[2], L"7");
    LocalFree(arguments);
}

} // namespace
} // namespace jumptask
