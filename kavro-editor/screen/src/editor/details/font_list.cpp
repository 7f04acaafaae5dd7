#include "kavro_editor/editor/details/font_list.h"

#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/effect_tiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kavro_core/library_uses.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/font_import.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/text/shelves.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/fonts/book.h"
#include "kavro_text/fonts/groups.h"
#include "kavro_text/fonts/kept.h"
#include "kavro_text/fonts/picker.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::details {

namespace {

// The panel's steps marked [[gnu::noinline]] stay functions of their own: called from one place each, the compiler
// would fold them all into their caller, and one huge function costs clang's optimiser and the sanitizer
// instrumentation more than its parts apart. They run once a frame, so the call costs nothing.

namespace uses = kavro_core::library_uses;

constexpr float ROW_H = 34;
constexpr float MOST_LIST_H = 240;
// The library kind a chosen font counts as a use of.
constexpr std::string_view FONT_USES = "font";
// What the row of a font this computer lacks says.
constexpr std::string_view NOT_HERE = "Not on this computer";
// A library font's preview picture is shown this high, as wide as its shape gives.
constexpr float PICTURE_H = 24;
// The floating list's height before it was first drawn: search, chips, a full list and the import button.
constexpr float FIRST_POP_H = 8 + 34 + 36 + MOST_LIST_H + 8 + 36;
// A sample is shown at half its pixel size.
constexpr float SAMPLE_SHOWN_W = text::font_samples::SAMPLE_W / 2.0f;
constexpr float SAMPLE_SHOWN_H = text::font_samples::SAMPLE_H / 2.0f;

namespace picker = kavro_text::fonts::picker;

// The group of each family of the text world, made again when its fonts or catalogue change.
const std::unordered_map<std::string, std::string>& groups(TextUi& tui) {
    FontGroups& g = tui.font_groups;
    const auto world = kavro_text::live::world();
    if (!world || !world->fonts) {
        g = FontGroups{};
        return g.of;
    }
    if (g.fonts != world->fonts || g.catalogue != world->catalogue) {
        static const std::vector<picker::PickerFont> NONE;
        g = FontGroups{
            world->fonts, world->catalogue,
            kavro_text::fonts::groups::family_groups(*world->fonts, world->catalogue ? world->catalogue->fonts : NONE)};
    }
    return g.of;
}

// A font of the list and whether this computer has its family.
struct Offered {
    picker::PickerFont font;
    bool here = true;
    /// Listed only because the project names it: its group is not known, so it makes no group chip appear.
    bool named_only = false;
};

// The fonts the list offers: the picker's (own fonts first, then the catalogue's), then this computer's other
// families by name, filed by the group their file says; fonts this computer lacks last: the families the project
// names that nothing here offers (group "more"), then the catalogue's, in their order.
[[gnu::noinline]] std::vector<Offered> offered(TextUi& tui, const std::vector<std::string>& own,
                                               const std::vector<std::string>& named) {
    const auto all = text::font_families();
    std::unordered_set<std::string> here;
    for (const auto& f : all) here.insert(kavro_text::fonts::book::key(f));
    std::vector<std::string> mine;
    for (const auto& f : own) {
        if (here.contains(kavro_text::fonts::book::key(f))) mine.push_back(f);
    }
    const auto world = kavro_text::live::world();
    static const std::vector<picker::PickerFont> NONE;
    std::vector<Offered> out;
    std::vector<Offered> away;
    std::unordered_set<std::string> named_keys;
    for (auto& f : picker::picker_fonts(world && world->catalogue ? world->catalogue->fonts : NONE, mine)) {
        const std::string key = kavro_text::fonts::book::key(f.family);
        named_keys.insert(key);
        const bool has = here.contains(key);
        (has ? out : away).push_back({std::move(f), has});
    }
    const auto& of = groups(tui);
    for (const auto& f : all) {
        const std::string key = kavro_text::fonts::book::key(f);
        if (named_keys.contains(key)) continue;
        const auto g = of.find(key);
        out.push_back({picker::library_font(f, f, g != of.end() ? g->second : "more", nullptr), true});
    }
    for (const auto& f : named) {
        const std::string key = kavro_text::fonts::book::key(f);
        if (here.contains(key) || !named_keys.insert(key).second) continue;
        out.push_back({picker::library_font(f, f, "more", nullptr), false, true});
    }
    std::move(away.begin(), away.end(), std::back_inserter(out));
    return out;
}

// The fonts the chip shows, in its order; every offered font under All. "Used by me" orders the fonts this
// computer chose most.
std::vector<Offered> by_chip(const TextUi& tui, std::vector<Offered> fonts) {
    if (tui.library == nullptr) return fonts;
    std::vector<std::string> families;
    for (const auto& f : fonts) families.push_back(f.font.family);
    auto order = library::chips::order(*tui.library, FONT_USES, tui.font_find.chip, std::move(families),
                                       font_favourites(tui.prefs), font_recent(tui.prefs));
    if (!order) return fonts;
    std::vector<Offered> out;
    for (const auto& family : *order) {
        const auto it =
            std::find_if(fonts.begin(), fonts.end(), [&](const Offered& f) { return f.font.family == family; });
        if (it != fonts.end()) out.push_back(*it);
    }
    return out;
}

// The group chips after the library chips: one for each group some family that is not an own font has, in the
// groups' order. A click chooses the group, or takes it off when it was the chosen one. The height used.
[[gnu::noinline]] float group_chips(const ui::Ui& ui, const tokens::Ed& ed, FontFind& find,
                                    const std::vector<Offered>& offered, float x, float y, float w) {
    namespace fg = kavro_text::fonts::groups;
    std::vector<std::string_view> shown;
    for (const auto& f : offered) {
        if (!f.font.own && !f.named_only) shown.push_back(f.font.group);
    }
    std::vector<fg::FontGroup> chips;
    for (const fg::FontGroup& g : fg::FONT_GROUPS) {
        if (std::find(shown.begin(), shown.end(), g.key) != shown.end()) chips.push_back(g);
    }
    if (chips.empty()) return 0;
    const auto chip_font = fonts::sf(510, 11.5f);
    std::vector<float> widths;
    for (const auto& c : chips) widths.push_back(widgets::text_width(ui, c.label, chip_font));
    // The places start 36 points below their top, under a search box this list draws itself.
    const auto places = text::shelves::chip_places(widths, x, y - 36, x + w);
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const ui::Rect r{places[i].x, places[i].y, places[i].x + places[i].width, places[i].y + 22};
        const bool on = find.category == chips[i].key;
        const auto hit = widgets::hit(ui, r, ui.id_of("ed-font-kinds", find.key, chips[i].key), chips[i].label,
                                      widgets::Sense::Click);
        ui::fill_rect(ui, r, on ? ed.accent_soft : hit.hovered ? ed.control_hover : ed.control, 11);
        widgets::text(ui, widgets::CENTER, chips[i].label, chip_font, on ? ed.text_strong : ed.text, r.center_x(),
                      r.center_y(), r.width());
        if (hit.clicked) {
            if (on) {
                find.category.reset();
            } else {
                find.category = std::string(chips[i].key);
            }
        }
    }
    return places.back().y + 28 - y;
}

