// The UI thread's longest frame for the home page's changes of the project store and for switching straight from
// one open editor to another, on the generated project at 5,000 and 50,000 cuts in a store of 200 more projects:
// renaming, moving to the trash, opening the trash drawer, restoring, deleting forever and emptying the trash, each
// from the call to the frame that shows the home lists read after it; and from asking for the second project while
// the first one's editor is open to the frames after the second's editor is drawn. Goal: no frame longer than one
// frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../../kavro-core/tests/fixtures.h"
#include "home_setup.h"
#include "kavro_editor/editor/state.h"

namespace {

using bench_editor::HomeWithProject;
using Longest = HomeWithProject::Longest;

constexpr int MORE_PROJECTS = 200;

using bench_editor::grown;

// Writes the generated project of `sizes` as own-footage project `id` called `name` into the projects root.
void write_project(const std::filesystem::path& projects, const std::string& id, const std::string& name,
                   const kavro_core::fixtures::LargeSizes& sizes) {
    std::string text = kavro_core::fixtures::large_project_text(sizes);
    const std::string old_id = R"("id":"large-1","name":"Large project")";
    text.replace(text.find(old_id), old_id.size(), fmt::format(R"("id":"{}","name":"{}","kind":"own")", id, name));
    std::filesystem::create_directories(projects / id);
    std::ofstream(projects / id / "project.json") << text;
}

// The large project on the home page with `MORE_PROJECTS` small ones ("many-0" …) listed beside it.
struct ManyProjects {
    HomeWithProject home;
    explicit ManyProjects(int cuts) : home(kavro_core::fixtures::large_project_text(grown(cuts))) {
        for (int i = 0; i < MORE_PROJECTS; ++i) {
            write_project(home.data / "projects", fmt::format("many-{}", i), fmt::format("Project {}", i),
                          {20, 8, 2, 40});
        }
        (void)home.settled([&] { home.app->refresh_later(); });
    }
};

void keep(Longest& into, const Longest& frame) {
    into.ms = std::max(into.ms, frame.ms);
    into.cpu_ms = std::max(into.cpu_ms, frame.cpu_ms);
}

void report(benchmark::State& bench, const char* name, const Longest& longest) {
    bench.counters[fmt::format("{}_ms", name)] = longest.ms;
    bench.counters[fmt::format("{}_cpu_ms", name)] = longest.cpu_ms;
}

// Each iteration renames the large project, moves it to the trash, opens the trash drawer, restores it, and moves
// two small projects to the trash to delete one forever and empty the trash of the other.
void BM_HomeActsAtSize(benchmark::State& bench) {
    ManyProjects many(static_cast<int>(bench.range(0)));
    auto& home = many.home;
    auto& app = *home.app;
    if (app.home_projects().size() != MORE_PROJECTS + 1) {
        bench.SkipWithError("the projects are not all listed");
        return;
    }
    Longest rename;
    Longest trash;
    Longest drawer;
    Longest restore;
    Longest forever;
    Longest empty;
    int n = 0;
    for (auto _ : bench) {
        const auto t0 = std::chrono::steady_clock::now();
        keep(rename, home.settled([&] { app.rename("large-1", fmt::format("Large project {}", n)); }));
        keep(trash, home.settled([&] { app.trash_projects({"large-1"}); }));
        keep(drawer, home.settled([&] { app.open_trash(true); }));
        app.open_trash(false);
        keep(restore, home.settled([&] { app.restore("large-1"); }));
        keep(trash, home.settled([&] { app.trash_projects({fmt::format("many-{}", 2 * n)}); }));
        keep(forever, home.settled([&] { app.delete_forever(fmt::format("many-{}", 2 * n)); }));
        keep(trash, home.settled([&] { app.trash_projects({fmt::format("many-{}", 2 * n + 1)}); }));
        keep(empty, home.settled([&] { app.empty_trash(); }));
        bench.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        ++n;
    }
    if (app.home_projects().size() != MORE_PROJECTS + 1 - 2 * static_cast<std::size_t>(n) ||
        app.home_projects().front().name.rfind("Large project ", 0) != 0) {
        bench.SkipWithError("the home lists do not show what was done");
        return;
    }
    report(bench, "rename", rename);
    report(bench, "trash", trash);
    report(bench, "drawer", drawer);
    report(bench, "restore", restore);
    report(bench, "forever", forever);
    report(bench, "empty", empty);
}
BENCHMARK(BM_HomeActsAtSize)->Arg(5000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration opens the other large project straight from the open editor: the longest frame from the call until
// the other editor is drawn and every job is in, and the frame that put the new editor in the old one's place.
void BM_SwitchEditorAtSize(benchmark::State& bench) {
    const int cuts = static_cast<int>(bench.range(0));
    ManyProjects many(cuts);
    auto& home = many.home;
    auto& app = *home.app;
    write_project(home.data / "projects", "large-2", "Other large project", grown(cuts));
    (void)home.settled([&] { app.refresh_later(); });
    if (!home.open_now()) {
        bench.SkipWithError("the editor did not open");
        return;
    }
    (void)home.settled([] {});
    Longest longest;
    Longest swap;
    std::string next = "large-2";
    for (auto _ : bench) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto until = t0 + std::chrono::seconds(60);
        longest.time([&] {
            app.open(next);
            home.window.frame(home.drive);
        });
        while ((app.editor() == nullptr || app.editor()->id != next) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a frame loop waiting for the job
            Longest frame;
            frame.time([&] { home.window.frame(home.drive); });
            keep(longest, frame);
            if (app.editor() != nullptr && app.editor()->id == next) {
                keep(swap, frame);
            }
        }
        if (app.editor() == nullptr || app.editor()->id != next) {
            bench.SkipWithError("the other editor did not open");
            return;
        }
        keep(longest, home.settled([] {}));
        bench.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        next = next == "large-2" ? "large-1" : "large-2";
    }
    report(bench, "longest_frame", longest);
    report(bench, "swap_frame", swap);
}
BENCHMARK(BM_SwitchEditorAtSize)->Arg(5000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
