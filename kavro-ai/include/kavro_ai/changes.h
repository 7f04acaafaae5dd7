#pragma once
// What each assistant reply changed on the project's cuts and captions, so that one reply can be undone or redone
// as a whole later in the chat, even after other edits: a change is put back only where the project still shows
// what the reply left (undo) or found (redo); everything else is left alone and reported.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/lists.h"
#include "kavro_core/model.h"

namespace kavro_ai::changes {

using kavro_core::json::Object;
using kavro_core::json::Value;
using kavro_core::model::Item;
using Items = kavro_core::lists::List<Item>;

/// What a cut shows.
struct PictureState {
    std::optional<kavro_core::model::Visual> visual;
    Value motion;
    double video_offset = 0;
    bool weak = false;    ///< its kept "weak" is true
    bool chosen = false;  ///< its kept "chosen" is true
};

/// One recorded change of a reply.
struct Change {
    /// Another picture (or weak flag) on a cut; `cut` counts from 1, `start`/`end` are the cut's times after it.
    struct Picture {
        std::unique_ptr<PictureState> before, after;
        std::uint32_t cut = 0;
        double start = 0, end = 0;
    };
    /// Another transition into a cut: its kept "transitionIn" object before and after (none when it had none).
    struct Transition {
        std::optional<Object> before, after;
        std::uint32_t cut = 0;
        double start = 0, end = 0;
    };
    /// Other caption settings for the project.
    struct Captions {
        std::optional<Value> before, after;
    };
    std::variant<Picture, Transition, Captions> what;
};

/// The changes of every reply, by turn id, in the order made. Kept in memory for the chat agent's life.
struct TurnChanges {
    std::unordered_map<std::string, std::vector<Change>> replies;
    /// Appends `list` to the reply's changes; an empty list makes no entry.
    void add(const std::string& turn, std::vector<Change> list);
};

enum class Direction { Undo, Redo };

/// The cut list after applying a reply's changes, and the numbers (from 1, ascending) of the cuts changed and of
/// those left alone because the project no longer showed what was expected.
struct Applied {
    Items items;
    std::vector<std::uint32_t> done, skipped;
};

/// The caption settings after applying a reply's changes; `changed_since` when they had been changed by hand
/// since and nothing was put back.
struct CaptionsApplied {
    std::optional<Value> captions;
    bool put_back = false;
    bool changed_since = false;
};

[[nodiscard]] PictureState picture_of(const Item& cut);
/// The picture and transition changes from `before` to `after`; none when the edit added or removed cuts.
[[nodiscard]] std::vector<Change> diff_items(const Items& before, const Items& after);
[[nodiscard]] Applied apply_changes(const Items& current, const std::vector<Change>& changes, Direction direction);
[[nodiscard]] CaptionsApplied apply_caption_changes(const std::optional<Value>& current,
                                                    const std::vector<Change>& changes, Direction direction);
/// Same "type" and the same "duration" (exactly); other keys do not count, and {} is the same as none.
[[nodiscard]] bool same_transition(const std::optional<Value>& x, const std::optional<Value>& y);
/// Equal settings, leaving out "heard" and keys set to null; no settings differ from {}.
[[nodiscard]] bool same_captions(const std::optional<Value>& x, const std::optional<Value>& y);

}  // namespace kavro_ai::changes
