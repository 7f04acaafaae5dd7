/*
 * Draws the release notes window and supplies the notes built into the program. `notes_text` picks
 * title, line and notes for the view, `parse_changelog` splits the notes into versions, and
 * `notes_window` lays them out with `sections`, which wraps each item through `item_paragraph`.
 * Layout runs downwards: the helpers return the height they used and the caller adds it to `y`.
 * The window is drawn anew on each call and keeps nothing itself; the caller holds the `earlier`
 * fold and acts on the returned report.
 */
#include "kavro_editor/updates/notes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "detail/draw.h"
#include "kavro_editor/backdrop.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"
#include "kavro_os/window.h"

namespace kavro_editor::updates {

// The order matters to `notes_window`, which shows the first version open and folds the others
// away.
std::string_view release_notes() {
    // Product copy, in the format the notes reader takes: a heading per version, newest first, a short
    // introduction, then "New" and "Improved" with a bold title and a dash before each text.
    return R"(## Kavro 0.1.0

The first version of Kavro: cut your videos on a timeline, dress them up and export them.

### New
- **Timeline** — Cut, trim, split and arrange clips, layers, music and voiceovers, with markers, compound clips and named timelines.
- **Titles and stickers** — Add titles, text templates, stickers, emoji, shapes and charts, and style every word.
- **Captions** — Write or import captions, style them and animate them word by word.
- **Filters and colour** — Adjust, grade, mask, stabilise and match colours between clips.
- **Templates** — Save a project as a template and fill it with new files; start with an intro or end with an ending.
- **Export** — Export to the sizes and frame rates of the places you share to, with progress you can cancel.

### Improved
- **Autosave** — Every change is kept, and a project damaged on disk opens from its last good copy.
)";
}

}  // namespace kavro_editor::updates

