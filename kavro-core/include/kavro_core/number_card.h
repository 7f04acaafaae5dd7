// The number card a main-track cut may carry: an "overlay" object with a big text and a label, shown over the
// cut's picture. Captions keep above it while it shows.
#pragma once

#include "kavro_core/model.h"

#include <optional>
#include <string>

namespace kavro_core::number_card {

/// A cut's card.
struct NumberCard {
    std::string big;
    std::string label;
    bool operator==(const NumberCard&) const = default;
};

/// The card of a cut: its "overlay" object, when it is one; a missing or non-text "big" or "label" reads as empty.
[[nodiscard]] std::optional<NumberCard> number_card_of(const model::Item& item);

}  // namespace kavro_core::number_card
