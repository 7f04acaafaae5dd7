/*
 * Draws the floating pieces used around the tracks: pop-up menus, a confirmation card and the
 * linkage settings window. `pop_rows` and `confirm` remember nothing between frames: they draw,
 * then report what happened in this frame. The callers own the optional or flag that keeps a piece
 * open, and must clear it on an answer or the piece is drawn again. `toolbar_menus`, `delete_ask`
 * and `link_window` turn those answers into changes of the session and the view. Each floating
 * area is ended before its outcome is acted on.
 */
#include "kavro_editor/editor/tracks_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "kavro_core/edit_rules.h"
#include "kavro_editor/editor/timeline/heads.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::tracks_view {
namespace {

// Height of a section's title as well as of a row. `pop_rect` sizes the menu with it and
// `pop_rows` steps by it, so the two must count alike.
constexpr float ROW_H = 28;
// Space for the line between two sections; there is none above the first.
constexpr float RULE_H = 9;

// The order is shared with the flags in `link_flag`: position 2 is "Pictures and videos" here and
// `pictures_and_videos` there. A change in one needs the same change in the other.
constexpr std::array<std::string_view, 8> LINK_LABELS = {
    "Texts", "Stickers", "Pictures and videos", "Sounds", "Music", "Effects", "Filters", "Adjustments",
};

constexpr std::string_view LINK_NOTE =
    "With Linkage on, these follow the main track's clips when they move, are trimmed or are deleted.";

}  // namespace

ui::Rect pop_rect(const ui::Rect& content, std::span<const Section> sections, float x, float y) {
    std::size_t rows = 0;
    for (const Section& s : sections) {
        rows += s.rows.size();
    }
    const auto k = static_cast<float>(sections.size());
    // The 12 is the padding, 6 above and 6 below. One section of five rows gives 12 + 28 × 6 =
    // 180; two sections of two rows give 12 + 28 × 6 + 9 = 189. With no sections the count of
    // rules would be -1 and take 9 off the padding, hence the separate case.
    const float h = sections.empty() ? 12 : 12 + ROW_H * (static_cast<float>(rows) + k) + RULE_H * (k - 1);
    ui::Rect r{x, y, x + POP_WIDTH, y + h};
    // Moves the menu up without shrinking it, to end 4 points above the content's bottom. With the
    // bottom at 800, a menu from 700 to 880 moves by 84 and stands from 616 to 796. The right edge
    // is treated the same way below.
    if (r.max_y > content.max_y - 4) {
        const float up = r.max_y - (content.max_y - 4);
        r.min_y -= up;
        r.max_y -= up;
    }
    if (r.max_x > content.max_x - 4) {
        const float left = r.max_x - (content.max_x - 4);
        r.min_x -= left;
        r.max_x -= left;
    }
    return r;
}

bool escape_pressed(const ui::Ui& ui) {
    const auto keys = ui.gui().window().pressed_keys();
    return std::any_of(keys.begin(), keys.end(), [](const std::string& k) { return k == "Escape"; });
}

// Reports at most one of two things: the chosen section and row, or a dismissal. Closing the menu
// is left to the caller.
PopOutcome pop_rows(const ui::Ui& ui, const tokens::Ed& ed, std::string_view id, std::span<const Section> sections,
                    float x, float y) {
    const ui::Rect P = pop_rect(ui::content_rect(), sections, x, y);
    PopOutcome out;
    const ui::Ui area = ui::begin_floating(ui.gui(), id, P);
    ui::fill_rect(area, P, ed.card, 10);
    ui::stroke_rect(area, P, ed.line, 10, 1);
    const auto at = ui::pointer();
    // False as well when there is no pointer position.
    const bool over = at && P.contains(at->first, at->second);
    const fonts::FontId title_font = fonts::sf(590, 11);
    const fonts::FontId row_font = fonts::sf(400, 12);
    float top = P.min_y + 6;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0) {
            ui::line(area, P.min_x + 8, top + 4, P.max_x - 8, top + 4, ed.line, 1);
            top += RULE_H;
        }
        const Section& section = sections[i];
        widgets::text(area, widgets::LEFT_CENTER, section.title, title_font, ed.text_muted, P.min_x + 12, top + 14, 0);
        widgets::readable(area, {P.min_x + 12, top, P.max_x - 12, top + ROW_H}, section.title);
        top += ROW_H;
        for (std::size_t j = 0; j < section.rows.size(); ++j) {
            const Row& row = section.rows[j];
            const ui::Rect box{P.min_x + 4, top, P.max_x - 4, top + ROW_H};
            // The id is built from the section and row positions, so equal labels do not clash. A
            // disabled row senses hovering alone, which keeps it present but not clickable.
            const ui::Response r = widgets::hit(area, box, area.id_of(id, i, j), row.label,
                                                row.enabled ? widgets::Sense::Click : widgets::Sense::Hover);
            if (row.enabled && r.hovered) {
                ui::fill_rect(area, box, ed.control, 6);
            }
            const float mid = box.center_y();
            if (row.checked) {
                icons::paint(area, {P.min_x + 11, mid - 7, P.min_x + 25, mid + 7}, "check", ed.accent_text, 12);
            }
            widgets::text(area, widgets::LEFT_CENTER, row.label, row_font, row.enabled ? ed.text : ed.text_disabled,
                          P.min_x + 32, mid, 0);
            if (row.enabled && r.clicked) {
                out.chosen = std::pair{i, j};
            }
            top += ROW_H;
        }
    }
    ui::end_floating();
    // A choice takes precedence over a dismissal. A press on a title or a disabled row counts as
    // inside and leaves the menu open; a press elsewhere or Escape closes it.
    if (!out.chosen) {
        out.dismissed = (!over && ui::pointer_pressed()) || escape_pressed(ui);
    }
    return out;
}

