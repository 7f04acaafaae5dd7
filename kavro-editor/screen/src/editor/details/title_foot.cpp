// The foot of the title panel's Text page: saving the style as a preset, giving it to the track's other titles
// and to new titles.

#include "editor/details/title_rows.h"

#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/utf8.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/text/styles.h"
#include "kavro_editor/editor/text/tab.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/edits.h"

namespace kavro_editor::editor::details::title_rows {

namespace {

// "Save as preset", or while naming one the name box with Cancel and Save (Enter in the box saves too).
void preset_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                float w) {
    if (!tui.preset_name) {
        if (view::btn_primary_named(ui, ed, {x, y, x + 120, y + 30}, "Save as preset", "Save as preset", std::nullopt,
                                    "ed-text-save")
                .clicked) {
            tui.preset_name.emplace();
        }
        return;
    }
    const ui::Rect box{x, y, x + w - 150, y + 30};
    ui::fill_rect(ui, box, ed.field, 6);
    const widgets::Edit e =
        widgets::text_edit(ui, {box.min_x + 8, box.min_y + 4, box.max_x - 8, box.max_y - 4}, ui.id_of("ed-text-name"),
                           *tui.preset_name, fonts::sf(400, 12.5f), ed.text_strong, "Preset name", false);
    if (kavro_core::utf8::count(*tui.preset_name) > text::MOST_STYLE_NAME_CHARS) {
        *tui.preset_name = std::string(kavro_core::utf8::first(*tui.preset_name, text::MOST_STYLE_NAME_CHARS));
    }
    if (tui.preset_name->empty() && !e.focused) {
        view::text(ui, widgets::LEFT_CENTER, "Preset name", 400, ed.text_muted, box.min_x + 8, box.center_y(), 12.5f);
    }
    if (view::btn(ui, ed, {box.max_x + 6, y, box.max_x + 74, y + 30}, "Cancel", std::nullopt, "ed-text-save-cancel")
            .clicked) {
        tui.preset_name.reset();
        return;
    }
    const auto keys = ui.gui().window().pressed_keys();
    const bool enter = e.lost_focus && std::find(keys.begin(), keys.end(), "Enter") != keys.end();
    const bool save = view::btn_primary_named(ui, ed, {box.max_x + 80, y, box.max_x + 148, y + 30}, "Save", "Save",
                                              std::nullopt, "ed-text-save-confirm")
                          .clicked;
    if (!save && !enter) return;
    if (const auto saved = text::save_preset(tui, *tui.preset_name, t.recipe, ++tui.preset_count)) {
        state.say(fmt::format(fmt::runtime(text::SAVED_STYLE), saved->name));
    }
    tui.preset_name.reset();
}

// "Apply to all on this track": the other titles on this layer's track take its typography and look; their words
// and sizes stay. Off, saying why, when the title is alone on its track.
void track_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, const Shown& t, float x, float y, float w) {
    const bool mates = !titles::track_mates(state, t.id).empty();
    const ui::Rect track_r{x, y, x + std::min(w, 190.0f), y + 30};
    const auto track = widgets::hit(ui, track_r, ui.id_of("ed-text-apply-track"), "Apply to all on this track",
                                    mates ? widgets::Sense::Click : widgets::Sense::Hover);
    ui::fill_rect(ui, track_r, mates && track.hovered ? ed.control_hover : ed.control, 6);
    view::text(ui, widgets::CENTER, "Apply to all on this track", 400, mates ? ed.text : ed.text_muted,
               track_r.center_x(), track_r.center_y(), 12);
    if (track.hovered) {
        ui::tooltip(ui, mates ? "This font and look on every other title on this track (their words and sizes stay)"
                              : "No other title on this track");
    }
    if (mates && track.clicked && titles::apply_style_to_track(state, t.id) == 0) {
        state.say("Every title on this track has this style already.");
    }
}

// Whether new titles start in this title's style: "Use for new titles", or the tick and "Stop" when they do.
void new_titles_row(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x,
                    float y) {
    if (text::is_new_title(tui, t.recipe)) {
        // The tick is drawn as an icon: the interface faces have no check mark.
        constexpr std::string_view USED = "\u2713 New titles use this style";
        icons::paint(ui, {x, y + 8, x + 14, y + 22}, "check", ed.green_text, 13);
        view::text(ui, widgets::LEFT_CENTER, "New titles use this style", 400, ed.green_text, x + 18, y + 15, 12);
        (void)widgets::hit(ui, {x, y, x + 170, y + 30}, ui.id_of("ed-text-new-used"), USED, widgets::Sense::Hover);
        if (view::btn(ui, ed, {x + 180, y, x + 240, y + 30}, "Stop", std::nullopt, "ed-text-new-stop").clicked) {
            text::stop_new_titles(tui);
        }
        return;
    }
    if (view::btn(ui, ed, {x, y, x + 150, y + 30}, "Use for new titles", std::nullopt, "ed-text-new-titles").clicked) {
        text::use_for_new_titles(tui, t.recipe);
        state.say("New titles will start in this style.");
    }
}

}  // namespace

float style_foot(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                 float w, FootRows rows) {
    preset_row(ui, ed, state, tui, t, x, y, w);
    if (rows == FootRows::PresetOnly) return 40;
    track_row(ui, ed, state, t, x, y + 40, w);
    new_titles_row(ui, ed, state, tui, t, x, y + 78);
    return 116;
}

}  // namespace kavro_editor::editor::details::title_rows
