/*
 * Checks the reading of CSS-like colour texts into four floats from 0 to 1, and of blend names
 * into composite modes. Both return an empty optional for text they do not know. Colour reading is
 * lenient about case, spaces and out-of-range numbers, while blend names must match exactly.
 */
#include "kavro_text/canvas/color.h"
#include "kavro_text/canvas/composite.h"

#include <gtest/gtest.h>

namespace kavro_text::canvas::color {
namespace {

// Four hex digits include alpha: #ff00 doubles to ff, ff, 00, 00, a yellow with no opacity. The
// rgb and rgba forms are interchangeable, and a fourth number is alpha in either. A word among the
// arguments is skipped, so "10, x, 20, 30" is an opaque 10, 20, 30, but fewer than three numbers
// or an unclosed bracket is no colour.
TEST(ParseColor, ReadsEveryForm) {
    struct Case {
        const char* text;
        std::optional<Rgba> want;
    } cases[] = {
        {"  RED  ", Rgba{1, 0, 0, 1}},
        {"Red", Rgba{1, 0, 0, 1}},
        {"#F00", Rgba{1, 0, 0, 1}},
        {"#ff0000", Rgba{1, 0, 0, 1}},
        {"#ff000080", Rgba{1, 0, 0, 128 / 255.0f}},
        {"#ff00", Rgba{1, 1, 0, 0}},
        {"#ff000", std::nullopt},
        {"#ggg", std::nullopt},
        {"rgb(300, -5, 0)", Rgba{1, 0, 0, 1}},
        {"rgb(1, 2)", std::nullopt},
        {"rgba(0, 0, 0)", Rgba{0, 0, 0, 1}},
        {"rgb(255 0 0 / 50%)", Rgba{1, 0, 0, 0.5f}},
        {"rgb(255,0,0,0.5)", Rgba{1, 0, 0, 0.5f}},
        {"rgba(100%, 0%, 0%, .5)", Rgba{1, 0, 0, 0.5f}},
        {"rgb(10, x, 20, 30)", Rgba{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1}},
        {"rgb(255 0 0", std::nullopt},
        {"rgb(1e400, 0, 0)", Rgba{1, 0, 0, 1}},
        {"rgb(nan, 0, 0)", Rgba{0, 0, 0, 1}},
        {"hsl(120deg 100% 50%)", Rgba{0, 1, 0, 1}},
        {"hsl(-120, 100, 50)", Rgba{0, 0, 1, 1}},
        {"hsl(240, 100%, 50%)", Rgba{0, 0, 1, 1}},
        {"hsla(0, 0%, 100%, 25%)", Rgba{1, 1, 1, 0.25f}},
        {"transparent", Rgba{0, 0, 0, 0}},
        {"navajowhite", std::nullopt},
        {"rebeccapurple", std::nullopt},
        {"springgreen", Rgba{0, 1, 127 / 255.0f, 1}},
        {"", std::nullopt},
    };
    // Out-of-range channels are limited and not refused: 300 and 1e400 give 1, while -5 and nan
    // give 0. Hues wrap round, so -120 is 240, blue.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = parse_color(c.text);
        // Both must agree on having a value before either is dereferenced; the test stops here if
        // they differ.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_NEAR(got->r, c.want->r, 1e-6);
            EXPECT_NEAR(got->g, c.want->g, 1e-6);
            EXPECT_NEAR(got->b, c.want->b, 1e-6);
            EXPECT_NEAR(got->a, c.want->a, 1e-6);
        }
    }
}

TEST(ParseColor, EveryNamedColourReads) {
    const char* names[] = {
        "red",        "tan",        "lime",        "blue",        "cyan",       "aqua",      "gray",      "grey",
        "teal",       "navy",       "pink",        "gold",        "plum",       "black",     "white",     "green",
        "olive",      "coral",      "khaki",       "beige",       "ivory",      "brown",     "yellow",    "silver",
        "maroon",     "purple",     "orange",      "tomato",      "violet",     "indigo",    "salmon",    "orchid",
        "magenta",    "fuchsia",    "hotpink",     "crimson",     "darkred",    "dimgray",   "dimgrey",   "skyblue",
        "deeppink",   "darkblue",   "darkgray",    "darkgrey",    "lavender",   "orangered", "darkgreen", "lightgray",
        "lightgrey",  "royalblue",  "limegreen",   "turquoise",   "chocolate",  "slategray", "slategrey", "whitesmoke",
        "dodgerblue", "chartreuse", "transparent", "deepskyblue", "springgreen"};
    // The count catches a name lost from or added to the list by accident.
    EXPECT_EQ(std::size(names), 61u);
    for (const char* n : names) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(parse_color(n));
    }
}

TEST(ParseColor, LongHostileTextIsNoColourQuickly) {
    // A number of 100,000 digits is beyond the range of a double, yet it is still read as a large
    // channel and limited to 1.
    std::string s = "rgb(" + std::string(100000, '9') + ", 0, 0)";
    auto c = parse_color(s);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->r, 1);
    EXPECT_FALSE(parse_color(std::string(100000, '#')));
}

TEST(BlendOf, ExactNamesOnly) {
    EXPECT_EQ(blend_of("multiply"), Composite::Multiply);
    EXPECT_EQ(blend_of("source-over"), Composite::SourceOver);
    EXPECT_EQ(blend_of("luminosity"), Composite::Luminosity);
    // Case matters here, unlike in colour names.
    EXPECT_FALSE(blend_of("Multiply"));
    EXPECT_FALSE(blend_of("plus-lighter"));
    EXPECT_FALSE(blend_of("modulate"));
}

}  // namespace
}  // namespace kavro_text::canvas::color
