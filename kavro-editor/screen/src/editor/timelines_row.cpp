// The timeline tabs row above the lanes, the tab menu, the "Delete timeline?" confirmation and the media-item menu.
// All lasting state sits in `TimelinesUi`; a tab clicked is opened once the row is drawn.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "kavro_core/utf8.h"
#include "kavro_editor/editor/timeline/paint.h"
#include "kavro_editor/editor/timelines.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timelines {
namespace {

// Height taken off the top of the panel when the tabs are drawn. The tabs sit 4 to 26 points down
// inside it, and `row` hands back the panel from 30 points down.
constexpr float ROW_H = 30;

// The longest start of `name` (then "…") that fits `width` on one line.
std::string shortened(const ui::Ui& ui, const std::string& name, const fonts::FontId& font, float width) {
    // A name that fits comes back whole, so the loop below starts by cutting and then measures:
    // the full name is already known to be too wide.
    if (widgets::text_width(ui, name, font) <= width) {
        return name;
    }
    std::string s = name;
    while (!s.empty()) {
        s = kavro_core::utf8::first(s, kavro_core::utf8::count(s) - 1);
        // The "…" is measured together with the text, since both are drawn. The cut also stops at
        // a single character, so in a very narrow space the result can still be wider than
        // `width`.
        if (kavro_core::utf8::count(s) < 2 || widgets::text_width(ui, s + "…", font) <= width) {
            break;
        }
    }
    return s + "…";
}

// Draws nothing unless `parts.ui.menu` is set. `settings` is an output: it receives a draft when
// "Timeline settings…" is picked and is left alone otherwise.
void tab_menu(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts,
              std::optional<PsDraft>& settings) {
    auto& menu = parts.ui.menu;
    if (!menu) {
        return;
    }
    const auto tabs = list(session);
    const auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const auto& t) { return t.meta.id == menu->id; });
    // The menu remembers a timeline by id, and the list is fetched anew for each drawing. If that
    // id is no longer listed, the menu closes instead of reading past the end.
    if (tab == tabs.end()) {
        menu.reset();
        return;
    }
    // "Duplicate" adds a timeline, so it is greyed at the limit. "Delete…" is greyed when this is
    // the last one.
    const bool room = tabs.size() < MAX_TIMELINES;
    const std::array<tracks_view::Section, 1> sections = {
        tracks_view::Section{tab->meta.name,
                             {{"Rename…", false, true},
                              {"Duplicate", false, room},
                              {"Timeline settings…", false, true},
                              {tab->meta.pinned ? "Unpin" : "Pin", false, true},
                              {"Delete…", false, tabs.size() > 1}}}};
    const auto out = tracks_view::pop_rows(ui, ed, "ed-timeline-menu", sections, menu->at.first, menu->at.second);
    // With neither a choice nor a dismissal the menu stays set and is drawn again next time.
    if (!out.chosen) {
        if (out.dismissed) {
            menu.reset();
        }
        return;
    }
    const std::string id = tab->meta.id;
    const std::string name = tab->meta.name;
    const bool open = tab->is_open;
    menu.reset();
    // There is one section, so the second number of the pair is the row's position. The cases
    // follow the order of the rows above: moving a row means moving its case, and "Delete…" (4)
    // lands in the default.
    switch (out.chosen->second) {
        case 0:
            parts.ui.rename = TimelinesUi::Rename{id, name};
            break;
        case 1:
            // `add` is given no id, so the timeline to copy has to be the open one. If the switch
            // fails, nothing is added.
            if (open || switch_to(session, parts, id)) {
                (void)add(session, parts, Copy::Yes);
            }
            break;
        case 2:
            // The draft is likewise read from the session without an id. A failed switch leaves
            // `settings` as it was.
            if (open || switch_to(session, parts, id)) {
                settings = session.settings_draft();
            }
            break;
        case 3:
            (void)pin(session, id);
            break;
        default:
            // Nothing is removed yet: this makes `delete_ask` draw its question, and the removal
            // waits for a Yes there.
            parts.ui.delete_ask = id;
            break;
    }
}

