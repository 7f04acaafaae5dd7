// The pieces of the soundtrack mixdown that the whole mix and the premixer's span remix share: the voice bed and
// one mix entry per cut, layer and music clip.
#pragma once

#include "kavro_core/editor_doc.h"
#include "kavro_core/sound/mix.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_media/audio.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kavro_export::sound::detail {

using kavro_core::sound::Channels;
using kavro_core::timeline::scene::TrackSet;

/// Whether the row of `kind` (and `lane`) is muted.
[[nodiscard]] bool is_muted(const TrackSet& muted, kavro_core::timeline::scene::TrackId::Kind kind,
                            std::uint64_t lane = 0);

/// The sound of the file's stream `track` (the first when none), within `span` when given, at `rate`; none when it
/// cannot be read or holds no sample.
[[nodiscard]] std::optional<Channels> decode(const std::filesystem::path& path,
                                             std::optional<kavro_media::audio::Span> span, std::uint32_t rate,
                                             std::optional<std::uint64_t> track);

/// Music files decoded during one mix, by track address and isolation choice (none: unreadable).
using MusicFiles = std::map<std::string, std::optional<Channels>>;

/// Samples of the soundtrack: round(max(duration, 0) × rate).
[[nodiscard]] std::size_t frames_of(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate);

/// Whether the mix lays the voiceover under the project: a lyric project (or one of no kind) whose voice row is
/// not silenced.
[[nodiscard]] bool voice_played(const kavro_core::editor_doc::EditorDoc& doc, const TrackSet& muted);

/// Where the soundtrack's lengths of files come from: `sound_seconds`, which counts a file that states no length,
/// or (`measured_only`) only the lengths measured already, noting in `unmeasured` a file that was not.
struct Lengths {
    bool measured_only = false;
    bool unmeasured = false;
    [[nodiscard]] std::optional<double> operator()(const std::filesystem::path& path,
                                                   std::optional<std::uint64_t> stream);
};

/// Samples of the soundtrack up to where its last sound can be heard (`premix_frames`), with the files' lengths
/// from `lengths`.
[[nodiscard]] std::size_t heard_frames(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate,
                                       const TrackSet& muted, Lengths& lengths);

/// The prepared voiceover as long as it is (one silent channel without one).
[[nodiscard]] Channels voice_bed(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate,
                                 std::span<const kavro_core::sound::mix::Range> speech, const TrackSet& muted);

/// The mix entry of a cut, a layer or a music clip; none when it is muted, off, silent or its file unreadable.
[[nodiscard]] std::optional<kavro_core::sound::mix::ClipMix> clip_entry(const kavro_core::editor_doc::EditorDoc& doc,
                                                                        const kavro_core::model::Item& item,
                                                                        std::uint32_t rate, const TrackSet& muted);
[[nodiscard]] std::optional<kavro_core::sound::mix::ClipMix> clip_entry(const kavro_core::editor_doc::EditorDoc& doc,
                                                                        const kavro_core::overlays::Overlay& layer,
                                                                        std::uint32_t rate, const TrackSet& muted);
[[nodiscard]] std::optional<kavro_core::sound::mix::ClipMix> clip_entry(const kavro_core::editor_doc::EditorDoc& doc,
                                                                        const kavro_core::music::MusicClip& clip,
                                                                        std::uint32_t rate, const TrackSet& muted,
                                                                        MusicFiles& decoded);

/// A clip whose sound lasts longer than this in the mix is prepared a window of time at a time
/// (`clip_entry_within`), never whole, where it can be: an hour of a song at 48 kHz in floats is over a gigabyte.
inline constexpr double LONG_CLIP_SECONDS = 600;
/// Seconds a window's entry reaches before and after the window, for a sound chain to settle and to ring out.
inline constexpr double WINDOW_LEAD = 5;
/// The mix entry of a music clip for timeline seconds [from, to) only: its sound decoded over what that stretch
/// hears (and `WINDOW_LEAD` around it), the same samples there as the whole clip's entry; none as `clip_entry`.
[[nodiscard]] std::optional<kavro_core::sound::mix::ClipMix> clip_entry_within(
    const kavro_core::editor_doc::EditorDoc& doc, const kavro_core::music::MusicClip& clip, std::uint32_t rate,
    const TrackSet& muted, double from, double to);

/// Whether a cut's or layer's sound is prepared a window at a time when it is long (`clip_entry_within`): one
/// that sounds, at its own speed, with no noise removal or voice enhancing, which read all of its sound.
[[nodiscard]] bool windowable(const kavro_core::editor_doc::EditorDoc& doc, const kavro_core::model::Item& item,
                              const TrackSet& muted);
[[nodiscard]] bool windowable(const kavro_core::editor_doc::EditorDoc& doc, const kavro_core::overlays::Overlay& layer,
                              const TrackSet& muted);
/// The mix entry of a windowable cut or layer for timeline seconds [from, to) only, as for a music clip.
[[nodiscard]] std::optional<kavro_core::sound::mix::ClipMix> clip_entry_within(
    const kavro_core::editor_doc::EditorDoc& doc, const kavro_core::model::Item& item, std::uint32_t rate,
    const TrackSet& muted, double from, double to);
[[nodiscard]] std::optional<kavro_core::sound::mix::ClipMix> clip_entry_within(
    const kavro_core::editor_doc::EditorDoc& doc, const kavro_core::overlays::Overlay& layer, std::uint32_t rate,
    const TrackSet& muted, double from, double to);

/// What a clip's mix entry is made from, known without decoding its sound: the file and stream, whether its
/// settings or keys pan it, and how it takes part in the ducking (lowered under speech; heard as speech).
struct Plan {
    std::filesystem::path path;
    std::optional<std::uint64_t> stream;
    bool panned = false;
    bool duck = false;
    bool heard = false;
};
/// The plan of a cut, a layer or a music clip; none exactly when `clip_entry` would find nothing to decode.
[[nodiscard]] std::optional<Plan> plan_of(const kavro_core::editor_doc::EditorDoc& doc,
                                          const kavro_core::model::Item& item, const TrackSet& muted);
[[nodiscard]] std::optional<Plan> plan_of(const kavro_core::editor_doc::EditorDoc& doc,
                                          const kavro_core::overlays::Overlay& layer, const TrackSet& muted);
[[nodiscard]] std::optional<Plan> plan_of(const kavro_core::editor_doc::EditorDoc& doc,
                                          const kavro_core::music::MusicClip& clip, const TrackSet& muted);

/// Whether an entry makes the soundtrack stereo.
[[nodiscard]] bool widens(const kavro_core::sound::mix::ClipMix& m);

}  // namespace kavro_export::sound::detail
