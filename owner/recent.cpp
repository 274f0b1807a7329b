// The shell's Recent for one application: a file added, the application's own entries cleared.
#include "jumptask/recent.h"

#include "description.h"
#include "failure.h"
#include "jumptask/com.h"
#include "jumptask/handles.h"
#include "jumptask/sys/shell.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <new>
#include <stdexcept>

namespace jumptask {
namespace {

// Adds one file to the shell's Recent list and removes an application's destinations, returning
// failure records instead of throwing. AddToRecent enters a COM apartment and lets Guarded run
// Add, which checks the path and then hands the shell either an ID list or a shell item paired
// with the application ID. ClearRecent obtains a destinations object from the given services, or
// from CreateSystemDestinations when they name no factory, sets the ID and only then removes.
HRESULT CreateSystemDestinations(IApplicationDestinations** destinations) noexcept {
    return CoCreateInstance(CLSID_ApplicationDestinations, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(destinations));
}

Failure Add(const wchar_t* path, const wchar_t* appUserModelId) {
    if (path == nullptr || path[0] == L'\0') {
        return Fail(Step::checkFile, E_INVALIDARG);
    }
    std::wstring checked;
    Failure refused = CheckGivenPath(path, Step::checkFile, checked);
    if (!Succeeded(refused)) {
        return refused;
    }
    // An ID given to a shell that takes none is dropped without a failure: the file is then added
    // by its ID list alone.
    if (appUserModelId == nullptr || !ShellTakesApplicationIds()) {
        // An ID list, not SHARD_PATHW: Wine's shell takes a wide path for an ANSI one.
        UniqueTaskMemory<ITEMIDLIST_ABSOLUTE> list;
        const HRESULT parsed = SHParseDisplayName(checked.c_str(), nullptr, list.put(), 0, nullptr);
        if (FAILED(parsed)) {
            return FailAt(Step::parsePath, parsed, checked);
        }
        // SHAddToRecentDocs returns nothing, so the empty Failure below means that the request was
        // made, not that the shell listed the file.
        SHAddToRecentDocs(SHARD_PIDL, list.get());
        return {};
    }
    ComPointer<IShellItem> item;
    const HRESULT made = SHCreateItemFromParsingName(checked.c_str(), nullptr, IID_PPV_ARGS(item.put()));
    if (FAILED(made)) {
        return FailAt(Step::createShellItem, made, checked);
    }
    SHARDAPPIDINFO information{item.get(), appUserModelId};
    SHAddToRecentDocs(SHARD_APPIDINFO, &information);
    return {};
}

// Both handlers fall through to the last return, so a string too long to build is reported as
// E_OUTOFMEMORY too.
template <typename Body> Failure Guarded(Step step, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return Fail(step, E_OUTOFMEMORY);
}

} // namespace

bool ShellTakesApplicationIds() noexcept {
    // Wine's ntdll exports its version; its SHAddToRecentDocs takes paths and ID lists only.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

Failure AddToRecent(const wchar_t* path, const wchar_t* appUserModelId) noexcept {
    // Declared ahead of the work so that it outlives the COM pointers Add holds, which must be
    // released before the apartment is left.
    const ComApartment apartment;
    return Guarded(Step::checkFile, [&] { return Add(path, appUserModelId); });
}

Failure ClearRecent(const wchar_t* appUserModelId) noexcept {
    return ClearRecent(appUserModelId, ShellServices{});
}

Failure ClearRecent(const wchar_t* appUserModelId, const ShellServices& services) noexcept {
    const ComApartment apartment;
    ComPointer<IApplicationDestinations> destinations;
    const auto create = services.createDestinations != nullptr ? services.createDestinations : CreateSystemDestinations;
    HRESULT result = create(destinations.put());
    if (FAILED(result)) {
        return Fail(Step::createDestinations, result);
    }
    // The ID has to be set before the removal; with a null one the shell goes by the process's own
    // ID.
    if (appUserModelId != nullptr) {
        result = destinations->SetAppID(appUserModelId);
        if (FAILED(result)) {
            return Fail(Step::setAppId, result);
        }
    }
    result = destinations->RemoveAllDestinations();
    return FAILED(result) ? Fail(Step::removeDestinations, result) : Failure{};
}

} // namespace jumptask
