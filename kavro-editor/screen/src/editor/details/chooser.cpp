// Choosing the details panel from the selection, and the two small views drawn by the chooser itself: several
// items and a marker. Panels of later builds say so in one sentence under their tab.
#include "kavro_editor/editor/details/chooser.h"
#include "kavro_editor/editor/colour/adjustment_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "kavro_core/edits/groups.h"
#include "kavro_core/edits/markers.h"
#include "kavro_core/format.h"
#include "kavro_editor/editor/captions/details.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/details/chart_panel.h"
#include "kavro_editor/editor/details/clip_panel.h"
#include "kavro_editor/editor/details/details_ui.h"
#include "kavro_editor/editor/details/effect_panel.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/details/mask_card.h"
#include "kavro_editor/editor/details/music_panel.h"
#include "kavro_editor/editor/details/parts.h"
#include "kavro_editor/editor/details/shape_panel.h"
#include "kavro_editor/editor/details/sticker_panel.h"
#include "kavro_editor/editor/details/title_panel.h"
#include "kavro_editor/editor/details/transition_panel.h"
#include "kavro_editor/editor/details/voice_panel.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/tabs.h"

namespace kavro_editor::editor::details {
namespace {

namespace model = kavro_core::model;
namespace mk = kavro_core::edits::markers;

// A panel of a later build: its tab and one sentence.
void several_view(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts,
                  std::size_t count, bool all_cuts) {
    const std::array<std::string_view, 1> tabs = {"Details"};
    (void)inspector::tabs(ui, kit_colours(ed), rect, tabs, 0);
    // The wording is chosen at run time, so fmt needs fmt::runtime to accept it. Both choices take
    // one number: a count of 3 gives "3 cuts selected" or "3 clips selected".
    const std::string words = fmt::format(fmt::runtime(all_cuts ? "{} cuts selected" : "{} clips selected"), count);
    widgets::text(ui, widgets::LEFT_CENTER, words, fonts::sf(590, 13), ed.text_strong, rect.min_x + 14, rect.min_y + 60,
                  0);
    const ui::Rect button{rect.min_x + 14, rect.min_y + 82, rect.min_x + 104, rect.min_y + 110};
    if (view::btn(ui, ed, button, "Delete", "trash-2", "ed-several-delete").clicked) {
        session.delete_selection();
    }
    // Comes after the delete button, so it looks at the selection as it stands after a click
    // there. The section is drawn only if compound_picked finds a run.
    if (const auto run = clip_tools::compound_picked(session, parts.open_compound)) {
        (void)clip_tools::compound_section(ui, ed, session, parts.open_compound, parts.ui.compound_name, *run,
                                           rect.min_x + 14, rect.min_y + 126, rect.width() - 28);
    }
}

// Counts the picked cuts that are really there. With four items of which number 2 is a gap, a pick
// of 1, 2 and 9 counts as 1. The bounds test has to come before items[i] is read.
std::size_t picked_cuts(const Session& session) {
    const auto& items = session.doc.project.items;
    std::size_t n = 0;
    for (const std::uint64_t i : session.editing.pick.cuts()) {
        n += i < items.size() && !model::is_gap(items[i]) ? 1 : 0;
    }
    return n;
}

std::string capitalised(std::string_view name) {
    std::string out(name);
    if (!out.empty()) {
        // toupper takes an int that must fit an unsigned char, so a negative char has to be cast
        // first. "yellow" becomes "Yellow", and an empty name is left alone.
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    }
    return out;
}

// Finds the layer by id and draws the panel that suits its kind. False means there is no such
// layer and nothing was drawn, which lets details go on to the cut.
bool layer_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts,
                 std::string_view id) {
    for (const auto& o : session.doc.overlays) {
        if (o.id != id) {
            continue;
        }
        const auto kind = model::graphic_kind(o.visual);
        if (kind && (*kind == "sticker" || *kind == "animated" || *kind == "text")) {
            // Lanes count from 0 in the document; the panels are given a number that counts from
            // 1.
            sticker_panel(ui, ed, rect, session, parts.motion, parts.ui.layer_tab, o.id, o.lane + 1);
        } else if (kind && (*kind == "glyphworks-shape" || *kind == "shape")) {
            shape_panel(ui, ed, rect, session, parts.motion, parts.ui.layer_tab, parts.text, o.id, o.lane + 1);
        } else if (kind && *kind == "chart") {
            chart_panel(ui, ed, rect, session, parts.motion, parts.ui.layer_tab, parts.text, parts.chart, o.id,
                        o.lane + 1);
        } else if (kind && *kind == "glyphworks") {
            title_panel(ui, ed, rect, session, parts.text, parts.shift_step, o.id);
        } else {
            // Takes layers with no graphic kind and also kinds that none of the tests above name,
            // so a new kind gets the clip panel until it has a branch.
            clip_panel(ui, ed, rect, session, parts, Layer{o.id}, o.lane + 1);
        }
        return true;
    }
    return false;
}

}  // namespace

