// The on-picture editors of the preview: layer handles and corner-pin editing, drawn over the painted picture.
#include "kavro_editor/editor/handles.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/handles/caption.h"
#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/handles/pin.h"
#include "kavro_editor/editor/masks/edit.h"
#include "kavro_editor/editor/masks/geometry.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/player.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/shapes/draw.h"
#include "kavro_editor/editor/stickers/ui.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/text/path.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/captions.h"
#include "kavro_text/captions/burn.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor {
namespace {

constexpr ui::Color OUTLINE_DARK{0, 0, 0, 140};
constexpr ui::Color SNAP_LINE = ui::Color::hex(0xFF3DF2);

ui::Rect grown(const ui::Rect& r, float by) { return {r.min_x - by, r.min_y - by, r.max_x + by, r.max_y + by}; }

// Rectangles that don't meet give a maximum below the minimum, so the result has a negative width
// or height; handles() tests for that before using it.
ui::Rect overlap(const ui::Rect& a, const ui::Rect& b) {
    return {std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y), std::min(a.max_x, b.max_x),
            std::min(a.max_y, b.max_y)};
}

// The pointer in picture points, when it is over the window.
std::optional<handles::Point> pointer_in(const ui::Rect& picture) {
    const auto p = ui::pointer();
    if (!p) {
        return std::nullopt;
    }
    // Not clamped to the picture: left of or above it the values are negative, which lets a drag
    // go on past the edge.
    return handles::Point{p->first - picture.min_x, p->second - picture.min_y};
}

// The corner radius is half the side of the square, which makes both the fill and the edge round.
void dot(const ui::Ui& ui, float x, float y, float radius, ui::Color fill, ui::Color edge, float edge_width) {
    const ui::Rect r{x - radius, y - radius, x + radius, y + radius};
    ui::fill_rect(ui, r, fill, radius);
    ui::stroke_rect(ui, r, edge, radius, edge_width);
}

void outline(const ui::Ui& ui, const ui::Rect& picture, const handles::Corners& c, ui::Color colour, float width) {
    for (std::size_t i = 0; i < c.size(); ++i) {
        const auto& a = c[i];
        // The remainder joins the last corner back to the first, closing the outline.
        const auto& b = c[(i + 1) % c.size()];
        ui::line(ui, picture.min_x + static_cast<float>(a.first), picture.min_y + static_cast<float>(a.second),
                 picture.min_x + static_cast<float>(b.first), picture.min_y + static_cast<float>(b.second), colour,
                 width);
    }
}

// A dashed segment from `a` to `b` (picture points): dashes of `dash` points with gaps of `gap`.
void dashed_segment(const ui::Ui& ui, const ui::Rect& picture, handles::Point a, handles::Point b, ui::Color colour,
                    float width, double dash, double gap) {
    const double length = std::hypot(b.first - a.first, b.second - a.second);
    // Written as a negated comparison so that NaN is caught along with zero; the division by the
    // length below needs a positive, finite value.
    if (!(length > 0) || !std::isfinite(length)) {
        return;
    }
    const double ux = (b.first - a.first) / length, uy = (b.second - a.second) / length;
    // A pointer dragged far away can make an edge very long; the dashes are bounded all the same.
    for (double at = 0; at < length && at < 20000; at += dash + gap) {
        // The last dash is cut at the end point. With a length of 15, dashes of 6 and gaps of 4,
        // the dashes run from 0 to 6 and from 10 to 15.
        const double end = std::min(at + dash, length);
        ui::line(ui, picture.min_x + static_cast<float>(a.first + ux * at),
                 picture.min_y + static_cast<float>(a.second + uy * at),
                 picture.min_x + static_cast<float>(a.first + ux * end),
                 picture.min_y + static_cast<float>(a.second + uy * end), colour, width);
    }
}

// A closed dashed outline, the dashes restarting at each corner.
void dashed(const ui::Ui& ui, const ui::Rect& picture, const handles::Corners& c, ui::Color colour, float width,
            double dash, double gap) {
    for (std::size_t i = 0; i < c.size(); ++i) {
        dashed_segment(ui, picture, c[i], c[(i + 1) % c.size()], colour, width, dash, gap);
    }
}

// The frame number that layer boxes are looked up at. It comes from the preview time, so the
// handles follow a hovered time too, unlike the caption box, which is looked up at the playhead.
std::int64_t shown_frame(const handles::Parts& parts) {
    return kavro_core::frame_grid::player_frame(parts.preview_time(), parts.session.doc.frame_rate(),
                                                parts.session.length());
}

// The key may arrive through ImGui or through the window's own list of pressed keys, and either is
// enough. Key repeat is off in the ImGui check, so holding the key down counts once there.
bool escape_pressed(const ui::Ui& ui) {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        return true;
    }
    const auto keys = ui.gui().window().pressed_keys();
    return std::find(keys.begin(), keys.end(), "Escape") != keys.end();
}