// The name field of the tab being renamed: Escape keeps the old name, leaving the field renames.
void tab_name_field(const ui::Ui& ui, const ui::Rect& box, const kavro_core::timelines::Tab& tab, Session& session,
                    TimelinesUi& t, fonts::FontId font, const timeline::paint::Colors& c) {
    // `t.rename` must be set here, as it is dereferenced without a check; `row` calls this just
    // for the tab whose id it holds.
    ui::fill_rect(ui, box, c.field, 6);
    const widgets::Edit e = widgets::text_edit(ui, {box.min_x + 8, box.min_y + 3, box.max_x - 8, box.max_y - 3},
                                               ui.id_of("ed-timeline-rename", tab.meta.id), t.rename->text, font,
                                               c.ink_strong, "Timeline name", true);
    // The limit is applied after each edit, so a long paste is cut to 60 before it can be stored
    // as the name.
    t.rename->text = std::string(kavro_core::utf8::first(t.rename->text, 60));
    // Escape is tested first: if the field loses focus in the same frame, the old name still
    // stands.
    if (e.escaped) {
        t.rename.reset();
    } else if (e.lost_focus) {
        // Copied out because the reset destroys the id and text that `rename` needs. The field
        // closes whatever `rename` answers.
        const TimelinesUi::Rename done = *t.rename;
        t.rename.reset();
        (void)rename(session, done.id, done.text);
    }
}

// One timeline's tab: a click opens it, a double click renames it, a right click opens its menu. Whether it was
// clicked to be opened.
bool tab_button(const ui::Ui& ui, const ui::Rect& box, float width, const kavro_core::timelines::Tab& tab,
                TimelinesUi& t, fonts::FontId font, const timeline::paint::Colors& c) {
    const float x = box.min_x;
    const ui::Response hit = widgets::hit(ui, box, ui.id_of("ed-timeline-tab", tab.meta.id),
                                          fmt::format("Timeline: {}", tab.meta.name), widgets::Sense::Click);
    if (tab.is_open) {
        ui::fill_rect(ui, box, c.raised_hover, 6);
        ui::stroke_rect(ui, box, c.accent, 6, 1);
    } else if (hit.hovered) {
        ui::fill_rect(ui, box, c.raised, 6);
    }
    // With a name 100 points wide, `row` makes the tab 124 wide, or 138 when pinned, and either
    // way 108 remain for the label. At the widest tab, 196, that is 180 or 166, and longer names
    // are shortened.
    const std::string label = shortened(ui, tab.meta.name, font, width - (tab.meta.pinned ? 30.0f : 16.0f));
    float mid = box.center_x();
    if (tab.meta.pinned) {
        icons::paint(ui, {x + 6.5f, box.center_y() - 5.5f, x + 17.5f, box.center_y() + 5.5f}, "pin", c.accent_ink, 11);
        mid += 7;
    }
    widgets::text(ui, widgets::CENTER, label, font, tab.is_open ? c.ink_strong : c.ink_muted, mid, box.center_y(), 0);
    // `row` has already chosen the button for this tab, so the name field appears the next time
    // the row is drawn.
    if (hit.double_clicked) {
        t.rename = TimelinesUi::Rename{tab.meta.id, tab.meta.name};
    }
    if (hit.secondary_clicked) {
        const auto p = ui::pointer();
        // Without a pointer position the menu hangs from the tab's lower left corner. `row` draws
        // the menu last, so it shows in this same frame.
        t.menu = TimelinesUi::Menu{tab.meta.id, p ? *p : std::pair{box.min_x, box.max_y}};
    }
    return hit.clicked && !tab.is_open;
}

}  // namespace

