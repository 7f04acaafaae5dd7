#pragma once
// The editor's clipboard: what copy and cut put there, the sentence that says what it holds, and pasting a copied
// cut's look onto another cut.

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "kavro_core/edits/cuts.h"
#include "kavro_core/effects.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

namespace kavro_editor::editor::clipboard {

/// One copied main-track cut: what it shows and its length in seconds.
struct CopiedCut {
    kavro_core::edits::cuts::CutContent content;
    double length = 0;

    bool operator==(const CopiedCut&) const = default;
};

/// Copied main-track cuts (at least one) and the index of the first of them on the main track.
struct Cuts {
    std::vector<CopiedCut> pieces;
    std::size_t first = 0;

    bool operator==(const Cuts&) const = default;
};

/// What the clipboard holds: copies of cuts, overlays (at least one), music clips (at least one) or one effect
/// clip, ids included. A plain value: it shares nothing with the project.
struct Copied {
    std::variant<Cuts, kavro_core::lists::List<kavro_core::overlays::Overlay>,
                 kavro_core::lists::List<kavro_core::music::MusicClip>, kavro_core::effects::EffectClip>
        held;

    /// What the copy holds, as said after copying: "Copied cut 5", "Copied 3 cuts", "Copied the overlay",
    /// "Copied 2 overlays", "Copied the music clip", "Copied 2 music clips", "Copied the effect clip".
    [[nodiscard]] std::string copied_text() const;

    bool operator==(const Copied&) const = default;
};

/// `target` with the look of `look`: speed, pitch and speed curve (only on a video), colour adjustments and
/// filter (only on a cut with a picture), transform, animation, opacity, crop, flip, chroma key, mask, grade and
/// keyframes come from the look or are removed; the target keeps its place, length, visual, video offset and its
/// own volume keyframes.
[[nodiscard]] kavro_core::model::Item with_look(const kavro_core::model::Item& target,
                                                const kavro_core::edits::cuts::CutContent& look);

}  // namespace kavro_editor::editor::clipboard