bool enter_pressed(const ui::Ui& ui) {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) {
        return true;
    }
    const auto keys = ui.gui().window().pressed_keys();
    return std::find(keys.begin(), keys.end(), "Enter") != keys.end();
}

// The box of the selection with its handles.
void paint_box(const ui::Ui& ui, const ui::Rect& picture, const handles::ActiveBox& box) {
    const float w = picture.width(), h = picture.height();
    const handles::Corners c = handles::corners(box, w, h);
    // The clip is 40 points larger than the picture, so handles of a box that touches or slightly
    // crosses the edge still show, while those of a far larger box don't spread over the panels
    // around it.
    ui::push_clip(ui, grown(picture, 40));
    outline(ui, picture, c, ui::WHITE, 1.5f);
    for (const auto& [x, y] : c) {
        dot(ui, picture.min_x + static_cast<float>(x), picture.min_y + static_cast<float>(y), 5.5f, ui::WHITE,
            OUTLINE_DARK, 1);
    }
    // The turn handle is worked out from the same corners as the outline, together with the
    // rotation, so it turns with the box.
    const auto [tx, ty] = handles::turn_handle(c, box.box.rotation);
    const float sx = picture.min_x + static_cast<float>(tx), sy = picture.min_y + static_cast<float>(ty);
    dot(ui, sx, sy, 6.5f, ui::WHITE, OUTLINE_DARK, 1);
    const ui::Rect ring{sx - 3.5f, sy - 3.5f, sx + 3.5f, sy + 3.5f};
    ui::stroke_rect(ui, ring, ui::Color{50, 50, 50, 255}, 3.5f, 1.3f);
    ui::pop_clip(ui);
    const ui::Rect turn{sx - 7.5f, sy - 7.5f, sx + 7.5f, sy + 7.5f};
    widgets::readable(ui, turn, "Turn");
}

// Draws the guides that the dragged box has snapped to, across the full picture. The values are in
// picture points. handles() empties both lists at the start of a frame and follow_box_gesture
// fills them again during a drag, so a line doesn't outlast its snap.
void paint_snaps(const ui::Ui& ui, const ui::Rect& picture, const handles::HandlesUi& h) {
    ui::push_clip(ui, picture);
    for (const double x : h.snap_x) {
        const float at = picture.min_x + static_cast<float>(x);
        ui::line(ui, at, picture.min_y, at, picture.max_y, SNAP_LINE, 1);
    }
    for (const double y : h.snap_y) {
        const float at = picture.min_y + static_cast<float>(y);
        ui::line(ui, picture.min_x, at, picture.max_x, at, SNAP_LINE, 1);
    }
    ui::pop_clip(ui);
}

// A press on the picture: the handle of the selection under it, else the layer under it becomes the selection and
// is moved. Starts the gesture when there is a box to change.
void start_gesture(const handles::Parts& parts, const ui::Rect& picture, handles::Point p, bool on_picture) {
    const double w = picture.width(), h = picture.height();
    const std::int64_t frame = shown_frame(parts);
    const auto& drawn = parts.player.drawn_sizes();
    auto box = handles::active(parts.session, drawn, frame, w, h);
    // The handles of the present selection are tried first, so they win over another layer lying
    // under the same point.
    std::optional<handles::Kind> kind = box ? handles::grab(*box, p, w, h) : std::nullopt;
    if (!kind) {
        // Zoomed in, the picture shows only a part of the frame: clicking there never changes the selection.
        if (!on_picture || parts.tools.player_zoom > 1) {
            return;
        }
        const auto pick = handles::under(parts.session, drawn, frame, p, w, h);
        if (!pick) {
            return;
        }
        // The pick has to be stored before active() is asked again below, because the box to drag
        // is that of the new selection and not of the one before the press.
        parts.session.editing.pick = *pick;
        kind = handles::Kind::Move;
        box = handles::active(parts.session, drawn, frame, w, h);
    }
    // A picked layer may still have no box here. The selection has then changed, but no gesture
    // begins.
    if (box) {
        // Keeps the box and the pointer position as they were at the press; drag_to works from
        // these on later frames.
        parts.handles.drag = handles::BoxDrag{box->box, box->target, box->base, p, false, *kind, box->offset};
    }
}

}  // namespace

