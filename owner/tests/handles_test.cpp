// Owned handles: every move, reset and release closes each value exactly once, whatever the kind of
// owner; and each of the system's closers really closes its kind of handle.
#include "jumptask/handles.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace jumptask {
namespace {

// What was closed, in order, by the owners under test: each value is named by a small number.
std::vector<int> closed;

// An owner of plain numbers, 0 for none, whose closing is recorded.
struct CountedTraits {
    using Type = int;
    static Type None() noexcept { return 0; }
    // Recording can allocate, and a throw out of a noexcept function ends the program. A None
    // passed here would show up as a 0 in the record, which no row expects.
    static void Close(Type value) noexcept { closed.push_back(value); }
};

// PutThrough asks four things of a kind: its Owner type, Make to create a value with a given name,
// NameOf to read the name back (0 for none), and CloseByHand for a value that no owner holds any
// more.
struct CountedKind {
    using Owner = Unique<CountedTraits>;
    static int Make(int name) { return name; }
    static int NameOf(int value) { return value; }
    static void CloseByHand(int value) { closed.push_back(value); }
};

// A COM object counting its references, recorded as closed at its last Release.
class Counted final : public IUnknown {
public:
    // The count starts at 1, so the pointer from Make carries one reference for its owner to take
    // over. An owner that added another would leave the object unrecorded and fail the row.
    explicit Counted(int given) noexcept : name{given} {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        *object = id == __uuidof(IUnknown) ? this : nullptr;
        if (*object == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // The count is a plain integer, not an interlocked one, so an object must stay on one thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) {
            // The name is recorded before the delete because it is a member. The count to return
            // is already in a local, so nothing of the object is read after it has gone.
            closed.push_back(name);
            delete this;
        }
        return left;
    }
    const int name;

private:
    // A private destructor leaves Release as the only way to destroy an object, so none can vanish
    // without being recorded.
    ~Counted() = default;
    ULONG references = 1;
};

struct ComKind {
    using Owner = ComPointer<IUnknown>;
    static IUnknown* Make(int name) { return new Counted{name}; }
    // The downcast holds only because the pointers passed here come from Make, which creates
    // nothing but Counted objects.
    static int NameOf(IUnknown* object) { return object == nullptr ? 0 : static_cast<Counted*>(object)->name; }
    static void CloseByHand(IUnknown* object) { object->Release(); }
};

enum class Operation {
    keep,
    moveConstruct,
    moveAssign,
    moveAssignToItself,
    moveAssignFromNone,
    moveAssignIntoNone,
    swapByMoves,
    reset,
    resetToAnother,
    resetToItsOwn,
    release,
    put,
};

struct MoveCase {
    const char* name;
    Operation operation;
    int firstHolds; // after the operation; 0: none
    int secondHolds;
    // The order counts: {2, 1} means 2 was closed first.
    std::vector<int> closedDuring; // in order
    // Compared after sorting, so a row must list these in ascending order.
    std::vector<int> closedAfter;  // when both owners have gone, and what was released closed by hand
};

// GoogleTest prints a parameter with this operator when a row fails, instead of dumping its bytes.
std::ostream& operator<<(std::ostream& stream, const MoveCase& row) {
    return stream << row.name;
}

// Two owners, of values 1 and 2, put through the row's operation.
template <typename Kind> void PutThrough(const MoveCase& row) {
    using Owner = typename Kind::Owner;
    // The record is shared by all tests of the program, so each run starts by emptying it.
    closed.clear();
    typename Owner::Type released = Owner{}.get();
    {
        // The inner scope makes both owners go before the final comparison. They go in reverse
        // order, second before first.
        Owner first{Kind::Make(1)};
        Owner second{Kind::Make(2)};
        switch (row.operation) {
        case Operation::keep:
            break;
        case Operation::moveConstruct: {
            // This third owner dies at the end of its case, ahead of the check below, so value 1
            // counts as closed during the operation.
            const Owner third{std::move(first)};
            EXPECT_EQ(Kind::NameOf(third.get()), 1);
            break;
        }
        case Operation::moveAssign:
            first = std::move(second);
            break;
        case Operation::moveAssignToItself: {
            // The reference keeps the self-move out of sight of compiler warnings. An owner that
            // closed its old value without noticing would lose 1 here, where the row expects
            // nothing closed.
            Owner& same = first;
            first = std::move(same);
            break;
        }
        case Operation::moveAssignFromNone:
            // The reset closes 2, then taking over none closes 1, which gives the row's {2, 1}.
            second.reset();
            first = std::move(second);
            break;
        case Operation::moveAssignIntoNone:
            first.reset();
            first = std::move(second);
            break;
        case Operation::swapByMoves: {
            // Value 1 goes to third, 2 to first, then 1 to second. Third is empty when it dies, so
            // nothing is closed.
            Owner third{std::move(first)};
            first = std::move(second);
            second = std::move(third);
            break;
        }
        case Operation::reset:
            first.reset();
            break;
        case Operation::resetToAnother:
            // The argument is evaluated before the call, so 3 already exists when 1 is closed.
            first.reset(Kind::Make(3));
            break;
        case Operation::resetToItsOwn:
            // Closing 1 here would leave the owner holding a closed value, to be closed a second
            // time at its end.
            first.reset(first.get());
            break;
        case Operation::release:
            released = first.release();
            break;
        // The row expects 1 closed during the operation: put has to give up the held value before
        // its address is written through, or 1 would be lost.
        case Operation::put:
            *first.put() = Kind::Make(5);
            break;
        }
        EXPECT_EQ(closed, row.closedDuring) << "closed by the operation";
        // What a moved-from owner holds is what is under test here: none.
        EXPECT_EQ(Kind::NameOf(first.get()), row.firstHolds);   // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(Kind::NameOf(second.get()), row.secondHolds); // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(static_cast<bool>(first), row.firstHolds != 0);
        // Emptied so that the record from here on holds only what the end of the scope and the
        // closing by hand add.
        closed.clear();
    }
    // Only the release row changes this from none. The value has left its owner, so without
    // closing by hand the COM object would leak.
    if (released != Owner{}.get()) {
        EXPECT_EQ(Kind::NameOf(released), 1) << "release gives the value held";
        Kind::CloseByHand(released);
    }
    // The order after the scope varies by row: kept owners give {2, 1}, for instance, since second
    // goes first. Sorting keeps duplicates, so a double close still fails.
    std::sort(closed.begin(), closed.end());
    EXPECT_EQ(closed, row.closedAfter) << "closed afterwards: each value once, none twice";
}

class OwnerMoves : public testing::TestWithParam<MoveCase> {};

TEST_P(OwnerMoves, ClosesEachValueOnceOwningNumbers) {
    PutThrough<CountedKind>(GetParam());
}

TEST_P(OwnerMoves, ClosesEachValueOnceOwningComObjects) {
    PutThrough<ComKind>(GetParam());
}

// The generator turns each row's name into part of the test's name, so names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(MovesAndResets,
                         OwnerMoves,
                         testing::Values(MoveCase{"Kept", Operation::keep, 1, 2, {}, {1, 2}},
                                         MoveCase{"MovedIntoANewOwner", Operation::moveConstruct, 0, 2, {1}, {2}},
                                         MoveCase{"MovedOverAnother", Operation::moveAssign, 2, 0, {1}, {2}},
                                         MoveCase{"MovedOntoItself", Operation::moveAssignToItself, 1, 2, {}, {1, 2}},
                                         MoveCase{
                                             "AnEmptyOneMovedOverIt", Operation::moveAssignFromNone, 0, 0, {2, 1}, {}},
                                         MoveCase{"MovedIntoAnEmptyOne", Operation::moveAssignIntoNone, 2, 0, {1}, {2}},
                                         MoveCase{"SwappedByThreeMoves", Operation::swapByMoves, 2, 1, {}, {1, 2}},
                                         MoveCase{"Reset", Operation::reset, 0, 2, {1}, {2}},
                                         MoveCase{"ResetToAnother", Operation::resetToAnother, 3, 2, {1}, {2, 3}},
                                         MoveCase{"ResetToTheValueItHolds", Operation::resetToItsOwn, 1, 2, {}, {1, 2}},
                                         MoveCase{"Released", Operation::release, 0, 2, {}, {1, 2}},
                                         MoveCase{"WrittenThroughPut", Operation::put, 5, 2, {1}, {2, 5}}),
                         [](const testing::TestParamInfo<MoveCase>& row) { return std::string{row.param.name}; });

