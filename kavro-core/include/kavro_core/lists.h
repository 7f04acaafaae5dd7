// The document's lists (cuts, layers, music clips, effect clips, markers): values whose unchanged elements are
// shared, not copied.
//
// A `List<T>` reads like a `std::vector<T>` of constant elements. Copying a list costs a pointer; a list is a plain
// value all the same: changing one copy never changes another. Each element is held as shared immutable storage, so
// changing one element of a list another copy shares copies that element and the list's table of elements, never the
// other elements. Undo steps, snapshots, the planner and saves on their jobs all hold lists this way.
//
//     List<Item> cuts = project.items;   // shares everything
//     cuts.edit(3).end = 2.5;            // copies cut 3 (and the table), once
//     cuts.insert(4, piece);             // the other cuts stay shared with `project.items`
//
// A list may be read from several threads at once; changing one is for its owner only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kavro_core::lists {

/// Asks the processor ahead for what a copy of an element will change outside the element (the counts of the
/// storage it shares), so that a batch copying thousands of elements does not wait for each in turn. Nothing by
/// default; an element type that shares storage specialises it beside its definition.
template <class T>
struct FetchParts {
    static void ahead(const T& /*element*/) {}
};

template <class T>
class List {
    using Slot = std::shared_ptr<T>;  // the element; never changed while another slot or table holds it
    using Table = std::vector<Slot>;  // never changed while another list holds it

  public:
    using value_type = T;
    using size_type = std::size_t;
    using reference = const T&;
    using const_reference = const T&;

    /// Random-access iterator over the elements, read only.
    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        const_iterator& operator--() {
            --at_;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(at_--); }
        const_iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

