// `SharedValue`: a record's part held as shared immutable storage, copied on write.
#pragma once

#include <memory>
#include <utility>

namespace kavro_core::model {

/// A value held as shared immutable storage: copying a holder copies a pointer and one count, not the value (the
/// lists of a long track copy thousands of records in one edit, and the parts they share were most of each copy).
/// A change goes through `edit()` or `emplace`, and `edit()` first copies the value when another holder shares it.
/// A reference from `edit()` stays valid until the holder is next copied or assigned.
///
/// A holder that was never given a value holds no storage and reads as a default `T`, and compares equal to one
/// holding a default `T`.
///
/// A value may be read from several threads at once; changing one is for its owner only.
template <class T>
class SharedValue {
  public:
    SharedValue() = default;
    explicit SharedValue(T v) : held_(std::make_shared<T>(std::move(v))) {}

    /// The value, read only: a default `T` when none was given.
    [[nodiscard]] const T& get() const { return held_ ? *held_ : fallback(); }
    /// The stored value; null when none was given.
    [[nodiscard]] const T* held() const { return held_.get(); }

    /// The value to change in place; copied first when another holder shares it (made when there is none).
    [[nodiscard]] T& edit() {
        if (!held_) {
            held_ = std::make_shared<T>();
        } else if (held_.use_count() != 1) {
            held_ = std::make_shared<T>(std::as_const(*held_));
        }
        return *held_;
    }
    template <class... Args>
    T& emplace(Args&&... args) {
        held_ = std::make_shared<T>(std::forward<Args>(args)...);
        return *held_;
    }
    /// Drops the stored value: the holder reads as a default `T` again.
    void reset() { held_.reset(); }

    /// Whether both hold the same stored value (or both none).
    [[nodiscard]] bool shares(const SharedValue& other) const { return held_ == other.held_; }
    /// Asks the processor for the count of the stored value ahead of a copy, which changes it: a walk copying
    /// thousands of records otherwise waits for each record's count in turn. Only a hint; nothing is read.
    [[gnu::always_inline]] void fetch_ahead() const {
        if (held_) {
            // The count sits just before the value in the one allocation `make_shared` made.
            __builtin_prefetch(reinterpret_cast<const char*>(held_.get()) - sizeof(void*) * 2, 1);
        }
    }

    /// Equal values, whether stored once, twice or not at all (a default).
    friend bool operator==(const SharedValue& a, const SharedValue& b) {
        return a.held_ == b.held_ || a.get() == b.get();
    }

  private:
    static const T& fallback() {
        static const T none{};
        return none;
    }

    std::shared_ptr<T> held_;  // null when none; never changed while another holder shares it
};

}  // namespace kavro_core::model
