/*
 * Draws one of two shelves, backgrounds or intros and endings, and adds what is clicked to the
 * project. shelf chooses by library_ui.library_shelf, opens a scroll area and lets the drawing
 * function report the height it used, which closing the area needs. All is drawn afresh on each
 * call, and clicks are acted on while drawing. The chosen chip and search words live in the editor
 * state between frames, and the template list is gathered anew for each drawing.
 */
#include "kavro_editor/editor/library_shelves.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <variant>

#include "kavro_editor/editor/library_add.h"
#include "kavro_editor/editor/lifecycle.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/backgrounds.h"
#include "kavro_text/live.h"
#include "kavro_text/registry.h"

namespace kavro_editor::editor::library_shelves {

namespace {

namespace bg = kavro_text::backgrounds;

constexpr float GAP = 8;
// The side of the square texture a swatch is drawn into. The 160 by 90 picture leaves 35 free
// above and below it, and 35 / 160 is the 0.21875 that backgrounds cuts off; the two must change
// together.
constexpr int SWATCH_PX = 160;
// The order matters: intro_chip stores an index into this list, and shown_intros tests for 1 and
// 2.
constexpr std::array<std::string_view, 3> INTRO_CHIPS = {"All", "Intros", "Endings"};

std::string stops_svg(const std::vector<std::string_view>& stops) {
    std::string out;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        // Spreads the colours evenly from 0 to 1: three stops lie at 0, 0.5 and 1. A single stop
        // is put at 0, as the division would otherwise be by zero.
        const double at = stops.size() < 2 ? 0 : double(i) / double(stops.size() - 1);
        out += fmt::format(R"(<stop offset="{}" stop-color="{}"/>)", at, stops[i]);
    }
    return out;
}

// The swatch of a background as an SVG document of 16:9, drawn by the toolkit's picture loader.
std::string swatch_svg(const bg::LibraryBackground& b) {
    // HEAD opens the document and FILLED closes it after painting with the fill named "g", so a
    // look that uses FILLED has to define that id first.
    constexpr std::string_view HEAD = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="90">)svg";
    constexpr std::string_view FILLED = R"svg(<rect width="160" height="90" fill="url(#g)"/></svg>)svg";
    return std::visit(
        [&](const auto& look) -> std::string {
            using T = std::decay_t<decltype(look)>;
            if constexpr (std::is_same_v<T, bg::Solid>) {
                return fmt::format(R"svg({}<rect width="160" height="90" fill="{}"/></svg>)svg", HEAD, look.colour);
            } else if constexpr (std::is_same_v<T, bg::Linear>) {
                // An unrotated SVG gradient runs from left to right, which is angle 90 here. An
                // angle of 180 becomes rotate(90) and runs from top to bottom, turned about the
                // middle of the picture.
                return fmt::format(
                    R"svg({}<defs><linearGradient id="g" gradientTransform="rotate({} .5 .5)">{}</linearGradient></defs>{})svg",
                    HEAD, look.angle - 90, stops_svg(look.stops), FILLED);
            } else if constexpr (std::is_same_v<T, bg::Radial>) {
                // The radius is a share of the box, whose corners lie about 0.71 from the middle;
                // at 0.75 the last colour is not quite reached even there.
                return fmt::format(R"svg({}<defs><radialGradient id="g" r="0.75">{}</radialGradient></defs>{})svg",
                                   HEAD, stops_svg(look.stops), FILLED);
            } else {
                // What remains is a pattern. The mark fills one cell of 10 by 10, which repeats 16
                // times across and 9 times down.
                std::string mark;
                switch (look.kind) {
                    case bg::PatternKind::Dots:
                        mark = fmt::format(R"svg(<circle cx="5" cy="5" r="1.6" fill="{}"/>)svg", look.ink);
                        break;
                    case bg::PatternKind::Grid:
                        // Draws just the top and right edges of the cell; the neighbouring cells
                        // supply the other two.
                        mark = fmt::format(R"svg(<path d="M0 0H10V10" fill="none" stroke="{}"/>)svg", look.ink);
                        break;
                    case bg::PatternKind::Stripes:
                        // Inks the left half of the cell, which gives upright stripes as wide as
                        // the gaps between them.
                        mark = fmt::format(R"svg(<rect width="5" height="10" fill="{}"/>)svg", look.ink);
                        break;
                    case bg::PatternKind::Checker:
                        // Two squares on the diagonal; the cell's other two quarters show the
                        // ground.
                        mark = fmt::format(
                            R"svg(<rect width="5" height="5" fill="{0}"/><rect x="5" y="5" width="5" height="5" fill="{0}"/>)svg",
                            look.ink);
                        break;
                }
                // The ground is painted first, because the cells are see-through wherever they
                // hold no ink.
                return fmt::format(
                    R"svg({}<defs><pattern id="g" width="10" height="10" patternUnits="userSpaceOnUse">{}</pattern></defs>)svg"
                    R"svg(<rect width="160" height="90" fill="{}"/>{})svg",
                    HEAD, mark, look.ground, FILLED);
            }
        },
        b.look);
}

// A tile of `r` with the add button in its corner while the pointer is over it; true when the button was clicked.
bool add_tile(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view key, std::string_view name) {
    const auto at = ui::pointer();
    const bool over = at && r.contains(at->first, at->second);
    const ui::Rect plus{r.max_x - 24, r.max_y - 24, r.max_x - 4, r.max_y - 4};
    // The click area is registered whether or not the button is drawn, so its state doesn't depend
    // on the pointer test above. The key keeps the buttons of different tiles apart.
    const auto add =
        widgets::hit(ui, plus, ui.id_of("ed-shelf-add", key), fmt::format("Add {}", name), widgets::Sense::Click);
    if (over || add.hovered) {
        ui::fill_rect(ui, plus, ed.accent, 10);
        icons::paint_plus_mark(ui, plus, ed.accent_text);
    }
    return add.clicked;
}

// Draws the shelf from the top of `area` (as wide as the shelf, as tall as it needs); its height.
float backgrounds(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state) {
    const float x0 = area.min_x + 12;
    float y = area.min_y + 12;
    view::text(ui, widgets::LEFT_CENTER, "Backgrounds", 590, ed.text_strong, x0, y + 8, 13);
    y += 26;
    const float width = area.max_x - 12 - x0;
    // Fits columns of at least 120 with gaps of 8: a width of 400 gives 408 / 128, so 3 columns,
    // each 128 wide and 72 tall. There is at least one column, however narrow the shelf.
    const int cols = std::max(1, static_cast<int>((width + GAP) / (120 + GAP)));
    const float side = (width - GAP * static_cast<float>(cols - 1)) / static_cast<float>(cols);
    const float tile_h = side * 9 / 16;
    for (std::size_t i = 0; i < bg::LIBRARY.size(); ++i) {
        const auto& b = bg::LIBRARY[i];
        const float x = x0 + static_cast<float>(i % cols) * (side + GAP);
        // A row takes the swatch, 24 for the name below it and the gap: 72 + 24 + 8 = 104 in that
        // example.
        const float top = y + static_cast<float>(i / cols) * (tile_h + 24 + GAP);
        const ui::Rect r{x, top, x + side, top + tile_h};
        ui::fill_rect(ui, r, ed.control, 6);
        // Without a texture the plain fill painted before stays visible, and the tile can still be
        // clicked.
        if (const auto tex = ui.gui().svg(fmt::format("background:{}", b.id), swatch_svg(b), SWATCH_PX)) {
            // The 16:9 document lies in the middle of the square texture.
            ui::image(ui, *tex, r, 0, 0.21875f, 1, 0.78125f, ui::WHITE);
        }
        view::text(ui, widgets::LEFT_CENTER, b.name, 400, ed.text, x, r.max_y + 11, 11.5f);
        // The whole tile adds the background: a swatch is its own preview, so there is nothing else to click.
        const auto tile =
            widgets::hit(ui, r, ui.id_of("lib-bg", b.id), fmt::format("Add {}", b.name), widgets::Sense::Click);
        // Drawn last so that the outline lies on top of the swatch.
        if (tile.hovered) ui::stroke_rect(ui, r, ed.accent, 6, 1.5f);
        if (tile.clicked) library_add::add_background(state, b);
    }
    // Rounds up to whole rows: 7 backgrounds in 3 columns make 3. The loop leaves y at the top of
    // the grid, so the rows are added to it in the height returned.
    const auto rows =
        static_cast<float>((bg::LIBRARY.size() + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
    return y - area.min_y + rows * (tile_h + 24 + GAP) + 12;
}

// Draws the shelf from the top of `area`; its height.
void intro_search(const ui::Ui& ui, const tokens::Ed& ed, float x0, float x1, float y, LibraryUi& lib) {
    const ui::Rect box{x0, y, x1, y + 28};
    ui::fill_rect(ui, box, ed.field, 6);
    icons::paint(ui, {box.min_x + 7, box.center_y() - 6.5f, box.min_x + 20, box.center_y() + 6.5f}, "search",
                 ed.text_muted, 13);
    const fonts::FontId font{12, "sf400"};
    const ui::Rect field{box.min_x + 26, box.min_y, box.max_x - 6, box.max_y};
    // Edits the words in the state directly. intros draws this box before it filters, so the list
    // follows the typing within the same frame.
    const auto edit = widgets::text_edit(ui, field, ui.id_of("ed-intro-search"), lib.intro_words, font, ed.text,
                                         "Search intros and endings", false);
    if (lib.intro_words.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, "Search intros and endings",
                               0);
    }
}

void intro_chips(const ui::Ui& ui, const tokens::Ed& ed, float x0, float y, LibraryUi& lib) {
    float x = x0;
    for (std::size_t i = 0; i < INTRO_CHIPS.size(); ++i) {
        // The width is reckoned from the number of bytes, not measured: "Intros" gives 16 + 7 * 6
        // = 58. That suits these plain ASCII labels.
        const float w = 16 + 7 * static_cast<float>(INTRO_CHIPS[i].size());
        const ui::Rect r{x, y, x + w, y + 24};
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-intro-chip", i), INTRO_CHIPS[i], widgets::Sense::Click);
        ui::fill_rect(ui, r, lib.intro_chip == i ? ed.accent_soft : ed.field, 12);
        view::text(ui, widgets::CENTER, INTRO_CHIPS[i], 510, lib.intro_chip == i ? ed.accent_text : ed.text,
                   r.center_x(), r.center_y(), 11.5f);
        // Set after this chip was painted, so the list below follows the click at once and the
        // chip's own colour on the next frame.
        if (hit.clicked) lib.intro_chip = i;
        x += w + 6;
    }
}

// The built-in templates, each replaced by the library's when it has one of the same id, and the library's own.
std::vector<kavro_text::registry::TemplateEntry> all_templates() {
    // Held in a local while the templates are copied out of it. Without a world or a catalogue the
    // built-in templates are the whole list.
    const auto world = kavro_text::live::world();
    std::vector<kavro_text::registry::TemplateEntry> all = kavro_text::registry::builtin_templates();
    if (world && world->catalogue) {
        for (const auto& t : world->catalogue->templates) {
            // The newcomer goes to the end instead of taking the old one's place. If the catalogue
            // repeats an id, the later entry wins.
            std::erase_if(all, [&](const auto& b) { return b.id == t.id; });
            all.push_back(t);
        }
    }
    return all;
}

// The intros and endings the chip and the search words leave, intros first.
std::vector<const kavro_text::registry::TemplateEntry*> shown_intros(
    const std::vector<kavro_text::registry::TemplateEntry>& all, const LibraryUi& lib) {
    // Holds pointers to templates, not copies, so the list passed in must outlive the result.
    std::vector<const kavro_text::registry::TemplateEntry*> shown;
    for (std::string_view category : {"intro", "ending"}) {
        // Chip 1 skips endings and chip 2 skips intros; with chip 0 both pass.
        if ((lib.intro_chip == 1 && category != "intro") || (lib.intro_chip == 2 && category != "ending")) continue;
        const auto found = kavro_text::registry::filter_templates(all, category, lib.intro_words);
        shown.insert(shown.end(), found.begin(), found.end());
    }
    return shown;
}

float intros(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state) {
    auto& lib = state.library_ui;
    const float x0 = area.min_x + 12, x1 = area.max_x - 12;
    float y = area.min_y + 12;
    intro_search(ui, ed, x0, x1, y, lib);
    y += 36;
    intro_chips(ui, ed, x0, y, lib);
    y += 34;
    // Kept in a named local for the whole drawing, since the pointers in shown refer to its
    // entries; a temporary passed straight to shown_intros would leave them dangling.
    const std::vector<kavro_text::registry::TemplateEntry> all = all_templates();
    const std::vector<const kavro_text::registry::TemplateEntry*> shown = shown_intros(all, lib);
    if (shown.empty()) {
        view::text(ui, widgets::LEFT_CENTER, "No intro or ending matches", 400, ed.text_muted, x0, y + 10, 12);
        return y - area.min_y + 32;
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto& t = *shown[i];
        const ui::Rect r{x0, y, x1, y + 40};
        ui::fill_rect(ui, r, ed.control, 6);
        view::text(ui, widgets::LEFT_CENTER, t.name, 590, ed.text_strong, x0 + 10, r.center_y() - 7, 12.5f);
        // Just two categories are let through by shown_intros, so what isn't an intro is an
        // ending.
        view::text(ui, widgets::LEFT_CENTER, t.category == "intro" ? "Intro" : "Ending", 400, ed.text_muted, x0 + 10,
                   r.center_y() + 8, 11);
        // The template lives in the local list, so the reference stays good while the editor state
        // is being changed.
        if (add_tile(ui, ed, r, t.id, t.name)) {
            (void)titles::add_text_template(state, t, lifecycle::layer_counter(state));
        }
        y += 40 + GAP;
    }
    return y - area.min_y + 12;
}

}  // namespace

void shelf(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state) {
    const std::uint8_t which = state.library_ui.library_shelf;
    // Any other value draws nothing and leaves before a scroll area is opened that would have to
    // be closed.
    if (which != BACKGROUNDS && which != INTROS) return;
    // The shelf's number is part of the id, which gives the two shelves separate scroll areas.
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-shelf-{}", which), area);
    // The width leaves the scroll bar clear.
    const ui::Rect inner{scroll.left, scroll.top, scroll.left + area.width() - 12, scroll.top + area.height()};
    // The shelf is drawn while the argument is worked out, so its content is complete before
    // end_scroll runs with the height.
    ui::end_scroll(which == BACKGROUNDS ? backgrounds(scroll.ui, ed, inner, state)
                                        : intros(scroll.ui, ed, inner, state));
}

}  // namespace kavro_editor::editor::library_shelves
