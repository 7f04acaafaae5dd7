/*
 * Checks how title items, looks, paints and their layers are read from JSON when a key is missing
 * or holds the wrong type. The tests hand check_keys() a fully written item, a reader and a table
 * saying what remains without each listed key: a default, an unset field, or nothing because the
 * item cannot be read. check_keys() damages one key at a time and compares the result with the
 * whole item changed in that field. look_member() and shape_member() make readers for layers that
 * are reached through a whole look or shape.
 */
#include "kavro_core/title_model/chart.h"
#include "kavro_core/title_model/look.h"
#include "kavro_core/title_model/shape.h"
#include "kavro_core/title_model/text.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>

using namespace kavro_core;
using namespace kavro_core::title_model;

namespace {

/// One key of an item: a value of the wrong type for it, and what the read item then holds compared with the
/// fully written item (`change` applied to it), or none when the item cannot be read without the key.
template <class T>
struct KeyCase {
    // Has to be present in the written item. check_keys() asserts this, so a misspelled key fails
    // instead of passing as an unknown one.
    const char* key;
    // JSON text, not the value itself: R"("40")" is the string "40", while "7" is the number 7. It
    // needs a type that the reader refuses for this key.
    const char* wrong;
    std::function<void(T&)> change;  ///< empty: the item is unreadable
};

/// Reads `item` whole, then with each key given the wrong type, then with each key missing: both read as the case
/// says, and differ from the whole item (so the whole item's value was read). An unknown key changes nothing, and
/// reading never rewrites the item.
template <class T, class Read>
void check_keys(const char* item, Read read, const std::vector<KeyCase<T>>& cases) {
    const json::Object whole = kavro_test::object(item);
    const std::optional<T> full = read(json::Value(whole));
    // ASSERT leaves only this function, so in a test that calls check_keys() several times the
    // later calls still run.
    ASSERT_TRUE(full.has_value()) << item;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(whole.contains(c.key));
        // Stays empty when the case has no `change`. Two empty optionals compare equal, so the
        // reader then has to refuse the item.
        std::optional<T> expected;
        if (c.change) {
            // Starting from the whole item makes the comparison cover the other fields too: losing
            // one key must not disturb its neighbours.
            expected = *full;
            c.change(*expected);
            // If the written value equalled the default, a reader that ignored the key would pass
            // the checks below. For `wrap` the item has 600 and the default is 928, so the two can
            // be told apart.
            EXPECT_NE(*expected, *full) << "the whole item holds the default of " << c.key;
        }
        // Damage is done to a fresh copy, so it does not add up from one case to the next.
        json::Object wrong = whole;
        wrong[c.key] = kavro_test::parsed(c.wrong);
        EXPECT_EQ(read(json::Value(wrong)), expected) << "wrong type " << c.wrong;
        json::Object missing = whole;
        // A missing key shares its expected result with a mistyped one: a wrong type counts as not
        // written, not as an error of its own.
        missing.erase(c.key);
        EXPECT_EQ(read(json::Value(missing)), expected) << "missing";
    }
    json::Object unknown = whole;
    unknown["laterKey"] = kavro_test::parsed(R"({"x":[1,2]})");
    const json::Value stored(unknown);
    // Taken before the read, so the comparison afterwards shows whether reading changed the stored
    // value, unknown key included.
    const std::string before = json::to_text(stored);
    EXPECT_EQ(read(stored), full) << "an unknown key";
    EXPECT_EQ(json::to_text(stored), before);
}

// In this and the following items, optional keys hold something other than their default, as
// check_keys() demands. A key added to a reader needs such a value here and a case in the matching
// table.
constexpr const char* TEXT_ITEM = R"({"kind":"glyphworks","text":"Hello","lookId":"neon-1","wrap":600,
    "typography":{"fontSize":40},"look":{"opacity":0.5},"in":{"id":"in-fade","duration":1},
    "loop":{"id":"loop-pulse","speed":2},"out":{"id":"out-fade"},"bubble":"speech",
    "spans":[{"start":0,"end":2,"bold":true}]})";

