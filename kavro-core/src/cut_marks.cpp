#include "kavro_core/cut_marks.h"

namespace kavro_core::cut_marks {

bool is_weak_cut(const model::Item& cut) {
    if (model::is_gap(cut)) return false;
    if (!cut.visual) return true;
    if (json::flag_of(cut.extra, "weak")) return true;
    const json::Value* vision = cut.visual->extra.if_contains("vision");
    if (vision == nullptr || !vision->is_object()) return false;
    const json::Value* keep = vision->get_object().if_contains("keep");
    return keep != nullptr && keep->is_bool() && !keep->get_bool();
}

}  // namespace kavro_core::cut_marks
