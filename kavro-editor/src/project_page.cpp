/*
 * Draws the page for a project that is being opened, has failed to open, or is open. page checks
 * these states in that order, after the Back to Home button that they share, and returns as soon
 * as one is drawn. The helpers build the sentences and draw wrapped text. Positions run down from
 * the heading by fixed steps, so a change in the height of one block means moving what follows it.
 */
#include "kavro_editor/project_page.h"
#include "kavro_core/format.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "kavro_core/requires.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/home/view.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::project_page {
namespace {

using widgets::LEFT_TOP;

constexpr float LINE = 22;

// The words of `text` broken into lines no wider than `width` in `font` (a word wider than that gets a line of its
// own).
std::vector<std::string> wrapped(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, float width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        // find gives npos for the last word; min turns that into the end of the text, and at then
        // lands one past it, which ends the loop.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        std::string tried = line.empty() ? std::string(word) : line + " " + std::string(word);
        // The test for an empty line lets an over-long word take a line of its own without a blank
        // line being pushed before it.
        if (!line.empty() && widgets::text_width(ui, tried, font) > width) {
            lines.push_back(std::move(line));
            tried = std::string(word);
        }
        line = std::move(tried);
        at = end + 1;
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

// Draws wrapped text from (x, y); the height it took.
float paragraph(const ui::Ui& ui, std::string_view text, const fonts::FontId& font, ui::Color color, float x, float y,
                float width, float line_height) {
    float dy = 0;
    for (const auto& line : wrapped(ui, text, font, width)) {
        widgets::text(ui, LEFT_TOP, line, font, color, x, y + dy, 0);
        dy += line_height;
    }
    return dy;
}

}  // namespace

std::string facts_line(const kavro_core::model::Project& project, std::string_view edited) {
    const auto& options = project.options;
    // Without a frame the orientation decides: "portrait" gives 9:16 and any other value 16:9.
    const std::string frame = options.frame ? *options.frame : options.orientation == "portrait" ? "9:16" : "16:9";
    // Gaps are items too, so they are left out of the count of cuts.
    const auto cuts = std::count_if(project.items.begin(), project.items.end(),
                                    [](const kavro_core::model::Item& c) { return !kavro_core::model::is_gap(c); });
    return fmt::format("{} \u00B7 {} \u00B7 {} cut{} \u00B7 edited {} \u00B7 file version {}", frame,
                       kavro_core::format::length_text(project.duration), cuts, cuts == 1 ? "" : "s", edited,
                       project.schema_version);
}

std::string coming_sentence(const std::vector<std::string>& missing) {
    if (missing.empty()) {
        return "This project opens in the Kavro editor as soon as the editor is complete.";
    }
    std::string names;
    for (const auto& m : missing) {
        names += names.empty() ? m : ", " + m;
    }
    return fmt::format("The editor cannot show everything yet. Still to come for this project: {}.", names);
}

std::string opening_title(std::string_view name) {
    // The name is empty when page does not find the opening id among the home projects.
    return name.empty() ? std::string("Opening the project\u2026") : fmt::format("Opening \u201c{}\u201d\u2026", name);
}

// Counts three names to a line, rounded up: 0 missing gives 70, 1 to 3 give 92, 4 gives 114. The
// size comes from the count because the panel is filled before its text is drawn.
float panel_height(std::size_t missing) { return static_cast<float>((missing + 2) / 3) * LINE + 70; }

void page(app::PageServices& app, const ui::Ui& ui, const ui::Rect& page) {
    const theme::Palette p = app.palette();
    const float x0 = page.min_x + 34;
    const float w = page.width() - 68;
    const fonts::FontId back_font = fonts::jk(700, 12);
    const float back_w = widgets::text_width(ui, "Back to Home", back_font) + 48;
    if (widgets::button(ui, p, {x0, page.min_y + 26, x0 + back_w, page.min_y + 56}, "Back to Home", "arrow-left",
                        widgets::ButtonKind::Outline, true, true)
            .clicked) {
        // Returning at once keeps the rest from being drawn for a project the user has just left.
        app.go(app::page::Home{});
        return;
    }
    const float y = page.min_y + 74;
    if (const auto& id = app.opening()) {
        // The project is read on a job; the editor replaces this page in the frame its result arrives.
        const auto& listed = app.home_projects();
        const auto it = std::find_if(listed.begin(), listed.end(), [&](const auto& h) { return h.id == *id; });
        widgets::heading(ui, LEFT_TOP, opening_title(it == listed.end() ? std::string_view() : it->name), 700, p.text,
                         x0, y, 27, w);
        return;
    }
    const auto& opened = app.opened();
    // opened has two levels: empty means there is no result, and a result can itself hold an
    // error, which is tested next.
    if (!opened) {
        return;
    }
    if (!*opened) {
        widgets::heading(ui, LEFT_TOP, "This project can\u2019t be opened", 700, p.text, x0, y, 27, 0);
        const std::string& message = opened->error().message;
        const float h = paragraph(ui, message, fonts::jk(500, 14), p.danger, x0, y + 44, w, 20);
        // The paragraph is drawn line by line; readable gets the whole message once, over the area
        // of the height just returned.
        widgets::readable(ui, {x0, y + 44, x0 + w, y + 44 + h}, message);
        return;
    }
    const auto& project = (*opened)->project();
    widgets::heading(ui, LEFT_TOP, project.name, 700, p.text, x0, y, 27, w);
    widgets::text(ui, LEFT_TOP,
                  facts_line(project, home::view::when_words(project.updated_at, std::chrono::system_clock::now())),
                  fonts::jk(500, 14), p.muted, x0, y + 40, 0);
    const auto& repairs = (*opened)->repairs;
    for (std::size_t i = 0; i < repairs.size(); ++i) {
        widgets::text(ui, LEFT_TOP, fmt::format("Repaired: {}", kavro_core::validate::note(repairs[i])),
                      fonts::jk(500, 13), p.accent, x0, y + 74 + LINE * static_cast<float>(i), w);
    }
    const auto missing = kavro_core::requires_::missing_features((*opened)->data());
    // The panel starts 8 below the space for the repair lines: no repairs puts it at y + 82, two
    // at y + 126.
    const float top = y + 74 + LINE * static_cast<float>(repairs.size()) + 8;
    const float b = std::min(w, 720.0f);
    const ui::Rect panel{x0, top, x0 + b, top + panel_height(missing.size())};
    ui::fill_rect(ui, panel, p.card, 12);
    ui::stroke_rect(ui, panel, p.line, 12, 1);
    widgets::text(ui, LEFT_TOP, "The editor comes next", fonts::jk(700, 15), p.text, x0 + 20, top + 18, 0);
    const std::string sentence = coming_sentence(missing);
    // The text is inset by 20 on both sides, so it wraps at b - 40.
    const float h = paragraph(ui, sentence, fonts::jk(500, 13), p.muted, x0 + 20, top + 42, b - 40, 18);
    widgets::readable(ui, {x0 + 20, top + 42, x0 + b - 20, top + 42 + h}, sentence);
}

}  // namespace kavro_editor::project_page
