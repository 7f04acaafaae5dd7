// What a frame of the timeline draws along its top and over the clips' names: the accessible nodes of the clips,
// the trim's length, the ruler with its in and out points and markers, the playhead and the open compound clip's bar.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/timeline/draw.h"
#include "editor/timeline/frame.h"
#include "kavro_core/compound.h"
#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/compound_clips.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline {

// Takes the scene's cuts, voiceover, overlays and music in turn, moves each box from content
// coordinates to the screen and cuts it to tracks(). A node is made only when some width and
// height are left, so a clip scrolled out of view has none.
void Frame::clip_labels() {
    // The horizontal and vertical scroll are already taken off in origin_, so callers pass content
    // coordinates. With origin_.first at 100, a clip at x 16 and 50 wide spans 116 to 166 before
    // the cut to tracks().
    auto screen = [this](double x, double y, double w, double h) {
        return intersect({static_cast<float>(x + origin_.first), static_cast<float>(y + origin_.second),
                          static_cast<float>(x + w + origin_.first), static_cast<float>(y + h + origin_.second)},
                         tracks());
    };
    const View::Drawn& kept = *drawn_;
    const auto& drawn = scene();
    // An own track of gaps only is drawn as the empty track's hint, with no gap to name.
    const bool hint = drawn.own_project && drawn.no_pictures;
    // Zero here skips the whole loop over the cuts when the hint stands in their place.
    const std::size_t last = hint ? 0 : drawn.clips.size();
    for (std::size_t i = 0; i < last; ++i) {
        const auto& clip = drawn.clips[i];
        const ui::Rect r = screen(clip.x, layout_.main.top + 1, clip.width, layout_.main.height - 2);
        if (r.width() > 0 && r.height() > 0) {
            // The label's slot is the loop position, but the number in its text comes from
            // clip.index: index 0 reads "Cut 1".
            node(kept.label(kept.cut_labels, i, ui_, "tl-cut", [&] { return fmt::format("Cut {}", clip.index + 1); }),
                 r);
        }
    }
    // The voiceover, where its row draws one: a video whose voiceover file is gone draws none.
    if (drawn.voiceover && !drawn.own_project && drawn.span && layout_.voice.height > 0) {
        const ui::Rect r = screen(drawn.span->x, layout_.voice.top + 1, drawn.span->width, layout_.voice.height - 2);
        if (r.width() > 0 && r.height() > 0) {
            node("tl-voice", "Voiceover clip", r);
        }
    }
    for (std::size_t i = 0; i < drawn.overlays.size(); ++i) {
        const auto& o = drawn.overlays[i];
        // The lane number indexes the layout's rows below, so an overlay whose lane has no row is
        // skipped rather than read past the end.
        if (o.lane >= layout_.overlays.size()) {
            continue;
        }
        const auto& box = layout_.overlays[o.lane];
        const ui::Rect r = screen(o.clip.x, box.top + 1, o.clip.width, box.height - 2);
        if (r.width() > 0 && r.height() > 0) {
            node(kept.label(kept.layer_labels, i, ui_, "tl-layer",
                            [&] { return fmt::format("Layer {}", o.clip.label.value_or(o.id)); }),
                 r);
        }
    }
    for (std::size_t i = 0; i < drawn.music.size(); ++i) {
        const auto& m = drawn.music[i];
        // The same bound as for overlays, against the music rows.
        if (m.lane >= layout_.music.size()) {
            continue;
        }
        const auto& box = layout_.music[m.lane];
        const ui::Rect r = screen(m.x, box.top + 1, m.width, box.height - 2);
        if (r.width() > 0 && r.height() > 0) {
            node(kept.label(kept.music_labels, i, ui_, "tl-music",
                            [&] { return fmt::format("Music {}", m.title.value_or(m.id)); }),
                 r);
        }
    }
}

