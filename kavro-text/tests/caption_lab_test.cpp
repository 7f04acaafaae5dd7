// Templates made from animated styles: their lab information, the caption fonts and weights they draw with,
// and the cleaning of a style and its conversion into a template.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "kavro_core/json.h"
#include "kavro_core/text.h"
#include "kavro_text/captions/fonts.h"
#include "kavro_text/captions/lab_styles.h"
#include "kavro_text/captions/motion.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/captions/types.h"

#include <optional>
#include <string>

namespace kavro_text::captions::lab_tests {
namespace {

namespace js = boost::json;

// A failed parse is recorded with EXPECT, because ASSERT can't be used in a function that returns
// a value. The caller then goes on with a JSON null, so the text streamed into the message is what
// identifies the bad literal.
js::value parse(std::string_view text) {
    auto v = kavro_core::json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : js::value{};
}

// A template whose lab block reads as it stands. The tests below change one lab member at a time,
// so a refused read can be put down to that member. Its em values are 10/80 and 14/80, the same
// ones an empty style yields later on.
constexpr std::string_view MINIMAL = R"({"id":"t","text":{"fontFamily":"DejaVu Sans","fontWeight":700,"sizeVmin":5,
  "lineHeight":1.2,"fill":"#FFFFFF"},"layout":{"splitters":[],"maxLines":2,"minPageMs":800,"maxPageMs":5000,
  "holdAfterMs":150,"bridgeGapsUnderMs":300,"punctuation":"keep"},"highlight":{"mode":"none"},
  "position":{"perAspect":{"16:9":{"yPct":80,"maxWidthPct":70},"9:16":{"yPct":60,"maxWidthPct":90}}},
  "lab":{"defaults":{"in":"in-pop","word":"word-slam"},"source":"quillmotion","notes":"Loud","activeColor":"#FFD400",
  "inactiveColor":"#FFFFFF","highlightBackground":"#FF3B5C","highlightPaddingEm":0.125,"highlightRadiusEm":0.175,
  "highlightTiming":0.12,"emphasisScale":1.2,"glowColor":"#00FFFF"}})";

// The template with one member of its lab replaced, or removed when `value` is empty.
js::value with_lab(const std::string& key, std::optional<std::string_view> value) {
    // Parsed afresh on each call, so an edit made for one case can't leak into the next.
    js::value v = parse(MINIMAL);
    auto& lab = v.as_object()["lab"].as_object();
    // The value is JSON text, which keeps two cases apart: the text "null" stores a JSON null
    // under the key, while an empty optional removes the key. The reader treats the two
    // differently for some members.
    if (value) {
        lab[key] = parse(*value);
    } else {
        lab.erase(key);
    }
    return v;
}

