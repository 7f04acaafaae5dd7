/*
 * Draws a floating search box that lists projects and actions, and runs the one picked. Each frame
 * it builds the list from the query, lets the keys move the pick, draws the box and its rows, and
 * runs at most one entry once the floating layer has ended. The query, the pick and the open flag
 * live in the application's HomeUi and outlast the frame, while the list is rebuilt. The pick is
 * an index into that list, so it has to be clamped or reset when the list may have changed.
 */
#include "kavro_editor/palette.h"
#include "kavro_core/format.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "kavro_core/text.h"
#include "kavro_editor/app/page_services.h"
#include "kavro_editor/home/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/overlays.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::palette {
namespace {

using ui::Rect;

// The views point at string literals, which live as long as the program. Only label is matched
// against the query; id is the text handed to run_command.
struct ActionRow {
    std::string_view id;
    std::string_view label;
    std::string_view icon;
};
// The actions this build can run. The feedback panel, the notes window, the updater, the computer check, the
// guide and the account backup offer theirs here when they are built. The brand kit is reached from here until
// the editor's brand kit panel exists.
constexpr std::array<ActionRow, 8> ACTIONS = {{
    {"new", "New project", "plus"},
    {"new:9:16", "New 9:16 project", "plus"},
    {"new:16:9", "New 16:9 project", "plus"},
    {"trash", "Open Trash", "trash-2"},
    {"templates", "Templates", "layout-template"},
    {"brandKit", "Brand kit", "palette"},
    {"shortcuts", "Keyboard shortcuts", "keyboard"},
    {"settings", "Settings", "settings"},
}};
// Caps the projects kept, not the projects looked at, so a match far down the list is still found
// when fewer than six come before it.
constexpr std::size_t MAX_PROJECTS = 6;

std::string lower(std::string_view s) {
    std::string out(s);
    // std::tolower needs a value that fits unsigned char, so the lambda takes each byte that way;
    // a negative char would be undefined. It goes byte by byte, so multi-byte UTF-8 letters are
    // not folded as characters.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view section(const Entry& e) { return std::holds_alternative<entry::Project>(e) ? "Projects" : "Actions"; }

// The view points into the entry, so it must not outlive it.
std::string_view title(const Entry& e) {
    if (const auto* p = std::get_if<entry::Project>(&e)) {
        return p->name;
    }
    return std::get<entry::Action>(e).label;
}

bool any_key(const std::vector<std::string>& keys, std::string_view name) {
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
        // Accepts the bare key or one with modifiers in front. For "Shift+Enter" and "Enter" the
        // character tested is at 11 - 5 - 1 = 5, the plus sign; "NumpadEnter" has a "d" there and
        // fails. The size test keeps that index from wrapping below zero.
        return k == name || (k.size() > name.size() && k.ends_with(name) && k[k.size() - name.size() - 1] == '+');
    });
}

}  // namespace

// Projects come first, in the order given, then the actions, then the account row when cloud is
// true. draw_rows relies on this grouping to print each heading once. A blank query matches
// everything, so the most there can be is 6 + 8 + 1 = 15 entries.
std::vector<Entry> entries(std::span<const home::view::HomeProject> projects, std::string_view query, bool cloud) {
    const std::string q = lower(kavro_core::text::trim_space_tab_newline(query));
    std::vector<Entry> out;
    std::size_t kept = 0;
    for (const auto& p : projects) {
        if (kept == MAX_PROJECTS) {
            break;
        }
        // Only the name is searched: typing 16:9 finds the action with that label, not a project
        // that merely shows it in its facts.
        if (q.empty() || lower(p.name).find(q) != std::string::npos) {
            out.emplace_back(entry::Project{
                p.id, p.name,
                fmt::format("{} \u00B7 {}", p.frame.value_or("16:9"), kavro_core::format::length_text(p.duration))});
            ++kept;
        }
    }
    for (const auto& a : ACTIONS) {
        if (q.empty() || lower(a.label).find(q) != std::string::npos) {
            out.emplace_back(entry::Action{std::string(a.label), std::string(a.id), std::string(a.icon)});
        }
    }
    if (cloud && (q.empty() || lower("From my account").find(q) != std::string::npos)) {
        out.emplace_back(entry::Action{"From my account", "account", "cloud-download"});
    }
    return out;
}

