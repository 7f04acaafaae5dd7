// Picture shapes ("frame" texts: preset names and custom ratios) and the frame rates a project may use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_core::frames {

/// One preset picture shape: its "frame" text and the width : height ratio it stands for.
struct Preset {
    std::string_view name;
    std::uint32_t width;
    std::uint32_t height;
};

/// The ten presets, in the order the editor offers them.
inline constexpr std::array<Preset, 10> PRESETS = {{
    {"16:9", 16, 9},
    {"4:3", 4, 3},
    {"2.35:1", 235, 100},
    {"2:1", 2, 1},
    {"1.85:1", 185, 100},
    {"9:16", 9, 16},
    {"3:4", 3, 4},
    {"5.8-inch", 1125, 2436},
    {"1:1", 1, 1},
    {"4:5", 4, 5},
}};

/// The frame rates a project may use, in frames per second; compared exactly.
inline constexpr std::array<double, 9> FRAME_RATES = {23.976, 24, 25, 29.97, 30, 50, 59.94, 60, 120};

/// The two terms of a custom frame text.
struct Terms {
    std::uint32_t a;
    std::uint32_t b;
    bool operator==(const Terms&) const = default;
};

/// A width-to-height ratio.
struct Ratio {
    double width;
    double height;
    bool operator==(const Ratio&) const = default;
};

/// The terms of a valid custom frame "A:B": 1 to 5 digits each without a leading zero, values 1 to 10,000,
/// neither more than eight times the other, nothing else in the text. None for anything else.
[[nodiscard]] std::optional<Terms> custom_terms(std::string_view text);

/// The text is a preset name or a valid custom frame.
[[nodiscard]] bool is_video_frame(std::string_view text);

/// The text is a valid custom frame that is not also a preset name.
[[nodiscard]] bool is_custom_frame(std::string_view text);

/// The ratio a frame text stands for: a preset's, else a custom frame's terms, else 16 : 9.
[[nodiscard]] Ratio ratio(std::string_view text);

/// The picture size of a frame shape at a short side: the long side from the ratio, rounded to an even number of
/// pixels (at least 2); portrait shapes put the short side across.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> picture_size(std::uint32_t short_side, std::string_view frame);

/// The short side of a project's pictures for its quality option: 720 for "720p", else 1080.
[[nodiscard]] std::uint32_t project_short_side(std::string_view quality);

/// The frame text of a picture size, reduced to lowest terms (a preset name when it is one); none when a
/// side is 0 or the reduced ratio is not a valid custom frame.
[[nodiscard]] std::optional<std::string> custom_frame(std::uint32_t width, std::uint32_t height);

/// `fps` is exactly one of FRAME_RATES.
[[nodiscard]] bool is_frame_rate(double fps);

/// The frame preset nearest to a size when within 0.005 in log ratio, else the custom frame of the size.
[[nodiscard]] std::optional<std::string> original_frame(double width, double height);

/// The nearest project frame rate (ties to the lower one; NaN gives 23.976).
[[nodiscard]] double nearest_rate(double fps);

}  // namespace kavro_core::frames
