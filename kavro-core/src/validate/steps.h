// The steps of project validation shared between its source files, and the repairs noted so far.
#pragma once

#include "detail/member.h"
#include "kavro_core/validate.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kavro_core::validate::detail {

/// The repairs made so far; listed in ascending order whatever order the checks noted them in.
class Notes {
  public:
    void add(Repair r) { bits_ |= std::uint32_t{1} << static_cast<unsigned>(r); }
    [[nodiscard]] bool has(Repair r) const { return (bits_ >> static_cast<unsigned>(r)) & 1u; }
    [[nodiscard]] std::vector<Repair> list() const {
        std::vector<Repair> out;
        for (std::size_t i = 0; i < REPAIR_COUNT; ++i) {
            if (has(static_cast<Repair>(i))) out.push_back(static_cast<Repair>(i));
        }
        return out;
    }

  private:
    std::uint32_t bits_ = 0;
    static_assert(REPAIR_COUNT <= 32);
};

/// `check_array` with any test of an entry. A long list of records lies beyond the processor's caches, and each
/// check waits for the members and keys of its entry in turn: the entries a few places on are fetched ahead, the
/// way a walk over the cuts of a long track does.
template <class Rule>
[[nodiscard]] std::optional<std::string> check_entries(const json::Value* list, std::string_view key, Rule&& rule) {
    if (list == nullptr || !list->is_array()) return fmt::format("\"{}\" must be a list.", key);
    const json::Array& a = list->get_array();
    for (std::size_t i = 0; i < a.size(); ++i) {
        json::detail::fetch_ahead(a, i);
        if (!rule(a[i])) return fmt::format("\"{}\" entry {} is invalid.", key, i + 1);
    }
    return std::nullopt;
}

/// What the continuity check and the gap tidying read of one main-track entry. Validation learns it while it checks
/// the entry, so that neither walks the entries of a large track again.
struct EntryFacts {
    bool object = false;      ///< the entry is an object (the rest is empty when not)
    double start = NAN;       ///< "start" when a number, else NaN
    double end = NAN;         ///< "end" when a number, else NaN
    double index = NAN;       ///< "index" when a number, else NaN
    bool gap = false;         ///< "gap" is true
    bool hook = false;        ///< "hookIntro" is neither absent, null nor false
    bool transition = false;  ///< "transitionIn" is present
    bool unreadable = false;  ///< the entry failed its check and is left out (the rest is empty)
    /// The bits of the entry's keys (`json::detail::key_bit`), for the feature walk: every bit (any key may be held)
    /// unless `checked_entry` read them.
    std::uint64_t keys = ~std::uint64_t{0};
};

[[nodiscard]] EntryFacts entry_facts(const json::Value& entry);
/// The "motion" of a main-track entry: an object with "zoomFrom", "zoomTo", "panX", "panY" numbers (null: absent).
[[nodiscard]] bool is_motion(const json::Value* motion);
/// The facts of an entry that passes `validate::is_item`, read with its check in one pass over its members; none
/// when it does not pass.
[[nodiscard]] std::optional<EntryFacts> checked_entry(const json::Value& entry);

/// `validate::timeline_invariants_hold` and `validate::tidy_gaps` from the facts of the entries, in order.
[[nodiscard]] bool timeline_invariants_hold(const std::vector<EntryFacts>& items, double duration);
[[nodiscard]] json::Array tidy_gaps(json::Array items, const std::vector<EntryFacts>& facts);

/// A main track put end to end again, and the video's length it gives.
struct MendedTrack {
    json::Array items;  ///< not yet tidied: a gap made for a hole may lie beside a stored one
    double duration = 0;
};

/// Mends a track that fails the continuity check, each fault where it lies, and notes what it changed: the cuts are
/// taken in the order of their starts (the stored order among equal starts), so that cuts saved out of order but
/// fitting together lose nothing; an entry marked unreadable is left out (its caller notes it); a cut with no length
/// is taken out; one overlapping the cut before makes that cut end where it starts
/// (or, where that cut would be left with nothing, starts itself where that cut ends, its footage moving on with
/// it); a hole between cuts becomes a gap cut; times past `MAX_TRACK_TIME` are cut there; the stretch after the
/// last cut that the other tracks reach (`reach`: where the latest layer, music or effect clip ends) stays as a gap,
/// up to the stored length; and the length is where the track then ends (a track with no cut keeps a stored length
/// within those bounds, else 0; a `duration` of NaN is one that couldn't be read). Every "index" is then its position.
/// `facts` are those of `items`, in order.
[[nodiscard]] MendedTrack mend_track(json::Array items, const std::vector<EntryFacts>& facts, double duration,
                                     double reach, Notes& notes);

/// Where the latest stored layer, music or effect clip of the document ends ("end" of each entry of "overlays",
/// "music" and "effects" that reads as a finite number); 0 for none.
[[nodiscard]] double reach_of(const json::Object& document);

/// Whether tidying drops the transition into the entry: into a gap, and into the entry after one (`before`: the entry
/// kept before it, null for the first).
[[nodiscard]] inline bool drops_transition(const EntryFacts* before, const EntryFacts& f) {
    return (f.gap || (before != nullptr && before->gap)) && f.transition;
}

/// Whether `tidy_gaps` leaves the entry at `position` as it is, when no gaps merge before it: it keeps its transition
/// and its "index" is its position.
[[nodiscard]] inline bool tidying_keeps(const EntryFacts* before, const EntryFacts& f, std::size_t position) {
    return !drops_transition(before, f) && f.index == static_cast<double>(position);
}

/// The refusal reasons of the options, in order: "the frame is invalid." and so on; none when they pass.
[[nodiscard]] std::optional<std::string_view> options_refusal(const json::Object& options);

/// The options object rebuilt from its known keys; repairs are noted.
[[nodiscard]] json::Object rebuild_options(const json::Object& options, Notes& notes);

/// The phrase count and last word end of the document's (already checked) phrases.
[[nodiscard]] ScriptBounds bounds_of(const json::Object& document);

/// Appends "lineItems" and "candidatesByItem" when the stored line items are usable, else notes `LineItems`
/// (only when either key is present).
void write_line_items(const json::Object& document, const ScriptBounds& bounds, json::Object& out, Notes& notes);

/// Appends "lineParts" and "candidatesByPart" when the stored line parts are usable and not empty; notes
/// `LineParts` when they are present and unusable.
void write_line_parts(const json::Object& document, const ScriptBounds& bounds, json::Object& out, Notes& notes);

/// Plan data kept only when it passes its check, without a note.
[[nodiscard]] bool is_candidate_order(const json::Value& v);
[[nodiscard]] bool is_searched_queries(const json::Value& v);
[[nodiscard]] bool is_topic_candidates(const json::Value& v);
[[nodiscard]] bool is_topic_sheet(const json::Value& v);
[[nodiscard]] bool is_parts_version(const json::Value& v);

/// The stored lyric details are usable: an object holding a "song" object, a "lines" array and a "photos" array.
[[nodiscard]] bool is_lyric(const json::Value& v);

}  // namespace kavro_core::validate::detail
