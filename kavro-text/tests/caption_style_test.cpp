// A track's style overrides: their cleaning, folding into the template, the reverse reading of a template's
// effects, the quick presets, and the settings that carry them (their stored form, the on-picture gestures and
// the template a track resolves to).
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "kavro_core/json.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/style.h"
#include "kavro_text/captions/templates.h"

#include <cmath>
#include <string>

namespace kavro_text::captions::style_tests {
namespace {

namespace js = boost::json;
using style::CaptionStyle;

// A text that doesn't parse is recorded as a failure and yields a JSON null, so the calling test
// runs on instead of dereferencing an empty result.
js::value parse(std::string_view text) {
    auto v = kavro_core::json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : js::value{};
}

// Covers texts whose top level is an object. For a refused value it records a failure and returns
// an empty style, so tests of refusal call sanitize_caption_style directly.
CaptionStyle cleaned(std::string_view text) {
    auto s = style::sanitize_caption_style(parse(text));
    EXPECT_TRUE(s) << text;
    return s ? *s : CaptionStyle{};
}

// This and BOX are bare values without their member name; tests splice them in after "stroke": or
// "background": and add the closing brace.
constexpr std::string_view STROKE = R"({"on":true,"color":"#00ff00","width":30})";
constexpr std::string_view BOX =
    R"({"on":true,"mode":"box","color":"#000000","opacity":80,"radius":20,"height":14,"width":14,"offsetX":0,"offsetY":0})";

TEST(CaptionStyle, CleansMemberByMember) {
    // A value that is no object gives no style at all, whereas an empty object gives a style with
    // nothing set. Callers can tell the two apart.
    for (const char* bad : {"[]", R"("bold")", "null"}) EXPECT_FALSE(style::sanitize_caption_style(parse(bad))) << bad;
    EXPECT_TRUE(cleaned("{}").empty());

    struct Number {
        const char* text;
        // A pointer to member lets one loop check different fields: the cleaned style is read
        // through it with the .* operator.
        std::optional<double> CaptionStyle::*member;
        std::optional<double> expected;
    };
    // Numbers are rounded to whole ones with halves going up, also below zero: 2.5 gives 3 but
    // -2.5 gives -2. std::round would give -3 there. Values outside the range land on its edge, so
    // 150 becomes 100, while a number written as a string is dropped rather than converted.
    const Number numbers[] = {
        {R"({"charSpacing":150})", &CaptionStyle::char_spacing, 100},
        {R"({"charSpacing":-30.6})", &CaptionStyle::char_spacing, -20},
        {R"({"charSpacing":2.5})", &CaptionStyle::char_spacing, 3},
        {R"({"charSpacing":-2.5})", &CaptionStyle::char_spacing, -2},
        {R"({"charSpacing":"5"})", &CaptionStyle::char_spacing, std::nullopt},
        {R"({"lineSpacing":-80})", &CaptionStyle::line_spacing, -50},
        {R"({"rotation":-200.4})", &CaptionStyle::rotation, -180},
        {R"({"opacity":49.5})", &CaptionStyle::opacity, 50},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cleaned(c.text).*c.member, c.expected);
    }
    EXPECT_FALSE(cleaned(R"({"case":"Upper"})").letter_case);
    EXPECT_EQ(cleaned(R"({"case":"title"})").letter_case, "title");
    EXPECT_FALSE(cleaned(R"({"align":"centre"})").align);
    EXPECT_FALSE(cleaned(R"({"bold":1})").bold);
    // False is a real override and must stay distinct from an absent member, which leaves the
    // template's own value in place.
    EXPECT_EQ(cleaned(R"({"underline":false})").underline, false);

