/*
 * Poses a layer for one frame from a clip's animation keys. The two animate functions read the
 * keys, work out where the item sits as fractions of the frame and go through pose_from to
 * apply_pose, which writes the affine map, blur and reveal. The layer is changed in place: opacity
 * is multiplied and the pose replaced, so a second call would fade the layer twice but keep only
 * the later map.
 */
#include "kavro_render/plan/pose.h"

#include "kavro_core/frame_grid.h"
#include "kavro_render/placement.h"
#include "kavro_render/plan/planner.h"

#include <cmath>
#include <numbers>

namespace kavro_render::plan {

namespace animation = kavro_core::animation;

namespace {

// The inverse of an affine map, or the identity when it has none.
Affine inverse(const Affine& m) {
    // A point maps to x' = a·x + c·y + e and y' = b·x + d·y + f, so (a, b) and (c, d) are columns.
    const auto& [a, b, c, d, e, f] = m;
    const double det = a * d - b * c;
    // The negated comparison also catches a NaN determinant. A pose scaled to 0 ends here too.
    if (!(std::abs(det) >= 1e-12)) return Affine{1, 0, 0, 1, 0, 0};
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return Affine{ia, ib, ic, id, -(ia * e + ic * f), -(ib * e + id * f)};
}

// A box placed in the frame, as fractions of the frame.
animation::PoseBox pose_box(const kavro_core::looks::Transform& t, placement::Point base, double W, double H) {
    const placement::FrameBox b = placement::frame_box(t, base, W, H);
    return {b.min.first / W, b.min.second / H, b.max.first / W, b.max.second / H};
}

void pose_from(Layer& layer, const std::optional<animation::ClipAnimation>& a, const animation::PoseBox& box,
               std::int64_t first, std::int64_t end, double frame, double rate,
               const std::optional<kavro_core::looks::Transform>& transform, double W, double H) {
    const auto p = animation::animation_pose(a, first, end, box, animation_ready, frame, rate);
    if (p) apply_pose(layer, *p, transform, W, H);
}

}  // namespace

void apply_pose(Layer& layer, const animation::ClipPose& pose,
                const std::optional<kavro_core::looks::Transform>& transform, double W, double H) {
    const auto [cx, cy] = layer.centre;
    const double th = pose.rotate * std::numbers::pi / 180;
    const double cs = std::cos(th), sn = std::sin(th);
    // The stretch along x and y comes first, then the turn; swapping them would skew a turned
    // layer whose sx and sy differ.
    const double a = pose.scale * pose.sx * cs, b = pose.scale * pose.sx * sn;
    const double c = -pose.scale * pose.sy * sn, d = pose.scale * pose.sy * cs;
    // The shift makes the map turn and scale about the layer's centre. With W 1920, centre x 960,
    // scale 2, no turn and dx 0.1 it is 960 + 192 - 1920 = -768, so the centre lands on 1920 - 768
    // = 1152, which is 960 + 192.
    const Affine m{a, b, c, d, cx + W * pose.dx - (a * cx + c * cy), cy + H * pose.dy - (b * cx + d * cy)};
    LayerPose out;
    out.m = m;
    out.blur = H * pose.blur;
    layer.opacity *= pose.alpha;
    if (pose.reveal && pose.reveal->second < 1) {
        RevealDraw r;
        r.from = pose.reveal->first;
        r.amount = pose.reveal->second;
        // This rectangle is already in frame pixels, so undoing the pose alone brings a pixel back
        // to it.
        if (transform) {
            const placement::FrameBox fb = placement::frame_box(*transform, placement::Point{W, H}, W, H);
            r.rect = {fb.min.first, fb.min.second, fb.max.first - fb.min.first, fb.max.second - fb.min.second};
            r.to_space = inverse(m);
        } else {
            // Frame pixels into the layer's own box: the pose's linear part after the layer's own turn and scale,
            // from the pose-mapped top-left corner of the box.
            const double lr = layer.rotation * std::numbers::pi / 180;
            const double lc = std::cos(lr), ls = std::sin(lr);
            const auto [lsx, lsy] = layer.scale;
            const double la = lc * lsx, lb = ls * lsx, lcc = -ls * lsy, ld = lc * lsy;
            const double hx = layer.box_w / 2, hy = layer.box_h / 2;
            // The box's top-left corner before the pose: the centre less the turned and scaled
            // half box. An unturned 200 by 100 box at scale 1 centred on (960, 540) gives (860,
            // 490).
            const double ox = cx - (la * hx + lcc * hy), oy = cy - (lb * hx + ld * hy);
            const Affine to_frame{a * la + c * lb,  b * la + d * lb,        a * lcc + c * ld,
                                  b * lcc + d * ld, a * ox + c * oy + m[4], b * ox + d * oy + m[5]};
            r.rect = {0, 0, layer.box_w, layer.box_h};
            r.to_space = inverse(to_frame);
        }
        out.reveal = r;
    }
    layer.pose = out;
}

bool animation_ready(std::string_view id) { return animation::builtin_entry(id) != nullptr || kept_anim(id); }

// A missing transform becomes the default one and is passed on as set, so a cut's reveal is
// measured in the frame.
void animate_cut(Layer& layer, const json::Kept& keys, const std::optional<kavro_core::looks::Transform>& transform,
                 std::int64_t first, std::int64_t end, double frame, double rate, double W, double H) {
    auto a = animation::clip_animation(keys);
    if (!a) return;
    const kavro_core::looks::Transform placed = transform.value_or(kavro_core::looks::Transform{});
    pose_from(layer, a, pose_box(placed, {W, H}, W, H), first, end, frame, rate, placed, W, H);
}

// Passing no transform to the pose makes an overlay's reveal follow its own box, turn and scale
// included. Start and end become frame indexes first, as the pose is asked for in frames.
void animate_overlay(Layer& layer, const json::Kept& keys, const std::optional<kavro_core::looks::Transform>& transform,
                     double start, double end, double frame, double rate, double W, double H) {
    auto a = animation::clip_animation(keys);
    if (!a) return;
    const animation::PoseBox box =
        pose_box(transform.value_or(kavro_core::looks::Transform{}), {layer.box_w, layer.box_h}, W, H);
    pose_from(layer, a, box, kavro_core::frame_grid::frame_index(start, rate),
              kavro_core::frame_grid::frame_index(end, rate), frame, rate, std::nullopt, W, H);
}

}  // namespace kavro_render::plan
