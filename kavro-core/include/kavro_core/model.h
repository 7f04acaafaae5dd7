// The typed project document: `Project`, `Options`, `Item` (a main-track cut), `Visual`, and the `Shown`
// read view shared by cuts and overlay layers.
//
// Every record keeps the keys it does not declare in `extra` and writes them back unchanged after its
// declared keys. Strict readers fail on the first member of the wrong JSON type, then on the first missing
// required member.
#pragma once

#include "kavro_core/caption_runs.h"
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

using json::num_of;
using json::str_of;

// ---- Options ----------------------------------------------------------------------------------

/// The project's "options" object. Values are checked and repaired by the project rules, not here.
struct Options {
    std::string orientation;      ///< "portrait" or "landscape"
    std::string quality;          ///< "1080p" or "720p"
    std::string mix;              ///< "mix", "images" or "videos"
    json::Value voice;            ///< always present, may be null
    std::string cut_length_mode;  ///< "free" or "locked"
    std::optional<std::string> voice_service;
    std::optional<json::Value> ai33;
    std::optional<std::string> frame;
    std::optional<json::Value> canvas;
    std::optional<double> frame_rate;
    std::optional<bool> frame_original;
    json::Kept extra;
    /// The main caption track's settings held with their words in runs, once an edit has stored them so; "captions"
    /// in `extra` then holds null, keeping the key's place (`held_captions`).
    std::optional<caption_runs::Captions> main_captions;

    bool operator==(const Options&) const = default;
};

/// The main caption track's settings held in runs: `main_captions` while "captions" in `extra` holds null; null
/// otherwise (the settings, if any, are the tree in `extra`).
[[nodiscard]] const caption_runs::Captions* held_captions(const Options& o);

[[nodiscard]] json::Read<Options> read_options(json::Value&& v);
[[nodiscard]] json::Object write_options(const Options& o, json::Storage sp = {});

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

// ---- Shown: the read view of a timed clip -----------------------------------------------------

/// Read interface shared by a main-track cut and an overlay layer. Every operation is read-only and
/// allocates nothing.
class Shown {
  public:
    virtual ~Shown() = default;
    [[nodiscard]] virtual double start() const = 0;
    [[nodiscard]] virtual double end() const = 0;
    [[nodiscard]] virtual const Visual* visual() const = 0;
    [[nodiscard]] virtual double video_offset() const = 0;
    [[nodiscard]] virtual const json::Kept& extra() const = 0;

    /// The kept "off" is the JSON value true.
    [[nodiscard]] bool is_off() const { return json::flag_of(extra(), "off"); }
    /// The clip shows footage: its visual's kind is exactly "video".
    [[nodiscard]] bool is_clip() const {
        const Visual* v = visual();
        return v != nullptr && v->kind == "video";
    }
};

namespace detail {
inline const Visual* visual_ptr(const std::optional<Visual>& v) { return v ? &*v : nullptr; }
inline const Visual* visual_ptr(const Visual& v) { return &v; }

/// What a record shows: its own `visual` and `video_offset` members, or a cut's shot.
template <class Clip>
const Visual* visual_of(const Clip& clip) {
    return visual_ptr(clip.visual);
}
inline const Visual* visual_of(const Item& item) { return item.shot().visual.get(); }
template <class Clip>
double video_offset_of(const Clip& clip) {
    return clip.video_offset;
}
inline double video_offset_of(const Item& item) { return item.shot().video_offset; }
}  // namespace detail

/// `Shown` over a cut, or over any record with the members `start`, `end`, `visual`, `video_offset` and `extra`.
/// Holds a reference: the record must outlive the view.
template <class Clip>
class ShownOf final : public Shown {
  public:
    explicit ShownOf(const Clip& clip) : clip_(clip) {}
    double start() const override { return clip_.start; }
    double end() const override { return clip_.end; }
    const Visual* visual() const override { return detail::visual_of(clip_); }
    double video_offset() const override { return detail::video_offset_of(clip_); }
    const json::Kept& extra() const override { return clip_.extra; }

  private:
    const Clip& clip_;
};

/// The `Shown` view of a cut or a layer: `speed::rate_at(shown(item), t)`.
template <class Clip>
[[nodiscard]] ShownOf<Clip> shown(const Clip& clip) {
    return ShownOf<Clip>(clip);
}

/// Sets what a layer (any record with `visual` and `video_offset` members) shows and, when given, where in the
/// visual's footage it starts.
template <class Clip>
void show(Clip& clip, Visual visual, std::optional<double> video_offset = std::nullopt) {
    if (video_offset) clip.video_offset = *video_offset;
    clip.visual = std::move(visual);
}
/// `show` for a cut, which holds what it shows in one shared part: the part is copied first when another cut shares
/// it.
inline void show(Item& cut, Visual visual, std::optional<double> video_offset = std::nullopt) {
    Shot& shot = cut.edit_shot();
    if (video_offset) shot.video_offset = *video_offset;
    shot.visual = std::move(visual);
}

// ---- Project ----------------------------------------------------------------------------------

enum class Kind { Own, Lyric };

[[nodiscard]] json::Read<Kind> read_kind(const json::Value& v);
[[nodiscard]] std::string_view kind_text(Kind k);

/// The saved project document. Everything other subsystems keep at the top level (overlays, music,
/// effects, markers, captions, timelines …) travels in `extra`.
struct Project {
    std::uint8_t schema_version = 0;
    std::optional<std::vector<std::string>> requires_;  ///< "requires"
    std::optional<Kind> kind;
    std::string id;
    std::string name;
    std::string created_at;
    std::string updated_at;
    std::string script;
    Options options;
    // Held shared: the document is copied for every save, and a script's word lists can be long.
    json::Shared<json::Array> phrases;
    json::Shared<json::Array> keywords;
    json::Shared<json::Array> words;
    json::Shared<json::Array> candidates_by_phrase;
    double seed = 0;
    lists::List<Item> items;
    double duration = 0;
    json::Kept extra;

    bool operator==(const Project&) const = default;
};

/// Whether the project is made of the user's own footage (its main track closes up and takes gaps).
[[nodiscard]] inline bool is_own(const Project& p) { return p.kind == Kind::Own; }

/// Reads a project, moving texts, lists and kept values out of the value.
[[nodiscard]] json::Read<Project> read_project(json::Value&& v);
[[nodiscard]] json::Read<Project> read_project(json::Object&& o);
/// Reads a project from a borrowed document, copying only what the project keeps (into the default heap).
[[nodiscard]] json::Read<Project> read_project(const json::Object& o);
/// What a caller of `check_project` has checked already.
enum class Checked {
    Nothing,
    /// "items" is a list of entries that each read as a cut: validation's check of an entry asks more of it than
    /// reading one does. Only the list is then checked, not each entry again.
    Items,
};
/// Whether the document reads as a project, with the error `read_project` would give; nothing is copied.
[[nodiscard]] json::Read<void> check_project(const json::Object& o, Checked checked = Checked::Nothing);
/// Writes into `sp` when given, so that a caller can build the whole document in one resource.
[[nodiscard]] json::Object write_project(const Project& p, json::Storage sp = {});

/// "schemaVersion" as stored: the whole part of x when 1 <= x <= 255, else 0.
[[nodiscard]] std::uint8_t clamp_schema_version(double x);

}  // namespace kavro_core::model
