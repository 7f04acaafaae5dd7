// The home page's "Last opened" card shows a project's picture whole, at its own shape, inside the cover.
#include <gtest/gtest.h>

#include "kavro_editor/home/cards.h"

namespace home_cards_test {
namespace {

using kavro_editor::ui::Rect;

TEST(LastOpenedCard, ThePictureIsFittedInsideTheCoverAtItsOwnShape) {
    const Rect cover = Rect::xywh(18, 18, 150, 216);
    const struct {
        const char* name;
        int w, h;
        Rect fitted;
    } cases[] = {
        {"16:9", 1920, 1080, Rect::xywh(18, 83.8125f, 150, 84.375f)},
        {"9:16", 1080, 1920, Rect::xywh(32.25f, 18, 121.5f, 216)},
        {"1:1", 500, 500, Rect::xywh(18, 51, 150, 150)},
        {"no size", 0, 0, cover},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect got = kavro_editor::home::cards::fitted_inside(cover, c.w, c.h);
        EXPECT_NEAR(got.min_x, c.fitted.min_x, 1e-3);
        EXPECT_NEAR(got.min_y, c.fitted.min_y, 1e-3);
        EXPECT_NEAR(got.max_x, c.fitted.max_x, 1e-3);
        EXPECT_NEAR(got.max_y, c.fitted.max_y, 1e-3);
    }
}

}  // namespace
}  // namespace home_cards_test
