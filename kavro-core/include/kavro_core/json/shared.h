// The document's JSON tree types, and trees held as shared immutable storage (`Shared`, `Kept`) with the typed
// readings made of them.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavro_core::json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;

/// Where a JSON tree allocates: the default heap, or a resource shared by a whole tree (a monotonic
/// resource makes building and freeing a large written document cheap).
using Storage = boost::json::storage_ptr;

/// Whether two trees are equal as JSON, as `==` tells it (objects in any key order; 1 and 1.0 differ), without
/// copying anything of either: the JSON library's own object comparison copies each member it compares, a whole
/// caption track's word list for the member that holds it.
[[nodiscard]] bool equal(const Value& a, const Value& b);
[[nodiscard]] bool equal(const Object& a, const Object& b);
[[nodiscard]] bool equal(const Array& a, const Array& b);

// ---- Shared trees -----------------------------------------------------------------------------

namespace detail {
/// One bit of 64 for a key, chosen by its length and three of its characters: a summary of an object's keys is the
/// bits of its keys together, and a key whose bit is not set is surely absent. A constant for a key written in the
/// code.
[[nodiscard]] [[gnu::always_inline]] constexpr std::uint64_t key_bit(std::string_view key) {
    if (key.empty()) return 1;
    const auto c = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(key[i])); };
    const std::uint64_t h = key.size() * 0x9E3779B1u + c(0) * 31 + c(key.size() / 2) * 7 + c(key.size() - 1);
    return std::uint64_t{1} << ((h ^ (h >> 6) ^ (h >> 12)) & 63);
}

/// One typed reading kept beside a shared tree: `kind` tells which reading it is, `next` the reading kept before it.
struct Memo {
    const void* kind = nullptr;
    std::shared_ptr<const void> value;
    std::shared_ptr<const Memo> next;
};
/// A distinct address for each type of reading.
template <class View>
inline constexpr char MEMO_KIND = 0;

/// The reading of kind `View` kept in `memo`, made by `read()` the first time it is asked. Several threads may ask
/// at once: each may make the reading, and the first one kept is the one every caller gets.
template <class View, class Reader>
[[nodiscard]] const View& kept_reading(std::atomic<std::shared_ptr<const Memo>>& memo, Reader&& read) {
    const void* kind = &MEMO_KIND<View>;
    std::shared_ptr<const Memo> head = memo.load(std::memory_order_acquire);
    for (const Memo* m = head.get(); m != nullptr; m = m->next.get()) {
        if (m->kind == kind) return *static_cast<const View*>(m->value.get());
    }
    auto made = std::make_shared<const Memo>(Memo{kind, std::make_shared<const View>(read()), head});
    const View* mine = static_cast<const View*>(made->value.get());
    while (!memo.compare_exchange_weak(head, made, std::memory_order_acq_rel)) {
        // Another thread kept a reading first: use its reading of this kind when it made one.
        for (const Memo* m = head.get(); m != nullptr; m = m->next.get()) {
            if (m->kind == kind) return *static_cast<const View*>(m->value.get());
        }
        made = std::make_shared<const Memo>(Memo{kind, made->value, head});
    }
    return *mine;
}

/// A shared tree and the typed readings made of it so far.
template <class T>
struct Node {
    T tree;
    mutable std::atomic<std::shared_ptr<const Memo>> memo;

    explicit Node(T t) : tree(std::move(t)) {}
};
}  // namespace detail

