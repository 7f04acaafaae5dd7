// What one export makes: the export settings with their JSON form and option tables, the ready presets, bit
// rates, the size estimate, GIF sizes, still labels, and the file names an export writes without overwriting.
#pragma once

#include "kavro_core/json.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_export::settings {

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
    [[nodiscard]] kavro_core::json::Object to_json() const;
    /// The settings stored in `value` read over `base`: a missing, mistyped or unknown value keeps the base's.
    [[nodiscard]] static ExportSettings from_json(const kavro_core::json::Value& value, const ExportSettings& base);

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

/// Why caption files of this format cannot be written in this version (one sentence), or nothing when they can.
[[nodiscard]] std::optional<std::string> caption_format_problem(std::string_view id);
inline constexpr std::array<std::string_view, 5> GIF_SIZES = {"240p", "320p", "480p", "640p", "720p"};
inline constexpr std::array<double, 5> GIF_RATES = {10, 12, 15, 20, 25};

/// The codecs a container takes, in order; an unknown container counts as "mp4".
[[nodiscard]] std::vector<std::string_view> codecs_of(std::string_view format);
/// The container a codec goes to when the current one does not take it.
[[nodiscard]] std::string_view home_container(std::string_view codec);

/// Whether this computer can encode a codec id.
using EncoderTest = std::function<bool(std::string_view codec)>;

[[nodiscard]] ExportSettings with_codec(const ExportSettings& s, std::string_view codec);
[[nodiscard]] ExportSettings with_format(const ExportSettings& s, std::string_view format, const EncoderTest& can);
/// The settings with a preset's values (a JSON object of settings keys) laid over them.
[[nodiscard]] ExportSettings with_preset(const ExportSettings& s, const kavro_core::json::Value& values);
/// Applying the preset's values would change nothing.
[[nodiscard]] bool is_preset(const ExportSettings& s, const kavro_core::json::Value& values);

struct Preset {
    std::string id;
    std::string label;
    kavro_core::json::Object values;
};
/// The five ready presets, in order.
[[nodiscard]] std::vector<Preset> ready_presets();

/// Lower, recommended and higher rates in Mbit/s, one decimal.
struct Rates {
    double lower = 0, recommended = 0, higher = 0;
    bool operator==(const Rates&) const = default;
};
[[nodiscard]] Rates rate_table(std::string_view resolution, std::string_view codec, double fps);

/// The short side of a resolution id in pixels; 1080 for any other text.
[[nodiscard]] std::uint32_t short_side(std::string_view resolution);
/// The video bit rate the encoder is given, bits per second.
[[nodiscard]] std::uint64_t video_bitrate(const ExportSettings& s);
/// Expected bytes of the video file plus the separate sound file for `seconds` of project.
[[nodiscard]] std::uint64_t estimate_bytes(const ExportSettings& s, std::uint32_t rate, std::uint32_t channels,
                                           double seconds);
/// The GIF's width and height for a frame shape text and a GIF size id.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> gif_dimensions(std::string_view frame, std::string_view gif_size);
/// "H.264" for any text that is not a codec id.
[[nodiscard]] std::string_view codec_label(std::string_view codec);
/// The time label of a still's file name: hours-minutes-seconds-frames, "00-01-05-12".
[[nodiscard]] std::string still_label(std::int64_t frame, double fps);
/// "1h 0m 5s", "2m 3s", "45s".
[[nodiscard]] std::string format_duration(double seconds);
/// None when the codec and container keep transparency, else the sentence to show.
[[nodiscard]] std::optional<std::string> transparent_blocked(const ExportSettings& s);

// ---- File names ----

/// The planned output files of one export under one base name.
struct Targets {
    std::string name;
    std::vector<std::filesystem::path> stills;
    std::vector<std::pair<std::string, std::filesystem::path>> languages;
    std::optional<std::filesystem::path> video;
    std::optional<std::filesystem::path> sound;
    std::optional<std::filesystem::path> captions;
    std::optional<std::filesystem::path> gif;

    bool operator==(const Targets&) const = default;
};

/// The name the user typed made into a safe base name ("My Video.MP4" → "My Video").
[[nodiscard]] std::string export_base_name(std::string_view name);

/// The files of one export in `folder`, under the first base name (N, N(1), N(2) … N(999)) with which none of
/// them exists. Reads the file system, writes nothing. With every name taken, nothing is planned.
[[nodiscard]] Targets targets_with(const std::filesystem::path& folder, std::string_view name,
                                   std::optional<std::string_view> video_ext, std::optional<std::string_view> sound_ext,
                                   const std::vector<std::string>& stills, std::optional<std::string_view> captions_ext,
                                   const std::vector<std::pair<std::string, std::string>>& languages, bool gif);

}  // namespace kavro_export::settings
