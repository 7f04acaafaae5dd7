// The soundtrack of an open project mixed again after each change, over only the time the change touched.
//
// The premixer keeps the last mix and what it was made from. A new version of the project is compared with it
// list by list (cuts, layers, music clips: the common start and end of each list are kept), and only the samples
// under the clips that differ are mixed again, with every clip that sounds there, in the mix's order. Whatever
// reaches further — the voiceover or its settings, the words, muted rows, lane volumes, the rate, the channel count,
// a change in the sound the ducking listens to — is mixed whole. Either way the result is, sample for sample,
// what `soundtrack_muted` gives over the premix's length.
//
// A mix from scratch is made a slice of time at a time, holding only the clips that sound in the slice (the ducking's
// heard sound is gathered first, the same way), so a long project costs its length, not all of its clips at once.
//
// The mix ends where its last sound can be heard: at the latest end of the voiceover or a sounding clip, as far as
// the sound its file holds goes (through the clip's speed or curve), never as far as the project claims, and a few
// seconds on for its effects to ring out. The time after it is silence the player plays without holding it, however
// long the project says it is.
//
// Two buffers take turns: the one handed out last stays untouched (the audio thread may be reading it), and the
// other is brought up to date in place over the spans it missed, so an edit allocates and zeroes nothing.
#pragma once

#include "kavro_core/editor_doc.h"
#include "kavro_core/sound/dsp.h"
#include "kavro_core/timeline/scene.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kavro_export::sound {

class Premixer {
  public:
    Premixer();
    ~Premixer();
    Premixer(const Premixer&) = delete;
    Premixer& operator=(const Premixer&) = delete;

    struct Mixed {
        /// The whole soundtrack: one float list per channel. The premixer never changes it once handed out.
        std::shared_ptr<const kavro_core::sound::Channels> channels;
        std::size_t remixed = 0;  ///< samples per channel mixed by this call
        bool whole = false;       ///< mixed from scratch
        /// Mixed from scratch: the most clips held prepared at one time. The mix is made a slice of time at a time,
        /// holding the clips that sound in the slice; every clip at once when the slices cannot give the same mix.
        std::size_t held = 0;
    };

    /// The soundtrack of `doc` at `rate` Hz with the rows in `muted` left out, `premix_frames` long. One thread at a
    /// time.
    [[nodiscard]] Mixed mix(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate,
                            const kavro_core::timeline::scene::TrackSet& muted);
    /// Drops the kept mix, so that the next `mix` is made from scratch: for a change the document does not show (a
    /// sound file the mix reads was made or replaced on disk).
    void forget();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

/// How many samples per channel the premix of `doc` holds: the soundtrack's up to where its last sound can be heard.
[[nodiscard]] std::size_t premix_frames(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate,
                                        const kavro_core::timeline::scene::TrackSet& muted);
/// `premix_frames` when every file it needs has been measured (`measured_sound_seconds`); none while one has not,
/// so that the UI thread never waits on a file's length: a worker measures it with `premix_frames`.
[[nodiscard]] std::optional<std::size_t> measured_premix_frames(const kavro_core::editor_doc::EditorDoc& doc,
                                                                std::uint32_t rate,
                                                                const kavro_core::timeline::scene::TrackSet& muted);

/// Whether the premix of `doc` is made whole by a `Premixer` (a project whose sound is heard for at most ten
/// minutes), or else a piece at a time around the playhead with `soundtrack_range`, so that an hour of sound costs
/// the pieces held, not the hour. Looks at the clips' files only for a project longer than that: a worker's question.
[[nodiscard]] bool premixed_whole(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate,
                                  const kavro_core::timeline::scene::TrackSet& muted);

/// The most samples per channel the premix of `doc` can hold, whatever its clips' files: the project's whole length.
/// Read from the document alone, without looking at a clip.
[[nodiscard]] std::size_t premix_frames_at_most(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate);

}  // namespace kavro_export::sound