// Each optional holds the place where its menu opens and doubles as the sign that it is open.
void toolbar_menus(const ui::Ui& ui, const tokens::Ed& ed, Session& state, timeline::View& view) {
    if (view.axis_menu) {
        const bool audio = state.editing.axis_audio;
        const std::array<Section, 1> sections = {
            Section{"Preview axis",
                    {Row{"Preview video only", !audio, true}, Row{"Preview video and audio", audio, true}}},
        };
        const PopOutcome o = pop_rows(ui, ed, "ed-axis-menu", sections, view.axis_menu->first, view.axis_menu->second);
        if (o.chosen) {
            // Row 1 is "Preview video and audio", so row 0 stores false. Picking either row also
            // turns the preview axis on, while a dismissal changes neither setting.
            state.editing.axis_audio = o.chosen->second == 1;
            state.editing.preview_axis = true;
            view.axis_menu.reset();
        } else if (o.dismissed) {
            view.axis_menu.reset();
        }
    }
    if (view.link_menu) {
        const bool own = kavro_core::model::is_own(state.doc.project);
        const std::array<Section, 1> sections = {Section{"Linkage", {Row{"Linkage settings…", false, own}}}};
        const PopOutcome o = pop_rows(ui, ed, "ed-link-menu", sections, view.link_menu->first, view.link_menu->second);
        if (o.chosen) {
            // Just raises the flag; `link_window` draws the settings from it.
            view.link_window = true;
            view.link_menu.reset();
        } else if (o.dismissed) {
            view.link_menu.reset();
        }
    }
}

Answer confirm(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, const Confirm& c) {
    const float half = c.width / 2;
    const ui::Rect card{screen.center_x() - half, screen.center_y() - 75, screen.center_x() + half,
                        screen.center_y() + 75};
    // The area spans the whole screen, not just the card, so that the dimmed part around the card
    // belongs to it.
    const ui::Ui area = ui::begin_floating(ui.gui(), c.id, screen);
    const std::string card_id = fmt::format("{}-card", c.id);
    (void)widgets::modal_card(area, screen, card, {c.id, "Dimmed window", card_id, c.title, ed.card});
    const auto title =
        view::text(area, widgets::LEFT_CENTER, c.title, 590, ed.text_strong, card.min_x + 20, card.min_y + 26, 15);
    widgets::readable(area, {title.left, card.min_y + 16, title.left + title.width, card.min_y + 36}, c.title);
    const float body_h = widgets::paragraph(area, c.body, fonts::sf(400, 12.5f), ed.text_muted, card.min_x + 20,
                                            card.min_y + 46, card.width() - 40);
    widgets::readable(area, {card.min_x + 20, card.min_y + 46, card.max_x - 20, card.min_y + 46 + body_h}, c.body);
    const float top = card.max_y - 46;
    const bool no =
        view::btn(area, ed, {card.max_x - 196, top, card.max_x - 116, top + 30}, "Cancel", std::nullopt, c.no_id)
            .clicked;
    const ui::Rect yes_rect{card.max_x - 104, top, card.max_x - 20, top + 30};
    const bool yes =
        c.yes_primary
            ? view::btn_primary_named(area, ed, yes_rect, c.yes_label, c.yes_label, std::nullopt, c.yes_id).clicked
            : view::btn(area, ed, yes_rect, c.yes_label, std::nullopt, c.yes_id).clicked;
    ui::end_floating();
    // Yes is looked at before Cancel and Escape, so a click on it wins over an Escape in the same
    // frame.
    if (yes) {
        return Answer::Yes;
    }
    // The result of `modal_card` is dropped, so a click on the dimmed part gives no answer. `None`
    // means the question is still open.
    return no || escape_pressed(ui) ? Answer::No : Answer::None;
}

