/*
 * Reads a number card's two texts from an item's "overlay" object; without that object there is no
 * card, while a missing text becomes empty.
 */
#include "kavro_core/number_card.h"

namespace kavro_core::number_card {

std::optional<NumberCard> number_card_of(const model::Item& item) {
    const auto it = item.extra.find("overlay");
    if (it == item.extra.end() || !it->value().is_object()) return std::nullopt;
    const json::Object& o = it->value().get_object();
    return NumberCard{std::string(json::str_of(o, "big").value_or("")),
                      std::string(json::str_of(o, "label").value_or(""))};
}

}  // namespace kavro_core::number_card