    struct Option {
        const char* what;
        std::string text;
        bool kept;
    };
    // An effect is kept or dropped as a whole: one missing or malformed part, such as a
    // three-digit colour or a shadow without its angle, loses the entire effect. An amount that is
    // merely out of range doesn't, and an effect that is switched off is kept, since it can turn
    // off the template's own.
    const Option options[] = {
        {"stroke", std::string(R"({"stroke":)") + std::string(STROKE) + "}", true},
        {"short colour", R"({"stroke":{"on":true,"color":"#fff","width":30}})", false},
        {"named colour", R"({"stroke":{"on":true,"color":"red","width":30}})", false},
        {"on as a number", R"({"stroke":{"on":1,"color":"#FFFFFF","width":30}})", false},
        {"width missing", R"({"stroke":{"on":true,"color":"#FFFFFF"}})", false},
        {"box", std::string(R"({"background":)") + std::string(BOX) + "}", true},
        {"pill", R"({"background":{"on":true,"mode":"pill","color":"#000000","opacity":80,"radius":20,"height":14,
                   "width":14,"offsetX":0,"offsetY":0}})",
         false},
        {"glow", R"({"glow":{"on":false,"color":"#FFFFFF","intensity":60,"range":40,"offsetX":0,"offsetY":0}})", true},
        {"shadow without angle", R"({"shadow":{"on":true,"color":"#000000","opacity":9,"blur":1,"distance":5}})",
         false},
        {"curve", R"({"curve":{"on":true,"amount":-130}})", true},
        {"curve without amount", R"({"curve":{"on":true}})", false},
    };
    for (const auto& c : options) {
        SCOPED_TRACE(c.what);
        // Each text holds a single member, so a style that isn't empty means that very member
        // survived.
        EXPECT_EQ(!cleaned(c.text).empty(), c.kept);
    }
    EXPECT_EQ(cleaned(R"({"stroke":{"on":true,"color":"#FFFFFF","width":250}})").stroke->width, 100);
    EXPECT_EQ(cleaned(R"({"curve":{"on":true,"amount":-130}})").curve->amount, -100);
}

TEST(CaptionStyle, FoldsIntoTheTemplateText) {
    auto look = *templates::plain_template();
    // Both values are set so that the test can tell replacing from adding: a style's curve
    // replaces this one, but its letter spacing is added to the template's.
    look.text.curve = 0.4;
    look.text.letter_spacing_em = 0.1;
    const auto bold = style::apply_caption_style(look, cleaned(R"({"bold":true})"));
    EXPECT_EQ(bold.text.bold, true);
    EXPECT_FALSE(bold.text.curve);  // a style always decides the curve
    EXPECT_EQ(bold.layout, look.layout);

    // Percentages become fractions. The letter spacing of 10 adds 0.1 em to the 0.1 em already
    // there, giving 0.2, and an opacity of 40 becomes 0.4. A stroke with on set to false leaves no
    // stroke at all, rather than one of width 1.
    const auto t = style::apply_caption_style(
        look, cleaned(std::string(R"({"case":"upper","charSpacing":10,"lineSpacing":-15,"align":"left","rotation":5,
                      "opacity":40,"stroke":{"on":false,"color":"#000000","width":1},"background":)") +
                      std::string(BOX) + R"(,"curve":{"on":true,"amount":30}})"));
    EXPECT_EQ(t.text.letter_case, "upper");
    EXPECT_DOUBLE_EQ(t.text.letter_spacing_em, 0.2);
    EXPECT_DOUBLE_EQ(t.text.line_height, 1.0);
    EXPECT_EQ(t.text.align, "left");
    EXPECT_EQ(t.text.rotation, 5);
    EXPECT_EQ(t.text.opacity, 0.4);
    EXPECT_FALSE(t.text.stroke);
    ASSERT_TRUE(t.text.background);
    // The radius has a scale of its own: 20 becomes 0.2 * 0.6 = 0.12, while the height and width
    // of 14 become plain 0.14. A change to that factor must be made in template_sections too,
    // which divides by it.
    EXPECT_EQ(*t.text.background, (types::TextBackground{"#000000", 0.8, 0.14, 0.14, 0.2 * 0.6, "box", 0.0, 0.0}));
    EXPECT_FALSE(t.text.curve);  // a box and a curve: the box wins
    // Without a box the curve does apply, and 30 gives 0.3 in place of the template's 0.4.
    const auto curved = style::apply_caption_style(look, cleaned(R"({"curve":{"on":true,"amount":30}})"));
    EXPECT_EQ(curved.text.curve, 0.3);

    // Distance and angle turn into two offsets with the sine negated, because y grows downwards on
    // a picture: at 90 degrees a distance of 10 moves the shadow 0.1 em up. Blur uses another
    // scale, 20 giving 0.1 em.
    const auto shadow = style::apply_caption_style(
        look, cleaned(R"({"shadow":{"on":true,"color":"#112233","opacity":50,"blur":20,"distance":10,"angle":90}})"));
    ASSERT_TRUE(shadow.text.shadow);
    // The cosine of 90 degrees isn't exactly zero in floating point, so the expected value repeats
    // the same expression instead of stating 0.
    EXPECT_EQ(shadow.text.shadow->offset_x_em, 0.1 * std::cos(90 * M_PI / 180));
    EXPECT_DOUBLE_EQ(shadow.text.shadow->offset_y_em, -0.1);
    EXPECT_EQ(shadow.text.shadow->blur_em, 0.1);
    const auto glow = style::apply_caption_style(
        look, cleaned(R"({"glow":{"on":true,"color":"#FFFFFF","intensity":60,"range":40,"offsetX":10,"offsetY":-5}})"));
    // The glow's range shares the 0.6 factor of the box radius, so 40 becomes 0.24 em, while
    // intensity and offsets are simply divided by 100.
    EXPECT_EQ(*glow.text.glow, (types::TextGlow{"#FFFFFF", 0.6, 0.4 * 0.6, 0.1, -0.05}));
}

TEST(CaptionStyle, ReadsATemplatesEffectsBack) {
    types::CaptionTextStyle text;
    // A text without effects still gives every section, switched off but filled with starting
    // values, so that switching one on has something to draw with.
    auto s = style::template_sections(text);
    EXPECT_EQ(s.stroke, (style::StrokeOption{false, "#000000", 40}));
    EXPECT_EQ(s.background, (style::BackgroundOption{false, "line", "#000000", 100, 0, 14, 14, 0, 0}));
    EXPECT_EQ(s.shadow, (style::ShadowOption{false, "#000000", 90, 15, 5, -45}));
    EXPECT_EQ(s.glow, (style::GlowOption{false, "#FFFFFF", 60, 40, 0, 0}));
    EXPECT_EQ(s.curve, (style::CurveOption{false, 30}));
    // Stroke width runs at 500 units to the em: 0.08 em reads back as 40, and a full 100 would be
    // 0.2 em.
    text.stroke = types::TextStroke{"#123456", 0.08};
    // The offsets 0.03 and -0.04 form a 3-4-5 triangle, so the distance is 0.05 em, or 5. The
    // angle is that of 0.04 over 0.03 with y turned upwards, 53.13 degrees, rounded to 53. The
    // blur of 0.05 em reads as 10.
    text.shadow = types::TextShadow{"#000000", 0.8, 0.03, -0.04, 0.05};
    // The two unset members are the mode, which reads back as "line", and the horizontal offset,
    // which reads back as 0. The sizes 0.2 and 0.1 return as 10 and then 20, since the two structs
    // hold them in opposite order. The radius of 0.12 is divided by 0.6 to give 20.
    text.background = types::TextBackground{"#FFFFFF", 0.9, 0.2, 0.1, 0.12, std::nullopt, std::nullopt, 0.05};
    text.glow = types::TextGlow{"#FF0000", 1, 1, 0, 0};
    s = style::template_sections(text);
    EXPECT_EQ(s.stroke, (style::StrokeOption{true, "#123456", 40}));
    EXPECT_EQ(s.shadow, (style::ShadowOption{true, "#000000", 80, 10, 5, 53}));
    EXPECT_EQ(s.background, (style::BackgroundOption{true, "line", "#FFFFFF", 90, 20, 10, 20, 0, 5}));
    // A template's own glow is not read back: the section stays off although the text has one.
    // Don't count on a round trip for this effect.
    EXPECT_FALSE(s.glow.on);
    // What the sections say folds back into the same effects.
    CaptionStyle back;
    // The stroke alone is handed over, so the comparison rests on the width surviving both
    // conversions: 0.08 to 40 and back to 0.08.
    back.stroke = s.stroke;
    auto look = *templates::plain_template();
    EXPECT_EQ(style::apply_caption_style(look, back).text.stroke, text.stroke);
}

TEST(CaptionStyle, WritesItsStoredFormAndReadsItBack) {
    // The members come in a different order from the one written below. The stored form has a
    // fixed order that doesn't follow the input, and it keeps bold even when false. Colours keep
    // the letter case they came in.
    const auto s = cleaned(std::string(R"({"curve":{"on":true,"amount":12},"bold":false,"opacity":50.2,"stroke":)") +
                           std::string(STROKE) + "}");
    const auto v = s.to_value();
    EXPECT_EQ(kavro_core::json::to_text(v),
              R"({"bold":false,"opacity":50,"stroke":{"on":true,"color":"#00ff00","width":30},)"
              R"("curve":{"on":true,"amount":12}})");
    EXPECT_EQ(style::sanitize_caption_style(js::value(v)), s);
}

// The smallest usable settings, switched on with a template and no overrides. The id goes in
// directly, without the checks read_settings makes.
settings::CaptionSettings track(std::string_view id = "plain") {
    settings::CaptionSettings s;
    s.on = true;
    s.template_id = std::string(id);
    return s;
}

TEST(QuickPresets, ApplyAndAreRecognised) {
    auto s = track();
    // Bold is no part of a preset, so it shows that applying one replaces the effects and leaves
    // the rest of the style alone.
    s.style = cleaned(R"({"bold":true})");
    for (std::size_t i = 0; i < style::QUICK_PRESETS; ++i) {
        SCOPED_TRACE(i);
        const auto applied = style::apply_quick_preset(s, i);
        // Applying and recognising must agree for each index. Two presets that write the same
        // colour and effects would break this, as only one of their indices could be returned.
        EXPECT_EQ(style::quick_preset_of(applied), i);
        EXPECT_EQ(applied.style->bold, true);  // members other than the effects stay
    }
    // An index that has no preset returns the settings unchanged.
    EXPECT_EQ(style::apply_quick_preset(s, 16), s);
    const auto thin = style::apply_quick_preset(s, 4);
    EXPECT_EQ(thin.text_color, "#FFFFFF");
    EXPECT_EQ(*thin.style->stroke, (style::StrokeOption{true, "#000000", 20}));
    const auto shadow = style::apply_quick_preset(s, 3);
    EXPECT_EQ(*shadow.style->shadow, (style::ShadowOption{true, "#000000", 70, 15, 5, -45}));
    // The preset writes a stroke that is off instead of leaving it unset. An unset stroke would
    // let the template's own show through beside the shadow.
    EXPECT_FALSE(shadow.style->stroke->on);
    const auto box = style::apply_quick_preset(s, 12);
    EXPECT_EQ(*box.style->background, (style::BackgroundOption{true, "line", "#FFD600", 100, 20, 14, 14, 0, 0}));
    EXPECT_TRUE(style::apply_quick_preset(s, 14).style->glow->on);

    // "none" clears the colour and the effects; a style left with nothing goes.
    auto only_stroke = track();
    only_stroke.text_color = "#FFFFFF";
    only_stroke.style = CaptionStyle{};
    only_stroke.style->stroke = style::StrokeOption{true, "#000000", 40};
    const auto cleared = style::apply_quick_preset(only_stroke, 0);
    EXPECT_FALSE(cleared.text_color || cleared.style);
    EXPECT_EQ(style::quick_preset_of(track()), 0U);
    // Colours compare exactly.
    auto lower = style::apply_quick_preset(track(), 1);
    lower.text_color = "#ffffff";
    EXPECT_FALSE(style::quick_preset_of(lower));
}

TEST(CaptionSettings, ReadsFontAndStyleAndWritesTheStoredForm) {
    // Covers three fates of a member: the family name is trimmed, the unknown member "other" is
    // dropped, and edits, anim and heard come out as they went in.
    const js::value stored = parse(std::string(R"({"on":true,"template":"plain","size":1,"y":40.5,"font":"poppins",
        "fontFamily":" Lora ","style":{"bold":true},"edits":{"for":"0:45h","words":[]},
        "anim":{"in":"in-pop","inLength":0.5},"heard":{"lang":"en","words":[{"t":"hi","s":0,"e":1}]},
        "split":"phrase","other":3})"));
    const auto s = settings::read_settings(&stored);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->font, "poppins");
    EXPECT_EQ(s->font_family, "Lora");
    ASSERT_TRUE(s->style);
    EXPECT_EQ(s->style->bold, true);
    EXPECT_EQ(kavro_core::json::to_text(s->to_value()),
              R"({"on":true,"template":"plain","size":1,"y":40.5,"font":"poppins","fontFamily":"Lora",)"
              R"("style":{"bold":true},"edits":{"for":"0:45h","words":[]},"anim":{"in":"in-pop","inLength":0.5},)"
              R"("heard":{"lang":"en","words":[{"t":"hi","s":0,"e":1}]},"split":"phrase"})");
    const js::value back = s->to_value();
    // Reading the written form must give equal settings, or a track would change each time it is
    // saved and loaded.
    EXPECT_EQ(settings::read_settings(&back), s);

    struct Case {
        const char* what;
        const char* text;
        bool font, style;
    };
    // A bad optional member costs that member and not the settings. A style whose members are all
    // refused becomes no style, so the record doesn't carry an empty one.
    const Case cases[] = {
        {"font ids are lower case", R"({"on":true,"template":"plain","font":"Poppins"})", false, false},
        {"an empty style counts as none", R"({"on":true,"template":"plain","style":{"bold":"yes"}})", false, false},
        {"a style that is no object", R"({"on":true,"template":"plain","style":[]})", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const js::value v = parse(c.text);
        const auto r = settings::read_settings(&v);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->font.has_value(), c.font);
        EXPECT_EQ(r->style.has_value(), c.style);
    }
    // The template id is different: the settings can't do without it, so an id with capitals and a
    // space makes the whole record unreadable.
    const js::value bad_id = parse(R"({"on":true,"template":"Plain Look"})");
    EXPECT_FALSE(settings::read_settings(&bad_id));
}

TEST(CaptionSettings, KeepsOnlyWellFormedMembersInTheirOrder) {
    struct Case {
        const char* stored;
        const char* written;  // null: the settings are unreadable
    };
    // Size is held to 0.5 to 2 in steps of 0.01, so 1.234 gives 1.23. Places are held to 5 to 95
    // in steps of 0.1, so 33.33 gives 33.3. Animation lengths are held to 0.1 to 2 in steps of
    // 0.05, so 0.33 gives 0.35. The two long dl: ids differ in length alone: the shorter is kept
    // and the longer refused. An anim left with no valid slot disappears entirely.
    const Case cases[] = {
        // Numbers are clamped and stepped; colours, the text look and the split keep only what they accept; the
        // written form has the record's order and leaves unknown members out.
        {R"({"split":"word","x":50.04,"y":1,"size":5,"on":true,"template":"plain","textColor":"red",)"
         R"("highlightColor":"#FF0000","textLook":"neon","other":3})",
         R"({"on":true,"template":"plain","size":2,"y":5,"x":50,"highlightColor":"#FF0000","textLook":"neon"})"},
        // A text look is a plain or a downloaded id, taken as written: no animated style, no padding.
        {R"({"on":true,"template":"plain","textLook":"  neon  "})", R"({"on":true,"template":"plain"})"},
        {R"({"on":true,"template":"plain","textLook":"lab:neon"})", R"({"on":true,"template":"plain"})"},
        {R"({"on":true,"template":"plain","textLook":"Neon"})", R"({"on":true,"template":"plain"})"},
        {R"({"on":true,"template":"plain","textLook":"dl:)"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         R"("})",
         R"({"on":true,"template":"plain","textLook":"dl:)"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         R"("})"},
        {R"({"on":true,"template":"plain","textLook":"dl:)"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         R"("})",
         R"({"on":true,"template":"plain"})"},
        // Numbers of the stored examples: clamped, then stepped.
        {R"({"on":true,"template":"plain","size":3,"x":2,"y":97.26})",
         R"({"on":true,"template":"plain","size":2,"y":95,"x":5})"},
        {R"({"on":true,"template":"plain","size":1.234,"y":33.33,"textColor":"#fff","split":"Sentence"})",
         R"({"on":true,"template":"plain","size":1.23,"y":33.3})"},
        {R"({"on":true,"template":"plain","anim":{"inLength":0.03,"outLength":0.33,"loopSpeed":0.1}})",
         R"({"on":true,"template":"plain","anim":{"inLength":0.1,"outLength":0.35,"loopSpeed":0.25}})"},
        {R"({"on":true,"template":"plain","anim":{"inLength":5,"outLength":"1","loopSpeed":2.97}})",
         R"({"on":true,"template":"plain","anim":{"inLength":2,"loopSpeed":2.95}})"},
        // Each slot keeps "none" or an id of its own slot.
        {R"({"on":true,"template":"plain","anim":{"in":"in-pop","out":"in-pop","loop":"Loop-x","word":"none"}})",
         R"({"on":true,"template":"plain","anim":{"in":"in-pop","word":"none"}})"},
        {R"({"on":true,"template":"plain","anim":{"in":"out-fade","out":3}})", R"({"on":true,"template":"plain"})"},
        {R"({"on":false,"template":"plain","size":"1","y":null,"x":[50],"font":3,"fontFamily":"  ",)"
         R"("textLook":"   ","style":{},"split":"phrase"})",
         R"({"on":false,"template":"plain","split":"phrase"})"},
        {R"({"on":true,"template":"plain","size":0.1234,"y":95.06,"x":4})",
         R"({"on":true,"template":"plain","size":0.5,"y":95,"x":5})"},
        {R"({"on":"true","template":"plain"})", nullptr},
        {R"({"on":true,"template":3})", nullptr},
        {R"({"template":"plain"})", nullptr},
        {R"([true,"plain"])", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const js::value stored = parse(c.stored);
        const auto s = settings::read_settings(&stored);
        // Must be an ASSERT: if the two disagreed, the lines below would dereference empty
        // settings or compare with a null text.
        ASSERT_EQ(s.has_value(), c.written != nullptr);
        if (!s) continue;
        EXPECT_EQ(kavro_core::json::to_text(s->to_value()), c.written);
        // What is written reads back as the same settings.
        const js::value back = s->to_value();
        // Clamping and stepping must be stable, so that a value already on a step isn't moved
        // again by the next read.
        EXPECT_EQ(settings::read_settings(&back), s);
    }
}

TEST(CaptionSettings, DragAndResizeGestures) {
    const templates::CaptionLibrary lib;
    // The plain template sits at 82 % (wide) and 66 % (tall) with no x of its own.
    auto s = settings::drag_caption(track(), lib, true, 160, -100, 1600, 1000);
    EXPECT_EQ(s.x, 60);
    EXPECT_EQ(s.y, 72);
    // A picture width of 0 must not be divided by, so x stays at 50. Downwards, 66 + 100 is far
    // past the edge and stops at 95.
    s = settings::drag_caption(track(), lib, false, 0, 1000, 0, 1000);
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.y, 95);
    auto placed = track();
    placed.x = 20;
    placed.y = 30.04;
    // The move is added to the stored 30.04 before stepping: 30.373 rounds to 30.4. Stepping the
    // start first would give 30.333 and so 30.3. The huge move to the left stops at the edge, 5.
    s = settings::drag_caption(placed, lib, true, -1e9, 0.333, 100, 100);
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(s.y, 30.4);

    struct Case {
        std::optional<double> size;
        double from, to;
        std::optional<double> expected;
    };
    // The new size is the old one times to / from, with an unset size counting as 1, then held to
    // 0.5 to 2: 1.5 * 200 / 100 = 3 becomes 2. A zero, negative or NaN distance leaves the size
    // exactly as it was, so an unset one stays unset. A tiny resize, 301 / 300, rounds back to 1.
    const Case cases[] = {
        {std::nullopt, 100, 150, 1.5},
        {1.5, 100, 200, 2},
        {1, 100, 10, 0.5},
        {1.2, 0, 10, 1.2},
        {1.2, 10, -1, 1.2},
        {std::nullopt, NAN, 10, std::nullopt},
        {1, 3, 1, 0.5},
        {1, 300, 301, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        auto t = track();
        t.size = c.size;
        EXPECT_EQ(settings::scale_caption(t, c.from, c.to).size, c.expected);
    }
}

TEST(ResolveTemplate, ChoosesTheFontBeforeTheStyle) {
    // A user font marked right-to-left, so that the choice between main and Urdu family is tested
    // for library fonts as well as for the built-in ids.
    const js::value rtl_font = parse(R"({"family":"Vazir","weights":[400],"rtl":true})");
    const auto lib = templates::CaptionLibrary::of({{"font", "", "user", &rtl_font, std::nullopt}});
    struct Case {
        const char* what;
        std::optional<std::string> font, family;
        std::string font_family;
        double weight;
        std::optional<std::vector<std::string>> fallbacks;
        std::optional<std::string> urdu;
    };
    const std::vector<std::string> old{"Montserrat"};
    // A left-to-right font takes over as the main family and moves the template's Montserrat into
    // the fallbacks. A right-to-left one fills the Urdu family instead and leaves the main family
    // and fallbacks alone. The weight aims at 800 and settles for what the family has, which for
    // Cinzel is 700.
    const Case cases[] = {
        {"a caption font", "poppins", std::nullopt, "Poppins", 800, old, std::nullopt},
        {"the template's own family changes only the weight", "montserrat", std::nullopt, "Montserrat", 800,
         std::nullopt, std::nullopt},
        {"a right-to-left caption font", "noto-naskh-arabic", std::nullopt, "Montserrat", 800, std::nullopt,
         "Noto Naskh Arabic"},
        {"the family wins over the id", "poppins", "Inter", "Inter", 800, old, std::nullopt},
        {"a right-to-left library family", std::nullopt, "Vazir", "Montserrat", 800, std::nullopt, "Vazir"},
        {"a family drawn at its nearest weight", std::nullopt, "Syne", "Syne", 800, old, std::nullopt},
        {"a family without the wanted weight", std::nullopt, "Cinzel", "Cinzel", 700, old, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = track();
        s.font = c.font;
        s.font_family = c.family;
        const auto t = settings::resolve_template(s, lib);
        EXPECT_EQ(t.text.font_family, c.font_family);
        EXPECT_EQ(t.text.font_weight, c.weight);
        EXPECT_EQ(t.text.fallback_families, c.fallbacks);
        EXPECT_EQ(t.text.urdu_family, c.urdu);
    }
    // The weight is matched to the template's italic, before the style's own italic.
    auto s = track();
    s.font = "poppins";
    // The style is folded in after the font has been chosen: the weight stays 800 while the italic
    // and the removed stroke still reach the result.
    s.style = cleaned(R"({"italic":true,"stroke":{"on":false,"color":"#000000","width":0}})");
    const auto t = settings::resolve_template(s, lib);
    EXPECT_EQ(t.text.font_weight, 800);
    EXPECT_EQ(t.text.italic, true);
    EXPECT_FALSE(t.text.stroke);
    // Settings with no override give the template itself.
    EXPECT_EQ(settings::resolve_template(track(), lib), *templates::plain_template());
}

// An animated style draws from its own palette, so the track's colours must be written there too.
// The text colour goes to both the inactive colour and the fill. The highlight goes to the active
// colour alone, and the template's separate active look stays unset.
TEST(ResolveTemplate, TrackColoursReachAnAnimatedStylesPalette) {
    const js::value style = parse(R"({"style":{"id":"pop"}})");
    const auto lib =
        templates::CaptionLibrary::of({{"caption", "Pop", "builtin", &style, std::string_view("lab:pop")}});
    auto s = track("lab:pop");
    s.text_color = "#111111";
    s.highlight_color = "#222222";
    const auto t = settings::resolve_template(s, lib);
    ASSERT_TRUE(t.lab);
    EXPECT_EQ(t.lab->palette.inactive, "#111111");
    EXPECT_EQ(t.lab->palette.active, "#222222");
    EXPECT_EQ(t.text.fill, "#111111");
    EXPECT_FALSE(t.active);
}

}  // namespace
}  // namespace kavro_text::captions::style_tests