      private:
        friend class List;
        using Base = typename Table::const_iterator;
        explicit const_iterator(Base at) : at_(at) {}
        Base at_{};
    };
    using iterator = const_iterator;

    List() = default;
    // Implicit, so that an operation building a fresh `std::vector` hands it on as a list.
    List(std::vector<T> items);  // NOLINT(google-explicit-constructor)
    /// `n` default elements.
    explicit List(std::size_t n) : List(std::vector<T>(n)) {}
    List(std::initializer_list<T> items) : List(std::vector<T>(items)) {}
    template <class It>
    List(It first, It last) : List(std::vector<T>(first, last)) {}

    // ---- reading ----------------------------------------------------------------------------------------------

    [[nodiscard]] std::size_t size() const { return table_ ? table_->size() : 0; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] const T& operator[](std::size_t i) const { return *(*table_)[i]; }
    [[nodiscard]] const T& at(std::size_t i) const { return *table().at(i); }
    [[nodiscard]] const T& front() const { return *table_->front(); }
    [[nodiscard]] const T& back() const { return *table_->back(); }
    [[nodiscard]] const_iterator begin() const { return const_iterator(table().begin()); }
    [[nodiscard]] const_iterator end() const { return const_iterator(table().end()); }
    [[nodiscard]] const_iterator cbegin() const { return begin(); }
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    using reverse_iterator = const_reverse_iterator;
    [[nodiscard]] const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    [[nodiscard]] const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    [[nodiscard]] const_iterator cend() const { return end(); }

    /// A plain copy of the elements, for code that needs a `std::vector` (it copies every element).
    [[nodiscard]] std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

    /// Equal elements in the same order. Shared elements compare by pointer, so comparing a list with a copy
    /// changed in one place compares one element.
    friend bool operator==(const List& a, const List& b) { return equal(a, b); }

    /// Whether both lists hold the same table (and so are equal without looking at an element).
    [[nodiscard]] bool shares(const List& other) const { return table_ == other.table_; }
    /// Whether no other list shares this one's table, so that changing it copies no table.
    [[nodiscard]] bool alone() const { return !table_ || table_.use_count() == 1; }
    /// Whether the element at `i` of both lists is the same stored element.
    [[nodiscard]] bool shares(std::size_t i, const List& other, std::size_t j) const {
        return (*table_)[i] == (*other.table_)[j];
    }

    /// How many elements two lists share at their front and at their back.
    struct Ends {
        std::size_t front = 0;
        std::size_t back = 0;  ///< counted among the elements past `front` only

        bool operator==(const Ends&) const = default;
    };
    /// The stored elements this list and `other` have in common at both ends: the two differ at most in
    /// [front, size() - back) here and [front, other.size() - back) there, which is all an edit between them can
    /// have touched. Reads the tables only, never an element.
    [[nodiscard]] Ends common_ends(const List& other) const;

    // ---- changing -------------------------------------------------------------------------------------------

    /// The element at `i` to change in place; copied first when another list shares it. The reference stays valid
    /// until the list is next changed.
    [[nodiscard]] T& edit(std::size_t i);
    /// Calls `change(element)` on every element for which `pred(element)` holds, copying only those that
    /// another list shares; returns how many were changed.
    template <class Pred, class Change>
    std::size_t edit_if(Pred pred, Change change);
    [[nodiscard]] T& edit(const_iterator it) { return edit(static_cast<std::size_t>(it - begin())); }
    [[nodiscard]] T& edit_front() { return edit(0); }
    [[nodiscard]] T& edit_back() { return edit(size() - 1); }

    /// Puts element `j` of `from` at `i`, sharing it.
    void set_shared(std::size_t i, const List& from, std::size_t j) { own()[i] = (*from.table_)[j]; }
    /// Puts `value` at `i` in place of the element there.
    void set(std::size_t i, T value) { own()[i] = std::make_shared<T>(std::move(value)); }

    void push_back(T value) { own().push_back(std::make_shared<T>(std::move(value))); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        return *own().emplace_back(std::make_shared<T>(std::forward<Args>(args)...));
    }
    void pop_back() { own().pop_back(); }
    /// Appends element `i` of `from`, sharing it.
    void push_back_from(const List& from, std::size_t i) { own().push_back((*from.table_)[i]); }

    /// Inserts before position `i` (or the iterator `pos`); returns an iterator to the new element.
    const_iterator insert(std::size_t i, T value);
    const_iterator insert(const_iterator pos, T value) { return insert(index_of(pos), std::move(value)); }
    /// Inserts the elements of `other` before `pos`, sharing them.
    const_iterator insert(const_iterator pos, const List& other);
    template <class It>
    const_iterator insert(const_iterator pos, It first, It last);
    /// Appends the elements of `other`, sharing them.
    void append(const List& other) { insert(end(), other); }

    const_iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    const_iterator erase(const_iterator first, const_iterator last);
    /// Removes the elements at `positions` (ascending, each in range and named once), moving those after them up.
    void erase_at(const std::vector<std::size_t>& positions);
    /// Removes every element for which `pred(element)` holds; returns how many went.
    template <class Pred>
    std::size_t erase_if(Pred pred);
    void clear() { table_.reset(); }
    void reserve(std::size_t n) { own().reserve(n); }
    /// Shortens to `n` elements or grows to `n` with default elements.
    void resize(std::size_t n);
    /// Shortens to `n` elements (a longer `n` is ignored).
    void truncate(std::size_t n) {
        if (n < size()) {
            own().resize(n);
        }
    }

    /// Reorders the elements by `less(a, b)` without copying any, keeping the order of equal ones.
    template <class Less>
    void stable_sort(Less less);
    /// Moves the element at `from` to position `to` (counted after it left), without copying any.
    void move(std::size_t from, std::size_t to);
    /// Exchanges the elements at `a` and `b`.
    void swap_elements(std::size_t a, std::size_t b) {
        if (a != b) {
            Table& t = own();
            std::swap(t[a], t[b]);
        }
    }

    /// Makes ready, at most `most` at a time, the blocks that batches and appenders (below) make new elements in:
    /// allocated and written once ahead, so that an edit copying thousands of elements finds its memory in place.
    /// A ripple of a long track spent a fifth of its time with the system handing it fresh pages for its copies.
    /// Keeps `elements`' worth ready (what is ready beyond that is freed); true when that much is ready. Meant for
    /// quiet moments between edits (the editor's frames without an edit); any thread.
    static bool make_ready(std::size_t elements, std::size_t most);

  private:
    static constexpr std::size_t BLOCK = 64;

    using Block = std::shared_ptr<std::vector<T>>;  // never grown past its first allocation, so elements stay put

    // Where new elements are made: side by side, `BLOCK` to an allocation, each block freed with the last
    // of its elements.
    class Blocks {
      public:
        /// The element made from `value`: a copy is made in its place, not on the way there and moved (that took a
        /// ripple of a long track a fifth longer).
        template <class U>
        [[nodiscard]] Slot put(U&& value);

      private:
        Block block_;
    };

    // The blocks `make_ready` made, for every list of this element type.
    struct Ready {
        std::mutex lock;
        std::vector<Block> blocks;
    };
    static Ready& ready() {
        static Ready r;
        return r;
    }
    // A block made ready, or else a fresh one.
    static Block take_block();

  public:
    // Made many elements at a time (list_builders.h).
    class Batch;
    class Remake;
    class Appender;

  private:
    static bool equal(const List& a, const List& b);
    static const Table& none() {
        static const Table empty;
        return empty;
    }
    const Table& table() const { return table_ ? *table_ : none(); }
    std::size_t index_of(const_iterator it) const {
        return table_ ? static_cast<std::size_t>(it.at_ - table_->cbegin()) : 0;
    }

    // The table to change: copied (pointers only) when another list shares it.
    Table& own();

    std::shared_ptr<Table> table_;  // null when empty
};

/// `list` with lane `from` moved to lane `to`; the lanes between shift by one to make room, the rest stay. Works on
/// any list whose elements carry a `lane` number (music clips, overlays).
template <class T>
[[nodiscard]] List<T> move_lane(const List<T>& list, std::uint64_t from, std::uint64_t to);

/// `list` without the elements on lane `lane`; the elements of the lanes above it move down one, the rest stay.
/// Works on any list whose elements carry a `lane` number (music clips, overlays, effect clips).
template <class T>
[[nodiscard]] List<T> drop_lane(const List<T>& list, std::uint64_t lane);

}  // namespace kavro_core::lists

#include "kavro_core/list_builders.h"  // IWYU pragma: export
#include "kavro_core/lists_impl.h"     // IWYU pragma: export
