// The editing rules every edit step asks, whichever way it comes in (the window, a drag, a key, an outside tool):
// the editing switches the preferences keep, each declared once with its key and default, the limits every step
// keeps (the latest end a clip may have, the shortest sound), and `Rules`, what the switches come to in the open
// project.
#pragma once

#include <string_view>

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

/// The latest end a clip may have in a project of one's own footage, seconds (a script's video ends at its length).
inline constexpr double OWN_LATEST_END = 4294967295.0;

/// The shortest sound a step places or leaves, seconds: a shorter piece is not kept.
inline constexpr double SHORTEST_SOUND = 0.5;

/// Whether a sound of `length` seconds is long enough to keep, with room for the microsecond rounding of stored
/// times. False for not-a-number.
[[nodiscard]] constexpr bool sound_kept(double length) { return length >= SHORTEST_SOUND - 0.000001; }

/// The editing switches as they stand in a project: whether it is made of one's own footage (its main track keeps
/// explicit times), the main-track magnet, linkage, and the project's length (the end of a script's video).
struct Standing {
    bool own = false;
    bool magnet = MAGNET.fallback;
    bool linkage = LINKAGE.fallback;
    double duration = 0;
};

/// What the switches come to for a step: every edit step asks this object instead of weighing the switches itself.
class Rules {
  public:
    constexpr explicit Rules(Standing s) : s_(s) {}

    /// Whether the magnet closes up the main track behind what a step removes or shortens: in an own project with
    /// the magnet on. Otherwise a removed cut leaves a gap (own project) or the script's lines keep their places.
    [[nodiscard]] constexpr bool ripples() const { return s_.own && s_.magnet; }
    /// How a trim of an own project's cut treats the cuts after it.
    [[nodiscard]] own_track::Trim trim() const;
    /// Whether the magnet may pack a main track of facts `facts` (null: not known) after a change, moving cuts the
    /// change did not touch: with the magnet on, unless the track is known to hold no gap before its last cut.
    [[nodiscard]] bool may_pack(const own_track::TrackFacts* facts) const;
    /// Whether the layers linked to the main track follow its cuts when a step moves them: in an own project with
    /// linkage on (which layers are linked is the link kinds' word).
    [[nodiscard]] constexpr bool follows() const { return s_.own && s_.linkage; }
    /// The latest end a clip may be given: `OWN_LATEST_END` in an own project, else the project's length.
    [[nodiscard]] constexpr double latest_end() const { return s_.own ? OWN_LATEST_END : s_.duration; }

    [[nodiscard]] constexpr bool own() const { return s_.own; }
    [[nodiscard]] constexpr bool magnet() const { return s_.magnet; }

  private:
    Standing s_;
};

}  // namespace kavro_core::edit_rules
