#pragma once
// The Audio tab of the left panel: four shelves in a side navigation — "Yours" (an own music file added at the
// playhead, and the project's own sounds), "Music" and "Sound effects" (the content library's rows with search,
// chips, groups, favourites, previews on their own output stream and adds, then the search of free music and
// sounds) and "Extracted".

#include <filesystem>
#include <optional>
#include <vector>

#include "kavro_editor/editor/audio/audio_ui.h"
#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::library {
class LibraryHub;
}

namespace kavro_editor::editor {

class Session;
struct LibraryHub;
struct SoundDrag;
namespace listen {
class Listen;
}

namespace audio {
/// What the tab, and the sounds it plays and adds, work with beside the session.
struct Parts {
    AudioUi& tab;                    ///< the tab's own state, with the add and the extraction under way
    listen::Listen& listen;          ///< previews of sounds outside the soundtrack, on their own stream
    std::optional<SoundDrag>& drag;  ///< a sound dragged towards the music lanes
    LibraryHub& library;             ///< the chips and the uses recorded
};
}  // namespace audio

/// The sentence the search box shows in place of results.
inline constexpr std::string_view AUDIO_SEARCH_LATER = audio::SEARCH_LATER;

/// The Audio tab in `rect`.
void audio_tab(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session,
               const audio::Parts& parts);

namespace audio {

/// The one way a sound is listened to outside the soundtrack: plays `file` on the preview stream under `key`, or
/// stops it when that preview plays already (a second press stops); without a file, says `missing`.
void listen_to(Session& session, const audio::Parts& parts, std::string key,
               const std::optional<std::filesystem::path>& file, std::string_view missing);
/// Plays a library row's sound on the preview stream, or stops it (also while it is fetched): from its kept file,
/// else from the preview folder's copy ("{id}.{ext}"), else fetched through the library service into that folder
/// on a job and played once it comes. Offline, or when it cannot be fetched, one sentence says so.
void listen_library(const Services& host, Session& session, const audio::Parts& parts, const library::LibRow& row);
/// `listen_to` a sound of the bin (its entry `id`, as the key) from its file in the project; a file no longer
/// there is said.
void listen_sound(Session& session, const audio::Parts& parts, const std::string& id,
                  const kavro_core::json::Object& entry);
/// Takes a sound out of the bin's list, stopping its preview when it plays.
void remove_sound(Session& session, const audio::Parts& parts, std::string_view id);
/// Copies a library row's file into the project on a job, then places it as one undo step: on `landing` (a music
/// lane and a start time), else on a free lane at the playhead. A row whose file is not on this computer is
/// downloaded first and added once the library keeps it (`download_then`). Nothing while another add runs or in a
/// lyric video.
void add_library_row(Session& session, const audio::Parts& parts, const library::LibRow& row, library::Kind kind,
                     std::optional<Landing> landing = std::nullopt);
/// A track found on the free services: with `add`, downloaded and kept in the project on a job and placed at the
/// playhead with its author, licence and page for the credits; else its preview downloaded (once) and played, or
/// stopped when it plays.
void use_found_track(const Services& host, Session& session, const audio::Parts& parts,
                     const kavro_core::json::Object& track, library::Kind kind, bool add);
/// Plays a preview whose download has finished, or says why it could not be had.
void collect_previews(Session& session, const audio::Parts& parts);
/// The same for an own music file ("mp3", "m4a" or "wav"), placed as `kind` on `landing` (else at the playhead).
void add_own_music(Session& session, const audio::Parts& parts, const std::filesystem::path& file,
                   library::Kind kind = library::Kind::Music, std::optional<Landing> landing = std::nullopt);
/// Takes the sound of a video into the project on a job (a WAV in its media folder) and lists it among the bin's
/// extracted sounds when done, saying "Took the sound of {name}" or why not. Nothing while one runs or in a lyric
/// video.
void extract_audio(Session& session, const audio::Parts& parts, const std::filesystem::path& video);
/// Once a frame whatever tab is shown: places a finished add (noting the row in its kind's recents) or says why it
/// failed; takes a finished extraction. True when something changed.
bool serve(const Services& host, Session& session, const audio::Parts& parts);

}  // namespace audio
}  // namespace kavro_editor::editor
