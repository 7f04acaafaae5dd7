#pragma once
// The heads left of the timeline's lanes: per row a kind icon and buttons to lock, hide, mute and size the row;
// layer and music lanes are reordered by dragging their heads. What a head asks for runs once the frame is drawn,
// one request a frame.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kavro_core/timeline/scene.h"

namespace kavro_editor::editor::timeline::heads {

using TrackId = kavro_core::timeline::scene::TrackId;

/// A head pressed for a drag: the row and where the press was, screen points.
struct HeadDrag {
    TrackId source;
    float x = 0;
    float y = 0;
};

/// The options popup of one row, anchored at a screen point.
struct Options {
    TrackId row;
    std::pair<float, float> at{0, 0};
};

/// What the heads keep between frames.
struct HeadsUi {
    std::optional<HeadDrag> drag;
    std::optional<Options> options;
    /// The row whose deletion waits for the person's answer (`tracks_view::delete_ask`).
    std::optional<TrackId> delete_ask;
};

/// The key of a row's size in the project's lane sizes: "captions", "ov{n}", "mu{n}", "fx{n}"; none for the main
/// track and the voice row.
[[nodiscard]] std::optional<std::string> lane_key(const TrackId& row);
/// The stored names of the sizes, by `TrackSize` value.
inline constexpr std::string_view SIZE_NAMES[] = {"short", "default", "tall"};
/// Stores size `size` (0 short, 1 default, 2 tall) for a row: the default removes the row's key; nothing for a row
/// without a key (the main track, the voice row).
void set_lane_size(std::map<std::string, std::string>& sizes, const TrackId& row, std::uint8_t size);
/// The lane sizes once lane `lane` of the family `prefix` ("ov", "mu", "fx") is deleted: its key goes and the keys
/// of the lanes above move down one ("ov3" → "ov2", "ov04" → "ov3"); keys of other forms and families stay.
[[nodiscard]] std::map<std::string, std::string> sizes_after_delete(const std::map<std::string, std::string>& sizes,
                                                                    std::string_view prefix, std::uint64_t lane);
/// The size stored in `sizes` for a row (0 short, 1 default, 2 tall); none when unset or not one of the three names.
[[nodiscard]] std::optional<std::uint8_t> lane_size(const std::map<std::string, std::string>& sizes,
                                                    const TrackId& row);

/// The top-left corner of a music lane's popup (380 × 214) opened at `at`, moved to stay 4 inside the content area
/// (left, top, right, bottom).
[[nodiscard]] std::pair<float, float> lane_pop_origin(float left, float top, float right, float bottom,
                                                      std::pair<float, float> at);

}  // namespace kavro_editor::editor::timeline::heads
