// The Kavro library and green-screen shelves: their search box and chips, the grid of tiles with their captions
// and credits, and what a click on a tile starts.
#include "kavro_editor/editor/library_search.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "editor/media/library_search_jobs.h"
#include "kavro_core/credits.h"
#include "kavro_core/json.h"
#include "kavro_core/stock.h"
#include "kavro_editor/editor/network.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/stock_shelf.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/prefs.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::library_search {

namespace json = kavro_core::json;

namespace {

// Chips flowing from (x, y) and wrapping within `width`: the clicked one and the height taken.
std::pair<std::optional<std::size_t>, float> chips(const ui::Ui& ui, const tokens::Ed& ed,
                                                   const std::vector<std::string>& labels,
                                                   std::optional<std::size_t> chosen, std::string_view id, float x,
                                                   float y, float width) {
    // The font is used both for measuring and for drawing, so the chip widths fit their labels.
    const fonts::FontId font = fonts::sf(510, 11.5f);
    std::optional<std::size_t> clicked;
    float cx = x, cy = y;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const float w = widgets::text_width(ui, labels[i], font) + 18;
        // The first chip of a row doesn't wrap, so one wider than the whole width still gets a row
        // instead of leaving an empty one. With a width of 200 and chips of 90, the second ends at
        // 186 and fits; the third would end at 282 and moves down.
        if (cx > x && cx + w > x + width) {
            cx = x;
            cy += 28;
        }
        const ui::Rect r{cx, cy, cx + w, cy + 22};
        // The index is part of the id, so two chips with the same label stay apart.
        const auto hit = widgets::hit(ui, r, ui.id_of(id, i), labels[i], widgets::Sense::Click);
        const bool on = chosen == i;
        ui::fill_rect(ui, r, on ? ed.accent_soft : ed.field, 11);
        widgets::text(ui, widgets::CENTER, labels[i], font, on ? ed.accent_text : ed.text, r.center_x(), r.center_y(),
                      0);
        if (hit.clicked) clicked = i;
        cx += w + 6;
    }
    // Two rows take 28 + 22 = 50: the gap of 6 counts between rows but not after the last.
    return {clicked, cy + 22 - y};
}

// A search box over `r`; true when Enter was pressed in it this frame.
bool search_box(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string& words, std::string_view hint,
                std::string_view id) {
    ui::fill_rect(ui, r, ed.field, 6);
    icons::paint(ui, {r.min_x + 7.5f, r.center_y() - 6.5f, r.min_x + 20.5f, r.center_y() + 6.5f}, "search",
                 ed.text_muted, 13);
    const fonts::FontId font{12.5f, "sf400"};
    const ui::Rect field{r.min_x + 26, r.min_y + 4, r.max_x, r.max_y - 4};
    const auto edit = widgets::text_edit(ui, field, ui.id_of(id), words, font, ed.text, hint, false);
    // The hint gives way as soon as the box has focus, before anything is typed.
    if (words.empty() && !edit.focused) {
        widgets::paint_wrapped(ui, font, field.min_x, field.center_y() - 7, ed.text_muted, hint, 0);
    }
    // Losing focus isn't enough, as a click elsewhere does that too; the Enter key has to be down
    // in the same frame, and leaving with Escape doesn't count.
    return edit.lost_focus && !edit.escaped && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
}

// The height returned includes a gap of 8, so callers add it to y and go on drawing.
float line(const ui::Ui& ui, std::string_view text, ui::Color colour, float x, float y, float width) {
    return widgets::paragraph(ui, text, fonts::sf(400, 12), colour, x, y, width) + 8;
}

