/*
 * Runs one pass of the timeline panel: it settles the geometry and zoom, assembles the scene,
 * handles input and then paints from the lanes outwards. A Frame lives for a single call, so
 * whatever must last, such as zoom, scroll and the hover time, is written through Parts into state
 * the caller keeps. The order in run matters, because later steps read the rectangles, scene,
 * layout and origin that earlier ones stored in the members.
 */
#include "editor/timeline/frame.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/timeline/rules.h"
#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/editor/timeline/hover_card.h"
#include "kavro_editor/editor/timeline/keyframes.h"
#include "kavro_editor/editor/timelines.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline {

namespace {

void auto_fit(const Parts& parts, double width) {
    View& v = parts.view;
    // The exact comparison below works because fitted_scale is a copy of the zoom the last fit
    // set; a zoom changed to another value no longer matches it and stops the refitting.
    const double d = parts.session.length();
    // Until the user zooms, the fit follows the content growing past the lanes and the lanes growing wider than
    // they were at the fit: one made in a narrow window (or while the window is the recording bar) would otherwise
    // stay once the window is wide again.
    const bool unzoomed = v.fitted_scale && d > 0 && parts.zoom == *v.fitted_scale;
    const bool due =
        parts.zoom <= 0 ||
        (unzoomed && (v.fitted_duration <= 0 || d * parts.zoom + 16 > 0.92 * width || width > v.fitted_width + 1));
    if (!due) {
        return;
    }
    parts.zoom = auto_fit_scale(d, width);
    v.fitted_scale = parts.zoom;
    v.fitted_duration = d;
    v.fitted_width = width;
}

}  // namespace

// A new Frame has no drawn_ yet, so this may be called only once a scene has been stored there.
const kavro_core::timeline::scene::Scene& Frame::scene() const { return drawn_->scene; }

// Keeps references to the ui, the tokens and the parts, which must outlive the Frame. Until run
// takes off the tabs row, r_ is the whole panel.
Frame::Frame(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, const Parts& parts)
    : ui_(ui),
      ed_(ed),
      p_(parts),
      session_(parts.session),
      colors_(paint::Colors::of(ed.night)),
      rect_(rect),
      r_(rect) {}

void timeline(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, const Parts& parts) {
    Frame f(ui, ed, rect, parts);
    f.run();
}

// Inverse of the lanes' horizontal mapping, where time 0 lies 16 points right of the origin. With
// the origin at 200 and zoom 50, x = 316 gives 2 seconds. The minimum scale guards the division;
// times before 0 become 0, but there is no upper limit, so callers clamp to the length themselves.
double Frame::time_at(float screen_x) const {
    return std::max((screen_x - origin_.first - 16) / std::max(p_.zoom, rules::MIN_SCALE), 0.0);
}

std::pair<double, double> Frame::content(float x, float y) const { return {x - origin_.first, y - origin_.second}; }

double Frame::fps() const { return session_.doc.frame_rate(); }

bool Frame::own() const { return kavro_core::model::is_own(session_.doc.project); }

bool Frame::lyric() const { return session_.doc.project.kind == kavro_core::model::Kind::Lyric; }

ui::Rect Frame::tracks() const { return {lanes_.min_x, lanes_.min_y + RULER, lanes_.max_x, lanes_.max_y}; }

void Frame::node(std::string_view key, std::string label, const ui::Rect& bounds, ui::a11y::Role role) const {
    ui::a11y::Node node;
    // The id must be made before the label is moved out below.
    node.id = ui_.id_of(key, label);
    node.role = role;
    node.label = std::move(label);
    node.bounds = bounds;
    ui_.gui().a11y().add(std::move(node));
}

// Takes the id and text as they were made before, which saves formatting and hashing them again
// for an unchanged scene.
void Frame::node(const View::Drawn::Label& label, const ui::Rect& bounds, ui::a11y::Role role) const {
    ui::a11y::Node node;
    node.id = label.id;
    node.role = role;
    node.label = label.text;
    node.bounds = bounds;
    ui_.gui().a11y().add(std::move(node));
}

