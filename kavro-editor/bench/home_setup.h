// An application on its home page in a fresh projects root holding one project, for the benchmarks that time
// opening it into the editor.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../kavro-core/tests/fixtures.h"
#include "drive.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "large_editor.h"
#include "stats.h"

namespace bench_editor {

/// The project of `text` (made an own-footage project, which the home page lists) as "large-1", and an application
/// with its fonts installed showing the home page.
struct HomeWithProject {
    std::filesystem::path data = kavro_os::folders::fresh_temp_dir("kavro-editor-bench");
    kavro_os::window::Headless window{1440, 940};
    std::unique_ptr<kavro_editor::app::KavroApp> app;
    Drive drive;

    explicit HomeWithProject(std::string text) : text_(std::move(text)) {
        std::filesystem::create_directories(data / "projects" / "large-1");
        text_.insert(text_.find('{') + 1, R"("kind":"own",)");
        write_project();
        // Jobs on threads of their own, as in the program: the first version of a newly seen project is
        // written by one.
        app = std::make_unique<kavro_editor::app::KavroApp>(
            kavro_editor::app::Folders{data / "data", data / "projects"}, window, kavro_editor::app::JobMode::Threads);
        app->use_onboarding({}, {});  // no first-start downloads: the home page and the editor are what is timed
        drive.app = app.get();
        // The home page lists the projects from a job: frames until the card shows (a long project takes a while).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            (void)app->jobs().wait(std::chrono::milliseconds(50));
            window.frame(drive);
        } while (card() == nullptr && std::chrono::steady_clock::now() < until);
        window.frame(drive);
    }
    /// Writes the project as it was given again (a timed run may have edited and saved it).
    void write_project() const { std::ofstream(data / "projects" / "large-1" / "project.json") << text_; }
    HomeWithProject(const HomeWithProject&) = delete;
    HomeWithProject& operator=(const HomeWithProject&) = delete;
    ~HomeWithProject() {
        app->jobs().wait(std::chrono::seconds(60));
        app.reset();
        std::filesystem::remove_all(data);
    }

    /// The project's card on the home page, when it shows.
    [[nodiscard]] const kavro_editor::ui::a11y::Node* card() const {
        return app->a11y().find_label("Large project", kavro_editor::ui::a11y::Role::Button);
    }

    /// Opens the project as a menu would and draws frames until its editor is open; false when it did not open
    /// within a minute.
    bool open_now() {
        app->open("large-1");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (app->editor() == nullptr && std::chrono::steady_clock::now() < until) {
            (void)app->jobs().wait(std::chrono::milliseconds(5));
            window.frame(drive);
        }
        return app->editor() != nullptr;
    }

    /// The longest of the frames timed, in milliseconds: wall time (how long the UI thread was held) and the UI
    /// thread's own processor time (the same without the waits for a processor on a loaded machine).
    struct Longest {
        double ms = 0;
        double cpu_ms = 0;
        /// Runs `frame` (one frame, or a call and a frame) and keeps its times when longer; the frame's own times.
        template <class Frame>
        Longest time(Frame frame) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = thread_cpu_ms();
            frame();
            const Longest own{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
                              thread_cpu_ms() - c0};
            keep(own);
            return own;
        }
        void keep(const Longest& o) {
            ms = std::max(ms, o.ms);
            cpu_ms = std::max(cpu_ms, o.cpu_ms);
        }
    };

    /// What opening the project took: from the button's release to the end of the first editor frame, and the
    /// longest frame drawn meanwhile; and the longest frame while leaving the editor again.
    struct Opening {
        double ms = 0;
        Longest frame;
        Longest leaving;
        /// The editor's steps, a frame each: its state built from the job's result, the saved gaps closed (this
        /// project has some) and the first editor frame drawn.
        Longest state;
        Longest gaps;
        Longest draw;
    };

    /// Runs `act` and a frame, then draws frames until every job it started is in and shown (two quiet frames in
    /// a row, at most a minute); the longest of those frames.
    template <class Act>
    Longest settled(Act act) {
        using Clock = std::chrono::steady_clock;
        Longest longest;
        const auto until = Clock::now() + std::chrono::seconds(60);
        longest.time([&] {
            act();
            window.frame(drive);
        });
        // Two quiet frames in a row: the lists and pictures that came in with the last one are drawn.
        for (int quiet = 0; quiet < 2 && Clock::now() < until;) {
            quiet = app->jobs().running() == 0 ? quiet + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a frame loop waiting for the jobs
            longest.time([&] { window.frame(drive); });
        }
        return longest;
    }

    /// Leaves the open editor (as closing the window over it does, in a frame of its own) and draws frames until
    /// every job it started (the save, the home lists, the card's pictures) is in; the longest of those frames.
    Longest leave() {
        return settled([&] { app->close_editor(); });
    }

    /// Clicks the project's card and draws frames, as the frame loop does while a job runs, until the first editor
    /// frame; none when the card is missing or the editor did not open within a minute. The editor is closed
    /// again (`leave`).
    std::optional<Opening> open_and_close() {
        using Clock = std::chrono::steady_clock;
        const auto* card = this->card();
        if (card == nullptr) {
            return std::nullopt;
        }
        window.move_pointer(card->bounds.center_x(), card->bounds.center_y());
        window.frame(drive);
        window.set_button(0, true);
        window.frame(drive);
        const auto t0 = Clock::now();
        window.set_button(0, false);
        Opening out;
        const auto until = t0 + std::chrono::seconds(60);
        std::vector<Longest> frames;
        while (app->editor() == nullptr && Clock::now() < until) {
            // The click opens the project; later frames take the opening's result and build the editor.
            frames.push_back(out.frame.time([&] { window.frame(drive); }));
            if (app->editor() == nullptr) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a frame loop waiting for the job
            }
        }
        out.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (app->editor() == nullptr) {
            return std::nullopt;
        }
        if (frames.size() >= 3) {
            out.state = frames[frames.size() - 3];
            out.gaps = frames[frames.size() - 2];
            out.draw = frames.back();
        }
        out.leaving = leave();
        return out;
    }

  private:
    std::string text_;  ///< the project as saved at first
};