void run(app::PageServices& app, const Entry& e) {
    if (const auto* p = std::get_if<entry::Project>(&e)) {
        app.open(p->id);
        return;
    }
    // A refusal has nowhere to be shown from a closed palette; every action here is one of the application's.
    (void)app.run_command(std::get<entry::Action>(e).id, 0);
}

namespace {

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// The arrow keys move the pick through the `n` rows; Enter chooses it. The row chosen, or NONE.
std::size_t keyboard_choice(app::HomeUi& home, const ui::Ui& ui, std::size_t n) {
    // Stops here because the steps below take a remainder by n and subtract one from it.
    if (n == 0) {
        return NONE;
    }
    const auto keys = ui.gui().window().pressed_keys();
    for (const auto& k : keys) {
        if (k == "ArrowDown" || k.ends_with("+ArrowDown")) {
            home.palette_pick = (home.palette_pick + 1) % n;
        }
    }
    for (const auto& k : keys) {
        if (k == "ArrowUp" || k.ends_with("+ArrowUp")) {
            // Adding n before subtracting keeps the unsigned value from wrapping: from row 0 of 5,
            // (0 + 5 - 1) % 5 is 4, the last row.
            home.palette_pick = (home.palette_pick + n - 1) % n;
        }
    }
    // The list may have shrunk since the pick was stored, and without an arrow key nothing above
    // brings it back into range.
    home.palette_pick = std::min(home.palette_pick, n - 1);
    return any_key(keys, "Enter") ? home.palette_pick : NONE;
}

// Draws the rows of `list` from `y` down (moving `y` past them) and follows the pointer's pick; the row clicked,
// or NONE.
std::size_t draw_rows(app::HomeUi& home, const ui::Ui& area, const theme::Palette& p, const Rect& B,
                      const std::vector<Entry>& list, float& y) {
    const float w = B.width();
    std::size_t clicked = NONE;
    // Rows are clipped to the box: a long list scrolls out of sight under the footer rather than past the box.
    ui::push_clip(area, {B.min_x, B.min_y + 57, B.max_x, B.max_y - 36});
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A heading goes in where the section changes and takes 22 of height. With two projects
        // and y starting at 64, their rows sit at 86 and 130, and the first action's at 196, after
        // its own heading.
        if (i == 0 || section(list[i]) != section(list[i - 1])) {
            widgets::text(area, widgets::LEFT_TOP, section(list[i]), fonts::jk(700, 11.5f), p.faint, B.min_x + 18,
                          y + 4, 0);
            y += 22;
        }
        const Rect row{B.min_x + 8, y, B.max_x - 8, y + 42};
        const float m = y + 21;
        const auto hit = widgets::hit(area, row, area.id_of("pal", i), title(list[i]), widgets::Sense::Click);
        // Set before the highlight test, so the row under the pointer lights up in this same frame
        // and overrides the arrow keys.
        if (hit.hovered) {
            home.palette_pick = i;
        }
        if (i == home.palette_pick) {
            ui::fill_rect(area, row, p.control, 8);
        }
        ui::fill_rect(area, {B.min_x + 16, y + 7, B.min_x + 44, y + 35}, p.card, 7);
        // Both arms are views: a ternary of a literal and a string would make a temporary string here.
        const std::string_view icon = std::holds_alternative<entry::Project>(list[i])
                                          ? std::string_view{"film"}
                                          : std::string_view{std::get<entry::Action>(list[i]).icon};
        icons::paint(area, {B.min_x + 22.5f, m - 7.5f, B.min_x + 37.5f, m + 7.5f}, icon, p.muted, 15);
        widgets::text(area, widgets::LEFT_CENTER, title(list[i]), fonts::jk(600, 13.5f), p.text, B.min_x + 56, m,
                      w - 200);
        if (const auto* proj = std::get_if<entry::Project>(&list[i])) {
            widgets::text(area, {widgets::HAlign::Right, widgets::VAlign::Center}, proj->facts, fonts::jk(500, 12),
                          p.muted, B.max_x - 20, m, 0);
        }
        if (hit.clicked) {
            clicked = i;
        }
        y += 44;
    }
    ui::pop_clip(area);
    return clicked;
}

}  // namespace