// What the download mark of a library font says: its download's state while the library service runs, else why
// it cannot be had.
std::string_view download_said(const LibraryHub* hub, std::string_view id) {
    if (hub == nullptr) return effects::NOT_HERE;
    return library::tiles::reach_said(library::tiles::reach(*hub, FONT_USES, id));
}

// The favourite star of a font row, 16 in from its right edge; whether it was clicked. It sits over the row and
// takes the click from it.
[[gnu::noinline]] bool star_button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& row,
                                   const std::string& family, bool favourite) {
    const float sx = row.max_x - 16;
    return view::icon_btn(ui, ed, {sx - 11, row.center_y() - 11, sx + 11, row.center_y() + 11}, "star",
                          fmt::format("{} {}", favourite ? "Unfavourite" : "Favourite", family),
                          favourite ? ed.accent : ed.text_muted, 13, true)
        .clicked;
}

// The row of a font this computer does not have, which cannot draw a title: it says so; a click on a library font
// asks for its download, on any other chooses nothing and says why; its star keeps it among the favourites like
// any font's. A library font shows its preview picture and its download mark. True when its star was clicked.
[[gnu::noinline]] bool away_row(const ui::Ui& ui, const tokens::Ed& ed, TextUi& tui, const picker::PickerFont& font,
                                const ui::Rect& row, bool current, bool favourite, FontListUse& use) {
    const auto r =
        widgets::hit_below(ui, row, ui.id_of("font", font.family), fmt::format("{}: {}", font.name, NOT_HERE));
    const bool star = star_button(ui, ed, row, font.family, favourite);
    if (r.clicked && !star) {
        if (font.download) {
            use.fetch = FontListUse::Fetch{font.download->first, font.name, font.family};
        } else {
            use.away = font.name;
        }
    }
    if (current) {
        icons::paint(ui, {row.min_x + 6, row.center_y() - 6, row.min_x + 18, row.center_y() + 6}, "check",
                     ed.text_muted, 12);
    }
    std::optional<ui::Texture> picture;
    if (font.download && font.download->second) {
        // Keyed apart from the effect tiles' pictures, whose texture names the same kind of shelf makes.
        picture = tui.waiting_pictures->picture(fmt::format("font:{}", font.family), *font.download->second);
        if (picture && picture->width <= 0) picture.reset();  // the file did not read
    }
    const float room = std::max(row.width() - 26 - 56, 0.0f);
    if (picture) {
        const float w =
            PICTURE_H * static_cast<float>(picture->width) / static_cast<float>(std::max(picture->height, 1));
        const float shown = std::min(room, w);
        ui::image(
            ui, *picture,
            {row.min_x + 26, row.center_y() - PICTURE_H / 2, row.min_x + 26 + shown, row.center_y() + PICTURE_H / 2}, 0,
            0, w > 0 ? shown / w : 0, 1, ui::Color{255, 255, 255, 255});
    } else {
        view::text(ui, widgets::LEFT_CENTER, font.name, 400, ed.text_muted, row.min_x + 26, row.center_y(), 13);
    }
    if (!font.download) {
        widgets::text(ui, widgets::RIGHT_CENTER, NOT_HERE, fonts::sf(400, 11), ed.text_muted, row.max_x - 32,
                      row.center_y(), row.width() / 2);
        return star;
    }
    const ui::Rect mark{row.max_x - 46, row.center_y() - 6, row.max_x - 34, row.center_y() + 6};
    icons::paint(ui, mark, "download", ed.text_muted, 12);
    const std::string_view said = download_said(tui.library, font.download->first);
    widgets::readable(ui, mark, said);
    if (r.hovered) ui::tooltip(ui, said);
    return star;
}

