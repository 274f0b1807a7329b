// The shell double for an application's tests: put in place for the process, set as the user would
// set the shell, read back, an item removed or clicked as the user would.
#include "jumptask/testing.h"

#include "failure.h"
#include "jumptask/handles.h"
#include "shell_double.h"

#include <new>
#include <stdexcept>
#include <type_traits>

namespace jumptask {
namespace {

// Which destinations the shell shows: the first `slots` across the categories in their order; every
// task.
void MarkShown(std::vector<CommittedCategory>& categories, UINT slots) noexcept {
    UINT counted = 0;
    for (CommittedCategory& category : categories) {
        for (CommittedItem& item : category.items) {
            item.shown = category.kind == CategoryKind::tasks || counted++ < slots;
        }
    }
}

// The committed categories for `appUserModelId` (null: the last committed), with the ID found.
// Called with the state's lock held.
std::vector<CommittedCategory>* Find(ShellDoubleState& state, const wchar_t* appUserModelId, std::wstring& found) {
    if (appUserModelId == nullptr) {
        if (!state.lastCommitted) {
            return nullptr;
        }
        found = *state.lastCommitted;
    } else {
        found = appUserModelId;
    }
    const auto list = state.lists.find(found);
    return list == state.lists.end() ? nullptr : &list->second;
}

const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

// A copy of the shown item at the place, and its list's ID; or why there is none.
Failure ShownItem(ShellDoubleState& state,
                  std::size_t category,
                  std::size_t item,
                  const wchar_t* appUserModelId,
                  CommittedItem& copy,
                  std::wstring& id) {
    const std::lock_guard lock{state.mutex};
    std::vector<CommittedCategory>* categories = Find(state, appUserModelId, id);
    if (categories == nullptr || category >= categories->size() || item >= (*categories)[category].items.size()) {
        return Fail(Step::findCommittedItem, notFound, category, item);
    }
    MarkShown(*categories, state.slots);
    copy = (*categories)[category].items[item];
    return copy.shown ? Failure{} : Fail(Step::findCommittedItem, notFound, category, item);
}

// The command line the shell starts for a file: its handler's template with the file for "%1" (or
// "%L"), or after it when the template names no file.
std::wstring Expanded(std::wstring command, const std::wstring& file) {
    bool named = false;
    for (const wchar_t* placeholder : {L"%1", L"%L", L"%l"}) {
        for (std::size_t at = command.find(placeholder); at != std::wstring::npos;
             at = command.find(placeholder, at + file.size())) {
            command.replace(at, 2, file);
            named = true;
        }
    }
    return named ? command : command + L" \"" + file + L"\"";
}

ClickResult Clicked(ShellDoubleState& state,
                    std::size_t category,
                    std::size_t item,
                    const wchar_t* appUserModelId,
                    std::uint32_t waitMilliseconds) {
    ClickResult result;
    CommittedItem clicked;
    std::wstring id;
    result.failure = ShownItem(state, category, item, appUserModelId, clicked, id);
    if (!Succeeded(result)) {
        return result;
    }
    if (clicked.separator) {
        result.failure = Fail(Step::findCommittedItem, E_INVALIDARG, category, item);
        return result;
    }
    std::wstring commandLine;
    const wchar_t* folder = nullptr;
    if (!clicked.filePath.empty()) {
        const std::optional<std::wstring> handler = RegisteredHandler(clicked.filePath, id);
        if (!handler) {
            result.failure = FailAt(Step::startClicked, HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION), clicked.filePath);
            return result;
        }
        commandLine = Expanded(*handler, clicked.filePath);
    } else {
        commandLine = L"\"" + clicked.path + L"\"" + (clicked.arguments.empty() ? L"" : L" " + clicked.arguments);
        folder = clicked.workingDirectory.empty() ? nullptr : clicked.workingDirectory.c_str();
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &started) ==
        FALSE) {
        result.failure = FailAt(Step::startClicked,
                                HRESULT_FROM_WIN32(GetLastError()),
                                clicked.filePath.empty() ? clicked.path : clicked.filePath);
        return result;
    }
    const UniqueHandle thread{started.hThread};
    const UniqueHandle process{started.hProcess};
    result.process = started.dwProcessId;
    const DWORD wait = waitMilliseconds == 0 ? defaultClickWaitMilliseconds : waitMilliseconds;
    if (WaitForSingleObject(process.get(), wait) != WAIT_OBJECT_0) {
        result.failure = Fail(Step::waitForClicked, HRESULT_FROM_WIN32(ERROR_TIMEOUT), category, item);
    } else {
        GetExitCodeProcess(process.get(), &result.exitCode);
    }
    return result;
}

