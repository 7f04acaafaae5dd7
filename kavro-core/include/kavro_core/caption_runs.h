// A caption track's settings held with their two word lists ("heard"."words" and "edits"."words") cut into runs of
// entries in saved order, each run shared and never changed once made. The copies of a track's settings (the
// project's, the undo steps', a layout job's) share the runs, and an edit of a few words makes new runs only where
// the entries change: a track holds tens of thousands of words, and making, copying and comparing every entry on
// each edit took several frames.
#pragma once

#include "kavro_core/caption_words.h"
#include "kavro_core/json.h"

#include <atomic>
#include <concepts>
#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavro_core::caption_runs {

/// Entries of a run when a list is cut.
inline constexpr std::size_t RUN_LENGTH = 256;

/// What a run keeps of one entry that `caption_words::stored_word_of` reads, told by the code that made the entry
/// from its word (so that thousands of entries just written are not read again).
struct EntryFacts {
    bool heard_usable = false;  ///< finite times and a text that is not blank
    double latest = 0;          ///< the larger of the start and the end
};

/// The facts of an entry that reads as `w`.
[[nodiscard]] EntryFacts facts_of(const caption_words::StoredWord& w);

/// One run of stored entries, with what the end of the captions needs of them (worked out when the run is made).
struct Run {
    explicit Run(json::Array list);
    /// Entries every one of which reads, with their facts in the same order.
    Run(json::Array list, std::span<const EntryFacts> facts);

    json::Array entries;
    /// Entries the edited words' reader uses (those `caption_words::stored_word_of` reads), and the latest start or
    /// end among them (minus infinity when there is none).
    std::size_t edit_usable = 0;
    double edit_latest = 0;
    /// The same for the heard words' reader, which also leaves out blank texts and times that are not finite.
    std::size_t heard_usable = 0;
    double heard_latest = 0;
};
using RunPtr = std::shared_ptr<const Run>;

/// Typed readings kept beside a shared value: made the first time they are asked, by any thread.
class Readings {
  public:
    Readings() = default;
    Readings(const Readings&) = delete;
    Readings& operator=(const Readings&) = delete;

    /// The reading `read()` of kind `View`; one kind of reading must always be made by the same rule.
    template <class View, class Reader>
    [[nodiscard]] const View& view(Reader&& read) const {
        return json::detail::kept_reading<View>(memo_, std::forward<Reader>(read));
    }

  private:
    mutable std::atomic<std::shared_ptr<const json::detail::Memo>> memo_;
};

/// A stored word list as runs of entries in saved order.
class Words {
  public:
    /// The entries of `list` in runs of `RUN_LENGTH`, moved out of it.
    explicit Words(json::Array list);
    /// The same for entries every one of which reads, with their facts in the same order.
    Words(json::Array list, std::span<const EntryFacts> facts);
    /// Runs as given (runs of other lists are shared).
    explicit Words(std::vector<RunPtr> runs);

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] const std::vector<RunPtr>& runs() const { return runs_; }
    /// Calls `f(entry)` for every entry in order.
    template <class F>
    void each(F&& f) const {
        for (const RunPtr& run : runs_) {
            for (const json::Value& v : run->entries) f(v);
        }
    }
    /// The entries as one list.
    [[nodiscard]] json::Array joined(json::Storage sp = {}) const;
    /// The typed reading `read(*this)` of the list, kept with it.
    template <class View, class Reader>
    [[nodiscard]] const View& view(Reader&& read) const {
        return readings_.view<View>([&] { return read(*this); });
    }

    /// Equal entries in the same order; runs both lists share are not read.
    friend bool operator==(const Words& a, const Words& b);

  private:
    std::vector<RunPtr> runs_;
    std::size_t size_ = 0;
    Readings readings_;
};
using WordsPtr = std::shared_ptr<const Words>;

/// Cuts entries into runs of `RUN_LENGTH` and appends them to `runs`.
void add_runs(std::vector<RunPtr>& runs, json::Array entries);
/// The same for entries every one of which reads, with their facts in the same order.
void add_runs(std::vector<RunPtr>& runs, json::Array entries, std::span<const EntryFacts> facts);

/// A caption track's settings, of any type. When they are an object whose "heard" or "edits" is an object with a
/// "words" list, that list is held as runs and the settings' own "words" stands empty in its place (`shell`).
/// Copies share everything; nothing is ever changed in place.
class Captions {
  public:
    /// The settings as stored (implicit, so that a track's new settings are set from a tree as before).
    Captions(json::Value settings);  // NOLINT(google-explicit-constructor)
    /// From anything a tree is made from (an object).
    template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, json::Value> && !std::same_as<std::remove_cvref_t<U>, Captions> &&
             std::convertible_to<U&&, json::Value>) Captions(U&& settings)  // NOLINT(google-explicit-constructor)
        : Captions(json::Value(std::forward<U>(settings))) {}
    /// Settings from their parts: `shell` holds an empty "words" list where each list given stands.
    Captions(json::Value shell, WordsPtr heard, WordsPtr edits);

    /// The whole settings (made once from the runs, on the first call, by whichever thread asks).
    [[nodiscard]] const json::Value& get() const;
    operator const json::Value&() const { return get(); }  // NOLINT(google-explicit-constructor)
    [[nodiscard]] const json::Value& operator*() const { return get(); }
    [[nodiscard]] const json::Value* operator->() const { return &get(); }
    /// A new copy of the whole settings, made in `sp` (nothing is kept).
    [[nodiscard]] json::Value whole(json::Storage sp = {}) const;

    /// The settings with the lists held as runs left empty: all a reader of anything but the words needs.
    [[nodiscard]] const json::Value& shell() const;
    /// The heard words' and the edited words' lists when they are held as runs; null otherwise.
    [[nodiscard]] const Words* heard() const;
    [[nodiscard]] const Words* edits() const;
    [[nodiscard]] const WordsPtr& heard_runs() const;

    /// Whether both hold the same stored settings.
    [[nodiscard]] bool shares(const Captions& other) const { return node_ == other.node_; }
    /// The typed reading `read(*this)`, kept with the settings.
    template <class View, class Reader>
    [[nodiscard]] const View& view(Reader&& read) const {
        return readings().view<View>([&] { return read(*this); });
    }

    /// Equal as JSON (objects in any key order; 1 and 1.0 differ); runs both share are not read.
    friend bool operator==(const Captions& a, const Captions& b);

  private:
    struct Node;
    [[nodiscard]] const Readings& readings() const;
    std::shared_ptr<const Node> node_;
};

}  // namespace kavro_core::caption_runs
