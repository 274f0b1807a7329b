#include "jumptask/com.h"

#include <objbase.h>

namespace jumptask {

ComApartment::ComApartment() noexcept : result{CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)} {}

ComApartment::~ComApartment() {
    // Every successful CoInitializeEx, S_FALSE included, is matched by one CoUninitialize.
    if (Entered()) {
        CoUninitialize();
    }
}

} // namespace jumptask
