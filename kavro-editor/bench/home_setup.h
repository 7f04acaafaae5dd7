// An application on its home page in a fresh projects root holding one project, for the benchmarks that time
// opening it into the editor.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kavro_editor/app/app.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "stats.h"

namespace bench_editor {

struct Drive final : kavro_os::window::App {
    kavro_editor::app::KavroApp* app = nullptr;
    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }
};

/// The project of `text` (made an own-footage project, which the home page lists) as "large-1", and an application
/// with its fonts installed showing the home page.
struct HomeWithProject {
    std::filesystem::path data = kavro_os::folders::fresh_temp_dir("kavro-editor-bench");
    kavro_os::window::Headless window{1440, 940};
    std::unique_ptr<kavro_editor::app::KavroApp> app;
    Drive drive;

    explicit HomeWithProject(std::string text) {
        std::filesystem::create_directories(data / "projects" / "large-1");
        text.insert(text.find('{') + 1, R"("kind":"own",)");
        std::ofstream(data / "projects" / "large-1" / "project.json") << text;
        // Jobs on threads of their own, as in the program: the first version of a newly seen project is
        // written by one.
        app = std::make_unique<kavro_editor::app::KavroApp>(
            kavro_editor::app::Folders{data / "data", data / "projects"}, window, kavro_editor::app::JobMode::Threads);
        drive.app = app.get();
        // The home page lists the projects from a job: frames until the card shows (a long project takes a while).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            (void)app->jobs().wait(std::chrono::milliseconds(50));
            window.frame(drive);
        } while (card() == nullptr && std::chrono::steady_clock::now() < until);
        window.frame(drive);
    }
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

    /// What opening the project took: from the button's release to the end of the first editor frame, and the
    /// longest frame drawn meanwhile (how long the UI thread was held), in milliseconds; and the longest frame
    /// while leaving the editor again.
    struct Opening {
        double ms = 0;
        double longest_frame_ms = 0;
        double longest_leaving_frame_ms = 0;
    };

    /// Leaves the open editor (as closing the window over it does, in a frame of its own) and draws frames until
    /// every job it started (the save, the home lists, the card's pictures) is in; the longest of those frames in
    /// milliseconds.
    double leave() {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        app->close_editor();
        window.frame(drive);
        double longest = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const auto until = t0 + std::chrono::seconds(60);
        // Two quiet frames in a row: the lists and pictures that came in with the last one are drawn.
        for (int quiet = 0; quiet < 2 && Clock::now() < until;) {
            quiet = app->jobs().running() == 0 ? quiet + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a frame loop waiting for the jobs
            const auto f0 = Clock::now();
            window.frame(drive);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - f0).count());
        }
        return longest;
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
        while (app->editor() == nullptr && Clock::now() < until) {
            const auto f0 = Clock::now();
            window.frame(drive);  // the click opens the project; later frames take the opening's result
            const auto f1 = Clock::now();
            out.longest_frame_ms =
                std::max(out.longest_frame_ms, std::chrono::duration<double, std::milli>(f1 - f0).count());
            if (app->editor() == nullptr) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a frame loop waiting for the job
            }
        }
        out.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (app->editor() == nullptr) {
            return std::nullopt;
        }
        out.longest_leaving_frame_ms = leave();
        return out;
    }
};

/// Times each iteration's opening of the project of `home` into the editor: the median, the UI thread's longest
/// frame during any of the openings and during any of the leavings after them (goal: one frame, 16.7 ms) and the
/// first opening (which also keeps the opened document as the project's first saved version).
inline void time_openings(benchmark::State& bench, HomeWithProject& home) {
    std::vector<double> times;
    double longest = 0;
    double leaving = 0;
    for (auto _ : bench) {
        const auto ms = home.open_and_close();
        if (!ms) {
            bench.SkipWithError("the project's card is not on the home page, or the editor did not open");
            break;
        }
        bench.SetIterationTime(ms->ms / 1000);
        times.push_back(ms->ms);
        longest = std::max(longest, ms->longest_frame_ms);
        leaving = std::max(leaving, ms->longest_leaving_frame_ms);
    }
    bench.counters["median_ms"] = median(times);
    bench.counters["longest_frame_ms"] = longest;
    bench.counters["leaving_frame_ms"] = leaving;
    bench.counters["first_ms"] = times.empty() ? 0 : times.front();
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
