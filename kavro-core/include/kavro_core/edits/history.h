// The bounded undo and redo history of the editor: labelled snapshots of the document state before each change.
//
// `History` never looks inside a snapshot; it keeps, hands back and drops them. The editor keeps one per open
// timeline, each with a limit of `EDITOR_LIMIT` steps.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::edits::history {

/// The limit of every history the editor creates.
inline constexpr std::size_t EDITOR_LIMIT = 200;

/// One step: the label naming the change ("Split music") and the state before it (or, on the redo list, the
/// state that was current when the change was undone).
template <class T>
struct Step {
    std::string label;
    T snapshot;

    bool operator==(const Step&) const = default;
};

/// Undo and redo lists of labelled snapshots of type `T`, the undo list holding at most `limit` steps after a
/// `record`. Snapshots are taken and given back by value; pass them with `std::move` to avoid copies.
template <class T>
class History {
  public:
    explicit History(std::size_t limit) : limit_(limit) {}

    /// Appends the state before a change, drops the oldest steps beyond the limit, and empties the redo list.
    void record(std::string_view label, T snapshot) {
        undo_.push_back(Step<T>{std::string(label), std::move(snapshot)});
        if (undo_.size() > limit_) {
            const auto excess = static_cast<std::ptrdiff_t>(undo_.size() - limit_);
            undo_.erase(undo_.begin(), undo_.begin() + excess);
        }
        redo_.clear();
    }

    /// Takes the newest undo step and keeps `current` on the redo list under its label. The caller installs the
    /// returned snapshot. None (and `current` dropped) when there is nothing to undo.
    [[nodiscard]] std::optional<Step<T>> undo(T current) { return move_step(undo_, redo_, std::move(current)); }

    /// The mirror of `undo`: takes the newest redo step and keeps `current` on the undo list under its label.
    [[nodiscard]] std::optional<Step<T>> redo(T current) { return move_step(redo_, undo_, std::move(current)); }

    /// Folds every undo step after position `mark` (oldest first, from 0) into the step at `mark`, which takes
    /// `label` and keeps its snapshot, so one undo reverts them all. Nothing happens when `mark` is not below the
    /// length of the undo list. The redo list is not touched.
    void fold_since(std::size_t mark, std::string_view label) {
        if (mark >= undo_.size()) return;
        undo_.erase(undo_.begin() + static_cast<std::ptrdiff_t>(mark) + 1, undo_.end());
        undo_[mark].label = std::string(label);
    }

    /// Oldest first; the length is the mark a caller reads before a run of changes it will fold.
    [[nodiscard]] const std::vector<Step<T>>& undo_steps() const { return undo_; }
    /// The step to redo next last.
    [[nodiscard]] const std::vector<Step<T>>& redo_steps() const { return redo_; }
    [[nodiscard]] std::size_t limit() const { return limit_; }

  private:
    static std::optional<Step<T>> move_step(std::vector<Step<T>>& from, std::vector<Step<T>>& to, T current) {
        if (from.empty()) return std::nullopt;
        Step<T> step = std::move(from.back());
        from.pop_back();
        to.push_back(Step<T>{step.label, std::move(current)});
        return step;
    }

    std::vector<Step<T>> undo_;
    std::vector<Step<T>> redo_;
    std::size_t limit_;
};

}  // namespace kavro_core::edits::history
