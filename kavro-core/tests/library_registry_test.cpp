/*
 * Checks how stored looks, motions, keyframes, oscillators, templates, scenes and title cards are
 * split into parts, and that a mistyped member does not spoil the others. The tests are mostly
 * tables: each case pairs a JSON text with a compact line, and the loop parses the text, reads its
 * parts and renders them into the same layout through registry_text and registry_given. The order
 * of the pieces in a rendering and in its expected strings must therefore change together. How a
 * motion plays is compared as a Played value instead, which starts from the defaults, so a case
 * states only what differs from them.
 */
#include "kavro_core/library/registry.h"
#include "kavro_core/library/title_cards.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

using namespace kavro_core;
using namespace kavro_core::library::registry;

namespace {

// Texts bare, "-" for none; pointers as "+" (given) or "-".
std::string registry_text(const std::optional<std::string_view>& s) { return s ? std::string(*s) : "-"; }
// Tells only whether the pointer is set. A + therefore does not vouch for the type of a member
// that is given as stored, such as tags holding the text "a".
std::string registry_given(const void* p) { return p != nullptr ? "+" : "-"; }

}  // namespace

TEST(LibraryRegistry, LookDefinitionsShowEachMemberOfItsType) {
    struct Case {
        const char* definition;
        const char* shown;  // kind family description sample preview | tags trending typography look
    };
    const Case cases[] = {
        {R"({"kind":"style","family":"Neon","description":"d","sample":"Aa","preview":"dark","tags":["a"],)"
         R"("trending":true,"typography":{},"look":{},"other":1})",
         "style Neon d Aa dark|+ 1 + +"},
        // Mistyped texts, flags and typography read as absent; the look and tags are given as stored.
        {R"({"kind":1,"family":[],"description":{},"sample":null,"preview":2,"tags":"a","trending":"yes",)"
         R"("typography":[],"look":"neon"})",
         "- - - - -|+ 0 - +"},
        {R"({})", "- - - - -|- 0 - -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        // The object needs a name of its own: the parts hold pointers into it and are read in the
        // statements that follow, so it has to outlive them.
        const json::Object d = kavro_test::object(c.definition);
        const auto p = look_parts_of(d);
        EXPECT_EQ(registry_text(p.kind) + " " + registry_text(p.family) + " " + registry_text(p.description) + " " +
                      registry_text(p.sample) + " " + registry_text(p.preview) + "|" + registry_given(p.tags) + " " +
                      (p.trending ? "1" : "0") + " " + registry_given(p.typography) + " " + registry_given(p.look),
                  c.shown);
    }
}

TEST(LibraryRegistry, MotionDefinitionsShowEachMemberOfItsType) {
    struct Case {
        const char* definition;
        const char* shown;  // motion | id phase name category target description | period duration props keyframes
                            // tags
    };
    // The period and duration are given as stored, so a period of "x" still shows +. The props
    // must be an object and the keyframes a list; swapped, as in the second case, both show -. A
    // motion that is a text reads just like a missing one, with no parts at all.
    const Case cases[] = {
        {R"({"motion":{"id":"in-rise","phase":"in","name":"Rise","category":"c","target":"line","description":"d",)"
         R"("period":"x","duration":0.5,"props":{},"keyframes":[],"tags":[]}})",
         "+|in-rise in Rise c line d|+ + + + +"},
        {R"({"motion":{"id":1,"phase":null,"name":[],"props":[],"keyframes":{}}})", "+|- - - - - -|- - - - -"},
        {R"({"motion":"in-rise"})", "-|- - - - - -|- - - - -"},
        {R"({})", "-|- - - - - -|- - - - -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        const json::Object d = kavro_test::object(c.definition);
        const auto m = motion_parts_of(d);
        EXPECT_EQ(registry_given(m.motion) + "|" + registry_text(m.id) + " " + registry_text(m.phase) + " " +
                      registry_text(m.name) + " " + registry_text(m.category) + " " + registry_text(m.target) + " " +
                      registry_text(m.description) + "|" + registry_given(m.period) + " " + registry_given(m.duration) +
                      " " + registry_given(m.props) + " " + registry_given(m.keyframes) + " " + registry_given(m.tags),
                  c.shown);
    }
}

namespace {

// How a motion plays, as one comparable value: the typed members, and which members are given as stored.
struct Played {
    // A Played made without arguments is what an empty motion must read as. The first two defaults
    // are the library's own constants, so the expectations follow when those change. A period has
    // no default and stays absent.
    std::string_view moves = WHOLE_TARGET;
    double duration = PLAYED_DURATION;
    std::optional<double> period;
    std::optional<std::vector<std::string_view>> targets;
    std::optional<MotionStagger> staggered;
    std::optional<std::string_view> reveal, origin, order;
    bool mask = false, cursor = false;
    // One sign for each member in the order named here, so "-+---" means that only the stagger is
    // stored. played_of has to join its signs in this same order.
    std::string given = "-----";  // id as stored, stagger, easing, base, props
    // Compares every field, and the doubles exactly. A new field joins the comparison by itself
    // but has to be filled in played_of and printed below by hand.
    bool operator==(const Played&) const = default;
};

// GoogleTest prints both values through this operator when a comparison fails. It must stay in the
// namespace of Played, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Played& p) {
    os << p.moves << " " << p.duration << " " << (p.period ? std::to_string(*p.period) : "-") << " [";
    // Absent targets print as [none] and an empty list as [], because the two are different
    // results and a failure message has to tell them apart.
    if (p.targets) {
        for (const auto t : *p.targets) os << t << ",";
    } else {
        os << "none";
    }
    os << "] ";
    if (p.staggered) os << registry_text(p.staggered->order) << "/" << p.staggered->amount;
    return os << " " << registry_text(p.reveal) << " " << registry_text(p.origin) << " " << registry_text(p.order)
              << " " << p.mask << p.cursor << " " << p.given;
}

Played played_of(const MotionParts& m) {
    // The values are matched to the fields of Played by position. The reveal, origin and order
    // share one type, as do mask and cursor, so swapping two of them would still compile.
    return {m.moves,
            m.played_duration,
            m.played_period,
            m.targets,
            m.staggered,
            m.reveal,
            m.origin,
            m.order,
            m.mask,
            m.cursor,
            registry_given(m.id_as_stored) + registry_given(m.stagger) + registry_given(m.easing) +
                registry_given(m.base) + registry_given(m.props)};
}

// Applies the change to a fresh Played, so every field the callback leaves alone keeps its
// default.
Played played_with(auto&& change) {
    Played p;
    change(p);
    return p;
}

}  // namespace

TEST(LibraryRegistry, AMotionReadsHowItPlaysAndKeepsDefaultsForMissingOrMistypedKeys) {
    struct Case {
        const char* name;
        const char* motion;
        Played expected;
    };
    // In the case of wrong types, the id 7, the stagger object and the easing 5 are given as
    // stored, while a base that is a list and props that are a text are not, hence "+++--". The
    // same stagger has no parts, since its amount is a text.
    const Case cases[] = {
        {"empty: the defaults", "{}", Played{}},
        {"not an object", R"([1])", Played{}},
        {"each member",
         R"({"id":"in-pop","target":"word","duration":1.2,"period":2,"targets":["word","char"],)"
         R"("stagger":{"order":"random","amount":0.4,"x":1},"easing":"ease-in","reveal":"up","origin":"top",)"
         R"("order":"rtl","mask":true,"cursor":true,"base":{},"props":{}})",
         played_with([](Played& p) {
             p.moves = "word";
             p.duration = 1.2;
             p.period = 2;
             p.targets = std::vector<std::string_view>{"word", "char"};
             // The unknown member x of the stagger is ignored.
             p.staggered = MotionStagger{"random", 0.4};
             p.reveal = "up";
             p.origin = "top";
             p.order = "rtl";
             p.mask = p.cursor = true;
             p.given = "+++++";
         })},
        {"whole numbers and numbers out of range as written", R"({"duration":3,"period":-1,"stagger":{"amount":2}})",
         played_with([](Played& p) {
             p.duration = 3;
             // Values are not clamped: a negative period comes through as -1, and it is up to the
             // user of the parts to deal with it.
             p.period = -1;
             // The amount is required and the order is not: an amount of 2 alone gives parts
             // without an order, while an order alone, in the last case, gives none.
             p.staggered = MotionStagger{std::nullopt, 2};
             p.given = "-+---";
         })},
        {"wrong types keep the defaults; stored members stay given",
         R"({"id":7,"target":["word"],"duration":"1","period":null,"targets":"word","stagger":{"order":3,)"
         R"("amount":"half"},"easing":5,"reveal":1,"origin":false,"order":{},"mask":1,"cursor":"yes","base":[],)"
         R"("props":"x"})",
         played_with([](Played& p) { p.given = "+++--"; })},
        {"targets keep only their strings", R"({"targets":["word",3,"char"]})", played_with([](Played& p) {
             // The 3 is dropped and the order of the rest kept, instead of the whole list being
             // refused. A bare text, as in the case before, gives no list at all.
             p.targets = std::vector<std::string_view>{"word", "char"};
         })},
        {"an empty list of targets is a list", R"({"targets":[]})",
         played_with([](Played& p) { p.targets = std::vector<std::string_view>{}; })},
        {"a stagger that is not an object is stored but has no parts", R"({"stagger":[1,2]})",
         played_with([](Played& p) { p.given = "-+---"; })},
        {"a stagger without a number amount has no parts", R"({"stagger":{"order":"random"}})",
         played_with([](Played& p) { p.given = "-+---"; })},
    };
    for (const Case& c : cases) {
        // The parsed value is a temporary that lives until the comparison is over. Played holds
        // string views, so its result must not be kept beyond this statement.
        EXPECT_EQ(played_of(motion_of(kavro_test::parsed(c.motion))), c.expected) << c.name;
    }
}

TEST(LibraryRegistry, KeyframesOscillatorsAndRangesShowTheirMembers) {
    struct Case {
        const char* value;
        const char* keyframe;    // pose at ease
        const char* oscillator;  // amp wave cycles phase unitPhase randomPhase
        std::optional<RandomRange> range;
    };
    // A range takes the first two entries of a rand list, so [-1,2,9] gives -1 to 2. Both must be
    // numbers, and an object with the keys 0 and 1 does not pass for a list. The randomPhase has
    // to be true itself; the number 1 leaves it off. An amp is given as stored, whether a number
    // or an object.
    const Case cases[] = {
        {R"({"pose":{"x":1},"at":0.5,"ease":"linear"})", "+ 0.5 +", "- - - - - 0", std::nullopt},
        {R"({"pose":[1],"at":"0.5","amp":2,"wave":"saw","cycles":3,"phase":0.25,"unitPhase":1,"randomPhase":true})",
         "- - -", "+ saw 3 0.25 1 1", std::nullopt},
        {R"({"amp":{"rand":[1]},"wave":4,"cycles":"3","randomPhase":1,"rand":[-1,2,9]})", "- - -", "+ - - - - 0",
         RandomRange{-1, 2}},
        {R"({"rand":[1,"2"]})", "- - -", "- - - - - 0", std::nullopt},
        {R"({"rand":{"0":1,"1":2}})", "- - -", "- - - - - 0", std::nullopt},
        {R"([0.5])", "- - -", "- - - - - 0", std::nullopt},
    };
    // Prints the shortest form, 0.5 or 3, which is how the table writes its numbers;
    // std::to_string would give 0.500000.
    const auto number = [](const std::optional<double>& x) { return x ? fmt::format("{}", *x) : "-"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // One value goes through all three readers, which shows that each takes only its own
        // members and ignores the rest.
        const json::Value v = kavro_test::parsed(c.value);
        const KeyframeParts k = keyframe_of(v);
        EXPECT_EQ(registry_given(k.pose) + " " + number(k.at) + " " + registry_given(k.ease), c.keyframe);
        const OscillatorParts o = oscillator_of(v);
        EXPECT_EQ(registry_given(o.amp) + " " + registry_text(o.wave) + " " + number(o.cycles) + " " + number(o.phase) +
                      " " + number(o.unit_phase) + " " + (o.random_phase ? "1" : "0"),
                  c.oscillator);
        EXPECT_EQ(random_range_of(v), c.range);
    }
}

TEST(LibraryRegistry, TemplateDefinitionsShowEachMemberOfItsType) {
    struct Case {
        const char* definition;
        const char* shown;  // template | id category name description preview | scene tags
    };
    // A scene is given as stored, so even the text "s" shows +. A template that is a list counts
    // as none, and nothing is read from it.
    const Case cases[] = {
        {R"({"template":{"id":"t1","category":"intro","name":"N","description":"d","preview":"light","scene":{},)"
         R"("tags":[]}})",
         "+|t1 intro N d light|+ +"},
        {R"({"template":{"id":["t1"],"category":3,"name":null,"scene":"s"}})", "+|- - - - -|+ -"},
        {R"({"template":[]})", "-|- - - - -|- -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        const json::Object d = kavro_test::object(c.definition);
        const auto p = template_parts_of(d);
        EXPECT_EQ(registry_given(p.template_object) + "|" + registry_text(p.id) + " " + registry_text(p.category) +
                      " " + registry_text(p.name) + " " + registry_text(p.description) + " " +
                      registry_text(p.preview) + "|" + registry_given(p.scene) + " " + registry_given(p.tags),
                  c.shown);
    }
}

TEST(LibraryRegistry, AMotionAndASceneShowTheirClocks) {
    struct Case {
        const char* stored;
        const char* motion;  // motion | phase | duration period
        const char* scene;   // duration elements
    };
    // Both durations are given as stored, so the text "0.5" still shows +, while elements that are
    // an object show - because a list is needed. A list around the object hides its members from
    // both readers.
    const Case cases[] = {
        {R"({"phase":"in","duration":0.5,"period":2,"elements":[{}]})", "+|in|+ +", "+ +"},
        {R"({"phase":1,"duration":"0.5","elements":{}})", "+|-|+ -", "+ -"},
        {R"([{"duration":1}])", "-|-|- -", "- -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const json::Value v = kavro_test::parsed(c.stored);
        const auto m = motion_of(v);
        EXPECT_EQ(registry_given(m.motion) + "|" + registry_text(m.phase) + "|" + registry_given(m.duration) + " " +
                      registry_given(m.period),
                  c.motion);
        const auto s = scene_of(v);
        EXPECT_EQ(registry_given(s.duration) + " " + registry_given(s.elements), c.scene);
    }
}

TEST(LibraryTitleCards, ElementsAndPlacementsShowTheirMembers) {
    namespace cards = kavro_core::library::title_cards;
    // std::to_string writes six decimals, hence 1.000000 for a start of 1 in the table.
    auto n = [](const std::optional<double>& x) { return x ? std::to_string(*x) : std::string("-"); };
    struct Case {
        const char* element;
        const char* shown;  // type id lookId placement start end width height text | x y scale rotation boxWidth
    };
    const Case cases[] = {
        {R"({"type":"shape","id":"s1","lookId":"fx","start":1,"end":2.5,"width":0.2,"height":0.1,)"
         R"("placement":{"x":0.5,"y":0.25,"scale":2,"rotation":-90,"boxWidth":0.9,"z":1},"text":"Hi"})",
         "shape s1 fx + 1.000000 2.500000 0.200000 0.100000 Hi|0.500000 0.250000 2.000000 -90.000000 0.900000"},
        // Mistyped members read as absent; a placement of another type is given as stored and has no members.
        {R"({"type":1,"id":[],"lookId":null,"start":"1","end":true,"width":{},"placement":"centre","text":5})",
         "- - - + - - - - -|- - - - -"},
        {R"("text")", "- - - - - - - - -|- - - - -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const json::Value v = kavro_test::parsed(c.element);
        const auto e = cards::element_of(v);
        // The element "text" has no placement, so the pointer is null and must not be
        // dereferenced. Empty parts then render as the five dashes the table expects.
        const auto p = e.placement != nullptr ? cards::placement_of(*e.placement) : cards::PlacementParts{};
        EXPECT_EQ(registry_text(e.type) + " " + registry_text(e.id) + " " + registry_text(e.look_id) + " " +
                      registry_given(e.placement) + " " + n(e.start) + " " + n(e.end) + " " + n(e.width) + " " +
                      n(e.height) + " " + registry_text(e.text) + "|" + n(p.x) + " " + n(p.y) + " " + n(p.scale) + " " +
                      n(p.rotation) + " " + n(p.box_width),
                  c.shown);
    }
    for (const char* slot : {R"({"id":"in-rise"})", R"({"id":3})", R"("in-rise")", "{}"}) {
        SCOPED_TRACE(slot);
        // Of the four slots only the first names a motion: the id has to be a text inside an
        // object, so neither the number 3 nor a bare "in-rise" will do.
        EXPECT_EQ(cards::names_motion(kavro_test::parsed(slot)), std::string_view(slot) == R"({"id":"in-rise"})");
    }
}
