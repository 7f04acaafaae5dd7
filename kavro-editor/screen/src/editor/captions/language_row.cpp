// The caption language row at the top of the Captions tab: a chip per caption track (its eye shows or hides it, a
// click shows that track in the panels, a secondary click opens its menu), the plus button with the add form, the
// rename form, and the confirmation that removes a language.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "kavro_core/utf8.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/captions/panel.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/paint.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::captions::tab {
namespace {

namespace lang = captions::languages;
using view::text;

// Shared measures: a 28 high chip with 8 above and 8 below gives the 44 where a form begins, and a
// pitch of 42 is a 40 high start row with a gap of 2.
constexpr float INSET = 10;
constexpr float CHIP_H = 28;
constexpr float FORM_TOP = 44;
constexpr float MODE_PITCH = 42;

// The panel's form buttons: the accent one for the form's answer.
bool form_button(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& r, std::string_view label, bool primary,
                 bool enabled, std::string_view id) {
    // A disabled button is only painted: it registers no hit area and so can never report a click.
    if (!enabled) {
        ui::fill_rect(ui, r, ed.control, 8);
        text(ui, widgets::CENTER, label, 510, ed.text_disabled, r.center_x(), r.center_y(), 12);
        return false;
    }
    if (primary) {
        return view::btn_primary_named(ui, ed, r, label, label, std::nullopt, id).clicked;
    }
    return view::btn(ui, ed, r, label, std::nullopt, id).clicked;
}

// The chips and what was done with them; gives the right edge of the last chip.
float chips_line(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui,
                 const std::vector<lang::Chip>& chips) {
    // Chips are drawn from a list made before this call, so a click here shows its effect in the
    // next frame.
    auto& row = cui.languages;
    const float left = area.min_x + INSET;
    const float right = area.max_x - INSET;
    const float top = area.min_y + 8;
    const fonts::FontId font = fonts::sf(510, 12);
    const auto n = static_cast<float>(chips.size());
    // The widest a chip may be when all share the line. Each chip gives up 6 for its gap, and 34
    // is kept for the plus button (28 and a gap of 6) while another track may be added. With 300
    // between the insets, two chips and room for more, that is (300 - 34 - 12) / 2 = 127. It never
    // falls below 56.
    const float widest = std::max((right - left - (chips.size() < lang::MAX_TRACKS ? 34.0F : 0.0F) - 6 * n) / n, 56.0F);
    float x = left;
    for (const lang::Chip& chip : chips) {
        // The 40 is 28 before the name, where the eye sits, and 12 after it. A name 50 wide gives
        // a chip of 90, if the widest allows, and the fitting below then has 90 - 36 = 54 to work
        // with, so the name stays whole.
        const float w = std::min(widgets::text_width(ui, chip.name, font) + 40, widest);
        const ui::Rect r{x, top, x + w, top + CHIP_H};
        const bool shown = cui.track == chip.index;
        // The chip lies under its eye, which takes the pointer from it.
        const auto hit =
            widgets::hit_below(ui, r, ui.id_of("ed-cap-langchip", chip.index), fmt::format("{} captions", chip.name));
        ui::fill_rect(ui, r, shown ? ed.accent_soft : (hit.hovered ? ed.control_hover : ed.field), 14);
        if (shown) {
            ui::stroke_rect(ui, r, ed.accent, 14, 1);
        }
        const ui::Rect eye{r.min_x + 6, r.center_y() - 9, r.min_x + 24, r.center_y() + 9};
        const auto eye_hit =
            widgets::hit(ui, eye, ui.id_of("ed-cap-langeye", chip.index),
                         chip.on ? "Hide these captions" : "Show these captions", widgets::Sense::Click);
        icons::paint(ui, {eye.min_x + 2, eye.min_y + 2, eye.max_x - 2, eye.max_y - 2}, chip.on ? "eye" : "eye-off",
                     chip.on ? ed.text : ed.text_muted, 14);
        // A name too long for its chip keeps one character at least.
        const std::string fitted = timeline::paint::fit_text(font, chip.name, w - 36);
        // Cuts by character and not by byte, so a name in a script of several bytes per letter is
        // not split inside one.
        const std::string name =
            fitted.empty() ? std::string(kavro_core::utf8::first(chip.name, 1)) + "\u2026" : fitted;
        widgets::text(ui, widgets::LEFT_CENTER, name, font, chip.on ? ed.text_strong : ed.text_muted, r.min_x + 28,
                      r.center_y(), 0);
        // The eye is asked first, so a click on it shows or hides the track without also picking
        // it.
        if (eye_hit.clicked) {
            (void)set_shown(state, chip.index, !chip.on);
        } else if (hit.clicked) {
            pick_track(state, cui, chip.index);
        } else if (hit.secondary_clicked) {
            // The track is picked before its menu opens, so the panels show the track the menu is
            // about.
            pick_track(state, cui, chip.index);
            // Without a known pointer position the menu opens at the chip's lower left corner.
            const auto p = ui::pointer();
            row.menu = LanguageRowUi::Menu{chip.index, p ? *p : std::pair{r.min_x, r.max_y}};
        }
        x = r.max_x + 6;
    }
    // Already includes the gap of 6 after the last chip, so the plus button can start right at
    // this x.
    return x;
}

// The rename form under the chips: Save or Enter names the language, Cancel or Escape leaves it.
void rename_form(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui) {
    // Has to be set when this is called; language_row checks it. The field edits the name inside
    // it, which is how typed text lasts from frame to frame.
    auto& renaming = cui.languages.renaming;
    const float left = area.min_x + INSET;
    const float right = area.max_x - INSET;
    const float top = area.min_y + FORM_TOP;
    const ui::Rect box{left, top, right - 132, top + 28};
    ui::fill_rect(ui, box, ed.field, 6);
    const widgets::Edit e =
        widgets::text_edit(ui, {box.min_x + 8, box.min_y, box.max_x - 8, box.max_y}, ui.id_of("ed-cap-rename"),
                           renaming->second, fonts::sf(400, 12), ed.text, "Language name", true);
    const bool no =
        form_button(ui, ed, {right - 126, top, right - 66, top + 28}, "Cancel", false, true, "ed-cap-rename-no");
    const bool yes = form_button(ui, ed, {right - 60, top, right, top + 28}, "Save", true, true, "ed-cap-rename-yes");
    // Leaving is tested before saving, so Escape never renames even though it may also end the
    // typing.
    if (no || e.escaped) {
        renaming.reset();
        return;
    }
    // Losing focus alone does not save, as a click elsewhere does that too. Only together with
    // Enter in the same frame does it count as an answer; otherwise the form stays open with the
    // typed name.
    const auto keys = ui.gui().window().pressed_keys();
    const bool enter = e.lost_focus && std::find(keys.begin(), keys.end(), "Enter") != keys.end();
    if (yes || enter) {
        // Copied out first, because the reset on the next line destroys the pair that renaming
        // refers to.
        const auto [track, name] = *renaming;
        renaming.reset();
        (void)lang::rename_language(state, track, name);
    }
}

// Prepares the Captions tab for how a new language (`code`) starts.
void start_new(CaptionsUi& cui, lang::Start start, std::string_view code) {
    // Only sets what the tab shows next and what it will use; no listening or import is started
    // here. A copy of the main captions leaves the open page as it is.
    switch (start) {
        case lang::Start::File:
            cui.page = LOCAL;
            cui.languages.import_asked = true;
            break;
        case lang::Start::Speech:
            // Listening in the new language, with the model that suits it.
            cui.page = AUTO;
            cui.heard.language = std::string(code);
            // English or no code takes quality 0, any other language quality 1: "en" gives 0 and
            // "de" gives 1. heard::speech_model turns that into the model.
            cui.heard.quality = code.empty() || code == "en" ? 0 : 1;
            break;
        case lang::Start::Empty:
            cui.page = MANUAL;
            break;
        case lang::Start::CopyMain:
            break;
    }
}

// The add form's language field and, while open, the free languages to pick from; the y below the field.
float add_form_language(const ui::Ui& ui, const tokens::Ed& ed, LanguageRowUi::Adding& adding,
                        const std::vector<lang::FreeLanguage>& free, float left, float right, float y) {
    text(ui, widgets::LEFT_CENTER, "Language", 510, ed.text_muted, left, y + 14, 12);
    y += 20;
    const ui::Rect field{left, y, right, y + 28};
    // adding.language is an index into the full language table, not into the free list. With
    // nothing free it would name a language already taken, so a plain sentence stands in.
    const std::string chosen =
        free.empty() ? std::string("No language is free") : std::string(lang::table()[adding.language].name);
    const auto pick =
        widgets::hit(ui, field, ui.id_of("ed-cap-addlang"), fmt::format("Language: {}", chosen), widgets::Sense::Click);
    ui::fill_rect(ui, field, pick.hovered ? ed.control_hover : ed.field, 6);
    text(ui, widgets::LEFT_CENTER, chosen, 400, ed.text, field.min_x + 10, field.center_y(), 12);
    icons::paint(ui, {field.max_x - 22, field.center_y() - 6, field.max_x - 10, field.center_y() + 6}, "chevron-down",
                 ed.text_muted, 12);
    // With no free language the list cannot be opened, as it would have no rows.
    if (pick.clicked && !free.empty()) {
        adding.list_open = !adding.list_open;
    }
    if (adding.list_open) {
        tracks_view::Section section{"Language", {}};
        for (const auto& f : free) {
            section.rows.push_back({std::string(f.language.name), f.table_index == adding.language, true});
        }
        const std::array<tracks_view::Section, 1> sections = {section};
        // The list stays up over the frames until a row is chosen or it is dismissed.
        const auto out = tracks_view::pop_rows(ui, ed, "ed-cap-addlang-list", sections, field.min_x, field.max_y);
        if (out.chosen) {
            // The chosen row counts within the free list and has to be turned into a table index.
            // If the first two table entries are taken, row 0 stands for table index 2.
            adding.language = free[out.chosen->second].table_index;
            adding.list_open = false;
        } else if (out.dismissed) {
            adding.list_open = false;
        }
    }
    // The field's height of 28 and a gap of 10.
    return y + 38;
}

// The add form's "Start with" choices, one radio row each; the y below them.
float add_form_starts(const ui::Ui& ui, const tokens::Ed& ed, LanguageRowUi::Adding& adding, float left, float right,
                      float y) {
    text(ui, widgets::LEFT_CENTER, "Start with", 510, ed.text_muted, left, y + 2, 12);
    y += 12;
    const fonts::FontId hint_font = fonts::sf(400, 11);
    for (const lang::StartMode& mode : lang::start_modes()) {
        const ui::Rect r{left, y, right, y + 40};
        // The choice is compared by its start value and not by its place, so the modes can be
        // reordered freely.
        const bool on = adding.start == mode.start;
        const auto hit =
            widgets::hit(ui, r, ui.id_of("ed-cap-addstart", mode.label), mode.label, widgets::Sense::Click);
        if (on || hit.hovered) {
            ui::fill_rect(ui, r, on ? ed.control_hover : ed.field, 6);
        }
        // Corners of 6 on a square of 12 make the ring a circle; the dot is a square of 6 with
        // corners of 3, set in 3 from each side.
        const ui::Rect ring{left + 6, y + 7, left + 18, y + 19};
        ui::stroke_rect(ui, ring, on ? ed.accent : ed.text_muted, 6, 1.5F);
        if (on) {
            ui::fill_rect(ui, {left + 9, y + 10, left + 15, y + 16}, ed.accent, 3);
        }
        text(ui, widgets::LEFT_CENTER, mode.label, 510, ed.text, left + 26, y + 13, 12);
        widgets::text(ui, widgets::LEFT_CENTER, timeline::paint::fit_text(hint_font, mode.hint, right - left - 30),
                      hint_font, ed.text_muted, left + 26, y + 29, 0);
        if (hit.hovered && mode.start == lang::Start::CopyMain) {
            ui::tooltip(ui, lang::NO_TRANSLATION);
        }
        // The row is already painted by now, so the new choice shows from the next frame.
        if (hit.clicked) {
            adding.start = mode.start;
        }
        y += MODE_PITCH;
    }
    return y;
}

// Adds the chosen language's track, picks it and starts its captions as asked; a refusal is said and keeps the form.
void add_chosen_language(Session& state, CaptionsUi& cui) {
    // Needs an open add form. The start is copied because closing the form below destroys adding.
    auto& adding = *cui.languages.adding;
    const lang::Start start = adding.start;
    const std::string_view code = lang::table()[adding.language].code;
    const auto added = lang::add_language(state, code, start);
    if (!added) {
        // A refusal without a sentence is passed over silently; the form stays open in both cases.
        if (!added.error().sentence.empty()) {
            state.say(added.error().sentence);
        }
        return;
    }
    cui.languages.adding.reset();
    // Has to follow add_language, since pick_track ignores an index beyond the languages the
    // session has.
    pick_track(state, cui, *added);
    start_new(cui, start, code);
}

// The add form under the chips: the language, how its captions start, Cancel and Add.
void add_form(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui) {
    auto& adding = *cui.languages.adding;
    const float left = area.min_x + INSET;
    const float right = area.max_x - INSET;
    const auto free = lang::free_languages(state);
    // The languages in use can change while the form is open. A choice that is no longer free
    // gives way to the first free one, so Add does not ask for a taken language.
    if (!free.empty() && std::none_of(free.begin(), free.end(),
                                      [&](const lang::FreeLanguage& f) { return f.table_index == adding.language; })) {
        adding.language = free.front().table_index;
    }
    float y = add_form_language(ui, ed, adding, free, left, right, area.min_y + FORM_TOP);
    y = add_form_starts(ui, ed, adding, left, right, y) + 6;
    const bool no = form_button(ui, ed, {right - 168, y, right - 92, y + 28}, "Cancel", false, true, "ed-cap-add-no");
    // Add is disabled when no language is free, which keeps add_chosen_language from running with
    // a stale index.
    const bool yes = form_button(ui, ed, {right - 86, y, right, y + 28}, "Add", true, !free.empty(), "ed-cap-add-yes");
    if (no) {
        cui.languages.adding.reset();
    } else if (yes) {
        add_chosen_language(state, cui);
    }
}

// The chip menu while it is open: Hide or Show, and for a language Rename… and Remove….
void chip_menu(const ui::Ui& ui, const tokens::Ed& ed, Session& state, CaptionsUi& cui,
               const std::vector<lang::Chip>& chips) {
    auto& row = cui.languages;
    if (!row.menu) {
        return;
    }
    // The menu remembers a track index, and its chip is looked up anew each frame. If the track
    // has gone, the menu closes.
    const auto chip =
        std::find_if(chips.begin(), chips.end(), [&](const lang::Chip& c) { return c.index == row.menu->track; });
    if (chip == chips.end()) {
        row.menu.reset();
        return;
    }
    tracks_view::Section section{fmt::format("{} captions", chip->name), {{chip->on ? "Hide" : "Show", false, true}}};
    // Track 0 holds the main captions, which can be neither renamed nor removed here, so its menu
    // has a single row.
    if (chip->index > 0) {
        section.rows.push_back({"Rename\u2026", false, true});
        section.rows.push_back({"Remove\u2026", false, true});
    }
    const std::array<tracks_view::Section, 1> sections = {section};
    const auto out =
        tracks_view::pop_rows(ui, ed, "ed-cap-langmenu", sections, row.menu->at.first, row.menu->at.second);
    if (!out.chosen) {
        if (out.dismissed) {
            row.menu.reset();
        }
        return;
    }
    // Closed before the choice is carried out. The chip comes from the list and not from the menu,
    // so it can still be used below.
    row.menu.reset();
    // The cases are row positions in the section built above: 0 is Hide or Show, 1 Rename, 2
    // Remove. A row added or moved there has to be matched here.
    switch (out.chosen->second) {
        case 0:
            (void)set_shown(state, chip->index, !chip->on);
            break;
        case 1:
            // The form starts with the present name. The add form is closed because both use the
            // same place under the chips.
            row.renaming = std::pair{chip->index, chip->name};
            row.adding.reset();
            break;
        default:
            // Only raises the question; the track is removed by remove_ask after a Yes.
            row.remove_ask = chip->index;
            break;
    }
}

}  // namespace

