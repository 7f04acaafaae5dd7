// The settings of one export, as the export window keeps them between runs: what is made (video, sound file,
// stills, GIF, captions file), the encoder's choices and the option tables the stored values are checked against.
// Reading never fails: a stored value that is missing, mistyped or not in its table keeps the base's value, and a
// codec the container cannot take moves the container to the codec's own.
#pragma once

#include "kavro_core/json.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::export_settings {

/// The complete description of one export. Text fields hold ids of the option tables below.
struct ExportSettings {
    bool video = true;
    std::string resolution = "1080p";
    std::string bitrate = "recommended";  ///< "lower", "recommended", "higher" or "custom"
    double custom_mbps = 11;              ///< 1 to 150, one decimal; used with `bitrate` "custom"
    std::string rate_mode = "vbr";        ///< "vbr" or "cbr"
    std::string codec = "avc";
    std::string format = "mp4";
    double fps = 30;
    bool audio = false;
    std::string audio_format = "wav";
    bool still = false;
    std::string still_at = "playhead";  ///< "playhead" or "markers"
    bool done_sound = true;
    bool transparent = false;
    bool gif = false;
    std::string gif_size = "320p";
    double gif_fps = 15;
    bool gif_loop = true;
    bool sound_tracks = false;
    bool captions = false;
    std::string captions_format = "srt";

    /// The defaults for a project of this quality text and frame rate.
    [[nodiscard]] static ExportSettings defaults(std::string_view quality, double frame_rate);
    /// The JSON object with its 21 keys in field order; non-finite numbers are written as null.
    [[nodiscard]] json::Object to_json() const;
    /// The settings stored in `value` read over `base`: a missing, mistyped or unknown value keeps the base's.
    [[nodiscard]] static ExportSettings from_json(const json::Value& value, const ExportSettings& base);

    bool operator==(const ExportSettings&) const = default;
};

/// One entry of an option table.
struct Choice {
    std::string_view id;
    std::string_view label;
    std::string_view description;
};

/// (id, label, short side in pixels).
struct Resolution {
    std::string_view id;
    std::string_view label;
    std::uint32_t short_side;
};

inline constexpr std::array<Resolution, 6> RESOLUTIONS = {{{"480p", "480p", 480},
                                                           {"720p", "720p", 720},
                                                           {"1080p", "1080p", 1080},
                                                           {"2k", "2K", 1440},
                                                           {"4k", "4K", 2160},
                                                           {"8k", "8K", 4320}}};
inline constexpr std::array<double, 9> FRAME_RATES = {23.976, 24, 25, 29.97, 30, 50, 59.94, 60, 120};
extern const std::array<Choice, 8> CODECS;
extern const std::array<Choice, 4> SOUND_FILES;
extern const std::array<Choice, 7> CAPTION_FORMATS;

inline constexpr std::array<std::string_view, 5> GIF_SIZES = {"240p", "320p", "480p", "640p", "720p"};
inline constexpr std::array<double, 5> GIF_RATES = {10, 12, 15, 20, 25};
/// The containers a video is written in.
inline constexpr std::array<std::string_view, 3> FORMATS = {"mp4", "mov", "webm"};
/// The bit-rate choices: a rate from the table's row, or the custom rate.
inline constexpr std::array<std::string_view, 4> BITRATES = {"lower", "recommended", "higher", "custom"};
inline constexpr std::array<std::string_view, 2> RATE_MODES = {"vbr", "cbr"};
inline constexpr std::array<std::string_view, 2> STILL_TIMES = {"playhead", "markers"};

/// Why `value` is not one the setting `key` (as the JSON form names it: "fps", "resolution", "codec", "format",
/// "bitrate", "rateMode", "audioFormat", "stillAt", "gifSize", "gifFps", "captionsFormat") takes, as one sentence
/// that names the value and the values taken: "There is no frame rate 10000: take 23.976, 24, 25, 29.97, 30, 50,
/// 59.94, 60 or 120.". A rate is taken as a number or as its decimal text ("29.97"), every other setting as a text
/// that is one of its table's ids. None when the value is taken, and for any other key.
[[nodiscard]] std::optional<std::string> refusal(std::string_view key, const json::Value& value);

/// The codecs a container takes, in order; an unknown container counts as "mp4".
[[nodiscard]] std::vector<std::string_view> codecs_of(std::string_view format);
/// The container a codec goes to when the current one does not take it.
[[nodiscard]] std::string_view home_container(std::string_view codec);

/// The ProRes codec's rate in Mbit/s at 1080p and 29.97 frames a second; none for every other codec.
[[nodiscard]] std::optional<double> prores_base(std::string_view codec);

/// The settings with this codec, and the codec's own container when the current one does not take it.
[[nodiscard]] ExportSettings with_codec(const ExportSettings& s, std::string_view codec);

/// Lower, recommended and higher rates in Mbit/s, one decimal.
struct Rates {
    double lower = 0, recommended = 0, higher = 0;
    bool operator==(const Rates&) const = default;
};
[[nodiscard]] Rates rate_table(std::string_view resolution, std::string_view codec, double fps);

/// The short side of a resolution id in pixels; 1080 for any other text.
[[nodiscard]] std::uint32_t short_side(std::string_view resolution);
/// The row of an option table with the given id, or null when there is none.
template <class Table>
[[nodiscard]] const typename Table::value_type* row_of(const Table& table, std::string_view id) {
    const auto it = std::find_if(table.begin(), table.end(), [&](const auto& c) { return c.id == id; });
    return it != table.end() ? &*it : nullptr;
}

/// A rate or bit rate rounded to one decimal, as the option tables keep them.
[[nodiscard]] double one_decimal(double x);

}  // namespace kavro_core::export_settings