namespace kavro_editor::updates::ui {
namespace {

using kavro_core::changelog::ChangeKind;
using kavro_core::changelog::ChangeSection;
using kavro_core::changelog::ChangeVersion;

constexpr float WINDOW_PAD = 24;

// One item's bold title and regular text laid out as one wrapped paragraph, word by word: a word that does not
// fit on the line starts the next one. Returns the height.
float item_paragraph(const Ui& ui, const std::optional<std::string>& title, std::string_view text, float size,
                     Color colour, float x, float y, float width) {
    const fonts::FontId bold = fonts::jk(700, size);
    const fonts::FontId plain = fonts::sf(400, size);
    // The taller of the two fonts sets the line height, so bold and regular words can share a line
    // without overlap.
    const float line =
        std::max(widgets::wrapped_size(bold, "Ag", 0).second, widgets::wrapped_size(plain, "Ag", 0).second);
    // Where the last word ended, measured from `x`. It carries over from the title to the text, so
    // the text goes on along the title's line.
    float cx = 0;
    // Starts at one, so an item without words still takes the height of a line.
    float lines = 1;
    const auto place = [&](std::string_view run, const fonts::FontId& font) {
        const float space = widgets::text_width(ui, " ", font);
        std::size_t at = 0;
        while (at < run.size()) {
            const std::size_t start = run.find_first_not_of(' ', at);
            if (start == std::string_view::npos) {
                break;
            }
            const std::size_t end = std::min(run.find(' ', start), run.size());
            const std::string_view word = run.substr(start, end - start);
            const float w = widgets::text_width(ui, word, font);
            // The gap is added only between words, in the width of the coming word's font; a line
            // never starts with one.
            float left = cx == 0 ? 0 : cx + space;
            // With a width of 100, a line used up to 80, a space of 4 and a word of 30, the word
            // would end at 114, so it starts the next line and `cx` becomes 30. A word wider than
            // the whole line is not broken: at the start of a line it is painted as it is and runs
            // over.
            if (cx > 0 && left + w > width) {
                lines += 1;
                left = 0;
            }
            widgets::paint_wrapped(ui, font, x + left, y + (lines - 1) * line, colour, word, 0);
            cx = left + w;
            at = end;
        }
    };
    if (title) {
        place(*title, bold);
    }
    place(text, plain);
    return lines * line;
}

// The fold line of the older versions: a small triangle (right: folded, down: unfolded) and "Earlier versions",
// read as "▸ Earlier versions" or "▾ Earlier versions".
void earlier_line(const Ui& ui, const theme::Palette& p, bool unfolded, float x, float cy) {
    ImDrawList* dl = kavro_editor::ui::detail::draw_list(ui);
    const ImU32 ink = kavro_editor::ui::detail::im_color(p.muted);
    if (unfolded) {
        dl->AddTriangleFilled(ImVec2(x, cy - 2.5f), ImVec2(x + 8, cy - 2.5f), ImVec2(x + 4, cy + 2.5f), ink);
    } else {
        dl->AddTriangleFilled(ImVec2(x + 1.5f, cy - 4), ImVec2(x + 6.5f, cy), ImVec2(x + 1.5f, cy + 4), ink);
    }
    const fonts::FontId font = fonts::jk(700, 12.5f);
    const std::string_view label = "Earlier versions";
    const float h = widgets::wrapped_size(font, label, 0).second;
    widgets::paint_wrapped(ui, font, x + 13, cy - h / 2, p.muted, label, 0);
    // The triangle is drawn as a shape and has no text of its own, so the readable label carries
    // it as a character.
    widgets::readable(ui, Rect{x, cy - h / 2, x + 13 + widgets::text_width(ui, label, font), cy + h / 2},
                      unfolded ? "\u25BE Earlier versions" : "\u25B8 Earlier versions");
}

}  // namespace

// Takes every pressed key from the window, so none is left there for code that reads the keys
// later, and tells whether Escape was among them. The list is fetched again after each key because
// taking one changes it.
bool take_keys(kavro_os::window::Context& window) {
    bool escaped = false;
    for (auto pressed = window.pressed_keys(); !pressed.empty(); pressed = window.pressed_keys()) {
        escaped = escaped || pressed.back() == "Escape";
        window.take_key(pressed.size() - 1);
    }
    return escaped;
}

bool small_button(const Ui& ui, const theme::Palette& p, std::string_view label, ButtonStyle style, bool enabled,
                  float x, float y) {
    const widgets::ButtonKind kind = style == ButtonStyle::Primary     ? widgets::ButtonKind::Primary
                                     : style == ButtonStyle::Secondary ? widgets::ButtonKind::Plain
                                                                       : widgets::ButtonKind::Outline;
    const Rect r{x, y, x + widgets::small_button_width(ui, label), y + 30};
    return widgets::button(ui, p, r, label, std::nullopt, kind, true, enabled).clicked && enabled;
}

float para(const Ui& ui, std::string_view text, const fonts::FontId& font, Color colour, float x, float y,
           float width) {
    return widgets::paragraph(ui, text, font, colour, x, y, width);
}

void words(const Ui& ui, std::string_view text, const fonts::FontId& font, Color colour, float x, float y) {
    (void)widgets::text(ui, widgets::LEFT_CENTER, text, font, colour, x, y, 0);
}

Color kind_colour(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::New:
            return {22, 163, 74, 255};
        case ChangeKind::Improved:
            return {37, 99, 235, 255};
        case ChangeKind::Fixed:
            break;
    }
    // Stands after the switch so that a value outside the enum also gets a colour; `kind_heading`
    // ends the same way.
    return {217, 119, 6, 255};
}

std::string_view kind_heading(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::New:
            return "New";
        case ChangeKind::Improved:
            return "Improved";
        case ChangeKind::Fixed:
            break;
    }
    return "Fixed";
}

