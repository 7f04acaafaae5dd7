// The parts of `kavro_core::lists::List` that make many elements at a time: the batch that changes many in one
// go, the remake that builds a list afresh from another in one pass, the appender, and the blocks they make their
// elements in (lists.h): included by lists.h, never on its own.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "kavro_core/lists.h"

namespace kavro_core::lists {

/// Changes many elements of one list in one go: `edit(i)` gives element `i` to change as `List::edit` does,
/// but the copies of shared elements are made side by side, `BLOCK` to an allocation, while the elements a few
/// places on are fetched ahead (and what their copies will share, by `FetchParts`). Changing every later cut of
/// a long track so costs a loop over memory read and written in order: copying the 21,000 cuts after the middle
/// of a 50,000-cut track took 5.7 ms with an allocation for each cut, 1.5 ms in blocks. A block is freed with
/// the last of its elements. The list is changed only through the batch while it is in use.
template <class T>
class List<T>::Batch {
  public:
    static constexpr std::size_t BLOCK = List::BLOCK;

    explicit Batch(List& list) : list_(list), copied_(list.size()) {}

    [[nodiscard]] T& edit(std::size_t i);

  private:
    friend class Remake;
    static constexpr std::size_t AHEAD = 16;

    // Asks for every line of the element at `p`, so that it arrives while the elements before it are copied.
    static void fetch_ahead(const T* p);

    List& list_;
    Blocks blocks_;
    std::vector<bool> copied_;  // by position (the list keeps its size while the batch is used)
};

/// Makes a list afresh from the elements of another in one pass, in order: each element of `from` is either
/// shared (`share`) or copied to be changed (`copy`), or left out by naming neither. The copies are made side
/// by side as a batch makes them, with the elements a few places on fetched ahead. Taking cuts out of a long
/// track and laying the rest out so costs one pass: copying the whole table first, moving its later half up
/// and then replacing that half with the copies counted every cut's storage twice over (a sixth of a ripple
/// delete at 50,000 cuts). `out` is changed only through the remake while it is in use, and is not `from`.
template <class T>
class List<T>::Remake {
  public:
    /// Starts `out` empty (what it held goes), with room for `n` elements.
    Remake(List& out, const List& from, std::size_t n);

    /// Appends element `j` of `from`, sharing it. The first line of the element a few places on is asked for,
    /// where a caller reads what decides between sharing and copying it (a cut's place and times).
    void share(std::size_t j) {
        if (j + AHEAD < from_.size()) __builtin_prefetch(from_[j + AHEAD].get());
        table_.push_back(from_[j]);
    }
    /// Appends a copy of element `j` of `from` (its own, so it can be changed in place) and gives it to change.
    /// The reference stays valid while `out` keeps the copy.
    [[nodiscard]] T& copy(std::size_t j);

  private:
    static constexpr std::size_t AHEAD = 16;

    void fetch_ahead(std::size_t j) const {
        if (j + AHEAD < from_.size()) Batch::fetch_ahead(from_[j + AHEAD].get());
    }

    const Table& from_;
    Table& table_;
    Blocks blocks_;
};

/// Appends new elements made side by side, `Batch::BLOCK` to an allocation, as a batch makes its copies: a list
/// read element by element (the cuts of a project being opened) keeps them together, and a copy of its table
/// then counts its references in one place per block, not in every element's own allocation: with a count in
/// each cut, copying the table was more than half of deleting a cut of a 50,000-cut track. The list is changed
/// only through the appender while it is in use.
template <class T>
class List<T>::Appender {
  public:
    explicit Appender(List& list) : list_(list) {}
    void push_back(T value) { list_.own().push_back(blocks_.put(std::move(value))); }

  private:
    List& list_;
    Blocks blocks_;
};

template <class T>
inline bool List<T>::make_ready(std::size_t elements, std::size_t most) {
    const std::size_t wanted = (elements + BLOCK - 1) / BLOCK;
    Ready& r = ready();
    std::vector<Block> spare;  // freed outside the lock
    std::size_t have = 0;
    {
        const std::lock_guard hold(r.lock);
        if (r.blocks.size() > wanted) {
            spare.assign(std::make_move_iterator(r.blocks.begin() + static_cast<std::ptrdiff_t>(wanted)),
                         std::make_move_iterator(r.blocks.end()));
            r.blocks.resize(wanted);
        }
        have = r.blocks.size();
    }
    if (have >= wanted) {
        return true;
    }
    std::vector<Block> made;
    made.reserve(std::min(most, wanted - have));
    while (made.size() < std::min(most, wanted - have)) {
        Block block = std::make_shared<std::vector<T>>();
        block->reserve(BLOCK);
        // Written once so that the system gives it its pages now, not while an edit fills it.
        std::memset(static_cast<void*>(block->data()), 0, BLOCK * sizeof(T));
        made.push_back(std::move(block));
    }
    const std::lock_guard hold(r.lock);
    for (Block& block : made) {
        if (r.blocks.size() < wanted) {
            r.blocks.push_back(std::move(block));
        }
    }
    return r.blocks.size() >= wanted;
}

template <class T>
inline auto List<T>::take_block() -> Block {
    {
        Ready& r = ready();
        const std::lock_guard hold(r.lock);
        if (!r.blocks.empty()) {
            Block block = std::move(r.blocks.back());
            r.blocks.pop_back();
            return block;
        }
    }
    Block block = std::make_shared<std::vector<T>>();
    block->reserve(BLOCK);
    return block;
}

template <class T>
template <class U>
inline auto List<T>::Blocks::put(U&& value) -> Slot {
    if (!block_ || block_->size() == BLOCK) {
        block_ = take_block();
    }
    block_->emplace_back(std::forward<U>(value));
    return Slot(block_, &block_->back());
}

template <class T>
inline T& List<T>::Batch::edit(std::size_t i) {
    Table& t = list_.own();
    if (i + AHEAD < t.size()) {
        fetch_ahead(t[i + AHEAD].get());
    }
    // By now the element a few places on has arrived: what copying it will change (the counts of the storage it
    // shares) is asked for too.
    if (i + AHEAD / 2 < t.size()) {
        FetchParts<T>::ahead(std::as_const(*t[i + AHEAD / 2]));
    }
    Slot& slot = t[i];
    // A copy this batch made is held by this list alone: the table is not shared while the batch is in use.
    if (copied_[i] || slot.use_count() == 1) {
        return *slot;
    }
    slot = blocks_.put(std::as_const(*slot));
    copied_[i] = true;
    return *slot;
}

template <class T>
inline List<T>::Remake::Remake(List& out, const List& from, std::size_t n)
    : from_(from.table()), table_(*(out.table_ = std::make_shared<Table>())) {
    table_.reserve(n);
}

template <class T>
inline T& List<T>::Remake::copy(std::size_t j) {
    fetch_ahead(j);
    // What the copy a few places on will change is asked for too, as a batch does.
    if (j + AHEAD / 2 < from_.size()) {
        FetchParts<T>::ahead(std::as_const(*from_[j + AHEAD / 2]));
    }
    Slot& slot = table_.emplace_back(blocks_.put(std::as_const(*from_[j])));
    return *slot;
}

template <class T>
inline void List<T>::Batch::fetch_ahead(const T* p) {
    const char* bytes = reinterpret_cast<const char*>(p);
    for (std::size_t at = 0; at < sizeof(T); at += 64) {
        __builtin_prefetch(bytes + at);
    }
}

}  // namespace kavro_core::lists