namespace {

namespace cap = kavro_text::captions;

// The shown caption track's layout. It is made on a job from a copy of the document (a track of thousands of
// words takes longer than a frame to lay out); until the job is done the track's layout made before stays shown.
const cap::burn::PageLayout* shown_captions(const ui::Ui& ui, const handles::Parts& parts, std::size_t track) {
    handles::CaptionHandleUi& c = parts.handles.captions;
    // A layout of another track must not be shown for this one, so it is dropped at once. The edit
    // number is set to the largest value, which doesn't match the real edit count and so makes the
    // check further down start a new job.
    if (c.layout_track != track) {
        c.layout.reset();
        c.layout_edit = ~std::uint64_t{0};
        c.layout_track = track;
    }
    if (c.made) {
        auto got = c.made->try_receive();
        if (!got) {
            // The job is still running. The earlier layout is returned, or null when this track
            // has none yet, and no second job is started beside the first.
            return c.layout.get();
        }
        // A result begun for a track that is no longer shown is thrown away, and the check below
        // starts a job for the present one.
        if (c.making_track == track) {
            c.layout = std::move(*got);
            // Stamped with the edit count the job began at, not the present one. If the job began
            // at edit 7 and the document is now at 9, the layout is stored as 7, shown for the
            // time being, and the check below sees 7 against 9 and starts another job.
            c.layout_edit = c.making_edit;
        }
        c.making = {};
        c.made.reset();
    }
    if (c.layout_edit != parts.session.editing.edit_count) {
        // Each job gets a channel of its own. While it is set, made also marks that a job is under
        // way.
        c.made = std::make_shared<kavro_core::work::Channel<std::shared_ptr<const cap::burn::PageLayout>>>();
        c.making_edit = parts.session.editing.edit_count;
        c.making_track = track;
        c.making = kavro_core::work::start(
            c.made,
            [project = parts.session.doc.project, track] { return cap::burn::captions_of_track(project, track); },
            ui.gui().window().waker());
    }
    // The pointer is borrowed from the caption state, which owns the layout. Don't keep it beyond
    // the frame: a later call may replace the layout.
    return c.layout.get();
}

}  // namespace

namespace {

using Pointer = std::optional<std::pair<float, float>>;

// The box is found in the frame's own pixels, at the playhead itself (not the time a hover previews).
std::optional<handles::CaptionRect> caption_box_now(const cap::burn::PageLayout& layout, const handles::Parts& parts,
                                                    const ui::Rect& picture, std::uint32_t width,
                                                    std::uint32_t height) {
    // There is no box when the layout has no caption at the playhead. Otherwise the box is mapped
    // from frame pixels into the picture's rectangle in window coordinates, so it can be compared
    // with the raw pointer, unlike layer boxes, which are relative to the picture's corner.
    if (const auto b = layout.box_at(parts.session.playhead, width, height)) {
        return handles::caption_on_picture({b->left, b->top, b->right, b->bottom}, width, height,
                                           {picture.min_x, picture.min_y, picture.max_x, picture.max_y});
    }
    return std::nullopt;
}

// A press starts a gesture on the captions, or deselects them when it misses.
void press_captions(const handles::Parts& parts, std::size_t track, const std::optional<handles::CaptionRect>& box,
                    std::pair<float, float> pointer) {
    handles::CaptionHandleUi& c = parts.handles.captions;
    const handles::Point at{pointer.first, pointer.second};
    const auto kind = box ? handles::caption_grab(*box, c.selected, at) : std::nullopt;
    if (kind) {
        // One press both selects the captions and starts the gesture, so unselected captions can
        // be dragged straight away.
        c.selected = true;
        // The settings are read with all the track's words once, at the press.
        c.drag = handles::CaptionDrag{
            captions::settings_of(parts.session, track), at, {box->centre_x(), box->centre_y()}, *kind};
    } else {
        // A miss starts no caption gesture, so caption_handle returns false and the same press can
        // still reach the layer handles in follow_box_gesture.
        c.selected = false;
    }
}

// Each frame starts from the settings at the press, so the result depends on the press and the pointer.
void drag_captions(const handles::Parts& parts, std::size_t track, const ui::Rect& picture, bool upright,
                   std::pair<float, float> pointer) {
    const handles::CaptionDrag& d = *parts.handles.captions.drag;
    const auto world = kavro_text::live::world();
    // A move needs the live world for its caption library. Without the world the drag stays open
    // but changes nothing in this frame.
    if (d.kind == handles::CaptionGrab::Move && world) {
        // An empty library stands in when the world has none loaded.
        const cap::templates::CaptionLibrary none;
        const auto& library = world->captions ? *world->captions : none;
        // The offset is measured from the press and applied to the starting settings, so nothing
        // adds up from frame to frame. A press at x 100 with the pointer at 130 and then 150 gives
        // offsets of 30 and then 50, not 30 and another 50.
        const auto moved =
            cap::settings::drag_caption(d.start, library, upright, pointer.first - d.press.first,
                                        pointer.second - d.press.second, picture.width(), picture.height());
        // Each frame of the move passes the same key. The session's merge key is cleared when the
        // gesture ends, so the next drag doesn't carry on from this one.
        captions::change_settings(parts.session, track, moved, "Move captions", "caption-drag");
    } else if (d.kind == handles::CaptionGrab::Scale) {
        // The size follows the ratio of two distances from the box's centre at the press: grabbed
        // 50 points out and pulled to 75, the two values are 50 and 75. The centre is the stored
        // one, because the box itself changes while it is being scaled.
        const double from = std::hypot(d.press.first - d.centre.first, d.press.second - d.centre.second);
        const double to = std::hypot(pointer.first - d.centre.first, pointer.second - d.centre.second);
        captions::change_settings(parts.session, track, cap::settings::scale_caption(d.start, from, to), "Caption size",
                                  "caption-scale");
    }
}

// Selected captions show their box and corner dots; under the pointer, a dashed box.
void paint_caption_box(const ui::Ui& ui, const handles::Parts& parts, const handles::CaptionRect& box,
                       const Pointer& pointer) {
    // The box is already in window coordinates, so no picture offset is added here.
    const ui::Rect shown{static_cast<float>(box.left), static_cast<float>(box.top), static_cast<float>(box.right),
                         static_cast<float>(box.bottom)};
    widgets::readable(ui, shown, "Captions: drag to move, pull a corner to resize");
    // The margin of 12 leaves room for the corner dots, which reach 5.5 points beyond the box, and
    // for the dark outline around it.
    ui::push_clip(ui, grown(shown, 12));
    if (parts.handles.captions.selected) {
        ui::stroke_rect(ui, grown(shown, 1), ui::Color{0, 0, 0, 115}, 4, 1);
        ui::stroke_rect(ui, shown, ui::WHITE, 4, 1.5f);
        for (const auto& [x, y] : {std::pair{shown.min_x, shown.min_y}, std::pair{shown.max_x, shown.min_y},
                                   std::pair{shown.max_x, shown.max_y}, std::pair{shown.min_x, shown.max_y}}) {
            dot(ui, x, y, 5.5f, ui::WHITE, OUTLINE_DARK, 1);
        }
    } else if (pointer && shown.contains(pointer->first, pointer->second) && !parts.handles.drag) {
        const double bw = shown.width(), bh = shown.height();
        // dashed() adds the top-left of the rectangle it is given, so the caption box is passed in
        // place of the picture and the corners start at 0, 0.
        dashed(ui, shown, handles::Corners{{{0, 0}, {bw, 0}, {bw, bh}, {0, bh}}}, ui::Color{255, 255, 255, 140}, 1.5f,
               5, 4);
    }
    ui::pop_clip(ui);
}

}  // namespace

