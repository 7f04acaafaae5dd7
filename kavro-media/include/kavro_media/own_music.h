// Own sound files and the sound of own videos entering a project: checking a sound file, storing it under a
// fresh name in the project's "media" folder and describing it as a music track object; plus the file-name
// helpers the picture import shares (HEIC pictures, Live Photo pairs).
#pragma once

#include "kavro_media/error.h"
#include "kavro_media/heic.h"

#include <kavro_core/edits/music.h>
#include <kavro_core/json.h>
#include <kavro_core/music.h>

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::store {
class Store;
}

namespace kavro_media::own_music {

/// A checked sound file.
struct MusicFile {
    std::vector<std::uint8_t> bytes;
    double duration = 0;  ///< seconds
    std::string ext;      ///< "mp3", "m4a" or "wav"
    bool speech = false;  ///< most of the sounding part of its start is speech: a voice, not a song
};

/// Largest sound file taken, in bytes (200 MiB).
inline constexpr std::uint64_t MAX_SOUND_BYTES = 209'715'200;

/// The file name's extension in lower case (invalid UTF-8 replaced); none without a dot or for ".profile";
/// empty for a name ending in a dot.
[[nodiscard]] std::optional<std::string> ext_of(const std::filesystem::path& path);

/// The extension is mp3, m4a or wav.
[[nodiscard]] bool is_sound_file(const std::filesystem::path& path);

/// 12 lowercase hex digits from the thread's random generator.
[[nodiscard]] std::string hex12();

/// The file name (extension included), cut to 200 UTF-16 units; empty without a file name.
[[nodiscard]] std::string file_title(const std::filesystem::path& path);

/// How a sound is added: the shortest sound taken depends on it.
using kavro_core::edits::music::AddKind;

/// Checks and reads a sound file; `ext` (taken exactly as given) replaces the file's own extension. Listens to the
/// whole file (its length, and whether it holds speech): not for the UI thread.
///
/// Music and voices run a second at least ("This file is shorter than a second."). A sound effect may be as short
/// as a click: one that is shorter than the shortest clip the timeline keeps comes back as a WAV of its sound
/// followed by silence up to that length, so that it plays as it does alone and its clip stays when the project is
/// opened again; any other file comes back unchanged.
[[nodiscard]] tl::expected<MusicFile, MediaError> read_music(const std::filesystem::path& path,
                                                             std::optional<std::string_view> ext = std::nullopt,
                                                             AddKind as = AddKind::Music);

/// A track object and the size of the stored file in bytes.
using Imported = std::pair<kavro_core::json::Object, std::uint64_t>;

/// Stores a sound file in a project through the store as "media/music-{hex}.{ext}". The track of a file that holds
/// speech carries `kavro_core::music::SPEECH_KEY` (true), so that it is added as a voice.
[[nodiscard]] tl::expected<Imported, MediaError> import_music(kavro_core::store::Store& store,
                                                              std::string_view project_id,
                                                              const std::filesystem::path& path);

/// The same into a project folder with an atomic write, the file read as `read_music` reads it for `as`.
[[nodiscard]] tl::expected<Imported, MediaError> import_music_to(const std::filesystem::path& folder,
                                                                 const std::filesystem::path& path,
                                                                 std::optional<std::string_view> ext = std::nullopt,
                                                                 AddKind as = AddKind::Music);

/// {"source": "file", "url", "title", "author": "", "page": null, "license": null, "duration"}.
[[nodiscard]] kavro_core::json::Object own_track(std::string_view url, std::string_view title, double duration);

// The id of an imported sound file's track is the core's.
using kavro_core::music::audio_id_of;

/// Sound taken out of a video and stored as a WAV.
struct Extracted {
    std::string audio_id;
    kavro_core::json::Object track;
    std::uint64_t bytes = 0;
};

/// Takes the sound of a video as "media/music-{hex}.wav" in the project folder; its track carries
/// `kavro_core::music::SPEECH_KEY` (true) when the sound holds speech, as an imported file's does. Listens to the
/// whole sound: not for the UI thread.
[[nodiscard]] tl::expected<Extracted, MediaError> extract_audio_to(const std::filesystem::path& folder,
                                                                   const std::filesystem::path& video);

/// The extension is heic or heif (ASCII case ignored).
[[nodiscard]] bool is_heic(const std::filesystem::path& path);

/// Converts a HEIC picture into "{folder}/{stem}.jpg" with the platform's converter; none when that fails.
[[nodiscard]] std::optional<std::filesystem::path> heic_as_jpeg(const std::filesystem::path& path,
                                                                const std::filesystem::path& folder,
                                                                heic::Converter& converter = heic::platform());

/// The paths without the still halves (HEIC) of Live Photos whose video half (MOV, same folder and stem in
/// any case) is also among them.
[[nodiscard]] std::vector<std::filesystem::path> pair_live_photos(const std::vector<std::filesystem::path>& paths);

}  // namespace kavro_media::own_music
