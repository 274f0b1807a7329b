// ComApartment on threads of every kind: none yet, the same apartment already, the other one.
#include "jumptask/com.h"

#include <objbase.h>

#include <gtest/gtest.h>

#include <thread>

namespace jumptask {
namespace {

// The apartment the calling thread is in now: 1 single-threaded, 2 multithreaded, 0 none.
int ApartmentNow() {
    // A thread in no apartment makes the call fail, which gives 0.
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(CoGetApartmentType(&type, &qualifier))) {
        return 0;
    }
    // The process's first single-threaded apartment is reported as APTTYPE_MAINSTA and later ones
    // as APTTYPE_STA, so whatever is not multithreaded counts as 1.
    return type == APTTYPE_MTA ? 2 : 1;
}

// COM counts entries per thread, so a new thread starts with none of its own and leaves the test
// runner's thread alone. The join keeps the body's checks inside the running test.
template <typename Body> void OnANewThread(Body body) {
    std::thread thread{body};
    thread.join();
}

TEST(ComApartment, EntersASingleThreadedApartmentAndLeavesIt) {
    OnANewThread([] {
        {
            const ComApartment apartment;
            EXPECT_EQ(apartment.Result(), S_OK);
            EXPECT_TRUE(apartment.Entered());
            EXPECT_TRUE(apartment.Usable());
            EXPECT_EQ(ApartmentNow(), 1);
            {
                const ComApartment again;
                EXPECT_EQ(again.Result(), S_FALSE) << "the same apartment, one more entry";
                EXPECT_TRUE(again.Entered());
            }
            EXPECT_EQ(ApartmentNow(), 1) << "the inner one left only its own entry";
        }
        EXPECT_EQ(ApartmentNow(), 0) << "the thread left the apartment";
    });
}

TEST(ComApartment, InTheMultithreadedApartmentAlreadyItEntersNothingAndSaysSo) {
    OnANewThread([] {
        // A failed ASSERT returns from the lambda only, not from the test.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            const ComApartment apartment;
            EXPECT_EQ(apartment.Result(), RPC_E_CHANGED_MODE);
            EXPECT_FALSE(apartment.Entered());
            EXPECT_TRUE(apartment.Usable());
        }
        // Had the guard called CoUninitialize without an entry of its own, it would have used up
        // this thread's only one.
        EXPECT_EQ(ApartmentNow(), 2) << "the thread's own apartment is untouched";
        CoUninitialize();
    });
}

} // namespace
} // namespace jumptask
