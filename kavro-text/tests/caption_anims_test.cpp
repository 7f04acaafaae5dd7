// Caption animations: how effects fold, the stagger framework, word states and emphasis, number texts, and the
// values of entrances, exits, loops and word animations at chosen progresses.
#include <gtest/gtest.h>

#include "kavro_text/captions/anims/entrance.h"
#include "kavro_text/captions/anims/exit.h"
#include "kavro_text/captions/anims/looping.h"
#include "kavro_text/captions/anims/word.h"

#include <cmath>
#include <limits>

namespace kavro_text::captions::anims {
namespace {

// Stands in for a broken progress or index. NaN equals nothing, itself included, so its results
// are checked with isnan or range tests and not with EXPECT_EQ.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Sets the opacity alone and leaves the other fields absent. An absent field and a field at its
// neutral value compare as different, so whole-effect comparisons depend on this.
Fx op(double o) {
    Fx f;
    f.opacity = o;
    return f;
}

// Folds short lists of effects and compares the result with a hand-built one, so a field that
// should stay absent is tested as well as the values.
TEST(ComposeFx, FoldsEachFieldByItsRule) {
    // The cases hold pointers to these effects, so they are named locals that outlive the table,
    // not temporaries inside it.
    Fx x1, x2, x3, b1, b2, neg, f1, f2, big, s1, s2, col, empty_col, txt, empty_txt, hid;
    // x2 holds a present 0, which is not the same as an absent offset: the fold has to drop it.
    x1.x = 0.2, x2.x = 0, x3.x = -0.1;
    b1.blur = 0.3, b2.blur = 0.1, neg.blur = -0.2;
    f1.fill = 0.4, f2.fill = 0.7, big.fill = 2;
    s1.shadow = "A", s2.shadow = "B";
    col.color = "red", empty_col.color = "";
    txt.text = "a", empty_txt.text = "";
    // Three fields sit on one effect whose expected fold is empty, so a single one of them leaking
    // through fails the case.
    hid.hidden = true, hid.weight = 900, hid.karaoke = 0.5;
    // The opacity case passes this one object twice: 0.5 × 0.5 gives 0.25.
    const Fx half = op(0.5);
    struct Case {
        const char* name;
        std::vector<const Fx*> in;
        Fx want;
    };
    // zero_sum is left without any field on purpose: the fold of a lone zero offset has to equal
    // an empty effect.
    Fx quarter = op(0.25), sum, zero_sum, blur3, blur0, fill4, fill1, shadows, colored, emptied;
    sum.x = 0.2 - 0.1;
    blur3.blur = 0.3;
    // A present 0, the larger of 0 and -0.2. Leaving the field out here would make the comparison
    // fail.
    blur0.blur = 0;
    fill4.fill = 0.4;
    fill1.fill = 1;
    shadows.shadow = "A, B";
    colored.color = "red";
    emptied.text = "";
    const Case cases[] = {
        {"opacity multiplies", {&half, &half}, quarter},
        {"offsets add, zeros skipped", {&x1, &x2, &x3}, sum},
        {"a lone zero offset stays absent", {&x2}, zero_sum},
        {"largest blur", {&b1, &b2}, blur3},
        {"a negative blur gives a present 0", {&neg}, blur0},
        {"least fill", {&f1, &f2}, fill4},
        {"fill starts from 1", {&big}, fill1},
        {"shadows join in order", {&s1, &s2}, shadows},
        {"an empty colour replaces nothing", {&col, &empty_col}, colored},
        {"an empty text replaces", {&txt, &empty_txt}, emptied},
        {"word-only fields never carry", {&hid}, Fx{}},
        {"absent entries are skipped", {nullptr, nullptr}, Fx{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Fx got = compose(std::span<const Fx* const>(c.in));
        // A case that expects an offset compares x alone, with a tolerance, because 0.2 - 0.1 is
        // not exact in doubles. The other cases compare the whole effect, so a stray extra field
        // fails them too.
        if (c.want.x) {
            // Stops the test before the next line would dereference an empty optional.
            ASSERT_TRUE(got.x);
            EXPECT_NEAR(*got.x, *c.want.x, 1e-12);
        } else {
            EXPECT_EQ(got, c.want);
        }
    }
}

// A curve that reports its local progress as the opacity.
const easing::Curve PROGRESS = [](double p) { return op(p); };

// Asks a split animation for one unit and reads back the local progress that PROGRESS stored as
// opacity. The caller must have a frame with per_unit set; the random number matters only when the
// order is shuffled.
double local(const AnimFrame& f, double index, double count, double random = 0) {
    UnitInfo u;
    u.index = index;
    u.count = count;
    u.random = random;
    return *f.per_unit(u).opacity;
}

TEST(StaggerFramework, UnitsStartOneAfterAnother) {
    struct Case {
        const char* name;
        Params params;
        double t, index, count, want;
    };
    const Case cases[] = {
        {"first letter runs for 0.4", easing::params_of({{"unit", 2}}), 0.3, 0, 5, 0.75},
        {"first letter done when the last starts", easing::params_of({{"unit", 2}}), 0.6, 0, 5, 1},
        {"last letter starts at 0.6", easing::params_of({{"unit", 2}}), 0.6, 4, 5, 0},
        {"last letter half way", easing::params_of({{"unit", 2}}), 0.8, 4, 5, 0.5},
        {"a stagger of 1.5 acts as 0.95", easing::params_of({{"unit", 1}, {"stagger", 1.5}}), 0.975, 1, 2, 0.5},
        {"one unit ignores the stagger", easing::params_of({{"unit", 2}}), 0.3, 0, 1, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = easing::units(c.params, c.t, PROGRESS);
        // local() calls per_unit without looking, so a frame that was not split has to end the
        // test here.
        ASSERT_TRUE(f.per_unit);
        // A split page carries its effect per unit only, with no page-wide effect beside it.
        EXPECT_FALSE(f.fx);
        EXPECT_NEAR(local(f, c.index, c.count), c.want, 1e-12);
    }
    // Unit 0 keeps the page whole: one effect, no unit kind, and a progress of 1.7 clamped to 1.
    const auto whole = easing::units(easing::params_of({{"unit", 0}}), 1.7, PROGRESS);
    EXPECT_FALSE(whole.per_unit);
    EXPECT_FALSE(whole.unit);
    ASSERT_TRUE(whole.fx);
    EXPECT_EQ(whole.fx->opacity, 1);
    EXPECT_EQ(easing::units(easing::params_of({{"unit", 1}}), 0, PROGRESS).unit, UnitKind::Word);
    // A NaN progress passes the clamp unchanged.
    EXPECT_TRUE(std::isnan(*easing::units({}, NaN, PROGRESS).fx->opacity));
}

// The shuffle comes from each letter's own random number, so drawing frames separately or out of
// order cannot change which letter starts when.
TEST(StaggerFramework, ShuffledOrderIsFixedPerUnit) {
    const auto params = easing::params_of({{"unit", 2}, {"order", 1}});
    // Two frames built independently from the same input: a shuffle drawn afresh for each frame
    // would make them differ.
    const auto a = easing::units(params, 0.5, PROGRESS), b = easing::units(params, 0.5, PROGRESS);
    for (double i = 0; i < 6; ++i) {
        const double r = unit_random(i, UnitKind::Letter);
        // Exact equality is right here, since both sides run the same arithmetic on the same
        // input.
        EXPECT_EQ(local(a, i, 6, r), local(b, i, 6, r));
        // The shuffled index of floor(n × r × 997) mod n.
        const double k = std::fmod(std::floor(6 * r * 997), 6);
        // Letter 3 has r ≈ 0.774, so 6 × r × 997 ≈ 4630.1 and 4630 mod 6 gives place 4. It starts
        // at 0.6 × 4 / 5 = 0.48 and at 0.5 is 0.02 / 0.4 = 0.05 through its run. The formula does
        // not make places distinct, so two letters may start together.
        EXPECT_NEAR(local(a, i, 6, r), easing::clamp01((0.5 - 0.6 * k / 5) / 0.4), 1e-12);
    }
}

// Pins the numbers themselves, because a changed hash would reorder shuffled animations. Index 0
// gives different values for a letter and a word, so the kind is part of the hash.
TEST(UnitRandom, IsTheUnitIndexHashed) {
    EXPECT_DOUBLE_EQ(unit_random(0, UnitKind::Letter), 0.7293147370219231);
    EXPECT_DOUBLE_EQ(unit_random(3, UnitKind::Letter), 0.7740127774886787);
    EXPECT_DOUBLE_EQ(unit_random(0, UnitKind::Word), 0.4673436679877341);
    EXPECT_DOUBLE_EQ(unit_random(2, UnitKind::Word), 0.6584246554411948);
    // Even a NaN index must land in [0, 1): the shuffle multiplies this number and floors it, and
    // a NaN would spread into the unit's start.
    const double odd = unit_random(NaN, UnitKind::Letter);
    EXPECT_GE(odd, 0);
    EXPECT_LT(odd, 1);
}

// State -1 is a word still to come, 0 the word being spoken and 1 a word already said.
TEST(WordStates, MarkTheSpokenWord) {
    // The last word starts and ends at 2, to show what a word of no length does.
    const std::vector<TimedText> words{{"one", 0, 1}, {"\ntwo", 1, 2}, {"three", 2, 2}};
    struct Case {
        double t;
        std::vector<std::int8_t> states;
        double progress1;
    };
    // A word's start belongs to it and its end does not: at 1 the first word is done and the
    // second is current with progress 0. At 2 the word of no length goes straight to done without
    // being current.
    const Case cases[] = {{-0.5, {-1, -1, -1}, 0}, {1, {1, 0, -1}, 0}, {1.5, {1, 0, -1}, 0.5}, {2, {1, 1, 1}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const auto s = word_states(words, c.t);
        // The checks below index three entries, so a wrong size has to stop the test.
        ASSERT_EQ(s.size(), 3U);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(s[k].state, c.states[k]) << k;
        EXPECT_DOUBLE_EQ(s[1].progress, c.progress1);
        // Unlike the progress, which stays within 0 and 1, the time since the start is not
        // clamped: at -0.5 it is -1.5.
        EXPECT_DOUBLE_EQ(s[1].since, c.t - 1);
        EXPECT_EQ(s[1].graphemes, 3U);  // the leading line feed is not counted
        EXPECT_EQ(s[2].index, 2U);
    }
}

// The length limit lies between the six letters of "simple" and the seven of "amazing". The comma
// and the leading line feed do not count towards it, and a closing bracket after the exclamation
// mark does not hide it.
TEST(EmphasisWord, NumbersExclamationsAndLongWords) {
    const std::pair<const char*, bool> cases[] = {
        {"1999", true},      {"wow!", true}, {"(wow!)", true},   {"amazing", true}, {"simple,", false},
        {"\nsimple", false}, {"ok", false},  {"\xD9\xA3", true}, {"", false},
    };
    for (const auto& [word, want] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(is_emphasis_word(word), want);
    }
}

TEST(NumberText, WholeAndShortest) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {3, "3"},
        {2.5, "2.5"},
        {-12, "-12"},
        {1.0 / 3, "0.3333333333333333"},
        {1e21, "1000000000000000000000"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [v, want] : cases) {
        SCOPED_TRACE(want);
        EXPECT_EQ(js(v), want);
    }
}

// ---- entrances -----------------------------------------------------------------------------------------

AnimFrame play_in(std::string_view name, double t, const Params& params = {}) {
    // Looks the entrance up by name and runs it at progress t for a page of five units, the count
    // that effect_of uses for its unit.
    const auto f = entrance::in_impl(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one. The next line therefore handles a missing entrance itself.
    EXPECT_TRUE(f) << name;
    return f ? (*f)(AnimArgs{params, 0.5, 5}, t) : AnimFrame{};
}

// The effect on the whole page, or on a middle unit of a page of five.
Fx effect_of(const AnimFrame& f) {
    // A page-wide effect wins; otherwise the middle unit is asked, and a frame with neither gives
    // an empty effect.
    if (f.fx) return *f.fx;
    if (!f.per_unit) return {};
    UnitInfo u;
    u.index = 2, u.count = 5, u.word_index = 0, u.word_count = 2, u.position = 0.5;
    u.random = unit_random(2, UnitKind::Letter);
    return f.per_unit(u);
}

// An absent field counts as being at rest, so an entrance may drop a field or set it to its
// neutral value. A NaN fails, since its comparison is false.
bool near(const std::optional<double>& v, double want) { return !v || std::abs(*v - want) < 1e-9; }

// An entrance has to hand over to the resting page without a jump, so at progress 1 its geometry,
// opacity and blur are neutral, both with default parameters and split into letters. Colour and
// shadow are not part of this check.
TEST(Entrances, EveryOneEndsAtRest) {
    // Adding or removing an entrance means changing this count.
    ASSERT_EQ(entrance::names().size(), 46U);
    for (const auto name : entrance::names()) {
        SCOPED_TRACE(name);
        for (const auto& params : {Params{}, easing::params_of({{"unit", 2}})}) {
            const Fx f = effect_of(play_in(name, 1, params));
            EXPECT_TRUE(near(f.opacity, 1));
            EXPECT_TRUE(near(f.x, 0) && near(f.y, 0));
            EXPECT_TRUE(near(f.rotate, 0) && near(f.rotate_x, 0) && near(f.rotate_y, 0) && near(f.skew_x, 0));
            EXPECT_TRUE(near(f.scale_x, 1) && near(f.scale_y, 1));
            EXPECT_TRUE(near(f.blur, 0));
            // Clip, mask and replacement text must be gone altogether: a clip that happens to
            // cover the full box would still fail.
            EXPECT_FALSE(f.clip);
            EXPECT_FALSE(f.mask);
            EXPECT_FALSE(f.text);
        }
        // Every entrance gives finite values at its start and half way.
        for (const double t : {0.0, 0.5}) {
            const Fx f = effect_of(play_in(name, t));
            for (const auto* v : {&f.opacity, &f.x, &f.y, &f.scale_x, &f.scale_y, &f.rotate, &f.blur})
                EXPECT_TRUE(!*v || std::isfinite(**v)) << t;
        }
    }
}

// Checks single values on the way in. A field left empty in a case is not checked.
TEST(Entrances, ValuesAtChosenProgress) {
    struct Case {
        const char* name;
        double t;
        Params params;
        std::optional<double> opacity, y, scale;
        std::optional<std::string> clip, color, shadow, mask;
    };
    // Turn flips between 0.5 and 0.51 instead of fading. Wipe with a softness of 0.2 has its edge
    // at 50 % half way, so the mask is solid up to 40 % and clear from 60 %.
    const Case cases[] = {
        {"fade", 0.5, {}, 0.5, {}, {}, {}, {}, {}, {}},
        {"fade", 0, {}, 0, {}, {}, {}, {}, {}, {}},
        {"pop", 0.2, {}, 1, {}, {}, {}, {}, {}, {}},
        {"slide", 0.5, {}, 1, 0, {}, {}, {}, {}, {}},  // no direction: only fades in
        {"turn", 0.5, {}, 0, {}, {}, {}, {}, {}, {}},
        {"turn", 0.51, {}, 1, {}, {}, {}, {}, {}, {}},
        {"glitch", 0.2, easing::params_of({{"strength", 0}}), 1, {}, {}, {}, {}, {}, {}},
        {"type",
         0.5,
         easing::params_of({{"cursor", -1}, {"chroma", 1}}),
         1,
         {},
         {},
         {},
         "hsl(133 95% 62%)",
         "0.08em 0 0 currentColor",
         {}},
        {"open", 0, {}, {}, {}, {}, "inset(50% -0.5em 50% -0.5em)", {}, {}, {}},
        {"wipe",
         0.5,
         easing::params_of({{"soft", 0.2}}),
         {},
         {},
         {},
         {},
         {},
         {},
         "linear-gradient(to right, #000 40%, transparent 60%)"},
        {"floatDown", 0, {}, 0, -0.8, {}, {}, {}, {}, {}},
        {"zoom", 0, {}, 0, {}, 0.3, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
        const Fx f = effect_of(play_in(c.name, c.t, c.params));
        if (c.opacity) {
            // An absent opacity reads as 1 here and below an absent offset as 0 and a scale as 1,
            // so a case can expect the resting value whether or not the entrance sets the field.
            EXPECT_NEAR(f.opacity.value_or(1), *c.opacity, 1e-9);
        }
        if (c.y) {
            EXPECT_NEAR(f.y.value_or(0), *c.y, 1e-9);
        }
        if (c.scale) {
            EXPECT_NEAR(f.scale_x.value_or(1), *c.scale, 1e-9);
        }
        if (c.clip) {
            EXPECT_EQ(f.clip, c.clip);
        }
        if (c.color) {
            EXPECT_EQ(f.color, c.color);
        }
        if (c.shadow) {
            EXPECT_EQ(f.shadow, c.shadow);
        }
        if (c.mask) {
            EXPECT_EQ(f.mask, c.mask);
        }
    }
    // Half way round the clock hand points down (150 sin π + 50 is a hair above 50 in doubles).
    const auto clock = effect_of(play_in("clock", 0.5)).clip.value_or("");
    // Only the two ends of the text are compared, as the digits between them depend on how sin π
    // rounds. The hand's tip is at y = 50 - 150 cos π = 200 %.
    EXPECT_TRUE(clock.starts_with("polygon(50% 50%, 50% -50%, 150% -50%, 150% 150%, 50")) << clock;
    EXPECT_TRUE(clock.ends_with("% 200%)")) << clock;
    // Pop overshoots on its way.
    EXPECT_GT(*effect_of(play_in("pop", 0.6)).scale_x, 1);
    // Wave works on letters with its own stagger whatever the order asks; dissolve always shuffles letters.
    EXPECT_EQ(play_in("wave", 0.5, easing::params_of({{"order", 1}})).unit, UnitKind::Letter);
    EXPECT_EQ(play_in("dissolve", 0.5, easing::params_of({{"unit", 1}})).unit, UnitKind::Letter);
    // Names match exactly: another case or a trailing space finds nothing.
    EXPECT_FALSE(entrance::in_impl("Fade"));
    EXPECT_FALSE(entrance::in_impl("fade "));
}

// A letter shows replacement text until its own settling time, and that time itself already counts
// as settled.
TEST(Entrances, FaultyLettersSettleInTurn) {
    const auto faulty = *entrance::in_impl("faulty");
    auto at = [&](double t, double index, double count) {
        UnitInfo u;
        // The count goes into both the unit and the arguments, and the two have to agree for the
        // settling times to come out right.
        u.index = index, u.count = count;
        return faulty(AnimArgs{{}, 0.5, count}, t).per_unit(u);
    };
    EXPECT_EQ(at(0.25, 0, 1).opacity, 1);  // a single letter settles at 0.25
    EXPECT_TRUE(at(0.2, 0, 1).text);
    EXPECT_TRUE(at(0.94, 4, 5).text);  // the last of five settles at 0.95
    EXPECT_FALSE(at(0.95, 4, 5).text);
    EXPECT_EQ(at(0.95, 4, 5).opacity, 1);
}

// ---- exits ---------------------------------------------------------------------------------------------

Fx play_out(std::string_view name, double p, const Params& params = {}, double index = 2, double count = 5,
            double position = 0.5) {
    // Resolves an exit by name and plays it at exit progress p, where 0 is the page at rest.
    const auto e = exit::resolve_exit(name);
    EXPECT_TRUE(e) << name;
    if (!e) return {};
    // A reversed exit is an entrance played backwards, so it gets 1 - p: "rev:fade" at p = 0 runs
    // the entrance at 1 and is fully opaque.
    const auto f = e->run(AnimArgs{params, 0.5, count}, e->kind == exit::ExitFn::Kind::Reversed ? 1 - p : p);
    if (f.fx) return *f.fx;
    if (!f.per_unit) return {};
    UnitInfo u;
    u.index = index, u.count = count, u.position = position, u.random = 0.3;
    return f.per_unit(u);
}

// Checks both kinds of exit at chosen points, the sharp cuts included: bounceOut is still opaque
// at 0.95 and gone at 0.951.
TEST(Exits, ValuesAtChosenProgress) {
    ASSERT_EQ(exit::names().size(), 20U);
    // The prefix alone, or before a name no entrance has, resolves to nothing.
    EXPECT_FALSE(exit::resolve_exit("rev:"));
    EXPECT_FALSE(exit::resolve_exit("rev:nothing"));
    EXPECT_FALSE(exit::resolve_exit("Fade"));
    EXPECT_EQ(exit::resolve_exit("rev:fade")->kind, exit::ExitFn::Kind::Reversed);
    struct Case {
        const char* name;
        double p;
        std::optional<double> opacity;
        bool empty = false;
    };
    const Case cases[] = {
        {"rev:fade", 0, 1},
        {"rev:fade", 1, 0},
        {"fade", 0.5, 0.5},
        {"sunset", 0, {}, true},
        {"horizontalClose", 0, {}, true},
        {"glitch", 0.95, 0},
        {"glitch", 0.2, {}},
        {"bounceOut", 0.95, 1},
        {"bounceOut", 0.951, 0},
        {"typeErase", 0.5, 1},
        {"popDown", 1, 0},
        {"strokeFill", 0.5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.p));
        // typeErase is played on the whole page. Wrapping the literal in a std::string compares
        // the text and not two pointers.
        const Fx f =
            play_out(c.name, c.p, c.name == std::string("typeErase") ? easing::params_of({{"unit", 0}}) : Params{});
        if (c.empty) {
            // Comparing with an empty effect is stricter than checking the opacity: at p = 0 these
            // exits may not set any field, not even to its neutral value.
            EXPECT_EQ(f, Fx{});
        }
        if (c.opacity) {
            EXPECT_NEAR(f.opacity.value_or(1), *c.opacity, 1e-9);
        }
    }
    EXPECT_EQ(play_out("typeErase", 1, easing::params_of({{"unit", 0}})).opacity, 0);
    // The colour trails appear once 0.5p³ passes 0.001.
    EXPECT_FALSE(play_out("chromaTail", 0.12).shadow);
    // 0.5 × 0.13³ ≈ 0.0011 is past the limit, while 0.5 × 0.12³ ≈ 0.00086 is not.
    EXPECT_TRUE(play_out("chromaTail", 0.13).shadow);
    // The fill drains before the outline fades.
    EXPECT_NEAR(*play_out("strokeFill", 0.275).fill, 0.5, 1e-12);
    // A one-letter page glitches between 0.6 and 0.95, then is gone.
    EXPECT_EQ(play_out("faulty", 0.59, {}, 0, 1), Fx{});
    EXPECT_TRUE(play_out("faulty", 0.7, {}, 0, 1).text);
    EXPECT_EQ(play_out("faulty", 0.96, {}, 0, 1).opacity, 0);
    // Disband with dx 0 moves no letter sideways.
    EXPECT_EQ(play_out("disband", 0.9, easing::params_of({{"dx", 0}})).x, 0);
    // Without dx the same letter moves left, which shows that the 0 above comes from the
    // parameter.
    EXPECT_LT(*play_out("disband", 0.9).x, 0);
}

// ---- loops ---------------------------------------------------------------------------------------------

Fx play_loop(std::string_view name, double t, const Params& params = {}, double index = 0, double position = 0.5) {
    const auto l = looping::loop_impl(name);
    EXPECT_TRUE(l) << name;
    if (!l) return {};
    const auto f = (*l)(AnimArgs{params, 1, 5}, t);
    // Here the per-unit effect is asked first; a frame with neither kind ends as an empty effect
    // below.
    if (f.per_unit) {
        UnitInfo u;
        u.index = index, u.count = 5, u.position = position, u.random = 0.4;
        return f.per_unit(u);
    }
    return f.fx.value_or(Fx{});
}

TEST(Loops, ValuesAtChosenTimes) {
    ASSERT_EQ(looping::names().size(), 46U);
    const Params still = easing::params_of({{"intensity", 0}});
    struct Case {
        const char* name;
        double t;
        Params params;
        double index;
        const char* field;
        double want;
    };
    const Case cases[] = {
        {"wave", 0, {}, 0, "y", 0},
        {"wave", 0, {}, 2, "y", 0.18 * std::sin(-0.9)},
        {"bulletScreen", 0, {}, 0, "x", 12},
        {"scrollUp", 0, {}, 0, "y", 1.2},
        {"flip", 0, {}, 0, "rotate_y", 0},
        {"flip", 0.5, still, 0, "rotate_y", 0},
        {"jump", 0.4, {}, 0, "y", 0},
        {"jump", 0.42, {}, 0, "scale_y", 0.9},
        {"jump", 0.46, {}, 0, "scale_y", 1},
        {"flash", 0.3, {}, 0, "opacity", 0.15},
        {"flash", 0.3, still, 0, "opacity", 0.575},
        {"tremble", 0.7, {}, 0, "scale_x", 1},
        {"tremble", 0.7, {}, 0, "rotate", 0},
        {"pulse", 0.25, {}, 0, "scale_x", 1.08},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.field + " at " + std::to_string(c.t));
        const Fx f = play_loop(c.name, c.t, c.params, c.index);
        const std::string field = c.field;
        // Picks the field by its name. A name not listed falls through to opacity, so a new field
        // in the table needs its own branch here.
        const auto& v = field == "x"          ? f.x
                        : field == "y"        ? f.y
                        : field == "rotate_y" ? f.rotate_y
                        : field == "scale_y"  ? f.scale_y
                        : field == "scale_x"  ? f.scale_x
                        : field == "rotate"   ? f.rotate
                                              : f.opacity;
        ASSERT_TRUE(v);  // loops set the fields they name, constants included
        EXPECT_NEAR(*v, c.want, 1e-9);
    }
    EXPECT_FALSE(play_loop("trailingBeat", 0.6 / 1.1).shadow);  // between the beats
    EXPECT_TRUE(play_loop("trailingBeat", 0.1 / 1.1).shadow);
    EXPECT_EQ(play_loop("fontReel", 0, {}, 1).font, "'Playfair Display', var(--cap-font)");
    // The same letter has another font a sixth of a second later: the reel turns with time, and
    // the caption's own font stays behind it as the fallback.
    EXPECT_EQ(play_loop("fontReel", 1.0 / 6, {}, 1).font, "'JetBrains Mono', var(--cap-font)");
    EXPECT_FALSE(looping::loop_impl("Wave"));
}

// ---- word animations -----------------------------------------------------------------------------------

TEST(WordAnimations, StyleByWhereSpeechIs) {
    // The first colour is the one a word takes while spoken, the second the one it has otherwise.
    // The 0.02 lies below the shortest timing the animations use, and 1.3 is the peak of the pop.
    const word::WordLook look{"#FF0", "#FFF", std::nullopt, 0.02, 1.3, 1.15};
    const word::WordCtx ctx{look, 0.5, 1, 0, 0};
    // Builds a word lasting from 0 to 0.4. Progress and time since the start are given separately
    // and need not agree, so each can be tested alone.
    auto state = [](std::int8_t s, double progress, double since, std::uint64_t graphemes = 4) {
        WordState w;
        w.state = s, w.progress = progress, w.since = since, w.graphemes = graphemes, w.start = 0, w.end = 0.4;
        return w;
    };
    // Dereferences the lookup unchecked, so it takes only names that exist.
    auto run = [&](std::string_view name, const WordState& w) { return word::word_impl(name)->run(w, ctx); };
    EXPECT_TRUE(run("wordByWord", state(-1, 0, -1)).hidden);
    EXPECT_EQ(run("wordByWord", state(0, 0.5, 0.2)).color, "#FF0");
    EXPECT_EQ(run("wordByWord", state(1, 1, 1)).color, "#FFF");
    EXPECT_EQ(run("karaokeFill", state(0, 0.3, 0.1)).karaoke, 0.3);
    // The word keeps its base colour while it is spoken, as the highlight is carried by the
    // karaoke share and not by the colour.
    EXPECT_EQ(run("karaokeFill", state(0, 0.3, 0.1)).color, "#FFF");
    EXPECT_EQ(run("karaokeFill", state(1, 1, 1)).karaoke, 1);
    // The first of four letters shows as soon as the word starts, so 75 % is cut off and not 100
    // %.
    EXPECT_EQ(run("typewriter", state(0, 0, 0)).clip, "inset(-0.3em 75% -0.3em -0.3em)");
    // A word with no graphemes is not cut at all; the share must not come from a division by zero.
    EXPECT_EQ(run("typewriter", state(0, 0, 0, 0)).clip, "inset(-0.3em 0% -0.3em -0.3em)");
    EXPECT_EQ(run("typewriter", state(1, 1, 1)), Fx{});
    EXPECT_TRUE(run("typewriter", state(-1, 0, -1)).hidden);
    // A timing below 0.05 s counts as 0.05 s: the pop peaks a tenth of a second into the word.
    EXPECT_NEAR(*run("wordPop", state(0, 0.25, 0.05)).scale_x, 1.3, 1e-9);
    EXPECT_NEAR(*run("kineticSlam", state(0, 0, 0)).scale_x, 2.2, 1e-9);
    // Once the slam is over the scale is absent, not 1.
    EXPECT_EQ(run("kineticSlam", state(0, 0.5, 0.08)).scale_x, std::nullopt);  // the slam lasts at least 0.08 s
    // The glow of a spoken word fades out about 1.2 s after its end.
    EXPECT_TRUE(run("neonGlow", state(1, 1, 0.4 + 1.1)).glow);
    // The time counts from the word's start, so its length of 0.4 is added to get 1.3 s after its
    // end.
    EXPECT_FALSE(run("neonGlow", state(1, 1, 0.4 + 1.3)).glow);
    WordState loud = state(-1, 0, -1);
    // The emphasis shows even on a word still to come.
    loud.emphasis = true;
    EXPECT_EQ(run("emphasis", loud).weight, 900);
    EXPECT_TRUE(word::word_impl("highlightPill")->pill_flag);
    EXPECT_FALSE(word::word_impl("activeHighlight")->pill_flag);
    // Both names run the same function, so the pill flag is what sets them apart.
    EXPECT_EQ(word::word_impl("activeHighlight")->run, word::word_impl("highlightPill")->run);
    EXPECT_EQ(word::word_impl("chunkReveal")->mode, 3U);
    EXPECT_FALSE(word::word_impl("wordpop"));
}

// Each word is given as currently spoken, so whether it is hidden depends only on its index and
// the group being shown.
TEST(WordAnimations, GroupsShowTheirOwnWords) {
    const word::WordLook look{"#FF0", "#FFF", std::nullopt, 0.12, 1.15, 1.2};
    WordState w;
    w.state = 0;
    for (std::uint64_t index = 0; index < 7; ++index) {
        SCOPED_TRACE(index);
        w.index = index;
        const word::WordCtx chunk1{look, 1, 1, 1, 0.5};
        // The second chunk of three holds words 3, 4 and 5.
        EXPECT_EQ(word::word_impl("chunkReveal")->run(w, chunk1).hidden, index < 3 || index > 5);
        const word::WordCtx first_line{look, 0.1, 1, 0, 0};
        const Fx r = word::word_impl("rollingCaptions")->run(w, first_line);
        // The first rolling line holds four words, 0 to 3; the later ones stay hidden.
        EXPECT_EQ(r.hidden, index >= 4);
        if (!r.hidden) {
            EXPECT_EQ(r.y, 0);  // nothing to roll in from on the first line
        }
    }
}

}  // namespace
}  // namespace kavro_text::captions::anims
