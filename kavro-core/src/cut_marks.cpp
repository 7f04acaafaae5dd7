#include "kavro_core/cut_marks.h"

namespace kavro_core::cut_marks {

bool is_weak_cut(const model::Item& cut) {
    if (model::is_gap(cut)) return false;
    if (!cut.shot().visual) return true;
    if (json::flag_of(cut.extra, "weak")) return true;
    const json::Value* vision = cut.shot().visual->extra.if_contains("vision");
    if (vision == nullptr || !vision->is_object()) return false;
    const json::Value* keep = vision->get_object().if_contains("keep");
    return keep != nullptr && keep->is_bool() && !keep->get_bool();
}

WeakReason weak_reason(const model::Item& cut) {
    const auto reason = json::str_of(cut.extra, "weakReason");
    if (!reason) return WeakReason::None;
    if (*reason == "close-up") return WeakReason::CloseUp;
    if (*reason == "repeat") return WeakReason::Repeat;
    if (*reason == "reject") return WeakReason::Reject;
    return WeakReason::Other;
}

std::optional<std::string_view> script_line(const model::Item& cut) {
    const json::Value* item = cut.extra.if_contains("item");
    if (item == nullptr || !item->is_object()) return std::nullopt;
    return json::str_of(item->get_object(), "text");
}

}  // namespace kavro_core::cut_marks
