// Parsing one JSON text: as a whole on the calling thread, or a large document's long lists in pieces on several;
// either within a memory bound when one is given.
#pragma once

#include "kavro_core/json.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kavro_core::json::detail {

/// The memory bound of one bounded parse, shared by the threads that parse its pieces: what their trees have
/// taken so far, and whether one of them went past the bound.
struct Budget {
    explicit Budget(std::size_t bound) : limit(bound) {}
    const std::size_t limit;
    std::atomic<std::size_t> spent{0};
    std::atomic<bool> over{false};
};

/// What a tree being built and the parse's stack have taken, counted from above by the JSON library's layout (a
/// container's block has a 32-byte header; a value is 16 bytes, a member 32 and, in an object of more than 18, 4
/// more for its index; a long string's or a key's characters one more than its length, a string's past a header).
/// The stack holds every value of the containers still open (a key and a value for each member, the pieces of a
/// string being read), starts at 24 values and doubles when full, keeping the old block until the new one holds its
/// values: at most three times its most values at once.
///
/// A charge of a shared budget adds its tree to the budget every `FLUSH_BYTES` and judges the bound by what every
/// piece took as last seen: the threads together overshoot it by less than `FLUSH_BYTES` each.
class Charge {
  public:
    static constexpr std::size_t FLUSH_BYTES = 64 << 10;

    explicit Charge(std::size_t limit) : limit_(limit) {}
    explicit Charge(Budget& budget) : limit_(budget.limit), shared_(&budget.spent) {
        others_ = shared_->load(std::memory_order_relaxed);
    }

    [[nodiscard]] bool over() const { return over_; }
    [[nodiscard]] std::size_t limit() const { return limit_; }

    bool scalar() { return pushed(1, 0); }
    bool string(std::size_t n) { return pushed(1, n > 14 ? n + 32 : 0); }
    bool key(std::size_t n) { return pushed(1, n + 8); }
    bool chars(std::size_t n) {
        chars_ += n;
        return check();
    }
    bool array(std::size_t n) { return closed(n, 32 + 16 * n); }
    bool object(std::size_t n) { return closed(2 * n, 32 + 36 * n); }

    /// Adds what this charge's tree took since the last time to the shared budget, if any.
    void flush() {
        if (shared_ == nullptr || tree_ == flushed_) return;
        const std::size_t add = tree_ - flushed_;
        const std::size_t all = shared_->fetch_add(add, std::memory_order_relaxed) + add;
        flushed_ = tree_;
        others_ = all - tree_;
    }

    /// Takes back from the shared budget all this charge added to it, for a parse given up to be made again.
    void give_back() {
        if (shared_ != nullptr) shared_->fetch_sub(flushed_, std::memory_order_relaxed);
        flushed_ = 0;
    }

  private:
    bool pushed(std::size_t values, std::size_t bytes) {
        chars_ = 0;
        live_ += values;
        tree_ += bytes;
        if (shared_ != nullptr && tree_ - flushed_ >= FLUSH_BYTES) flush();
        return check();
    }
    bool closed(std::size_t values, std::size_t bytes) {
        live_ -= std::min(live_, values);
        return pushed(1, bytes);
    }
    bool check() {
        const std::size_t slots = live_ + 2 + chars_ / 16;
        peak_ = std::max(peak_, slots);
        over_ = over_ || others_ + tree_ + 48 * std::max<std::size_t>(peak_, 24) > limit_;
        return !over_;
    }

    std::size_t limit_;
    std::atomic<std::size_t>* shared_ = nullptr;
    std::size_t others_ = 0;   // what the other pieces of the budget had taken when last seen
    std::size_t flushed_ = 0;  // of `tree_`, what the budget holds already
    std::size_t tree_ = 0;
    std::size_t live_ = 0;
    std::size_t peak_ = 0;
    std::size_t chars_ = 0;
    bool over_ = false;
};

/// The error of a text whose tree would take more than `limit` bytes.
[[nodiscard]] ReadError over_memory(std::size_t limit);
/// The error of a text longer than the bounds allow; none when it is not.
[[nodiscard]] std::optional<ReadError> too_long(std::string_view text, const Bounds& bounds);
/// The memory bound `bounds` gives.
[[nodiscard]] std::size_t memory_of(const Bounds& bounds);

/// Parses `text` as one value on the calling thread, nesting at most `max_depth` deep; with a budget, within what
/// is left of it (a refusal for memory marks the budget over).
[[nodiscard]] Read<Value> parse_whole(std::string_view text, int max_depth, Budget* budget = nullptr);

}  // namespace kavro_core::json::detail
