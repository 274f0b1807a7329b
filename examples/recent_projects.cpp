// An application whose Jump List changes while it runs: a "Recent projects" category that grows as
// projects are opened, each project also recorded for the shell's Recent category, and the items the
// user removes from the list dropped from the application's own model. Single-instance: started again
// with a project's file ("Project 7.rproj"), it opens that project in the running instance.
//   Tasks: 1 opens the next project (a file in the temporary folder), 2 quits; an item of "Recent
//   projects" reopens its project. Each line of output says what happened.
#include <jumptask/owner.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr wchar_t appId[] = L"JumpTaskRelay.RecentProjects";
constexpr std::uint32_t openNext = 1;
constexpr std::uint32_t quit = 2;
constexpr std::uint32_t firstProject = 100; // a project's item: its number after this
constexpr std::size_t shownProjects = 5;

const jumptask::JumpItem tasks[] = {{.title = L"Open the next project", .taskNumber = openNext},
                                    {.title = L"Quit", .taskNumber = quit}};

struct Projects {
    std::vector<std::uint32_t> recent; // the newest first
    std::uint32_t opened = 0;
    jumptask::JumpTaskReceiver* receiver = nullptr;
};

// The list as the application's model has it now: its recent projects above the Tasks, then the
// shell's own Recent category (the files recorded with AddToRecent, when their type is registered).
void UpdateList(Projects& projects) {
    std::vector<std::wstring> titles;
    for (const std::uint32_t project : projects.recent) {
        titles.push_back(L"Project " + std::to_wstring(project));
    }
    std::vector<jumptask::JumpItem> items;
    for (std::size_t index = 0; index < titles.size(); ++index) {
        items.push_back({.title = titles[index].c_str(), .taskNumber = firstProject + projects.recent[index]});
    }
    const jumptask::JumpCategory categories[] = {{.title = L"Recent projects", .items = items},
                                                 {.known = jumptask::KnownCategory::recent}};
    if (projects.receiver == nullptr) {
        return; // no memory for one at start-up: the application runs without its list
    }
    // Copied whole and published on the receiver's own thread: this returns at once.
    const jumptask::Failure updated =
        projects.receiver->Update({.tasks = tasks, .categories = std::span{categories}.subspan(items.empty() ? 1 : 0)});
    std::printf("update: %s\n", jumptask::StepName(updated.step));
}

void Open(Projects& projects, std::uint32_t project) {
    std::printf("project %u\n", static_cast<unsigned>(project));
    // A file of its own, recorded for this application's Recent category.
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring{folder} + L"Project " + std::to_wstring(project) + L".rproj";
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    std::printf("recorded: %s\n", jumptask::StepName(jumptask::AddToRecent(path.c_str(), appId).step));
    std::erase(projects.recent, project);
    projects.recent.insert(projects.recent.begin(), project);
    if (projects.recent.size() > shownProjects) {
        projects.recent.pop_back();
    }
    UpdateList(projects);
}

void OnTask(std::uint32_t task, void* context) noexcept {
    auto& projects = *static_cast<Projects*>(context);
    if (task == quit) {
        PostQuitMessage(0);
    } else if (task == openNext) {
        Open(projects, ++projects.opened);
    } else if (task > firstProject) {
        Open(projects, task - firstProject);
    }
    std::fflush(stdout);
}

// Another start with a project's file: "...\\Project <number>.rproj" opens that project.
bool OnSecondStart(const jumptask::SecondStart& start, void* context) noexcept {
    auto& projects = *static_cast<Projects*>(context);
    for (std::size_t index = 1; index < start.arguments.size(); ++index) {
        unsigned project = 0;
        const wchar_t* name = std::wcsrchr(start.arguments[index], L'\\');
        if (std::swscanf(name != nullptr ? name + 1 : start.arguments[index], L"Project %u.rproj", &project) == 1) {
            Open(projects, project);
        }
    }
    std::fflush(stdout);
    return true;
}

// After each publication: what the user removed from the list leaves the model too.
void OnPublished(const jumptask::Publication& published, void* context) noexcept {
    auto& projects = *static_cast<Projects*>(context);
    std::printf("published: %s\n", jumptask::StepName(published.result.failure.step)); // Wine's list is a stub
    for (const jumptask::RemovedItem& removed : published.removedSinceLast) {
        std::erase(projects.recent, removed.taskNumber - firstProject);
        std::printf("removed by the user: project %u\n", static_cast<unsigned>(removed.taskNumber - firstProject));
    }
    std::fflush(stdout);
}

} // namespace

int wmain() {
    Projects projects;
    const jumptask::JumpList list{.tasks = tasks};
    jumptask::Application application{{.receiver = {.appUserModelId = appId,
                                                    .list = &list,
                                                    .delivery = jumptask::Delivery::callback,
                                                    .taskCallback = OnTask,
                                                    .publicationCallback = OnPublished,
                                                    .secondStartCallback = OnSecondStart,
                                                    .context = &projects}}};
    if (application.HandedOver()) {
        return 0;
    }
    projects.receiver = application.Receiver();
    return jumptask::RunMessageLoop();
}
