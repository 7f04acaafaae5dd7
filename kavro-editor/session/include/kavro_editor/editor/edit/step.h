#pragma once
// One edit step as the edit transaction is given it: what it is called, which repeats fold into it, how its change
// treats the main track and what its own label names already. Every caller writes the step in one line,
// `session.edit({.label = "Deleted cut 2", .track = edit::laid_out_when_rippling(rules)}, change)`, and gets back how
// it ended.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavro_core/edit_rules.h"

namespace kavro_editor::editor::edit {

/// How the change of a step changes the main track, for the clips linked to its cuts (which follow them only in a
/// project whose rules say so: `kavro_core::edit_rules::Rules::follows`). What the main track does under a step is the
/// rules' word (`kavro_core::edit_rules::MainTrack`); this says only by which means the change makes it so.
enum class TrackChange : std::uint8_t {
    /// It may change the track in any way: every cut is marked before the change runs, so that following finds each.
    Any,
    /// It changes the track only through the session's layouts of the track it is handed (`ripple_delete`,
    /// `one_cut_layout`, `took_out`, `put_in`, `mark_whole` of `SessionCore`), if at all: those mark only the cuts
    /// they move, so the track is not marked whole first.
    LaidOut,
    /// It places the clips of every track itself (a stretch of time taken out of all of them): the linked clips do
    /// not follow its change of the main track a second time.
    EveryTrack,
};

/// `TrackChange::LaidOut` for a change that lays the track out through the session exactly when the magnet ripples
/// (a ripple delete or a trim closing up behind it; otherwise it leaves gaps or rolls the script's cuts by hand).
[[nodiscard]] constexpr TrackChange laid_out_when_rippling(const kavro_core::edit_rules::Rules& rules) {
    return rules.ripples() ? TrackChange::LaidOut : TrackChange::Any;
}

/// One edit step. `label` names it in the undo list (what it took from the other tracks is added to it); with
/// `merge`, a repeat of the same gesture (e.g. "music-duck-db") made within 1.5 s of the last one, with nothing
/// installed in between, folds into the step the first call made. `asked` names (by id) the clips the step was asked
/// to remove or make into something else: its own label names them, so what it took leaves them out. With
/// `even_if_same`, a step is made even when the lists stay as they are (a revert that changes more of the document
/// than its lists). `joins`, for the last change of a gesture made of several: the length of the undo list before
/// the first, whose steps fold with this one into one step `label` that names all they took. `rules`: the rules the
/// caller weighed the step by; the transaction and the session's layouts of the track keep to them for the whole
/// step (asked of the session once when not given). What the views point to must outlive the call.
struct Step {
    std::string_view label{};
    std::optional<std::string_view> merge{};
    TrackChange track = TrackChange::Any;
    std::span<const std::string> asked{};
    bool even_if_same = false;
    std::optional<std::size_t> joins{};
    /// The step changes the media bin: the snapshot its change is handed carries the bin's entries (`Snapshot::bin`),
    /// so that its undo puts back what it took out.
    bool bin = false;
    std::optional<kavro_core::edit_rules::Rules> rules{};
};

/// How a step ended: not run (a lyric project), nothing changed, refused by a lock, refused for taking the video past
/// the latest end a clip may have, installed.
enum class Outcome : std::uint8_t { NotRun, Same, Locked, TooLong, Installed };

/// What a step came to: how it ended, and the sentence the transaction said when it refused it (empty: none, as
/// when nothing changed). True when installed; an editing call answers with it through `commands::result_of`.
struct Stepped {
    Outcome outcome = Outcome::NotRun;
    std::string refusal;

    // Every caller asks first whether the step was made, as `if (session.edit(...))`.
    // NOLINTNEXTLINE(google-explicit-constructor)
    operator bool() const { return outcome == Outcome::Installed; }
};

}  // namespace kavro_editor::editor::edit