// The result grid; the picked visual and the height taken.
std::pair<std::optional<Visual>, float> tiles(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state,
                                              Searches& shelf, const std::vector<Visual>& visuals,
                                              const std::function<std::string(const Visual&, std::size_t)>& label_of,
                                              float x, float y, float width, std::string_view add_label, bool credits) {
    // Fits as many columns of at least 120 with gaps of 12 as the width allows: 300 gives 312 /
    // 132, so 2 columns of 144. A very narrow shelf still gets one, which also keeps the divisions
    // below from dividing by zero.
    const int c = std::max(static_cast<int>((width + 12) / 132), 1);
    const float tw = (width - 12 * static_cast<float>(c - 1)) / static_cast<float>(c);
    const float th = tw * 85.7f / 128.6f;
    std::optional<Visual> pick;
    // Empty when there is no pointer position, and then no tile counts as pointed at.
    const auto at = ui::pointer();
    for (std::size_t k = 0; k < visuals.size(); ++k) {
        const Visual& v = visuals[k];
        const std::string label = label_of(v, k);
        // Tiles fill row by row: with 2 columns, tile 5 stands in column 1 of row 2, both counted
        // from 0. The 32 added to the height leaves room for the caption.
        const float tx = x + (tw + 12) * static_cast<float>(k % static_cast<std::size_t>(c));
        const float ty = y + (th + 32) * static_cast<float>(k / static_cast<std::size_t>(c));
        const ui::Rect r{tx, ty, tx + tw, ty + th};
        (void)widgets::hit(ui, r, ui.id_of("lib-tile", v.id), label, widgets::Sense::Hover);
        ui::fill_rect(ui, r, ed.control, 5);
        const std::string thumb(json::str_of(v.extra, "thumbnailUrl").value_or(""));
        std::optional<ui::Texture> tex;
        // A visual without a thumbnail address isn't looked up and gets the icon below, as does
        // one whose texture isn't there or has no size.
        if (!thumb.empty()) tex = state.media.thumb(ui.gui(), thumb);
        if (tex && tex->width > 0 && tex->height > 0) {
            // Scales the picture to cover the tile and crops evenly what sticks out. For a tile of
            // 144 by 96 and a picture of 1920 by 1080, s is 96 / 1080, uw is about 0.84 and vh is
            // 1, so roughly 0.08 is cut from the left and the right. The min keeps rounding from
            // reaching past the texture's edge.
            const float s = std::max(tw / static_cast<float>(tex->width), th / static_cast<float>(tex->height));
            const float uw = std::min(1.0f, tw / (static_cast<float>(tex->width) * s));
            const float vh = std::min(1.0f, th / (static_cast<float>(tex->height) * s));
            ui::image(ui, *tex, r, (1 - uw) / 2, (1 - vh) / 2, (1 + uw) / 2, (1 + vh) / 2, ui::WHITE);
        } else {
            icons::paint(ui, {r.center_x() - 10, r.center_y() - 10, r.center_x() + 10, r.center_y() + 10},
                         v.kind == "video" ? "film" : "image", ed.text_muted, 20);
        }
        if (v.kind == "video") {
            if (const auto seconds = json::num_of(v.extra, "durationSeconds")) {
                // Part seconds are dropped and a negative length counts as 0: 75.9 shows as 01:15.
                // Minutes aren't split into hours, so 3600 shows as 60:00.
                const auto d = static_cast<long long>(std::floor(std::max(*seconds, 0.0)));
                widgets::text(ui, widgets::RIGHT_CENTER, fmt::format("{:02}:{:02}", d / 60, d % 60), fonts::sf(590, 10),
                              ui::WHITE, r.max_x - 5, r.min_y + 10, 0);
            }
        }
        widgets::text(ui, widgets::LEFT_CENTER, tile_caption(label), fonts::sf(400, 11), ed.text_muted, r.min_x,
                      r.max_y + 13, tw);
        const bool over = at && r.contains(at->first, at->second);
        const bool busy = shelf.adding == v.id;
        // Set while the pointer is over a tile and not cleared when it leaves, so the credit stays
        // readable under the grid until another tile or kind is chosen.
        if (over && credits) shelf.credit = credit_line(v);
        // The busy tile keeps its button without the pointer, so that the loader can be seen.
        if (over || busy) {
            const ui::Rect b{r.max_x - 26, r.max_y - 26, r.max_x - 4, r.max_y - 4};
            // While any fetch runs, the buttons of all tiles sense hovering but no clicks,
            // matching start_add, which would drop the request.
            const auto add = widgets::hit(ui, b, ui.id_of("lib-use", v.id), fmt::format("Add {}", label),
                                          shelf.adding ? widgets::Sense::Hover : widgets::Sense::Click);
            if (add.hovered) ui::tooltip(ui, add_label);
            ui::fill_rect(ui, b, add.hovered ? ed.accent_pressed : ed.accent, 11);
            if (busy) {
                icons::paint(ui, {b.min_x + 5, b.min_y + 5, b.max_x - 5, b.max_y - 5}, "loader", ui::WHITE, 12);
            } else {
                icons::paint_plus_mark(ui, b, ui::WHITE);
            }
            // The visual is copied out and handled by the caller after drawing, so the pick
            // doesn't depend on the list staying as it is.
            if (add.clicked && !shelf.adding) pick = v;
        }
    }
    // Rounds up, so a part-filled last row counts in full: 5 tiles in 2 columns make 3 rows. No
    // tiles give a height of 0.
    const auto rows = (visuals.size() + static_cast<std::size_t>(c) - 1) / static_cast<std::size_t>(c);
    return {pick, (th + 32) * static_cast<float>(rows)};
}

}  // namespace