// Runs caption editing for one frame, in the order press, drag, release, paint. Returns true while
// a caption gesture holds the pointer, which keeps the layer handles from acting on the same drag.
// Merely having the captions selected returns false.
bool handles::caption_handle(const ui::Ui& ui, const ui::Rect& picture, const handles::Parts& parts,
                             const ui::Response& r) {
    CaptionHandleUi& c = parts.handles.captions;
    const std::size_t track = parts.caption_track;
    // Another track shown while a gesture runs ends the gesture: it holds the settings of the track it began on,
    // which must not be written into this one.
    if (c.drag && c.layout_track != track) {
        parts.session.editing.merge_key.reset();
        c.idle();
    }
    const bool on = kavro_text::captions::captions_on(cap::track_shell(parts.session.doc.project, track));
    const bool hidden = parts.session.editing.hidden.contains(
        kavro_core::timeline::scene::TrackId{kavro_core::timeline::scene::TrackId::Kind::Captions});
    const cap::burn::PageLayout* layout = on && !hidden ? shown_captions(ui, parts, track) : nullptr;
    // Reached when captions are off, when they are hidden, and while the first layout of a track
    // is still being made. A gesture can't go on without a box, so it is ended here and its merge
    // key cleared.
    if (layout == nullptr) {
        if (c.drag) {
            parts.session.editing.merge_key.reset();
        }
        c.idle();
        return false;
    }
    const auto [fw, fh] = player_tools::frame_px(parts.session);
    const auto width = static_cast<std::uint32_t>(std::lround(fw));
    const auto height = static_cast<std::uint32_t>(std::lround(fh));
    // Found before this frame's drag is applied. The layout comes from a background job, so the
    // box follows the pointer with a short delay.
    const std::optional<CaptionRect> box = caption_box_now(*layout, parts, picture, width, height);
    const auto pointer = ui::pointer();
    // Needs a new press that lands on the handles' area, and no layer gesture already under way.
    if (!c.drag && !parts.handles.drag && r.pressed && ui::pointer_pressed() && pointer) {
        press_captions(parts, track, box, *pointer);
    }
    if (c.drag && r.dragged && pointer) {
        drag_captions(parts, track, picture, height <= width, *pointer);
    }
    // Read before the release below clears the drag. The frame of the release thus still returns
    // true, and the layer handles don't take it for themselves.
    const bool running = c.drag.has_value();
    // The second test also ends a press that never turned into a drag, such as a plain click on
    // the captions.
    if (c.drag && (r.drag_stopped || !r.pressed)) {
        c.drag.reset();
        parts.session.editing.merge_key.reset();
    }
    if (box) {
        paint_caption_box(ui, parts, *box, pointer);
    }
    return running;
}

