// The allocator of freed_memory.h: this file replaces the global operator new and delete of the test
// program it is linked into.
#include "tests/support/freed_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A block's size, in front of it; the freed blocks kept, filled with a pattern, while `keeping` holds.
struct alignas(16) Header {
    // The size as requested, without the header: Free fills this many bytes and Untouched checks
    // the same number, so a block of size 0 has nothing to compare.
    std::size_t size;
};
constexpr unsigned char freedPattern = 0xDD;
constexpr std::size_t mostKept = 1 << 16;
std::atomic<bool> keeping{false};
// A fixed array, so that recording a freed block allocates nothing and cannot come back into these
// operators.
Header* kept[mostKept];
std::atomic<std::size_t> keptCount{0};

void* Allocate(std::size_t size) noexcept {
    // A request for 0 bytes still gets one byte behind the header, so the pointer handed out lies
    // inside the block.
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + (size == 0 ? 1 : size)));
    if (header == nullptr) {
        return nullptr;
    }
    header->size = size;
    return header + 1;
}

void Free(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    Header* header = static_cast<Header*>(block) - 1;
    if (keeping) {
        // The increment gives each freeing thread a slot of its own. The count runs on past
        // mostKept when the array is full, which is why Untouched caps it.
        const std::size_t slot = keptCount++;
        if (slot < mostKept) {
            // Only the caller's bytes are overwritten; the header in front must keep its size for
            // the later check.
            std::memset(block, freedPattern, header->size);
            kept[slot] = header;
            return;
        }
    }
    std::free(header);
}

bool Untouched() {
    // Cleared first, so that blocks freed from here on go straight back to the C heap.
    keeping = false;
    bool untouched = true;
    const std::size_t count = std::min<std::size_t>(keptCount, mostKept);
    for (std::size_t slot = 0; slot < count; ++slot) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(kept[slot] + 1);
        for (std::size_t index = 0; index < kept[slot]->size; ++index) {
            untouched = untouched && bytes[index] == freedPattern;
        }
        // The header is the address malloc returned, so it is what free must get.
        std::free(kept[slot]);
    }
    keptCount = 0;
    return untouched;
}

} // namespace

void* operator new(std::size_t size) {
    void* block = Allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc{};
    }
    return block;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Free(block);
}
void operator delete[](void* block) noexcept {
    Free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Free(block);
}

namespace jumptask::testing {

void KeepFreedMemory() noexcept {
    keeping = true;
}

bool KeptFreedMemoryUntouched() noexcept {
    return Untouched();
}

} // namespace jumptask::testing