// For example, `fontWeight` is 400 against a default of 700, and `align` is left against centre.
constexpr const char* TYPOGRAPHY = R"({"fontFamily":"Noto Sans","curve":20,"path":[[0,0],[1,1]],"fontSize":40,
    "fontWeight":400,"italic":true,"underline":true,"align":"left","textCase":"uppercase","vertical":"top",
    "letterSpacing":0.2,"lineHeight":2})";

// The three lists hold one layer each, enough to tell a list that was read from the empty default.
// Nested layers carry the keys they need to be readable; their own keys are tested further down.
constexpr const char* LOOK = R"({"fill":{"kind":"solid","color":"#ff0000"},"opacity":0.5,
    "strokes":[{"color":"#000","width":4}],"shadows":[{"color":"#111"}],"glows":[{"color":"#222","blur":3}],
    "extrude":{"color":"#333","depth":5},"bevel":{"highlight":"#fff","shadow":"#000","size":2},
    "texture":{"id":"ink","blend":"screen"},"shine":{"color":"#eee"},
    "glitch":{"colorA":"#f00","colorB":"#0f0"},"background":{"paint":{"kind":"none"}}})";

constexpr const char* STROKE = R"({"color":"#123456","width":6,"opacity":0.5,"style":"dashed"})";

// The shape is a "path", which needs `points`. The plain rectangle in shape_member() is read
// without them.
constexpr const char* SHAPE_ITEM = R"({"kind":"glyphworks-shape","shape":"path","points":[[0,0],[1,1]],
    "closed":true,"paint":{"kind":"solid","color":"#ff0000"},"stroke":{"color":"#000","width":2},
    "texture":{"pattern":"dots","color":"#111","back":"#222"},"shadow":{"color":"#333"},"fillOpacity":0.4,
    "opacity":0.5,"radius":12,"label":"Sign","in":{"id":"in-fade"},"loop":{"id":"loop-pulse"},
    "out":{"id":"out-fade"}})";

// `labels` is false because the default is true; with true here, the check against the default
// would fail.
constexpr const char* CHART_ITEM = R"({"kind":"chart","type":"pie","title":"Sales","columns":["2024","2025"],
    "rows":[{"label":"North","values":[1,2]}],"theme":"ocean","labels":false,"background":"dark",
    "font":"Noto Sans","anim":"fade","animLength":2})";

}  // namespace

// Without its kind, text, typography or look there is no graphic at all. The other keys fall back
// one by one, so a bad animation or bubble costs only itself.
TEST(TitleItems, ATextItemKeepsEachKeysDefaultWhenItIsMissingOrMistyped) {
    using G = GlyphworksGraphic;
    // The type is named in the call because it cannot be deduced from a braced list of cases.
    check_keys<G>(TEXT_ITEM, [](const json::Value& v) { return glyphworks_graphic_of(v); },
                  {
                      {"kind", "7", {}},
                      {"text", "7", {}},
                      {"typography", R"("big")", {}},
                      {"look", "[]", {}},
                      {"lookId", "7", [](G& g) { g.look_id.reset(); }},
                      {"wrap", R"("wide")", [](G& g) { g.wrap = 928; }},
                      {"in", R"("in-fade")", [](G& g) { g.in_.reset(); }},
                      {"loop", "1", [](G& g) { g.loop_.reset(); }},
                      {"out", "true", [](G& g) { g.out.reset(); }},
                      {"bubble", "3", [](G& g) { g.bubble.reset(); }},
                      {"spans", "{}", [](G& g) { g.spans.clear(); }},
                  });
}