template <typename Body> auto Guarded(Step step, Body&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    decltype(body()) failed{};
    if constexpr (std::is_same_v<decltype(body()), Failure>) {
        failed = Fail(step, E_OUTOFMEMORY);
    } else {
        failed.failure.step = step;
        failed.failure.error = E_OUTOFMEMORY;
    }
    return failed;
}

} // namespace

TestShell::TestShell() noexcept {
    try {
        state = std::make_shared<ShellDoubleState>();
    } catch (const std::bad_alloc&) {
        status.step = Step::placeTestShell;
        status.error = E_OUTOFMEMORY;
        return;
    }
    if (!PlaceTestShell(state)) {
        state.reset(); // another one is in place: this one reads back nothing
        status.step = Step::placeTestShell;
        status.error = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
    }
}

TestShell::~TestShell() {
    RemoveTestShell(state.get());
}

Failure TestShell::Status() const noexcept {
    return Guarded(Step::placeTestShell, [&] { return status; });
}

void TestShell::SetSlots(UINT slots) noexcept {
    if (state) {
        const std::lock_guard lock{state->mutex};
        state->slots = slots;
    }
}

void TestShell::SetRecentTracking(bool on) noexcept {
    if (state) {
        const std::lock_guard lock{state->mutex};
        state->recentTracking = on;
    }
}

void TestShell::FailAt(Step step, HRESULT error, std::uint32_t occurrence) noexcept {
    if (!state || SUCCEEDED(error) || occurrence == 0) {
        return;
    }
    const std::lock_guard lock{state->mutex};
    try {
        state->failures.push_back({step, error, occurrence});
    } catch (const std::bad_alloc&) {
        // Nothing planned: the test then sees the step succeed where it asked it to fail.
    }
}

CommittedList TestShell::Committed(const wchar_t* appUserModelId) const noexcept {
    return Guarded(Step::readCommitted, [&] {
        CommittedList list;
        if (!state) {
            list.failure = status;
            return list;
        }
        const std::lock_guard lock{state->mutex};
        std::vector<CommittedCategory>* categories = Find(*state, appUserModelId, list.appUserModelId);
        if (categories == nullptr) {
            list.failure = Fail(Step::readCommitted, notFound);
            return list;
        }
        MarkShown(*categories, state->slots);
        list.categories = *categories;
        return list;
    });
}

ShellActivity TestShell::Activity() const noexcept {
    if (!state) {
        return {};
    }
    const std::lock_guard lock{state->mutex};
    return state->activity;
}

Failure TestShell::Remove(std::size_t category, std::size_t item, const wchar_t* appUserModelId) noexcept {
    return Guarded(Step::findCommittedItem, [&] {
        if (!state) {
            return status;
        }
        const std::lock_guard lock{state->mutex};
        std::wstring id;
        std::vector<CommittedCategory>* categories = Find(*state, appUserModelId, id);
        if (categories == nullptr || category >= categories->size() || item >= (*categories)[category].items.size()) {
            return Fail(Step::findCommittedItem, notFound, category, item);
        }
        CommittedCategory& holder = (*categories)[category];
        if (holder.kind == CategoryKind::tasks) {
            return Fail(Step::findCommittedItem, E_INVALIDARG, category, item); // the user cannot remove a task
        }
        MarkShown(*categories, state->slots);
        if (!holder.items[item].shown) {
            return Fail(Step::findCommittedItem, notFound, category, item);
        }
        std::vector<CommittedItem>& removed = state->removed[id];
        removed.push_back(holder.items[item]);
        holder.items.erase(holder.items.begin() + static_cast<std::ptrdiff_t>(item));
        return Failure{};
    });
}

ClickResult TestShell::Click(std::size_t category,
                             std::size_t item,
                             const wchar_t* appUserModelId,
                             std::uint32_t waitMilliseconds) noexcept {
    return Guarded(Step::findCommittedItem, [&] {
        if (!state) {
            ClickResult refused;
            refused.failure = status;
            return refused;
        }
        return Clicked(*state, category, item, appUserModelId, waitMilliseconds);
    });
}

} // namespace jumptask
