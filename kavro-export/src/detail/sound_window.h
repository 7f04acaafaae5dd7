// Mixing a soundtrack a slice of time at a time: which clips sound where (found from their plans, nothing decoded)
// and the clips prepared for the slices, each made once and let go once the slices have passed it. The range mix
// and the premixer's mix from scratch share them.
#pragma once

#include "detail/soundtrack.h"
#include "kavro_export/sound.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_export::sound::detail {

/// Slices of a mix made at once: long enough that few clips are held across a boundary, short enough that the
/// clips of one slice stay small.
inline constexpr double SLICE_SECONDS = 30;

/// One of the project's sounding clips: which list and place, and the samples it can write to.
struct Spot {
    int list = 0;  ///< 0 cuts, 1 layers, 2 music: the whole mix's order
    std::size_t index = 0;
    std::size_t first = 0, last = 0;  ///< samples [first, last), padded for rounding
    bool duck = false;                ///< its plan lowers it under heard sound
    bool heard = false;               ///< its plan marks its sound as heard
};

/// What the whole mix depends on beyond the clips of a slice, found from the plans without decoding anything.
struct Whole {
    std::vector<Spot> spots;  ///< in the whole mix's order
    bool stereo = false;      ///< some clip (or the voiceover) makes the mix stereo
    bool ducks = false;       ///< some clip is lowered under heard sound and some clip is heard
    bool soft_clip = false;   ///< some clip sounds
};

/// The sounding clips of `doc` and what they make of the whole mix; `bed_stereo`: the voiceover has two channels.
[[nodiscard]] Whole whole_of(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate, const TrackSet& muted,
                             bool bed_stereo);

/// The clips prepared for the slices, kept while later slices still reach them.
class Held {
  public:
    /// Told of each clip once, when it is made: its spot, its mix entry and its placed sound (none: nothing to mix).
    using Made = std::function<void(const Spot&, const kavro_core::sound::mix::ClipMix*,
                                    const kavro_core::sound::mix::PlacedClip*)>;

    Held(const kavro_core::editor_doc::EditorDoc& doc, std::uint32_t rate, const TrackSet& muted, std::size_t n,
         MixWork* work, Made made = {});

    /// The placed clips reaching samples [a, b), in the whole mix's order, lent out until `give_back`; the ones
    /// ending at or before `a` are let go. A long music clip is made for [a, b) alone, again at each call.
    [[nodiscard]] std::vector<kavro_core::sound::mix::PlacedClip> lend(const std::vector<Spot>& spots, std::size_t a,
                                                                       std::size_t b);
    void give_back(std::vector<kavro_core::sound::mix::PlacedClip>&& placed);
    /// The most clips held at one time.
    [[nodiscard]] std::size_t most() const { return most_; }

  private:
    struct Kept {
        std::unique_ptr<kavro_core::sound::mix::ClipMix> entry;  // none: nothing to mix (unreadable)
        kavro_core::sound::mix::PlacedClip placed;
        std::size_t last = 0;
        bool window = false;  // made for one lend's samples only: made again for the next
    };

    // Whether a clip is prepared a window at a time (a long music clip), never whole.
    [[nodiscard]] bool windowed(const Spot& s) const;
    Kept made(const Spot& s);
    Kept made(const Spot& s, std::size_t a, std::size_t b);
    Kept kept(const Spot& s, std::optional<kavro_core::sound::mix::ClipMix> m);

    const kavro_core::editor_doc::EditorDoc& doc_;
    std::uint32_t rate_;
    const TrackSet& muted_;
    std::size_t n_;
    MixWork* work_;
    Made told_;
    MusicFiles music_;
    std::map<std::pair<int, std::size_t>, Kept> kept_;  // nodes keep their place while others come and go
    std::vector<Kept*> lent_;
    std::size_t most_ = 0;
};

}  // namespace kavro_export::sound::detail