namespace {

// While playing, and on a lyric video, no editor of the picture is open.
void close_picture_editors(const handles::Parts& parts) {
    // A layer gesture cut short by playback goes through end_gesture, the same ending as a normal
    // release.
    if (parts.handles.drag) {
        handles::end_gesture(parts.session, parts.handles);
    }
    parts.pin.pin_editing.reset();
    parts.pin.pin_drag.reset();
    parts.mask.end();
    parts.draw.reset();
}

// The editors drawn over the layer handles, in turn: the first that is on takes the picture.
bool another_editor_takes(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const handles::Parts& parts,
                          const ui::Response& r) {
    // The order is the priority, and the tests stop at the first that returns true: while a mask
    // layer holds the picture, the pin layer isn't even called in that frame. Captions come last,
    // after the other editors but ahead of the layer handles.
    if (mask_edit::layer(ui, ed, picture, parts) || pin_edit::layer(ui, ed, picture, parts) ||
        parts.pipette(ui, ed, picture)) {
        return true;
    }
    if (shapes::draw::layer(ui, ed, picture, parts.session, parts.draw, parts.playback.playing,
                            {escape_pressed(ui), enter_pressed(ui)})) {
        return true;
    }
    if (text::path::layer(ui, ed, picture, parts.session, parts.text,
                          {parts.player.drawn_sizes(), shown_frame(parts), parts.playback.playing},
                          escape_pressed(ui))) {
        return true;
    }
    return handles::caption_handle(ui, picture, parts, r);
}

// A press on the handles' area starts a gesture; a drag moves the box, snapping to the guides; a release ends it.
void follow_box_gesture(const ui::Rect& picture, const ui::Rect& area, const handles::Parts& parts,
                        const ui::Response& r) {
    handles::HandlesUi& h = parts.handles;
    const double w = picture.width(), hh = picture.height();
    const auto p = pointer_in(picture);
    // Press, move and release are handled in this order within one frame, so a box picked by a
    // press can move at once and the last move is written before the gesture ends.
    if (!h.drag && r.pressed && ui::pointer_pressed() && p) {
        const auto screen = ui::pointer();
        // Tested in window coordinates against the area, which is larger than the picture. A press
        // in the band around the picture can grab a handle there but, as start_gesture is told it
        // is off the picture, can't choose a layer.
        if (area.contains(screen->first, screen->second)) {
            start_gesture(parts, picture, *p, picture.contains(screen->first, screen->second));
        }
    }
    if (h.drag && r.dragged && p) {
        const auto [x_guides, y_guides] = player_tools::ruler_lines(parts.tools, w, hh);
        const handles::Dragged d = handles::drag_to(*h.drag, *p, w, hh, x_guides, y_guides);
        // A pointer that rests, or a snap that holds the box in place, writes no edit to the
        // document.
        if (!handles::unchanged(*h.drag, d.box)) {
            handles::write(parts.session, *h.drag, d.box);
        }
        // Stored even when the box wasn't written, so the guide stays visible while the box rests
        // on it.
        h.snap_x = d.x_lines;
        h.snap_y = d.y_lines;
    }
    // A press released without movement never reports a drag's end, so the plain loss of the press
    // ends the gesture too.
    if (h.drag && (r.drag_stopped || !r.pressed)) {
        handles::end_gesture(parts.session, h);
    }
}

}  // namespace

// Runs the editors on the picture for one frame. Playback and lyric projects close them; otherwise
// another editor may take the picture, and failing that the layer handles do. The gesture is
// followed before the painting, so the box is drawn where this frame's drag put it.
void handles::handles(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const ui::Rect& bounds,
                      const handles::Parts& parts) {
    // The picture's place, for outside tools that point at things on it.
    widgets::readable(ui, picture, "Preview picture");
    HandlesUi& h = parts.handles;
    // Cleared ahead of the early returns, so that old snap lines don't come back after playback or
    // after another editor has had the picture.
    h.snap_x.clear();
    h.snap_y.clear();
    if (parts.playback.playing || parts.session.doc.project.kind == kavro_core::model::Kind::Lyric) {
        close_picture_editors(parts);
        return;
    }
    // The area reaches REACH_PT beyond the picture so that handles on or past its edge can be
    // grabbed, but it stops at the bounds given by the caller.
    const ui::Rect area = overlap(grown(picture, static_cast<float>(REACH_PT)), bounds);
    if (area.width() <= 0 || area.height() <= 0) {
        return;
    }
    // Controls drawn later over the band around the picture (the transport row) take the pointer from it.
    const ui::Response r = widgets::hit_below(ui, area, ui.id_of("ed-player-handles"), "Preview");
    if (another_editor_takes(ui, ed, picture, parts, r)) {
        return;
    }
    follow_box_gesture(picture, area, parts, r);
    const double w = picture.width(), hh = picture.height();
    // Looked up again after the gesture, since a press may have changed the selection and a drag
    // the box.
    if (const auto box = active(parts.session, parts.player.drawn_sizes(), shown_frame(parts), w, hh)) {
        paint_box(ui, picture, *box);
    }
    paint_snaps(ui, picture, h);
}

