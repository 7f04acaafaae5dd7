// A caption track of 10,000 captions in an open editor: a SubRip file of 10,000 cues read into the shown track
// and its rows drawn in the Captions tab (goal: under 200 ms to rows on screen), a scroll through the rows list
// from top to bottom (goal: the longest UI frame under 16.7 ms), finding words over the rows (goal: under 20 ms)
// and writing the track as WebVTT; and what an edit of one caption costs the UI thread once the player shows the
// track's 45,000 words (the player's captions and the caption box on the picture are laid out again on jobs).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"
#include "kavro_text/live.h"
#include "stats.h"

namespace {

namespace cap = kavro_editor::editor::captions;
using namespace kavro_editor;
using Clock = std::chrono::steady_clock;

constexpr int CUES = 10000;

std::string clock_of(int ms) {
    return fmt::format("{:02}:{:02}:{:02},{:03}", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

// Cues of three to six words (45,000 words in all; a track keeps 50,000), 2.4 s each with a 0.6 s pause between them.
std::string srt_of(int cues) {
    static const std::vector<std::string> WORDS = {"the", "quick", "brown", "fox",   "jumps", "over",
                                                   "a",   "lazy",  "dog",   "again", "today"};
    std::string out;
    for (int k = 0; k < cues; ++k) {
        const int start = k * 3000;
        out += fmt::format("{}\n{} --> {}\n", k + 1, clock_of(start), clock_of(start + 2400));
        for (int w = 0; w < 3 + k % 4; ++w) {
            out += (w == 0 ? "" : " ") + WORDS[(k * 7 + w * 3) % WORDS.size()];
        }
        out += "\n\n";
    }
    return out;
}

// An open editor on a new empty project with the Captions tab showing.
struct Open {
    kavro_os::window::Headless window{1600, 1000};
    kavro_os::folders::TempFolder root{"kavro-captions-bench"};
    std::unique_ptr<app::KavroApp> app;
    bench_editor::Drive drive;
    editor::EditorState* editor = nullptr;

    Open() {
        app = std::make_unique<app::KavroApp>(app::Folders{root.path() / "data", root.path() / "projects"}, window,
                                              app::JobMode::Threads);
        app->use_onboarding({}, {});  // no first-start downloads: the captions are what is timed
        drive.app = app.get();
        window.frame(drive);
        app->create_empty();
        for (int k = 0; k < 600 && app->editor() == nullptr; ++k) {
            window.frame(drive);
        }
        editor = app->editor();
        if (editor != nullptr) {
            editor->left_tab = 6;
            for (int k = 0; k < 5; ++k) {
                window.frame(drive);
            }
        }
    }
    ~Open() {
        if (app) {
            app->finish_writes(std::chrono::seconds(10));
        }
    }
    void frame() { window.frame(drive); }
};

void BM_TenThousandCaptions(benchmark::State& state) {
    const std::string srt = srt_of(CUES);
    std::vector<double> import_ms;
    std::vector<double> read_ms;
    std::vector<double> store_ms;
    std::vector<double> scroll;
    std::vector<double> scroll_cpu;
    std::size_t rows = 0;
    for (auto _ : state) {
        Open open;
        if (open.editor == nullptr) {
            state.SkipWithError("the editor did not open");
            break;
        }
        // The timeline at 50 points a second, as when working on the talk (an empty project would otherwise fit
        // its zoom to nothing and paint all 10,000 caption blocks in one row).
        open.editor->zoom_to(50);
        open.frame();
        // Read, store as one step, and draw the frame that shows the rows.
        const auto start = Clock::now();
        const auto cues = cap::read_cues(srt, std::string("talk.srt"));
        const auto read_at = Clock::now();
        if (!cues || !cap::import_cues(*open.editor, 0, cues->cues)) {
            state.SkipWithError("the captions were not imported");
            break;
        }
        const auto stored_at = Clock::now();
        open.frame();
        read_ms.push_back(std::chrono::duration<double, std::milli>(read_at - start).count());
        store_ms.push_back(std::chrono::duration<double, std::milli>(stored_at - read_at).count());
        import_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        rows = cap::tab::rows_of(*open.editor, open.editor->captions_ui).rows.size();

        const auto panel = *open.app->left_panel_rect;
        open.window.move_pointer(panel.center_x() + 60, panel.max_y - 120);
        for (int k = 0; k < 2000; ++k) {
            open.window.scroll_wheel(0, -10);
            const double cpu = bench_editor::thread_cpu_ms();
            const auto at = Clock::now();
            open.frame();
            scroll.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
            scroll_cpu.push_back(bench_editor::thread_cpu_ms() - cpu);
        }
    }
    if (import_ms.empty()) {
        return;
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["read_ms"] = *std::max_element(read_ms.begin(), read_ms.end());
    state.counters["store_ms"] = *std::max_element(store_ms.begin(), store_ms.end());
    state.counters["import_to_rows_ms"] = *std::max_element(import_ms.begin(), import_ms.end());
    state.counters["scroll_longest_frame_ms"] = *std::max_element(scroll.begin(), scroll.end());
    state.counters["scroll_longest_frame_cpu_ms"] = *std::max_element(scroll_cpu.begin(), scroll_cpu.end());
    state.counters["scroll_p99_frame_ms"] = bench_editor::percentile(scroll, 0.99);
    state.counters["scroll_median_frame_ms"] = bench_editor::median(scroll);
}
BENCHMARK(BM_TenThousandCaptions)->Unit(benchmark::kMillisecond)->Iterations(2);

// One row's words edited, then the frame that follows drawn, on the track of 10,000 captions (45,000 words) with
// the machine's fonts loaded, so that both caption layout jobs start in that frame: the UI thread's time and CPU
// for the edit and for the frame, each edit made once the jobs of the one before have ended. `copy_ms` is one copy
// of the project as it stands, what each job took before they shared one.
void BM_CaptionEditUiThread(benchmark::State& state) {
    Open open;
    const auto cues = cap::read_cues(srt_of(CUES), std::string("talk.srt"));
    if (open.editor == nullptr || !cues || !cap::import_cues(*open.editor, 0, cues->cues)) {
        state.SkipWithError("the captions were not imported");
        return;
    }
    (void)kavro_text::live::load_world(open.root.path() / "data" / "fonts");
    const auto world = kavro_text::live::world();
    if (!world || !world->fonts) {
        state.SkipWithError("no fonts");
        return;
    }
    // Lets the layout jobs of the last change end (their results are taken in a frame).
    const auto settle = [&] {
        for (int k = 0; k < 20; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            open.frame();
        }
    };
    open.frame();
    settle();
    std::vector<double> edit_ms;
    std::vector<double> frame_ms;
    std::vector<double> frame_cpu;
    std::vector<double> copy_ms;
    int n = 0;
    for (auto _ : state) {
        const auto at = Clock::now();
        if (!cap::edit_row_text(*open.editor, 0, 10 + n % 50, n % 2 == 0 ? "a fox again" : "the lazy dog")) {
            state.SkipWithError("the row was not edited");
            return;
        }
        const auto edited = Clock::now();
        const double cpu_edited = bench_editor::thread_cpu_ms();
        open.frame();
        frame_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - edited).count());
        frame_cpu.push_back(bench_editor::thread_cpu_ms() - cpu_edited);
        edit_ms.push_back(std::chrono::duration<double, std::milli>(edited - at).count());
        state.PauseTiming();
        const auto copying = Clock::now();
        const kavro_core::model::Project copy = open.editor->doc.project;
        benchmark::DoNotOptimize(copy);
        copy_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - copying).count());
        settle();
        state.ResumeTiming();
        ++n;
    }
    state.counters["edit_median_ms"] = bench_editor::median(edit_ms);
    state.counters["frame_after_median_ms"] = bench_editor::median(frame_ms);
    state.counters["frame_after_cpu_median_ms"] = bench_editor::median(frame_cpu);
    state.counters["frame_after_cpu_longest_ms"] = *std::max_element(frame_cpu.begin(), frame_cpu.end());
    state.counters["copy_median_ms"] = bench_editor::median(copy_ms);
}
BENCHMARK(BM_CaptionEditUiThread)->Unit(benchmark::kMillisecond)->Iterations(12);

// Finding a word over the rows of 10,000 captions, and writing the track as WebVTT.
void BM_FindAndExportOverTenThousand(benchmark::State& state) {
    Open open;
    const auto cues = cap::read_cues(srt_of(CUES), std::string("talk.srt"));
    if (open.editor == nullptr || !cues || !cap::import_cues(*open.editor, 0, cues->cues)) {
        state.SkipWithError("the captions were not imported");
        return;
    }
    const auto view = cap::track_view(*open.editor, 0);
    std::vector<double> find_ms;
    std::vector<double> export_ms;
    std::size_t found = 0;
    for (auto _ : state) {
        auto at = Clock::now();
        found = cap::find_rows(view.rows, "Brown Over").size();
        find_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
        at = Clock::now();
        const auto out = cap::export_text(*open.editor, 0, "vtt");
        benchmark::DoNotOptimize(out);
        export_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["find_longest_ms"] = *std::max_element(find_ms.begin(), find_ms.end());
    state.counters["export_vtt_median_ms"] = bench_editor::median(export_ms);
}
BENCHMARK(BM_FindAndExportOverTenThousand)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
