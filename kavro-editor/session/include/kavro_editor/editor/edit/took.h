#pragma once
// What a step took from what lies on the pictures: the layers, sounds, effect clips and captions it removed, those it
// shortened or stretched, and those it left running past the pictures' end over new black, each in words. The edit
// transaction works it out for every step that moves or removes a stretch of the main track, and the step's undo label
// and every answer about the step say it the same way.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/model.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/files.h"
#include "kavro_text/captions/track_words.h"

namespace kavro_editor::editor::edit {

/// Names of what a step removed, shortened, squeezed, stretched, cut in two and left past the pictures' end, in the
/// order found: layers, sounds, effect clips, captions.
struct Took {
    std::vector<std::string> removed;
    /// Clips that lost time, captions that lost some of their words.
    std::vector<std::string> shortened;
    /// Captions that show all their words in less time.
    std::vector<std::string> squeezed;
    std::vector<std::string> stretched;
    /// Captions whose words now show as two or more captions, each in its own place.
    std::vector<std::string> cut_in_two;
    /// What the step left running further past the last picture than before: the black it now holds open at the
    /// end of the video grew by `black` seconds.
    std::vector<std::string> past_end;
    double black = 0;

    [[nodiscard]] bool empty() const {
        return removed.empty() && shortened.empty() && squeezed.empty() && stretched.empty() && cut_in_two.empty() &&
               past_end.empty();
    }
    /// Adds the names of `other` that this does not hold yet, and its black; a name it removes is no longer
    /// shortened, squeezed, stretched, cut in two or past the end.
    void add(const Took& other);
    bool operator==(const Took&) const = default;
};

/// How many names a label gives before it counts the rest ("… and 3 more").
inline constexpr std::size_t NAMED_TOOK = 3;

/// The layers, music clips and effect clips of `before` that `after` lacks (removed), holds shorter (shortened) or
/// longer (stretched): a clip is shorter when its length, with the pieces the step split off it (new clips of the same
/// name), lost more than the time tolerance. The clips `asked` names (by id) are left out: the step was asked to change
/// them.
[[nodiscard]] Took clips_taken(const Snapshot& before, const Snapshot& after, std::span<const std::string> asked = {});

/// The captions of one track's cues `before` that `after` lacks, by their words ("the caption “Bikes at the end”"),
/// those it holds with only a part of their words (shortened), with all of them in less time (squeezed) or in more
/// (stretched), and those whose words it holds as two or more captions (cut in two).
void captions_taken(std::span<const kavro_text::captions::files::Cue> before,
                    std::span<const kavro_text::captions::files::Cue> after, Took& took);

/// Where the pictures of `s` end: the end of its last cut that is not a gap (0 without one). What runs later holds
/// black open at the end of the video.
[[nodiscard]] double pictures_end(const Snapshot& s);

/// The pictures' ends before and after a step that grew the black at the end of the video.
struct EndsOfPictures {
    double before = 0;
    double after = 0;
};

/// The layers, music clips and effect clips that run further past the pictures' end after the step than before it
/// (matched by id; a clip the step put in is left out, its label names it). Read only for a step that grew the black at
/// the end.
void clips_past_end(const Snapshot& before, const Snapshot& after, EndsOfPictures ends, Took& took);

/// The captions of one track that run further past the pictures' end after the step than before it, told apart by
/// their words as `captions_taken` does them (words not there before are the step's own, and left out).
void captions_past_end(std::span<const kavro_text::captions::files::Cue> before,
                       std::span<const kavro_text::captions::files::Cue> after, EndsOfPictures ends, Took& took);

/// What a step that moved the main caption track's words took from its captions, read over the stretch it changed
/// (`kavro_text::captions::cues_around`): added to `took`. False, adding nothing, when the whole tracks must tell.
[[nodiscard]] bool moved_captions_taken(const kavro_text::captions::TrackSide& before,
                                        const kavro_text::captions::TrackSide& after,
                                        const kavro_text::captions::track_words::MovedEdits& moved, Took& took);

/// Which caption tracks `caption_cues` pages.
struct CaptionTracks {
    bool main = true;
    bool languages = true;
};

/// The captions of every caption track of `project` (the main one, then each language), one cue list per track; a
/// track `tracks` leaves out has none.
[[nodiscard]] std::vector<std::vector<kavro_text::captions::files::Cue>> caption_cues(
    const kavro_core::model::Project& project, CaptionTracks tracks = {});

/// "removed the text “A”, the sound “B”, the caption “C” and 2 more, and shortened the sound “D”", "squeezed the
/// caption “E”", "cut the caption “G” in two", "left the caption “F” past the pictures’ end, over 3 s of black";
/// empty when the step took nothing.
[[nodiscard]] std::string took_words(const Took& took);

/// The step's label with what it took: "Closed a gap and removed the text “A”", "Deleted cut 2, removed 2 texts …,
/// and shortened …"; the label alone when it took nothing.
[[nodiscard]] std::string took_label(std::string_view label, const Took& took);

/// What the step took as a sentence of its own ("Removed the caption “Hi” and shortened the sound “Song”."); empty
/// when it took nothing.
[[nodiscard]] std::string took_sentence(const Took& took);

}  // namespace kavro_editor::editor::edit
