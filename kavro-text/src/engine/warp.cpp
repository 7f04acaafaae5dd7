/*
 * Computes how far to shift and rotate each text piece so that a layout follows a drawn path or
 * bends into an arc. Results are keyed by the piece's own index, not its position in the layout,
 * and an empty result means there is nothing to bend. Member numbers beyond the piece list are
 * skipped.
 */
#include "kavro_text/engine/warp.h"

#include <algorithm>
#include <cmath>

namespace kavro_text::engine::warp {

namespace {

using P = std::pair<double, double>;

constexpr double LINE_GAP = 0.3;  // font sizes between lines laid along a path
constexpr double FULL_TURN = 5.654866776461628;

P lerp(const P& a, const P& b, double u) {
    return {a.first + (b.first - a.first) * u, a.second + (b.second - a.second) * u};
}

// One round of corner cutting with fixed ends.
std::vector<P> cut_corners(const std::vector<P>& p) {
    const std::size_t n = p.size();
    std::vector<P> out;
    out.push_back(p.front());
    out.push_back(lerp(p[0], p[1], 0.75));
    for (std::size_t j = 1; j + 1 < n; ++j) {
        out.push_back(lerp(p[j], p[j + 1], 0.25));
        if (j + 2 < n) out.push_back(lerp(p[j], p[j + 1], 0.75));
    }
    out.push_back(p.back());
    return out;
}

}  // namespace

Warps path_warps(const layout::Layout& layout, const std::vector<std::pair<double, double>>& points) {
    std::vector<P> q;
    for (const auto& p : points)
        if (std::isfinite(p.first) && std::isfinite(p.second)) q.push_back(p);
    if (q.size() < 2) return {};
    if (q.size() >= 3) q = cut_corners(cut_corners(q));
    // Running arc length: len[i] is the distance from the first point to q[i].
    std::vector<double> len(q.size(), 0);
    for (std::size_t i = 1; i < q.size(); ++i)
        len[i] = len[i - 1] + std::hypot(q[i].first - q[i - 1].first, q[i].second - q[i - 1].second);
    const double total = len.back();
    if (!(total > 0)) return {};
    const double gap = LINE_GAP * layout.font_size;
    double whole = 0;
    for (std::size_t k = 0; k < layout.lines.size(); ++k) whole += layout.lines[k].rect.w + (k > 0 ? gap : 0);
    // Lines are laid end to end along the path and centred as a whole. Text longer than the path
    // makes this negative and overhangs both ends equally.
    const double start = (total - whole) / 2;
    const std::size_t last = q.size() - 2;
    Warps out;
    double offset = 0;
    for (const auto& line : layout.lines) {
        for (const auto m : line.members) {
            if (m >= layout.pieces.size()) continue;
            const auto& piece = layout.pieces[m];
            const P a{piece.rect.x + piece.rect.w / 2, piece.baseline};
            const double s = start + offset + (a.first - line.rect.x);
            // Positions before the start use the first segment and positions past the end use the
            // last. There u falls outside 0 to 1, so the text continues in a straight line.
            std::size_t j = 0;
            if (s > 0) {
                j = last;
                if (s < total) {
                    for (std::size_t i = 0; i <= last; ++i) {
                        if (len[i + 1] >= s) {
                            j = i;
                            break;
                        }
                    }
                }
            }
            // The floor on the divisor keeps repeated points, whose segment has zero length, from
            // dividing by zero.
            const double u = (s - len[j]) / std::max(len[j + 1] - len[j], 1e-9);
            const P at = lerp(q[j], q[j + 1], u);
            out[piece.index] = Warp{a.first, a.second, at.first - a.first, at.second - a.second,
                                    std::atan2(q[j + 1].second - q[j].second, q[j + 1].first - q[j].first)};
        }
        offset += line.rect.w + gap;
    }
    return out;
}

Warps curve_warps(const layout::Layout& layout, double curve) {
    const double c = std::clamp(curve, -100.0, 100.0);
    // NaN passes through the clamp and is caught here; an infinite curve has already become 100 or
    // -100.
    if (c == 0 || !std::isfinite(c)) return {};
    const double sign = c > 0 ? 1 : -1;
    const double k = std::fabs(c) / 100 * FULL_TURN;
    Warps out;
    for (const auto& line : layout.lines) {
        if (line.members.empty()) continue;
        // The radius is chosen so that the line's width spans k radians. For a width of 200 and a
        // curve of 50, k is about 2.83, r about 70.7, and the line's ends turn by about 1.41
        // radians.
        const double r = std::max(line.rect.w, 1.0) / k;
        const double cx = line.rect.x + line.rect.w / 2;
        for (const auto m : line.members) {
            if (m >= layout.pieces.size()) continue;
            const auto& piece = layout.pieces[m];
            const double ax = piece.rect.x + piece.rect.w / 2, ay = piece.rect.y + piece.rect.h / 2;
            const double d = ax - cx, theta = d / r;
            // Distance from the line's centre becomes arc length, so a piece at the centre does
            // not move. The sign flips both the vertical shift and the rotation.
            out[piece.index] = Warp{ax, ay, r * std::sin(theta) - d, sign * r * (1 - std::cos(theta)), sign * theta};
        }
    }
    return out;
}

}  // namespace kavro_text::engine::warp