// While an edge is dragged, the length the trim leaves the clip, on a pill over the dragged edge above the clip's
// lane (inside its top when no room is left above it).
void Frame::trim_label() {
    if (!p_.live_drag) {
        return;
    }
    const drag::TlDrag& d = *p_.live_drag;
    // No value means the drag has no trimmed length to show, and nothing is drawn.
    const auto clip = drag::trimmed_clip(session_, d);
    if (!clip) {
        return;
    }
    // The pointer refers into layout_ itself, and is null when the clip's lane has no row there.
    auto lane = [&](const std::vector<geometry::LaneBox>& boxes) {
        return clip->lane < boxes.size() ? &boxes[clip->lane] : nullptr;
    };
    // Whatever is not a layer, music or an effect is measured against the main track, both kinds
    // of cut target included.
    const geometry::LaneBox* box = d.target.kind == drag::Target::Kind::Layer    ? lane(layout_.overlays)
                                   : d.target.kind == drag::Target::Kind::Music  ? lane(layout_.music)
                                   : d.target.kind == drag::Target::Kind::Effect ? lane(layout_.effects)
                                                                                 : &layout_.main;
    if (box == nullptr) {
        return;
    }
    // A CutEnd target counts as an end by its kind alone, whatever its edge field holds; for other
    // targets the edge decides, and anything but End puts the pill at the clip's start.
    const bool at_end = d.target.kind == drag::Target::Kind::CutEnd || d.target.edge == drag::Edge::End;
    const std::string text = fmt::format("{:.1f} s", clip->end - clip->start);
    const auto font = fonts::sf(590, 11);
    // The 12 is 6 of padding on either side; the text below starts at x + 6 to match.
    const double w = paint::text_width(text, font) + 12;
    constexpr double H = 15;
    // Half the width is taken off so the pill is centred on the edge. At zoom 50, an end at 4 s
    // and a width of 40 give x = 16 + 200 - 20 = 196, with the middle at 216.
    const double x = 16 + (at_end ? clip->end : clip->start) * p_.zoom - w / 2;
    const double above = box->top - H - 3;
    // The room is judged on screen, since vertical scroll can push the lane up under the ruler. A
    // lane top at 40 gives above = 22; if that lands higher than the ruler's bottom, the pill goes
    // to 43 instead.
    const double y = above + origin_.second >= lanes_.min_y + RULER ? above : box->top + 3;
    const paint::draw::Pen pen{ui_, origin_};
    paint::draw::fill(pen, x, y, w, H, colors_.ink, 4);
    paint::draw::text(pen, text, font, x + 6, y + H / 2, colors_.panel);
    // The pen was given origin_ and takes content coordinates, while the node needs a screen
    // rectangle, so the origin is added by hand here.
    const ui::Rect shown =
        intersect({static_cast<float>(x + origin_.first), static_cast<float>(y + origin_.second),
                   static_cast<float>(x + w + origin_.first), static_cast<float>(y + H + origin_.second)},
                  tracks());
    if (shown.width() > 0 && shown.height() > 0) {
        node("tl-trim-length", "Length after the trim: " + text, shown);
    }
}

// Copies args_, so paint_args must have run first. The ticks go down before the marks, both inside
// one clip to the band, which keeps them from spilling over the sides; the push and pop must stay
// paired.
void Frame::ruler() {
    const ui::Rect band{lanes_.min_x, lanes_.min_y, lanes_.min_x + static_cast<float>(width_), lanes_.min_y + RULER};
    ui::fill_rect(ui_, band, colors_.panel);
    ui::push_clip(ui_, band);
    paint::PaintArgs ruler_args = args_;
    // Only the vertical origin is replaced: the ruler still follows horizontal scroll but stays at
    // the top when the lanes scroll down.
    ruler_args.origin = {origin_.first, lanes_.min_y};
    paint::paint_ruler(ui_, scene().ticks, ruler_args);
    ruler_marks(band);
    ui::pop_clip(ui_);
}

