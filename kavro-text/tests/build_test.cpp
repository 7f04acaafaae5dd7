// The built-in text values are written into projects as they are: their exact text (key order, integers against
// floating-point numbers) is what these tests hold.
#include "kavro_text/build.h"
#include "kavro_text/model.h"

#include <kavro_core/json.h>

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <cmath>
#include <set>
#include <string>

namespace {

namespace build = kavro_text::build;
using kavro_core::json::to_text;

constexpr std::string_view DEFAULT_LOOK_KEYS =
    R"("fill":{"kind":"solid","color":"#ffffff"},"opacity":1,"strokes":[],"shadows":[],"glows":[])";

TEST(QuickStyles, AreTheTwelveInOrderWithExactLooks) {
    const auto styles = build::preset_styles();
    ASSERT_EQ(styles.size(), 12u);
    struct Row {
        std::string_view id, label;
        std::string look;
    };
    const std::string d(DEFAULT_LOOK_KEYS);
    const Row rows[] = {
        {"ps-plain", "Plain", "{" + d + "}"},
        {"ps-white-outline", "White, black outline",
         R"({"fill":{"kind":"solid","color":"#ffffff"},"opacity":1,"strokes":[{"color":"#000000","width":10.0}],"shadows":[],"glows":[]})"},
        {"ps-black-outline", "Black, white outline",
         R"({"fill":{"kind":"solid","color":"#111111"},"opacity":1,"strokes":[{"color":"#ffffff","width":10.0}],"shadows":[],"glows":[]})"},
        {"ps-white-shadow", "White, shadow",
         R"({"fill":{"kind":"solid","color":"#ffffff"},"opacity":1,"strokes":[],"shadows":[{"color":"#000000","x":0.0,"y":6.0,"blur":14.0,"opacity":0.7}],"glows":[]})"},
        {"ps-yellow", "Yellow",
         R"({"fill":{"kind":"solid","color":"#ffe14d"},"opacity":1,"strokes":[{"color":"#111111","width":10.0}],"shadows":[],"glows":[]})"},
        {"ps-red", "Red",
         R"({"fill":{"kind":"solid","color":"#ff3b3b"},"opacity":1,"strokes":[{"color":"#ffffff","width":9.0}],"shadows":[],"glows":[]})"},
        {"ps-orange", "Orange",
         R"({"fill":{"kind":"solid","color":"#ff8a1f"},"opacity":1,"strokes":[{"color":"#ffffff","width":9.0}],"shadows":[],"glows":[]})"},
        {"ps-blue", "Blue",
         R"({"fill":{"kind":"solid","color":"#2f9bff"},"opacity":1,"strokes":[{"color":"#ffffff","width":9.0}],"shadows":[],"glows":[]})"},
        {"ps-green", "Green",
         R"({"fill":{"kind":"solid","color":"#2ee86b"},"opacity":1,"strokes":[{"color":"#111111","width":10.0}],"shadows":[],"glows":[]})"},
        {"ps-white-box", "On a white box",
         R"({"fill":{"kind":"solid","color":"#111111"},"opacity":1,"strokes":[],"shadows":[],"glows":[],"background":{"paint":{"kind":"solid","color":"#ffffff"},"opacity":1,"radius":14.0,"padX":26.0,"padY":12.0,"mode":"box"}})"},
        {"ps-black-box", "On a black box",
         R"({"fill":{"kind":"solid","color":"#ffffff"},"opacity":1,"strokes":[],"shadows":[],"glows":[],"background":{"paint":{"kind":"solid","color":"#111111"},"opacity":1,"radius":14.0,"padX":26.0,"padY":12.0,"mode":"box"}})"},
        {"ps-yellow-box", "On a yellow box",
         R"({"fill":{"kind":"solid","color":"#111111"},"opacity":1,"strokes":[],"shadows":[],"glows":[],"background":{"paint":{"kind":"solid","color":"#ffe14d"},"opacity":1,"radius":14.0,"padX":26.0,"padY":12.0,"mode":"box"}})"},
    };
    std::set<std::string_view> ids;
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(styles[i].id, rows[i].id);
        EXPECT_EQ(styles[i].label, rows[i].label);
        EXPECT_EQ(to_text(styles[i].look), rows[i].look);
        ids.insert(styles[i].id);
        // Every quick style is a look the look reader accepts.
        EXPECT_TRUE(kavro_text::model::look_of(styles[i].look)) << "unreadable look";
    }
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_EQ(styles[0].look, build::look(boost::json::object{}));
}

TEST(DefaultValues, TypographyAndFreshItemAreExact) {
    EXPECT_EQ(to_text(build::default_typography()),
              R"({"fontFamily":"Montserrat","fontSize":150,"fontWeight":900,"italic":false,"underline":false,)"
              R"("align":"center","letterSpacing":0,"lineHeight":1.12,"textCase":"none"})");
    const std::string item = to_text(build::default_glyphworks("Hello", 928));
    EXPECT_EQ(item, R"({"kind":"glyphworks","text":"Hello","typography":{"fontFamily":"Montserrat","fontSize":96,)"
                    R"("fontWeight":700,"italic":false,"underline":false,"align":"center","letterSpacing":0,)"
                    R"("lineHeight":1.12,"textCase":"none"},"look":{"fill":{"kind":"solid","color":"#ffffff"},)"
                    R"("opacity":1,"strokes":[],"shadows":[{"color":"#000000","x":0.0,"y":4.0,"blur":12.0,)"
                    R"("opacity":0.45}],"glows":[]},"wrap":928.0})");
    const auto read = kavro_text::model::glyphworks_graphic_of(build::default_glyphworks("Hello", 928));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->typography.font_size, 96);
    EXPECT_EQ(read->typography.font_weight, 700);

    const auto blank = build::default_glyphworks("", std::nan(""));
    EXPECT_EQ(blank.at("text"), "");
    EXPECT_TRUE(blank.at("wrap").is_null());
    EXPECT_TRUE(build::default_glyphworks("x", INFINITY).at("wrap").is_null());
}

TEST(LookBuilder, SetsKeysInPlaceAndAppendsNewOnes) {
    const std::string defaults = "{" + std::string(DEFAULT_LOOK_KEYS) + "}";
    for (const char* ignored : {"null", "3", "[1,2]", "\"fill\""}) {
        SCOPED_TRACE(ignored);
        EXPECT_EQ(to_text(build::look(boost::json::parse(ignored))), defaults);
    }
    EXPECT_EQ(to_text(build::look(boost::json::parse(R"({"background":5,"fill":{"kind":"none"},"opacity":0.5})"))),
              R"({"fill":{"kind":"none"},"opacity":0.5,"strokes":[],"shadows":[],"glows":[],"background":5})");
}

TEST(LookParts, DefaultsKeepTheirMixedNumberKinds) {
    struct Case {
        std::string_view part, text;
    };
    const Case cases[] = {
        {"glows", R"([{"color":"#7dd3fc","blur":24,"opacity":0.7,"strength":1}])"},
        {"shine", R"({"color":"#ffffff","width":0.18,"angle":20,"opacity":0.55,"position":0.35})"},
        {"background",
         R"({"paint":{"kind":"solid","color":"#000000"},"opacity":0.8,"radius":18,"padX":28,"padY":14,"mode":"box"})"},
        {"strokes", R"([{"color":"#000000","width":6}])"},
        {"shadows", R"([{"color":"#000000","opacity":0.6,"blur":12,"x":0,"y":6}])"},
        {"extrude", R"({"depth":14,"angle":55,"color":"#7c2d12","endColor":"#2a0e05"})"},
        {"texture", R"({"id":"grain","opacity":0.5,"blend":"overlay","scale":1})"},
        {"fill", "null"},
        {"glow", "null"},
        {"", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const auto value = build::part_on(c.part);
        EXPECT_EQ(to_text(value), c.text);
        if (value.is_null()) continue;
        // A switched-on part is read by the look reader.
        boost::json::value probe = build::look(boost::json::object{});
        probe.get_object()[c.part] = value;
        const auto read = kavro_text::model::look_of(probe);
        ASSERT_TRUE(read);
    }
}

TEST(MotionSlots, PhaseAndLoopSlotsFromEntries) {
    struct Case {
        std::string_view name, entry, slot;
    };
    const Case phase[] = {
        {"no target or stagger", R"({"id":"in-fade","duration":1})",
         R"({"id":"in-fade","duration":1,"target":"object","stagger":{"order":"forward","amount":0.0},)"
         R"("intensity":1,"cursor":false,"cursorBlink":true})"},
        {"letters", R"({"id":"in-pop","target":"letters","cursor":true})",
         R"({"id":"in-pop","duration":0.6,"target":"letters","stagger":{"order":"forward","amount":0.5},)"
         R"("intensity":1,"cursor":true,"cursorBlink":true})"},
        {"target not a string", R"({"target":5,"cursor":1})",
         R"({"id":null,"duration":0.6,"target":"object","stagger":{"order":"forward","amount":0.0},)"
         R"("intensity":1,"cursor":false,"cursorBlink":true})"},
        {"stagger a number", R"({"id":7,"duration":"x","stagger":3})",
         R"({"id":7,"duration":"x","target":"object","stagger":3,"intensity":1,"cursor":false,"cursorBlink":true})"},
        {"stagger null", R"({"stagger":null,"target":"word"})",
         R"({"id":null,"duration":0.6,"target":"word","stagger":null,"intensity":1,"cursor":false,"cursorBlink":true})"},
        {"not an object", R"(["in-fade"])",
         R"({"id":null,"duration":0.6,"target":"object","stagger":{"order":"forward","amount":0.0},)"
         R"("intensity":1,"cursor":false,"cursorBlink":true})"},
    };
    for (const auto& c : phase) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_text(build::phase_slot_for(boost::json::parse(c.entry))), c.slot);
    }
    const Case loop[] = {
        {"not an object", "12", R"({"id":null,"speed":1,"intensity":1,"target":"object","order":"forward"})"},
        {"full", R"({"id":"loop-wave","target":"char","order":"center-out","speed":3})",
         R"({"id":"loop-wave","speed":1,"intensity":1,"target":"char","order":"center-out"})"},
        {"wrong types", R"({"id":"loop-x","target":1,"order":false})",
         R"({"id":"loop-x","speed":1,"intensity":1,"target":"object","order":"forward"})"},
    };
    for (const auto& c : loop) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_text(build::loop_slot_for(boost::json::parse(c.entry))), c.slot);
    }
    // The slots read back as the model's slots.
    const auto in = build::phase_slot_for(boost::json::parse(R"({"id":"in-fade","duration":1,"target":"word"})"));
    const auto slot = kavro_text::model::phase_slot_of(&in, "in");
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->target, kavro_text::model::MotionTarget::Word);
    EXPECT_EQ(slot->stagger.amount, 0.5);
}

}  // namespace