// The search box over the list; its height.
float search_box(const ui::Ui& ui, const tokens::Ed& ed, std::string& query, std::string_view key, float x, float y,
                 float w) {
    const ui::Rect box{x, y, x + w, y + 28};
    ui::fill_rect(ui, box, ed.field, 6);
    icons::paint(ui, {x + 7.5f, y + 7.5f, x + 20.5f, y + 20.5f}, "search", ed.text_muted, 13);
    const auto font = fonts::sf(400, 12.5f);
    const auto edit = widgets::text_edit(ui, {x + 26, y + 4, x + w - 8, y + 24}, ui.id_of("ed-font-search", key), query,
                                         font, ed.text, "Search fonts", false);
    if (query.empty() && !edit.focused)
        widgets::paint_wrapped(ui, font, x + 26, y + 7, ed.text_muted, "Search fonts", 0);
    return 34;
}

// The search box and the library chips over the list; their height. "All" is lit only while no group is chosen,
// and a click on it takes the group off too.
[[gnu::noinline]] float search_and_chips(const ui::Ui& ui, const tokens::Ed& ed, FontFind& find, std::string_view key,
                                         float x, float y, float w) {
    const float top = y;
    y += search_box(ui, ed, find.query, key, x, y, w);
    constexpr std::size_t NO_CHIP = std::size(uses::CHIP_LABELS);
    std::size_t chip = find.chip == 0 && find.category ? NO_CHIP : find.chip;
    const std::size_t lit = chip;
    y += library::chips::row(ui, ed, chip, fmt::format("{}-chips", key), x, y, w) + 6;
    if (chip != lit) {
        find.chip = chip;
        if (chip == 0) find.category.reset();
    }
    return y - top;
}

