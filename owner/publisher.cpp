// The publishing thread. One waiting order (the latest list and the form last asked for) replaces
// the one before, so that a burst of updates publishes the publication in progress and then only the
// latest list. The thread holds what it shares, so that a receiver that stopped waiting for it (a
// publication past closing's bound) frees nothing the thread still reads.
#include "publisher.h"
#include "failure.h"
#include "jumptask/com.h"
#include "jumptask/message.h"

#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace jumptask {

struct PublisherShared {
    mutable std::mutex mutex;
    UniqueHandle wake; // auto-reset: an order waits, or the thread is to stop
    UniqueHandle idle; // manual-reset: set while no order waits and none runs
    bool stopped = false;
    bool owed = false; // an order waits
    JumpListForm form = JumpListForm::relay;
    std::shared_ptr<const JumpListCopy> latest;
    JumpListResult lastRelay;
    std::vector<RemovedItem> removedBefore; // what the last successful publication found removed

    HWND window = nullptr;
    ShellServices services;
    Publisher::Done done = nullptr;
    void* context = nullptr;

    PublisherShared() = default;
    PublisherShared(const PublisherShared&) = delete;
    PublisherShared& operator=(const PublisherShared&) = delete;
};

namespace {

// The removed items of a publication as the application gave them, and those of them that the last
// successful publication did not report.
void Identify(const JumpList& list,
              const JumpListResult& result,
              const std::vector<RemovedItem>& before,
              std::vector<RemovedItem>& all,
              std::vector<RemovedItem>& since) {
    for (const JumpItemPlace& place : result.removedItems) {
        if (place.category >= list.categories.size() || place.item >= list.categories[place.category].items.size()) {
            continue;
        }
        const JumpItem& item = list.categories[place.category].items[place.item];
        RemovedItem removed{place, item.taskNumber, item.filePath != nullptr ? item.filePath : L""};
        bool known = false;
        for (const RemovedItem& earlier : before) {
            known = known || (earlier.taskNumber == removed.taskNumber && earlier.filePath == removed.filePath);
        }
        if (!known) {
            since.push_back(removed);
        }
        all.push_back(std::move(removed));
    }
}

// Waits for the wake event, answering the thread's messages meanwhile (a single-threaded apartment
// owes them: COM's own window is on this thread). What another program posts to the thread itself, or
// a WM_TIMER naming a procedure (COM's window, found by its class, gets one as easily as any), is
// passed over: nothing on this thread sets a timer procedure.
void WaitForWake(HANDLE wake) noexcept {
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken != WAIT_OBJECT_0 + 1) {
            return; // the event, or a failure: the caller looks at the state either way
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (message.hwnd != nullptr && !NamesTimerProcedure(message)) {
                DispatchMessageW(&message);
            }
        }
    }
}

void PublishOne(PublisherShared& shared, const JumpListCopy& list, JumpListForm form) noexcept {
    Publication publication;
    publication.form = form;
    publication.result = PublishJumpList(list.List(), form, shared.window, shared.services);
    std::vector<RemovedItem> all;
    try {
        Identify(list.List(), publication.result, shared.removedBefore, all, publication.removedSinceLast);
    } catch (const std::bad_alloc&) {
        all.clear();
        publication.removedSinceLast.clear(); // the items stay in the result's places
    }
    const std::lock_guard lock{shared.mutex};
    if (form == JumpListForm::relay) {
        try {
            shared.lastRelay = publication.result;
        } catch (const std::bad_alloc&) {
            shared.lastRelay = JumpListResult{};
            shared.lastRelay.failure.step = Step::checkList;
            shared.lastRelay.failure.error = E_OUTOFMEMORY;
        }
    }
    if (Succeeded(publication.result)) {
        shared.removedBefore = std::move(all);
    }
    if (!shared.stopped && shared.done != nullptr) {
        shared.done(shared.context, std::move(publication));
    }
}

DWORD WINAPI PublishingThread(void* parameter) {
    const std::shared_ptr<PublisherShared> shared{
        std::move(*static_cast<std::shared_ptr<PublisherShared>*>(parameter))};
    delete static_cast<std::shared_ptr<PublisherShared>*>(parameter);
    // An apartment of the thread's own for its whole life: the shell's objects are made here only.
    const ComApartment apartment;
    for (;;) {
        WaitForWake(shared->wake.get());
        std::shared_ptr<const JumpListCopy> list;
        JumpListForm form = JumpListForm::relay;
        {
            const std::lock_guard lock{shared->mutex};
            if (shared->stopped) {
                break;
            }
            if (!shared->owed) {
                continue;
            }
            shared->owed = false;
            list = shared->latest;
            form = shared->form;
        }
        if (list) {
            PublishOne(*shared, *list, form);
        }
        const std::lock_guard lock{shared->mutex};
        if (!shared->owed) {
            SetEvent(shared->idle.get());
        }
    }
    SetEvent(shared->idle.get());
    return 0;
}

} // namespace

