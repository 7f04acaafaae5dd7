#pragma once
// Earlier frames for temporal effects: which input frames an effect's later frames need and until when (the past
// plan), and the store that keeps copies of them while an effect is drawn frame after frame.

#include "kavro_core/frame_grid.h"
#include "kavro_qm/effects/types.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavro_qm::effects::past {

/// Frame number → the last frame number that needs it.
using PastPlan = std::map<std::int64_t, std::int64_t>;

/// Appends every time at which the effect's input is needed to draw layer `top` (and those below it) at `t`.
void times_of(const std::vector<ResolvedLayer>& layers, std::size_t count, std::ptrdiff_t top, double duration,
              double fps, double t, std::vector<double>& out);
/// The frames of the input that later frames of the effect need; none when no layer is temporal or none are needed.
[[nodiscard]] std::optional<PastPlan> past_plan(const std::vector<ResolvedLayer>& layers, double duration, double fps);

/// Copies of an effect's input frames kept for later frames, by frame number. One per drawn effect clip, used on the
/// drawing thread only.
template <class Texture>
class Kept {
  public:
    /// Updates the kept frames for frame `a` of the plan `key`: drops what no later frame needs, and keeps a copy
    /// (`make_copy()`) of frame `a` when a later frame needs it. A new key or a step backwards drops everything.
    void keep(const std::string& key, const PastPlan& plan, std::int64_t a, const std::function<Texture()>& make_copy) {
        if (key != key_ || a < last_) {
            key_ = key;
            frames_.clear();
        }
        for (auto it = frames_.begin(); it != frames_.end();) {
            const auto entry = plan.find(it->first);
            it = entry == plan.end() || entry->second < a ? frames_.erase(it) : std::next(it);
        }
        last_ = a;
        const auto entry = plan.find(a);
        if (entry == plan.end() || entry->second <= a || frames_.contains(a)) return;
        frames_.emplace(a, make_copy());
    }

    /// The kept frame nearest a time: frame round(time × fps), else the one before, else the one after.
    [[nodiscard]] std::optional<Texture> frame_of(double time, double fps) const {
        const double c = kavro_core::frame_grid::frames(time, fps);
        if (!std::isfinite(c)) return std::nullopt;
        const auto n = static_cast<std::int64_t>(c);
        for (std::int64_t k : {n, n - 1, n + 1}) {
            if (auto it = frames_.find(k); it != frames_.end()) return it->second;
        }
        return std::nullopt;
    }

    [[nodiscard]] std::size_t size() const { return frames_.size(); }

  private:
    std::string key_;
    std::map<std::int64_t, Texture> frames_;
    std::int64_t last_ = INT64_MIN;
};

}  // namespace kavro_qm::effects::past
