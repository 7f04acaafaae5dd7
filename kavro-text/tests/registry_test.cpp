// Library items read into look presets, motion entries and template entries; category chips; search.
#include "kavro_text/registry.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <string>

namespace {

namespace reg = kavro_text::registry;

// The smallest definition that is accepted: a known kind and a look that can be read. Other cases
// build on it by adding members.
constexpr std::string_view LOOK = R"({"kind":"style","look":{"fill":{"kind":"solid","color":"#ff0000"}}})";

// Adds the members of one JSON object to another; a key present in both takes the value from
// extra. Both texts have to be objects, since as_object() throws on anything else.
boost::json::value with(std::string_view base, std::string_view extra) {
    auto v = boost::json::parse(base);
    const auto more = boost::json::parse(extra);
    for (const auto& kv : more.as_object()) v.as_object()[kv.key()] = kv.value();
    return v;
}

TEST(LookPresets, AcceptOnlyKnownKindsCategoriesAndReadableLooks) {
    struct Case {
        std::string_view name, category, definition;
        bool ok;
    };
    // Each refused case spoils one thing and leaves the others valid, so a failure points at a
    // single rule. Kind and category are compared exactly, capitals included. A look that is
    // present but of the wrong type is refused just like a missing one.
    const Case cases[] = {
        {"style", "glow", LOOK, true},
        {"effect", "basic", R"({"kind":"effect","look":5})", false},  // the probe item cannot read a look of 5
        {"capital kind", "glow", R"({"kind":"Style","look":{}})", false},
        {"no kind", "glow", R"({"look":{}})", false},
        {"capital category", "Glow", LOOK, false},
        {"unknown category", "neon", LOOK, false},
        {"no look", "glow", R"({"kind":"style"})", false},
        {"not an object", "glow", "[]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reg::look_preset_of("fx-a", "A", c.category, boost::json::parse(c.definition)).has_value(), c.ok);
    }
}

TEST(LookPresets, FieldsTakeTheirCutsAndDefaults) {
    const auto plain = reg::look_preset_of("fx-a", "Neon sign", "glow", boost::json::parse(LOOK));
    ASSERT_TRUE(plain);
    // With no family in the definition, the preset's name takes its place.
    EXPECT_EQ(plain->family, "Neon sign");
    EXPECT_FALSE(plain->trending);
    EXPECT_FALSE(plain->typography);
    EXPECT_FALSE(plain->sample);
    EXPECT_FALSE(plain->preview);
    EXPECT_EQ(plain->look, boost::json::parse(R"({"fill":{"kind":"solid","color":"#ff0000"}})"));

    const std::string family(70, 'f');
    // The sample is cut to 40 UTF-16 units. The 39 letters leave room for one unit, but the emoji
    // needs two, so its first half is all that fits and becomes U+FFFD. The tail is lost.
    const std::string sample = std::string(39, 's') + "\U0001F600" + "tail";  // the emoji straddles unit 40
    const auto p = reg::look_preset_of(
        "fx-b", "B", "basic",
        with(LOOK, R"({"typography":{"fontSize":20,"fontWeight":800,"italic":true},"family":")" + family +
                       R"(","trending":"true","preview":"Dark","tags":["a",1,"b"],"sample":")" + sample + R"("})"));
    ASSERT_TRUE(p);
    // The font size is left out, and the two members kept come in a fixed order, not in the order
    // of the input.
    EXPECT_EQ(boost::json::serialize(*p->typography), R"({"italic":true,"fontWeight":800})");
    EXPECT_EQ(p->family, std::string(60, 'f'));
    // The string "true" is not the boolean and does not count as trending. In the same way "Dark"
    // with a capital is no known preview, and the number among the tags is skipped while its
    // neighbours stay.
    EXPECT_FALSE(p->trending);
    EXPECT_FALSE(p->preview);
    EXPECT_EQ(p->tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*p->sample, std::string(39, 's') + "\uFFFD");
    const auto q = reg::look_preset_of("fx-c", "C", "basic", with(LOOK, R"({"trending":true,"preview":"checker"})"));
    EXPECT_TRUE(q->trending);
    EXPECT_EQ(q->preview, "checker");
}

TEST(Registry, CutAndWords) {
    // Lengths are in UTF-16 units, so é counts as one although it takes two bytes in UTF-8. The
    // emoji needs two: after "a" a cut at 2 splits it and a cut at 3 keeps it whole.
    EXPECT_EQ(reg::cut("héllo", 3), "hél");
    EXPECT_EQ(reg::cut("ab", 5), "ab");
    EXPECT_EQ(reg::cut("a\U0001F600", 2), "a\uFFFD");
    EXPECT_EQ(reg::cut("a\U0001F600", 3), "a\U0001F600");
    boost::json::array many;
    for (int i = 0; i < 25; ++i) many.emplace_back(std::to_string(i));
    const boost::json::value v(many);
    const auto w = reg::words(&v);
    // Of the 25 words the first 20 are kept, so the last one is "19". A null pointer, as for a
    // member that is not there, gives an empty list.
    ASSERT_EQ(w.size(), 20u);
    EXPECT_EQ(w.back(), "19");
    EXPECT_TRUE(reg::words(nullptr).empty());
}

TEST(MotionEntries, NeedAMatchingIdPhaseAndTiming) {
    const std::string in = R"({"motion":{"id":"in-pop","phase":"in","name":"Pop","duration":0.5,"keyframes":[{}]}})";
    const std::string loop = R"({"motion":{"id":"loop-wave","phase":"loop","name":"Wave","period":1,"props":{}}})";
    struct Case {
        std::string_view name, id;
        std::string definition;
        bool ok;
    };
    // The item id must be "anim:text:" followed by the motion's own id, and the phase must agree
    // with the start of that id. An id such as "sway" has no phase of its own, so it agrees with
    // an empty phase and not with "in". Entrances need a positive duration and at least one
    // keyframe; loops need a positive period and props.
    const Case cases[] = {
        {"in", "anim:text:in-pop", in, true},
        {"loop", "anim:text:loop-wave", loop, true},
        {"item id without the prefix", "in-pop", in, false},
        {"item id of another motion", "anim:text:in-pip", in, false},
        {"phase against the id", "anim:text:in-pop",
         R"({"motion":{"id":"in-pop","phase":"out","name":"P","duration":0.5,"keyframes":[{}]}})", false},
        {"zero duration", "anim:text:in-pop",
         R"({"motion":{"id":"in-pop","phase":"in","name":"P","duration":0,"keyframes":[{}]}})", false},
        {"no keyframes", "anim:text:in-pop",
         R"({"motion":{"id":"in-pop","phase":"in","name":"P","duration":0.5,"keyframes":[]}})", false},
        {"loop without props", "anim:text:loop-x", R"({"motion":{"id":"loop-x","phase":"loop","name":"X","period":2}})",
         false},
        {"loop of zero period", "anim:text:loop-x",
         R"({"motion":{"id":"loop-x","phase":"loop","name":"X","period":0,"props":{}}})", false},
        {"no prefix, empty phase", "anim:text:sway",
         R"({"motion":{"id":"sway","phase":"","name":"S","duration":1,"keyframes":[1]}})", true},
        {"no prefix, phase in", "anim:text:sway",
         R"({"motion":{"id":"sway","phase":"in","name":"S","duration":1,"keyframes":[1]}})", false},
        {"no name", "anim:text:in-pop", R"({"motion":{"id":"in-pop","phase":"in","duration":1,"keyframes":[1]}})",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reg::motion_entry_of(c.id, boost::json::parse(c.definition)).has_value(), c.ok);
    }
    const auto e = reg::motion_entry_of("anim:text:in-pop", boost::json::parse(in));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->id, "in-pop");
    EXPECT_EQ(e->phase, "in");
    // The definition gives neither category nor target, so these two are defaults. The motion
    // itself is kept exactly as it was written.
    EXPECT_EQ(e->category, "basic");
    EXPECT_EQ(e->target, "object");
    EXPECT_EQ(e->motion, boost::json::parse(in).at("motion"));
}

TEST(TemplateEntries, NeedAKnownCategoryAndAScene) {
    // Wraps the given members in a template whose id is fixed to tp-1, so a test can make the ids
    // disagree by passing another item id.
    const auto tpl = [](std::string_view inner) {
        return boost::json::parse(std::string(R"({"template":{"id":"tp-1",)") + std::string(inner) + "}}");
    };
    // A scene has to be present but may be null; two lines further on the missing one is refused.
    EXPECT_TRUE(reg::template_entry_of("tp-1", "Item", tpl(R"("category":"lower-third","scene":null)")));
    EXPECT_FALSE(reg::template_entry_of("tp-1", "Item", tpl(R"("category":"lowerthird","scene":{})")));
    EXPECT_FALSE(reg::template_entry_of("tp-1", "Item", tpl(R"("category":"title")")));
    // The item's id and the id inside the template must be the same.
    EXPECT_FALSE(reg::template_entry_of("tp-2", "Item", tpl(R"("category":"title","scene":{})")));
    // Without a name of its own the template takes the item's, and that one is not shortened: all
    // 100 letters stay. A name written in the template is cut to 80, as the next case shows.
    const auto named = reg::template_entry_of("tp-1", std::string(100, 'i'), tpl(R"("category":"title","scene":{})"));
    EXPECT_EQ(named->name, std::string(100, 'i'));
    const auto own =
        reg::template_entry_of("tp-1", "Item",
                               tpl(R"("category":"title","scene":{"duration":3},"preview":"light","name":")" +
                                   std::string(100, 'n') + R"(")"));
    EXPECT_EQ(own->name, std::string(80, 'n'));
    EXPECT_EQ(own->preview, "light");
    EXPECT_EQ(own->scene, boost::json::parse(R"({"duration":3})"));
}

// Four looks in three categories, two of them trending. The ids are single letters so that a
// search result can be compared as one short string, and the accented name serves the search
// without accents.
std::vector<reg::LookPreset> looks() {
    std::vector<reg::LookPreset> out;
    const auto add = [&](std::string id, std::string name, std::string category, bool trending) {
        reg::LookPreset p;
        p.id = id;
        p.name = name;
        p.family = name;
        p.category = std::move(category);
        p.trending = trending;
        out.push_back(std::move(p));
    };
    add("a", "Sunny Café", "glow", false);
    add("b", "Chrome", "metal", true);
    add("c", "Ink", "comic", false);
    add("d", "Blaze", "glow", true);
    return out;
}

TEST(RegistryCategories, CountInTableOrder) {
    using C = reg::Category;
    // The "all" chip is there even with nothing to count, while any other chip needs at least one
    // item.
    EXPECT_EQ(reg::look_categories({}), (std::vector<C>{{"all", "All", 0}}));
    // The chips follow the table, not the list, where comic comes before the second glow. Trending
    // is a flag beside the category, so those two looks are counted again: 2 + 1 + 1 already make
    // the 4 under "all".
    EXPECT_EQ(reg::look_categories(looks()), (std::vector<C>{{"all", "All", 4},
                                                             {"trending", "Trending", 2},
                                                             {"glow", "Glow & Neon", 2},
                                                             {"metal", "3D & Metal", 1},
                                                             {"comic", "Comic", 1}}));
    // motions[1] is left untouched and counts under "basic", the category a new entry starts with.
    std::vector<reg::MotionEntry> motions(3);
    motions[0].category = "fade";
    motions[2].category = "sparkle";  // unknown: only under "all"
    EXPECT_EQ(reg::motion_categories(motions),
              (std::vector<C>{{"all", "All", 3}, {"basic", "Basic", 1}, {"fade", "Fade", 1}}));
    std::vector<reg::TemplateEntry> templates(2);
    templates[0].category = "ending";
    templates[1].category = "title";
    EXPECT_EQ(reg::template_categories(templates),
              (std::vector<C>{{"all", "All", 2}, {"title", "Titles", 1}, {"ending", "Endings", 1}}));
}

// The library's items not on this computer count under "all" and their known categories; a category only they have
// is added after the others, one the table does not know is not.
TEST(RegistryCategories, WaitingItemsCountUnderAllAndTheirKnownCategories) {
    using C = reg::Category;
    using Waiting = std::vector<std::string_view>;
    // Four looks and five waiting items make 9. Glow goes from 2 to 3 and comic from 1 to 2, retro
    // is new with 2, and sparkle shows up in the total alone. Trending stays at 2 because a
    // waiting item is known by its category and nothing else.
    EXPECT_EQ(reg::look_categories(looks(), Waiting{"comic", "sparkle", "retro", "glow", "retro"}),
              (std::vector<C>{{"all", "All", 9},
                              {"trending", "Trending", 2},
                              {"glow", "Glow & Neon", 3},
                              {"metal", "3D & Metal", 1},
                              {"comic", "Comic", 2},
                              {"retro", "Retro", 2}}));
    // An empty category is unknown too, so it raises the total without getting a chip.
    EXPECT_EQ(reg::template_categories({}, Waiting{"promo", ""}),
              (std::vector<C>{{"all", "All", 2}, {"promo", "Promo", 1}}));
    std::vector<reg::MotionEntry> motions(1);
    motions[0].category = "slide";
    // Slide already has an item here and so comes first, with 1 + 1 = 2. Fade has just a waiting
    // one and is added behind it.
    EXPECT_EQ(reg::motion_categories(motions, Waiting{"fade", "slide"}),
              (std::vector<C>{{"all", "All", 3}, {"slide", "Slide", 2}, {"fade", "Fade", 1}}));
    EXPECT_EQ(reg::template_categories({}, {}), (std::vector<C>{{"all", "All", 0}})) << "nothing waiting";
}

TEST(RegistrySearch, MatchesNormalisedWordsAnywhere) {
    struct Case {
        std::string_view query;
        std::vector<std::string> fields;
        bool match;
    };
    // The query is split at white space, the no-break space included, and each word may be found
    // in a different field. So "gl ne" matches glow and neon, while "glowneon" is one word that
    // neither contains, and fields are not run together. Case and accents are ignored, but ß does
    // not become ss. A query of spaces alone matches even when there are no fields.
    const Case cases[] = {
        {"   ", {}, true},
        {"neon", {"Blaze", "Glow & Neon"}, true},
        {"café", {"Cafe"}, true},
        {"CAFE", {"café"}, true},
        {"\u00FCber N\u00CFCE", {"UBER NICE"}, true},
        {"gl ne", {"glow", "neon"}, true},
        {"w n", {"glow", "neon"}, true},
        {"w\u00A0n", {"glow", "neon"}, true},
        {"glowneon", {"glow", "neon"}, false},
        {"ow ne", {"glow", "", "neon"}, true},
        {"straße", {"STRASSE"}, false},
        {"ﬁre", {"FIRE"}, true},  // the ligature decomposes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(reg::matches_query(c.query, c.fields), c.match);
    }
}

TEST(RegistrySearch, FiltersByCategoryThenQuery) {
    // The results are pointers to the presets, so the list is kept in a variable that outlives
    // them.
    const auto all = looks();
    // The ids are joined in the order found, so the comparisons below check the order as well as
    // the choice.
    const auto ids = [](const auto& found) {
        std::string s;
        for (const auto* p : found) s += p->id;
        return s;
    };
    EXPECT_EQ(ids(reg::filter_looks(all, "trending", "")), "bd");
    // Here "trending" is the query and not the category, and it finds the looks that carry the
    // flag.
    EXPECT_EQ(ids(reg::filter_looks(all, "all", "trending")), "bd");
    EXPECT_EQ(ids(reg::filter_looks(all, "glow", "")), "ad");
    // Neither look has "neon" in its name; both are found through the label of their category,
    // "Glow & Neon". The query "3d" below works the same way through "3D & Metal".
    EXPECT_EQ(ids(reg::filter_looks(all, "all", "neon")), "ad");
    EXPECT_EQ(ids(reg::filter_looks(all, "all", "cafe")), "a");
    EXPECT_EQ(ids(reg::filter_looks(all, "metal", "3d")), "b");

    std::vector<reg::MotionEntry> motions(2);
    motions[0].id = "x";
    motions[0].target = "char";
    motions[1].id = "y";
    motions[1].category = "sparkle";
    // A motion whose target is "char" is found by the word "letter", so the search uses a readable
    // word for the target and not just the stored value.
    EXPECT_EQ(ids(reg::filter_motions(motions, "all", "letter")), "x");
    // The category is not in the table and has no label there, yet the motion can still be found
    // by the category's own text.
    EXPECT_EQ(ids(reg::filter_motions(motions, "all", "sparkle")), "y");
    EXPECT_EQ(ids(reg::filter_motions(motions, "basic", "")), "x");

    std::vector<reg::TemplateEntry> templates(1);
    templates[0].id = "t";
    templates[0].category = "lower-third";
    EXPECT_EQ(ids(reg::filter_templates(templates, "all", "lower thirds")), "t");
    EXPECT_EQ(ids(reg::filter_templates(templates, "all", "lower-third")), "") << "the id itself is not searched";
}

}  // namespace
