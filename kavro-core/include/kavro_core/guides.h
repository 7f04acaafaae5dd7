#pragma once
// The platforms' safe zones over a portrait picture: the areas a short-video platform covers with its own buttons
// and captions, and the safe area that remains, in percent of the picture.

#include <cstdint>
#include <vector>

namespace kavro_core::guides {

/// The guide picked in the player's guide menu; the margins are drawn by the player itself.
enum class GuideKind : std::uint8_t { Margins = 0, TikTok = 1, YouTubeShorts = 2, InstagramReels = 3 };

/// A box in percent of the picture: x and width of its width, y and height of its height.
struct GuideBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const GuideBox&) const = default;
};

struct PlatformZones {
    std::vector<GuideBox> zones;
    GuideBox safe;
    bool operator==(const PlatformZones&) const = default;
};

/// The covered zones and the safe area of a platform; any kind but TikTok and YouTube Shorts gets Instagram Reels'.
[[nodiscard]] PlatformZones platform_zones(GuideKind kind);

}  // namespace kavro_core::guides
