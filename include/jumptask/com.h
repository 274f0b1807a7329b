#pragma once

// The COM apartment the shell's objects need, for a thread that does not enter one of its own.
// Windows only. An application whose framework already initialises COM (Qt, WPF, MFC) needs none of
// this; the receiver object enters an apartment by itself around each of its publications.

#include <windows.h>

namespace jumptask {

// Enters the calling thread into a single-threaded apartment (CoInitializeEx with
// COINIT_APARTMENTTHREADED) for the object's lifetime, and leaves it again when it goes, on the same
// thread. Result():
//   S_OK                 the thread entered the apartment here;
//   S_FALSE              the thread was in a single-threaded apartment already: this one counts as one
//                        more entry and is left again as well;
//   RPC_E_CHANGED_MODE   the thread is in the multithreaded apartment already: nothing is entered or
//                        left here. The shell's objects still work: COM hosts them in an apartment of
//                        their own and passes each call over;
//   any other failure    (E_OUTOFMEMORY, say) nothing is entered; the shell's objects cannot be made.
// Entered() is true for S_OK and S_FALSE. Never copied or moved: the thread that made it leaves.
class ComApartment {
public:
    ComApartment() noexcept;
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    HRESULT Result() const noexcept { return result; }
    bool Entered() const noexcept { return SUCCEEDED(result); }
    // True when the shell's objects can be used on this thread: Entered(), or RPC_E_CHANGED_MODE.
    bool Usable() const noexcept { return Entered() || result == RPC_E_CHANGED_MODE; }

private:
    HRESULT result;
};

} // namespace jumptask