TEST(ReadLab, KeepsTheStyleFactsAndRefusesABrokenLabWhole) {
    const auto t = types::read_template(parse(MINIMAL));
    // Both the template and its lab are optional, so the test stops here before either is
    // dereferenced.
    ASSERT_TRUE(t && t->lab);
    const types::LabInfo& lab = *t->lab;
    EXPECT_EQ(lab.source, "quillmotion");
    EXPECT_EQ(lab.notes, "Loud");
    // The first slot is the entrance and the last the word animation. The two in the middle have
    // no key in the object form above and stay empty.
    EXPECT_EQ(lab.defaults, (types::AnimIds{"in-pop", std::nullopt, std::nullopt, "word-slam"}));
    // Order of the palette: active colour, inactive colour, highlight background, glow, then
    // padding, radius, timing and emphasis scale.
    EXPECT_EQ(lab.palette, (types::Palette{"#FFD400", "#FFFFFF", "#FF3B5C", "#00FFFF", 0.125, 0.175, 0.12, 1.2}));
    // The template's palette is its lab palette as read.
    EXPECT_EQ(motion::lab_palette(*t), lab.palette);

    // `reads` says whether the whole template is still accepted; a lab with a bad member isn't
    // dropped on its own.
    struct Case {
        const char* key;
        std::optional<std::string_view> value;
        bool reads;
    };
    // Absent and null aren't interchangeable. "source" may be missing but not null, "glowColor"
    // may be either, and "defaults" neither. A number in quotes is refused rather than converted,
    // and an unknown key such as "version" doesn't stop the read.
    const Case cases[] = {
        {"defaults", std::nullopt, false},
        {"defaults", "null", false},
        {"defaults", R"({"in":3})", false},
        // The array form names all four slots, each may be null.
        {"defaults", R"(["in-pop",null,null,"word-slam"])", true},
        {"defaults", R"(["in-pop",null,null])", false},
        {"defaults", R"([])", false},
        {"defaults", R"(["in-pop",null,null,null,null])", false},
        {"source", "null", false},
        {"source", std::nullopt, true},
        {"notes", "null", true},
        {"highlightTiming", R"("0.1")", false},
        {"highlightTiming", std::nullopt, false},
        {"highlightPaddingEm", "1", true},
        {"activeColor", "7", false},
        {"inactiveColor", std::nullopt, false},
        {"highlightBackground", std::nullopt, false},
        {"emphasisScale", std::nullopt, false},
        {"highlightRadiusEm", std::nullopt, false},
        {"glowColor", "null", true},
        {"glowColor", std::nullopt, true},
        {"glowColor", "1", false},
        {"version", "3", true},
    };
    for (const auto& c : cases) {
        // The trace names the key and the replacement text, since the loop body is the same for
        // each case.
        SCOPED_TRACE(std::string(c.key) + " " + std::string(c.value.value_or("absent")));
        const auto read = types::read_template(with_lab(c.key, c.value));
        EXPECT_EQ(read.has_value(), c.reads);
    }
    // A null glow reads as no glow colour at all, not as an empty string.
    const auto no_glow = types::read_template(with_lab("glowColor", "null"));
    ASSERT_TRUE(no_glow);
    EXPECT_FALSE(no_glow->lab->palette.glow);
    // A missing source becomes the empty string, so code that uses it needs no check for presence.
    const auto no_source = types::read_template(with_lab("source", std::nullopt));
    ASSERT_TRUE(no_source);
    EXPECT_EQ(no_source->lab->source, "");
    // An empty array in place of the lab object makes the template unreadable; it isn't taken as
    // "no lab".
    auto as_array = parse(MINIMAL);
    as_array.as_object()["lab"] = js::array{};
    EXPECT_FALSE(types::read_template(as_array));
}

TEST(CaptionFonts, KnowsTheIdsAndPicksADrawableWeight) {
    // These counts pin the built-in tables, so adding or removing an entry means changing them
    // here too. The two tables differ: "noto-naskh-arabic" is a known font id, yet its family
    // counts as unknown in the weight cases below.
    EXPECT_EQ(fonts::caption_fonts().size(), 29U);
    EXPECT_EQ(fonts::caption_font_weights().size(), 27U);
    EXPECT_TRUE(fonts::is_caption_font_id("noto-naskh-arabic"));
    EXPECT_TRUE(fonts::is_caption_font_id("montserrat"));
    // Ids are matched exactly, so a family name with its capital letter is not an id.
    EXPECT_FALSE(fonts::is_caption_font_id("Montserrat"));
    EXPECT_FALSE(fonts::is_caption_font_id(""));
    ASSERT_TRUE(fonts::caption_font_of("noto-nastaliq-urdu"));
    EXPECT_TRUE(fonts::caption_font_of("noto-nastaliq-urdu")->rtl);
    EXPECT_EQ(fonts::caption_font_of("dm-serif-text")->family, "DM Serif Text");

    // For a variable font the weights are the ends of a range, and a wanted weight inside it is
    // used as is. For a fixed font they are a list in which order matters, which is why 700 stands
    // before 500 in `fixed`.
    const fonts::FontMeta variable{{100, 900}, true, false};
    const fonts::FontMeta fixed{{300, 700, 500}, false, false};
    const fonts::FontMeta empty{{}, true, false};
    struct Case {
        const char* what;
        std::optional<fonts::FontMeta> meta;
        const char* family;
        bool italic;
        double wanted, weight;
    };
    // Without metadata the built-in table decides. Montserrat at 550 lies 150 from both 400 and
    // 700 and gets 400, the earlier one. With `fixed`, 600 lies 100 from both 700 and 500 and gets
    // 700, because the first listed wins a tie, not the lighter. An unknown family gets back the
    // weight it asked for, and metadata with no weights falls back to the table.
    const Case cases[] = {
        {"nearest upright", std::nullopt, "Montserrat", false, 600, 700},
        {"tie goes to the earlier", std::nullopt, "Montserrat", false, 550, 400},
        {"no upright weights: all of them", std::nullopt, "Libre Baskerville", false, 500, 400},
        {"the only italic weight", std::nullopt, "Poppins", true, 400, 700},
        {"no italic weights: the upright ones", std::nullopt, "Inter", true, 640, 600},
        {"unknown family", std::nullopt, "Noto Naskh Arabic", false, 650, 650},
        {"family is case-sensitive", std::nullopt, "montserrat", false, 650, 650},
        {"variable in range", variable, "Montserrat", false, 650, 650},
        {"variable below", variable, "Montserrat", false, 50, 100},
        {"variable above", variable, "Montserrat", false, 1000, 900},
        {"listed weights, italic ignored", fixed, "Poppins", true, 600, 700},
        {"listed weights, tie to the first listed", fixed, "Poppins", false, 600, 700},
        {"listed weights nearest", fixed, "Poppins", false, 450, 500},
        {"metadata without weights: the table", empty, "Montserrat", false, 600, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fonts::nearest_caption_weight(c.meta, c.family, c.italic, c.wanted), c.weight);
    }
}

