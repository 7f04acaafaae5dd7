#pragma once
// Editing the video by its words: the words of a caption track as a transcript, the filler words and long pauses
// in it, and cutting stretches of time out of the whole timeline — every clip, marker and caption track moving up
// behind each cut — as one undoable step. Only projects of the user's own footage are cut this way: a video made
// from a script or a song follows its voice or its music.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/edits/span_cut.h"
#include "kavro_editor/editor/edit/step.h"
#include "kavro_text/captions.h"

namespace kavro_editor::editor {
class SessionCore;
}

namespace kavro_editor::editor::captions::transcript {

using kavro_core::edits::span_cut::Span;
using kavro_text::captions::TimedWord;

/// A run of picked transcript words, `first` ≤ `last`, both included.
using WordPick = std::pair<std::size_t, std::size_t>;

/// A cut word's span runs on toward the next word by at most this, seconds.
inline constexpr double WORD_TAIL = 0.25;
/// Silences between words longer than this are pauses, seconds.
inline constexpr double PAUSE_OVER = 1.0;
/// Kept at each side of a shortened pause, seconds.
inline constexpr double PAUSE_MARGIN = 0.15;

/// The words of caption track `track` as the user edited them, in time order, cut words left out; empty for a
/// project that is not of the user's own footage.
[[nodiscard]] std::vector<TimedWord> words(const SessionCore& session, std::size_t track);

/// Whether a word is a filler ("um", "uh", "erm" …): its letters, lower-cased, are one of them.
[[nodiscard]] bool is_filler(std::string_view word);

/// The time that removes words `first` to `last`: from the first's start to the last's end, run on toward the
/// next word by at most `WORD_TAIL`.
[[nodiscard]] Span word_span(std::span<const TimedWord> words, std::size_t first, std::size_t last);

/// One span per filler word, in order.
[[nodiscard]] std::vector<Span> filler_spans(std::span<const TimedWord> words);

/// One span per pause, leaving `PAUSE_MARGIN` of it at each side.
[[nodiscard]] std::vector<Span> pause_spans(std::span<const TimedWord> words);

/// What cutting stretches out did: whether a step was made, and the clip across an end of a stretch that could not
/// be cut there, when that kept the step from being made.
struct SpansCut {
    bool done = false;
    std::optional<kavro_core::edits::span_cut::Holder> held;
};

/// Cuts `spans` out of the project as the step `step` (which places every track itself:
/// `edit::TrackChange::EveryTrack`): every list closes up behind them by the rule of `span_cut::cut_spans` and every
/// caption track keeps in step; the playhead moves back by the time cut before it. A span reaching within half a frame
/// of the end is taken through it. Nothing changes for a project not of own footage, spans under a frame, a cut that
/// changes nothing, one the edit refuses (a locked row, said by the edit), or a stretch a clip holds (handed back, not
/// said).
[[nodiscard]] SpansCut cut_spans_out(SessionCore& session, edit::Step step, std::vector<Span> spans);

/// `cut_spans_out`, saying what holds a stretch ("Nothing was cut: …"). True when a step was made.
bool cut_out_spans(SessionCore& session, std::string_view label, std::vector<Span> spans);

/// The clip that holds a stretch, in words: "the sound “Song”", "the layer on track 2", "the effect on effect
/// track 1".
[[nodiscard]] std::string held_clip(const SessionCore& session, const kavro_core::edits::span_cut::Holder& held);

/// Why a stretch can't be cut, after `lead`: "{lead}: the sound “Song” starts too close before 0:04.00 to be cut
/// there. Trim or move it first." (or "ends too close after"; for a full list, that its track has no room for
/// another piece).
[[nodiscard]] std::string held_sentence(const SessionCore& session, std::string_view lead,
                                        const kavro_core::edits::span_cut::Holder& held);

/// Cuts the picked words of `track`'s transcript ("Deleted “{word}”", "Deleted {n} words"); false for a pick past
/// the words.
bool delete_words(SessionCore& session, std::size_t track, WordPick pick);

}  // namespace kavro_editor::editor::captions::transcript
