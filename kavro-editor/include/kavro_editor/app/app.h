#pragma once
// The application object: folders, the current page, background jobs, toasts, the look, and the frame loop the
// window shell calls once per frame.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kavro_editor/app/folders.h"
#include "kavro_editor/app/jobs.h"
#include "kavro_editor/app/toasts.h"
#include "kavro_editor/services.h"
#include "kavro_editor/textures.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::app {

namespace page {
struct Home {
    bool operator==(const Home&) const = default;
};
struct Templates {
    bool operator==(const Templates&) const = default;
};
struct Projects {
    bool operator==(const Projects&) const = default;
};
struct Project {
    std::string id;
    bool operator==(const Project&) const = default;
};
} // namespace page
using Page = std::variant<page::Home, page::Templates, page::Projects, page::Project>;
/// The page's name for crash reports ("/", "/templates", "/projects", "/project").
[[nodiscard]] std::string_view page_name(const Page& page);

/// Frame layout of a page, in points.
inline constexpr float DRAG_STRIP_HEIGHT = 28;
inline constexpr float TOP_BAR_HEIGHT = 64;
inline constexpr float RAIL_WIDTH = 84;
struct PageLayout {
    ui::Rect drag_strip;
    ui::Rect top_bar;
    ui::Rect rail;
    ui::Rect page;
};
[[nodiscard]] PageLayout page_layout(const ui::Rect& content);

class KavroApp {
public:
    /// Makes the application; creates the data folder and the projects root (failures are ignored). Never fails.
    KavroApp(Folders folders, kavro_os::window::Context& ctx, JobMode jobs);

    /// Draws one frame (call between the toolkit's frame start and end).
    void ui(kavro_os::window::Context& ctx);

    [[nodiscard]] const Page& page() const { return page_; }
    /// Switches to a page.
    void go(Page page);
    /// Shows a toast; a flagged one lasts 10 s and is written to the log as "said: {text}".
    void toast(std::string_view text, bool flagged);
    [[nodiscard]] const std::vector<Toast>& toasts() const { return toasts_; }
    [[nodiscard]] Jobs& jobs() { return jobs_; }
    [[nodiscard]] const Folders& folders() const { return folders_; }
    [[nodiscard]] ui::Gui& gui() { return gui_; }
    [[nodiscard]] const ui::a11y::Tree& a11y() const { return gui_.a11y(); }
    [[nodiscard]] textures::Textures& textures() { return textures_; }
    [[nodiscard]] services::Updates& updates() { return *updates_; }

    /// The night look (until preferences exist, the night look is used).
    [[nodiscard]] bool night() const { return night_; }
    void set_night(bool night) { night_ = night; }

    /// The process's start instant, set by the launcher's factory.
    void set_started(Clock::time_point started) { started_ = started; }
    /// Time from the start instant to the end of the first frame; none until then.
    [[nodiscard]] std::optional<std::chrono::milliseconds> first_frame() const { return first_frame_; }

    /// The assistant's running chat turn and script-to-video run, taken by the shell on exit.
    std::unique_ptr<services::Working> chat_turn;
    std::unique_ptr<services::Working> video_run;
    /// Asks the loop to close the window at the end of the next frame.
    void quit() { quit_asked_ = true; }

private:
    void page_ui(const ui::Ui& root, kavro_os::window::Context& ctx);
    void handle(Done done);

    Folders folders_;
    ui::Gui gui_;
    Jobs jobs_;
    Page page_ = page::Home{};
    std::vector<Toast> toasts_;
    textures::Textures textures_;
    std::unique_ptr<services::Updates> updates_;
    bool night_ = true;
    bool fonts_installed_ = false;
    std::optional<bool> theme_applied_;
    bool closing_ = false;
    bool quit_asked_ = false;
    std::optional<std::string> busy_;
    Clock::time_point started_ = Clock::now();
    std::optional<std::chrono::milliseconds> first_frame_;
    std::optional<std::chrono::milliseconds> first_page_after_;
};

} // namespace kavro_editor::app
