// What the timeline reads of every cut of the main track: each cut's start and end and the marks kept in its keys
// (a gap, a transition leading into it, the compound clip it belongs to). Zoomed out over a large project the scene
// walks every cut; reading each cut, and a kept key of it, costs many milliseconds when the cuts are not in the
// cache (as right after opening one), while one flat table of them is read in a fraction of that. So the marks are
// read once per list of cuts, on a job where that can be done, and kept with that list by whoever holds it.
//
//     auto marks = TrackMarks::of(items);                   // reads every cut
//     auto later = TrackMarks::after(marks, items, edited);  // reads only the cuts an edit can have touched
#pragma once

#include "kavro_core/compound.h"
#include "kavro_core/lists.h"
#include "kavro_core/model.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavro_core::timeline::scene {

/// What one list of cuts holds, read from each cut. It does not hold the list it was read from: the holder keeps the
/// two together (by the list's shared storage, `List::shares`).
struct TrackMarks {
    /// One cut's times and marks.
    struct Cut {
        double start = 0;
        double end = 0;
        std::uint8_t flags = 0;  ///< `GAP`, `TRANSITION`, `COMPOUND`

        bool operator==(const Cut&) const = default;
    };
    /// A transition leading into a cut, as `edits::transitions::CutTransition::of` reads it.
    struct Transition {
        std::size_t cut = 0;
        std::string type;
        double length = 0;  ///< seconds, unchecked

        bool operator==(const Transition&) const = default;
    };

    std::vector<Cut> cuts;                         ///< by position on the track
    std::vector<Transition> transitions;           ///< by cut
    std::vector<compound::CompoundRun> compounds;  ///< in track order, as `compound::compound_runs` finds them

    static constexpr std::uint8_t GAP = 1;
    static constexpr std::uint8_t TRANSITION = 2;
    static constexpr std::uint8_t COMPOUND = 4;

    /// The marks of `items`, reading every cut.
    [[nodiscard]] static TrackMarks of(const lists::List<model::Item>& items);
    /// The marks of `items` from `marks`, those of `before`: only the cuts between the ends the two lists share
    /// (`List::common_ends`) are read.
    [[nodiscard]] static TrackMarks after(const TrackMarks& marks, const lists::List<model::Item>& before,
                                          const lists::List<model::Item>& items);

    [[nodiscard]] bool is_gap(std::size_t cut) const { return has(cut, GAP); }
    [[nodiscard]] bool has_transition(std::size_t cut) const { return has(cut, TRANSITION); }
    /// The transition leading into `cut`; none when no transition does.
    [[nodiscard]] const Transition* transition_at(std::size_t cut) const;
    /// The run of compound clip that holds `cut`; none when the cut is in none.
    [[nodiscard]] const compound::CompoundRun* compound_at(std::size_t cut) const;

    bool operator==(const TrackMarks&) const = default;

  private:
    [[nodiscard]] bool has(std::size_t cut, std::uint8_t flag) const {
        return cut < cuts.size() && (cuts[cut].flags & flag) != 0;
    }
};

/// Marks kept with the list of cuts they were read from, so that they are known by that list's storage: a list
/// changed since is a copy with a table of its own, never taken for the one read.
struct ListMarks {
    lists::List<model::Item> items;
    std::shared_ptr<const TrackMarks> marks;

    /// Reads the marks of `items` (every cut).
    [[nodiscard]] static ListMarks of(lists::List<model::Item> items);
    [[nodiscard]] bool describes(const lists::List<model::Item>& list) const { return marks && items.shares(list); }
};

}  // namespace kavro_core::timeline::scene