// Draws the sections from `y` down and returns the height they took. `compact` is the smaller,
// muted form used for earlier versions.
float sections(const Ui& ui, const theme::Palette& p, const std::vector<ChangeSection>& list, bool compact, float x,
               float y, float width) {
    const float start = y;
    const float item_size = compact ? 12 : 13;
    const Color item_colour = compact ? p.muted : p.text;
    for (const ChangeSection& section : list) {
        // A section without a kind, such as an introduction, gets no heading and takes no room for
        // one.
        if (section.kind) {
            words(ui, kind_heading(*section.kind), fonts::jk(700, compact ? 11.5f : 12.5f), kind_colour(*section.kind),
                  x, y + 8);
            y += compact ? 18 : 22;
        }
        for (const auto& item : section.items) {
            // A dot of 4 by 4 with a radius of 2, in the 16 units that the text is indented by.
            kavro_editor::ui::fill_rect(ui, Rect{x + 3, y + 6, x + 7, y + 10}, p.muted, 2);
            const float h = item_paragraph(ui, item.title, item.text, item_size, item_colour, x + 16, y, width - 16);
            // The item is painted word by word, so its whole text is put together here for the
            // readable label, with a space only when both parts have words.
            std::string said = item.title.value_or(std::string{});
            if (!said.empty() && !item.text.empty()) {
                said += ' ';
            }
            said += item.text;
            widgets::readable(ui, Rect{x + 16, y, x + width, y + std::max(h, 1.0f)}, said);
            y += h + 6;
        }
        // Comes on top of the 6 after the last item, so sections stand 12 apart.
        y += 6;
    }
    return y - start;
}

// Chooses the words without drawing. In the update view, work in progress takes precedence over a
// deferred install, so only one of the two lines shows.
NotesText notes_text(const NotesView& view, const kavro_net::update::UpdateStatus& status, bool busy) {
    if (std::holds_alternative<Update>(view)) {
        const std::string v = status.new_version.value_or(std::string{});
        std::optional<std::string> sub;
        if (busy) {
            sub = "Something is still working \u2014 restart when it is done, or quit Kavro later to install.";
        } else if (status.deferred) {
            sub = fmt::format("Something is still working, so Kavro {} installs when you quit.", v);
        }
        return {fmt::format("What\u2019s new in Kavro {}", v), std::move(sub), status.notes};
    }
    if (const auto* after = std::get_if<AfterUpdate>(&view)) {
        return {fmt::format("What\u2019s new in Kavro {}", after->version),
                fmt::format("Kavro is now {}.", after->version), after->notes};
    }
    // The remaining view, opened without an update, shows the notes built into the program.
    return {"What\u2019s new", std::nullopt, std::string(release_notes())};
}

// On a screen of 800 by 600 the window is 520 by 480, from (140, 60) to (660, 540): the width
// meets its cap, while the height leaves 60 free above and below.
Rect notes_rect(const Rect& screen) {
    const float w = std::min(screen.width() - 40, 520.0f);
    const float h = std::min(screen.height() - 120, 560.0f);
    return {screen.center_x() - w / 2, screen.center_y() - h / 2, screen.center_x() + w / 2, screen.center_y() + h / 2};
}