// The offered fonts the search and the chosen group leave, in the list's order.
std::vector<const Offered*> matching(const std::vector<Offered>& all, const FontFind& find) {
    std::vector<picker::PickerFont> fonts;
    for (const auto& f : all) fonts.push_back(f.font);
    std::vector<const Offered*> rows;
    for (const picker::PickerFont* f : picker::find_fonts(fonts, find.query, find.category)) {
        rows.push_back(&all[static_cast<std::size_t>(f - fonts.data())]);
    }
    return rows;
}

// The row of a font this computer has: its sample (or name), a check when it is the current font, the star and,
// for an own font, the remove button, which sit over the row and take the click from it. Hovering, choosing and
// removing go to `use`; true when the star was clicked.
[[gnu::noinline]] bool here_row(const ui::Ui& ui, const ui::Ui& list_ui, const tokens::Ed& ed, TextUi& tui,
                                const picker::PickerFont& font, const ui::Rect& row, bool on, bool fav,
                                FontListUse& use) {
    const std::string& family = font.family;
    const auto r = widgets::hit_below(list_ui, row, list_ui.id_of("font", family), font.name);
    if (r.hovered || on) ui::fill_rect(list_ui, row, on ? ed.accent_soft : ed.control_hover, 6);
    if (on) {
        icons::paint(list_ui, {row.min_x + 6, row.center_y() - 6, row.min_x + 18, row.center_y() + 6}, "check",
                     ed.accent, 12);
    }
    float room = std::max(row.width() - 26 - 56, 0.0f);
    if (font.sample != font.name) {
        // A sample of its own words: the font's name stands at the right, before the buttons.
        const auto name_font = fonts::sf(400, 11);
        const float name_w = std::min(widgets::text_width(ui, font.name, name_font), room / 2);
        widgets::text(list_ui, widgets::RIGHT_CENTER, font.name, name_font, ed.text_muted, row.max_x - 56,
                      row.center_y(), name_w);
        room = std::max(room - name_w - 8, 0.0f);
    }
    if (const auto tex = text::font_samples::sample(*tui.font_samples, family, font.sample, ed.text)) {
        const float shown = std::min(room, SAMPLE_SHOWN_W);
        ui::image(list_ui, *tex,
                  {row.min_x + 26, row.center_y() - SAMPLE_SHOWN_H / 2, row.min_x + 26 + shown,
                   row.center_y() + SAMPLE_SHOWN_H / 2},
                  0, 0, shown / SAMPLE_SHOWN_W, 1, ui::Color{255, 255, 255, 255});
    } else {
        view::text(list_ui, widgets::LEFT_CENTER, font.name, 400, on ? ed.accent_text : ed.text, row.min_x + 26,
                   row.center_y(), 13);
    }
    const bool star = star_button(list_ui, ed, row, family, fav);
    const float rx = row.max_x - 40;
    const bool remove =
        font.own && view::icon_btn(list_ui, ed, {rx - 11, row.center_y() - 11, rx + 11, row.center_y() + 11}, "x",
                                   fmt::format("Remove {}", family), ed.text_muted, 12, true)
                        .clicked;
    if (r.hovered) use.hovered = family;
    if (star) return true;
    if (remove) {
        use.removed = family;
    } else if (r.clicked) {
        use.chosen = family;
    }
    return false;
}

}  // namespace