// The system's own closers: a value held by an owner is open, and closed once the owner has gone.
struct CloserCase {
    const char* name;
    // A plain function pointer suffices because the lambdas in the rows capture nothing.
    void (*check)();
};

std::ostream& operator<<(std::ostream& stream, const CloserCase& row) {
    return stream << row.name;
}

// ASSERT_TRUE returns from the function it stands in, so this one must return void. The check
// inside the scope proves that isOpen can say yes, without which the last expectation would mean
// nothing.
template <typename Owner, typename Make, typename IsOpen> void ClosesWhenItGoes(Make make, IsOpen isOpen) {
    typename Owner::Type value{};
    {
        const Owner owner{make()};
        ASSERT_TRUE(owner) << "made";
        value = owner.get();
        ASSERT_TRUE(isOpen(value));
    }
    // Windows may give a closed handle's value to a new object, so nothing should be opened
    // between the owner's end and this check.
    EXPECT_FALSE(isOpen(value)) << "closed when its owner went";
}

bool KernelHandleOpen(HANDLE handle) {
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

class Closers : public testing::TestWithParam<CloserCase> {};

TEST_P(Closers, CloseTheirKindOfHandle) {
    GetParam().check();
}

INSTANTIATE_TEST_SUITE_P(
    SystemClosers,
    Closers,
    testing::Values(
        CloserCase{"AnEvent",
                   [] {
                       ClosesWhenItGoes<UniqueHandle>([] { return CreateEventW(nullptr, TRUE, FALSE, nullptr); },
                                                      KernelHandleOpen);
                   }},
        CloserCase{"ASnapshot",
                   [] {
                       // A failed snapshot is INVALID_HANDLE_VALUE, not null, which is why the
                       // file kind of owner fits here.
                       ClosesWhenItGoes<UniqueFileHandle>(
                           [] { return CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0); }, KernelHandleOpen);
                   }},
        CloserCase{"ARegistryKey",
                   [] {
                       ClosesWhenItGoes<UniqueRegistryKey>(
                           [] {
                               HKEY key = nullptr;
                               // The function returns an error code and hands the key out by
                               // pointer, so failure is turned into null, the key owner's none.
                               // KEY_READ includes the right to query, which the check below
                               // needs.
                               return RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key) == ERROR_SUCCESS
                                          ? key
                                          : nullptr;
                           },
                           [](HKEY key) {
                               DWORD subkeys = 0;
                               return RegQueryInfoKeyW(key,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       &subkeys,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       nullptr) == ERROR_SUCCESS;
                           });
                   }},
        CloserCase{"AWindow",
                   [] {
                       ClosesWhenItGoes<UniqueWindow>(
                           [] {
                               // STATIC is a system class and needs no registration. A window can
                               // be destroyed only by the thread that created it, so the owner
                               // must go on this same thread.
                               return CreateWindowExW(
                                   0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
                           },
                           [](HWND window) { return IsWindow(window) != FALSE; });
                   }}),
    [](const testing::TestParamInfo<CloserCase>& row) { return std::string{row.param.name}; });

// None is what the handle's own functions give for none: a kernel object's null, a file's
// INVALID_HANDLE_VALUE (so that a failed CreateFileW is never closed, and a null one never taken for
// a file).
TEST(Owners, HoldWhatTheirFunctionsGiveForNone) {
    EXPECT_EQ(UniqueHandle{}.get(), nullptr);
    EXPECT_EQ(UniqueFileHandle{}.get(), INVALID_HANDLE_VALUE);
    const UniqueFileHandle missing{
        CreateFileW(L"Z:\\no such folder\\no such file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    // INVALID_HANDLE_VALUE is not null, so an owner that only tested for null would count this
    // failed open as a file.
    EXPECT_FALSE(missing);
    EXPECT_FALSE(UniqueRegistryKey{});
    EXPECT_FALSE(ComPointer<IUnknown>{});
}

} // namespace
} // namespace jumptask
