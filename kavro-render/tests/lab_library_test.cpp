/*
 * Tests how library items become the lab's transitions, effects and clips, and how their
 * parameters become uniforms. Small builders assemble item JSON, library_of passes it through the
 * core reader, and LabLibrary::of sorts and filters the result. The parameter tests follow the
 * values onward: definitions are read by Param::of, user values are cleaned against them, and
 * resolve_uniforms merges them with fixed values into numbers. The last test uses the process-wide
 * library slot and has to leave it empty, because other code in the same process reads it too.
 */
#include "kavro_core/library.h"
#include "kavro_render/lab/library.h"
#include "kavro_render/lab/params.h"
#include "util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kavro_render::lab {
namespace {

using test::jo;
using test::jv;
using test::text_of;

// An item that does not read fails the test and is left out. EXPECT is used because ASSERT returns
// without a value and so cannot stand in a function that returns one.
kavro_core::library::Library library_of(std::vector<std::string_view> texts) {
    kavro_core::library::Library lib;
    for (auto text : texts) {
        auto item = kavro_core::library::kept_item_of(jv(text));
        EXPECT_TRUE(item) << text;
        if (item) lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*item)));
    }
    return lib;
}

// The extra text lands just before "impl", so it must be empty or end with a comma, as in
// "length": 7, followed by a space.
std::string program(std::string_view id, std::string_view more = "") {
    return std::string(R"({"shader": "vec4 transition(vec2 uv) { return vec4(uv, 0.0, 1.0); }", )") +
           std::string(more) + R"("impl": {"kind": "webgl", "id": ")" + std::string(id) +
           R"(", "parameters": [{"key": "k", "type": "float"}]}})";
}

// data is inserted as raw JSON, so null and an object both work. extra follows it directly and
// therefore has to begin with a comma.
std::string item(std::string_view kind, std::string_view app_id, std::string_view data, std::string_view extra = "") {
    return std::string(R"({"kind": ")") + std::string(kind) + R"(", "name": "Some Name", "appId": ")" +
           std::string(app_id) + R"(", "data": )" + std::string(data) + std::string(extra) + "}";
}

TEST(LabLibrary, ReadsTransitionsEffectsAndClips) {
    const std::string wave = program("wave");
    // The refused lab: names cover data without an impl, a name of 81 letters, a dot, an empty
    // name and a downloaded origin. Among the effects, the qm: prefix and a wgsl program are
    // refused. A refused item is just absent and does not spoil the rest of the library.
    const auto lib = LabLibrary::of(library_of({
        item("transition", "dissolve", "null"),
        item("transition", "dissolve", wave),  // a repeated name keeps its first item
        item("transition", "lab:wave", wave, R"(, "group": "glitch", "version": 2)"),
        item("transition", "lab:wave", program("second")),
        item("transition", "lab:nodata", R"({"shader": "x"})"),
        item("transition", "lab:" + std::string(81, 'a'), wave),
        item("transition", "lab:a.b", wave),
        item("transition", "lab:", wave),
        item("transition", "lab:other", wave, R"(, "origin": "download")"),
        item("effect", "lab:glow", wave, R"(, "group": "light")"),
        item("effect", "grain", wave, R"(, "group": "whatever")"),
        item("effect", "qm:fire", wave),
        item("effect", "broken", R"({"shader": "x", "impl": {"kind": "wgsl", "id": "b", "parameters": []}})"),
        item("animation", "anim:clip:bounce", "null"),
        item("animation", "anim:other", "null"),
    }));
    std::vector<std::string> names;
    for (const auto& t : lib.transitions) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"dissolve", "lab:wave"}));
    ASSERT_TRUE(lib.kept("dissolve"));
    // The first dissolve has null data, so it is kept by name with no program. The second one does
    // carry a program but must not fill that gap.
    EXPECT_FALSE(lib.kept("dissolve")->entry);
    const KeptTransition* w = lib.kept("lab:wave");
    ASSERT_TRUE(w && w->entry);
    // The version becomes part of the id: wave with version 2 gives wave@lib2. The effect below
    // has no version and keeps plain wave.
    EXPECT_EQ(w->entry->imp->id, "wave@lib2");
    EXPECT_EQ(w->entry->group, "glitch");
    EXPECT_EQ(w->entry->words, "some name");
    // The program gives no length, thumb or easing, so these three are the defaults.
    EXPECT_EQ(w->entry->length, 0.5);
    EXPECT_EQ(w->entry->thumb, 0.35);
    EXPECT_EQ(w->entry->easing, Easing::Linear);
    // Lookup is by exact name, including case.
    EXPECT_FALSE(lib.kept("Dissolve"));
    EXPECT_FALSE(lib.kept("lab:other"));

    ASSERT_TRUE(lib.effect("lab:glow"));
    EXPECT_EQ(lib.effect("lab:glow")->group, "light");
    EXPECT_EQ(lib.effect("lab:glow")->imp->id, "wave");
    ASSERT_TRUE(lib.effect("grain"));
    // An unknown group does not cost the effect its place; it falls back to basic.
    EXPECT_EQ(lib.effect("grain")->group, "basic");
    EXPECT_FALSE(lib.effect("qm:fire"));
    EXPECT_FALSE(lib.effect("broken"));
    // Only the part after anim:clip: is stored, and animations without that prefix are left out.
    EXPECT_EQ(lib.clips, (std::unordered_set<std::string>{"bounce"}));
}

