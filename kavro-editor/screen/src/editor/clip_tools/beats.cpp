// The Beats section of a music clip's details page: find the beats, count every other one, mark or take away a
// beat at the playhead, clear them.
#include <fmt/format.h>

#include <array>
#include <string>

#include "kavro_core/music.h"
#include "kavro_core/sound/beats.h"
#include "kavro_editor/editor/beat_marks.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_editor/editor/tool_job.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/ui.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::clip_tools {
namespace {

namespace beats = kavro_core::sound::beats;

// Tests the pointer against the rectangle directly; without a pointer position no tip is shown.
void hover_tip(const ui::Ui& ui, const ui::Rect& rect, std::string_view text) {
    if (const auto at = ui::pointer(); at && rect.contains(at->first, at->second)) {
        ui::tooltip(ui, text);
    }
}

}  // namespace

// Draws downwards from y0 with y as the running position and returns the height used, so the
// caller can place what follows. Changes go through the session by the clip's id. Without beats
// the height is 28 + 36 + 40 = 104; with two or more it is 28 + 28 + 34 + 40 = 130.
float beats_section(const ui::Ui& ui, const tokens::Ed& ed, SessionCore& session, std::optional<ToolJob>& slot,
                    const kavro_core::music::MusicClip& clip, float x, float y0, float w) {
    widgets::text(ui, widgets::LEFT_CENTER, "Beats", fonts::FontId{13, "sf590"}, ed.text_strong, x, y0 + 10, 0);
    widgets::readable(ui, {x, y0, x + w, y0 + 22}, "Beats");
    hover_tip(ui, {x, y0, x + w, y0 + 22}, "Yellow dots on the clip; edges and the playhead snap to them");
    float y = y0 + 28;
    // An empty list counts as not found, so the button to find beats is offered again.
    const bool found = clip.beats && !clip.beats->empty();
    if (!found) {
        // The label changes only for this clip's own search, but a job of any kind in the slot
        // makes the click do nothing.
        const bool mine = slot && slot->on.kind == ToolOn::Kind::Beats && slot->on.music_id == clip.id;
        if (view::btn(ui, ed, {x, y, x + 110, y + 28}, mine ? "Finding beats…" : "Find beats", std::nullopt,
                      "ed-beats-find")
                .clicked &&
            !slot) {
            (void)find_beats(session, slot, clip.id);
        }
        y += 36;
    } else {
        const auto bpm = beats::bpm_of(*clip.beats);
        const std::string line =
            fmt::format("{} beats · {} BPM", clip.beats->size(), bpm ? fmt::format("{}", *bpm) : std::string("—"));
        widgets::text(ui, widgets::LEFT_CENTER, line, fonts::FontId{12, "sf400"}, ed.text, x, y + 10, 0);
        widgets::readable(ui, {x, y, x + w, y + 20}, line);
        y += 28;
        // Counting every other beat makes a difference only from two beats up.
        if (clip.beats->size() >= 2) {
            static constexpr std::array<details::SegOption, 2> EVERY{{{"1", "Beat 1"}, {"2", "Beat 2"}}};
            // The ids and the stored values run opposite ways: "1" stands for beat_every 2 and "2"
            // for 1. The same mapping is used in reverse when a segment is picked, so both must
            // change together.
            const std::string_view now = clip.beat_every == 2 ? "1" : "2";
            if (const auto picked = details::seg(ui, ed, {x, y, x + std::min(w, 220.0f), y + 28}, "ed-beat-every",
                                                 "Beats counted", EVERY, now)) {
                (void)beat_marks::set_beat_every(session, clip.id, *picked == "1" ? 2 : 1);
            }
            y += 34;
        }
    }
    const double t = session.playhead;
    // A microsecond of slack keeps a playhead on the edge inside despite rounding: for a clip
    // starting at 2.0, a time of 1.9999995 still counts.
    const bool on_clip = clip.start - 0.000001 <= t && t <= clip.end + 0.000001;
    const bool on_beat = on_clip && beats::beat_near(clip, t).has_value();
    const ui::Response mark =
        view::btn(ui, ed, {x, y, x + 110, y + 28}, on_beat ? "Remove beat" : "Mark beat", std::nullopt, "ed-beat-mark");
    if (mark.hovered) {
        ui::tooltip(ui, "A beat at the playhead (on one: it goes)");
    }
    // The button is drawn wherever the playhead is, but a click away from the clip is ignored.
    if (mark.clicked && on_clip) {
        (void)beat_marks::mark_beat(session, clip.id);
    }
    // The Clear button starts here, and moves on to x + 194 when the marked count takes up the
    // space.
    float at = x + 118;
    if (clip.marks && !clip.marks->empty()) {
        const std::string marked = fmt::format("{} marked", clip.marks->size());
        widgets::text(ui, widgets::LEFT_CENTER, marked, fonts::FontId{11.5f, "sf400"}, ed.text_muted, at, y + 14, 0);
        widgets::readable(ui, {at, y + 4, at + 72, y + 24}, marked);
        at = x + 194;
    }
    if ((clip.beats || clip.marks) &&
        view::btn(ui, ed, {at, y, at + 100, y + 28}, "Clear beats", std::nullopt, "ed-beats-clear").clicked) {
        (void)beat_marks::clear_beats(session, clip.id);
    }
    return y + 36 + 4 - y0;
}

}  // namespace kavro_editor::editor::clip_tools