void delete_ask(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& state, timeline::View& view,
                std::size_t caption_track, std::map<std::string, std::string>& lane_sizes) {
    auto& ask = view.heads.delete_ask;
    if (!ask) {
        return;
    }
    // Copied because `ask` is reset before the track is deleted.
    const TrackId row = *ask;
    const std::uint64_t n = state.clips_on_track(row);
    const std::string body =
        row.kind == TrackId::Kind::Captions
            ? std::string(
                  "The captions are turned off (they come back with Captions › Auto captions or Enter "
                  "manually).")
        : n == 1 ? std::string("Its 1 clip goes with it. Undo brings both back.")
                 : fmt::format("Its {} clips go with it. Undo brings them back.", n);
    // The label and style of the yes button are not given, so they come from the defaults of
    // `Confirm`.
    const Answer answer =
        confirm(ui, ed, screen,
                {"ed-delete-track", 380, "Delete this track?", body, "ed-delete-track-no", "ed-delete-track-yes"});
    if (answer == Answer::None) {
        return;
    }
    ask.reset();
    // The lane sizes below are touched only if `delete_track` reports success; otherwise they
    // would shift for a lane that is still there.
    if (answer == Answer::Yes && state.delete_track(row, caption_track)) {
        const std::string_view prefix = row.kind == TrackId::Kind::Overlay ? "ov"
                                        : row.kind == TrackId::Kind::Music ? "mu"
                                                                           : "fx";
        // Captions fall through to the "fx" prefix above, so without this test deleting them would
        // alter the effect lanes' sizes.
        if (row.kind != TrackId::Kind::Captions) {
            lane_sizes = timeline::heads::sizes_after_delete(lane_sizes, prefix, row.lane);
        }
    }
}

std::span<const std::string_view> link_labels() { return LINK_LABELS; }

// The reference points into `k`, not into the local array, so it stays good as long as `k` does. A
// position past 7 gives the last flag, `adjustments`.
bool& link_flag(kavro_core::linkage::LinkKinds& k, std::size_t position) {
    std::array<bool*, 8> flags = {&k.texts,   &k.stickers, &k.pictures_and_videos, &k.sounds, &k.music,
                                  &k.effects, &k.filters,  &k.adjustments};
    return *flags[std::min<std::size_t>(position, 7)];
}

void link_window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& state, timeline::View& view) {
    if (!view.link_window) {
        return;
    }
    // The switches work on a copy, so that the comparison at the end can tell whether one was
    // changed.
    kavro_core::linkage::LinkKinds kinds = state.editing.link_kinds;
    // Taller than the switches need: the captions' rule is said under them.
    const ui::Rect card{screen.center_x() - 190, screen.center_y() - 220, screen.center_x() + 190,
                        screen.center_y() + 220};
    const ui::Ui area = ui::begin_floating(ui.gui(), "ed-link-settings", screen);
    (void)widgets::modal_card(
        area, screen, card,
        {"ed-link-backdrop", "Linkage settings backdrop", "ed-link-card", "Linkage settings", ed.card});
    const auto title = view::text(area, widgets::LEFT_CENTER, "Linkage settings", 590, ed.text_strong, card.min_x + 20,
                                  card.min_y + 26, 15);
    widgets::readable(area, {title.left, card.min_y + 16, title.left + title.width, card.min_y + 36},
                      "Linkage settings");
    const fonts::FontId note_font = fonts::sf(400, 12.5f);
    const float note_h =
        widgets::paragraph(area, LINK_NOTE, note_font, ed.text_muted, card.min_x + 20, card.min_y + 46, 340);
    const theme::Palette palette = theme::Palette::of(ed.night);
    // The note starts 46 points down and its height depends on how it wraps, so the switches begin
    // 10 points under its measured end.
    float top = card.min_y + 56 + note_h;
    for (std::size_t i = 0; i < LINK_LABELS.size(); ++i) {
        bool& flag = link_flag(kinds, i);
        view::text(area, widgets::LEFT_CENTER, LINK_LABELS[i], 400, ed.text, card.min_x + 20, top + ROW_H / 2, 12.5f);
        // The switch has been drawn with the old value by the time the flag flips; the new one
        // shows in the next drawing.
        if (widgets::toggle(area, palette, LINK_LABELS[i], flag, card.min_x + 360, top + 2)) {
            flag = !flag;
        }
        top += 30;
    }
    // Captions have no switch: they keep to the speech they show, as the rules decide for every step.
    (void)widgets::paragraph(area, kavro_core::edit_rules::CAPTIONS_FOLLOW_SPEECH, note_font, ed.text_muted,
                             card.min_x + 20, top + 6, 340);
    const ui::Rect done{card.max_x - 100, card.max_y - 46, card.max_x - 20, card.max_y - 16};
    const bool closed = view::btn(area, ed, done, "Done", std::nullopt, "ed-link-done").clicked;
    ui::end_floating();
    if (kinds != state.editing.link_kinds) {
        // Editor-wide settings, not an edit of the project: the preferences take them, the history does not.
        state.editing.link_kinds = kinds;
    }
    // Comes after the changed switches are stored, so closing in the same frame loses nothing.
    // "Done" and Escape do the same: there is no way to cancel what was switched.
    if (closed || escape_pressed(ui)) {
        view.link_window = false;
    }
}

}  // namespace kavro_editor::editor::tracks_view
