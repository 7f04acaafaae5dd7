// Making a caption track's word lists as runs (`kavro_core::caption_runs`) entry by entry, each run's entries in
// memory of the run's own.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "kavro_core/caption_runs.h"

namespace kavro_core::caption_runs {

/// Makes a list's runs entry by entry, in runs of `RUN_LENGTH`, as `add_runs` cuts them. Each run's entries, their
/// keys and their texts are made in one block of memory of the run's own (`storage()`), freed with the run: a list
/// of tens of thousands of entries made one allocation at a time was most of writing it. Once its run is made, a
/// copy of an entry made in that storage, by any thread, takes its memory from the heap.
class RunsMaker {
  public:
    /// For a list of `count` entries (a size to reserve; any number may be added).
    explicit RunsMaker(std::size_t count);
    RunsMaker(const RunsMaker&) = delete;
    RunsMaker& operator=(const RunsMaker&) = delete;
    ~RunsMaker();

    /// Where the next entry is to be made.
    [[nodiscard]] const json::Storage& storage();
    /// Adds an entry (made in `storage()`) that reads, with its facts.
    void add(json::Value entry, EntryFacts facts);
    /// The runs made, in order.
    [[nodiscard]] std::vector<RunPtr> take();

  private:
    void finish_run();

    std::size_t left_;
    std::vector<RunPtr> runs_;
    std::optional<json::Array> part_;
    std::vector<EntryFacts> facts_;
    class Arena;
    Arena* arena_ = nullptr;  ///< the open run's, owned by `part_`'s storage
};

}  // namespace kavro_core::caption_runs
