#pragma once

// Owned handles: one owner each for a kernel object, a registry key, a window, memory the system
// allocated for the caller, and a COM interface, closed exactly once, when its owner goes. Windows only.
//
// Public, not private to the library: public classes hold them by value (InstanceMark its mutex,
// StartupResult its mark), a class's members must be complete types in its own header, and holding one
// is what makes such a class movable without closing twice. An application may use them for its own
// handles as well; nothing in them is the library's state.
//
// The vocabulary is std::unique_ptr's and WIL's (wil::unique_handle, wil::com_ptr), so that each reads
// as what it is: get() the value, still owned; put() closes what is held and gives the address of the
// now empty value, for a call that writes one out (RegOpenKeyExW, IID_PPV_ARGS); release() gives the
// value up unclosed (the caller closes it); reset(value) closes what is held and takes `value`, which
// it keeps open when it is the value already held. A moved-from owner holds none. Owners are move-only:
// a copy would close twice. Nothing here throws or allocates.

#include <windows.h>

#include <objbase.h>
#include <unknwn.h>

#include <type_traits>
#include <utility>

namespace jumptask {

// One owned value of `Traits::Type`, closed with `Traits::Close` unless it is `Traits::None()`.
// Traits: `using Type = ...; static Type None() noexcept; static void Close(Type) noexcept;`.
template <typename Traits> class Unique {
public:
    using Type = typename Traits::Type;

    Unique() noexcept : value{Traits::None()} {}
    explicit Unique(Type owned) noexcept : value{owned} {}
    Unique(Unique&& other) noexcept : value{other.release()} {}
    // Safe onto itself too: the value is released before anything is closed.
    Unique& operator=(Unique&& other) noexcept {
        reset(other.release());
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    [[nodiscard]] Type get() const noexcept { return value; }
    // True when a value other than none is held.
    explicit operator bool() const noexcept { return value != Traits::None(); }

    // For an out-parameter: closes what is held, and gives the address of the empty value.
    [[nodiscard]] Type* put() noexcept {
        reset();
        return &value;
    }
    // Gives the value up without closing it; none is held afterwards.
    [[nodiscard]] Type release() noexcept { return std::exchange(value, Traits::None()); }
    // Closes what is held (unless it is `replacement` itself) and holds `replacement`.
    void reset(Type replacement = Traits::None()) noexcept {
        const Type old = std::exchange(value, replacement);
        if (old != Traits::None() && old != replacement) {
            Traits::Close(old);
        }
    }

    // A COM interface's members, through the pointer (never the owner's: pointer->Release() would
    // release a reference the owner still counts on; reset() is the owner's).
    Type operator->() const noexcept requires std::is_base_of_v<IUnknown, std::remove_pointer_t<Type>> { return value; }

private:
    Type value; // set by every constructor: clang's analyzer does not follow a default member initializer
};

// A kernel object whose functions give null for none: events, mutexes, threads, processes, tokens.
struct HandleTraits {
    using Type = HANDLE;
    static Type None() noexcept { return nullptr; }
    static void Close(Type handle) noexcept { CloseHandle(handle); }
};
using UniqueHandle = Unique<HandleTraits>;

// A kernel object whose functions give INVALID_HANDLE_VALUE for none: CreateFileW,
// CreateToolhelp32Snapshot.
struct FileHandleTraits {
    using Type = HANDLE;
    static Type None() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type handle) noexcept { CloseHandle(handle); }
};
using UniqueFileHandle = Unique<FileHandleTraits>;

// An open registry key (RegOpenKeyExW, RegCreateKeyExW). The predefined keys are never owned.
struct RegistryKeyTraits {
    using Type = HKEY;
    static Type None() noexcept { return nullptr; }
    static void Close(Type key) noexcept { RegCloseKey(key); }
};
using UniqueRegistryKey = Unique<RegistryKeyTraits>;

// A window of this thread's own: only the thread that made a window can destroy it, so an owner stays
// on that thread.
struct WindowTraits {
    using Type = HWND;
    static Type None() noexcept { return nullptr; }
    static void Close(Type window) noexcept { DestroyWindow(window); }
};
using UniqueWindow = Unique<WindowTraits>;

// Memory the system allocated with LocalAlloc for the caller (CommandLineToArgvW, FormatMessageW).
template <typename Element> struct LocalMemoryTraits {
    using Type = Element*;
    static Type None() noexcept { return nullptr; }
    static void Close(Type memory) noexcept { LocalFree(memory); }
};
template <typename Element> using UniqueLocalMemory = Unique<LocalMemoryTraits<Element>>;

// Memory a COM call allocated for the caller (IShellItem::GetDisplayName, SHParseDisplayName).
template <typename Element> struct TaskMemoryTraits {
    using Type = Element*;
    static Type None() noexcept { return nullptr; }
    static void Close(Type memory) noexcept { CoTaskMemFree(memory); }
};
template <typename Element> using UniqueTaskMemory = Unique<TaskMemoryTraits<Element>>;

// One reference to a COM object, released when the owner goes.
template <typename Interface> struct ComTraits {
    using Type = Interface*;
    static Type None() noexcept { return nullptr; }
    static void Close(Type object) noexcept { object->Release(); }
};
template <typename Interface> using ComPointer = Unique<ComTraits<Interface>>;

} // namespace jumptask