// Runs corner-pin editing for one frame. A return of true keeps the other editors and the layer
// handles off the picture, and false means that the mode is off or has just ended.
bool pin_edit::layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const handles::Parts& parts) {
    PinEditUi& pin = parts.pin;
    if (!pin.pin_editing) {
        return false;
    }
    // Playback, a change of selection and Escape all end the mode, along with any drag in it.
    if (parts.playback.playing || !still_picked(parts.session, *pin.pin_editing) || escape_pressed(ui)) {
        pin.pin_editing.reset();
        pin.pin_drag.reset();
        return false;
    }
    const details::Target target = *pin.pin_editing;
    const double w = picture.width(), h = picture.height();
    const auto box = handles::active(parts.session, parts.player.drawn_sizes(), shown_frame(parts), w, h);
    // The layer can still be picked while it has no box at the shown frame, or while the active
    // box belongs to another target.
    if (!box || !(box->target == target)) {
        return true;  // not on the picture now: the mode holds the picture and shows nothing
    }
    const Placed where = placed(*box, w, h);
    const ui::Response r = widgets::hit(ui, picture, ui.id_of("ed-pin-edit"), "Corner pin", widgets::Sense::Click);
    const auto q = pointer_in(picture);
    if (ui::pointer_pressed() && q && r.hovered) {
        // nearest may find no corner for the pointer, and the press then starts no drag.
        if (const auto corner = nearest(pin_corners(where, pin_now(parts.session, target)), *q)) {
            grab(pin, pin_now(parts.session, target), *corner);
        }
    } else if (r.pressed && pin.pin_drag && q) {
        // Worked out from the pin at the press and the present pointer, so small errors don't
        // build up over a long drag.
        const CornerPin next = dragged(pin.pin_drag->start, pin.pin_drag->corner, *q, where);
        // An unchanged pin is not written, so holding the pointer still makes no edits.
        if (!(next == pin_now(parts.session, target))) {
            write(parts.session, target, next, pin.pin_drag->key);
        }
    }
    if (!r.pressed) {
        pin.pin_drag.reset();
    }

    // The pin is read from the session again after the write, so the outline and dots show this
    // frame's change rather than lagging behind the pointer.
    const Corners c = pin_corners(where, pin_now(parts.session, target));
    ui::push_clip(ui, picture);
    dashed(ui, picture, c, ui::WHITE, 1.5f, 6, 4);
    for (const auto& [x, y] : c) {
        dot(ui, picture.min_x + static_cast<float>(x), picture.min_y + static_cast<float>(y), 6.5f, ed.accent,
            ui::WHITE, 1.5f);
    }
    constexpr std::string_view HINT = "Drag a corner to pin it — Esc when done";
    const float text_w = std::min(widgets::text_width(ui, HINT, fonts::sf(400, 11.5f)), 400.0f);
    // The band leaves 10 points on either side of the text. A text 200 points wide gives a band
    // 220 wide and 21.5 high, starting 10 below the top of the picture.
    const ui::Rect band{picture.center_x() - text_w / 2 - 10, picture.min_y + 10, picture.center_x() + text_w / 2 + 10,
                        picture.min_y + 10 + 11.5f + 10};
    ui::fill_rect(ui, band, ui::Color{0, 0, 0, 180}, 10);
    view::text(ui, widgets::CENTER, HINT, 400, ui::WHITE, band.center_x(), band.center_y(), 11.5f);
    ui::pop_clip(ui);
    return true;
}

namespace {

constexpr ui::Color HANDLE_LINE{180, 180, 180, 180};
constexpr ui::Color ERASING{255, 120, 120, 255};

// A dashed polyline on the picture (points relative to its top-left corner).
void dashed_line(const ui::Ui& ui, const ui::Rect& picture, const std::vector<handles::Point>& pts) {
    // Comparing i + 1 with the size keeps an empty list from wrapping below zero; a single point
    // draws nothing either. The line is not closed here, so a closed shape has to repeat its first
    // point.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        dashed_segment(ui, picture, pts[i], pts[i + 1], ui::WHITE, 1.5f, 6, 4);
    }
}

// The erase flag matters to the brush alone. Shapes other than pen and brush share the last hint.
std::string_view mask_hint(const kavro_core::looks::Mask& m, bool erase) {
    if (m.shape == "pen") return "Click to add points, drag to curve, drag a point to move it — Esc when done";
    if (m.shape == "brush") {
        return erase ? "Paint where the clip is hidden — Esc when done" : "Paint where the clip shows — Esc when done";
    }
    return "Drag to move the mask, its handles to size, turn or soften it — Esc when done";
}

