/*
 * Lets the user draw a freehand line on the picture and stores it as the path a title's text
 * follows. While `path_drawing` names a title, `layer` runs once a frame, gathers the pointer's
 * positions in `path_points`, and on release turns them into a title edit. Points are measured
 * from the picture's top left corner; `stroke_path` and `from_box` convert between that and the
 * title's own box. Between strokes the stored path is shown dashed.
 */
#include "kavro_editor/editor/text/path.h"

#include <cmath>

#include "kavro_core/edits/live_text.h"
#include "kavro_core/looks.h"
#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/editor/titles/path.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/widgets.h"
#include "kavro_text/model.h"

namespace kavro_editor::editor::text::path {
namespace {

namespace tp = titles::path;
using kavro_core::overlays::Overlay;

// A new point of a stroke is kept only this far (points) from the last one.
constexpr double STEP_PT = 2;

// Null when no overlay has the id, which ends the drawing in `layer`.
const Overlay* overlay_of(const Session& session, std::string_view id) {
    for (const Overlay& o : session.doc.overlays) {
        if (o.id == id) return &o;
    }
    return nullptr;
}

// The aspect is height over width, so 400 by 100 gives 0.25. A missing, zero or negative size
// falls back to 1, which keeps the division valid.
tp::BoxShape shape_of(const Overlay& layer) {
    const auto flip = kavro_core::looks::flip_of(layer.extra.get());
    const auto [w, h] = kavro_core::model::stored_size(layer.visual);
    const double aspect = w && h && *w > 0 && *h > 0 ? *h / *w : 1;
    return {flip.h, flip.v, aspect};
}

// Each segment starts its dashes afresh. With dashes of 6 and gaps of 4, a segment of 15 is drawn
// from 0 to 6 and from 10 to 15. Without dashes, one dash covers the whole segment.
void polyline(const ui::Ui& ui, const ui::Rect& picture, const std::vector<tp::Point>& points, float width,
              std::optional<std::pair<double, double>> dashes) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto [ax, ay] = points[i - 1];
        const auto [bx, by] = points[i];
        const double length = std::hypot(bx - ax, by - ay);
        // Skips repeated points, which would divide by zero below; written as a negation, the test
        // also catches NaN.
        if (!(length > 0) || !std::isfinite(length)) continue;
        const double dash = dashes ? dashes->first : length, gap = dashes ? dashes->second : 0;
        // The limit of 20000 bounds the number of lines drawn for a point far off the picture.
        for (double at = 0; at < length && at < 20000; at += dash + gap) {
            const double end = std::min(at + dash, length);
            ui::line(ui, picture.min_x + static_cast<float>(ax + (bx - ax) * at / length),
                     picture.min_y + static_cast<float>(ay + (by - ay) * at / length),
                     picture.min_x + static_cast<float>(ax + (bx - ax) * end / length),
                     picture.min_y + static_cast<float>(ay + (by - ay) * end / length), ui::WHITE, width);
        }
    }
}

// The title's stored path on the picture.
std::vector<tp::Point> stored_on_picture(const Overlay& layer, const tp::Corners& box, const tp::BoxShape& shape) {
    std::vector<tp::Point> out;
    const auto* recipe = kavro_core::edits::live_text::title_recipe(layer);
    const auto item = recipe != nullptr ? kavro_text::model::glyphworks_graphic_of(*recipe) : std::nullopt;
    if (!item || !item->typography.path) return out;
    for (const auto& q : *item->typography.path) out.push_back(tp::from_box(box, shape, q));
    return out;
}

}  // namespace

bool layer(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, Session& session, TextUi& t,
           const Shown& shown, bool escape) {
    if (!t.path_drawing) return false;
    // A copy, because `stop` clears the optional it comes from.
    const std::string id = *t.path_drawing;
    const auto stop = [&t] {
        t.path_drawing.reset();
        t.path_points.clear();
    };
    const Overlay* layer = overlay_of(session, id);
    if (shown.playing || session.editing.pick.overlay != id || escape || layer == nullptr) {
        stop();
        return false;
    }
    const double w = picture.width(), h = picture.height();
    const auto box = handles::active(session, shown.drawn, shown.frame, w, h);
    if (!box || !(box->target == details::Target{details::Layer{id}})) {
        stop();  // the title is not on the picture at the playhead
        return false;
    }
    const tp::Corners corners = handles::corners(*box, w, h);
    const tp::BoxShape shape = shape_of(*layer);
    const ui::Response r = widgets::hit(ui, picture, ui.id_of("ed-textpath"), "Draw the path", widgets::Sense::Click);
    if (const auto p = ui::pointer(); p && (r.drag_started || r.dragged)) {
        const tp::Point at{p->first - picture.min_x, p->second - picture.min_y};
        if (r.drag_started) t.path_points.clear();
        // The distance is taken from the last kept point, so a slow drag still adds up. From (10,
        // 10), a move to (11, 11) is about 1.4 and is dropped, while (12, 11) is about 2.2 and is
        // kept.
        if (t.path_points.empty() ||
            std::hypot(at.first - t.path_points.back().first, at.second - t.path_points.back().second) > STEP_PT) {
            t.path_points.push_back(at);
        }
    }
    // The second test finishes a stroke whose end was not reported as a stopped drag: points
    // remain but nothing is pressed.
    if (r.drag_stopped || (!r.pressed && !t.path_points.empty())) {
        // Emptying the points as they are taken means a stroke is stored once, and the dashed
        // stored path shows again.
        const auto stroke = std::exchange(t.path_points, {});
        // A stroke that yields no points changes nothing, so the earlier path stays.
        if (const auto points = tp::stroke_path(corners, shape, stroke)) {
            (void)titles::change_text(session, id, tp::path_patch(points));
        }
    }

    ui::push_clip(ui, picture);
    if (t.path_points.empty()) {
        polyline(ui, picture, stored_on_picture(*layer, corners, shape), 1.5f, std::pair{6.0, 4.0});
    } else {
        polyline(ui, picture, t.path_points, 2, std::nullopt);
    }
    const ui::Rect band{picture.center_x() - 230, picture.min_y + 5, picture.center_x() + 230, picture.min_y + 31};
    ui::fill_rect(ui, band, ui::Color{0, 0, 0, 180}, 13);
    view::text(ui, widgets::CENTER, HINT, 400, ui::WHITE, band.center_x(), band.center_y(), 11.5f);
    ui::pop_clip(ui);
    const ui::Rect done{picture.max_x - 70, picture.max_y - 40, picture.max_x - 10, picture.max_y - 12};
    if (view::btn(ui, ed, done, "Done", std::nullopt, "ed-textpath-done").clicked) stop();
    // Still true in the frame where "Done" is clicked; the next call returns false.
    return true;
}

}  // namespace kavro_editor::editor::text::path
