// A cut's number card: its "overlay" object read into a typed record.
#include <gtest/gtest.h>

#include "kavro_core/json.h"
#include "kavro_core/number_card.h"

#include <optional>

namespace kavro_core::number_card {
namespace {

TEST(NumberCard, ReadsTheOverlayObjectOfACut) {
    struct Case {
        const char* overlay;  // null: no "overlay" key
        std::optional<NumberCard> card;
    };
    const Case cases[] = {
        {nullptr, std::nullopt},
        {R"("42")", std::nullopt},
        {R"([1])", std::nullopt},
        {R"({"big":"42%","label":"of people"})", NumberCard{"42%", "of people"}},
        {R"({"big":7,"label":null})", NumberCard{"", ""}},
        {R"({})", NumberCard{"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlay != nullptr ? c.overlay : "none");
        model::Item item;
        if (c.overlay != nullptr) json::set(item.extra, "overlay", json::parse(c.overlay).value());
        EXPECT_EQ(number_card_of(item), c.card);
    }
}

}  // namespace
}  // namespace kavro_core::number_card