void palette(app::PageServices& app, const ui::Ui& ui, const Rect& R) {
    app::HomeUi& home = app.home_ui();
    if (!home.palette_open) {
        return;
    }
    const theme::Palette p = app.palette();
    auto list = entries(app.home_projects(), home.palette_query, app.cloud().running());
    const std::size_t n = list.size();
    std::size_t chosen = keyboard_choice(home, ui, n);

    const ui::Ui area = ui::begin_floating(ui.gui(), "palette", R);
    if (overlays::scrim(app.palette(), area, R, "palette")) {
        // begin_floating has already run, so this early return has to end the layer itself. An
        // Enter pressed in the same frame is dropped.
        ui::end_floating();
        home.palette_open = false;
        return;
    }
    const float w = std::min(R.width() - 40, 600.0f);
    // 64 above the rows, two headings of 22, the footer's 36 and 4 to spare make 148, plus 44 a
    // row: 8 entries give 500. A long list stops at 140 less than the height of R.
    const float h = std::min(148 + 44 * static_cast<float>(n), R.height() - 140);
    const Rect B{R.center_x() - w / 2, R.min_y + 90, R.center_x() + w / 2, R.min_y + 90 + h};
    widgets::hit_below(area, B, area.id_of("palette-box"), "Command palette");
    ui::shadow(area, B, p.shadow, 12, 0, 12, 32);
    ui::fill_rect(area, B, p.bg_soft, 12);
    ui::stroke_rect(area, B, p.line, 12, 1);
    icons::paint(area, {B.min_x + 17, B.min_y + 19, B.min_x + 35, B.min_y + 37}, "search", p.muted, 18);

    const std::string before = home.palette_query;
    const Rect field{B.min_x + 46, B.min_y + 16, B.max_x - 24, B.min_y + 42};
    widgets::text_edit(area, field, area.id_of("palette-query"), home.palette_query, fonts::jk(500, 15), p.text,
                       "Search", true);
    if (home.palette_query.empty()) {
        widgets::text(area, widgets::LEFT_CENTER, "Search projects, templates, actions", fonts::jk(500, 15), p.faint,
                      field.min_x, field.center_y(), 0);
    }
    // An edit changes what the indices mean, so the pick returns to the top, the list is rebuilt,
    // and a row chosen by Enter against the old list is forgotten.
    if (home.palette_query != before) {
        home.palette_pick = 0;
        list = entries(app.home_projects(), home.palette_query, app.cloud().running());
        chosen = NONE;
    }
    ui::line(area, B.min_x, B.min_y + 56, B.max_x, B.min_y + 56, p.line, 1);

    float y = B.min_y + 64;
    // A click wins over an Enter in the same frame.
    if (const std::size_t clicked = draw_rows(home, area, p, B, list, y); clicked != NONE) {
        chosen = clicked;
    }
    if (list.empty()) {
        widgets::text(area, widgets::LEFT_TOP, "Nothing matches.", fonts::jk(500, 13.5f), p.muted, B.min_x + 18, y + 6,
                      0);
    }
    widgets::text(area, widgets::LEFT_CENTER, "\u2191\u2193 move   \u21B5 open   esc close", fonts::jk(600, 11.5f),
                  p.faint, B.min_x + 18, B.max_y - 18, 0);
    ui::end_floating();

    // NONE is the largest size_t, so this one test rejects it too. The flag is cleared before run,
    // so the command finds the palette already closed.
    if (chosen < list.size()) {
        home.palette_open = false;
        run(app, list[chosen]);
    }
}

}  // namespace kavro_editor::palette
