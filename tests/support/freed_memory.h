#pragma once

// An allocator for tests of lifetimes: a test program that links tests/support/freed_memory.cpp gets
// global operator new and delete that can keep what is freed, each block filled with a pattern, so
// that a write to freed memory is seen and a read of a freed pointer crashes (Wine's page fault at
// 0xDDDDDDDD, which fails the judged test). Up to 65,536 blocks are kept; those after are freed.

namespace jumptask::testing {

// From now on every block freed is kept, filled with the pattern.
void KeepFreedMemory() noexcept;

// Ends keeping: true when no kept block was written to after it was freed. Frees them.
[[nodiscard]] bool KeptFreedMemoryUntouched() noexcept;

} // namespace jumptask::testing
