// What one export makes: the export settings with their JSON form and option tables, the ready presets, bit
// rates, the size estimate, GIF sizes, still labels, and the file names an export writes without overwriting.
#pragma once

#include "kavro_core/export_settings.h"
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

// The settings record, its option tables and the codec and bit-rate rules it is checked by are the core's.
using kavro_core::export_settings::CAPTION_FORMATS;
using kavro_core::export_settings::Choice;
using kavro_core::export_settings::CODECS;
using kavro_core::export_settings::codecs_of;
using kavro_core::export_settings::ExportSettings;
using kavro_core::export_settings::FORMATS;
using kavro_core::export_settings::FRAME_RATES;
using kavro_core::export_settings::GIF_RATES;
using kavro_core::export_settings::GIF_SIZES;
using kavro_core::export_settings::home_container;
using kavro_core::export_settings::prores_base;
using kavro_core::export_settings::rate_table;
using kavro_core::export_settings::Rates;
using kavro_core::export_settings::refusal;
using kavro_core::export_settings::Resolution;
using kavro_core::export_settings::RESOLUTIONS;
using kavro_core::export_settings::row_of;
using kavro_core::export_settings::short_side;
using kavro_core::export_settings::SOUND_FILES;
using kavro_core::export_settings::with_codec;

/// Why caption files of this format cannot be written in this version (one sentence), or nothing when they can.
[[nodiscard]] std::optional<std::string> caption_format_problem(std::string_view id);
/// Whether this computer can encode a codec id.
using EncoderTest = std::function<bool(std::string_view codec)>;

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
/// The id of the ready preset for the vertical platforms (Shorts, Reels, TikTok). It sets no shape: the file keeps
/// the project's, which the export window says when the project is not vertical.
inline constexpr std::string_view VERTICAL_PRESET = "shorts";
/// The five ready presets, in order.
[[nodiscard]] std::vector<Preset> ready_presets();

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

/// The name the user typed made into a safe base name ("My Video.MP4" → "My Video"): every letter of any script and
/// emoji kept; "/", control characters, those that turn the text around and bytes that start no character replaced,
/// a run of them by one "_"; at most 120 characters and 200 bytes; never hidden; "Kavro video" when nothing is left.
[[nodiscard]] std::string export_base_name(std::string_view name);

/// The files of one export in `folder`, under the first base name (N, N(1), N(2) … N(999)) with which none of
/// them exists. Reads the file system, writes nothing. With every name taken, nothing is planned.
[[nodiscard]] Targets targets_with(const std::filesystem::path& folder, std::string_view name,
                                   std::optional<std::string_view> video_ext, std::optional<std::string_view> sound_ext,
                                   const std::vector<std::string>& stills, std::optional<std::string_view> captions_ext,
                                   const std::vector<std::pair<std::string, std::string>>& languages, bool gif);

}  // namespace kavro_export::settings