/// Times each iteration's opening of the project of `home` into the editor: the median, the UI thread's longest
/// frame during any of the openings and during any of the leavings after them (goal: one frame, 16.7 ms; wall and
/// processor time) and the first opening (which also keeps the opened document as the project's first saved
/// version). `before_each`, when given, runs before each opening, untimed.
inline void time_openings(benchmark::State& bench, HomeWithProject& home,
                          const std::function<void()>& before_each = {}) {
    std::vector<double> times;
    HomeWithProject::Longest longest;
    HomeWithProject::Longest leaving;
    HomeWithProject::Longest state;
    HomeWithProject::Longest gaps;
    HomeWithProject::Longest draw;
    for (auto _ : bench) {
        if (before_each) {
            before_each();
        }
        const auto ms = home.open_and_close();
        if (!ms) {
            bench.SkipWithError("the project's card is not on the home page, or the editor did not open");
            break;
        }
        bench.SetIterationTime(ms->ms / 1000);
        times.push_back(ms->ms);
        longest.ms = std::max(longest.ms, ms->frame.ms);
        longest.cpu_ms = std::max(longest.cpu_ms, ms->frame.cpu_ms);
        leaving.ms = std::max(leaving.ms, ms->leaving.ms);
        leaving.cpu_ms = std::max(leaving.cpu_ms, ms->leaving.cpu_ms);
        state.keep(ms->state);
        gaps.keep(ms->gaps);
        draw.keep(ms->draw);
    }
    bench.counters["median_ms"] = median(times);
    bench.counters["longest_frame_ms"] = longest.ms;
    bench.counters["longest_frame_cpu_ms"] = longest.cpu_ms;
    bench.counters["leaving_frame_ms"] = leaving.ms;
    bench.counters["leaving_frame_cpu_ms"] = leaving.cpu_ms;
    bench.counters["first_ms"] = times.empty() ? 0 : times.front();
    // The longest of each of the editor's steps, processor time of the UI thread.
    bench.counters["state_cpu_ms"] = state.cpu_ms;
    bench.counters["gaps_cpu_ms"] = gaps.cpu_ms;
    bench.counters["draw_cpu_ms"] = draw.cpu_ms;
}

/// Times idle frames of the editor open on the project of `home` (nothing moves, nothing is pointed at): the
/// median in milliseconds besides the manual time.
inline void time_idle_frames(benchmark::State& bench, HomeWithProject& home) {
    if (!home.open_now()) {
        bench.SkipWithError("the editor did not open");
        return;
    }
    std::vector<double> times;
    for (auto _ : bench) {
        const auto t0 = std::chrono::steady_clock::now();
        home.window.frame(home.drive);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        bench.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    bench.counters["median_ms"] = median(times);
}

}  // namespace bench_editor
