// Card scenes: their clocks and elements, the backdrops, and drawing a scene fitted into a picture of any size.
#include "kavro_text/cards.h"
#include "kavro_text/build.h"

#include "support.h"

#include <kavro_core/json.h>

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <boost/json/parse.hpp>

#include <array>
#include <cmath>

namespace {

namespace cards = kavro_text::cards;
using kavro_text::test::test_book;

using Px = std::array<int, 4>;
// Reads one pixel from tightly packed rows of four bytes, red first and alpha last. The caller
// must keep x and y inside the picture, as nothing checks them. The index is widened to size_t
// before multiplying so that it is not computed in 32 bits.
Px pixel(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    const auto* p = &rgba[(std::size_t{y} * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Rows [from, to) of a picture that hold any pixel with some alpha.
bool any_ink(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t from, std::uint32_t to) {
    // An empty range, with from equal to to, holds no ink and gives false.
    for (std::uint32_t y = from; y < to; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            if (rgba[(std::size_t{y} * width + x) * 4 + 3] != 0) return true;
        }
    }
    return false;
}

// A lookup that finds nothing, so these clock tests do not depend on any look preset.
const cards::FindLook NO_LOOKS = [](std::string_view) { return std::optional<kavro_text::registry::LookPreset>(); };

TEST(CardScenes, ClocksFollowTheMotionAndTemplateLengths) {
    struct Case {
        std::string_view name;
        cards::CardScene scene;
        double still_at, play_from, play_to;
        // Empty for the templates, whose element ends are not checked.
        std::optional<double> element_end;
    };
    // An in motion of 1 s ends its element at 2.2; with no duration the figures are those of 0.6
    // s: 0.55 × 0.6 = 0.33, 0.6 + 0.8 = 1.4 and 0.6 + 1.2 = 1.8. Loops start playing at 0.25 and
    // run for whole periods: 0.25 + 3 × 0.7 = 2.35, and 0.25 + 5 = 5.25. A template plays 0.3 s
    // past its duration.
    const Case cases[] = {
        {"in motion", cards::phase_card(boost::json::parse(R"({"id":"in-x","phase":"in","duration":1})"), NO_LOOKS),
         0.55, 0, 1.8, 2.2},
        {"out motion", cards::phase_card(boost::json::parse(R"({"id":"out-x","phase":"out","duration":1})"), NO_LOOKS),
         1.35, 0.3, 2.25, 1.9},
        {"motion without duration", cards::phase_card(boost::json::parse(R"({"phase":"in"})"), NO_LOOKS), 0.33, 0, 1.4,
         1.8},
        {"loop of 0.7 s: three periods",
         cards::loop_card(boost::json::parse(R"({"id":"loop-x","period":0.7})"), NO_LOOKS), 0.46, 0.25, 2.35, 600},
        {"loop of 5 s: one period", cards::loop_card(boost::json::parse(R"({"id":"loop-x","period":5})"), NO_LOOKS),
         1.75, 0.25, 5.25, 600},
        {"template of 10 s",
         cards::template_card(boost::json::parse(R"({"duration":10,"elements":[{}]})"), std::nullopt), 2.2, 0, 10.3,
         std::nullopt},
        {"template of 1 s", cards::template_card(boost::json::parse(R"({"duration":1})"), "light"), 0.5, 0, 1.3,
         std::nullopt},
        {"cover", cards::cover_card("Hi", boost::json::object{}, "top", 1920, 1080), 1, 1, 1.01, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.scene.still_at, c.still_at, 1e-9);
        EXPECT_NEAR(c.scene.play_from, c.play_from, 1e-9);
        EXPECT_NEAR(c.scene.play_to, c.play_to, 1e-9);
        // The 1 s template has no elements at all, so the checks below must be skipped before
        // elements[0] is read.
        if (!c.element_end) continue;
        ASSERT_EQ(c.scene.elements.size(), 1u);
        // The end may be held as an integer or as a floating-point number; to_number takes either.
        EXPECT_NEAR(c.scene.elements[0].at("end").to_number<double>(), *c.element_end, 1e-9);
    }
    // The motion is put into the slot named after its phase, and the opposite slot stays absent.
    const auto in = cards::phase_card(boost::json::parse(R"({"id":"in-x","phase":"in","duration":1})"), NO_LOOKS);
    EXPECT_EQ(in.elements[0].at("in").at("id"), "in-x");
    EXPECT_FALSE(in.elements[0].as_object().contains("out"));
    const auto loop = cards::loop_card(boost::json::parse(R"({"id":"loop-x","period":1})"), NO_LOOKS);
    EXPECT_EQ(loop.elements[0].at("loop").at("id"), "loop-x");
    const auto tpl = cards::template_card(boost::json::parse(R"({"elements":[{"text":"a"},{"text":"b"}]})"), "light");
    EXPECT_EQ(tpl.elements.size(), 2u);
    EXPECT_EQ(tpl.backdrop, "light");
    // This template gives no duration and is played as one of 4 s, again with 0.3 s added.
    EXPECT_EQ(tpl.play_to, 4.3);
}

TEST(CardScenes, SampleTextsAndTheCoverTitle) {
    kavro_text::registry::LookPreset preset;
    preset.id = "fx-a";
    preset.look = boost::json::parse(R"({"fill":{"kind":"solid","color":"#ff0000"}})");
    preset.typography = boost::json::parse(R"({"fontFamily":"Oswald"})");
    // With no sample and no preview the card shows "Kavro" on the dark backdrop. The preset's
    // typography supplies the family, while the size of 320 comes from the card.
    auto plain = cards::look_card(preset);
    EXPECT_EQ(plain.backdrop, "dark");
    const auto& e = plain.elements.at(0);
    EXPECT_EQ(e.at("text"), "Kavro");
    EXPECT_EQ(e.at("typography").at("fontSize"), 320);
    EXPECT_EQ(e.at("typography").at("fontFamily"), "Oswald");
    EXPECT_EQ(e.at("look"), preset.look);
    EXPECT_EQ(e.at("lookId"), "fx-a");
    // The longer sample must shrink to stay inside the box: 250 for "Hello World" against 320 for
    // "Kavro". The preview name becomes the backdrop.
    preset.sample = "Hello World";
    preset.preview = "checker";
    const auto long_sample = cards::look_card(preset);
    EXPECT_EQ(long_sample.elements[0].at("typography").at("fontSize"), 250);
    EXPECT_EQ(long_sample.backdrop, "checker");

    // Only part of the given typography survives. Italic is kept, but the card sets its own line
    // height of 1.05 and size of 190 over the 3 and 12 given here.
    const auto typo = boost::json::parse(R"({"lineHeight":3,"fontSize":12,"italic":true})");
    const auto sample = cards::sample_card(boost::json::object{}, &typo.get_object(), std::string("speech"), "s1");
    EXPECT_EQ(kavro_core::json::to_text(sample.elements[0].at("typography")),
              R"({"fontFamily":"Montserrat","fontSize":190,"fontWeight":900,"italic":true,"underline":false,)"
              R"("align":"center","letterSpacing":0,"lineHeight":1.05,"textCase":"none"})");
    EXPECT_EQ(sample.elements[0].at("bubble"), "speech");
    EXPECT_EQ(cards::sample_card(boost::json::object{}, nullptr, std::nullopt, "s")
                  .elements[0]
                  .at("typography")
                  .at("fontSize"),
              380);
    // An unknown bubble still makes a card, with a dark text fill and an id built from the name
    // asked for.
    const auto unknown = cards::bubble_card("no-such-bubble");
    EXPECT_EQ(unknown.elements[0].at("look").at("fill").at("color"), "#111111");
    EXPECT_EQ(unknown.elements[0].at("id"), "bubble-no-such-bubble");

    // "left" is not a known place and is treated as the bottom, at 0.82 of the height.
    for (const auto& [place, y] : {std::pair{"top", 0.18}, {"middle", 0.5}, {"bottom", 0.82}, {"left", 0.82}}) {
        SCOPED_TRACE(place);
        const auto cover = cards::cover_card("Title", boost::json::object{}, place, 1920, 1080);
        EXPECT_EQ(cover.backdrop, "none");
        EXPECT_EQ(cover.width, 1920);
        EXPECT_EQ(cover.height, 1080);
        const auto& el = cover.elements.at(0);
        // Doubled braces come out of fmt as single ones, and y is printed in its shortest form, so
        // the 0.5 case matches as "0.5".
        EXPECT_EQ(kavro_core::json::to_text(el.at("placement")),
                  fmt::format(R"({{"x":0.5,"y":{},"scale":1,"rotation":0,"boxWidth":0.9}})", y));
        // The text form shows that the size is a floating-point value, 119.0, and not the integer
        // 119.
        EXPECT_EQ(kavro_core::json::to_text(el.at("typography").at("fontSize")), "119.0");
        EXPECT_EQ(el.at("typography").at("fontWeight"), 800);
    }
}

TEST(DrawCard, FitsTheSceneCentredAndKeepsItsProportions) {
    // A red shape filling the whole 1920 × 1080 scene shows where the scene lands: a 160 × 90 band from row 35.
    cards::CardScene scene;
    // With no backdrop, the margins above and below the scene stay transparent, which the alpha
    // checks below rely on.
    scene.backdrop = "none";
    scene.elements.push_back(boost::json::parse(
        R"({"type":"shape","shape":"rect","paint":{"kind":"solid","color":"#ff0000"},"opacity":1,"radius":0,)"
        R"("width":1,"height":1})"));
    const auto picture = cards::draw_card(test_book(), {}, scene, 160, 160, 1);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->size(), 160u * 160 * 4);
    // The scale is 160 / 1920 = 1/12, so the scene is 1080 / 12 = 90 rows high and covers rows 35
    // to 124. Rows 36 and 123 lie one row inside it, and 33 and 126 two rows outside, which keeps
    // the probes off the edge rows.
    EXPECT_EQ(pixel(*picture, 160, 80, 36), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*picture, 160, 1, 123), (Px{255, 0, 0, 255}));
    EXPECT_EQ(pixel(*picture, 160, 80, 33)[3], 0);
    EXPECT_EQ(pixel(*picture, 160, 80, 126)[3], 0);

    // The same element without a size has a 0 × 0 box and draws nothing; so does one outside its time.
    scene.elements[0].as_object().erase("width");
    EXPECT_FALSE(any_ink(*cards::draw_card(test_book(), {}, scene, 160, 160, 1), 160, 0, 160));
    // The width has to be put back first; otherwise the next blank picture could be due to the
    // empty box and not to the time. The scene is drawn at 1, after the new end of 0.5.
    scene.elements[0].as_object()["width"] = 1;
    scene.elements[0].as_object()["end"] = 0.5;
    EXPECT_FALSE(any_ink(*cards::draw_card(test_book(), {}, scene, 160, 160, 1), 160, 0, 160));

    // A backdrop fills the whole picture, outside the scene's band too.
    scene.backdrop = "dark";
    // The element has ended by this time, so only the backdrop can colour these corners.
    const auto dark = cards::draw_card(test_book(), {}, scene, 160, 160, 1);
    EXPECT_EQ(pixel(*dark, 160, 0, 0)[3], 255);
    EXPECT_EQ(pixel(*dark, 160, 159, 159)[3], 255);
    // A picture with no width is a present but empty buffer, not a failed draw.
    EXPECT_TRUE(cards::draw_card(test_book(), {}, scene, 0, 10, 1)->empty());
}

// A y of 88888888880.8 scene heights is about 9.6e13 pixels, and still about 2.4e12 after scaling
// 1920 down to 48. Both are far beyond a 32-bit integer, so positions must be limited before they
// become pixel indices or buffer sizes.
TEST(DrawCard, TextFarOutsideThePictureIsDrawnIntoAPictureOfItsSize) {
    // Template texts placed billions of scene heights away, on every side, are drawn into a picture of its size.
    for (const auto* placement :
         {R"({"x":0.3,"y":88888888880.8,"boxWidth":0.4})", R"({"x":0.3,"y":-88888888880.8,"boxWidth":0.4})",
          R"({"x":88888888880.8,"y":0.5,"boxWidth":0.4})", R"({"x":-88888888880.8,"y":0.5,"boxWidth":0.4})"}) {
        SCOPED_TRACE(placement);
        const auto scene = cards::template_card(
            boost::json::parse(fmt::format(R"({{"duration":3,"elements":[{{"text":"Jine Doe","placement":{},)"
                                           R"("typography":{{"fontSize":90}}}}]}})",
                                           placement)),
            "media");
        // Three moments are drawn: the still, the start, and the end of play, which lies after the
        // template's own 3 s. Only success and buffer size are checked, not what is painted.
        for (const double t : {scene.still_at, scene.play_from, scene.play_to}) {
            const auto picture = cards::draw_card(test_book(), {}, scene, 48, 48, t);
            ASSERT_TRUE(picture);
            ASSERT_EQ(picture->size(), 48u * 48 * 4);
        }
    }
}

TEST(DrawCard, CheckerCellsFollowThePictureSize) {
    const Px light{0x2b, 0x2b, 0x31, 255}, dark{0x1d, 0x1d, 0x22, 255};
    cards::CardScene scene;
    scene.backdrop = "checker";
    struct Case {
        std::uint32_t side, cell;
    };
    // The cells agree with a rounded 24th of the side: 480 / 24 = 20, and 160 / 24 = 6.67 gives 7.
    // For 100 that would be 4, yet the cell is 6, so small pictures keep coarser cells.
    for (const auto c : {Case{160, 7}, Case{100, 6}, Case{480, 20}}) {
        SCOPED_TRACE(c.side);
        const auto p = cards::draw_card(test_book(), {}, scene, c.side, c.side, 0);
        ASSERT_TRUE(p);
        const auto at = [&](std::uint32_t x, std::uint32_t y) { return pixel(*p, c.side, x, y); };
        // The probes sit on both sides of each cell border, so a cell size that is wrong by one
        // pixel fails. Colours alternate along both axes, starting dark in the top left corner.
        EXPECT_EQ(at(0, 0), dark);
        EXPECT_EQ(at(c.cell - 1, c.cell - 1), dark);
        EXPECT_EQ(at(c.cell, 0), light);
        EXPECT_EQ(at(0, c.cell), light);
        EXPECT_EQ(at(c.cell, c.cell), dark);
        EXPECT_EQ(at(2 * c.cell, 0), dark);
    }
    scene.backdrop = "none";
    EXPECT_FALSE(any_ink(*cards::draw_card(test_book(), {}, scene, 50, 50, 0), 50, 0, 50));
    scene.backdrop = "something else";
    // This picture must be made before the name changes to "dark"; the two buffers are then
    // compared byte for byte.
    const auto other = cards::draw_card(test_book(), {}, scene, 50, 50, 0);
    scene.backdrop = "dark";
    EXPECT_EQ(other, cards::draw_card(test_book(), {}, scene, 50, 50, 0)) << "an unknown backdrop paints as dark";
}

TEST(DrawCard, CoverTitleSitsAtItsPlace) {
    // Takes the second built-in style, so the list must have at least two entries, and this one
    // must paint visible text.
    const auto look = kavro_text::build::preset_styles()[1].look;
    const std::uint32_t w = 320, h = 180;
    for (const auto& [place, top_ink, bottom_ink] : {std::tuple{"top", true, false}, {"bottom", false, true}}) {
        SCOPED_TRACE(place);
        const auto scene = cards::cover_card("Hello", look, place, w, h);
        const auto p = cards::draw_card(test_book(), {}, scene, w, h, 1);
        ASSERT_TRUE(p);
        // The title centres are 0.18 × 180 = 32 and 0.82 × 180 = 148, inside the first third (rows
        // 0 to 59) and the last (120 to 179). Rows 80 to 99 must stay clear for both places.
        EXPECT_EQ(any_ink(*p, w, 0, h / 3), top_ink);
        EXPECT_EQ(any_ink(*p, w, 2 * h / 3, h), bottom_ink);
        EXPECT_FALSE(any_ink(*p, w, h / 2 - 10, h / 2 + 10));
    }
}

}  // namespace
