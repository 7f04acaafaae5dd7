// Results kept for the whole process by what they were made from: shader modules by program text, translated engine
// programs by source and constants. Making them costs far more than a copy; past the budget every kept one is
// dropped and made again when asked for. Shared by every thread, and never destroyed (a renderer may still ask while
// the process ends).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace kavro_render::detail {

template <class Key, class Value>
class Kept {
  public:
    /// The one kept store of this kind in the process.
    static Kept& process() {
        static auto* kept = new Kept;
        return *kept;
    }

    /// What was kept for `key` (any type the keys compare with), or none.
    template <class Like>
    std::shared_ptr<const Value> find(const Like& key) {
        const std::lock_guard lock(mutex_);
        const auto it = kept_.find(key);
        return it == kept_.end() ? nullptr : it->second;
    }

    /// Keeps `made` for `key`, counting `cost` bytes against the budget.
    void keep(Key key, const Value& made, std::size_t cost) {
        const std::lock_guard lock(mutex_);
        if (bytes_ + cost > BUDGET) {
            kept_.clear();
            bytes_ = 0;
        }
        if (kept_.try_emplace(std::move(key), std::make_shared<const Value>(made)).second) bytes_ += cost;
    }

  private:
    Kept() = default;
    static constexpr std::size_t BUDGET = std::size_t{32} << 20;
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<const Value>, std::less<>> kept_;
    std::size_t bytes_ = 0;
};

}  // namespace kavro_render::detail