NotesReport notes_window(const Ui& ui, const theme::Palette& p, const Rect& screen, const NotesView& view,
                         const kavro_net::update::UpdateStatus& status, bool busy, bool& earlier, bool escaped) {
    NotesReport report;
    const NotesText shown = notes_text(view, status, busy);
    // Missing notes give an empty list, which the body below shows as the NO_NOTES text.
    const std::vector<ChangeVersion> versions =
        shown.notes ? kavro_core::changelog::parse_changelog(*shown.notes) : std::vector<ChangeVersion>{};
    const Rect win = notes_rect(screen);

    const Ui area = kavro_editor::ui::begin_floating(ui.gui(), "whats-new", screen);
    (void)widgets::hit_below(area, screen, area.id_of("whats-new"), "Release notes");
    backdrop::scrim(area, screen, p.scrim);
    kavro_editor::ui::shadow(area, win, p.shadow, 16, 0, 8, 24);
    kavro_editor::ui::fill_rect(area, win, p.card, 16);
    kavro_editor::ui::stroke_rect(area, win, p.line, 16, 1);
    icons::paint(area, Rect{win.min_x + 27, win.min_y + 25, win.min_x + 49, win.min_y + 47}, "sparkles", p.accent, 22);
    words(area, shown.title, fonts::jk(700, 16), p.text, win.min_x + 62, win.min_y + 36);

    // The body starts here or, when there is a line under the title, 10 below that line, so a line
    // that wraps pushes the notes down.
    float top = win.min_y + 66;
    if (shown.sub_line) {
        top += para(area, *shown.sub_line, fonts::sf(400, 13), p.muted, win.min_x + WINDOW_PAD, top, win.width() - 48) +
               10;
    }
    // The 64 left at the bottom hold the buttons, which stay in place while the notes scroll.
    const Rect body{win.min_x, top, win.max_x, win.max_y - 64};
    const kavro_editor::ui::Scroll scroll = kavro_editor::ui::begin_scroll(area, "whats-new-body", body);
    const float x = win.min_x + WINDOW_PAD;
    const float width = win.width() - 56;
    float y = scroll.top;
    if (versions.empty()) {
        y += para(scroll.ui, NO_NOTES, fonts::sf(400, 13), p.muted, x, y, width);
    } else {
        y += sections(scroll.ui, p, versions.front().sections, false, x, y, width);
        if (versions.size() > 1) {
            // Drawn before the click is read, so the triangle turns on the next frame, while the
            // list below already follows the new value in this one.
            earlier_line(scroll.ui, p, earlier, x, y + 12);
            if (widgets::hit(scroll.ui, Rect{x, y, x + 200, y + 24}, scroll.ui.id_of("whats-new-earlier"),
                             "Earlier versions", widgets::Sense::Click)
                    .clicked) {
                earlier = !earlier;
            }
            y += 30;
            if (earlier) {
                // Starts at 1 because the first version is already shown in full above.
                for (std::size_t i = 1; i < versions.size(); ++i) {
                    if (versions[i].version) {
                        words(scroll.ui, *versions[i].version, fonts::jk(700, 12.5f), p.text, x, y + 9);
                        y += 22;
                    }
                    y += sections(scroll.ui, p, versions[i].sections, true, x + 8, y, width - 8);
                }
            }
        }
    }
    // `y` began at `scroll.top`, so the difference is the height of the content whatever the start
    // was; 8 more leave room under the last line.
    kavro_editor::ui::end_scroll(y - scroll.top + 8);

    report.closed = widgets::button(area, p, Rect{win.max_x - 24 - 80, win.max_y - 48, win.max_x - 24, win.max_y - 14},
                                    "OK", std::nullopt, widgets::ButtonKind::Plain, false, true)
                        .clicked;
    // Only the update view offers the restart, and only once the update is ready; in other cases
    // OK stands alone.
    if (std::holds_alternative<Update>(view) && status.state == kavro_net::update::UpdateState::Ready) {
        const std::string_view label = "Restart to update";
        const float w = widgets::text_width(area, label, fonts::jk(700, 13.5f)) + 32;
        // Ends 8 to the left of OK, which is 80 wide and 24 from the edge. With the window's right
        // edge at 660, OK runs from 556 to 636 and this button ends at 548.
        const float right = win.max_x - 24 - 80 - 8;
        // While something is still working the button is shown but disabled, and the test of
        // `busy` after the click keeps `install` false in any case.
        report.install = widgets::button(area, p, Rect{right - w, win.max_y - 48, right, win.max_y - 14}, label,
                                         std::nullopt, widgets::ButtonKind::Primary, false, !busy)
                             .clicked &&
                         !busy;
    }
    kavro_editor::ui::end_floating();

    // Escape counts as OK. It arrives as an argument because the caller reads the keys, for
    // instance with `take_keys`.
    report.closed = report.closed || escaped;
    return report;
}

}  // namespace kavro_editor::updates::ui
