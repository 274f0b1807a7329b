// Standard output to a character device (NUL here; a console on Windows): the C runtime writes each
// piece with its own system call, and a line at a time in text mode. The C runtime's own calls to
// WriteFile are counted, through its import table.
#include "explain/output_buffer.h"
#include "tests/support/imports.h"

#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

namespace jumptask::testing {
namespace {

int writes = 0;
using WriteFileFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
WriteFileFunction platformWrite = nullptr;

BOOL WINAPI CountingWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    ++writes;
    return platformWrite(file, data, size, written, overlapped);
}

// What 2000 reports of about 40 bytes cost in WriteFile calls, written through `output`.
template <typename Write> int WritesFor(HMODULE runtime, Write write) {
    platformWrite = ReplaceImport(runtime, "kernel32.dll", "WriteFile", &CountingWrite);
    if (platformWrite == nullptr) {
        return -1;
    }
    writes = 0;
    write();
    const int counted = writes;
    ReplaceImport(runtime, "kernel32.dll", "WriteFile", platformWrite);
    return counted;
}

void Reports(std::ostream& output) {
    for (int report = 0; report < 2000; ++report) {
        output << "{\"argument\":" << report << ",\"verdict\":\"no marker\"}" << '\n';
    }
    output.flush();
}

TEST(BlockOutput, WritesReportsToNulInBlocks) {
    const HMODULE runtime = GetModuleHandleW(L"msvcrt.dll");
    ASSERT_NE(runtime, nullptr) << "the C runtime is not msvcrt.dll";
    std::fflush(stdout);
    const int saved = _dup(_fileno(stdout));
    ASSERT_NE(std::freopen("NUL", "w", stdout), nullptr);

    const int direct = WritesFor(runtime, [] { Reports(std::cout); });
    const int blocks = WritesFor(runtime, [] {
        BlockOutput block{stdout};
        std::ostream output{&block};
        Reports(output);
    });

    // gtest's own output goes to the console again, unbuffered as it was.
    _dup2(saved, _fileno(stdout));
    _close(saved);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("2000 reports to NUL: %d WriteFile calls through std::cout, %d in blocks\n", direct, blocks);
    ASSERT_GE(direct, 0) << "msvcrt.dll does not import WriteFile";
    // 80 KB: two blocks of 64 KiB.
    EXPECT_GE(blocks, 1);
    EXPECT_LE(blocks, 2);
}

} // namespace
} // namespace jumptask::testing
