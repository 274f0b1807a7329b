#pragma once

// The receiver's publishing thread: it publishes the list's latest version in the form last asked
// for, one publication at a time, in a single-threaded apartment of its own, so that neither the
// application's thread nor the window that answers relays ever waits for the shell. Private to the
// owner's library.

#include "jumptask/handles.h"
#include "jumptask/publication.h"
#include "jumptask/sys/shell.h"
#include "list_copy.h"

#include <windows.h>

#include <memory>

namespace jumptask {

struct PublisherShared; // what the thread and the receiver share; the thread keeps it alive

class Publisher {
public:
    // Called on the publishing thread after each publication, with what it gave, while the publisher
    // is not stopped (never after Stop returned). It must not call back into the publisher.
    using Done = void (*)(void* context, Publication&& publication) noexcept;

    Publisher() = default;
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Starts the thread; the relay form names `window`. Failure: startThread (or E_OUTOFMEMORY).
    Failure Start(HWND window, const ShellServices& services, Done done, void* context) noexcept;
    // The list to publish from now on, in `form`: it replaces whatever waits (a publication in
    // progress finishes first). False when stopped, not started or out of memory.
    bool Publish(std::shared_ptr<const JumpListCopy> list, JumpListForm form) noexcept;
    // The latest list again, in `form` (another instance's request, the end of the session); false
    // when there is no list, or stopped.
    bool Republish(JumpListForm form) noexcept;
    // Until nothing waits or runs, at most `milliseconds`; true when so.
    bool WaitUntilIdle(DWORD milliseconds) const noexcept;
    // Takes no order from now on (Publish and Republish give false) and drops what waits; the
    // publication in progress goes on, and calls nothing when it ends. At once.
    void StopOrders() noexcept;
    // StopOrders, and then waits at most `milliseconds` for the publication in progress and the
    // thread's end; true when the thread ended. Past the bound the thread is left to end by itself: it
    // keeps what it shares alive, and calls nothing more. Stopping again gives true.
    bool Stop(DWORD milliseconds) noexcept;

    bool HasList() const noexcept;
    std::shared_ptr<const JumpListCopy> Latest() const noexcept;
    // The last publication of the relay form (none made: success, no slots); its failure alone.
    JumpListResult LastRelayPublication() const noexcept;
    Failure LastRelayFailure() const noexcept;

private:
    std::shared_ptr<PublisherShared> shared;
    UniqueHandle thread;
};

} // namespace jumptask