void hint_box(const ui::Ui& ui, const ui::Rect& picture, std::string_view words) {
    // The text width is limited by the picture, between 80 and 600 points: a picture 400 wide
    // allows 368, one 60 wide still gets 80, and one 1000 wide gets 600.
    const float wrap = std::clamp(picture.width() - 32, 80.0f, 600.0f);
    const float text_w = std::min(widgets::text_width(ui, words, fonts::sf(400, 11.5f)), wrap);
    const ui::Rect band{picture.center_x() - text_w / 2 - 10, picture.min_y + 10, picture.center_x() + text_w / 2 + 10,
                        picture.min_y + 10 + 11.5f + 10};
    ui::fill_rect(ui, band, ui::Color{0, 0, 0, 180}, 10);
    view::text(ui, widgets::CENTER, words, 400, ui::WHITE, band.center_x(), band.center_y(), 11.5f);
}

// The pen path: straight segments, or curves where a point has a handle towards its neighbour; then each point's
// handles and the point itself.
void paint_pen(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const kavro_core::looks::Mask& m,
               const mask_geometry::LayerPlace& place) {
    const auto [W, H] = place.layer_size;
    // Pen points are stored as fractions of the layer. On a layer of 200 by 100, the point 0.5,
    // 0.5 becomes 100, 50, then goes through the layer's placement on the picture and is shifted
    // to window coordinates.
    const auto on = [&](double u, double v) {
        const auto p = mask_geometry::layer_to_frame(place, {u * W, v * H}, W, H);
        return std::pair{picture.min_x + static_cast<float>(p.first), picture.min_y + static_cast<float>(p.second)};
    };
    const std::size_t n = m.pen.size();
    // Three or more points make a closed path, with as many segments as points: with four, the
    // last segment runs from point 3 back to point 0. Two points make one open segment, and fewer
    // make none.
    const std::size_t segments = n > 2 ? n : (n == 2 ? 1 : 0);
    for (std::size_t i = 0; i < segments; ++i) {
        const auto& a = m.pen[i];
        const auto& b = m.pen[(i + 1) % n];
        // The segment leaves a by its outgoing handle and reaches b by its incoming one. With
        // neither, it is straight and needs no subdivision.
        if (!a.o && !b.i) {
            const auto [x0, y0] = on(a.x, a.y);
            const auto [x1, y1] = on(b.x, b.y);
            ui::line(ui, x0, y0, x1, y1, ui::WHITE, 1.5f);
            continue;
        }
        const std::pair<double, double> p0{a.x, a.y}, p3{b.x, b.y};
        // Handles are stored as offsets from their own point. A missing one puts the control point
        // on the end point itself, so a curve can be bent at one end alone.
        const std::pair<double, double> p1 = a.o ? std::pair{a.x + a.o->first, a.y + a.o->second} : p0;
        const std::pair<double, double> p2 = b.i ? std::pair{b.x + b.i->first, b.y + b.i->second} : p3;
        auto prev = on(p0.first, p0.second);
        constexpr int STEPS = 24;
        // Draws the cubic Bézier as 24 short lines. The four weights add up to 1; halfway, at t =
        // 0.5, they are 1/8, 3/8, 3/8 and 1/8. The curve is worked out in layer fractions and then
        // mapped, so it follows the layer's placement like the points do.
        for (int k = 1; k <= STEPS; ++k) {
            const double t = static_cast<double>(k) / STEPS, s = 1 - t;
            const double x =
                s * s * s * p0.first + 3 * s * s * t * p1.first + 3 * s * t * t * p2.first + t * t * t * p3.first;
            const double y =
                s * s * s * p0.second + 3 * s * s * t * p1.second + 3 * s * t * t * p2.second + t * t * t * p3.second;
            const auto next = on(x, y);
            ui::line(ui, prev.first, prev.second, next.first, next.second, ui::WHITE, 1.5f);
            prev = next;
        }
    }
    // A second pass, so that the points and their handles lie on top of the path. The first point
    // is drawn slightly larger, which marks where the path begins.
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = m.pen[i];
        const auto [px, py] = on(p.x, p.y);
        for (const auto& h : {p.i, p.o}) {
            if (!h) {
                continue;
            }
            const auto [hx, hy] = on(p.x + h->first, p.y + h->second);
            ui::line(ui, px, py, hx, hy, HANDLE_LINE, 1);
            dot(ui, hx, hy, 3, ui::WHITE, ui::WHITE, 0);
        }
        dot(ui, px, py, i == 0 ? 6.0f : 5.0f, ed.accent, ui::WHITE, 1.5f);
    }
}

