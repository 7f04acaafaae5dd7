// An application on its home page in a fresh projects root holding one project, for the benchmarks that time
// opening it into the editor.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "kavro_editor/app/app.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"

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

    /// Clicks the project's card and draws the first editor frame; the time from the button's release to the end
    /// of that frame in milliseconds, or none when the card is missing or the editor did not open. The editor is
    /// closed again (untimed).
    std::optional<double> open_and_close() {
        const auto* card = this->card();
        if (card == nullptr) {
            return std::nullopt;
        }
        window.move_pointer(card->bounds.center_x(), card->bounds.center_y());
        window.frame(drive);
        window.set_button(0, true);
        window.frame(drive);
        const auto t0 = std::chrono::steady_clock::now();
        window.set_button(0, false);
        window.frame(drive);  // the click opens the project
        window.frame(drive);  // the first editor frame
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (app->editor() == nullptr) {
            return std::nullopt;
        }
        app->close_editor();
        window.frame(drive);
        window.frame(drive);
        return ms;
    }
};

}  // namespace bench_editor
