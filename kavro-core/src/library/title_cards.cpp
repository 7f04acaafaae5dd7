/*
 * Splits a title card's elements and placements into optional parts, leaving a part empty where
 * its field is missing or wrongly typed. No range or order is checked, so an end before its start
 * passes through unchanged.
 */
#include "kavro_core/library/title_cards.h"

namespace kavro_core::library::title_cards {
namespace {

// Any JSON number, converted as it is stored.
std::optional<double> stored_number(const json::Object& o, std::string_view key) {
    const json::Value* x = o.if_contains(key);
    if (x == nullptr) return std::nullopt;
    // The three number forms are tried in turn. Integers beyond 2^53 may be rounded by the
    // conversion to double.
    if (x->is_double()) return x->get_double();
    if (x->is_int64()) return static_cast<double>(x->get_int64());
    if (x->is_uint64()) return static_cast<double>(x->get_uint64());
    return std::nullopt;
}

}  // namespace

ElementParts element_of(const json::Value& element) {
    ElementParts p;
    const json::Object* o = element.if_object();
    if (o == nullptr) return p;
    p.type = json::str_of(*o, "type");
    p.id = json::str_of(*o, "id");
    p.look_id = json::str_of(*o, "lookId");
    p.text = json::str_of(*o, "text");
    // Handed on unopened; placement_of takes it apart, and there a value that is no object gives
    // parts that are all empty.
    p.placement = o->if_contains("placement");
    p.start = stored_number(*o, "start");
    p.end = stored_number(*o, "end");
    p.width = stored_number(*o, "width");
    p.height = stored_number(*o, "height");
    return p;
}

PlacementParts placement_of(const json::Value& placement) {
    PlacementParts p;
    const json::Object* o = placement.if_object();
    if (o == nullptr) return p;
    p.x = stored_number(*o, "x");
    p.y = stored_number(*o, "y");
    p.scale = stored_number(*o, "scale");
    p.rotation = stored_number(*o, "rotation");
    p.box_width = stored_number(*o, "boxWidth");
    return p;
}

bool names_motion(const json::Value& slot) {
    const json::Object* o = slot.if_object();
    // Only the presence of a string "id" is tested; whether such a motion exists is not looked up.
    return o != nullptr && json::str_of(*o, "id").has_value();
}

}  // namespace kavro_core::library::title_cards