// No key is required here. Types are strict: the string "40" is not read as a font size and gives
// 96, 1 is not true for `italic`, and 0 does not select an alignment. `curve`, `path` and
// `vertical` have no default value and are left unset.
TEST(TitleItems, TypographyKeepsEachKeysDefaultWhenItIsMissingOrMistyped) {
    using T = Typography;
    check_keys<T>(TYPOGRAPHY, [](const json::Value& v) { return typography_of(v); },
                  {
                      {"fontFamily", "1", [](T& t) { t.font_family = "Montserrat"; }},
                      {"curve", R"("up")", [](T& t) { t.curve.reset(); }},
                      {"path", R"({"x":1})", [](T& t) { t.path.reset(); }},
                      {"fontSize", R"("40")", [](T& t) { t.font_size = 96; }},
                      {"fontWeight", "null", [](T& t) { t.font_weight = 700; }},
                      {"italic", "1", [](T& t) { t.italic = false; }},
                      {"underline", R"("yes")", [](T& t) { t.underline = false; }},
                      {"align", "0", [](T& t) { t.align = Align::Center; }},
                      {"textCase", "[]", [](T& t) { t.text_case = TextCase::None; }},
                      {"vertical", "false", [](T& t) { t.vertical.reset(); }},
                      {"letterSpacing", R"("wide")", [](T& t) { t.letter_spacing = 0; }},
                      {"lineHeight", "{}", [](T& t) { t.line_height = 1.12; }},
                  });
}