// Adds up the cuts, layers and music clips that still exist. Voice, caption, marker, transition
// and effect picks are not part of the sum, so they cannot lead to the view for several items by
// themselves.
std::size_t picked_count(const Session& session) {
    const edit::Pick& pick = session.editing.pick;
    // Ids of clips that are gone are not counted, as cut indexes past the list are not: a stale layer id beside one
    // cut leaves that cut's panel.
    std::size_t n = picked_cuts(session);
    for (const std::string& id : pick.overlays()) {
        const auto& layers = session.doc.overlays;
        n += std::any_of(layers.begin(), layers.end(), [&](const auto& o) { return o.id == id; }) ? 1 : 0;
    }
    for (const std::string& id : pick.musics()) {
        const auto& music = session.doc.music;
        n += std::any_of(music.begin(), music.end(), [&](const auto& m) { return m.id == id; }) ? 1 : 0;
    }
    return n;
}

// Whether the pick is exactly the group of its one layer, as a click on a grouped layer picks it.
bool one_group_picked(const Session& session) {
    const edit::Pick& pick = session.editing.pick;
    // Any cut that still exists, or any music in the pick, makes it more than a group, and the
    // check ends here.
    if (!pick.overlay || picked_cuts(session) != 0 || !pick.musics().empty()) return false;
    auto members = kavro_core::edits::groups::group_members(session.doc.overlays, *pick.overlay);
    // The comparison below goes element by element, so the members are put in ascending order
    // first; it counts on pick.overlays() having that order too.
    std::sort(members.begin(), members.end());
    // A group needs two members or more, so a layer on its own takes the ordinary way through
    // details.
    return members.size() >= 2 && members == pick.overlays();
}

// Tries the kinds of selection in a fixed order and draws the first that fits; true means the
// selection was dealt with. The order matters when a pick holds more than one thing: two clips or
// more go before a voice, caption or marker, and a layer goes before a cut.
bool details(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts) {
    // A copy, because panels may change the session's pick while they draw. marker_panel, for one,
    // gets a view of this marker id and assigns a new pick when its delete button is clicked.
    const edit::Pick pick = session.editing.pick;
    const auto& items = session.doc.project.items;
    // A group picked by a click on one of its layers (a template's name) shows that layer's panel, so that its text
    // is there to edit; the group stays picked, to move or delete as one.
    if (one_group_picked(session) && layer_panel(ui, ed, rect, session, parts, *pick.overlay)) {
        return true;
    }
    if (const std::size_t count = picked_count(session); count >= 2) {
        // The two counts are equal only when no layer or music clip was counted: two cuts read as
        // "2 cuts selected", a cut and a layer as "2 clips selected".
        several_view(ui, ed, rect, session, parts, count, picked_cuts(session) == count);
        return true;
    }
    if (pick.voice) {
        voice_panel(ui, ed, rect, session, parts.ui, parts.sound.rows);
        return true;
    }
    if (pick.caption_row) {
        captions::details::caption_panel(ui, ed, rect, session, parts.captions, parts.text, parts.anim_prefs,
                                         parts.shift_step, static_cast<std::size_t>(*pick.caption_row));
        return true;
    }
    if (pick.marker) {
        marker_panel(ui, ed, rect, session, parts, *pick.marker);
        return true;
    }
    // Index 0 and indexes past the list are passed over, and the checks below get their turn.
    if (pick.transition && *pick.transition != 0 && *pick.transition < items.size()) {
        transition_panel(ui, ed, rect, session, parts.transition, *pick.transition);
        return true;
    }
    if (pick.music) {
        music_panel(ui, ed, rect, session, parts.music, *pick.music);
        return true;
    }
    if (pick.effect) {
        const auto& fx = session.doc.effects;
        // Adjustment and filter layers are effects too, so their page is offered the id first; the
        // plain effect panel is for what it turns down.
        if (colour::layer_page(ui, ed, rect, session, parts.colour, *pick.effect)) {
            return true;  // an adjustment or filter layer
        }
        if (std::any_of(fx.begin(), fx.end(), [&](const auto& e) { return e.id == *pick.effect; })) {
            effect_panel(ui, ed, rect, session, parts.effects, parts.mask, *pick.effect);
        }
        return true;
    }
    // A layer id that no longer exists gives false, and the search goes on to the cut picked
    // beside it.
    if (pick.overlay && layer_panel(ui, ed, rect, session, parts, *pick.overlay)) {
        return true;
    }
    // The bounds test guards the read of items, and a gap has no panel. The number handed on
    // counts from 1, so cut 0 is shown as number 1.
    if (pick.cut && *pick.cut < items.size() && !model::is_gap(items[*pick.cut])) {
        clip_panel(ui, ed, rect, session, parts, Cut{*pick.cut}, *pick.cut + 1);
        return true;
    }
    return false;
}

