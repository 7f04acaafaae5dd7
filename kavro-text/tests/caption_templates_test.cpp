// Caption templates: the record reading rules, the library's fallback to the plain template, track settings and
// the template a track resolves to.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "kavro_core/json.h"
#include "kavro_test/paths.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/templates.h"

#include <filesystem>
#include <string>

namespace kavro_text::captions {
namespace {

namespace js = boost::json;
using types::CaptionTemplate;

// A text that does not parse is reported as a non-fatal failure along with the text itself. The
// caller then goes on with a null value, so the empty result is never dereferenced here.
js::value parse(std::string_view text) {
    auto v = kavro_core::json::parse(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : js::value{};
}

// Optional members such as name, group, active, animation and the letter case are left out, so a
// test can add one of them or look at what the reader fills in. The two aspects differ on purpose,
// 80 against 60 for yPct, so a lookup by frame shows which one it took.
constexpr std::string_view MINIMAL = R"({"id":"t","text":{"fontFamily":"DejaVu Sans","fontWeight":700,"sizeVmin":5,
  "lineHeight":1.2,"fill":"#FFFFFF"},"layout":{"splitters":[],"maxLines":2,"minPageMs":800,"maxPageMs":5000,
  "holdAfterMs":150,"bridgeGapsUnderMs":300,"punctuation":"keep"},"highlight":{"mode":"none"},
  "position":{"perAspect":{"16:9":{"yPct":80,"maxWidthPct":70},"9:16":{"yPct":60,"maxWidthPct":90}}}})";

// The minimal template with one member replaced (a JSON pointer) or removed (null text).
js::value with(std::string_view pointer, std::optional<std::string_view> value) {
    // Parsed afresh on each call, so a change made for one case cannot carry over into the next.
    js::value v = parse(MINIMAL);
    // The last slash parts the parent from the member: "/layout/splitters" gives "/layout" and
    // "splitters". "/highlight" gives an empty parent pointer, which in JSON Pointer means the
    // whole document.
    const auto slash = pointer.rfind('/');
    boost::system::error_code ec;
    // The parent must already exist and be an object, because the result is used without a check.
    // Only the last part may be new, as with "/position/perAspect/16:9/xPct". The reference points
    // into `v`, so edits through it are in the value returned.
    auto& o = v.find_pointer(pointer.substr(0, slash), ec)->as_object();
    const std::string key(pointer.substr(slash + 1));
    if (value) {
        // The replacement is JSON text, so a string needs its own quotes, and "null" writes a null
        // member. That differs from a `nullopt`, which takes the member out.
        o[key] = parse(*value);
    } else {
        o.erase(key);
    }
    return v;
}

