#pragma once
// The state of the open brand kit card, on its own so that the application and the pages' services can hold it
// without the card's drawing.

#include <string>

#include "kavro_core/brand_kit.h"

namespace kavro_editor::brand_card {

/// The card's state, kept by the application while the card is open.
struct BrandUi {
    kavro_core::brand_kit::KitList kit;  ///< read when the card opens and after every change
    std::string hex;                     ///< the colour being typed ("#" optional)
};

}  // namespace kavro_editor::brand_card