// Index 0 is the main track and the languages follow, so with two languages 0, 1 and 2 are valid
// and 3 is ignored. Picking the track already shown returns early and keeps the picked rows.
void pick_track(Session& state, CaptionsUi& cui, std::size_t track) {
    if (track == cui.track || track > lang::languages_of(state).size()) {
        return;
    }
    cui.track = track;
    // Picked rows are positions within one track's captions, so they would point at unrelated rows
    // in another.
    state.editing.pick.caption_row.reset();
    state.editing.pick.caption_row_set.clear();
}

float language_row(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, Session& state, CaptionsUi& cui) {
    auto& row = cui.languages;
    const auto chips = lang::chips(state);
    // The track shown may have gone since the last frame; the main one is then shown before
    // anything uses the index.
    if (cui.track >= chips.size()) {
        cui.track = 0;
    }
    const float x = chips_line(ui, ed, area, state, cui, chips);
    if (chips.size() < lang::MAX_TRACKS) {
        const float top = area.min_y + 8;
        if (view::icon_btn(ui, ed, {x, top, x + 28, top + 28}, "plus", "Add a caption language", ed.text, 14, true)
                .clicked) {
            // The plus button works as a switch: a second click closes the form and drops its
            // choices.
            if (row.adding) {
                row.adding.reset();
            } else {
                // Starts on the first free language. Index 0 is only a placeholder when none is
                // free, and Add is disabled then.
                const auto free = lang::free_languages(state);
                row.adding = LanguageRowUi::Adding{free.empty() ? 0 : free.front().table_index};
            }
        }
    } else {
        // With every track in use the plus button is gone, so an add form still open is closed
        // too.
        row.adding.reset();
    }
    // The height given back covers the chips and the open form. Renaming goes before adding when
    // both are set, and its 84 is 44, the field's 28 and 12 below.
    float height = 44;
    if (row.renaming) {
        rename_form(ui, ed, area, state, cui);
        height = 84;
    } else if (row.adding) {
        add_form(ui, ed, area, state, cui);
        // A fixed height that has to follow the form's layout. With four start modes it is 44 + 20
        // + 38 + 12 + 4 * 42 + 6 + 28 = 316, with 20 left below the buttons.
        height = 336;
    }
    ui::fill_rect(ui, {area.min_x, area.min_y + height - 1, area.max_x, area.min_y + height}, ed.line);
    chip_menu(ui, ed, state, cui, chips);
    return height;
}