// Cleans a style under the id "bold", the name "Bold" and the group "pop", which is where the
// "lab:bold" and "pop" expected later come from. If cleaning fails, the failure is recorded and a
// default-built style is returned, so later checks in the same test may fail as well.
lab_styles::LabStyle cleaned(std::string_view style) {
    auto s = lab_styles::sanitize_lab_style(parse(style), "bold", "Bold", "pop");
    EXPECT_TRUE(s) << style;
    return s ? *s : lab_styles::LabStyle{};
}

TEST(LabStyle, AnEmptyStyleIsTheBaseAndItsTemplateTheDefaultLook) {
    // A style has to be a JSON object. An empty one is accepted, while an array or a string is
    // refused outright.
    EXPECT_FALSE(lab_styles::sanitize_lab_style(parse("[]"), "a", "A", "pop"));
    EXPECT_FALSE(lab_styles::sanitize_lab_style(parse(R"("style")"), "a", "A", "pop"));
    const auto s = cleaned("{}");
    EXPECT_EQ(s.props, lab_styles::base());
    // The number of base properties and the first and last key are pinned, so adding a property or
    // moving one to either end shows up here. Optional keys such as "glowColor" or "shadow" aren't
    // among the base properties.
    EXPECT_EQ(s.props.size(), 34U);
    EXPECT_EQ(s.props.begin()->key(), "fontFamily");
    EXPECT_EQ((s.props.end() - 1)->key(), "emphasisScale");
    EXPECT_TRUE(s.looks.empty());
    EXPECT_EQ(s.description, "");
    EXPECT_EQ(s.source, "quillmotion");
    EXPECT_FALSE(s.notes);

    const auto t = lab_styles::template_of(s, std::nullopt);
    EXPECT_EQ(t.id, "lab:bold");
    EXPECT_EQ(t.group, "pop");
    // Sizes in a style are pixels on a 1080 high reference: 80 / 1080 * 100 is about 7.407 vmin.
    // The tolerance leaves room for rounding in the division.
    EXPECT_NEAR(t.text.size_vmin, 80.0 / 1080 * 100, 1e-12);
    EXPECT_EQ(t.text.font_weight, 800);
    EXPECT_EQ(t.text.letter_case, "none");
    // The optionals are tested for presence, not for value, so a stored 0 or false would fail as
    // well. The base "textAlign" is "center", and the template leaves its align unset for it.
    EXPECT_FALSE(t.text.align || t.text.stroke || t.text.word_spacing_em || t.text.shadow || t.text.glow ||
                 t.text.background || t.text.italic || t.text.rotation || t.text.opacity || t.text.blur_em);
    EXPECT_FALSE(t.text.background_shadow);
    // A place holds the vertical position, the maximum width and the horizontal position, all in
    // percent. Both aspects get the same place.
    EXPECT_EQ(t.position.wide, (types::Place{78, 80, 50}));
    EXPECT_EQ(t.position.tall, t.position.wide);
    EXPECT_EQ(t.highlight, (types::Highlight{"none", 0}));
    ASSERT_TRUE(t.lab);
    // Pixel lengths become em by division by the font size of 80: a padding of 10 gives 0.125 and
    // a radius of 14 gives 0.175.
    EXPECT_EQ(t.lab->palette,
              (types::Palette{"#FFFFFF", "#FFFFFF", "#FF3B5C", std::nullopt, 10.0 / 80, 14.0 / 80, 0.12, 1.15}));
    EXPECT_EQ(t.lab->defaults, types::AnimIds{});
}

