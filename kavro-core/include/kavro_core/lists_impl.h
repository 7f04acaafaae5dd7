// The member definitions of `kavro_core::lists::List` and its lane functions (lists.h): included by
// lists.h, never on its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "kavro_core/lists.h"

namespace kavro_core::lists {

template <class T>
inline List<T>::List(std::vector<T> items) {
    if (items.empty()) {
        return;
    }
    auto table = std::make_shared<Table>();
    table->reserve(items.size());
    for (T& item : items) {
        table->push_back(std::make_shared<T>(std::move(item)));
    }
    table_ = std::move(table);
}

template <class T>
inline bool List<T>::equal(const List& a, const List& b) {
    if (a.table_ == b.table_) {
        return true;
    }
    if (a.size() != b.size()) {
        return false;
    }
    const Table& x = a.table();  // one may be null and the other an emptied table
    const Table& y = b.table();
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != y[i] && !(*x[i] == *y[i])) {
            return false;
        }
    }
    return true;
}

template <class T>
inline auto List<T>::common_ends(const List& other) const -> Ends {
    const Table& x = table();
    const Table& y = other.table();
    if (&x == &y) {
        return {x.size(), 0};
    }
    const std::size_t n = std::min(x.size(), y.size());
    Ends e;
    while (e.front < n && x[e.front] == y[e.front]) {
        ++e.front;
    }
    while (e.back < n - e.front && x[x.size() - 1 - e.back] == y[y.size() - 1 - e.back]) {
        ++e.back;
    }
    return e;
}

template <class T>
inline T& List<T>::edit(std::size_t i) {
    Slot& slot = own()[i];
    if (slot.use_count() != 1) {
        slot = std::make_shared<T>(std::as_const(*slot));
    }
    return *slot;
}

template <class T>
template <class Pred, class Change>
inline std::size_t List<T>::edit_if(Pred pred, Change change) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        if (pred(std::as_const((*this)[i]))) {
            change(edit(i));
            ++n;
        }
    }
    return n;
}

template <class T>
inline auto List<T>::insert(std::size_t i, T value) -> const_iterator {
    Table& t = own();
    auto at = t.insert(t.begin() + static_cast<std::ptrdiff_t>(i), std::make_shared<T>(std::move(value)));
    return const_iterator(at);
}

template <class T>
inline auto List<T>::insert(const_iterator pos, const List& other) -> const_iterator {
    const std::size_t i = index_of(pos);
    if (!other.empty()) {
        Table& t = own();
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(i), other.table_->begin(), other.table_->end());
    }
    return begin() + static_cast<std::ptrdiff_t>(i);
}

template <class T>
template <class It>
inline auto List<T>::insert(const_iterator pos, It first, It last) -> const_iterator {
    const std::size_t i = index_of(pos);
    Table added;
    for (; first != last; ++first) {
        added.push_back(std::make_shared<T>(*first));
    }
    if (!added.empty()) {
        Table& t = own();
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(i), added.begin(), added.end());
    }
    return begin() + static_cast<std::ptrdiff_t>(i);
}

template <class T>
inline auto List<T>::erase(const_iterator first, const_iterator last) -> const_iterator {
    const std::size_t i = index_of(first);
    const std::size_t j = index_of(last);
    if (i != j) {
        Table& t = own();
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(j));
    }
    return begin() + static_cast<std::ptrdiff_t>(i);
}

template <class T>
inline void List<T>::erase_at(const std::vector<std::size_t>& positions) {
    if (positions.empty()) {
        return;
    }
    Table& t = own();
    std::size_t to = positions.front();
    std::size_t next = 0;
    for (std::size_t from = to; from < t.size(); ++from) {
        if (next < positions.size() && positions[next] == from) {
            ++next;
        } else {
            t[to++] = std::move(t[from]);
        }
    }
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(to), t.end());
}

template <class T>
template <class Pred>
inline std::size_t List<T>::erase_if(Pred pred) {
    if (std::none_of(begin(), end(), pred)) {
        return 0;
    }
    Table& t = own();
    const std::size_t before = t.size();
    std::erase_if(t, [&](const Slot& s) { return pred(std::as_const(*s)); });
    return before - t.size();
}

template <class T>
inline void List<T>::resize(std::size_t n) {
    Table& t = own();
    const std::size_t old = t.size();
    t.resize(n);
    for (std::size_t i = old; i < n; ++i) {
        t[i] = std::make_shared<T>();
    }
}

template <class T>
template <class Less>
inline void List<T>::stable_sort(Less less) {
    if (std::is_sorted(begin(), end(), less)) {
        return;
    }
    Table& t = own();
    std::stable_sort(t.begin(), t.end(), [&](const Slot& a, const Slot& b) { return less(*a, *b); });
}

template <class T>
inline void List<T>::move(std::size_t from, std::size_t to) {
    if (from == to) {
        return;
    }
    Table& t = own();
    Slot s = std::move(t[from]);
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(from));
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(to), std::move(s));
}

template <class T>
inline auto List<T>::own() -> Table& {
    if (!table_) {
        table_ = std::make_shared<Table>();
    } else if (table_.use_count() != 1) {
        table_ = std::make_shared<Table>(*table_);
    }
    return *table_;
}

template <class T>
List<T> move_lane(const List<T>& list, std::uint64_t from, std::uint64_t to) {
    List<T> out = list;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint64_t l = out[i].lane;
        if (l == from) {
            out.edit(i).lane = to;
        } else if (from < to && from < l && l <= to) {
            out.edit(i).lane = l - 1;
        } else if (to < from && to <= l && l < from) {
            out.edit(i).lane = l + 1;
        }
    }
    return out;
}

template <class T>
List<T> drop_lane(const List<T>& list, std::uint64_t lane) {
    List<T> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::uint64_t l = list[i].lane;
        if (l == lane) {
            continue;
        }
        out.push_back_from(list, i);
        if (l > lane) {
            out.edit(out.size() - 1).lane = l - 1;
        }
    }
    return out;
}

}  // namespace kavro_core::lists