void remove_ask(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& state, CaptionsUi& cui) {
    auto& ask = cui.languages.remove_ask;
    if (!ask) {
        return;
    }
    const auto chips = lang::chips(state);
    // A copy, because ask is reset before the track number is used for the last time.
    const std::size_t track = *ask;
    // Drops the question for the main track, or for a track that has gone while it was open.
    if (track == 0 || track >= chips.size()) {
        ask.reset();
        return;
    }
    const std::string title = fmt::format("Remove {}?", chips[track].name);
    const std::string body = fmt::format("The {} captions go. Undo brings them back.", chips[track].name);
    const auto answer = tracks_view::confirm(
        ui, ed, screen, {"ed-cap-remove", 380, title, body, "ed-cap-remove-no", "ed-cap-remove-yes", "Remove", true});
    // No answer yet: the question stays set and is drawn again in the next frame.
    if (answer == tracks_view::Answer::None) {
        return;
    }
    ask.reset();
    if (answer == tracks_view::Answer::Yes && lang::remove_language(state, track)) {
        auto& shown = cui.track;
        // Tracks after the removed one move down by one, and the shown index follows. Removing 1
        // while 3 is shown gives 2; removing the shown track falls back to the main one; removing
        // 3 while 1 is shown changes nothing.
        if (shown == track) {
            shown = 0;
        } else if (shown > track) {
            --shown;
        }
        state.editing.pick.caption_row.reset();
        state.editing.pick.caption_row_set.clear();
    }
}

}  // namespace kavro_editor::editor::captions::tab
