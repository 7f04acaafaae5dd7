/*
 * Reads a slot object into a Slot, with a fallback for absent members, and builds a changed copy
 * of a slot's stagger member for the caller to store.
 */
#include "kavro_core/motion_slot.h"

namespace kavro_core::motion_slot {

Slot read_slot(const json::Object& slot) {
    Slot s;
    if (const auto id = json::str_of(slot, ID)) s.id = std::string(*id);
    s.speed = json::num_of(slot, SPEED).value_or(1);
    s.duration = json::num_of(slot, DURATION).value_or(0.6);
    s.target = std::string(json::str_of(slot, TARGET).value_or("object"));
    if (const json::Value* st = slot.if_contains(STAGGER); st != nullptr && st->is_object()) {
        s.has_stagger = true;
        s.stagger.order = std::string(json::str_of(st->get_object(), ORDER).value_or("forward"));
        s.stagger.amount = json::num_of(st->get_object(), AMOUNT).value_or(0);
    }
    s.order = std::string(json::str_of(slot, ORDER).value_or("forward"));
    s.intensity = json::num_of(slot, INTENSITY).value_or(1);
    s.cursor = json::flag_of(slot, CURSOR);
    const json::Value* blink = slot.if_contains(CURSOR_BLINK);
    // Blinking is on unless the member is exactly the boolean false; an absent member, or one of
    // another type such as 0, leaves it on.
    s.cursor_blink = !(blink != nullptr && blink->is_bool() && !blink->get_bool());
    return s;
}

json::Value stagger_with(const json::Object& slot, std::optional<std::string_view> order,
                         std::optional<double> amount) {
    const json::Value* kept = slot.if_contains(STAGGER);
    // A stagger object already there is copied whole, so keys other than order and amount survive
    // the change; anything else is replaced by the defaults.
    json::Object out =
        kept != nullptr && kept->is_object() ? kept->get_object() : json::Object{{ORDER, "forward"}, {AMOUNT, 0}};
    if (order) out[ORDER] = *order;
    if (amount) out[AMOUNT] = *amount;
    return json::Value(std::move(out));
}

}  // namespace kavro_core::motion_slot
