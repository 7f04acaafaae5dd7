#pragma once
// The caption track edits: every change the captions panel, the caption menus and callers without a window make to
// a caption track's words — caption files in and out, row edits (words, times, split, merge, delete, colour), find
// and replace — read the track's stored settings, build new ones and hand them to the edit transaction as one
// undoable step. A track is named by its number: 0 the main captions, n ≥ 1 the n-th caption language.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_core/caption_runs.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/edit/snapshot.h"
#include "kavro_editor/editor/edit/step.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/files.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/track_words.h"
#include "kavro_text/edits.h"

namespace kavro_editor::editor {
class SessionCore;
}

namespace kavro_editor::editor::captions {

using kavro_text::captions::CaptionPage;
using kavro_text::captions::files::CaptionRead;
using kavro_text::captions::files::Cue;
using kavro_text::captions::files::LeftOut;
using kavro_text::captions::track_words::CaptionLook;
using kavro_text::captions::track_words::CaptionWords;

/// What a caption track shows now: its base words (what its edits are signed with), its words after the user's
/// edits, and their caption pages (the panel's rows), in time order.
struct TrackView {
    /// Shared: the view an edit makes of the words it stored holds the base words (and their signature, hashed
    /// once) of the view it edited.
    std::shared_ptr<const kavro_text::captions::track_words::BaseWords> base;
    CaptionWords words;
    std::vector<CaptionPage> rows;
    bool on = false;  ///< the track's captions are shown
    /// The caption templates the rows were paged by (null: none installed yet, paged as the plain template).
    std::shared_ptr<const kavro_text::captions::templates::CaptionLibrary> library;
    /// The paging the rows were made by, and the time the last row ends by (none: its last word's end).
    kavro_text::captions::TrackPaging paging;
    std::optional<double> paged_to;
};

/// The caption track `track` of the session's project as it stands, paged as its template says.
[[nodiscard]] TrackView track_view(const SessionCore& session, std::size_t track);

/// The same view, shared: the one the last caption edit made of the track it stored, or the one read last, while
/// the project is as it was then (the same edit count and templates); read anew and kept otherwise. The Captions tab
/// and the row edits read the track through it, so that the rows an edit made are not read again from the words it
/// stored.
[[nodiscard]] std::shared_ptr<const TrackView> shown_view(SessionCore& session, std::size_t track);

/// The main track's settings with the captions its template pages now made the person's own (each page's first word
/// starts a caption), so that a step moving their words moves each caption whole rather than paging the moved words
/// anew; none when the track's first word starts a caption already (the person's captions), or it shows no words.
[[nodiscard]] std::optional<kavro_core::caption_runs::Captions> pages_as_captions(const SessionCore& session);

/// The said sentence when a caption file has nothing the readers take.
inline constexpr std::string_view NO_CAPTIONS_READ =
    "That file has no captions Kavro can read (SRT, WebVTT, SCC, MCC, STL, TTML, LRC or ASS).";
/// The hint of the captions' Import button: the formats the readers take.
inline constexpr std::string_view IMPORT_HINT =
    "Captions made elsewhere brought in (SRT, WebVTT, SCC, MCC, EBU STL, TTML, LRC or ASS; they replace these).";
/// The said sentence when a caption file holds more words than a track keeps.
inline constexpr std::string_view TOO_MANY_WORDS =
    "That file has more than 50,000 words; a caption track holds no more.";
/// Said after what an import read when the track already showed those very captions, so no step was made.
inline constexpr std::string_view ALREADY_SHOWN = "The track already showed these captions, so nothing changed.";
/// The longest caption file read, in bytes.
inline constexpr std::uint64_t MAX_CAPTION_FILE_BYTES = 64ull << 20;

/// The cues of a caption file's bytes (any format the readers take) and those the reader left out, or the sentence
/// that none could be read: `NO_CAPTIONS_READ` when the readers found nothing, else how many cues were left out and
/// why, worded as `import_cues` words those it leaves out. Pure: safe on a worker thread.
[[nodiscard]] tl::expected<CaptionRead, commands::CommandError> read_cues(std::string_view bytes,
                                                                          std::optional<std::string_view> name);

/// The cues that fit a project of fixed length `duration`: those starting before 50 ms ahead of its end, cut at it.
[[nodiscard]] std::vector<Cue> cues_that_fit(std::span<const Cue> cues, double duration);

/// Replaces the words of `track` with the cues' (fitted to a fixed-length project) as one step "Captions from a
/// file", and says "Read {n} captions." with, when some of the file's cues were left out (those the reader left out,
/// given as `left_out`, those wholly inside the one before, those after a fixed-length project's end), how many and
/// why, and how many began inside the one before and were moved to its end. Cues that repeat what the one before
/// showed (captions painted on or rolled up) add only their new words. A file of the captions the track already
/// shows is told as read, followed by `ALREADY_SHOWN`, with no step made. Refused when no word is left: with how many
/// the reader left out and why when it left any out, else with the no-captions sentence; and with `TOO_MANY_WORDS` past
/// what a track keeps; nothing changes then.
[[nodiscard]] commands::Result import_cues(SessionCore& session, std::size_t track, std::span<const Cue> cues,
                                           const LeftOut& left_out = {});

/// A track's captions as a caption file.
struct CaptionFile {
    std::string name;
    std::string bytes;
    /// What the format could not hold, said after the file is saved ("2 captions had characters SCC can't hold
    /// (“א”, “好”): they were left out."); empty when it holds every caption whole.
    std::string unheld;
};

/// `track`'s captions as a caption file with extension `ext` ("srt", "vtt", "ttml", "scc", "stl", "dfxp", "txt");
/// refused with "There are no captions to export." when the track has none.
[[nodiscard]] tl::expected<CaptionFile, commands::CommandError> export_text(const SessionCore& session,
                                                                            std::size_t track, std::string_view ext);

/// Typed lines as captions from time `at` on, replacing the words they cover, as one step "Typed captions".
/// Refused with "Type a caption first — one a line." without a line, and "There’s no room for captions after the
/// playhead." when none fits a fixed-length project.
[[nodiscard]] commands::Result add_manual_captions(SessionCore& session, std::size_t track, std::string_view typed,
                                                   double at);

/// Stores `words` as the edits of `track` (turning its captions on when `turn_on`) as one step labelled `label`,
/// folding into the last step when `merge_key` repeats within its window. Not made when nothing changed (its
/// outcome `Same`), a lock refused it or the words would not be kept whole.
edit::Stepped set_words(SessionCore& session, std::size_t track, CaptionWords words, std::string_view label,
                        std::optional<std::string_view> merge_key = std::nullopt, bool turn_on = false);

/// The settings of `track` as stored and cleaned, or the default ones (the default template, captions off) when it
/// has none that read.
[[nodiscard]] kavro_text::captions::settings::CaptionSettings settings_of(const SessionCore& session,
                                                                          std::size_t track);

/// Stores `settings` (in their stored form) as the settings of `track` as one step `label`, folding into the last
/// step when `merge_key` repeats within its window.
bool change_settings(SessionCore& session, std::size_t track,
                     const kavro_text::captions::settings::CaptionSettings& settings, std::string_view label,
                     std::optional<std::string_view> merge_key = std::nullopt);

/// Gives `track` the animation choice `choice` (none: the template's own animations) as one step `label`, folding
/// into the last step when `merge_key` repeats within its window. A track without settings starts from the default
/// template with its captions off.
bool set_anim_choice(SessionCore& session, std::size_t track,
                     std::optional<kavro_text::captions::settings::AnimChoice> choice, std::string_view label,
                     std::optional<std::string_view> merge_key = std::nullopt);

/// Draws `track`'s captions in text look `look` (none: in its template's own look) as one step "Caption look".
bool set_text_look(SessionCore& session, std::size_t track, std::optional<std::string_view> look);

/// Picks caption template `id` for `track` as one step "Caption style: {name}" (captions on; the track's words
/// and font stay, its other overrides go).
bool pick_style(SessionCore& session, std::size_t track, std::string_view id, std::string_view name);

// ---- Row edits: `row` is an index of `TrackView::rows`; each is one undo step ----

/// The row's words made from `text`, spread over its time. An empty text deletes the row.
bool edit_row_text(SessionCore& session, std::size_t track, std::size_t row, std::string_view text);
/// Gives rows new words, each `(row, text)` spread over its row's time, as one step `label` (a row given twice takes
/// its last text). The number of rows written; refused with a sentence, nothing changed, for a row past the track's
/// rows or when the words are not kept.
[[nodiscard]] tl::expected<std::size_t, commands::CommandError> edit_row_texts(
    SessionCore& session, std::size_t track, std::span<const std::pair<std::size_t, std::string>> texts,
    std::string_view label);
/// Moves and stretches the row's words to [start, end] (kept within its neighbours); false for an empty span.
bool retime_row(SessionCore& session, std::size_t track, std::size_t row, double start, double end);
/// Splits the row before its word `word` (1 … words − 1; none: the middle word). False for a one-word row.
bool split_row(SessionCore& session, std::size_t track, std::size_t row, std::optional<std::size_t> word = {});
/// Splits the row before the word the time `t` is on (the first that ends after it); refused with a sentence when
/// that is the row's first word or no word ends after `t`.
bool split_row_at(SessionCore& session, std::size_t track, std::size_t row, double t);
/// Joins the row with the next one. False for the last row.
bool merge_row(SessionCore& session, std::size_t track, std::size_t row);
/// Deletes the rows' words ("Deleted a caption", "Deleted {n} captions").
bool delete_rows(SessionCore& session, std::size_t track, std::vector<std::size_t> rows);
/// Gives the row the colour (none: the template's) as "#rrggbb", folding into the last step when `merge_key`
/// repeats within its window (a drag through the colour popup is one step).
bool recolour_row(SessionCore& session, std::size_t track, std::size_t row, std::optional<std::string> colour,
                  std::optional<std::string_view> merge_key = std::nullopt);

/// Whether the user's edits of the track start a caption of their own at some word or give a caption colours.
[[nodiscard]] bool pages_pinned(const TrackView& view);
/// Every caption back to the pages its template makes, as one step "Captions paged by their style": the stored
/// caption starts and colours go, the words and their times stay. False when the edits hold neither.
bool reset_pages(SessionCore& session, std::size_t track);
/// Every caption back to the words it was heard with: the track's edits go, as one step "Captions back to the
/// voice’s words". False when the track has no edits.
bool reset_edits(SessionCore& session, std::size_t track);

// ---- Showing a caption track (the languages themselves: captions/languages.h) ----

/// Shows or hides the captions of `track` as one step "Captions shown" or "Captions hidden". Nothing when they
/// already are, for a language that is not stored, or when hiding a track without settings. `label` names the step
/// in place of those two.
bool set_shown(SessionCore& session, std::size_t track, bool on, std::optional<std::string_view> label = {});

// ---- Find and replace ----

/// The rows whose text holds `query`, letter case ignored (`kavro_text::edits::positions`); every row for an empty
/// query.
[[nodiscard]] std::vector<std::size_t> find_rows(std::span<const CaptionPage> rows, std::string_view query);
/// Replaces every match of `query` (letter case ignored) in the words of `rows` (every row when
/// empty) with `with` as one step "Replaced {n}"; the count of rows changed, 0 when nothing matched. A row the
/// replacement would leave blank is left alone.
std::size_t replace_in(SessionCore& session, std::size_t track, std::string_view query, std::string_view with,
                       std::span<const std::size_t> rows = {});

/// What `replace_in` would write, without writing it: the track's new settings value and the count of rows changed;
/// none when no row changes. `match` says whether letter case counts; with `only_at`, only the occurrence starting
/// at that UTF-16 offset of each row is replaced.
[[nodiscard]] std::optional<std::pair<kavro_core::json::Value, std::size_t>> replaced_in(
    const SessionCore& session, std::size_t track, std::string_view query, std::string_view with,
    std::span<const std::size_t> rows = {}, kavro_text::edits::MatchCase match = kavro_text::edits::MatchCase::No,
    std::optional<std::size_t> only_at = {});

/// Writes `value` as the settings of caption track `track` into `snap`; a language beyond the stored list takes
/// nothing.
void put_track_settings(edit::Snapshot& snap, std::size_t track, kavro_core::json::Value value);

}  // namespace kavro_editor::editor::captions