// Builds a line such as "Video by ... on Pixabay", with a dot and the licence's name added when
// there is one. A missing creator leaves a blank, and an unknown source is given as Pexels.
std::string credit_line(const Visual& visual) {
    std::string licence;
    if (visual.extra.may_hold("license")) {
        if (const json::Value* l = visual.extra.get().if_contains("license"); l && l->is_object()) {
            if (const auto name = json::str_of(l->get_object(), "name")) licence = fmt::format(" \u00b7 {}", *name);
        }
    }
    return fmt::format("{} by {} on {}{}", visual.kind == "video" ? "Video" : "Photo",
                       json::str_of(visual.extra, "creatorName").value_or(""),
                       kavro_core::stock::source_name(visual).value_or("Pexels"), licence);
}

std::string tile_caption(std::string_view label) { return view::short_text(label, 22); }

std::string kavro_caption(const Visual& visual) {
    std::string head(json::str_of(visual.extra, "title").value_or(""));
    // Without a title the creator's name stands in its place; without either, the caption starts
    // at the dot.
    if (head.empty()) head = std::string(json::str_of(visual.extra, "creatorName").value_or(""));
    std::string site;
    if (visual.extra.may_hold("library")) {
        if (const json::Value* l = visual.extra.get().if_contains("library"); l && l->is_object()) {
            site = std::string(json::str_of(l->get_object(), "site").value_or(""));
        }
    }
    return fmt::format("{} \u00b7 From {}", head, kavro_core::credits::library_site_name(site));
}

// Answers are taken and a new search started before the results are drawn, so the grid shows the
// state they leave. A picked tile is acted on after the scroll area has ended.
void kavro_shelf(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state,
                 Searches& shelf) {
    take_answers(host, state, shelf);
    // ask_kavro sets this even when the subject is empty, so the first look happens once and later
    // frames keep the user's words.
    if (!shelf.kavro_asked) {
        // The first look searches by the project's topic.
        std::string subject;
        if (state.doc.project.extra.may_hold("topic")) {
            if (const json::Value* t = state.doc.project.extra.get().if_contains("topic"); t && t->is_object()) {
                subject = std::string(json::str_of(t->get_object(), "subject").value_or(""));
            }
        }
        shelf.kavro_words = subject;
        ask_kavro(host, ui, shelf, subject);
    }
    // Paired with end_scroll below, so nothing in between may return early. Its id differs from
    // that of the green shelf.
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-lib-{}", 0), area);
    const ui::Ui& in = scroll.ui;
    const float x = scroll.left + 10;
    const float w = area.width() - 28;
    float y = scroll.top + 4;
    std::vector<std::string> labels;
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < TOPICS.size(); ++i) {
        labels.emplace_back(TOPICS[i].first);
        // Compares with the words last asked, not those in the box: typing a topic's exact words
        // and pressing Enter lights its chip, while half-typed words leave the chips as they are.
        if (shelf.kavro_asked == TOPICS[i].second) chosen = i;
    }
    const auto [clicked, chips_h] = chips(in, ed, labels, chosen, "lib-cat", x, y, w);
    y += chips_h + 10;
    const bool entered =
        search_box(in, ed, {x, y, x + w, y + 28}, shelf.kavro_words, "Search the Kavro library", "lib-kavro-q");
    // A clicked chip wins over Enter in the same frame and replaces the words in the box.
    if (clicked) {
        shelf.kavro_words = std::string(TOPICS[*clicked].second);
        ask_kavro(host, in, shelf, shelf.kavro_words);
    } else if (entered) {
        ask_kavro(host, in, shelf, shelf.kavro_words);
    }
    y += 38;
    // Points into the list held by shelf.kavro, so that state must not be replaced between the
    // visit and the grid below. The searches started above have already changed it by then.
    const std::vector<Visual>* shown = nullptr;
    std::optional<Visual> pick;
    std::visit(
        [&](auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, SignedOut>) {
                y += line(in, sign_in_words(host.net), ed.text_muted, x, y, w);
            } else if constexpr (std::is_same_v<T, Failed>) {
                y += line(in, s.text, ed.red, x, y, w);
            } else {
                // Shared by Searching and Found, which both hold a list: older hits stay up during
                // a new search, and the messages appear when there are none.
                if (!s.shown.empty()) {
                    shown = &s.shown;
                } else {
                    // Without words nothing was searched: say how to search rather than that nothing was found.
                    const std::string_view said =
                        std::is_same_v<T, Searching> ? "Searching the Kavro library\u2026"
                        : shelf.kavro_asked.value_or("").empty()
                            ? "Type a few words, or pick a topic above, to search the Kavro library."
                            : "Nothing in the Kavro library for these words yet.";
                    y += line(in, said, ed.text_muted, x, y, w);
                }
            }
        },
        shelf.kavro);
    if (shown) {
        const auto [picked, h] = tiles(
            in, ed, state, shelf, *shown, [](const Visual& v, std::size_t) { return kavro_caption(v); }, x, y, w,
            "Add it", false);
        pick = picked;
        y += h;
    }
    // The height drawn, with a margin of 16, tells the scroll area how far it can scroll.
    ui::end_scroll(y - scroll.top + 16);
    if (pick) start_add(host, ui, state, shelf, *pick, How::Place);
}