// The in and out points' band and the markers on the ruler.
void Frame::ruler_marks(const ui::Rect& band) {
    const double fps = this->fps();
    // Time to screen x. With the lanes' left at 100, zoom 50 and scroll 30, t = 2 gives 100 + 16 +
    // 100 - 30 = 186.
    auto px = [this](double t) { return lanes_.min_x + 16 + t * p_.zoom - p_.scroll; };
    if (session_.mark_in || session_.mark_out) {
        // A missing in point counts as the start and a missing out point as the end, so setting
        // just one still shows a band.
        const double a = std::max(session_.mark_in.value_or(0), 0.0);
        const double b = std::min(session_.mark_out.value_or(session_.length()), session_.length());
        // Half a frame is the least span shown, 0.02 s at 25 fps. Points in reverse order give a
        // negative span and draw nothing.
        if (b - a > 0.5 / fps) {
            const ui::Rect inout{static_cast<float>(px(a)), lanes_.min_y + 2, static_cast<float>(px(b)),
                                 lanes_.min_y + 22};
            ui::fill_rect(ui_, inout, colors_.accent.times(p_.looping ? 0.35f : 0.2f), 2);
            ui::fill_rect(ui_, {inout.min_x, inout.min_y, inout.min_x + 2, inout.max_y}, colors_.accent);
            ui::fill_rect(ui_, {inout.max_x - 2, inout.min_y, inout.max_x, inout.max_y}, colors_.accent);
            node("tl-inout", "In and out points", intersect(inout, band));
        }
    }
    // While a drag has a preview, its markers stand in for the document's, so the ruler shows the
    // drag's result before release finishes it.
    const auto& markers = p_.live_drag && p_.live_drag->preview ? p_.live_drag->preview->markers : session_.doc.markers;
    const paint::draw::Pen pen{ui_, {0, 0}};
    const float t_top = lanes_.min_y + 12;
    for (const auto& m : markers) {
        const double x = px(m.time);
        // The margin of 6 exceeds the marker's half width of 5, so one partly over the edge is
        // still drawn.
        if (x < lanes_.min_x - 6 || x > lanes_.max_x + 6) {
            continue;
        }
        const bool picked = session_.editing.pick.marker == m.id;
        const ui::Color fill = picked ? colors_.white : ui::Color::hex(m.hex());
        // A flat-topped pentagon whose tip, 12 below its top, points at the marker's exact time.
        paint::draw::convex(
            pen, {{x - 5, t_top}, {x + 5, t_top}, {x + 5, t_top + 7.2}, {x, t_top + 12}, {x - 5, t_top + 7.2}}, fill);
        if (picked) {
            paint::draw::path(
                pen, {{x - 5, t_top}, {x + 5, t_top}, {x + 5, t_top + 7.2}, {x, t_top + 12}, {x - 5, t_top + 7.2}},
                colors_.ink, 1.5, true);
        }
        node("tl-marker", session_.marker_name(m.id),
             {static_cast<float>(x - 5), t_top, static_cast<float>(x + 5), t_top + 12});
    }
}

