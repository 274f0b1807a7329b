// The application thread's time in making a receiver with a list, and in Update, when the list's
// commit takes COMMIT-MS (stand-ins whose CommitList sleeps), against the whole publication on the
// calling thread, which is what making a receiver cost before publishing moved to a thread of its
// own. It measures and reports; it asserts nothing.
//   publish_timer ROUNDS [COMMIT-MS]   ROUNDS of each (default COMMIT-MS: 100)
#include "jumptask/owner.h"
#include "owner/tests/stand_ins.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t applicationId[] = L"JumpTaskRelay.Bench.Publish";

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Ignore(std::uint32_t, void*) noexcept {}

// The relay beside this program, which the list's relay form names.
std::wstring Relay() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring relay = path;
    return relay.substr(0, relay.find_last_of(L'\\') + 1) + L"jumptask-relay.exe";
}

void Report(const char* what, const std::vector<double>& times) {
    std::printf("| %s | %.3f ms | %.3f ms | %u |\n",
                what,
                Median(times),
                *std::max_element(times.begin(), times.end()),
                static_cast<unsigned>(times.size()));
}

} // namespace

int wmain(int count, wchar_t** arguments) {
    const int rounds = count >= 2 ? _wtoi(arguments[1]) : 0;
    const int commit = count >= 3 ? _wtoi(arguments[2]) : 100;
    if (rounds <= 0 || commit < 0 || count > 3) {
        std::fprintf(stderr, "usage: publish_timer ROUNDS [COMMIT-MS]\n");
        return 2;
    }
    using namespace jumptask;
    const std::wstring relay = Relay();
    const JumpItem tasks[] = {{.title = L"New window", .taskNumber = 1}, {.title = L"New note", .taskNumber = 2}};
    const JumpItem projects[] = {{.title = L"Board", .taskNumber = 20}, {.title = L"Notes", .taskNumber = 21}};
    const JumpCategory categories[] = {{.title = L"Recent projects", .items = projects}};
    const JumpList list{.tasks = tasks, .categories = categories, .relayPath = relay.c_str()};
    testing::ResetStandIns();
    testing::SetCommitMilliseconds(static_cast<DWORD>(commit));
    const ShellServices services = testing::StandInServices();

    // Before: the whole publication on the calling thread.
    std::vector<double> whole;
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    for (int round = 0; round < rounds; ++round) {
        LARGE_INTEGER began;
        LARGE_INTEGER ended;
        QueryPerformanceCounter(&began);
        const JumpListResult published = PublishJumpList(list, JumpListForm::relay, window, services);
        QueryPerformanceCounter(&ended);
        if (!Succeeded(published)) {
            std::fprintf(stderr,
                         "publish_timer: the list was not published (step %u)\n",
                         static_cast<unsigned>(published.failure.step));
            return 1;
        }
        whole.push_back(Milliseconds(began, ended));
    }
    DestroyWindow(window);

    // Now: making the receiver, and each Update, on the calling thread.
    std::vector<double> making;
    std::vector<double> updating;
    std::vector<double> bare; // a receiver without a list: what making one costs besides the list
    for (int round = 0; round < rounds; ++round) {
        LARGE_INTEGER began;
        LARGE_INTEGER made;
        QueryPerformanceCounter(&began);
        const ReceiverWithServices receiver{
            {.appUserModelId = applicationId, .delivery = Delivery::callback, .taskCallback = Ignore}, services};
        QueryPerformanceCounter(&made);
        bare.push_back(Milliseconds(began, made));
    }
    for (int round = 0; round < rounds; ++round) {
        LARGE_INTEGER began;
        LARGE_INTEGER made;
        QueryPerformanceCounter(&began);
        ReceiverWithServices receiver{
            {.appUserModelId = applicationId, .list = &list, .delivery = Delivery::callback, .taskCallback = Ignore},
            services};
        QueryPerformanceCounter(&made);
        making.push_back(Milliseconds(began, made));
        if (!Succeeded(receiver.Status())) {
            std::fprintf(stderr, "publish_timer: the receiver did not start\n");
            return 1;
        }
        QueryPerformanceCounter(&began);
        const Failure updated = receiver.Update(list);
        QueryPerformanceCounter(&made);
        if (!Succeeded(updated)) {
            std::fprintf(
                stderr, "publish_timer: the update was refused (step %u)\n", static_cast<unsigned>(updated.step));
            return 1;
        }
        updating.push_back(Milliseconds(began, made));
    }
    std::printf("| on the application's thread, the commit taking %d ms | median | at most | runs |\n", commit);
    std::printf("| --- | ---: | ---: | ---: |\n");
    Report("`PublishJumpList` of the list (what making a receiver cost before)", whole);
    Report("making a receiver with the list", making);
    Report("making a receiver without a list", bare);
    Report("`Update` while a publication runs", updating);
    return 0;
}