// Gives back the part of the panel left for the lanes. With fewer than two timelines there is no
// row, and the lanes get the whole panel.
ui::Rect row(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& panel, Session& session, const Parts& parts,
             std::optional<PsDraft>& settings) {
    const auto tabs = list(session);
    if (tabs.size() < 2) {
        return panel;
    }
    const auto c = timeline::paint::Colors::of(ed.night);
    const ui::Rect band{panel.min_x, panel.min_y, panel.max_x, panel.min_y + ROW_H};
    ui::fill_rect(ui, band, ed.sidebar, 8);
    ui::fill_rect(ui, {band.min_x, band.min_y + 8, band.max_x, band.max_y}, ed.sidebar);  // square lower corners
    const fonts::FontId font = fonts::sf(510, 12);
    TimelinesUi& t = parts.ui;
    float x = panel.min_x + 8;
    // Keeps space for the plus button. A tab ending exactly at the limit leaves `x` 4 points
    // further, and the button then ends 28 points after that, 8 short of the panel's edge.
    const float limit = panel.max_x - 40;
    const float top = panel.min_y + 4;
    const float bottom = panel.min_y + 26;
    std::optional<std::string> to_open;
    for (const auto& tab : tabs) {
        const bool renaming = t.rename && t.rename->id == tab.meta.id;
        const float extra = tab.meta.pinned ? 38.0f : 24.0f;
        const float width =
            renaming ? 160 : std::clamp(widgets::text_width(ui, tab.meta.name, font) + extra, 64.0f, 196.0f);
        // The first tab that would pass the limit ends the row; the ones after it are not tried,
        // even if narrower.
        if (x + width > limit) {
            break;
        }
        const ui::Rect box{x, top, x + width, bottom};
        if (renaming) {
            tab_name_field(ui, box, tab, session, t, font, c);
        } else if (tab_button(ui, box, width, tab, t, font, c)) {
            to_open = tab.meta.id;
        }
        x += width + 4;
    }
    const bool room = tabs.size() < MAX_TIMELINES;
    if (view::icon_btn(ui, ed, {x + 2, top, x + 28, bottom}, "plus", "New timeline", c.ink_soft, 13, room).clicked) {
        (void)add(session, parts, Copy::No);
    }
    if (to_open) {
        (void)switch_to(session, parts, *to_open);
    }
    tab_menu(ui, ed, session, parts, settings);
    return {panel.min_x, panel.min_y + ROW_H, panel.max_x, panel.max_y};
}

void delete_ask(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session, const Parts& parts) {
    auto& ask = parts.ui.delete_ask;
    if (!ask) {
        return;
    }
    const auto answer = tracks_view::confirm(
        ui, ed, screen,
        {"ed-timeline-delete", 400, "Delete timeline?",
         "Everything on this timeline will be deleted. You can still find the clips in the media panel.",
         "ed-timeline-delete-no", "ed-timeline-delete-yes", "Delete", true});
    if (answer == tracks_view::Answer::None) {
        return;
    }
    // Copied before the reset, which would destroy the id that `remove` needs.
    const std::string id = *ask;
    ask.reset();
    if (answer == tracks_view::Answer::Yes) {
        (void)remove(session, parts, id);
    }
}

void media_menu(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, double photo_seconds) {
    auto& at = parts.ui.media_menu;
    if (!at) {
        return;
    }
    const std::size_t picked = session.bin.picked.size();
    // Zero and one picked items share the singular wording; the number is named from two on.
    const std::string label = picked < 2 ? std::string("New timeline with selected item")
                                         : fmt::format("New timeline with {} selected items", picked);
    // The row makes a new timeline, so it needs both room under the limit and a project that
    // `is_own` accepts.
    const bool enabled = count(session) < MAX_TIMELINES && kavro_core::model::is_own(session.doc.project);
    const std::array<tracks_view::Section, 1> sections = {tracks_view::Section{"Timeline", {{label, false, enabled}}}};
    const auto out = tracks_view::pop_rows(ui, ed, "ed-media-file-menu", sections, at->first, at->second);
    if (out.chosen) {
        at.reset();
        new_with_picked(session, parts, photo_seconds);
    } else if (out.dismissed) {
        at.reset();
    }
}

}  // namespace kavro_editor::editor::timelines
