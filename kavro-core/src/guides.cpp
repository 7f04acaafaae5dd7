#include "kavro_core/guides.h"

#include <cmath>

namespace kavro_core::guides {
namespace {

// The platforms' margins in pixels of a 1080 × 1920 portrait picture.
struct Margins {
    double top, bottom, left, right;
};
constexpr Margins TIKTOK{240, 660, 120, 120};
constexpr Margins SHORTS{288, 672, 0, 192};
constexpr Margins REELS{269, 672, 65, 65};

// A length as a percentage of `reference`, rounded to two decimals with halves up.
double pc(double v, double reference) { return std::floor(v / reference * 10'000 + 0.5) / 100; }

}  // namespace

PlatformZones platform_zones(GuideKind kind) {
    const Margins m = kind == GuideKind::TikTok ? TIKTOK : kind == GuideKind::YouTubeShorts ? SHORTS : REELS;
    const double middle = 1920 - m.top - m.bottom;
    PlatformZones out;
    out.zones.push_back({0, 0, 100, pc(m.top, 1920)});
    out.zones.push_back({0, pc(1920 - m.bottom, 1920), 100, pc(m.bottom, 1920)});
    if (m.left != 0) out.zones.push_back({0, pc(m.top, 1920), pc(m.left, 1080), pc(middle, 1920)});
    out.zones.push_back({pc(1080 - m.right, 1080), pc(m.top, 1920), pc(m.right, 1080), pc(middle, 1920)});
    if (kind != GuideKind::TikTok && kind != GuideKind::YouTubeShorts)
        out.zones.push_back({78.98, 60, pc(227 - m.left, 1080), pc(768 - m.bottom, 1920)});
    out.safe = {pc(m.left, 1080), pc(m.top, 1920), pc(1080 - m.left - m.right, 1080), pc(middle, 1920)};
    return out;
}

}  // namespace kavro_core::guides
