#include "kavro_text/engine/compose.h"

namespace kavro_text::engine::compose {

TextPlan plan_at_rest(const layout::Layout& layout, double t, double duration) {
    TextPlan plan;
    plan.clock.local = t;
    plan.clock.live = duration > 0 && t >= 0 && t <= duration;
    plan.pieces.reserve(layout.pieces.size());
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        PiecePlan p;
        p.piece = i;
        plan.pieces.push_back(std::move(p));
    }
    return plan;
}

}  // namespace kavro_text::engine::compose
