#pragma once
// The imports into the open project, numbered as they start, and what the last few came to: whoever started one
// (an outside tool waiting to answer) reads its outcome by its number.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>

#include "kavro_editor/editor/media_actions.h"

namespace kavro_editor::app {

class ImportLog {
  public:
    /// The number of an import that starts now (1 for the first; 0 is never given).
    [[nodiscard]] std::uint64_t start() { return ++started_; }
    /// Keeps what import `number` came to; the oldest kept goes once `KEPT` are kept.
    void done(std::uint64_t number, editor::media_actions::ReadAdded added) {
        if (done_.size() >= KEPT) {
            done_.pop_front();
        }
        done_.emplace_back(number, std::move(added));
    }
    /// What import `number` came to; none while it runs, and for good once it is no longer kept.
    [[nodiscard]] std::optional<editor::media_actions::ReadAdded> of(std::uint64_t number) const {
        for (const auto& [n, added] : done_) {
            if (n == number) {
                return added;
            }
        }
        return std::nullopt;
    }

  private:
    /// A few are enough: an import's outcome is read in the frames right after it ends.
    static constexpr std::size_t KEPT = 8;
    std::uint64_t started_ = 0;
    std::deque<std::pair<std::uint64_t, editor::media_actions::ReadAdded>> done_;
};

}  // namespace kavro_editor::app
