// A main-track cut of the typed project document: `Item`, its shot and edit mark, its JSON form and the facts read
// from it (gaps, transitions). Included through "kavro_core/model.h".
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/lists.h"
#include "kavro_core/model/shared_value.h"
#include "kavro_core/model/visual.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavro_core::model {

// ---- Item (a main-track cut) ------------------------------------------------------------------

/// Where a cut came from while an edit of the main track is being made: the edit marks every cut of the track
/// before the change with its position and start (`edits::link::tag_items`), and each piece of the changed track
/// tells by its mark which cut it was. The mark travels with every copy of the cut, is never saved, and is no part
/// of the cut's value: any two marks compare equal, so a marked cut still equals and shares its unmarked self.
/// Marking writes into cuts that other lists and threads share without copying them, so the cells are atomic.
class EditMark {
  public:
    struct Value {
        std::uint64_t epoch = 0;  ///< the marking that wrote it (0: never marked)
        std::uint64_t index = 0;  ///< the cut's position on the track before the change
        double start = 0;         ///< the start on that track of what this cut shows first

        bool operator==(const Value&) const = default;
    };

    EditMark() = default;
    EditMark(const EditMark& other) noexcept { set(other.get()); }
    EditMark& operator=(const EditMark& other) noexcept {
        set(other.get());
        return *this;
    }
    ~EditMark() = default;

    [[nodiscard]] Value get() const noexcept {
        return {epoch_.load(std::memory_order_relaxed), index_.load(std::memory_order_relaxed),
                start_.load(std::memory_order_relaxed)};
    }
    /// Writes the mark; const because marking a shared cut changes nothing of its value.
    void set(const Value& v) const noexcept {
        epoch_.store(v.epoch, std::memory_order_relaxed);
        index_.store(v.index, std::memory_order_relaxed);
        start_.store(v.start, std::memory_order_relaxed);
    }

    friend bool operator==(const EditMark&, const EditMark&) { return true; }

  private:
    mutable std::atomic<std::uint64_t> epoch_{0};
    mutable std::atomic<std::uint64_t> index_{0};
    mutable std::atomic<double> start_{0};
};

/// What a cut shows: its phrase, its visual and where in the footage it starts, its move and its keyword. A cut holds
/// it as one shared part, so that copying a cut (a ripple copies every later cut of a long track) takes one count.
struct Shot {
    std::uint64_t phrase_index = 0;
    SharedVisual visual;
    double video_offset = 0;
    json::Shared<json::Value> motion;  ///< the picture's move, not interpreted here
    std::string keyword;

    bool operator==(const Shot&) const = default;
};

struct Item {
    // The members a walk over every cut of a long track reads (its place, times, kept keys and mark) come first,
    // side by side: such a walk then reads a line or two of each cut, not four.

    /// The saved "index" less the cut's position in its track, modulo 2^64: 0 on a numbered track (every index its
    /// position). Held as a difference so that putting a cut in or taking one out renumbers the cuts after it
    /// without touching them; a cut outside a track counts as at position 0. `index_of` gives the saved number.
    std::uint64_t index_shift = 0;
    double start = 0;
    double end = 0;
    json::Kept extra;
    EditMark mark;  ///< not saved, not compared

    /// What the cut shows, read only (a default shot when none was set).
    [[nodiscard]] const Shot& shot() const { return shot_.get(); }
    /// What the cut shows, to change in place; copied first when another cut shares it. Change several of its
    /// members through one reference.
    [[nodiscard]] Shot& edit_shot() { return shot_.edit(); }
    /// Whether both cuts hold the same stored shot.
    [[nodiscard]] bool shares_shot(const Item& other) const { return shot_.shares(other.shot_); }

    bool operator==(const Item&) const = default;

  private:
    friend struct lists::FetchParts<Item>;
    SharedValue<Shot> shot_;
};
static_assert(std::is_nothrow_move_constructible_v<Item>, "lists of cuts move their cuts");

}  // namespace kavro_core::model

/// The counts of the storage a copy of a cut shares (its kept keys and its shot): a ripple copying every later cut of
/// a long track spent some two fifths of its time waiting for them.
template <>
struct kavro_core::lists::FetchParts<kavro_core::model::Item> {
    // Inlined: an out-of-line function made of prefetches alone is taken for one without effect and its call dropped.
    [[gnu::always_inline]] static void ahead(const kavro_core::model::Item& item) {
        item.extra.fetch_ahead();
        item.shot_.fetch_ahead();
    }
};

namespace kavro_core::model {

/// Reads one cut as if it stood at position 0 of a track (its "index" becomes its `index_shift`).
[[nodiscard]] json::Read<Item> read_item(json::Object&& o);
/// The list of cuts: the value must be an array of cut objects ("struct Item").
[[nodiscard]] json::Read<lists::List<Item>> read_items(json::Value&& v);
/// Writes one cut standing at `position` of its track.
[[nodiscard]] json::Object write_item(const Item& item, std::uint64_t position, json::Storage sp = {});
/// Writes one cut outside a track (as at position 0).
[[nodiscard]] json::Object write_item(const Item& item, json::Storage sp = {});
[[nodiscard]] json::Array write_items(const lists::List<Item>& items, json::Storage sp = {});

/// The saved "index" of the cut at position `k` of `items`.
[[nodiscard]] inline std::uint64_t index_of(const lists::List<Item>& items, std::size_t k) {
    return static_cast<std::uint64_t>(k) + items[k].index_shift;
}

/// Sets each cut's "index" to its position, copying only the cuts whose index differs.
void renumber(lists::List<Item>& items);

// Kept keys of a cut that the model reads.
inline constexpr std::string_view GAP = "gap";
inline constexpr std::string_view TRANSITION_IN = "transitionIn";

/// True when the cut's kept "gap" is the JSON value true.
[[nodiscard]] bool is_gap(const Item& item);
/// Whether a cut's kept keys hold "lyricScreen" (of any form): the cut is a screen of a lyric video's words.
[[nodiscard]] bool is_lyric_screen(const json::Object& cut_extra);

/// The transition leading into a cut, viewed in place.
struct TransitionIn {
    std::string_view type;
    double duration = 0;  ///< seconds, unchecked
};
[[nodiscard]] std::optional<TransitionIn> transition_in(const Item& item);
/// Whether the cut holds a transition leading into it, of any form.
[[nodiscard]] bool has_transition(const Item& item);
/// Takes away the transition leading into the cut; whether it held one. The cut's last kept key takes its place.
bool remove_transition(Item& item);
/// The "params" of the transition leading into a cut, viewed in place: an object, or null when either is not one.
[[nodiscard]] const json::Value* transition_params(const Item& item);

}  // namespace kavro_core::model