/// A JSON object or value held as shared immutable storage: copying one copies a pointer, and changing a copy
/// first copies the tree when another copy still holds it, so a copy never sees another's change. Records that
/// are copied by the thousand (a cut, its visual, a layer) keep their JSON parts this way, so that an edit
/// copying a record does not copy its trees.
///
/// Reads go through `get()` (or the object's read members, mirrored here); writes through the mirrored writing
/// members or `edit()`. A reference from `edit()` or a write member stays valid until the holder is next copied
/// or assigned: a copy made while it is held would see later writes through it.
///
/// A tree may be read from several threads at once; changing one is for its owner only.
///
/// An object also keeps a summary of its keys beside the pointer, so that looking up a key it does not hold
/// mostly reads nothing of the tree: the walks over every cut of a long track ask each cut for a key or two that
/// few hold ("gap", "transitionIn"), and following the pointer to every cut's tree was most of their time.
template <class T>
class Shared {
  public:
    Shared() = default;
    // Implicit, so that a record's part is set from a tree as before.
    Shared(T tree)  // NOLINT(google-explicit-constructor)
        : tree_(std::make_shared<detail::Node<T>>(std::move(tree))), keys_(summary_of(tree_->tree)) {}
    /// An object from its members: `Kept{{"gap", true}}`.
    Shared(std::initializer_list<std::pair<boost::json::string_view, boost::json::value_ref>> members) requires
        std::same_as<T, Object> : Shared(T(members)) {}
    /// From anything the tree is made from (an object for a value).
    template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, T> && !std::same_as<std::remove_cvref_t<U>, Shared> &&
             std::convertible_to<U&&, T>) Shared(U&& tree)
        : Shared(T(std::forward<U>(tree))) {}  // NOLINT(google-explicit-constructor)

    /// The tree, read only; an empty object (or null value) when none was set.
    [[nodiscard]] const T& get() const { return tree_ ? tree_->tree : none(); }
    operator const T&() const { return get(); }  // NOLINT(google-explicit-constructor)
    [[nodiscard]] const T& operator*() const { return get(); }
    [[nodiscard]] const T* operator->() const { return &get(); }

    /// The tree to change in place; copied first when another holder shares it.
    [[nodiscard]] T& edit() {
        // Any key may be added through the reference, now or later.
        if constexpr (std::same_as<T, Object>) keys_ = ANY_KEY;
        return own();
    }
    /// The typed reading `read(get())` of the tree, made the first time it is asked and kept with the tree: every copy
    /// holding the same tree shares it, and changing the tree drops it. `read` must depend on the tree alone, and
    /// one type of reading must always be made by the same rule. Several threads may ask at once (each may make the
    /// reading; one is kept). The reference stays valid while the tree is held unchanged.
    template <class View, class Reader>
    [[nodiscard]] const View& view(Reader&& read) const {
        if (!tree_) {
            static const View empty = read(none());
            return empty;
        }
        return detail::kept_reading<View>(tree_->memo, [&] { return read(std::as_const(tree_->tree)); });
    }

    /// Whether both hold the same stored tree.
    [[nodiscard]] bool shares(const Shared& other) const { return tree_ == other.tree_; }
    /// Whether a change would be made in place: no other holder shares the tree (an empty one is nobody's).
    [[nodiscard]] bool sole() const { return !tree_ || tree_.use_count() == 1; }

    /// Asks the processor for the count of the stored tree ahead of a copy, which changes it: a walk copying
    /// thousands of records otherwise waits for each record's counts in turn. Only a hint; nothing is read.
    [[gnu::always_inline]] void fetch_ahead() const {
        if (tree_) {
            // The count sits just before the tree in the one allocation `make_shared` made.
            __builtin_prefetch(reinterpret_cast<const char*>(tree_.get()) - sizeof(void*) * 2, 1);
        }
    }

    friend bool operator==(const Shared& a, const Shared& b) {
        return a.tree_ == b.tree_ || json::equal(a.get(), b.get());
    }
    friend bool operator==(const Shared& a, const T& b) { return json::equal(a.get(), b); }

    // ---- an object's (and for size, emptiness and iteration, an array's) read members ----
    [[nodiscard]] std::size_t size() const requires(std::same_as<T, Object> || std::same_as<T, Array>) {
        return get().size();
    }
    [[nodiscard]] bool empty() const requires(std::same_as<T, Object> || std::same_as<T, Array>) {
        return get().empty();
    }
    [[nodiscard]] const Value* if_contains(std::string_view key) const requires std::same_as<T, Object> {
        return may_hold(key) ? get().if_contains(key) : nullptr;
    }
    [[nodiscard]] bool contains(std::string_view key) const requires std::same_as<T, Object> {
        return may_hold(key) && get().contains(key);
    }
    [[nodiscard]] std::size_t count(std::string_view key) const requires std::same_as<T, Object> {
        return may_hold(key) ? get().count(key) : 0;
    }
    [[nodiscard]] const Value& at(std::string_view key) const requires std::same_as<T, Object> { return get().at(key); }
    [[nodiscard]] auto find(std::string_view key) const requires std::same_as<T, Object> {
        return may_hold(key) ? get().find(key) : get().end();
    }
    [[nodiscard]] auto begin() const requires(std::same_as<T, Object> || std::same_as<T, Array>) {
        return get().begin();
    }
    [[nodiscard]] auto end() const requires(std::same_as<T, Object> || std::same_as<T, Array>) { return get().end(); }
    [[nodiscard]] Storage storage() const { return get().storage(); }

    // ---- a value's read members ----
    [[nodiscard]] bool is_null() const requires std::same_as<T, Value> { return get().is_null(); }
    [[nodiscard]] bool is_object() const requires std::same_as<T, Value> { return get().is_object(); }
    [[nodiscard]] const Object* if_object() const requires std::same_as<T, Value> { return get().if_object(); }
    [[nodiscard]] const Object& get_object() const requires std::same_as<T, Value> { return get().get_object(); }
    [[nodiscard]] bool is_array() const requires std::same_as<T, Value> { return get().is_array(); }
    [[nodiscard]] const Array* if_array() const requires std::same_as<T, Value> { return get().if_array(); }
    [[nodiscard]] const Array& get_array() const requires std::same_as<T, Value> { return get().get_array(); }

    // ---- an object's write members (each copies a shared tree first) ----
    Value& operator[](std::string_view key) requires std::same_as<T, Object> {
        keys_ |= detail::key_bit(key);
        return own()[key];
    }
    template <class V>
    auto emplace(std::string_view key, V&& v) requires std::same_as<T, Object> {
        keys_ |= detail::key_bit(key);
        return own().emplace(key, std::forward<V>(v));
    }
    template <class V>
    auto insert_or_assign(std::string_view key, V&& v) requires std::same_as<T, Object> {
        keys_ |= detail::key_bit(key);
        return own().insert_or_assign(key, std::forward<V>(v));
    }
    std::size_t erase(std::string_view key) requires std::same_as<T, Object> {
        // The key's bit may stand for other keys too, so it stays.
        return contains(key) ? own().erase(key) : 0;
    }
    void clear() {
        tree_.reset();
        keys_ = {};
    }
    /// The tree, moved out when no other holder shares it (copied otherwise); this holder is left empty.
    [[nodiscard]] T take() {
        T out = tree_ && tree_.use_count() == 1 ? std::move(tree_->tree) : T(get(), Storage());
        clear();
        return out;
    }

    /// Whether the object may hold `key`: false only when it surely does not (nothing of the tree is read).
    [[nodiscard]] bool may_hold(std::string_view key) const requires std::same_as<T, Object> {
        return (keys_ & detail::key_bit(key)) != 0;
    }

  private:
    static constexpr std::uint64_t ANY_KEY = ~std::uint64_t{0};
    struct NoKeys {};
    // Objects only: the bits of every key held (and perhaps of keys no longer held); every bit when not known.
    using Keys = std::conditional_t<std::same_as<T, Object>, std::uint64_t, NoKeys>;

    static Keys summary_of(const T& tree) {
        if constexpr (std::same_as<T, Object>) {
            std::uint64_t keys = 0;
            for (const auto& kv : tree) keys |= detail::key_bit(kv.key());
            return keys;
        } else {
            return {};
        }
    }
    T& own() {
        if (!tree_) {
            tree_ = std::make_shared<detail::Node<T>>(T());
        } else if (tree_.use_count() != 1) {
            tree_ = std::make_shared<detail::Node<T>>(T(std::as_const(tree_->tree), Storage()));
        } else {
            // The tree is about to change in place: its readings no longer hold.
            tree_->memo.store(nullptr, std::memory_order_release);
        }
        return tree_->tree;
    }
    static const T& none() {
        static const T tree;
        return tree;
    }
    std::shared_ptr<detail::Node<T>> tree_;  // null when empty; never changed while another holder shares it
    [[no_unique_address]] Keys keys_{};
};

/// The keys of a record's JSON object that the record does not declare, in the order they were met; shared
/// between copies of the record until one of them changes.
using Kept = Shared<Object>;

}  // namespace kavro_core::json
