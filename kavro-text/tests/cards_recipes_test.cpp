// Card elements become item JSON and a placement transform; the program's own card texts are built from the
// default typography and a look that suits the motion they show.
#include "kavro_text/build.h"
#include "kavro_text/cards.h"
#include "kavro_text/model.h"
#include "kavro_text/model/shape.h"

#include <kavro_core/json.h>

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <cmath>
#include <string>

namespace {

namespace cards = kavro_text::cards;
using kavro_core::json::to_text;

// Wrap is the box width as a share of 1920: 0.5 gives 960.0. With no usable number there, as for
// the string "1" in the last case, it is 1651.2, which is 0.86 of 1920.
TEST(CardRecipes, TextRecipeKeepsOnlyUsableOptionalKeys) {
    struct Case {
        std::string_view name, element, recipe;
    };
    // Text is copied whatever its type, so 7 stays a number, while lookId must be a string and a
    // motion slot must be an object whose id is a string. Null drops a bubble, but 5 is passed on
    // so that the reader can refuse it.
    const Case cases[] = {
        {"box width", R"({"text":"Hi","placement":{"boxWidth":0.5}})",
         R"({"kind":"glyphworks","text":"Hi","typography":{},"look":{},"wrap":960.0})"},
        {"not an object", "[1]", R"({"kind":"glyphworks","text":"","typography":{},"look":{},"wrap":1651.2})"},
        {"slots without id or as bare strings", R"({"text":"a","in":{"duration":1},"out":"out-fade","loop":{"id":3}})",
         R"({"kind":"glyphworks","text":"a","typography":{},"look":{},"wrap":1651.2})"},
        {"slots in order, null bubble and spans left out",
         R"({"out":{"id":"out-fade"},"in":{"id":"in-fade"},"bubble":null,"spans":null,"lookId":"fx","text":7})",
         R"({"kind":"glyphworks","text":7,"typography":{},"look":{},"lookId":"fx","wrap":1651.2,)"
         R"("in":{"id":"in-fade"},"out":{"id":"out-fade"}})"},
        {"odd bubble copied for the reader to refuse", R"({"bubble":5,"lookId":3,"placement":{"boxWidth":"1"}})",
         R"({"kind":"glyphworks","text":"","typography":{},"look":{},"wrap":1651.2,"bubble":5})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing text also checks the key order and the spelling 960.0; comparing JSON objects
        // would ignore the order of their keys.
        EXPECT_EQ(to_text(cards::text_recipe_of(boost::json::parse(c.element))), c.recipe);
    }
}

// Shape, paint, opacity and radius are written as null when the element lacks them, whereas
// stroke, label and loop appear only when it has them.
TEST(CardRecipes, ShapeRecipeAlwaysHasItsFourKeys) {
    EXPECT_EQ(to_text(cards::shape_recipe_of(boost::json::object{})),
              R"({"kind":"glyphworks-shape","shape":null,"paint":null,"opacity":null,"radius":null})");
    // The output has its own key order: label comes early in this input and near the end of the
    // recipe. The element's type key is not carried over.
    const auto recipe = cards::shape_recipe_of(boost::json::parse(
        R"({"type":"shape","label":"L","shape":"rect","stroke":{"color":"#fff","width":2},"loop":{"id":"loop-spin"},)"
        R"("paint":{"kind":"solid","color":"#ff0000"},"opacity":1,"radius":4})"));
    EXPECT_EQ(to_text(recipe),
              R"({"kind":"glyphworks-shape","shape":"rect","paint":{"kind":"solid","color":"#ff0000"},"opacity":1,)"
              R"("radius":4,"stroke":{"color":"#fff","width":2},"label":"L","loop":{"id":"loop-spin"}})");
    // The recipe must also be accepted by the model's own reader, which ties the two key sets
    // together.
    EXPECT_TRUE(kavro_text::model::glyphworks_shape_of(recipe));
}

TEST(CardRecipes, ElementMatrixPlacesTheBoxCentre) {
    // An empty placement means the middle of the canvas at scale 1. The offset is the centre less
    // half the box: 960 - 50 = 910 and 540 - 25 = 515.
    const auto m = cards::element_matrix(boost::json::object{}, 1920, 1080, 100, 50);
    EXPECT_EQ(m, (cards::Affine{1, 0, 0, 1, 910, 515}));
    EXPECT_EQ(cards::element_matrix(boost::json::parse("null"), 1920, 1080, 100, 50), m);

    // Turning happens about the box centre, so the local point (50, 25) still lands on (960, 540).
    const auto turned = cards::element_matrix(boost::json::parse(R"({"rotation":90})"), 1920, 1080, 100, 50);
    const auto c = turned.apply(50, 25);
    EXPECT_NEAR(c.x, 960, 1e-3);
    EXPECT_NEAR(c.y, 540, 1e-3);
    // Clockwise on a y-down canvas: the box's right edge points down.
    const auto right = turned.apply(100, 25);
    EXPECT_NEAR(right.x, 960, 1e-3);
    EXPECT_NEAR(right.y, 590, 1e-3);

    const auto placed =
        cards::element_matrix(boost::json::parse(R"({"x":0.25,"y":0.75,"scale":2})"), 1000, 400, 10, 20);
    // Half the box is scaled before it is taken off: 2 × 10 / 2 = 10 and 2 × 20 / 2 = 20, so the
    // centre stays at (250, 300).
    EXPECT_EQ(placed, (cards::Affine{2, 0, 0, 2, 250 - 10, 300 - 20}));
}

// Three layers are merged, the later ones winning: the defaults, the given typography, then the
// overrides. So fontSize goes from 40 to 320, and the unknown key shadowy is kept after the
// default keys.
TEST(CardRecipes, TextItemMergesTypographyThenOverrides) {
    const auto typo = boost::json::parse(R"({"fontSize":40,"fontFamily":"Oswald","shadowy":true})");
    const auto item = cards::text_item("t", "Hey", &typo.get_object(), boost::json::parse(R"({"fontSize":320})"),
                                       boost::json::object{}, 2.5);
    EXPECT_EQ(to_text(item),
              R"({"type":"text","id":"t","text":"Hey","start":0,"end":2.5,)"
              R"("placement":{"x":0.5,"y":0.5,"scale":1,"rotation":0,"boxWidth":0.94},)"
              R"("typography":{"fontFamily":"Oswald","fontSize":320,"fontWeight":900,"italic":false,)"
              R"("underline":false,"align":"center","letterSpacing":0,"lineHeight":1.12,"textCase":"none",)"
              R"("shadowy":true},"look":{}})");
    // JSON has no NaN, so an end that is not a number is written as null. No typography and null
    // overrides are accepted too.
    EXPECT_TRUE(cards::text_item("t", "x", nullptr, nullptr, boost::json::object{}, NAN).at("end").is_null());
}

TEST(CardRecipes, MotionItemPicksALookByTheMotion) {
    std::vector<std::string> asked;
    // This lookup records the ids it is asked for and refuses st-bold-impact, which gives the
    // later checks a path with no preset. Its fontSize of 12 must lose to the size the card sets.
    const cards::FindLook find = [&](std::string_view id) -> std::optional<kavro_text::registry::LookPreset> {
        asked.emplace_back(id);
        if (id == "st-bold-impact") return std::nullopt;
        kavro_text::registry::LookPreset p;
        p.id = std::string(id);
        p.look = boost::json::parse(R"({"fill":{"kind":"solid","color":"#00ffff"}})");
        p.typography = boost::json::parse(R"({"fontFamily":"Oswald","fontSize":12})");
        return p;
    };
    struct Case {
        std::string_view motion, look;
    };
    // The neon id wins over its glitch category, and loop-hue-cycle must match in full, since the
    // id with -2 added gets the general look. A numeric id also falls back to that look.
    const Case cases[] = {
        {R"({"id":"loop-shimmer-glow"})", "fx-golden-title"},
        {R"({"id":"in-neon-on","category":"glitch"})", "fx-neon-cyan"},
        {R"({"id":"loop-hue-cycle"})", "fx-flowing-gradient"},
        {R"({"id":"loop-hue-cycle-2"})", "st-bold-impact"},
        {R"({"id":"in-rgb-split","category":"glitch"})", "fx-social-hook"},
        {R"({"id":5})", "st-bold-impact"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.motion);
        asked.clear();
        (void)cards::motion_item(boost::json::parse(c.motion), find, 3);
        // Exactly one lookup is made for each motion. The assertion has to stop the test here,
        // because asked[0] does not exist in an empty list.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], c.look);
    }

    // A word target needs several words to show its motion, so the text changes and the size drops
    // to 210.
    const auto found = cards::motion_item(boost::json::parse(R"({"id":"in-neon","target":"word"})"), find, 3);
    EXPECT_EQ(found.at("id"), "in-neon");
    EXPECT_EQ(found.at("text"), "Make it move");
    EXPECT_EQ(found.at("typography").at("fontSize"), 210);
    EXPECT_EQ(found.at("typography").at("fontFamily"), "Oswald");
    EXPECT_EQ(found.at("look").at("fill").at("color"), "#00ffff");
    EXPECT_EQ(found.at("lookId"), "fx-neon-cyan");

    // Without an id the item is called "motion" and asks for st-bold-impact. The lookup refuses
    // that, so the look is built from an empty object and no lookId is written.
    const auto missing = cards::motion_item(boost::json::parse(R"({"target":"char"})"), find, 3);
    EXPECT_EQ(missing.at("id"), "motion");
    EXPECT_EQ(missing.at("text"), "Kavro");
    EXPECT_EQ(missing.at("typography").at("fontSize"), 300);
    EXPECT_EQ(missing.at("look"), kavro_text::build::look(boost::json::object{}));
    EXPECT_FALSE(missing.as_object().contains("lookId"));
}

}  // namespace