TEST(LabStyle, CleansEachPropertyOnItsOwn) {
    // Colours of 63 and 64 UTF-16 code units.
    const std::string long_colour = "rgb(1,2,3" + std::string(53, ' ') + ")";
    // 9 characters, 54 spaces and the closing bracket make 64, the first length that is refused.
    // The string of 63 is checked after the loop and has to survive unchanged.
    const std::string too_long = "rgb(1,2,3" + std::string(54, ' ') + ")";
    struct Case {
        const char* what;
        std::string style;
        const char* key;
        const char* expected;  // the cleaned value as JSON text; null: the key is absent
    };
    // Three outcomes are covered. A number out of range is clamped, such as a rotation of -270 to
    // -180. A value of the wrong type or form leaves the base value. A bad value for a key that
    // has no base value leaves the key absent. The raw strings that contain a bracket followed by
    // a quote need the `j` delimiter, or they would end early.
    const Case cases[] = {
        {"size clamped", R"({"fontSize":1000})", "fontSize", "400"},
        {"size as text keeps the default", R"({"fontSize":"80"})", "fontSize", "80"},
        {"rotation clamped", R"({"rotation":-270})", "rotation", "-180"},
        {"box width clamped", R"({"boxWidth":0})", "boxWidth", "0.1"},
        {"align is case-sensitive", R"({"textAlign":"Center"})", "textAlign", R"("center")"},
        {"align taken", R"({"textAlign":"left"})", "textAlign", R"("left")"},
        {"unknown mode", R"({"backgroundMode":"line"})", "backgroundMode", R"("box")"},
        {"colour trimmed, not expanded", R"({"textColor":" #abc "})", "textColor", R"("#abc")"},
        {"hsl is no colour", R"j({"textColor":"hsl(0, 0%, 0%)"})j", "textColor", R"("#FFFFFF")"},
        {"rgba colour", R"j({"strokeColor":"rgba(1, 2, 3, 50%)"})j", "strokeColor", R"j("rgba(1, 2, 3, 50%)")j"},
        {"64 characters", R"({"activeColor":")" + too_long + R"("})", "activeColor", R"("#FFFFFF")"},
        {"a flag as a number", R"({"italic":1})", "italic", "false"},
        {"a flag", R"({"safeArea":false})", "safeArea", "false"},
        {"bad font name", R"({"fontFamily":"M+ 1p"})", "fontFamily", R"("Montserrat")"},
        {"font name", R"({"fontFamily":"Bebas Neue"})", "fontFamily", R"("Bebas Neue")"},
        {"entrance named as an exit", R"({"defaultIn":"out-fade"})", "defaultIn", nullptr},
        {"word animation", R"({"defaultWord":"word-slam"})", "defaultWord", R"("word-slam")"},
        {"gradient end", R"({"gradientTo":" red "})", "gradientTo", R"("red")"},
        {"bad glow colour", R"({"glowColor":"#12"})", "glowColor", nullptr},
        {"shadow without colour", R"({"shadow":{"blur":3}})", "shadow", nullptr},
        {"shadow with a bad colour", R"j({"shadow":{"color":"url(x)"}})j", "shadow", nullptr},
        {"shadow clamped", R"({"shadow":{"color":"#000","blur":500,"x":-300}})", "shadow",
         R"({"color":"#000","blur":100,"x":-100,"y":0})"},
        {"unknown key dropped", R"({"version":3})", "version", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = cleaned(c.style);
        const auto* v = s.props.if_contains(c.key);
        // A null `expected` means the key must be missing, which differs from the key holding a
        // JSON null.
        if (c.expected == nullptr) {
            EXPECT_FALSE(v);
            continue;
        }
        ASSERT_TRUE(v);
        const js::value want = parse(c.expected);
        // Numbers compare by value: a cleaned number is a float where the text may hold an integer.
        auto same = [](const js::value& a, const js::value& b) {
            return a.is_number() && b.is_number() ? a.to_number<double>() == b.to_number<double>() : a == b;
        };
        // Objects are compared member by member, because comparing them whole would also compare
        // the kind of each number. The size is checked first: the loop walks the expected keys and
        // would not notice an extra one.
        if (want.is_object() && v->is_object()) {
            ASSERT_EQ(v->get_object().size(), want.get_object().size());
            for (const auto& [key, w] : want.get_object()) EXPECT_TRUE(same(v->get_object().at(key), w)) << key;
        } else {
            EXPECT_TRUE(same(*v, want)) << *v;
        }
    }
    const auto kept = cleaned(R"({"activeColor":")" + long_colour + R"("})");
    EXPECT_EQ(kept.props.at("activeColor"), js::value(long_colour));
    // The result doesn't follow the input order: "basic" came first but ends up last. The repeated
    // "word", the number and the unknown "Word" are dropped without failing the style.
    EXPECT_EQ(cleaned(R"({"looks":["basic","word","word",7,"Word"]})").looks,
              (std::vector<std::string>{"word", "basic"}));
    // A long description is cut from 300 to 200 UTF-16 code units instead of being refused.
    EXPECT_EQ(
        kavro_core::text::utf16_length(cleaned(R"({"description":")" + std::string(300, 'd') + R"("})").description),
        200U);
}

TEST(LabStyle, SplitsColoursIntoHexAndAlpha) {
    struct Case {
        const char* text;
        const char* colour;
        double alpha;
    };
    // Hex colours are trimmed, expanded and put in upper case. A channel of 300 is clamped to FF,
    // 1.5 rounds to 02, and an alpha of 2 is clamped to 1. Forms that aren't split, such as a
    // percentage alpha, a colour name or four hex digits, come back as written with alpha 1.
    const Case cases[] = {
        {"#abc", "#AABBCC", 1},
        {" #1a2b3c ", "#1A2B3C", 1},
        {"rgba(17, 24, 39, 0.65)", "#111827", 0.65},
        {"rgb(300, 1.5, 0)", "#FF0200", 1},
        {"rgb(1.2.3, 0, 0)", "#FF0000", 1},
        {"rgba(0,0,0,2)", "#000000", 1},
        {"rgba(0,0,0,50%)", "rgba(0,0,0,50%)", 1},
        {"white", "white", 1},
        {"#abcd", "#abcd", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto [colour, alpha] = lab_styles::split_colour(c.text);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(alpha, c.alpha);
    }
}

TEST(LabStyle, MakesTheTemplateOfItsProperties) {
    // 4 pixels at the base size of 80 give a stroke of 0.05 em, and the word spacing gets the same
    // amount, so a stroke also widens the gaps between words.
    auto t = lab_styles::template_of(cleaned(R"({"strokeWidth":4,"strokeColor":"#abc"})"), std::nullopt);
    ASSERT_TRUE(t.text.stroke);
    EXPECT_EQ(*t.text.stroke, (types::TextStroke{"#AABBCC", 0.05}));
    EXPECT_EQ(t.text.word_spacing_em, 0.05);
    // 12 / 80 gives a stroke of 0.15 em, but the word spacing stops at 0.12, so the two values
    // part here.
    t = lab_styles::template_of(cleaned(R"({"strokeWidth":12})"), std::nullopt);
    EXPECT_EQ(t.text.stroke->width_em, 0.15);
    EXPECT_EQ(t.text.word_spacing_em, 0.12);

    // With no glow colour of its own, the glow takes the active colour.
    t = lab_styles::template_of(cleaned(R"({"glow":1,"activeColor":"#FF3B5C"})"), std::nullopt);
    ASSERT_TRUE(t.text.glow);
    EXPECT_EQ(*t.text.glow, (types::TextGlow{"#FF3B5C", 1, 0.5, 0, 0}));
    // The template's glow splits the colour into hex and opacity, while the lab palette keeps the
    // text as it was cleaned.
    t = lab_styles::template_of(cleaned(R"j({"glow":1,"glowColor":"rgba(0,0,255,0.5)"})j"), std::nullopt);
    EXPECT_EQ(*t.text.glow, (types::TextGlow{"#0000FF", 0.5, 0.5, 0, 0}));
    EXPECT_EQ(t.lab->palette.glow, "rgba(0,0,255,0.5)");

    // The style's mode "lines" becomes "line" in the template; the cleaner doesn't accept "line"
    // itself. The opacity of 0.35 is lower than the colour's alpha of 0.5, so the alpha is scaled
    // on the way, and the result is compared with a small tolerance for rounding.
    t = lab_styles::template_of(
        cleaned(R"j({"background":true,"backgroundColor":"rgba(0,0,0,0.5)","backgroundMode":"lines",
                    "backgroundShadow":true})j"),
        std::nullopt);
    ASSERT_TRUE(t.text.background);
    EXPECT_DOUBLE_EQ(t.text.background->opacity, 0.35);
    EXPECT_EQ(t.text.background->mode, "line");
    EXPECT_EQ(t.text.background->pad_x_em, 28.0 / 80);
    EXPECT_TRUE(t.text.background_shadow);

    t = lab_styles::template_of(cleaned(R"j({"shadow":{"color":"rgba(0,0,0,0.8)","blur":8,"x":4,"y":-4}})j"),
                                std::nullopt);
    // The order is colour, opacity, x, y, blur: 4 / 80 is 0.05, -4 / 80 is -0.05 and 8 / 80 is
    // 0.1.
    EXPECT_EQ(*t.text.shadow, (types::TextShadow{"#000000", 0.8, 0.05, -0.05, 0.1}));

    t = lab_styles::template_of(cleaned(R"({"textTransform":"uppercase","textAlign":"right","rotation":5,
                                           "opacity":0.5,"blur":8,"italic":true,"fontFamily":"Poppins",
                                           "fontWeight":500,"gradientTo":"#000"})"),
                                std::nullopt);
    EXPECT_EQ(t.text.letter_case, "upper");
    EXPECT_EQ(t.text.align, "right");
    EXPECT_EQ(t.text.rotation, 5);
    EXPECT_EQ(t.text.opacity, 0.5);
    EXPECT_EQ(t.text.blur_em, 0.1);
    EXPECT_EQ(t.text.italic, true);
    EXPECT_EQ(t.text.font_weight, 700);  // Poppins draws italic only at 700
    // The gradient end is passed on as cleaned, without the expansion to six digits that the
    // stroke colour gets.
    EXPECT_EQ(t.text.fill_to, "#000");
    // The library's metadata of the family takes the place of the built-in weights.
    t = lab_styles::template_of(cleaned(R"({"fontFamily":"Poppins","fontWeight":550})"),
                                fonts::FontMeta{{100, 900}, true, false});
    EXPECT_EQ(t.text.font_weight, 550);
}

TEST(LabStyle, PlacesAndPagesByItsLooks) {
    struct Place {
        const char* what;
        const char* style;
        types::Place place;
    };
    // With the safe area a full width is cut to 90 and the centre moves from 10 to 50, so the box
    // spans 5 to 95. Without it the width may reach 95 and the centre may go as far out as 5. A y
    // of 0 ends at 7 with the safe area on, which is the base setting.
    const Place places[] = {
        {"safe area pulls the box in", R"({"x":0.1,"boxWidth":1})", {78, 90, 50}},
        {"without a safe area", R"({"safeArea":false,"x":0.01,"boxWidth":1,"y":0.99})", {95, 95, 5}},
        {"safe area keeps off the top", R"({"y":0})", {7, 80, 50}},
    };
    for (const auto& c : places) {
        SCOPED_TRACE(c.what);
        const auto t = lab_styles::template_of(cleaned(c.style), std::nullopt);
        EXPECT_EQ(t.position.wide, c.place);
        EXPECT_EQ(t.position.tall, c.place);
    }
    using K = paging::Splitter::Kind;
    // `limit` is the last splitter, the one that depends on the looks; `gap_ms` is the pause that
    // starts a new page.
    struct Paging {
        const char* looks;
        double gap_ms;
        paging::Splitter limit;
        double max_lines;
        const char* punctuation;
    };
    // The "word" look limits pages by words and shortens the pause to 350 ms; the others limit by
    // characters and use 500 ms. Looks combine: "word" alone gives 3 words on 2 lines, and adding
    // "monoline" gives 4 words on 1 line. A look with no paging rule of its own, here "glow", gets
    // 42 characters.
    const Paging pagings[] = {
        {R"(["word","monoline"])", 350, {K::MaxWords, 4}, 1, "keep"},
        {R"(["word"])", 350, {K::MaxWords, 3}, 2, "keep"},
        {R"(["multiline"])", 500, {K::MaxChars, 64}, 2, "keep"},
        {R"(["monoline"])", 500, {K::MaxChars, 32}, 1, "keep"},
        {R"(["glow"])", 500, {K::MaxChars, 42}, 2, "keep"},
    };
    for (const auto& c : pagings) {
        SCOPED_TRACE(c.looks);
        const auto t = lab_styles::template_of(cleaned(std::string(R"({"looks":)") + c.looks + "}"), std::nullopt);
        // Comparing the vectors checks the order too: sentence, then pause, then the limit.
        EXPECT_EQ(t.layout.splitters, (std::vector<paging::Splitter>{{K::Sentence, 0}, {K::Pause, c.gap_ms}, c.limit}));
        EXPECT_EQ(t.layout.max_lines, c.max_lines);
        EXPECT_EQ(t.layout.punctuation, c.punctuation);
        EXPECT_EQ(t.layout.min_page_ms, 800);
        EXPECT_FALSE(t.layout.read_cps);
    }
    // Punctuation is stripped when the "word" look meets upper case; the table above shows that
    // "word" alone keeps it.
    const auto loud =
        lab_styles::template_of(cleaned(R"({"looks":["word"],"textTransform":"uppercase"})"), std::nullopt);
    EXPECT_EQ(loud.layout.punctuation, "stripAll");
}

TEST(CaptionLibrary, MakesTemplatesOfAnimatedStylesWithTheFontItems) {
    // "in-pop" is an entrance, so it is taken for "defaultIn" and dropped for "defaultLoop". The
    // source "custom" isn't kept either: the template reports "quillmotion".
    const js::value style = parse(R"({"style":{"id":"bold","family":"tech","source":"custom","notes":"Loud",
        "fontFamily":"Brand Sans","fontWeight":650,"defaultIn":"in-pop","defaultLoop":"in-pop"}})");
    const js::value unnamed = parse(R"({"style":{"id":"quiet","family":"other","source":"elsewhere"}})");
    // The item below carries the id "lab:bold2", which doesn't match this style's id, so no
    // template is made of it.
    const js::value wrong_id = parse(R"({"style":{"id":"other"}})");
    const js::value not_object = parse(R"({"style":[]})");
    // The weight written as text is skipped. If it counted, 650 would lie 50 from both 700 and 600
    // and the first listed, 700, would win; the 600 expected below shows that it doesn't.
    const js::value font = parse(R"({"family":"Brand Sans","weights":[300,"700",600],"variable":false})");
    // The items point at the JSON values above, so those are named variables that outlive the
    // call.
    const auto lib = templates::CaptionLibrary::of({
        {"caption", "Bold item", "builtin", &style, std::string_view("lab:bold")},
        {"caption", "Quiet item", "builtin", &unnamed, std::string_view("lab:quiet")},
        {"caption", "W", "builtin", &wrong_id, std::string_view("lab:bold2")},
        {"caption", "N", "builtin", &not_object, std::string_view("lab:n")},
        {"font", "Brand", "user", &font, std::nullopt},  // after the styles, still used
    });
    // Two of the four styles give a template. A style with the wrong id or the wrong type is left
    // out and the library is still built. The check is an ASSERT because the lookups below are
    // dereferenced directly.
    ASSERT_EQ(lib.templates().size(), 2U);
    const auto& bold = *lib.find("lab:bold");
    EXPECT_EQ(bold.name, "Bold item");
    EXPECT_EQ(bold.group, "tech");
    EXPECT_EQ(bold.text.font_weight, 600);
    ASSERT_TRUE(bold.lab);
    EXPECT_EQ(bold.lab->source, "quillmotion");
    EXPECT_EQ(bold.lab->notes, "Loud");
    EXPECT_EQ(bold.lab->defaults, (types::AnimIds{"in-pop", std::nullopt, std::nullopt, std::nullopt}));
    const auto& quiet = *lib.find("lab:quiet");
    EXPECT_EQ(quiet.name, "Quiet item");
    // The family "other" isn't taken over as a group and becomes "pop", whereas "tech" was kept
    // for the first style.
    EXPECT_EQ(quiet.group, "pop");
    EXPECT_EQ(quiet.lab->source, "quillmotion");
    EXPECT_FALSE(quiet.lab->notes);
    // The library's font item answers for its own family: 320 is nearest to 300. A family with no
    // item, such as Montserrat below, still uses the built-in table.
    EXPECT_EQ(lib.nearest_weight("Brand Sans", false, 320), 300);
    EXPECT_EQ(lib.nearest_weight("Montserrat", false, 600), 700);
}

}  // namespace
}  // namespace kavro_text::captions::lab_tests
