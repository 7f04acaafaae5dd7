// The caption cues of a project's caption track: what a caption file beside an exported video holds.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kavro_core/caption_runs.h"
#include "kavro_core/model.h"
#include "kavro_text/captions.h"
#include "kavro_text/captions/files.h"
#include "kavro_text/captions/paging.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/captions/track_words.h"

namespace kavro_text::captions {

/// The stored settings of caption track `n` (0 the main captions, n ≥ 1 the n-th caption language), or null.
[[nodiscard]] const kavro_core::json::Value* track_settings(const kavro_core::model::Project& project, std::size_t n);
/// The same with any word list held in runs left empty (`kavro_core::caption_runs::Captions::shell`): for readers of
/// anything but the words, which would otherwise have the lists joined.
[[nodiscard]] const kavro_core::json::Value* track_shell(const kavro_core::model::Project& project, std::size_t n);

/// The number of caption languages stored in the project.
[[nodiscard]] std::size_t language_count(const kavro_core::model::Project& project);

/// The language code of caption track `n` ≥ 1 ("fr"), empty when there is none.
[[nodiscard]] std::string language_code(const kavro_core::model::Project& project, std::size_t n);

/// The words a track shows: its base words (the project's word timings for the main track, else the heard words of
/// its settings) or the user's edits of them, with the edits' page breaks (one flag per word).
struct TrackSource {
    std::vector<TimedWord> words;
    std::optional<std::vector<bool>> breaks;
    /// Whether each word's times are the voice's own (the user's edits mark typed and moved words estimated).
    std::vector<bool> exact;
    /// The look that reaches each word (`track_words::caption_looks`); empty when no word has one.
    std::vector<std::optional<track_words::CaptionLook>> looks;
};

/// The source of track `n`; nothing when the track is missing or off.
[[nodiscard]] std::optional<TrackSource> track_source(const kavro_core::model::Project& project, std::size_t n);

/// Whether track `n` has caption words to show (cheaper than making its cues).
[[nodiscard]] bool has_captions(const kavro_core::model::Project& project, std::size_t n);

/// One caption page of a track's source words: source words [first, last), the time it shows and its text (the
/// words joined by spaces).
struct CaptionPage {
    std::size_t first = 0;
    std::size_t last = 0;
    double start = 0;
    double end = 0;
    std::string text;

    bool operator==(const CaptionPage&) const = default;
};

/// How a track's words are paged in the picture: by `layout`, and pages the user broke by hand hold at most
/// `max_words` words (0: no limit).
struct TrackPaging {
    paging::PageLayout layout = paging::plain_layout();
    std::size_t max_words = 0;

    bool operator==(const TrackPaging&) const = default;
};

/// The pages of source words by a track's paging (the plain template's unless given) and the page breaks (one flag
/// per source word, none: no break of the user's), the last ending by `end` (none: its last word's end). `exact`
/// holds each source word's exact flag (a word past its end is exact): a page of a caption file's cue, whose words
/// are not, ends on the cue's end as the picture shows it. Empty without caption words.
[[nodiscard]] std::vector<CaptionPage> caption_pages(std::span<const TimedWord> source, const std::vector<bool>& exact,
                                                     const std::optional<std::vector<bool>>& breaks,
                                                     std::optional<double> end, const TrackPaging& rules = {});

/// The paging of a track with these stored settings as its picture shows it: its template's rules from `library`
/// (the plain one for an id the library does not hold) with the track's own paging choice, and as many words a
/// page as the track's word animation shows at a time. Lines are not measured here: a page of those words that
/// needs more lines than the template allows is cut further only in the picture.
[[nodiscard]] TrackPaging track_paging(const kavro_core::json::Value* stored, const templates::CaptionLibrary& library);

/// The caption templates of the installed text world; null before a world is installed.
[[nodiscard]] std::shared_ptr<const templates::CaptionLibrary> installed_templates();

/// One cue per caption page of track `n` as the installed text world's templates page it (the plain template's
/// before one is installed), in time order, its text the page's source words joined by spaces. Empty when the track
/// is missing or off or has no words.
[[nodiscard]] std::vector<files::Cue> caption_cues_of(const kavro_core::model::Project& project, std::size_t n);

/// One side of a step for `cues_around`: a track's settings held in runs, and the project's length then.
struct TrackSide {
    const kavro_core::caption_runs::Captions& settings;
    double duration = 0;
};

/// The cues of a track before and after a step, of the same stretch of captions.
struct CuesAround {
    std::vector<files::Cue> before;
    std::vector<files::Cue> after;
};

/// The cues of a track whose base words are its heard words (not the project's word timings), before and after a
/// move of its words (`track_words::moved_caption_words`, which says where it changed the edited words in `moved`),
/// over the captions from the one before the first change to the first that only moved: each as `caption_cues_of`
/// gives it, and every cue outside them the same on both sides (moved by the shift past them). Only the words there
/// are read. None when that can't be told from those words alone: the edited words are not what the track shows on
/// both sides, they hold no caption start there, the paging changed, or the project's end moved by another amount.
[[nodiscard]] std::optional<CuesAround> cues_around(const TrackSide& before, const TrackSide& after,
                                                    const track_words::MovedEdits& moved);

}  // namespace kavro_text::captions