// Draws the snap and hover lines, pages the scroll during playback, then draws the current frame's
// box and the playhead. The paging sits in the middle because px reads p_.scroll at each call: the
// playhead drawn after it already uses the new scroll.
void Frame::playhead() {
    View& view = p_.view;
    const double fps = this->fps();
    auto px = [this](double t) { return lanes_.min_x + 16 + t * p_.zoom - p_.scroll; };
    ui::push_clip(ui_, lanes_);
    if (p_.live_drag && p_.live_drag->snap) {
        // Rounding and adding a half puts the one-pixel line on a pixel's centre: 186.3 becomes
        // 186.5.
        const float x = static_cast<float>(std::round(px(*p_.live_drag->snap)) + 0.5);
        ui::line(ui_, x, lanes_.min_y, x, lanes_.max_y, colors_.snap, 1);
    }

    if (session_.editing.preview_axis && view.hover_time && !p_.playback.playing) {
        const float x = static_cast<float>(std::round(px(*view.hover_time)) + 0.5);
        // Under the ruler only: the ruler keeps its own marks.
        ui::line(ui_, x, lanes_.min_y + RULER, x, lanes_.max_y, colors_.ink_dim, 1);
        node("tl-hover", "Hovered frame", {x - 1, lanes_.min_y + RULER, x + 1, lanes_.max_y});
    }

    // Follow the playhead while playing: page forward when it passes the right edge.
    const double head = session_.playhead * p_.zoom + 16;
    if (p_.playback.playing) {
        // Ordinary playback pages 24 pixels before the right edge; after a jump the full width
        // counts. At width 800 and scroll 0 the limits are 776 and 800.
        const bool out = head < p_.scroll || head > p_.scroll + width_ - (view.jumped ? 0 : 24);
        // Without a jump, the view pages only if the playhead was in sight on the last frame, so
        // scrolling away during playback does not pull the view back.
        const bool was_in = view.previous_playhead_x >= p_.scroll && view.previous_playhead_x <= p_.scroll + width_;
        if (out && (view.jumped || was_in)) {
            // The playhead lands a tenth of the way in: head 780 at width 800 sets the scroll to
            // 700.
            p_.scroll = std::max(head - 0.1 * width_, 0.0);
        }
    }
    // Both values are updated on every frame, playing or not, so a jump counts once and the next
    // frame compares with a fresh position.
    view.jumped = false;
    view.previous_playhead_x = head;

    // The current frame's box appears once a frame is at least 8 pixels wide, which at 25 fps
    // means a zoom of 200.
    if (static_cast<float>(p_.zoom / fps) >= 8.0f) {
        const double f = kavro_core::frame_grid::player_frame_start(session_.playhead, fps, session_.length());
        ui::fill_rect(
            ui_,
            {static_cast<float>(px(f)), lanes_.min_y + 2, static_cast<float>(px(f) + p_.zoom / fps), lanes_.min_y + 22},
            colors_.raised.times(0.8f), 2);
    }
    const float x = static_cast<float>(std::round(px(session_.playhead)) + 0.5);
    ui::line(ui_, x, lanes_.min_y + 4, x, lanes_.max_y, colors_.playhead, 1);
    const ui::Rect cap{x - 5, lanes_.min_y, x + 5, lanes_.min_y + 14};
    const paint::draw::Pen screen{ui_, {0, 0}};
    paint::draw::fill_head(screen, cap.min_x, cap.min_y, 10, 14, colors_.panel, 1, 5);
    paint::draw::outline_head(screen, cap.min_x, cap.min_y, 10, 14, colors_.playhead_edge, 1, 5, 2);
    // The cap's fill covers the top of the line drawn before it, so a short piece is drawn again
    // over the cap.
    ui::line(ui_, x, lanes_.min_y + 2, x, lanes_.min_y + 12, colors_.playhead, 1);
    node("tl-playhead", "Playhead", cap);
    ui::pop_clip(ui_);
}

// While a compound clip is open: "Inside {name}" over the top left of the lanes, with Close. A compound clip that
// is gone (an undo) is closed instead.
void Frame::compound_bar() {
    auto& open = p_.view.open_compound;
    if (!open) return;
    // The run is looked up afresh from the project's items on each call, so its name and existence
    // follow edits and undo.
    std::optional<kavro_core::compound::CompoundRun> run;
    for (auto& r : kavro_core::compound::compound_runs(session_.doc.project.items)) {
        if (r.id == *open) {
            run = std::move(r);
            break;
        }
    }
    if (!run) {
        open.reset();
        return;
    }
    const std::string label = fmt::format("Inside {}", run->name);
    // The extra 104 is 26 before the words, 66 from the Close button's left side to the bar's end,
    // and a gap of 12 between.
    const float width = widgets::text_width(ui_, label, fonts::sf(590, 12)) + 104;
    const ui::Rect bar{lanes_.min_x + 8, lanes_.min_y + RULER + 4, lanes_.min_x + 8 + width, lanes_.min_y + RULER + 34};
    const ui::Ui area = ui::begin_floating(ui_.gui(), "ed-compound-bar", bar);
    ui::fill_rect(area, bar, colors_.raised, 6);
    ui::fill_rect(area, {bar.min_x + 10, bar.min_y + 11, bar.min_x + 18, bar.min_y + 19}, colors_.accent, 2);
    widgets::text(area, widgets::LEFT_CENTER, label, fonts::sf(590, 12), colors_.ink_strong, bar.min_x + 26,
                  bar.center_y(), 0);
    node("ed-compound-bar-words", label, bar);
    const bool close = view::btn(area, ed_, {bar.max_x - 66, bar.min_y + 3, bar.max_x - 6, bar.min_y + 27}, "Close",
                                 std::nullopt, "ed-compound-close")
                           .clicked;
    ui::end_floating();
    // The click is acted on only after the floating area has ended, so begin and end stay paired
    // and the bar is drawn whole from the state it was measured with.
    if (close) (void)clip_tools::close_compound(session_, p_.view.open_compound);
}

}  // namespace kavro_editor::editor::timeline
