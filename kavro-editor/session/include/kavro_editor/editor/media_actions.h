#pragma once
// Where media dropped on the timeline lands: the timeline works the target out from the pointer while an item is
// dragged over its lanes, and the editor's drop (`EditorState::drop_media`) places the item there; and what files
// read from the disk came to once added.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kavro_media/import.h"

namespace kavro_editor::editor::media_actions {

/// A layer starting at `time` (seconds) on a new track above all layer tracks.
struct NewTrack {
    double time = 0;
    bool operator==(const NewTrack&) const = default;
};
/// A layer starting at `time` on layer track `track` (0-based) when that track is free over the layer's span, else
/// on the first free track above it, else on a new top track.
struct OnTrack {
    std::uint64_t track = 0;
    double time = 0;
    bool operator==(const OnTrack&) const = default;
};
/// New cuts inserted into the main track at position `cut`.
struct MainAt {
    std::size_t cut = 0;
    bool operator==(const MainAt&) const = default;
};
/// The picture of main-track cut `cut` replaced.
struct OntoCut {
    std::size_t cut = 0;
    bool operator==(const OntoCut&) const = default;
};

using DropTarget = std::variant<NewTrack, OnTrack, MainAt, OntoCut>;

/// Where a new layer goes: on layer track `lane` when it is free over the layer's span, else the first free track
/// above it (none: a new track above all), starting at `time` (seconds).
struct LayerSpot {
    std::optional<std::uint64_t> lane;
    double time = 0;
    bool operator==(const LayerSpot&) const = default;
};

/// What files read from the disk came to once added to the project (`Session::add_read`): the pictures and videos
/// and the sounds now in the media bin, how many of those pictures and videos went onto the main track too, and the
/// files not used, each with why.
struct ReadAdded {
    std::size_t media = 0;
    std::size_t sounds = 0;
    std::size_t placed = 0;
    std::vector<kavro_media::import::Failure> failed;
};

}  // namespace kavro_editor::editor::media_actions