float font_list(const ui::Ui& ui, const tokens::Ed& ed, TextUi& tui, std::string_view key, std::string_view current,
                const std::vector<std::string>& own, const std::vector<std::string>& named, float x, float y, float w,
                FontListUse& use) {
    if (tui.font_find.key != key) tui.font_find = FontFind{std::string(key), {}, 0};
    FontFind& find = tui.font_find;
    const float top = y;
    y += search_and_chips(ui, ed, find, key, x, y, w);
    const std::vector<Offered> all = by_chip(tui, offered(tui, own, named));
    if (const float h = group_chips(ui, ed, find, all, x, y, w); h > 0) y += h + 6;
    const std::vector<const Offered*> rows = matching(all, find);
    if (rows.empty()) {
        const std::string_view line =
            find.query.empty() && find.chip >= 1 && find.chip <= 5 ? uses::empty_line(find.chip) : "No fonts match";
        const float h = widgets::paragraph(ui, line, fonts::sf(400, 12), ed.text_muted, x + 4, y + 6, w - 8);
        return y + h + 12 - top;
    }

    tui.font_samples->pump(ui.gui());
    tui.waiting_pictures->pump(ui.gui());
    const auto favs = font_favourites(tui.prefs);
    const float list_h = std::min(MOST_LIST_H, static_cast<float>(rows.size()) * ROW_H + 8);
    const ui::Rect area{x, y, x + w, y + list_h};
    ui::fill_rect(ui, area, ed.field, 6);
    const ui::Scroll list = ui::begin_scroll(ui, key, area);
    const auto current_key = kavro_text::fonts::book::key(current);
    float ly = list.top + 4;
    bool was_own = false;
    std::optional<std::string> starred;
    for (const Offered* offer : rows) {
        const picker::PickerFont& font = offer->font;
        const std::string& family = font.family;
        const bool mine = font.own;
        if (was_own && !mine) ly += 4;  // the own fonts stand apart at the top
        was_own = mine;
        const ui::Rect row{x + 4, ly, x + w - 4, ly + ROW_H};
        ly += ROW_H;
        const bool on = kavro_text::fonts::book::key(family) == current_key;
        const bool fav = std::find(favs.begin(), favs.end(), family) != favs.end();
        if (!offer->here) {
            if (away_row(list.ui, ed, tui, font, row, on, fav, use)) starred = family;
            continue;
        }
        if (here_row(ui, list.ui, ed, tui, font, row, on, fav, use)) starred = family;
    }
    ui::end_scroll(ly - list.top + 4);
    if (starred) {
        toggle_font_favourite(tui.prefs, *starred);
        use.hovered.reset();  // the frame counts as hovering no font
    }
    return y + list_h - top;
}