void marker_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts,
                  std::string_view id) {
    const auto& markers = session.doc.markers;
    const auto it = std::find_if(markers.begin(), markers.end(), [&](const mk::Marker& m) { return m.id == id; });
    // An id with no marker behind it draws nothing at all, not even the tab.
    if (it == markers.end()) {
        return;
    }
    // A copy, since renaming, recolouring or deleting below changes the session's markers while
    // this function still reads the id, colour and time.
    const mk::Marker marker = *it;
    const float l = rect.min_x;
    const float t = rect.min_y;
    const std::array<std::string_view, 1> tabs = {"Marker"};
    (void)inspector::tabs(ui, kit_colours(ed), rect, tabs, 0);

    view::text(ui, widgets::LEFT_CENTER, "Name", 400, ed.text_muted, l + 14, t + 62, 12);
    auto& editing = parts.ui.marker_edit;
    // The name being typed is kept together with its marker's id. When another marker is shown,
    // the kept text is replaced by that marker's name, so it cannot be saved under the wrong one.
    if (!editing || editing->first != marker.id) {
        editing = std::pair{marker.id, session.marker_name(marker.id)};
    }
    const ui::Rect field{l + 86, t + 52, rect.max_x - 14, t + 76};
    ui::fill_rect(ui, field, ed.field, 6);
    const auto typed = widgets::text_edit(ui, {field.min_x + 8, field.min_y, field.max_x - 8, field.max_y},
                                          ui.id_of("ed-mk-name", marker.id), editing->second, fonts::sf(400, 12),
                                          ed.text, "Marker name", parts.ui.rename_marker);
    // The flag is passed to text_edit in each frame until the field reports the focus, and is then
    // cleared so that it is not asked for again.
    if (typed.focused) {
        parts.ui.rename_marker = false;
    }
    if (typed.lost_focus) {
        // The session trims the name and cuts it to its longest; an empty or unchanged name makes no step.
        const std::string text = editing->second;
        // The text is copied out first, as reset destroys it. With the draft gone, the next frame
        // fills the field from the session, which shows the name as it was really stored.
        editing.reset();
        session.rename_marker(marker.id, text);
    }

    view::text(ui, widgets::LEFT_CENTER, "Colour", 400, ed.text_muted, l + 14, t + 100, 12);
    // A marker without a colour counts as yellow: that swatch gets the ring, and a click on it
    // changes nothing.
    const std::string current = marker.color.value_or("yellow");
    for (std::size_t i = 0; i < mk::COLOR_NAMES.size(); ++i) {
        const std::string_view name = mk::COLOR_NAMES[i];
        // Swatch centres lie 26 apart, so the third one is at l + 150. The dot has a radius of 9,
        // the ring 11, and the clickable square reaches 10 each way, so neighbours do not overlap.
        const float cx = l + 98 + 26 * static_cast<float>(i);
        const float cy = t + 100;
        // A throwaway marker is used so that the swatch gets its colour from the same hex() as
        // real markers, with no second table of colours to keep in step.
        mk::Marker sample;
        sample.color = std::string(name);
        ui::fill_rect(ui, {cx - 9, cy - 9, cx + 9, cy + 9}, ui::Color::hex(sample.hex()), 9);
        if (name == current) {
            ui::stroke_rect(ui, {cx - 11, cy - 11, cx + 11, cy + 11}, ed.text_strong, 11, 2);
        }
        const auto hit = widgets::hit(ui, {cx - 10, cy - 10, cx + 10, cy + 10}, ui.id_of("ed-mk-colour", name),
                                      capitalised(name), widgets::Sense::Click);
        if (hit.clicked && name != current) {
            session.colour_marker(marker.id, name);
        }
    }
    view::text(ui, widgets::LEFT_CENTER, fmt::format("At {}", kavro_core::format::format_timecode(marker.time)), 400,
               ed.text_muted, l + 14, t + 132, 11.5f);
    if (view::btn(ui, ed, {l + 14, t + 152, l + 130, t + 180}, "Delete marker", "trash-2", "ed-marker-delete")
            .clicked) {
        // delete_selection works on the pick, so the pick is first narrowed to this marker;
        // anything else still selected is left out of the deletion.
        session.editing.pick = edit::Pick::of_marker(marker.id);
        session.delete_selection();
    }
}

}  // namespace kavro_editor::editor::details
