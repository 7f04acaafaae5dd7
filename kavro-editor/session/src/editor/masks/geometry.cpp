// Mask handles, outlines and drags in the layer's own box.
#include "kavro_editor/editor/masks/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kavro_core/look_num.h"
#include "kavro_core/looks.h"
#include "kavro_render/bitmap.h"

namespace kavro_editor::editor::mask_geometry {
namespace {

namespace looks = kavro_core::looks;

// Converts points between the frame, the layer's box and the mask's own axes, and from these works
// out a mask's handles, its outline and the values a drag gives it. A mask's x and y are offsets
// from the layer's centre in shares of W and H, while its size is measured on the shorter side,
// except for text. The function at takes a point from mask axes to the layer and local takes it
// back; layer_to_frame and frame_to_layer are the same kind of pair one level up. No state is kept
// between calls.
constexpr double RAD = std::numbers::pi / 180;

bool proportional_only(const Mask& m) { return m.shape == "star" || m.shape == "text" || m.shape == "heart"; }

// The pointer in the mask's own axes: R(-θ)(p - C).
Point local(const Mask& mask, Point p, double W, double H) {
    const double cx = W * (0.5 + mask.x), cy = H * (0.5 + mask.y);
    const double c = std::cos(mask.rotation * RAD), s = std::sin(mask.rotation * RAD);
    const double dx = p.first - cx, dy = p.second - cy;
    return {dx * c + dy * s, dy * c - dx * s};
}

// Full feather reaches a quarter of the shorter side: feather 50 on a 1920 by 1080 layer gives
// 135.
double feather_offset(const Mask& mask, double W, double H) { return std::min(W, H) * (mask.feather / 100) * 0.25; }

std::vector<Point> closed(std::vector<Point> pts) {
    if (!pts.empty()) pts.push_back(pts.front());
    return pts;
}

}  // namespace

// Both sides use the shorter side of the layer, so equal w and h stay square on a wide layer. At
// 1920 by 1080, w 0.5 gives a half width of 270.
Point half_size(const Mask& mask, double W, double H) {
    if (mask.shape == "text") {
        const auto [tw, th] = kavro_render::bitmap::text_mask_size(mask, W, H);
        return {tw / 2, th / 2};
    }
    const double m = std::min(W, H);
    return {mask.w * m / 2, mask.h * m / 2};
}

Point at(const Mask& mask, Point uv, double W, double H) {
    const double c = std::cos(mask.rotation * RAD), s = std::sin(mask.rotation * RAD);
    const auto [u, v] = uv;
    return {W * (0.5 + mask.x) + u * c - v * s, H * (0.5 + mask.y) + u * s + v * c};
}

MaskHandles mask_handles(const Mask& mask, double W, double H) {
    auto [hw, hh] = half_size(mask, W, H);
    const bool line = mask.shape == "line";
    // A line has no height, so its handles are measured from the line itself.
    if (line) hh = 0;
    MaskHandles out;
    // A band runs across the layer and only its height can change, so its size handle sits in the
    // middle of its edge.
    if (!line) out.size = at(mask, {mask.shape == "band" ? 0 : hw, hh}, W, H);
    out.rotate = at(mask, {0, -(hh + ROTATE_ARM)}, W, H);
    out.feather = at(mask, {0, hh + FEATHER_ARM + feather_offset(mask, W, H)}, W, H);
    return out;
}

std::vector<std::vector<Point>> mask_outline(const Mask& mask, double W, double H) {
    const auto [hw, hh] = half_size(mask, W, H);
    // Twice the diagonal to each side takes a line centred in the layer past its edges at any
    // angle.
    const double L = 2 * std::hypot(W, H);
    const auto put = [&](double u, double v) { return at(mask, {u, v}, W, H); };
    const std::string& s = mask.shape;
    if (s == "brush" || s == "pen") return {};
    if (s == "line") return {{put(-L, 0), put(L, 0)}};
    if (s == "band") return {{put(-L, -hh), put(L, -hh)}, {put(-L, hh), put(L, hh)}};
    std::vector<Point> pts;
    if (s == "circle") {
        for (int i = 0; i < 72; ++i) {
            const double t = 2 * std::numbers::pi * i / 72;
            pts.push_back(put(hw * std::cos(t), hh * std::sin(t)));
        }
    } else if (s == "rect") {
        // The radius is a percentage of the shorter half side, so 100 rounds that side off
        // completely.
        const double r = std::min(hw, hh) * mask.radius / 100;
        // Starts at the top right and must keep this order: corner 0 sweeps from -90 to 0 degrees,
        // corner 1 goes on from 0, and the arcs join into one path.
        const std::array<Point, 4> centres = {
            {{hw - r, -hh + r}, {hw - r, hh - r}, {-hw + r, hh - r}, {-hw + r, -hh + r}}};
        for (int corner = 0; corner < 4; ++corner) {
            for (int i = 0; i < 9; ++i) {
                const double a = (-90 + 90 * corner + 11.25 * i) * RAD;
                pts.push_back(put(centres[corner].first + r * std::cos(a), centres[corner].second + r * std::sin(a)));
            }
        }
    } else if (s == "text") {
        pts = {put(-hw, -hh), put(hw, -hh), put(hw, hh), put(-hw, hh)};
    } else {
        // Any shape name not handled above is drawn as the star.
        for (const auto& [px, py] : s == "heart" ? looks::HEART() : looks::STAR()) pts.push_back(put(px * hw, py * hh));
    }
    return {closed(std::move(pts))};
}

// Expects the mask as it was at the press and returns only the values this kind of drag changes,
// each passed through clamp_value.
std::vector<std::pair<std::string, double>> mask_drag(DragKind kind, const Mask& mask, bool shift, Point start,
                                                      Point current, double W, double H) {
    const double m = std::min(W, H);
    std::vector<std::pair<std::string, double>> out;
    const auto put = [&](const char* key, double v) { out.emplace_back(key, looks::clamp_value(key, v)); };
    switch (kind) {
        case DragKind::Move:
            put("x", mask.x + (current.first - start.first) / W);
            put("y", mask.y + (current.second - start.second) / H);
            return out;
        case DragKind::Size: {
            const auto [lx, ly] = local(mask, current, W, H);
            if (mask.shape == "band") {
                // Doubled because the mask grows to both sides of its centre: 270 away with a
                // shorter side of 1080 gives 0.5.
                put("h", std::abs(ly) * 2 / m);
            } else if (!shift && !proportional_only(mask)) {
                put("w", std::abs(lx) * 2 / m);
                put("h", std::abs(ly) * 2 / m);
            } else {
                const auto [sx, sy] = local(mask, start, W, H);
                // Scales by how far the pointer is from the centre now against the press: from 100
                // to 150 turns w 0.4 into 0.6. The floor avoids dividing by zero for a press on
                // the centre.
                const double k = std::hypot(lx, ly) / std::max(std::hypot(sx, sy), 0.000001);
                put("w", k * mask.w);
                if (!proportional_only(mask)) put("h", k * mask.h);
            }
            return out;
        }
        case DragKind::Rotate: {
            const double cx = W * (0.5 + mask.x), cy = H * (0.5 + mask.y);
            // The rotate handle stands above the centre, where atan2 gives -90, so adding 90 makes
            // that rotation 0.
            double angle = std::atan2(current.second - cy, current.first - cx) / RAD + 90;
            // Shift snaps to steps of 15 degrees: 50 becomes 45.
            if (shift) angle = kavro_core::look_num::round_away(angle / 15, 1) * 15;
            put("rotation", angle);
            return out;
        }
        default: {
            const double ly = local(mask, current, W, H).second;
            const double hh = mask.shape == "line" ? 0 : half_size(mask, W, H).second;
            // Undoes the placing of the feather handle in mask_handles: 135 beyond the arm with a
            // shorter side of 1080 gives 50 again.
            put("feather", kavro_core::look_num::round_away((ly - hh - FEATHER_ARM) / (m * 0.25) * 100, 1));
            return out;
        }
    }
}

Point frame_to_layer(const LayerPlace& place, Point p, double W, double H) {
    const double dx = p.first - place.centre.first, dy = p.second - place.centre.second;
    const double c = std::cos(place.rotation * RAD), s = std::sin(place.rotation * RAD);
    // A layer drawn at no size has no inside: every point maps onto its centre.
    const double kx = place.size.first > 0 ? W / place.size.first : 0;
    const double ky = place.size.second > 0 ? H / place.size.second : 0;
    // Undoes layer_to_frame in reverse order: rotation first, then scale, then flips. Another
    // order would give wrong points on layers that are rotated and stretched or flipped.
    double x = (dx * c + dy * s) * kx;
    double y = (dy * c - dx * s) * ky;
    if (place.flip_h) x = -x;
    if (place.flip_v) y = -y;
    return {x + W / 2, y + H / 2};
}

Point layer_to_frame(const LayerPlace& place, Point p, double W, double H) {
    double x = p.first - W / 2, y = p.second - H / 2;
    if (place.flip_h) x = -x;
    if (place.flip_v) y = -y;
    x *= W > 0 ? place.size.first / W : 0;
    y *= H > 0 ? place.size.second / H : 0;
    const double c = std::cos(place.rotation * RAD), s = std::sin(place.rotation * RAD);
    return {place.centre.first + x * c - y * s, place.centre.second + x * s + y * c};
}

}  // namespace kavro_editor::editor::mask_geometry
