// The processed-sound cache: denoised clip sound, enhanced sound and the finished voiceover kept in memory for
// the running process and on disk across runs, and the choice of the file a clip's sound is decoded from when its
// voice has been isolated.
#pragma once

#include "kavro_core/clip_sound.h"
#include "kavro_core/json.h"
#include "kavro_core/sound/dsp.h"
#include "kavro_core/sound/mix.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_export::sound {

using kavro_core::sound::Channels;

/// Loudness the voiceover is brought to, LUFS: the user's voice loudness setting (-14, -16 or -23), published by the
/// application; -14 until it is. Read once per voiceover processing, on whichever thread mixes.
extern std::atomic<double> VOICE_TARGET_LUFS;
/// The true-peak ceiling of the voiceover, dB.
inline constexpr double CEILING_DBTP = -1.5;

/// Fresh voiceover processings since the process started.
extern std::atomic<std::uint64_t> VOICES_MADE;

/// A file as the caches know it: path text, size in bytes and modification time in nanoseconds since 1970
/// (size and time 0 when the file cannot be examined).
struct FileKey {
    std::string path;
    std::uint64_t size = 0;
    unsigned __int128 modified = 0;
    /// "{path}|{size}|{modified}", as the key texts hold it.
    [[nodiscard]] std::string text() const;
    bool operator==(const FileKey&) const = default;
};
[[nodiscard]] FileKey file_key(const std::filesystem::path& path);

/// How long the sound of the file's stream `stream` (the best one when none) is, in seconds, as its decoder finds
/// it: the length the file states, or counted by decoding it once when it states none. Kept per file (its `file_key`)
/// and stream, so asking again opens nothing; none when the file has no sound or cannot be read. Any thread.
/// A file another thread is counting is waited for rather than counted twice.
[[nodiscard]] std::optional<double> sound_seconds(const std::filesystem::path& path,
                                                  std::optional<std::uint64_t> stream = std::nullopt);
/// `sound_seconds` as far as it is known without opening the file: the kept length (itself none for a file with no
/// sound, as for a file that is missing or empty), or none while the file has not been measured (or is being
/// measured). Any thread; never opens the file, so the UI thread may ask it.
[[nodiscard]] std::optional<std::optional<double>> measured_sound_seconds(
    const std::filesystem::path& path, std::optional<std::uint64_t> stream = std::nullopt);

/// Sets (or clears) the folder of the disk cache. Without one, results are kept in memory only.
void set_sound_cache(std::optional<std::filesystem::path> folder);

/// A kept sound file ("KVS1", channel count, frames, float samples channel after channel); none when the file is
/// unreadable, damaged, not 1 to 8 channels or not exactly the declared length.
[[nodiscard]] std::optional<Channels> read_kept(const std::filesystem::path& path);
/// Writes a kept sound file, creating or truncating it.
[[nodiscard]] bool write_kept(const std::filesystem::path& path, const Channels& channels);
/// The disk cache's file name of a key text: two 16-digit hex SipHash digests and ".kvs".
[[nodiscard]] std::string kept_name(std::string_view key);

/// A number in the key texts: shortest exact decimal, no exponent, no trailing ".0" (3, 2.5).
[[nodiscard]] std::string key_number(double x);
/// An optional strength in the key texts: "Some(40.0)" or "None".
[[nodiscard]] std::string key_strength(std::optional<double> x);

/// The finished voiceover for `key`, when the last one processed had that key.
[[nodiscard]] std::optional<Channels> last_voice(std::string_view key);
/// Remembers the finished voiceover and counts a fresh processing.
void keep_voice(std::string key, const Channels& channels);

/// Noise removal of the voiceover and voice enhancement, each when its strength is given, through the disk cache
/// under `key` (the voice clean-up key text).
[[nodiscard]] Channels processed_voice(std::string_view key, Channels channels,
                                       std::span<const kavro_core::sound::mix::Range> speech, std::uint32_t rate,
                                       std::optional<double> denoise, std::optional<double> enhance);

/// Denoised sound of a file's span at `rate`, from memory, the disk cache or computed.
[[nodiscard]] Channels cleaned(const FileKey& file, double span_start, double span_end, std::uint32_t rate,
                               double strength, Channels channels);

/// Enhanced sound under the caller's key text, from memory, the disk cache or computed.
[[nodiscard]] Channels enhanced(std::string_view key, std::uint32_t rate, Channels channels, double strength);

/// Empties the memory caches (tests, low memory).
void forget_processed();

/// Where the isolated voice or background of a sound file (and stream) is written: "cache/isolate/{h}-voice.wav"
/// or "-background.wav" in the project folder.
[[nodiscard]] std::filesystem::path isolated_path(const std::filesystem::path& project_folder,
                                                  const std::filesystem::path& file,
                                                  std::optional<std::uint64_t> stream, bool voice);

/// The "track" value of a clip's sound settings when it is a whole number from 0 to 63.
[[nodiscard]] std::optional<std::uint64_t> track_of(const kavro_core::json::Object& sound);

/// The file and stream a clip's sound is decoded from: the isolated voice or background when asked for and made,
/// else the file itself with the chosen stream.
[[nodiscard]] std::pair<std::filesystem::path, std::optional<std::uint64_t>> sound_source(
    const std::filesystem::path& project_folder, const std::filesystem::path& file,
    const kavro_core::json::Object& sound);
/// As above, for settings already read.
[[nodiscard]] std::pair<std::filesystem::path, std::optional<std::uint64_t>> sound_source(
    const std::filesystem::path& project_folder, const std::filesystem::path& file,
    const kavro_core::clip_sound::SoundSettings& sound);

}  // namespace kavro_export::sound