void green_shelf(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, EditorState& state,
                 Searches& shelf) {
    take_answers(host, state, shelf);
    // Asked on each frame instead of on a click, so a new kind or a changed project orientation is
    // noticed here without further wiring. A chip clicked below is searched for on the next frame.
    ask_green(host, ui, state, shelf);
    const auto scroll = ui::begin_scroll(ui, fmt::format("ed-lib-{}", 3), area);
    const ui::Ui& in = scroll.ui;
    const float x = scroll.left + 10;
    const float w = area.width() - 28;
    float y = scroll.top + 4;
    std::vector<std::string> labels;
    for (const auto& g : GREEN_SCREENS) labels.emplace_back(g.label);
    const auto [clicked, chips_h] = chips(in, ed, labels, shelf.green_index, "lib-gs", x, y, w);
    if (clicked) {
        shelf.green_index = *clicked;
        // The credit belongs to a tile of the kind just left.
        shelf.credit.reset();
    }
    y += chips_h + 10;
    // No entry means no answer has been taken for this kind and orientation. A search that ended
    // without hits does have an entry and gets its own message.
    const auto found = shelf.green_found.find(green_key(shelf.green_index, state.doc.project.options.orientation));
    std::optional<Visual> pick;
    if (found == shelf.green_found.end()) {
        y += line(in, "Searching green screens\u2026", ed.text_muted, x, y, w);
    } else if (found->second.no_keys) {
        y += line(in,
                  "Green screens come from Pexels or Pixabay. Add your own free key to search them \u2014 it stays "
                  "on this computer.",
                  ed.text_muted, x, y, w);
        const theme::Palette p = theme::Palette::of(host.prefs.prefs().night);
        const float bw = widgets::text_width(in, "Add a key", fonts::sf(590, 12)) + 22;
        const auto key = widgets::button(in, p, ui::Rect::xywh(x, y + 4, bw, 28), "Add a key", std::nullopt,
                                         widgets::ButtonKind::Primary, true, true);
        if (key.clicked) host.sheets.open_settings(7);
        y += 40;
    } else {
        // Errors don't hide the results: a search can hold both, and then the errors stand above
        // the grid.
        for (const std::string& e : found->second.errors) y += line(in, e, ed.red, x, y, w);
        if (found->second.visuals.empty()) {
            y += line(in, "No green screens found.", ed.text_muted, x, y, w);
        } else {
            const std::string label(GREEN_SCREENS[shelf.green_index].label);
            // The tiles are named by their place in the list, counted from 1. Passing true makes
            // tiles note the credit of the one under the pointer.
            const auto [picked, h] = tiles(
                in, ed, state, shelf, found->second.visuals,
                [&](const Visual&, std::size_t k) { return fmt::format("{} {}", label, k + 1); }, x, y + 4, w,
                "Add with the green taken out", true);
            pick = picked;
            y += h + 4;
        }
    }
    // Comes after the grid, so a credit set by this frame's pointer shows at once.
    if (shelf.credit) {
        y += 6;
        y += line(in, *shelf.credit, ed.text_muted, x, y, w);
    }
    ui::end_scroll(y - scroll.top + 16);
    if (pick) start_add(host, ui, state, shelf, *pick, How::Green);
}

}  // namespace kavro_editor::editor::library_search