// A look stays readable whichever key is lost. Short forms are refused: a bare colour string is
// not a solid fill and gives white, and a single stroke object is not taken as a list of one but
// leaves the list empty.
TEST(TitleItems, ALookKeepsEachKeysDefaultWhenItIsMissingOrMistyped) {
    using L = TextLook;
    check_keys<L>(LOOK, [](const json::Value& v) { return look_of(v); },
                  {
                      {"fill", R"("#ff0000")", [](L& l) { l.fill = PaintSolid{"#ffffff"}; }},
                      {"opacity", R"("half")", [](L& l) { l.opacity = 1; }},
                      {"strokes", R"({"color":"#000","width":4})", [](L& l) { l.strokes.clear(); }},
                      {"shadows", "1", [](L& l) { l.shadows.clear(); }},
                      {"glows", R"("#222")", [](L& l) { l.glows.clear(); }},
                      {"extrude", "[]", [](L& l) { l.extrude.reset(); }},
                      {"bevel", "true", [](L& l) { l.bevel.reset(); }},
                      {"texture", R"("ink")", [](L& l) { l.texture.reset(); }},
                      {"shine", "0", [](L& l) { l.shine.reset(); }},
                      {"glitch", "null", [](L& l) { l.glitch.reset(); }},
                      {"background", R"("dark")", [](L& l) { l.background.reset(); }},
                  });
}

// A stroke needs colour and width. Opacity and style stay unset instead of getting a value, so
// code using the layer can tell an unwritten opacity from a written one and has to handle both.
TEST(TitleItems, AStrokeLayerKeepsEachKeysDefaultWhenItIsMissingOrMistyped) {
    using S = StrokeLayer;
    check_keys<S>(STROKE, [](const json::Value& v) { return stroke_of(v); },
                  {
                      {"color", "1", {}},
                      {"width", R"("6")", {}},
                      {"opacity", R"("0.5")", [](S& s) { s.opacity.reset(); }},
                      {"style", "2", [](S& s) { s.style.reset(); }},
                  });
}

// Kind, shape and paint are required, and so is `points` for this path. The two opacities differ:
// `opacity` falls back to 1, while `fillOpacity` stays unset.
TEST(TitleItems, AShapeItemKeepsEachKeysDefaultWhenItIsMissingOrMistyped) {
    using G = GlyphworksShapeGraphic;
    check_keys<G>(SHAPE_ITEM, [](const json::Value& v) { return glyphworks_shape_of(v); },
                  {
                      {"kind", "1", {}},
                      {"shape", "[]", {}},
                      {"paint", R"("#ff0000")", {}},
                      {"points", R"({"x":0})", {}},
                      {"closed", R"("yes")", [](G& g) { g.closed = false; }},
                      {"stroke", R"("#000")", [](G& g) { g.stroke.reset(); }},
                      {"texture", "3", [](G& g) { g.texture.reset(); }},
                      {"shadow", "[]", [](G& g) { g.shadow.reset(); }},
                      {"fillOpacity", R"("0.4")", [](G& g) { g.fill_opacity.reset(); }},
                      {"opacity", "false", [](G& g) { g.opacity = 1; }},
                      {"radius", "{}", [](G& g) { g.radius = 0; }},
                      {"label", "5", [](G& g) { g.label.reset(); }},
                      {"in", "1", [](G& g) { g.in_.reset(); }},
                      {"loop", R"("loop-pulse")", [](G& g) { g.loop_.reset(); }},
                      {"out", "[]", [](G& g) { g.out.reset(); }},
                  });
}

// Kind, type, columns and rows are required, while the styling has defaults: theme "kavro",
// background "none" and animation "grow" with a length of 1. `title` and `font` stay unset. One
// column given as a string is not taken as a list.
TEST(TitleItems, AChartKeepsEachKeysDefaultWhenItIsMissingOrMistyped) {
    using C = charts::ChartGraphic;
    check_keys<C>(CHART_ITEM, [](const json::Value& v) { return charts::chart_of(v); },
                  {
                      {"kind", "1", {}},
                      {"type", "[]", {}},
                      {"columns", R"("2024")", {}},
                      {"rows", "{}", {}},
                      {"title", "5", [](C& c) { c.title.reset(); }},
                      {"theme", "1", [](C& c) { c.theme = "kavro"; }},
                      {"labels", R"("no")", [](C& c) { c.labels = true; }},
                      {"background", "[]", [](C& c) { c.background = "none"; }},
                      {"font", "7", [](C& c) { c.font.reset(); }},
                      {"anim", "null", [](C& c) { c.anim = "grow"; }},
                      {"animLength", R"("2")", [](C& c) { c.anim_length = 1; }},
                  });
}

namespace {

/// The look's member `key` read from a look holding only `value` under it.
template <class T>
auto look_member(const char* key, std::optional<T> TextLook::*member) {
    // Both are captured by value because the lambda outlives this call. `member` points to a data
    // member, so one template serves different layers, and T follows from the member passed in.
    return [key, member](const json::Value& v) -> std::optional<T> {
        json::Object look;
        look[key] = v;
        const auto l = look_of(json::Value(look));
        // An unreadable look and a look without the layer both come out as none, the result
        // check_keys() expects when a required key of the layer is damaged.
        return l ? (*l).*member : std::nullopt;
    };
}

/// The shape's member `key` read from a plain rectangle holding `value` under it.
template <class T>
auto shape_member(const char* key, std::optional<T> GlyphworksShapeGraphic::*member) {
    return [key, member](const json::Value& v) -> std::optional<T> {
        // The layer is added to a rectangle that can already be read. Without kind, shape and
        // paint the result would be none even for a good layer.
        json::Object shape =
            kavro_test::object(R"({"kind":"glyphworks-shape","shape":"rect","paint":{"kind":"none"}})");
        shape[key] = v;
        const auto g = glyphworks_shape_of(json::Value(shape));
        return g ? (*g).*member : std::nullopt;
    };
}

}  // namespace

TEST(TitleItems, PaintsKeepEachKeysDefaultWhenItIsMissingOrMistyped) {
    // A solid paint has no fallback for either key: without its colour it is refused, not drawn in
    // some default colour.
    check_keys<Paint>(R"({"kind":"solid","color":"#abc"})", [](const json::Value& v) { return paint_of(v); },
                      {{"kind", "1", {}}, {"color", "0", {}}});
    // A missing `angle` becomes 0, but without a list of stops there is no paint. A single stop
    // outside an array does not count as a list.
    check_keys<Paint>(R"({"kind":"linear","angle":90,"stops":[{"at":0,"color":"#000"}]})",
                      [](const json::Value& v) { return paint_of(v); },
                      {
                          {"kind", "[]", {}},
                          {"stops", R"({"at":0})", {}},
                          {"angle", R"("90")", [](Paint& p) { std::get<PaintLinear>(p).angle = 0; }},
                      });
    // Centre and radius each fall back to 0.5, and losing `cx` must leave `cy` alone. std::get
    // throws when the paint holds another alternative, so the `kind` in the text has to match the
    // type named in the changes.
    check_keys<Paint>(R"({"kind":"radial","cx":0.1,"cy":0.2,"radius":0.3,"stops":[{"at":1,"color":"#fff"}]})",
                      [](const json::Value& v) { return paint_of(v); },
                      {
                          {"cx", "null", [](Paint& p) { std::get<PaintRadial>(p).cx = 0.5; }},
                          {"cy", "true", [](Paint& p) { std::get<PaintRadial>(p).cy = 0.5; }},
                          {"radius", "[]", [](Paint& p) { std::get<PaintRadial>(p).radius = 0.5; }},
                      });
    using S = Stop;
    // stops_of() reads a list, so the one stop is wrapped in an array. A refused stop is left out
    // of the result, and the empty list is turned into none to suit check_keys().
    const auto first_stop = [](const json::Value& v) -> std::optional<Stop> {
        const auto stops = stops_of(json::Array{v});
        return stops.empty() ? std::nullopt : std::optional(stops[0]);
    };
    // A stop whose `at` is a string is dropped, not placed at 0.
    check_keys<S>(R"({"at":0.5,"color":"#f00"})", first_stop, {{"at", R"("0.5")", {}}, {"color", "5", {}}});
}

TEST(TitleItems, LookLayersKeepEachKeysDefaultWhenItIsMissingOrMistyped) {
    // Only the colour is required. Blur and offsets fall back to 0, while opacity stays unset, so
    // the two kinds of fallback are mixed within one layer.
    check_keys<ShadowLayer>(R"({"color":"#111","opacity":0.5,"blur":3,"x":4,"y":5})",
                            [](const json::Value& v) { return shadow_of(v); },
                            {
                                {"color", "[]", {}},
                                {"opacity", R"("0.5")", [](ShadowLayer& s) { s.opacity.reset(); }},
                                {"blur", "true", [](ShadowLayer& s) { s.blur = 0; }},
                                {"x", "null", [](ShadowLayer& s) { s.x = 0; }},
                                {"y", R"("5")", [](ShadowLayer& s) { s.y = 0; }},
                            });
    // A glow without `blur` is still a glow, with a blur of 0. `strength` stays unset like the
    // opacity and does not become a number.
    check_keys<GlowLayer>(R"({"color":"#222","blur":3,"opacity":0.4,"strength":2})",
                          [](const json::Value& v) { return glow_of(v); },
                          {
                              {"color", "{}", {}},
                              {"blur", R"("3")", [](GlowLayer& g) { g.blur = 0; }},
                              {"opacity", "[]", [](GlowLayer& g) { g.opacity.reset(); }},
                              {"strength", "false", [](GlowLayer& g) { g.strength.reset(); }},
                          });
    // Read through a look that holds just this layer. A missing `depth` gives 0 and keeps the
    // layer, and the angle becomes 45, not 0.
    check_keys<Extrude>(R"({"color":"#333","depth":5,"angle":10,"endColor":"#444","fade":true})",
                        look_member("extrude", &TextLook::extrude),
                        {
                            {"color", "1", {}},
                            {"depth", R"("5")", [](Extrude& e) { e.depth = 0; }},
                            {"angle", "[]", [](Extrude& e) { e.angle = 45; }},
                            {"endColor", "4", [](Extrude& e) { e.end_color.reset(); }},
                            {"fade", R"("yes")", [](Extrude& e) { e.fade.reset(); }},
                        });
    // A bevel needs both colours; with only one of them the look has no bevel. A missing size
    // still leaves a bevel, of size 0.
    check_keys<Bevel>(R"({"highlight":"#fff","shadow":"#000","size":2,"opacity":0.5})",
                      look_member("bevel", &TextLook::bevel),
                      {
                          {"highlight", "1", {}},
                          {"shadow", "[]", {}},
                          {"size", R"("2")", [](Bevel& b) { b.size = 0; }},
                          {"opacity", "null", [](Bevel& b) { b.opacity.reset(); }},
                      });
    // Opacity has a real default of 1 here, unlike in the shadow, glow and bevel above, where it
    // stays unset. `scale` is the one left unset.
    check_keys<TextureLayer>(R"({"id":"ink","blend":"screen","opacity":0.5,"scale":2})",
                             look_member("texture", &TextLook::texture),
                             {
                                 {"id", "1", {}},
                                 {"blend", "[]", {}},
                                 {"opacity", R"("0.5")", [](TextureLayer& t) { t.opacity = 1; }},
                                 {"scale", "true", [](TextureLayer& t) { t.scale.reset(); }},
                             });
    // The colour alone is required, and the numbers have defaults other than 0: width 0.2, angle
    // 20, opacity 1 and position 0.5.
    check_keys<Shine>(R"({"color":"#eee","width":0.5,"angle":30,"opacity":0.5,"position":0.1})",
                      look_member("shine", &TextLook::shine),
                      {
                          {"color", "{}", {}},
                          {"width", R"("0.5")", [](Shine& s) { s.width = 0.2; }},
                          {"angle", "null", [](Shine& s) { s.angle = 20; }},
                          {"opacity", "[]", [](Shine& s) { s.opacity = 1; }},
                          {"position", "false", [](Shine& s) { s.position = 0.5; }},
                      });
    // Both colours are required. `slices` falls back to 5, while `split` and `offset` fall back to
    // 0.
    check_keys<GlitchLook>(R"({"colorA":"#f00","colorB":"#0f0","split":3,"slices":7,"offset":2})",
                           look_member("glitch", &TextLook::glitch),
                           {
                               {"colorA", "1", {}},
                               {"colorB", "[]", {}},
                               {"split", R"("3")", [](GlitchLook& g) { g.split = 0; }},
                               {"slices", "null", [](GlitchLook& g) { g.slices = 5; }},
                               {"offset", "true", [](GlitchLook& g) { g.offset = 0; }},
                           });
    // `mode` is a word in the JSON but a flag once read: "lines" sets `lines`, and a number or a
    // missing mode leaves it false. The paint is required, while an unreadable stroke or shadow
    // costs just that decoration and keeps the background.
    check_keys<TextBackground>(
        R"({"paint":{"kind":"solid","color":"#000"},"opacity":0.5,"radius":4,"padX":6,"padY":7,"mode":"lines",
            "stroke":{"color":"#fff","width":2},"shadow":{"color":"#111"}})",
        look_member("background", &TextLook::background),
        {
            {"paint", R"("#000")", {}},
            {"opacity", R"("0.5")", [](TextBackground& b) { b.opacity = 1; }},
            {"radius", "[]", [](TextBackground& b) { b.radius = 0; }},
            {"padX", "null", [](TextBackground& b) { b.pad_x = 0; }},
            {"padY", "false", [](TextBackground& b) { b.pad_y = 0; }},
            {"mode", "1", [](TextBackground& b) { b.lines = false; }},
            {"stroke", R"("#fff")", [](TextBackground& b) { b.stroke.reset(); }},
            {"shadow", "[]", [](TextBackground& b) { b.shadow.reset(); }},
        });
}

TEST(TitleItems, ASpanKeepsEachKeysDefaultWhenItIsMissingOrMistyped) {
    using S = TextSpan;
    const auto first_span = [](const json::Value& v) -> std::optional<TextSpan> {
        // spans_of() takes a pointer to the list, so the array needs a name: the address of a
        // temporary cannot be taken. As with stops, a refused span is left out and the empty list
        // becomes none.
        const json::Value list = json::Array{v};
        const auto spans = spans_of(&list, 10);
        return spans.empty() ? std::nullopt : std::optional(spans[0]);
    };
    // The style flags are optional booleans, so `italic` written as false differs from `italic`
    // unset. A reader that treated the two alike would fail the comparison with the default. Start
    // and end are both required, so a null `end` refuses the span.
    check_keys<S>(R"({"start":1,"end":4,"color":"#00ff00","scale":2,"font":"Noto Sans","bold":true,"italic":false,
                      "underline":true})",
                  first_span,
                  {
                      {"start", R"("1")", {}},
                      {"end", "null", {}},
                      {"color", "7", [](S& s) { s.color.reset(); }},
                      {"scale", R"("2")", [](S& s) { s.scale.reset(); }},
                      {"font", "[]", [](S& s) { s.font.reset(); }},
                      {"bold", "1", [](S& s) { s.bold.reset(); }},
                      {"italic", R"("no")", [](S& s) { s.italic.reset(); }},
                      {"underline", "{}", [](S& s) { s.underline.reset(); }},
                  });
}

TEST(TitleItems, ShapePartsKeepEachKeysDefaultWhenItIsMissingOrMistyped) {
    // Colour and width are required, as for a text stroke. The line ends, the style and the
    // opacity stay unset when they cannot be read.
    check_keys<ShapeStroke>(R"({"color":"#000","width":3,"style":"dashed","opacity":0.5,"start":"round",
                               "end":"arrow"})",
                            shape_member("stroke", &GlyphworksShapeGraphic::stroke),
                            {
                                {"color", "1", {}},
                                {"width", R"("3")", {}},
                                {"style", "[]", [](ShapeStroke& s) { s.style.reset(); }},
                                {"opacity", "true", [](ShapeStroke& s) { s.opacity.reset(); }},
                                {"start", "0", [](ShapeStroke& s) { s.start.reset(); }},
                                {"end", "null", [](ShapeStroke& s) { s.end.reset(); }},
                            });
    // The pattern and both colours are required, so a texture without `back` is refused. The scale
    // falls back to 24 and the angle to 0.
    check_keys<ShapeTexture>(R"({"pattern":"dots","color":"#111","back":"#222","scale":40,"angle":30})",
                             shape_member("texture", &GlyphworksShapeGraphic::texture),
                             {
                                 {"pattern", "1", {}},
                                 {"color", "[]", {}},
                                 {"back", "{}", {}},
                                 {"scale", R"("40")", [](ShapeTexture& t) { t.scale = 24; }},
                                 {"angle", "null", [](ShapeTexture& t) { t.angle = 0; }},
                             });
    // Unlike a text shadow, this one is placed by angle and distance instead of x and y, and its
    // opacity falls back to 0.5 where the other stays unset. The remaining defaults are angle 45,
    // distance 10 and blur 8, so a shadow with a lost key is still offset and blurred.
    check_keys<ShapeShadow>(R"({"color":"#333","opacity":0.2,"angle":90,"distance":20,"blur":2})",
                            shape_member("shadow", &GlyphworksShapeGraphic::shadow),
                            {
                                {"color", "1", {}},
                                {"opacity", R"("0.2")", [](ShapeShadow& s) { s.opacity = 0.5; }},
                                {"angle", "[]", [](ShapeShadow& s) { s.angle = 45; }},
                                {"distance", "true", [](ShapeShadow& s) { s.distance = 10; }},
                                {"blur", "null", [](ShapeShadow& s) { s.blur = 8; }},
                            });
}