namespace {

// A library font picked in the list `list`: downloaded first, then handed back to that list as chosen.
void fetch_font(Session& state, TextUi& tui, const std::string& list, const FontListUse::Fetch& fetch) {
    if (tui.library == nullptr) {
        state.say(effects::not_downloaded({}, fetch.name));
        return;
    }
    library::tiles::download_then(*tui.library, state, FONT_USES, fetch.id, fetch.name,
                                  [tui = &tui, list, family = fetch.family](Session&) {
                                      tui->font_wait = FontWait{list, family};
                                  });
}

// The family imported or downloaded for the list `list`, taken as this frame's choice.
void take_waited(TextUi& tui, const std::string& list, std::optional<std::string>& chosen) {
    auto& wait = tui.font_wait;
    if (wait && wait->list == list && wait->family) chosen = std::exchange(wait, std::nullopt)->family;
}

// `family` chosen for the picker: first among the recent fonts, one use, and the pick's answer.
void chose(TextUi& tui, std::string family, FontPick& pick) {
    pick.hovered.reset();
    note_recent_font(tui.prefs, family);
    if (tui.library != nullptr) library::chips::record_use(*tui.library, FONT_USES, family);
    pick.chosen = std::move(family);
}

// Where the list floats over the page: under its button (over it when there is no room below), as tall as it was
// last drawn.
ui::Rect font_pop_rect(const TextUi& tui, const std::string& list, const ui::Rect& button, float x, float w) {
    const ui::Rect content = ui::content_rect();
    const float pw = std::max(w, 240.0f);
    const float ph = tui.font_find.key == list && tui.font_find.height > 0 ? tui.font_find.height : FIRST_POP_H;
    const float px = std::max(std::min(x, content.max_x - pw - 8), content.min_x + 8);
    float py = button.max_y + 4;
    if (py + ph > content.max_y - 8) py = button.min_y - ph - 4;
    py = std::max(py, content.min_y + 8);
    return ui::Rect{px, py, px + pw, py + ph};
}

// Whether Escape or a press outside the list at `at` and its button closes the list.
bool font_pop_dismissed(const ui::Ui& ui, const ui::Rect& at, const ui::Rect& button) {
    const auto keys = ui.gui().window().pressed_keys();
    const auto escape = std::find(keys.begin(), keys.end(), "Escape");
    const auto at_pointer = ui::pointer();
    const bool outside = ui::pointer_pressed() && at_pointer && !at.contains(at_pointer->first, at_pointer->second) &&
                         !button.contains(at_pointer->first, at_pointer->second);
    return escape != keys.end() || outside;
}

}  // namespace

float font_picker(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::string_view key,
                  std::string_view current, bool& open, const ui::Rect& button, float x, float w, FontPick& pick) {
    if (view::btn(ui, ed, button, current, "chevron-down", key).clicked) open = !open;
    const std::string list = fmt::format("{}-list", key);
    if (!open) {
        // A font downloaded after its list was closed is still the one picked for this picker.
        std::optional<std::string> waited;
        take_waited(tui, list, waited);
        if (waited) chose(tui, std::move(*waited), pick);
        return 0;
    }
    const ui::Rect at = font_pop_rect(tui, list, button, x, w);
    const float px = at.min_x, py = at.min_y, pw = std::max(w, 240.0f);
    const ui::Ui pop = ui::begin_floating(ui.gui(), fmt::format("ed-font-pop-{}", key), at);
    ui::fill_rect(pop, at, ed.card, 10);
    ui::stroke_rect(pop, at, ed.line, 10, 1);
    float y = py + 8;
    FontListUse use;
    // The families the project's titles name, so that one this computer lacks is listed (and can be told apart).
    const auto named = kavro_text::fonts::kept::used_families(state.doc.overlays);
    y += font_list(pop, ed, tui, list, current, text::own_families(tui), named, px + 8, y, pw - 16, use) + 8;
    if (use.removed) text::serve_font_removal(state, tui, *use.removed);
    if (use.away) state.say(effects::not_downloaded({}, *use.away));
    if (use.fetch) fetch_font(state, tui, list, *use.fetch);
    pick.hovered = use.hovered;
    take_waited(tui, list, use.chosen);
    const bool import = view::btn(pop, ed, {px + 8, y, px + pw - 8, y + 28}, "Import a font\u2026", "upload",
                                  fmt::format("{}-import", key))
                            .clicked;
    ui::end_floating();
    tui.font_find.height = y + 36 - py;
    if (import) {
        tui.font_import_asked = true;
        tui.font_wait = FontWait{list, std::nullopt};
    }
    if (use.chosen) {
        open = false;
        tui.font_find = {};
        chose(tui, std::move(*use.chosen), pick);
        return 0;
    }
    // Escape or a press outside the list and its button closes it.
    tui.font_list_drawn = true;
    if (font_pop_dismissed(ui, at, button)) {
        open = false;
        pick.hovered.reset();
    }
    return 0;
}

}  // namespace kavro_editor::editor::details