void Frame::run() {
    // Comes first, so that a sound hover_preview asks for later in this frame is not ended by this
    // call.
    p_.services.end_scrub_sound();
    ui::fill_rect(ui_, rect_, colors_.panel, 8);
    r_ = timelines::row(ui_, ed_, rect_, session_, p_.timelines, p_.ps_draft);
    lanes_ = {r_.min_x + HEADS_WIDTH, r_.min_y + TOOLBAR_HEIGHT, r_.max_x - 4, r_.max_y - 4};
    width_ = std::max(static_cast<double>(lanes_.width()), 0.0);
    p_.view_width = width_;
    auto_fit(p_, width_);
    // Written as a negated test so that NaN is caught along with 0 and negative zooms.
    if (!(p_.zoom > 0) || !std::isfinite(p_.zoom)) {
        // Lanes too narrow to fit anything yet; the fit is tried again next frame.
        return;
    }
    toolbar();
    assemble();

    const ui::Response lanes = widgets::hit_below(ui_, lanes_, ui_.id_of("ed-lanes"), "Timeline");
    wheel(lanes);
    pointer(lanes);
    hover_card::show(ui_, ed_, p_, lanes_, layout_, origin_, sources_ ? &*sources_ : nullptr);

    // Read after the wheel and pointer steps, so that a scroll they made already counts, and
    // before paint_lanes passes the arguments on.
    args_.label_left = p_.scroll;
    // Keeps everything up to the matching pop off the ruler and the heads, which are drawn after
    // it.
    ui::push_clip(ui_, tracks());
    paint_lanes();
    effect_clips();
    cut_points();
    drop_landing();
    transition_handles();
    clip_labels();
    trim_label();
    ui::pop_clip(ui_);
    heads();
    keyframes::diamonds(ui_, ed_, tracks(), session_, p_.view.keys, p_.zoom, layout_, origin_);
    screen_tab::zoom_blocks(ui_, ed_, tracks(), session_, p_.view.zoom_blocks, p_.zoom, layout_, origin_,
                            p_.view.keys.blocking);
    if (p_.key_lanes) {
        keyframes::key_lanes(ui_, ed_, tracks(), session_, p_.view.keys, p_.zoom, layout_, origin_);
    }
    ruler();
    playhead();
    // Carries out what a head asked for only now, when the lanes, heads and ruler have been drawn.
    head_action();
    keyframes::ease_menu(ui_, ed_, session_, p_.view.keys);
    screen_tab::zoom_menu(ui_, ed_, session_, p_.view.zoom_blocks, p_.view.keys.blocking);
    compound_bar();
    p_.services.menus(ui_, ed_, ImGui::GetTime());
    tracks_view::toolbar_menus(ui_, ed_, session_, p_.view);
}

// Acts only while the preview axis is on. The hover time is cleared during a press, playback, a
// live drag or with a tool other than Select, and when the pointer is outside the tracks; the
// ruler does not count as tracks.
void Frame::hover_preview(const std::optional<std::pair<float, float>>& p, bool held) {
    View& view = p_.view;
    if (session_.editing.preview_axis) {
        const bool counts = p && p->first >= lanes_.min_x && p->first <= lanes_.max_x &&
                            p->second > lanes_.min_y + RULER && p->second <= lanes_.max_y;
        if (held || p_.playback.playing || session_.editing.tool != edit::Tool::Select || p_.live_drag || !counts) {
            view.hover_time.reset();
        } else {
            const double fps = this->fps();
            const double t = kavro_core::frame_grid::snap(std::clamp(time_at(p->first), 0.0, session_.length()), fps);
            // Snapping gives the same time for pointer positions in one frame, so a resting
            // pointer does not start the sound again on each repaint.
            if (!view.hover_time || *view.hover_time != t) {
                view.hover_time = t;
                if (session_.editing.axis_audio) {
                    p_.services.scrub_sound(t);  // a short burst of the sound at the hovered frame
                }
            }
        }
    }
}

void Frame::wheel(const ui::Response& lanes) {
    if (!lanes.hovered) {
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const double dx = io.MouseWheelH * 40;
    const double dy = io.MouseWheel * 40;
    const bool command = io.KeyCtrl;
    // The exponential makes opposite turns cancel out: one notch gives dy = 40 and a factor of
    // about 1.22, the notch back about 0.82.
    const double f = command ? (dy == 0 ? 1 : std::exp(dy / 200)) : 1;
    if (std::abs(f - 1) > 0.0001) {
        const auto p = ui::pointer();
        // The anchor is measured from the lanes' left edge; without a pointer the zoom is about
        // their middle.
        const double anchor = p ? p->first - lanes_.min_x : width_ / 2;
        zoom_about(p_, f, anchor);
    } else if (!command) {
        // Only the lower bound is kept here. With the command key held nothing scrolls, even when
        // the factor is too close to 1 to zoom.
        p_.scroll = std::max(p_.scroll - dx, 0.0);
        p_.view.scroll_y = std::max(p_.view.scroll_y - dy, 0.0);
    }
}

void Frame::paint_lanes() { paint::paint_scene(ui_, scene(), args_); }

}  // namespace kavro_editor::editor::timeline