// The brush's ring under the pointer, as large as the stroke it would paint.
void paint_brush_ring(const ui::Ui& ui, const ui::Rect& picture, const mask_edit::MaskEditUi& edit,
                      const mask_geometry::LayerPlace& where, handles::Point q) {
    const auto [W, H] = where.layer_size;
    const double s = mask_edit::stroke_size(edit.brush_size);
    // The stroke is a share of the layer's shorter side, at most half of it and at least 1 unit
    // wide; half of that is the radius, scaled by shown width over layer width. A size of 0.1 on a
    // 1920 by 1080 layer shown 960 wide gives 108, then 54, then 27 points. The inner maximum
    // keeps a zero width from dividing by zero.
    const double radius = std::max(std::min(s, 0.5) * std::min(W, H), 1.0) * 0.5 * where.size.first / std::max(W, 1.0);
    const float cx = picture.min_x + static_cast<float>(q.first);
    const float cy = picture.min_y + static_cast<float>(q.second);
    const auto rad = static_cast<float>(radius);
    ui::stroke_rect(ui, {cx - rad, cy - rad, cx + rad, cy + rad}, edit.erase ? ERASING : ui::WHITE, rad, 1.5f);
}

// A shape mask's dashed outline and its size, rotation and feather handles.
void paint_mask_shape(const ui::Ui& ui, const ui::Rect& picture, const kavro_core::looks::Mask& now,
                      const mask_geometry::LayerPlace& where) {
    const auto [W, H] = where.layer_size;
    const auto on = [&](handles::Point p) { return mask_geometry::layer_to_frame(where, p, W, H); };
    // An outline may consist of several polylines. Their points are mapped to the picture one by
    // one, so the dashes keep their length whatever the layer's scale.
    for (const auto& poly : mask_geometry::mask_outline(now, W, H)) {
        std::vector<handles::Point> pts;
        pts.reserve(poly.size());
        for (const auto& p : poly) {
            pts.push_back(on(p));
        }
        dashed_line(ui, picture, pts);
    }
    const auto hs = mask_geometry::mask_handles(now, W, H);
    const auto handle = [&](handles::Point p, float radius, std::string_view label) {
        const auto [x, y] = on(p);
        const float sx = picture.min_x + static_cast<float>(x), sy = picture.min_y + static_cast<float>(y);
        dot(ui, sx, sy, radius, ui::WHITE, OUTLINE_DARK, 1);
        widgets::readable(ui, {sx - radius, sy - radius, sx + radius, sy + radius}, label);
    };
    // Some masks have no size handle; the rotation and feather handles are drawn regardless.
    if (hs.size) {
        handle(*hs.size, 5, "Mask size");
    }
    handle(hs.rotate, 6, "Mask rotation");
    handle(hs.feather, 5, "Mask feather");
}

}  // namespace

// Runs mask editing for one frame: it checks that the mode may go on, applies a press or drag,
// then paints the mask as it now stands. True keeps the layers behind it off the picture.
bool mask_edit::layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, const handles::Parts& parts) {
    MaskEditUi& edit = parts.mask;
    if (!edit.target) {
        return false;
    }
    if (parts.playback.playing || escape_pressed(ui) || !pin_edit::still_picked(parts.session, *edit.target)) {
        edit.end();
        return false;
    }
    const details::Target target = *edit.target;
    // The target is still picked but has no mask to show, for instance after its removal, so
    // editing ends.
    const auto shown = shown_mask(parts.session, target);
    if (!shown) {
        edit.end();
        return false;
    }
    const double w = picture.width(), h = picture.height();
    const auto box = handles::active(parts.session, parts.player.drawn_sizes(), shown_frame(parts), w, h);
    const auto where = place(parts.session, target, box, w, h);
    if (!where) {
        return false;  // not on the picture now: editing stays on and the player's handles show
    }
    const ui::Response r = widgets::hit(ui, picture, ui.id_of("ed-mask-edit"), "Mask editing", widgets::Sense::Click);
    const ImGuiIO& io = ImGui::GetIO();
    const auto q = pointer_in(picture);
    if (ui::pointer_pressed() && q && r.hovered) {
        // Alt is read at the press and Shift on each frame of the drag, so Shift can be pressed or
        // let go midway.
        press(parts.session, edit, *shown, *where, *q, io.KeyAlt);
    } else if (r.pressed && edit.drag && q) {
        drag_to(parts.session, edit, *where, *q, io.KeyShift);
    }
    if (!r.pressed) {
        edit.drag.reset();
    }

    // The press or drag above may have changed the mask, so it is read again before painting. If
    // there is none any more, the one from the start of the frame is painted.
    const auto now = shown_mask(parts.session, target).value_or(*shown);
    ui::push_clip(ui, picture);
    if (now.shape == "brush") {
        // The ring shows the stroke at the pointer, so it is drawn while the pointer is over the
        // picture and left out otherwise.
        if (q && r.hovered) {
            paint_brush_ring(ui, picture, edit, *where, *q);
        }
    } else if (now.shape == "pen") {
        paint_pen(ui, ed, picture, now, *where);
    } else {
        paint_mask_shape(ui, picture, now, *where);
    }
    // Painted last, so the mask's lines and handles don't cover the words.
    hint_box(ui, picture, mask_hint(now, edit.erase));
    ui::pop_clip(ui);
    return true;
}

}  // namespace kavro_editor::editor
