// The editing rules every edit step asks, whichever way it comes in (the window, a drag, a key, an outside tool):
// the editing switches the preferences keep, each declared once with its key and default, the limits every step
// keeps (the latest end a clip may have, the shortest sound), and `Rules`, what the switches come to in the open
// project.
#pragma once

#include <cstdint>
#include <string_view>

namespace kavro_core::edits::snap {
enum class Snapping;
}  // namespace kavro_core::edits::snap

namespace kavro_core::own_track {
struct TrackFacts;
enum class Trim;
}  // namespace kavro_core::own_track

namespace kavro_core::edit_rules {

/// An editing switch the preferences' "editor" group keeps: its key there, and its value where the group keeps
/// none (or keeps no true or false under the key).
struct Switch {
    std::string_view key;
    bool fallback = true;
};

inline constexpr Switch SNAPPING{"snapping", true};
inline constexpr Switch MAGNET{"mainMagnet", true};
inline constexpr Switch LINKAGE{"linkage", true};

/// The latest end a clip may have in a project of one's own footage, seconds (10 hours; a script's video ends at its
/// length): no cut, layer, sound, effect, marker or caption lies past it, whether the editor's own tools put it there
/// or a file says so, and nothing the editor holds for a project's length is made for more.
inline constexpr double OWN_LATEST_END = 36000;

/// The shortest sound a step places or leaves, seconds: a shorter piece is not kept.
inline constexpr double SHORTEST_SOUND = 0.5;

/// Whether a sound of `length` seconds is long enough to keep, with room for the microsecond rounding of stored
/// times. False for not-a-number.
[[nodiscard]] constexpr bool sound_kept(double length) { return length >= SHORTEST_SOUND - 0.000001; }

/// The editing switches as they stand in a project: whether it is made of one's own footage (its main track keeps
/// explicit times), the main-track magnet, linkage, snapping, and the project's length (the end of a script's video).
struct Standing {
    bool own = false;
    bool magnet = MAGNET.fallback;
    bool linkage = LINKAGE.fallback;
    double duration = 0;
    bool snapping = SNAPPING.fallback;
};

/// What the main track does when a step removes, shortens or moves one of its cuts.
enum class MainTrack : std::uint8_t {
    /// A script project's: its cuts stay the script's lines, so a moved edge rolls into the next cut and a removed
    /// cut leaves a gap in its place.
    Script,
    /// An own project's with the magnet on: the track closes up behind what the step removed or shortened.
    Ripple,
    /// An own project's with the magnet off: every other cut stays where it is, and a gap opens or closes beside the
    /// changed one (no gap is left at the track's end).
    Free,
};

/// What the words of a caption move with when a step moves the main track's cuts. A caption shows speech: it stays
/// with the voice it is spoken in, and the pictures' own speech moves with the pictures.
enum class CaptionsGo : std::uint8_t {
    /// Nothing moves them: linkage is off, or the track is a script's (its cuts keep to the narration's times).
    Stay,
    /// The voice they are spoken in (a voiceover recorded in the editor or brought in as speech): where it stays,
    /// they stay; where it moves, they move as far.
    Voice,
    /// The footage under them, as the clips linked to its cut follow it.
    Cuts,
};

/// Which captions follow the main track, in the words the linkage settings and a caption's details say it.
inline constexpr std::string_view CAPTIONS_FOLLOW_SPEECH =
    "Captions stay with the speech they show: over a voiceover they keep to the voice, wherever the clips go; over a "
    "clip's own sound they move with the clip.";

/// Whether the key that holds snapping off for one drag (Cmd or Ctrl) is down.
enum class SnapKey : std::uint8_t { Up, Held };

/// What the switches come to for a step: every edit step asks this object instead of weighing the switches itself.
class Rules {
  public:
    constexpr explicit Rules(Standing s) : s_(s) {}

    /// What the main track does under a step that removes, shortens or moves a cut; every step that changes a cut
    /// asks this rather than weighing the project's kind and the magnet itself.
    [[nodiscard]] constexpr MainTrack main_track() const {
        if (!s_.own) {
            return MainTrack::Script;
        }
        return s_.magnet ? MainTrack::Ripple : MainTrack::Free;
    }
    /// Whether the magnet closes up the main track behind what a step removes or shortens (`MainTrack::Ripple`).
    [[nodiscard]] constexpr bool ripples() const { return main_track() == MainTrack::Ripple; }
    /// How a trim of an own project's cut treats the cuts after it.
    [[nodiscard]] own_track::Trim trim() const;
    /// Whether the magnet may pack a main track of facts `facts` (null: not known) after a change, moving cuts the
    /// change did not touch: with the magnet on, unless the track is known to hold no gap before its last cut.
    [[nodiscard]] bool may_pack(const own_track::TrackFacts* facts) const;
    /// Whether the layers linked to the main track follow its cuts when a step moves them: in an own project with
    /// linkage on (which layers are linked is the link kinds' word).
    [[nodiscard]] constexpr bool follows() const { return s_.own && s_.linkage; }
    /// What the words of a caption move with under a step that moves the main track's cuts: `over_voice` when they
    /// lie in a voice of the project's sound (`music::is_voice`) as it was before the step.
    [[nodiscard]] constexpr CaptionsGo captions(bool over_voice) const {
        if (!follows()) {
            return CaptionsGo::Stay;
        }
        return over_voice ? CaptionsGo::Voice : CaptionsGo::Cuts;
    }
    /// The latest end a clip may be given: `OWN_LATEST_END` in an own project, else the project's length.
    [[nodiscard]] constexpr double latest_end() const { return s_.own ? OWN_LATEST_END : s_.duration; }
    /// Whether a dragged or dropped time snaps to the edges, marks and playhead in reach: with the snapping switch on,
    /// unless `key` holds it off for this drag.
    [[nodiscard]] edits::snap::Snapping snapping(SnapKey key) const;

  private:
    Standing s_;
};

}  // namespace kavro_core::edit_rules
