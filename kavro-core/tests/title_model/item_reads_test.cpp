#include "kavro_core/title_model/chart.h"
#include "kavro_core/title_model/look.h"
#include "kavro_core/title_model/shape.h"
#include "kavro_core/title_model/text.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace kavro_core;
using namespace kavro_core::title_model;

namespace {

/// One key of an item: a value of the wrong type for it, and what the read item then holds compared with the
/// fully written item (`change` applied to it), or none when the item cannot be read without the key.
template <class T>
struct KeyCase {
    const char* key;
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
    ASSERT_TRUE(full.has_value()) << item;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(whole.contains(c.key));
        std::optional<T> expected;
        if (c.change) {
            expected = *full;
            c.change(*expected);
            EXPECT_NE(*expected, *full) << "the whole item holds the default of " << c.key;
        }
        json::Object wrong = whole;
        wrong[c.key] = kavro_test::parsed(c.wrong);
        EXPECT_EQ(read(json::Value(wrong)), expected) << "wrong type " << c.wrong;
        json::Object missing = whole;
        missing.erase(c.key);
        EXPECT_EQ(read(json::Value(missing)), expected) << "missing";
    }
    json::Object unknown = whole;
    unknown["laterKey"] = kavro_test::parsed(R"({"x":[1,2]})");
    const json::Value stored(unknown);
    const std::string before = json::to_text(stored);
    EXPECT_EQ(read(stored), full) << "an unknown key";
    EXPECT_EQ(json::to_text(stored), before);
}

constexpr const char* TEXT_ITEM = R"({"kind":"glyphworks","text":"Hello","lookId":"neon-1","wrap":600,
    "typography":{"fontSize":40},"look":{"opacity":0.5},"in":{"id":"in-fade","duration":1},
    "loop":{"id":"loop-pulse","speed":2},"out":{"id":"out-fade"},"bubble":"speech",
    "spans":[{"start":0,"end":2,"bold":true}]})";

constexpr const char* TYPOGRAPHY = R"({"fontFamily":"Noto Sans","curve":20,"path":[[0,0],[1,1]],"fontSize":40,
    "fontWeight":400,"italic":true,"underline":true,"align":"left","textCase":"uppercase","vertical":"top",
    "letterSpacing":0.2,"lineHeight":2})";

constexpr const char* LOOK = R"({"fill":{"kind":"solid","color":"#ff0000"},"opacity":0.5,
    "strokes":[{"color":"#000","width":4}],"shadows":[{"color":"#111"}],"glows":[{"color":"#222","blur":3}],
    "extrude":{"color":"#333","depth":5},"bevel":{"highlight":"#fff","shadow":"#000","size":2},
    "texture":{"id":"ink","blend":"screen"},"shine":{"color":"#eee"},
    "glitch":{"colorA":"#f00","colorB":"#0f0"},"background":{"paint":{"kind":"none"}}})";

constexpr const char* STROKE = R"({"color":"#123456","width":6,"opacity":0.5,"style":"dashed"})";

constexpr const char* SHAPE_ITEM = R"({"kind":"glyphworks-shape","shape":"path","points":[[0,0],[1,1]],
    "closed":true,"paint":{"kind":"solid","color":"#ff0000"},"stroke":{"color":"#000","width":2},
    "texture":{"pattern":"dots","color":"#111","back":"#222"},"shadow":{"color":"#333"},"fillOpacity":0.4,
    "opacity":0.5,"radius":12,"label":"Sign","in":{"id":"in-fade"},"loop":{"id":"loop-pulse"},
    "out":{"id":"out-fade"}})";

constexpr const char* CHART_ITEM = R"({"kind":"chart","type":"pie","title":"Sales","columns":["2024","2025"],
    "rows":[{"label":"North","values":[1,2]}],"theme":"ocean","labels":false,"background":"dark",
    "font":"Noto Sans","anim":"fade","animLength":2})";

}  // namespace

TEST(TitleItems, ATextItemKeepsEachKeysDefaultWhenItIsMissingOrMistyped) {
    using G = GlyphworksGraphic;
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
