#include "kavro_editor/app/app.h"

#include <fmt/format.h>

#include "kavro_editor/applog.h"
#include "kavro_editor/chrome.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/os.h"
#include "kavro_editor/theme.h"
#include "kavro_os/folders.h"

namespace kavro_editor::app {
namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace

std::string_view page_name(const Page& page) {
    return std::visit(Overloaded{[](const page::Home&) { return std::string_view("/"); },
                                 [](const page::Templates&) { return std::string_view("/templates"); },
                                 [](const page::Projects&) { return std::string_view("/projects"); },
                                 [](const page::Project&) { return std::string_view("/project"); }},
                      page);
}

PageLayout page_layout(const ui::Rect& c) {
    return {
        {c.min_x, c.min_y, c.max_x, c.min_y + DRAG_STRIP_HEIGHT},
        {c.min_x, c.min_y, c.max_x, c.min_y + TOP_BAR_HEIGHT},
        {c.min_x, c.min_y + TOP_BAR_HEIGHT, c.min_x + RAIL_WIDTH, c.max_y},
        {c.min_x + RAIL_WIDTH, c.min_y + TOP_BAR_HEIGHT, c.max_x, c.max_y},
    };
}

KavroApp::KavroApp(Folders folders, kavro_os::window::Context& ctx, JobMode jobs)
    : folders_(std::move(folders)), gui_(ctx), jobs_(jobs), updates_(services::no_updates()) {
    kavro_os::folders::create_all(folders_.data);
    kavro_os::folders::create_all(folders_.projects);
}

void KavroApp::go(Page page) { page_ = std::move(page); }

void KavroApp::toast(std::string_view text, bool flagged) {
    if (flagged) {
        applog::line(fmt::format("said: {}", text));
    }
    show_toast(toasts_, text, flagged, Clock::now());
}

void KavroApp::handle(Done done) {
    // The project lists and the editor come with the project store; until then only the messages are shown.
    std::visit(Overloaded{
                   [&](done::Made& m) {
                       if (const auto* error = std::get_if<std::string>(&m.outcome)) {
                           toast(fmt::format("That didn\u2019t work: {}", *error), true);
                           return;
                       }
                       const auto& left_out = std::get<std::vector<LeftOut>>(m.outcome);
                       for (std::size_t i = 0; i < left_out.size() && i < 3; ++i) {
                           toast(fmt::format("{} wasn\u2019t added: {}", left_out[i].name, left_out[i].reason), true);
                       }
                   },
                   [&](done::Duplicated& d) {
                       if (d.outcome.index() == 1) {
                           toast(fmt::format("That didn\u2019t work: {}", std::get<1>(d.outcome)), true);
                       }
                   },
                   [&](done::Exported& e) {
                       if (e.error) {
                           toast(fmt::format("That didn\u2019t work: {}", *e.error), true);
                       } else {
                           toast(fmt::format("{} was exported.", e.name), false);
                       }
                   },
                   [&](done::Unpacked& u) {
                       if (u.outcome.index() == 1) {
                           toast(fmt::format("That didn\u2019t work: {}", std::get<1>(u.outcome)), true);
                       }
                   },
               },
               done);
}

void KavroApp::ui(kavro_os::window::Context& ctx) {
    gui_.begin_frame(ctx);
    const ui::Ui root = ui::begin_root(gui_);
    page_ui(root, ctx);
    ui::end_root();
    if (!first_frame_) {
        first_frame_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
    }
}

void KavroApp::page_ui(const ui::Ui& root, kavro_os::window::Context& ctx) {
    // 1. Fonts, once.
    if (!fonts_installed_) {
        applog::start_step("fonts: install");
        fonts::install(gui_);
        fonts_installed_ = true;
        applog::start_step("fonts: installed");
    }
    // 2. The look, when it changed.
    if (theme_applied_ != night_) {
        theme::apply(theme::Palette::of(night_));
        theme_applied_ = night_;
    }
    const theme::Palette palette = theme::Palette::of(night_);

    // 4. Results of background jobs, in the order sent.
    for (auto& done : jobs_.drain()) {
        busy_.reset();
        handle(std::move(done));
    }

    // 9. Closing.
    if (quit_asked_) {
        quit_asked_ = false;
        closing_ = true;
        ctx.close();
    } else if (!closing_ && os::RELAUNCH.load()) {
        closing_ = true;
        ctx.close();
    }

    // 11. Toast expiry.
    expire_toasts(toasts_, Clock::now());

    // 12, 14. The content area: drag strip, page background and the page.
    const ui::Rect content = ui::content_rect();
    const PageLayout layout = page_layout(content);
    ui::fill_rect(root, content, palette.bg);
    chrome::drag_area(root, layout.drag_strip, "top");

    // 17. First page drawn.
    if (!first_page_after_) {
        first_page_after_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
    }

    // 18. Next frame.
    if (jobs_.mode() == JobMode::Threads) {
        const bool lively = !toasts_.empty() || jobs_.running() > 0;
        ctx.repaint_after(lively ? std::chrono::milliseconds(250) : std::chrono::milliseconds(3000));
    }
}

} // namespace kavro_editor::app
