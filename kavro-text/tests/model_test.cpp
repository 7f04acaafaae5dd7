/*
 * Checks how loosely written JSON becomes the text model: whole items, typography, motion ids,
 * styled spans and looks. Most tests are tables of JSON snippets run through one reader, each with
 * the value or the refusal expected. The pattern they pin down is that a missing or malformed
 * required part makes the whole item unreadable, while an optional member that is wrong falls back
 * to a default, is clamped or is dropped on its own. The last test checks that the text form built
 * from a read item changes when its content does.
 */
#include "kavro_text/model.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <string>

namespace {

using namespace kavro_text::model;

// Supplies the parts an item cannot do without, so that a test names just the members it is about.
// The members are pasted before the closing brace and must be a non-empty list without a leading
// or trailing comma.
boost::json::value item_with(std::string_view members) {
    return boost::json::parse(std::string(R"({"kind":"glyphworks","typography":{},"look":{},)") + std::string(members) +
                              "}");
}

TEST(TextItem, TextLengthAndRequiredParts) {
    // These three strings find the unit in which the limit of 500 is counted. The accented one is
    // 1000 bytes long and still passes, so bytes are not counted. The one with the emoji has 500
    // code points but 501 UTF-16 units and is refused, so UTF-16 units are.
    const std::string bmp(500, 'a');
    const std::string accented = [] {
        std::string s;
        for (int i = 0; i < 500; ++i) s += "\xc3\xa9";  // é
        return s;
    }();
    const std::string with_emoji = std::string(499, 'a') + "\xf0\x9f\x98\x80";
    struct Case {
        std::string json;
        bool readable;
    };
    // The first and third cases sit on either side of the limit, with 500 and 501 letters. Text
    // made of nothing but white space is refused, yet leading spaces before real text are
    // accepted, and the check after the loop shows that they are kept.
    const Case cases[] = {
        {R"("text":")" + bmp + R"(")", true},
        {R"("text":")" + accented + R"(")", true},
        {R"("text":")" + bmp + R"(a")", false},
        {R"("text":")" + with_emoji + R"(")", false},
        {R"("text":" \n  ")", false},
        {R"("text":"  hi")", true},
        {R"("text":5)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 40));
        EXPECT_EQ(glyphworks_graphic_of(item_with(c.json)).has_value(), c.readable);
    }
    EXPECT_EQ(glyphworks_graphic_of(item_with(R"("text":"  hi")"))->text, "  hi");
    // From here on one required part is spoiled at a time: look is missing, typography is a
    // string, look is an array, and the kind has a capital letter. None of these is repaired with
    // a default.
    EXPECT_FALSE(glyphworks_graphic_of(boost::json::parse(R"({"kind":"glyphworks","text":"a","typography":{}})")));
    EXPECT_FALSE(
        glyphworks_graphic_of(boost::json::parse(R"({"kind":"glyphworks","text":"a","typography":"x","look":{}})")));
    EXPECT_FALSE(
        glyphworks_graphic_of(boost::json::parse(R"({"kind":"glyphworks","text":"a","typography":{},"look":[]})")));
    EXPECT_FALSE(
        glyphworks_graphic_of(boost::json::parse(R"({"kind":"Glyphworks","text":"a","typography":{},"look":{}})")));
}

// A number outside its range is moved to the nearest limit, while a value of the wrong type is
// treated as if it were missing. So a wrap of 10 becomes 40, but a wrap of "500" becomes the
// default 928.
TEST(TextItem, FieldsFallBackOrClamp) {
    struct Case {
        std::string json;
        std::function<bool(const GlyphworksGraphic&)> holds;
        const char* what;
    };
    const Case cases[] = {
        {R"("text":"a")", [](const auto& g) { return g.wrap == 928; }, "wrap default"},
        {R"("text":"a","wrap":10)", [](const auto& g) { return g.wrap == 40; }, "wrap clamped"},
        {R"("text":"a","wrap":"500")", [](const auto& g) { return g.wrap == 928; }, "wrap as a string"},
        {R"("text":"a","bubble":"Speech")", [](const auto& g) { return !g.bubble; }, "bubble with a capital"},
        {R"("text":"a","bubble":"cloud")", [](const auto& g) { return g.bubble == "cloud"; }, "bubble"},
        {R"("text":"a","lookId":"dl:01234567-89ab-cdef-0123-456789abcdef")",
         [](const auto& g) { return g.look_id.has_value(); }, "library look id"},
        {R"("text":"a","lookId":"dl:01234567-89AB-CDEF-0123-456789abcdef")", [](const auto& g) { return !g.look_id; },
         "upper-case library look id"},
        {R"("text":"a","lookId":"my look")", [](const auto& g) { return !g.look_id; }, "look id with a space"},
        {R"("text":"a","in":{"id":"out-fade"})", [](const auto& g) { return !g.in_; }, "in slot naming an exit"},
        {R"("text":"a","in":{"id":"in-fade"})",
         [](const auto& g) {
             // An in slot that gives just an id takes all these values from the reader. The test
             // for in_ has to come first, since the rest of the chain dereferences it.
             return g.in_ && g.in_->duration == 0.6 && g.in_->target == MotionTarget::Object &&
                    g.in_->stagger == StaggerSpec{} && g.in_->intensity == 1 && !g.in_->cursor && g.in_->cursor_blink;
         },
         "in slot defaults"},
        {R"("text":"a","in":{"id":"in-fade","stagger":{"order":"edges-in","amount":2},"cursorBlink":"no"})",
         [](const auto& g) {
             // An amount of 2 is cut to 0.95, and "no" is a string rather than a boolean, so the
             // blink keeps its default of true.
             return g.in_->stagger.order == StaggerOrder::EdgesIn && g.in_->stagger.amount == 0.95 &&
                    g.in_->cursor_blink;
         },
         "stagger clamped, blink kept"},
        {R"("text":"a","loop":{"id":"loop-float-2x","speed":9,"order":"random"})",
         [](const auto& g) { return g.loop_ && g.loop_->speed == 4 && g.loop_->order == StaggerOrder::Random; },
         "loop slot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto g = glyphworks_graphic_of(item_with(c.json));
        // The predicates take a reference to the graphic, so an unreadable item has to end the
        // test here.
        ASSERT_TRUE(g);
        EXPECT_TRUE(c.holds(*g));
    }
}

TEST(TextItem, Typography) {
    struct Case {
        const char* json;
        std::function<bool(const Typography&)> holds;
    };
    // The curve is rounded to a whole number with halves going up: 0.5 becomes 1, -0.5 becomes 0
    // and -1.5 becomes -1. A result of 0 means no curve at all, and 250 is then limited to 100. A
    // family name is trimmed, and one that is empty, too long or holds a control character gives
    // way to Montserrat. A path needs two readable points, and a coordinate of 30 is limited to
    // 20.
    const Case cases[] = {
        {R"({"fontFamily":" Inter "})", [](const auto& t) { return t.font_family == "Inter"; }},
        {R"({"fontFamily":"A\tB"})", [](const auto& t) { return t.font_family == "Montserrat"; }},
        {R"({"fontFamily":""})", [](const auto& t) { return t.font_family == "Montserrat"; }},
        {R"({"fontFamily":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
         [](const auto& t) { return t.font_family == "Montserrat"; }},
        {R"({"curve":0.4})", [](const auto& t) { return !t.curve; }},
        {R"({"curve":0.5})", [](const auto& t) { return t.curve == 1.0; }},
        {R"({"curve":-0.5})", [](const auto& t) { return !t.curve; }},
        {R"({"curve":-1.5})", [](const auto& t) { return t.curve == -1.0; }},
        {R"({"curve":250})", [](const auto& t) { return t.curve == 100.0; }},
        {R"({"path":[[0,0],"x",[1]]})", [](const auto& t) { return !t.path; }},
        {R"({"path":[[0,0],[30,-1]]})", [](const auto& t) { return t.path && (*t.path)[1].first == 20; }},
        {R"({"textCase":"Uppercase","align":"justify","vertical":"up"})",
         [](const auto& t) { return t.text_case == TextCase::None && t.align == Align::Center && !t.vertical; }},
        {R"({"fontSize":1000,"fontWeight":50,"italic":"true","lineHeight":0.1})",
         [](const auto& t) { return t.font_size == 600 && t.font_weight == 100 && !t.italic && t.line_height == 0.5; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto t = typography_of(boost::json::parse(c.json));
        ASSERT_TRUE(t);
        EXPECT_TRUE(c.holds(*t));
    }
    // The array holds 257 elements: a good point, 255 strings and a second good point at index
    // 256. Reading stops before that index, which leaves one point, too few for a path.
    boost::json::array far;
    far.emplace_back(boost::json::array{0, 0});
    for (int i = 0; i < 255; ++i) far.emplace_back("x");
    far.emplace_back(boost::json::array{1, 1});
    EXPECT_FALSE(typography_of(boost::json::object{{"path", far}})->path) << "only 256 elements are examined";
}

TEST(TextItem, MotionIds) {
    struct Case {
        const char* id;
        std::optional<std::string_view> phase;
    };
    // The phase is the part before the first hyphen and must be one of the known lower-case words.
    // What follows must be non-empty pieces of lower-case letters or digits, so "out-" and
    // "in--fade" have no phase while "loop-wave-2-x" does.
    const Case cases[] = {{"in-fade", "in"},           {"loop-wave-2-x", "loop"}, {"out-", std::nullopt},
                          {"in-Fade", std::nullopt},   {"In-fade", std::nullopt}, {"in--fade", std::nullopt},
                          {"spin-fast", std::nullopt}, {"fade", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(motion_phase_of(c.id), c.phase);
    }
}

// The number passed beside the JSON is the length of the text, and the ends of spans are limited
// to it.
TEST(TextSpans, ReadAndNormalise) {
    auto spans = [](std::string_view json, std::size_t n) {
        const auto v = boost::json::parse(json);
        return spans_of(&v, n);
    };
    // Overlapping equal spans merge; a different style is cut where the earlier ends.
    auto merged = spans(R"([{"start":0,"end":5,"bold":true},{"start":3,"end":8,"bold":true}])", 10);
    ASSERT_EQ(merged.size(), 1U);
    EXPECT_EQ(merged[0].start, 0U);
    EXPECT_EQ(merged[0].end, 8U);
    auto cut = spans(R"([{"start":0,"end":5,"bold":true},{"start":3,"end":8,"italic":true}])", 10);
    ASSERT_EQ(cut.size(), 2U);
    // The later span gives way: it asked for 3 to 8, but the earlier one holds the text up to 5,
    // so it keeps 5 to 8.
    EXPECT_EQ(cut[1].start, 5U);
    EXPECT_EQ(cut[1].end, 8U);
    EXPECT_EQ(cut[1].italic, true);

    // Five spans go in and two come out, ordered by start, not as written. The second has its
    // start raised from -4 to 0 and its scale from 0.1 to 0.25, so it comes first. The first one's
    // start of 2.5 rounds to 3, its end of 40 is cut to 10, its colour is put in lower case and
    // its scale is rounded to two decimals. The others are dropped: one has no style, one has a
    // start that is a string, and one has a three-digit colour as its sole style.
    auto read = spans(R"([{"start":2.5,"end":40,"color":"#AABBCC","scale":1.234},{"start":-4,"end":2,"scale":0.1},)"
                      R"({"start":1,"end":2},{"start":"1","end":2,"bold":true},{"start":8,"end":9,"color":"#abc"}])",
                      10);
    ASSERT_EQ(read.size(), 2U);
    EXPECT_EQ(read[0].start, 0U);
    EXPECT_EQ(read[0].scale, 0.25);
    EXPECT_EQ(read[1].start, 3U);
    EXPECT_EQ(read[1].end, 10U);
    EXPECT_EQ(read[1].color, "#aabbcc");
    EXPECT_EQ(read[1].scale, 1.23);

    boost::json::array many;
    // Bold alternates so that no two touching spans are equal and could merge. The text length of
    // 5000 passed below is larger than any end, so it cuts nothing and the count shows the limits
    // alone.
    for (int i = 0; i < 1200; ++i)
        many.emplace_back(boost::json::object{{"start", i}, {"end", i + 1}, {"bold", i % 2 == 0}});
    const boost::json::value v = many;
    EXPECT_EQ(spans_of(&v, 5000).size(), 500U) << "1000 elements read, 500 kept";
}

TEST(TextLook, LayersAreReadOrDroppedOneByOne) {
    // value() throws when the look cannot be read, so this helper suits objects only; the array
    // case below calls look_of directly.
    auto look = [](std::string_view json) { return look_of(boost::json::parse(json)).value(); };
    EXPECT_EQ(look("{}"), TextLook{});
    EXPECT_FALSE(look_of(boost::json::parse("[]")));
    // Five hex digits are no colour, so the fill falls back to white. Four digits are a colour and
    // are kept as written, not expanded.
    EXPECT_EQ(look(R"({"fill":{"kind":"solid","color":"#12345"}})").fill, Paint{PaintSolid{"#ffffff"}});
    EXPECT_EQ(look(R"({"fill":{"kind":"solid","color":"#1234"}})").fill, Paint{PaintSolid{"#1234"}});
    EXPECT_EQ(look(R"({"fill":{"kind":"none"}})").fill, Paint{PaintNone{}});
    EXPECT_EQ(look(R"({"fill":{"kind":"linear","stops":[]}})").fill, Paint{PaintSolid{"#ffffff"}});
    // The first stop's position is limited from 1.5 to 1, and the second is dropped because it has
    // no position. The three values of 0.5 stand in for members the JSON leaves out.
    EXPECT_EQ(look(R"({"fill":{"kind":"radial","stops":[{"at":1.5,"color":"#fff"},{"color":"#000"}]}})").fill,
              Paint(PaintRadial{0.5, 0.5, 0.5, {Stop{1, "#fff"}}}));
    std::string stops;
    // The separator is added before every stop but the first, which keeps the array valid JSON.
    // Twenty stops go in and sixteen are kept.
    for (int i = 0; i < 20; ++i) stops += std::string(i ? "," : "") + R"({"at":0.5,"color":"#fff"})";
    EXPECT_EQ(std::get<PaintLinear>(look(R"({"fill":{"kind":"linear","stops":[)" + stops + "]}}").fill).stops.size(),
              16U);

    // A stroke without a positive width is dropped, while one that is too wide is cut to 400. An
    // unknown style costs the stroke its style but not its place.
    const auto strokes =
        look(R"({"strokes":[{"color":"#000","width":0},{"color":"#000","width":-2},)"
             R"({"color":"#000","width":1000,"style":"wavy"},{"color":"#000","width":2,"style":"glow-in"}]})")
            .strokes;
    ASSERT_EQ(strokes.size(), 2U);
    EXPECT_EQ(strokes[0].width, 400);
    EXPECT_FALSE(strokes[0].style);
    EXPECT_EQ(strokes[1].style, StrokeStyle::GlowIn);

    // The unreadable shadow comes first and still uses up one of the eight places, so 8 - 1 = 7
    // are left although nine good ones follow it.
    std::string shadows = R"({"nope":1})";
    for (int i = 0; i < 9; ++i) shadows += R"(,{"color":"#000"})";
    EXPECT_EQ(look(R"({"shadows":[)" + shadows + "]}").shadows.size(), 7U) << "only the first eight are examined";

    // Layers are judged separately: the texture is refused as a whole while its neighbours
    // survive. Within a layer, a strength of 0.2 is raised to 1 but a missing one stays empty, and
    // 7.5 slices round to 8.
    const auto rich = look(R"({"glows":[{"color":"#f00","strength":0.2},{"color":"#f00"}],)"
                           R"("extrude":{"color":"#111"},"texture":{"id":"Ink","blend":"screen"},)"
                           R"("glitch":{"slices":7.5,"colorA":"#f00","colorB":"#0ff"},)"
                           R"("background":{"paint":{"kind":"solid","color":"#000"},"mode":"lines"}})");
    EXPECT_EQ(rich.glows[0].strength, 1.0);
    EXPECT_FALSE(rich.glows[1].strength);
    EXPECT_EQ(rich.extrude->angle, 45);
    EXPECT_FALSE(rich.texture);
    EXPECT_EQ(rich.glitch->slices, 8);
    EXPECT_TRUE(rich.background->lines);
    // A glitch needs both of its colours; with one missing the layer is dropped, however its
    // slices are written.
    EXPECT_FALSE(look(R"({"glitch":{"slices":100,"colorA":"#f00"},"background":{"mode":"lines"}})").glitch);
    EXPECT_EQ(look(R"({"glitch":{"slices":100,"colorA":"#f00","colorB":"#0ff"}})").glitch->slices, 40);
}

TEST(TextLook, MistypedOrOutOfRangeMembersFallBack) {
    struct Case {
        const char* look;
        double opacity;
    };
    // Each look differs from the default only by members of the wrong type or out of range, and unknown members.
    const Case cases[] = {
        {R"({"fill":"#f00","strokes":{"color":"#000","width":2},"shadows":"none","glows":3})", 1},
        {R"({"extrude":3,"bevel":[],"texture":"ink","shine":null,"glitch":true,"background":"#000"})", 1},
        {R"({"opacity":"0.5","halo":{"color":"#fff"}})", 1},
        {R"({"opacity":7})", 1},
        {R"({"opacity":-1})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        const auto read = look_of(boost::json::parse(c.look));
        ASSERT_TRUE(read);
        TextLook expected;
        expected.opacity = c.opacity;
        // Comparing the whole look, not just its opacity, means that a layer made by mistake from
        // a mistyped member also fails the case.
        EXPECT_EQ(*read, expected);
    }
}

TEST(TextItem, TextFormsTellItemsApart) {
    const auto a = glyphworks_graphic_of(item_with(R"("text":"a")")).value();
    auto b = a;
    b.look.opacity = 0.5;
    auto c = a;
    // The span's members are filled in by position, so reordering the struct's fields would
    // silently set another style here.
    c.spans.push_back(TextSpan{0, 1, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt});
    EXPECT_NE(text_form(a), text_form(b));
    EXPECT_NE(text_form(a), text_form(c));
    // Two separate readings of the same JSON must give the same form, so the form may depend on
    // nothing but the item's values.
    EXPECT_EQ(text_form(a), text_form(glyphworks_graphic_of(item_with(R"("text":"a")")).value()));
}

}  // namespace