Publisher::~Publisher() {
    Stop(publicationWaitMilliseconds);
}

Failure Publisher::Start(HWND window, const ShellServices& services, Done done, void* context) noexcept {
    std::shared_ptr<PublisherShared>* handed = nullptr; // the thread's own reference, which it takes over
    try {
        shared = std::make_shared<PublisherShared>();
        handed = new std::shared_ptr<PublisherShared>{shared};
    } catch (const std::bad_alloc&) {
        shared.reset();
        return Fail(Step::startThread, E_OUTOFMEMORY);
    }
    shared->window = window;
    shared->services = services;
    shared->done = done;
    shared->context = context;
    shared->wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    shared->idle.reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    UniqueHandle started;
    if (shared->wake && shared->idle) {
        started.reset(CreateThread(nullptr, 0, PublishingThread, handed, 0, nullptr));
    }
    if (!started) {
        const DWORD error = GetLastError();
        delete handed;
        shared.reset();
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY) {
            return Fail(Step::startThread, E_OUTOFMEMORY); // the library's one rule for running out of memory
        }
        return Fail(Step::startThread, HRESULT_FROM_WIN32(error == ERROR_SUCCESS ? ERROR_INVALID_FUNCTION : error));
    }
    thread = std::move(started);
    return {};
}

bool Publisher::Publish(std::shared_ptr<const JumpListCopy> list, JumpListForm form) noexcept {
    if (!shared || !list) {
        return false;
    }
    {
        const std::lock_guard lock{shared->mutex};
        if (shared->stopped) {
            return false;
        }
        shared->latest = std::move(list);
        shared->form = form;
        shared->owed = true;
        ResetEvent(shared->idle.get());
    }
    SetEvent(shared->wake.get());
    return true;
}

bool Publisher::Republish(JumpListForm form) noexcept {
    if (!shared) {
        return false;
    }
    {
        const std::lock_guard lock{shared->mutex};
        if (shared->stopped || !shared->latest) {
            return false;
        }
        shared->form = form;
        shared->owed = true;
        ResetEvent(shared->idle.get());
    }
    SetEvent(shared->wake.get());
    return true;
}

bool Publisher::WaitUntilIdle(DWORD milliseconds) const noexcept {
    return !shared || WaitForSingleObject(shared->idle.get(), milliseconds) == WAIT_OBJECT_0;
}

void Publisher::StopOrders() noexcept {
    if (!shared) {
        return;
    }
    {
        const std::lock_guard lock{shared->mutex};
        shared->stopped = true;
        shared->owed = false;
    }
    SetEvent(shared->wake.get());
}

bool Publisher::Stop(DWORD milliseconds) noexcept {
    if (!shared || !thread) {
        return true;
    }
    StopOrders();
    const bool ended = WaitForSingleObject(thread.get(), milliseconds) == WAIT_OBJECT_0;
    thread.reset();
    return ended;
}

bool Publisher::HasList() const noexcept {
    if (!shared) {
        return false;
    }
    const std::lock_guard lock{shared->mutex};
    return static_cast<bool>(shared->latest);
}

std::shared_ptr<const JumpListCopy> Publisher::Latest() const noexcept {
    if (!shared) {
        return nullptr;
    }
    const std::lock_guard lock{shared->mutex};
    return shared->latest;
}

JumpListResult Publisher::LastRelayPublication() const noexcept {
    if (!shared) {
        return {};
    }
    const std::lock_guard lock{shared->mutex};
    try {
        return shared->lastRelay;
    } catch (const std::bad_alloc&) {
        JumpListResult unknown; // too little memory to copy it: say so rather than end the process
        unknown.failure.step = Step::checkList;
        unknown.failure.error = E_OUTOFMEMORY;
        return unknown;
    }
}

Failure Publisher::LastRelayFailure() const noexcept {
    if (!shared) {
        return {};
    }
    const std::lock_guard lock{shared->mutex};
    try {
        return shared->lastRelay.failure;
    } catch (const std::bad_alloc&) {
        Failure unknown;
        unknown.step = shared->lastRelay.failure.step;
        unknown.error = shared->lastRelay.failure.error;
        return unknown;
    }
}

} // namespace jumptask
