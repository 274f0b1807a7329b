// The memory helpers the compiler may call on its own (to copy or clear a record), which would come
// from the C runtime in any other program. Plain loops, compiled so that the compiler does not turn
// them back into calls to themselves (relay/CMakeLists.txt).
#include <cstddef>

#ifdef _MSC_VER
#pragma function(memset, memcpy)
#endif

extern "C" void* memset(void* destination, int value, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(value);
    }
    return destination;
}

extern "C" void* memcpy(void* destination, const void* source, std::size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
    return destination;
}