TEST(LabLibrary, TransitionSettings) {
    struct Case {
        const char* data;
        double length;
        Easing easing;
        double thumb;
    };
    // Numbers out of range are moved to the nearest limit, 0.2 to 5 for length and 0 to 1 for
    // thumb, while a wrong type or an unknown easing takes the default. Length is also rounded to
    // tenths: 1.26 becomes 1.3.
    const Case cases[] = {
        {R"("length": 7, "easing": "easeIn", "thumb": 2, )", 5.0, Easing::In, 1},
        {R"("length": 0.1, "easing": "easeOut", "thumb": -1, )", 0.2, Easing::Out, 0},
        {R"("length": 1.26, "easing": "easeInOut", )", 1.3, Easing::InOut, 0.35},
        {R"("length": "long", "easing": "bouncy", "thumb": "x", )", 0.5, Easing::Linear, 0.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        kavro_core::library::KeptItem it;
        it.kind = "transition";
        it.name = "Wave";
        it.app_id = "lab:wave";
        it.data = jv(program("wave", c.data));
        const auto e = lab_entry_of(it);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->length, c.length);
        EXPECT_EQ(e->easing, c.easing);
        EXPECT_EQ(e->thumb, c.thumb);
    }
}

TEST(LabParam, ReadsDefinitionsWithDefaults) {
    struct Case {
        const char* text;
        std::optional<Param> want;
    };
    // A missing label falls back to the key, or to the value for an option. One bad channel, or a
    // missing one, turns the whole default colour white instead of being repaired alone. Select
    // options without a value are dropped and the first one left becomes the default; an empty
    // list is accepted only with an explicit default, and a missing list not even then.
    const Case cases[] = {
        {R"({"key": "a", "type": "float"})", Param{"a", "a", {}, FloatParam{0, 1, 0.01, 0}}},
        {R"({"key": "a", "label": "A", "group": "g", "type": "int", "min": -3, "max": 9, "default": 2})",
         Param{"a", "A", "g", IntParam{-3, 9, 2}}},
        {R"({"key": "b", "type": "bool", "default": true})", Param{"b", "b", {}, BoolParam{true}}},
        {R"({"key": "c", "type": "color", "default": [1.2, 0, 0]})", Param{"c", "c", {}, ColorParam{{1, 1, 1}}}},
        {R"({"key": "c", "type": "color", "default": [0, 0.5]})", Param{"c", "c", {}, ColorParam{{1, 1, 1}}}},
        {R"({"key": "c", "type": "color", "default": [0, 0.5, 1]})", Param{"c", "c", {}, ColorParam{{0, 0.5, 1}}}},
        {R"({"key": "s", "type": "select", "options": [{"value": "x", "uniform": 2}, 5, {"label": "no value"}]})",
         Param{"s", "s", {}, SelectParam{{ParamOption{"x", "x", jv("2")}}, "x"}}},
        {R"({"key": "s", "type": "select", "options": []})", std::nullopt},
        {R"({"key": "s", "type": "select", "options": [], "default": "q"})", Param{"s", "s", {}, SelectParam{{}, "q"}}},
        {R"({"key": "s", "type": "select", "default": "q"})", std::nullopt},
        {R"({"key": "v", "type": "vec2"})", std::nullopt},
        {R"({"type": "float"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Param::of(jv(c.text)), c.want);
    }
    EXPECT_EQ(text_of(Param{"a", "a", {}, FloatParam{0, 1, 0.01, 2.0}}.default_value()), "2");
    EXPECT_EQ(text_of(Param{"a", "a", {}, FloatParam{0, 1, 0.01, 0.25}}.default_value()), "0.25");
    // The text "2" alone would not prove the stored type, so this checks that a whole default is
    // held as an integer.
    EXPECT_TRUE((Param{"a", "a", {}, FloatParam{0, 1, 0.01, 2.0}}.default_value().is_int64()));
}

TEST(LabParams, Numbers) {
    EXPECT_EQ(text_of(params::num(3.0)), "3");
    // 1e16 lies beyond 2^53, where doubles no longer hold every integer, and stays a double.
    // Infinity has no JSON form and becomes null.
    EXPECT_TRUE(params::num(1e16).is_double());
    EXPECT_TRUE(params::num(3.0).is_int64());
    EXPECT_TRUE(params::num(-3.0).is_int64());
    EXPECT_TRUE(params::num(std::numeric_limits<double>::infinity()).is_null());
    // Inside an array anything that is not a number counts as 0, so positions are kept: [1, "a",
    // true] gives 1, 0, 0. A bare text gives no result at all.
    EXPECT_EQ(params::numbers(jv(R"([1, "a", true])")), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(params::numbers(jv("false")), std::vector<double>{0});
    EXPECT_EQ(params::numbers(jv(R"("1")")), std::nullopt);
    EXPECT_EQ(params::colour_of(jv("[0, 0.5, 1]")), (std::array<double, 3>{0, 0.5, 1}));
    // Colours are refused here, not clamped: 1.01 is already too much.
    for (const char* bad : {"[0, 0.5, 1.01]", "[0, 0.5]", R"([0, "0.5", 1])"}) EXPECT_FALSE(params::colour_of(jv(bad)));
}

TEST(LabParams, ValuesAreCleanedAgainstTheTable) {
    // The table decides both which values survive and the order in which they are written. The
    // reversed bounds of r must still give a definite result, which std::clamp does not promise
    // when the low bound is above the high one.
    const std::vector<Param> table = {
        {"n", "n", {}, IntParam{0, 10, 0}},
        {"f", "f", {}, FloatParam{0, 1, 0.01, 0}},
        {"b", "b", {}, BoolParam{}},
        {"c", "c", {}, ColorParam{}},
        {"s", "s", {}, SelectParam{{ParamOption{"X", "x", {}}}, "x"}},
        {"r", "r", {}, FloatParam{1, 0, 0.01, 0}},  // bounds the wrong way round
    };
    struct Case {
        const char* values;
        const char* want;
    };
    // Halves round up, not to even: 2.5 gives 3 and 3.5 gives 4. Numbers out of range are clamped,
    // but a wrong type, an unknown option or an unknown key is dropped without a default being put
    // in its place.
    const Case cases[] = {
        {R"({"n": 3.5})", R"({"n":4})"},
        {R"({"n": 2.5})", R"({"n":3})"},
        {R"({"n": -7})", R"({"n":0})"},
        {R"({"f": 1.7})", R"({"f":1})"},
        {R"({"f": "0.5", "b": 1, "c": [0, 2, 0], "s": "y", "z": 1})", "{}"},
        {R"({"z": 1, "s": "x", "c": [0, 0.5, 1], "b": true})", R"({"b":true,"c":[0,0.5,1],"s":"x"})"},
        {R"({"r": 3})", R"({"r":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        const json::Value v = jv(c.values);
        EXPECT_EQ(text_of(params::params_for(table, &v)), c.want);
    }
    EXPECT_TRUE(params::params_for(table, nullptr).empty());
}

TEST(LabParams, UniformsFromFixedValuesAndParameters) {
    LabImpl imp;
    // amount is also a parameter, and the parameter wins over the fixed 9. name holds text, which
    // cannot become a uniform, so it disappears.
    imp.fixed = jo(R"({"speed": 2, "name": "text", "amount": 9})");
    imp.parameters = {
        {"amount", "amount", {}, FloatParam{0, 1, 0.01, 0.3}},
        {"on", "on", {}, BoolParam{true}},
        {"tint", "tint", {}, ColorParam{{1, 0, 0}}},
        {"mode", "mode", {}, SelectParam{{{"A", "a", jv("2")}, {"B", "b", jv("[1, 0, 0]")}, {"C", "c", {}}}, "b"}},
        {"none", "none", {}, SelectParam{{}, "q"}},
    };
    struct Case {
        const char* values;
        Uniforms want;
    };
    // Numbers are not clamped at this stage: amount 5 passes although its range ends at 1, which
    // is the work of params_for. A switch turns "" and null into 0, whereas a number or colour of
    // the wrong type takes its default. Option c has no uniform, so mode is left out; an unknown
    // option falls back to the default b, giving 1, 0, 0.
    const Case cases[] = {
        {"{}", {{"speed", {2}}, {"amount", {0.3}}, {"on", {1}}, {"tint", {1, 0, 0}}, {"mode", {1, 0, 0}}}},
        {R"({"amount": 5, "on": "", "tint": [0.5], "mode": "a"})",
         {{"speed", {2}}, {"amount", {5}}, {"on", {0}}, {"tint", {0.5}}, {"mode", {2}}}},
        {R"({"amount": "x", "on": null, "tint": "red", "mode": "c"})",
         {{"speed", {2}}, {"amount", {0.3}}, {"on", {0}}, {"tint", {1, 0, 0}}}},
        {R"({"mode": "nothing"})",
         {{"speed", {2}}, {"amount", {0.3}}, {"on", {1}}, {"tint", {1, 0, 0}}, {"mode", {1, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        EXPECT_EQ(params::resolve_uniforms(imp, jo(c.values)), c.want);
    }
}

TEST(LabParams, KeptValuesAreBounded) {
    std::string many = "{";
    for (int i = 0; i < 30; ++i)
        many += (i ? ", " : "") + std::string("\"k") + std::to_string(i) + "\": " + std::to_string(i);
    many += "}";
    const json::Value v = jv(many);
    const auto kept = params::clean_param_values(&v);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 24u);
    // k23 is the 24th entry, so the first 24 in order are kept and the rest are cut.
    EXPECT_TRUE(kept->contains("k23"));

    // Dropped are a key starting with a digit, a text and a key of 41 characters each, an object
    // and a null.
    const json::Value mixed = jv(R"({"2x": 1, "_ok": true, "long": ")" + std::string(41, 'a') +
                                 R"(", "c": [0, 0.5, 1], "o": {}, "n": null, ")" + std::string(41, 'k') + R"(": 1})");
    EXPECT_EQ(text_of(*params::clean_param_values(&mixed)), R"({"_ok":true,"c":[0,0.5,1]})");
    const json::Value bad = jv(R"({"2x": 1})");
    // When nothing survives the result is empty, not an object without members.
    EXPECT_FALSE(params::clean_param_values(&bad));
    EXPECT_FALSE(params::clean_param_values(nullptr));
}

TEST(LabLibrarySlot, EmptyUntilSetAndReplacedWhole) {
    // The slot yields a usable library even before one is set, so it can be dereferenced without a
    // check.
    EXPECT_FALSE(library()->kept("dissolve"));
    auto lib = std::make_shared<LabLibrary>(LabLibrary::of(library_of({item("transition", "dissolve", "null")})));
    set_library(lib);
    const auto held = library();
    EXPECT_TRUE(held->kept("dissolve"));
    // This also restores the empty slot for whatever test runs next in the process.
    set_library(nullptr);
    EXPECT_FALSE(library()->kept("dissolve"));
    EXPECT_TRUE(held->kept("dissolve"));  // a reader keeps the library it took
}

}  // namespace
}  // namespace kavro_render::lab