// Each row changes one member of a template that otherwise reads, so the outcome can be put down
// to that member. Only whether the record reads is checked here; the values read are checked in
// the next test.
TEST(ReadTemplate, FollowsTheRecordRules) {
    struct Case {
        const char* what;
        std::string_view pointer;
        std::optional<std::string_view> value;
        bool reads;
    };
    // Null counts as absent for group, active and xPct, but refuses the record for name, highlight
    // and the text case. Arrays by position are held to their length: "pause" takes exactly one
    // gap and "sentence" takes none. The object form is looser, since a stray gap on a sentence
    // and an unknown type both read, while an unknown rule by position with a number does not.
    const Case cases[] = {
        {"without highlight", "/highlight", std::nullopt, false},
        {"highlight null", "/highlight", "null", false},
        {"name null", "/name", "null", false},
        {"group null reads as absent", "/group", "null", true},
        {"highlight by position", "/highlight", R"(["karaoke",200])", true},
        {"empty highlight array", "/highlight", "[]", false},
        {"transitionMs as text", "/highlight", R"({"mode":"box","transitionMs":"150"})", false},
        {"active null", "/active", "null", true},
        {"box without radius", "/active", R"({"box":{"color":"#000","padXEm":1,"padYEm":1}})", false},
        {"active by position", "/active", R"(["#FFE600",1.15])", true},
        {"active array too long", "/active", R"(["#FFE600",1.15,null,1])", false},
        {"unknown key", "/version", "3", true},
        {"text style by position", "/text", R"(["A",400,5,null,"none",0,null,1.1,"#fff"])", true},
        {"case null", "/text/case", "null", false},
        {"fallbacks with a number", "/text/fallbackFamilies", R"(["A",1])", false},
        {"one aspect only", "/position/perAspect", R"({"16:9":{"yPct":80,"maxWidthPct":70}})", false},
        {"xPct null", "/position/perAspect/16:9/xPct", "null", true},
        {"unknown splitter kept", "/layout/splitters", R"([{"type":"wave"},["maxWords",3]])", true},
        {"pause without a gap", "/layout/splitters", R"([{"type":"pause"}])", false},
        {"pause by position", "/layout/splitters", R"([["pause",700]])", true},
        {"pause by position without its gap", "/layout/splitters", R"([["pause"]])", false},
        {"pause by position with two gaps", "/layout/splitters", R"([["pause",700,800]])", false},
        {"sentence by position", "/layout/splitters", R"([["sentence"]])", true},
        {"sentence by position with a number", "/layout/splitters", R"([["sentence",1]])", false},
        {"unknown rule by position with a number", "/layout/splitters", R"([["wordCount",4]])", false},
        {"sentence with a stray gap", "/layout/splitters", R"([{"type":"sentence","minGapMs":300}])", true},
        {"splitter without a type", "/layout/splitters", R"([{"minGapMs":300}])", false},
        {"splitter as a bare string", "/layout/splitters", R"(["sentence"])", false},
        {"animation empty", "/animation", "{}", true},
        {"entrance without duration", "/animation", R"({"in":{"type":"fade"}})", false},
        {"lab as a number", "/lab", "3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(types::read_template(with(c.pointer, c.value)).has_value(), c.reads);
    }
}

TEST(ReadTemplate, FillsDefaultsAndReadsPositionalRecords) {
    const auto t = types::read_template(parse(MINIMAL));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, "");
    EXPECT_EQ(t->text.letter_case, types::case_none());
    EXPECT_FALSE(t->group || t->active || t->upcoming || t->text_look || t->lab);
    EXPECT_EQ(t->animation, types::Animation{});
    // A square frame takes the 16:9 placement, 80. One pixel more of height is enough to switch to
    // the 9:16 placement, 60.
    EXPECT_EQ(t->position.for_frame(1080, 1080).y_pct, 80);
    EXPECT_EQ(t->position.for_frame(1080, 1081).y_pct, 60);

    const auto k = types::read_template(with("/highlight", R"(["karaoke",200])"));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->highlight, (types::Highlight{"karaoke", 200}));
    const auto a = types::read_template(with("/active", R"(["#FFE600",1.15])"));
    ASSERT_TRUE(a && a->active);
    EXPECT_EQ(*a->active, (types::Active{"#FFE600", 1.15, std::nullopt}));
    // The unknown "wave" keeps its slot as `Other`, so the word limit after it stays at index 1.
    // Its 3.0 is taken as the whole number 3.
    const auto s = types::read_template(with("/layout/splitters", R"([{"type":"wave"},["maxWords",3.0]])"));
    ASSERT_TRUE(s);
    // Must stop the test on a wrong size, as the lines below index into the list.
    ASSERT_EQ(s->layout.splitters.size(), 2U);
    EXPECT_EQ(s->layout.splitters[0].kind, paging::Splitter::Kind::Other);
    EXPECT_EQ(s->layout.splitters[1], (paging::Splitter{paging::Splitter::Kind::MaxWords, 3}));
}

TEST(CaptionLibrary, TakesBuiltinCaptionItemsAndFallsBackToPlain) {
    // The library items take these values by address, so they are named locals that live through
    // the call.
    const js::value good = js::object{{"template", parse(MINIMAL)}};
    const js::value later = js::object{{"template", with("/name", R"("Later")")}};
    const js::value no_position = js::object{{"template", with("/position", std::nullopt)}};
    const auto lib = templates::CaptionLibrary::of({
        {"caption", "A", "builtin", &good, std::string_view("t")},
        {"caption", "B", "user", &later, std::string_view("t")},        // not built in
        {"caption", "C", "builtin", &good, std::string_view("other")},  // id differs from the app id
        {"caption", "D", "builtin", &no_position, std::string_view("t")},
        {"caption", "E", "builtin", &later, std::string_view("t")},
        {"font", "F", "builtin", &good, std::string_view("t")},
    });
    // Only A and E pass. Both have the id "t" and both are counted, so a repeated id does not
    // shrink this list, while a lookup by that id gives the later one.
    EXPECT_EQ(lib.templates().size(), 2U);
    EXPECT_EQ(lib.find("t")->name, "Later");
    EXPECT_EQ(lib.find("missing"), templates::plain_template());
    // The library here is a temporary that is gone after this statement, while the reference is
    // used below. The plain template must therefore live on apart from the library that hands it
    // out.
    const auto& plain = *templates::CaptionLibrary{}.find("t");
    EXPECT_EQ(plain.id, "plain");
    EXPECT_EQ(plain.layout, paging::plain_layout());
    EXPECT_EQ(plain.text.stroke, (types::TextStroke{"#000000", 0.08}));
}

TEST(CaptionLibrary, ListsEveryAnimationBySlotInItemOrder) {
    // Builds an item's value around one definition. The app ids given to the items below are
    // "anim:caption:" followed by the definition's id.
    const auto def = [](std::string_view id, std::string_view type, std::string_view name) {
        return js::object{{"definition", js::object{{"id", id},
                                                    {"type", type},
                                                    {"impl", "pop"},
                                                    {"name", name},
                                                    {"duration", 0.5},
                                                    {"params", js::object{}}}}};
    };
    // `pop2` repeats the id of `pop` under another name, which tells the list by type apart from
    // the lookup by id.
    const js::value pop = def("in-pop", "in", "Pop"), fade = def("out-fade", "out", "Fade"),
                    rise = def("in-rise", "in", "Rise"), pop2 = def("in-pop", "in", "Pop again");
    // Has an id and nothing else, so it must be left out without stopping the items after it from
    // being read.
    const js::value bad = js::object{{"definition", js::object{{"id", "in-bad"}}}};
    const auto lib = templates::CaptionLibrary::of({
        {"animation", "", "builtin", &pop, std::string_view("anim:caption:in-pop")},
        {"animation", "", "builtin", &fade, std::string_view("anim:caption:out-fade")},
        {"animation", "", "builtin", &bad, std::string_view("anim:caption:in-bad")},
        {"animation", "", "builtin", &rise, std::string_view("anim:caption:in-rise")},
        {"animation", "", "builtin", &pop2, std::string_view("anim:caption:in-pop")},
    });
    struct Case {
        const char* type;
        std::vector<std::string> names;
    };
    // Every accepted definition in item order, a repeated id each time; the later one wins the id.
    const Case cases[] = {{"in", {"Pop", "Rise", "Pop again"}}, {"out", {"Fade"}}, {"loop", {}}, {"nonsense", {}}};
    // A type that no definition has, even a made-up one, gives an empty list rather than a
    // failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<std::string> names;
        for (const auto& d : lib.anims_by_type(c.type)) names.push_back(d->name);
        EXPECT_EQ(names, c.names);
    }
    // The map holds one definition per id, so "in-pop" gives only the later name, although the
    // "in" list above has both.
    EXPECT_EQ(lib.animations().at("in-pop").name, "Pop again");
}

TEST(CaptionLibrary, ReadsTheTemplateFilesOfAFolder) {
    // Depends on the files in the test data's captions folder; renaming a template there, or
    // taking the background off "boxed", breaks the lines below.
    const auto lib =
        templates::CaptionLibrary::from_folder(std::filesystem::path(kavro_test::paths::TEXT_DATA) / "captions");
    EXPECT_EQ(lib.find("karaoke-yellow")->highlight.mode, "karaoke");
    EXPECT_EQ(lib.find("boxed")->text.background->mode, "line");
    EXPECT_EQ(lib.find("broken")->id, "plain");  // its file breaks the rules
    // A folder that does not exist gives an empty library.
    EXPECT_TRUE(templates::CaptionLibrary::from_folder("/nonexistent").templates().empty());
}

TEST(CaptionSettings, CleansEachMember) {
    // The cast gives the parsed temporary a form whose address can be taken. It lives until the
    // end of this statement, which covers the read, and the checks below use only the result.
    const auto s = settings::read_settings(&static_cast<const js::value&>(parse(
        R"({"on":true,"template":"t","size":7,"y":50.04,"x":"left","textColor":"#12345G","highlightColor":"#ffcc00",
            "fontFamily":"  Lora  ","split":"word"})")));
    ASSERT_TRUE(s);
    // A size above the range is held to the upper bound, 7 becoming 2, rather than dropped.
    EXPECT_EQ(s->size, 2.0);
    EXPECT_NEAR(*s->y, 50.0, 1e-9);
    // A member that cannot be used is dropped by itself: x is text, "G" is no hex digit and "word"
    // is not an accepted split. The other members still read.
    EXPECT_FALSE(s->x || s->text_color || s->split);
    EXPECT_EQ(s->highlight_color, "#ffcc00");
    EXPECT_EQ(s->font_family, "Lora");
    // Without "on" the whole settings are refused, unlike a single bad member. A null pointer
    // gives the same empty result.
    const js::value no_on = parse(R"({"template":"t"})");
    EXPECT_FALSE(settings::read_settings(&no_on));
    EXPECT_FALSE(settings::read_settings(nullptr));
}

TEST(ResolveTemplate, WritesTheTrackOverridesIntoACopy) {
    const js::value karaoke = js::object{{"template", with("/highlight", R"({"mode":"karaoke"})")}};
    const js::value box = js::object{
        {"template", with("/active", R"({"box":{"color":"#000","padXEm":0.2,"padYEm":0.1,"radiusEm":0.2}})")}};
    js::value box_mode = box;
    // The id has to change along with the mode, because the library takes an item only when its
    // template id equals its app id, here "b".
    box_mode.at_pointer("/template/highlight/mode") = "box";
    box_mode.at_pointer("/template/id") = "b";
    const auto lib = templates::CaptionLibrary::of({{"caption", "", "builtin", &karaoke, std::string_view("t")},
                                                    {"caption", "", "builtin", &box_mode, std::string_view("b")}});
    struct Case {
        const char* what;
        settings::CaptionSettings s;
        std::function<void(const CaptionTemplate&)> check;
    };
    settings::CaptionSettings k;
    k.on = true;
    k.template_id = "t";
    k.text_color = "#111111";
    k.highlight_color = "#222222";
    k.size = 1.5;
    k.y = 40;
    settings::CaptionSettings b;
    b.on = true;
    b.template_id = "b";
    b.highlight_color = "#333333";
    settings::CaptionSettings p;
    p.on = true;
    // No such template is in the library, so the plain one is resolved, and the font and split
    // below must still be written into it.
    p.template_id = "nope";
    p.highlight_color = "#444444";
    p.font_family = "Lora";
    p.split = "phrase";
    const Case cases[] = {
        {"karaoke colours", k,
         [](const CaptionTemplate& t) {
             // In karaoke mode the two colours land crosswise: the text colour goes to the words
             // still to come and the highlight colour to the text's own fill.
             EXPECT_EQ(t.upcoming->fill, "#111111");
             EXPECT_EQ(t.text.fill, "#222222");
             // The track's size is a factor on the template's: 5 × 1.5 = 7.5.
             EXPECT_DOUBLE_EQ(t.text.size_vmin, 7.5);
             // The single height of the track replaces both aspects' values, 80 and 60.
             EXPECT_EQ(t.position.wide.y_pct, 40);
             EXPECT_EQ(t.position.tall.y_pct, 40);
         }},
        {"box colour", b, [](const CaptionTemplate& t) { EXPECT_EQ(t.active->box->color, "#333333"); }},
        {"plain: highlight has no effect, font and split do", p,
         [](const CaptionTemplate& t) {
             EXPECT_EQ(t.id, "plain");
             EXPECT_FALSE(t.active);
             EXPECT_EQ(t.text.font_family, "Lora");
             EXPECT_EQ(t.text.fallback_families, std::vector<std::string>{"Montserrat"});
             // Returns from this lambda alone on a wrong count, before the list is indexed.
             ASSERT_EQ(t.layout.splitters.size(), 4U);
             EXPECT_EQ(t.layout.splitters[2], (paging::Splitter{paging::Splitter::Kind::Pause, 200}));
             EXPECT_EQ(t.layout.splitters[3].kind, paging::Splitter::Kind::MaxChars);
             EXPECT_EQ(t.layout.hold_after_ms, 0);
             EXPECT_EQ(t.layout.min_page_ms, 300);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(settings::resolve_template(c.s, lib));
    }
    // The karaoke case set this same member to "#222222" in its result, so a write into the shared
    // template would show here.
    EXPECT_EQ(lib.find("t")->text.fill, "#FFFFFF");  // the library's template is untouched
}

}  // namespace
}  // namespace kavro_text::captions
