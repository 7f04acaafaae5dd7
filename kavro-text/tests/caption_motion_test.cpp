// A caption track's motion: animation definitions of the library, the merge of the template's ids with the
// track's choice, the page's phases at chosen times, golden pictures of a moving page, every animation drawn at
// its start, middle and end, and bad input drawn without a crash.
#include <gtest/gtest.h>

#include "golden.h"
#include "support/dejavu_book.h"

#include "kavro_text/captions/anims/entrance.h"
#include "kavro_text/captions/anims/exit.h"
#include "kavro_text/captions/anims/looping.h"
#include "kavro_text/captions/anims/word.h"
#include "kavro_text/captions/draw.h"
#include "kavro_text/captions/motion.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/captions/track.h"

#include <fmt/format.h>
#include <boost/json/parse.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kavro_text::captions::motion_test {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Makes a definition the library would offer. The slot comes from the id's prefix, so the id has
// to begin with a known one such as "in-" or "loop-".
anims::AnimDef def(std::string id, std::string impl, double duration = 0.5, anims::Params params = {}) {
    anims::AnimDef d;
    // Has to come before the id is moved into the definition on the next line, since it reads the
    // parameter. The name is set later from `d.id` for the same reason.
    d.type = std::string(anims::caption_anim_slot_of(id)->slot);
    d.id = std::move(id);
    d.impl = std::move(impl);
    d.duration = duration;
    d.params = std::move(params);
    d.name = d.id;
    // A status that `offered()` accepts; the definition test shows that "draft" is turned down.
    d.status = "implemented";
    return d;
}

// A later definition with the same id replaces the earlier one.
anims::AnimDefs defs_of(std::initializer_list<anims::AnimDef> list) {
    anims::AnimDefs out;
    for (const auto& d : list) out.insert_or_assign(d.id, d);
    return out;
}

// A lab template: the plain one with animated-style information naming default animations.
types::CaptionTemplate lab_look(const char* defaults) {
    auto t = *templates::plain_template();
    types::LabInfo lab;
    lab.palette.active = "#FFD400";
    lab.palette.inactive = "#FFFFFF";
    lab.palette.highlight_background = "#FF3B5C";
    const auto ids = boost::json::parse(defaults).as_object();
    // Pairs each slot key with the address of its default inside the local `lab`, so one loop can
    // fill four fields. The addresses are good only for this local object, and the values must be
    // written before `lab` is copied into the template. A key that is not given leaves its default
    // unset.
    for (const auto& [key, id] : {std::pair{"in", &lab.defaults.in}, std::pair{"out", &lab.defaults.out},
                                  std::pair{"loop", &lab.defaults.loop}, std::pair{"word", &lab.defaults.word}})
        if (const auto* v = ids.if_contains(key)) *id = std::string(v->as_string());
    t.lab = lab;
    return t;
}

TEST(AnimDefOf, AcceptsOnlyConsistentDefinitions) {
    struct Case {
        const char* what;
        const char* item_id;
        const char* json;
        bool accepted;
    };
    // The first row is valid and each other row departs from it in one respect that makes it fail,
    // so a wrongly accepted row points at the check that let it through. The last row holds an id
    // but lacks the "definition" object around it.
    const Case cases[] = {
        {"a plain entrance", "anim:caption:in-pop",
         R"({"definition":{"id":"in-pop","type":"in","impl":"pop","name":"Pop","duration":0.6,"params":{}}})", true},
        {"type of another slot", "anim:caption:in-pop",
         R"({"definition":{"id":"in-pop","type":"out","impl":"pop","name":"Pop","duration":0.6,"params":{}}})", false},
        {"upper case in the name", "anim:caption:in-Pop",
         R"({"definition":{"id":"in-Pop","type":"in","impl":"pop","name":"Pop","duration":0.6,"params":{}}})", false},
        {"item id without the prefix", "in-pop",
         R"({"definition":{"id":"in-pop","type":"in","impl":"pop","name":"Pop","duration":0.6,"params":{}}})", false},
        {"a text parameter", "anim:caption:in-pop",
         R"({"definition":{"id":"in-pop","type":"in","impl":"pop","name":"P","duration":1,"params":{"a":"x"}}})",
         false},
        {"a duration that is not a number", "anim:caption:in-pop",
         R"({"definition":{"id":"in-pop","type":"in","impl":"pop","name":"P","duration":"1","params":{}}})", false},
        {"no definition", "anim:caption:in-pop", R"({"id":"in-pop"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = anims::anim_def_of(c.item_id, boost::json::parse(c.json));
        EXPECT_EQ(d.has_value(), c.accepted);
        if (d) {
            EXPECT_TRUE(d->params.empty());
            EXPECT_EQ(d->type, "in");
            EXPECT_DOUBLE_EQ(d->duration, 0.6);
        }
    }
    // One bad element in the list of adjustable parameters costs that element alone, whereas a bad
    // value in "params" refuses the whole definition, as the text parameter row shows.
    const auto kept = anims::anim_def_of(
        "anim:caption:out-back",
        boost::json::parse(R"({"definition":{"id":"out-back","type":"out","impl":"rev:fade","name":"Back",)"
                           R"("duration":0.4,"params":{"dx":-1},"status":"approximation","parameters":[)"
                           R"({"key":"dx","label":"Dx","min":-1,"max":1,"step":1,"default":-1},)"
                           R"({"key":"dy","label":"Dy","min":-1,"max":1,"default":0}]}})"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->parameters.size(), 1U);  // the element without "step" is skipped
    EXPECT_EQ(kept->params.at("dx"), -1);
    // An approximation is offered too, and "rev:" in front of a known implementation counts as
    // known.
    EXPECT_TRUE(kept->offered());
    auto unknown = *kept;
    unknown.status = "draft";
    EXPECT_FALSE(unknown.offered());
    // Puts the status right again, so that the implementation is the one thing wrong in the last
    // check: "rev:" does not help a name that does not exist.
    unknown.status = "implemented";
    unknown.impl = "rev:nothing";
    EXPECT_FALSE(unknown.offered());
}

TEST(CaptionLibrary, CollectsAnimationItems) {
    const auto data = boost::json::parse(
        R"({"definition":{"id":"loop-wave","type":"loop","impl":"wave","name":"Wave","duration":1,"params":{}}})");
    // The second item's id is shorter than the prefix "anim:caption:", so the check has to cope
    // with an id that ends inside it. The third carries a good definition but is of another kind.
    // One animation of the three is left.
    const auto lib = templates::CaptionLibrary::of({{"animation", "Wave", "user", &data, "anim:caption:loop-wave"},
                                                    {"animation", "Short", "user", &data, "anim:captio"},
                                                    {"caption", "Not one", "builtin", &data, "loop-wave"}});
    ASSERT_EQ(lib.animations().size(), 1U);
    EXPECT_EQ(lib.animations().begin()->second.impl, "wave");
}

TEST(CaptionMotion, MergesTheTemplateAndTheChoice) {
    // The definitions cover the cases below: one that plays on letters through "unit" 2, one for
    // each slot, and one whose implementation does not exist.
    const auto defs =
        defs_of({def("in-pop", "pop", 0.6), def("in-letters", "pop", 0.6, {{"unit", 2}}), def("out-fade", "fade", 0.3),
                 def("loop-wave", "wave", 1), def("word-slam", "kineticSlam"), def("in-ghost", "noSuchThing")});
    const auto plain = *templates::plain_template();
    const auto lab = lab_look(R"({"in":"in-pop","out":"out-fade","loop":"loop-wave"})");
    using Choice = settings::AnimChoice;
    // With no default animations and nothing chosen the result is empty rather than a motion that
    // does nothing, and an empty choice counts the same as none.
    EXPECT_FALSE(motion::caption_motion(plain, std::nullopt, defs));
    EXPECT_FALSE(motion::caption_motion(plain, Choice{}, defs));

    const auto m = motion::caption_motion(lab, std::nullopt, defs);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->in && m->out && m->loop);
    // The lengths come from the definitions' durations, as the track sets none of its own.
    EXPECT_DOUBLE_EQ(m->in_length, 0.6);
    EXPECT_DOUBLE_EQ(m->out_length, 0.3);
    EXPECT_DOUBLE_EQ(m->loop_speed, 1);
    // The template's own page transitions are off in both slots because an animation plays there
    // instead.
    EXPECT_FALSE(m->template_in || m->template_out);
    EXPECT_EQ(m->palette.active, "#FFD400");
    EXPECT_TRUE(m->letters);  // the wave loop works on letters

    // "none" switches off the template's default entrance, which is different from leaving the
    // slot unset: that keeps the default.
    Choice off;
    off.in = "none";
    EXPECT_FALSE(motion::caption_motion(lab, off, defs)->in);
    // An exit chosen as the entrance is passed over, and the template's own default plays as if
    // nothing had been chosen.
    Choice wrong_slot;
    wrong_slot.in = "out-fade";
    EXPECT_EQ(motion::caption_motion(lab, wrong_slot, defs)->ids.in, "in-pop");
    // The track's length of 1.2 s wins over the definition's 0.6 s. No exit is chosen, so its
    // length is the general 0.5 s, and the template keeps its own exit while its own entrance
    // gives way.
    Choice longer;
    longer.in = "in-letters";
    longer.in_length = 1.2;
    const auto l = motion::caption_motion(plain, longer, defs);
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->in_length, 1.2);
    EXPECT_DOUBLE_EQ(l->out_length, 0.5);
    EXPECT_TRUE(l->letters);
    EXPECT_FALSE(l->template_in);
    EXPECT_TRUE(l->template_out);
    Choice ghost;
    ghost.in = "in-ghost";
    EXPECT_FALSE(motion::caption_motion(plain, ghost, defs)->in);  // an unknown implementation plays nothing
    // An id that is not among the definitions leaves the entrance empty, but the motion itself
    // still exists.
    Choice missing;
    missing.in = "in-missing";
    EXPECT_FALSE(motion::caption_motion(plain, missing, defs)->in);

    // A plain template's highlight picks the word animation when the track chooses none.
    auto karaoke = plain;
    // `longer` picks an entrance only, so the word slot is open for the template's highlight to
    // fill: karaoke sets a flag, and the active word mode becomes a scaling word run with a scale
    // of 1.
    karaoke.highlight.mode = "karaoke";
    const auto k = motion::caption_motion(karaoke, longer, defs);
    EXPECT_TRUE(k->word.impl.karaoke_flag);
    auto active = plain;
    active.highlight.mode = "activeWord";
    const auto a = motion::caption_motion(active, longer, defs);
    EXPECT_EQ(a->word.kind, motion::WordRun::Kind::Scale);
    EXPECT_DOUBLE_EQ(a->word.scale, 1);
    Choice word;
    word.word = "word-slam";
    // A word animation chosen on the track goes before the template's karaoke highlight.
    EXPECT_EQ(motion::caption_motion(karaoke, word, defs)->word.kind, motion::WordRun::Kind::Animation);
}

TEST(PageEffects, PhasesAtChosenTimes) {
    const auto defs = defs_of({def("in-fade", "fade", 0.4), def("out-fade", "fade", 0.4), def("out-back", "rev:fade")});
    auto look = lab_look(R"({"in":"in-fade","out":"out-fade"})");
    const auto m = *motion::caption_motion(look, std::nullopt, defs);
    struct Case {
        const char* what;
        double t;
        std::optional<double> opacity;  // none: no page effect
    };
    // A page from 1 s to 3 s.
    const Case cases[] = {
        {"entrance start", 1, 0}, {"entrance middle", 1.2, 0.5}, {"entrance over", 1.41, {}},
        {"held", 2, {}},          {"exit start", 2.6, 1},        {"exit middle", 2.8, 0.5},
        {"exit end", 3, 0},       {"after the page", 3.5, 0},    {"before the page", 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = motion::page_effects(m, 1, 3, 4, c.t);
        ASSERT_EQ(e.page.has_value(), c.opacity.has_value());
        if (c.opacity) {
            EXPECT_NEAR(*e.page->opacity, *c.opacity, 1e-9);
        }
        // `moving_at` has to agree with `page_effects`: a moment counts as moving exactly when the
        // page has an effect, including the exit's first instant, where the opacity is still 1.
        EXPECT_EQ(motion::moving_at(m, 1, 3, c.t), c.opacity.has_value());
    }
    // On a page shorter than both lengths together they share it in proportion.
    const auto short_page = motion::page_effects(m, 0, 0.4, 4, 0.1);
    // The two lengths add up to 0.8 s on a page of 0.4 s, so both are halved to 0.2 s. At 0.1 s
    // the entrance is then half way, with an opacity of 0.5.
    EXPECT_NEAR(short_page.in_length, 0.2, 1e-12);
    EXPECT_NEAR(*short_page.page->opacity, 0.5, 1e-9);
    // Lengths that are negative or not numbers play nothing; an empty page plays nothing.
    for (const double bad : {-1.0, NaN}) {
        auto odd = m;
        odd.in_length = odd.out_length = bad;
        // At 1.1 s the unchanged entrance would be a quarter through, so an effect here would mean
        // that the bad length had been used.
        EXPECT_FALSE(motion::page_effects(odd, 1, 3, 4, 1.1).page);
    }
    // A page that starts and ends at 2 s has no time to divide by.
    EXPECT_FALSE(motion::page_effects(m, 2, 2, 4, 2).page);
    // An entrance played backwards as the exit.
    auto back = look;
    // A fresh `LabInfo` clears the entrance and exit set above, so the reversed one plays alone.
    back.lab = types::LabInfo{};
    back.lab->defaults.out = "out-back";
    const auto r = *motion::caption_motion(back, std::nullopt, defs);
    // The exit lasts 0.5 s, from 2.5 to 3 s. Played backwards, the fade begins at its finished
    // state, opacity 1, and ends where an entrance would start, at 0.
    EXPECT_NEAR(*motion::page_effects(r, 1, 3, 4, 2.5).page->opacity, 1, 1e-9);
    EXPECT_NEAR(*motion::page_effects(r, 1, 3, 4, 3).page->opacity, 0, 1e-9);
}

// One font book for the whole suite, as the program keeps one: reading and parsing the font again for every frame
// drawn was an eighth of the suite's time under the sanitizers.
const auto& book() {
    static const auto one = test::dejavu_book();
    return one;
}

// Words of 0.4 s with 0.1 s between them: four words starting at 0 end at 1.9 s, the time span
// that the moments picked in the tests below rely on.
std::vector<TimedWord> spoken(std::initializer_list<const char*> texts, double from = 0) {
    std::vector<TimedWord> out;
    double t = from;
    for (const char* s : texts) {
        out.push_back(TimedWord{s, t, t + 0.4, false});
        t += 0.5;
    }
    return out;
}

// The track's layout as the cache makes it: laid out with the letters its animations need (one page for the
// words, whatever the animations group), then given its motion.
layout::CaptionLayout moving(const types::CaptionTemplate& look, const std::optional<settings::AnimChoice>& choice,
                             const anims::AnimDefs& defs, const std::vector<TimedWord>& words, double w, double h) {
    auto measure = layout::CanvasMeasure::over(book());
    EXPECT_TRUE(measure);
    const auto input = track::track_input(words, std::nullopt, look, std::nullopt);
    // The motion is worked out before the layout, because the layout has to know whether the
    // animations need letters. The motion's other wishes for paging are not passed on.
    auto m = motion::caption_motion(look, choice, defs);
    auto extras = input.extras;
    extras.letters = m && m->letters;
    auto l = layout::layout_captions(input.words, input.look, *measure, extras, w, h);
    // Moves the motion away, so it has to come after `m->letters` is read. Without a motion the
    // pointer stays null and the page is drawn still.
    if (m) l.motion = std::make_shared<const motion::CaptionMotion>(std::move(*m));
    return l;
}

test::Picture drawn(const layout::CaptionLayout& l, double t) {
    auto c = canvas::Canvas::create(static_cast<std::uint32_t>(l.width), static_cast<std::uint32_t>(l.height), book());
    EXPECT_TRUE(c);
    // A known opaque grey under the captions. The helpers below find ink by looking for pixels
    // that are not this colour.
    c->set_fill_color("#3A3A3A");
    c->fill_rect(0, 0, l.width, l.height);
    draw::draw_captions(*c, l, t, l.width, l.height);
    return {c->width(), c->height(), c->rgba()};
}

types::CaptionTemplate dejavu_plain() {
    auto plain = *templates::plain_template();
    // The family held by the test's font book, so that widths and pictures come from the same font
    // on each machine.
    plain.text.font_family = "DejaVu Sans";
    return plain;
}

TEST(DrawMovingCaptions, GoldenWordsSlidingIn) {
    // Words rise into place one after another over a 0.8 s entrance.
    const auto defs = defs_of({def("in-rise", "slide", 0.8, {{"unit", 1}, {"dy", -1}, {"dist", 1.5}})});
    settings::AnimChoice choice;
    choice.in = "in-rise";
    const auto l = moving(dejavu_plain(), choice, defs, spoken({"Captions", "look", "the", "part"}), 480, 270);
    ASSERT_EQ(l.pages.size(), 1U);
    ASSERT_TRUE(l.motion);
    // The three moments fall within the 0.8 s entrance, at about a sixteenth, a quarter and a
    // little over half of it.
    test::expect_golden(drawn(l, 0.05), "caption-rise-start");
    test::expect_golden(drawn(l, 0.2), "caption-rise-early");
    test::expect_golden(drawn(l, 0.45), "caption-rise-late");
    // At rest after the entrance the page is the plain page.
    const auto still = moving(dejavu_plain(), std::nullopt, {}, spoken({"Captions", "look", "the", "part"}), 480, 270);
    // Compared byte by byte: once the entrance is over it may leave no trace, not even a different
    // rounding.
    EXPECT_EQ(drawn(l, 1.2).rgba, drawn(still, 1.2).rgba);
    // Guards against an entrance that stands still, which the comparison at rest could not notice.
    EXPECT_NE(drawn(l, 0.2).rgba, drawn(l, 0.45).rgba);
}

TEST(DrawMovingCaptions, GoldenExitAndLoopAtThreeTimes) {
    // The page spreads, grows and blurs away over its last 0.6 s; on another track its letters ride a wave.
    const auto words = spoken({"Captions", "look", "the", "part"});
    struct Case {
        const char* slot;
        const char* impl;
        const char* name;
        std::array<double, 3> at;  // seconds from the page's start, or before its end when negative
    };
    const Case cases[] = {
        {"out", "expand", "caption-expand", {-0.5, -0.3, -0.1}},
        {"loop", "wave", "caption-wave", {0.2, 0.5, 0.8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.impl);
        // `def` reads the slot from this prefix, so the id has to begin with the slot's name.
        const std::string id = std::string(c.slot) + "-golden";
        settings::AnimChoice choice;
        (std::string_view(c.slot) == "out" ? choice.out : choice.loop) = id;
        const auto l = moving(dejavu_plain(), choice, defs_of({def(id, c.impl, 0.6)}), words, 480, 270);
        ASSERT_EQ(l.pages.size(), 1U);
        ASSERT_TRUE(l.motion);
        const auto& page = l.pages[0];
        std::vector<std::vector<std::uint8_t>> pictures;
        for (std::size_t i = 0; i < c.at.size(); ++i) {
            // An offset of -0.5 lies 0.1 s into the 0.6 s exit and -0.1 lies 0.5 s into it.
            // Counting from the page's end keeps the moments inside the exit whatever length the
            // layout gives the page.
            const double t = c.at[i] < 0 ? page.end + c.at[i] : page.start + c.at[i];
            const auto p = drawn(l, t);
            test::expect_golden(p, fmt::format("{}-{}", c.name, i + 1));
            pictures.push_back(p.rgba);
        }
        EXPECT_NE(pictures[0], pictures[1]);
        EXPECT_NE(pictures[1], pictures[2]);
    }
}

// How many pixels differ from the background.
std::size_t inked(const test::Picture& p) {
    std::size_t n = 0;
    // Steps over whole pixels of four bytes. One differing colour channel is enough to count a
    // pixel, and the alpha is not looked at.
    for (std::size_t i = 0; i < p.rgba.size(); i += 4)
        n += p.rgba[i] != 0x3A || p.rgba[i + 1] != 0x3A || p.rgba[i + 2] != 0x3A ? 1 : 0;
    return n;
}

TEST(DrawMovingCaptions, EveryAnimationDrawsAtItsStartMiddleAndEnd) {
    struct Slot {
        const char* prefix;
        std::span<const std::string_view> names;
    };
    const Slot slots[] = {{"in", anims::entrance::names()},
                          {"out", anims::exit::names()},
                          {"loop", anims::looping::names()},
                          {"word", anims::word::names()}};
    const auto words = spoken({"Seven", "words", "2024", "move!"});
    for (const auto& slot : slots) {
        for (const auto name : slot.names) {
            SCOPED_TRACE(std::string(slot.prefix) + " " + std::string(name));
            const std::string id = std::string(slot.prefix) + "-x";
            settings::AnimChoice choice;
            // Puts the id in the choice that matches its slot; in another slot it would be passed
            // over and the test would draw a still page.
            if (std::string_view(slot.prefix) == "in") choice.in = id;
            if (std::string_view(slot.prefix) == "out") choice.out = id;
            if (std::string_view(slot.prefix) == "loop") choice.loop = id;
            if (std::string_view(slot.prefix) == "word") choice.word = id;
            // Staggered animations play on letters here.
            const auto l = moving(dejavu_plain(), choice, defs_of({def(id, std::string(name), 0.6, {{"unit", 2}})}),
                                  words, 240, 135);
            ASSERT_EQ(l.pages.size(), 1U);
            const auto& p = l.pages[0];
            const double span = p.end - p.start;
            // Covers the first instant, three moments inside a 0.6 s entrance, the middle of a 0.6
            // s exit and the last millisecond before the page is gone.
            for (const double at : {0.0, 0.15, 0.3, 0.5, span - 0.3, span - 0.001}) {
                const auto pic = drawn(l, p.start + at);
                // Shows that drawing came to an end with a full picture; it says nothing about
                // what the picture shows.
                EXPECT_EQ(pic.rgba.size(), std::size_t{240} * 135 * 4);
            }
            // Held between the entrance and the exit every page shows some ink, whatever plays.
            if (std::string_view(slot.prefix) != "word") {
                EXPECT_GT(inked(drawn(l, p.start + span / 2)), 0U);
            }
        }
    }
}

TEST(DrawMovingCaptions, BadInputDrawsWithoutCrash) {
    const auto defs = defs_of({def("in-pop", "pop", 0.5), def("loop-wave", "wave", 1)});
    struct Case {
        const char* what;
        types::CaptionTemplate look;
        settings::AnimChoice choice;
        std::vector<TimedWord> words;
    };
    // Here the unknown ids are the template's defaults, not the track's choice, and one of them
    // does not even have a slot's prefix.
    auto unknown = lab_look(R"({"in":"in-unknown","loop":"no such id","word":"word-nothing"})");
    settings::AnimChoice nan_lengths;
    nan_lengths.in = "in-pop";
    nan_lengths.in_length = NaN;
    // No exit is chosen, so the negative length belongs to a slot without an animation and has to
    // be harmless there too.
    nan_lengths.out_length = -4;
    nan_lengths.loop = "loop-wave";
    nan_lengths.loop_speed = NaN;
    settings::AnimChoice huge;
    huge.in = "in-pop";
    // A finite but enormous length, which passes a check for NaN or infinity and has to be dealt
    // with by sharing out the page's time.
    huge.in_length = 1e300;
    huge.loop = "loop-wave";
    huge.loop_speed = 1e300;
    // The third row has a word that ends before it starts, one that starts at NaN and one that
    // lies before zero. The last two rows hold words far wider than the picture, the longer one
    // with an animation that handles letters one by one.
    const Case cases[] = {
        {"unknown ids", unknown, {}, spoken({"still", "drawn"})},
        {"NaN and negative lengths", dejavu_plain(), nan_lengths, spoken({"still", "drawn"})},
        {"huge lengths and speed", dejavu_plain(), huge, spoken({"big", "numbers"})},
        {"reversed and NaN word times",
         dejavu_plain(),
         nan_lengths,
         {{"a", 2, 1, false}, {"b", NaN, 0.2, false}, {"c", -4, -5, false}}},
        {"one long word", dejavu_plain(), huge, {{std::string(5000, 'w'), 0, 1, false}}},
        {"a 100,000-letter word on a wave of letters", dejavu_plain(), huge, {{std::string(100000, 'w'), 0, 1, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto l = moving(c.look, c.choice, defs, c.words, 320, 180);
        // An animated template gets a motion even when none of its ids can be found, so the motion
        // exists but has nothing to play in any slot checked here.
        if (std::string_view(c.what) == "unknown ids") {
            ASSERT_TRUE(l.motion);
            EXPECT_FALSE(l.motion->in || l.motion->loop);
            EXPECT_EQ(l.motion->word.kind, motion::WordRun::Kind::None);
        }
        for (const auto& p : l.pages)
            for (const double t : {p.start, (p.start + p.end) / 2, p.end - 0.01})
                EXPECT_EQ(drawn(l, t).rgba.size(), std::size_t{320} * 180 * 4);
    }
    // A layout with no pages draws nothing.
    layout::CaptionLayout empty;
    empty.look = templates::plain_template();
    empty.width = 320;
    empty.height = 180;
    empty.motion = std::make_shared<const motion::CaptionMotion>();
    // The background alone is left, so no pixel differs from it.
    EXPECT_EQ(inked(drawn(empty, 0)), 0U);
}

TEST(StillPages, OnlyPagesAtRestAreKept) {
    const auto defs = defs_of({def("in-pop", "pop", 0.5), def("loop-wave", "wave", 1), def("word-pop", "wordPop")});
    const auto words = spoken({"one", "two", "three"});
    settings::AnimChoice in;
    in.in = "in-pop";
    const auto entering = moving(dejavu_plain(), in, defs, words, 320, 180);
    ASSERT_EQ(entering.pages.size(), 1U);
    const double start = entering.pages[0].start;
    // The entrance lasts 0.5 s, so the page still moves at 0.2 s and rests at 0.7 s. A picture
    // taken at rest can stand for later moments; one taken during the entrance cannot.
    EXPECT_FALSE(track::still_at(entering, 0, start + 0.2));
    EXPECT_TRUE(track::still_at(entering, 0, start + 0.7));
    for (const char* slot : {"loop", "word"}) {
        SCOPED_TRACE(slot);
        settings::AnimChoice c;
        (std::string_view(slot) == "loop" ? c.loop : c.word) = std::string(slot) + (slot[0] == 'l' ? "-wave" : "-pop");
        const auto l = moving(dejavu_plain(), c, defs, words, 320, 180);
        // The same 0.7 s at which the entrance above has finished: a loop never comes to rest, and
        // the second word is being spoken from 0.5 to 0.9 s.
        EXPECT_FALSE(track::still_at(l, 0, start + 0.7));
    }
}

TEST(DrawMovingCaptions, RollingCaptionsRollThePageBeforeAway) {
    auto look = dejavu_plain();
    // Four words a page and one line, so the eight words make two pages and the rows above the
    // second one are free for the first to roll into.
    look.layout.splitters = {{paging::Splitter::Kind::MaxWords, 4}};
    look.layout.max_lines = 1;
    const auto defs = defs_of({def("word-roll", "rollingCaptions"), def("word-each", "wordByWord")});
    // Ink in the rows above the page's own lines, where the page before rolls to.
    auto ink_above = [&](const char* id, double pause) {
        auto words = spoken({"one", "two", "three", "four"});
        // The second `spoken` list is built once, before the loop starts, so adding to `words`
        // inside it neither moves the starting time nor disturbs the iteration. With a pause of
        // 0.1 s the fifth word starts at 2.0 s.
        for (const auto& w : spoken({"five", "six", "seven", "eight"}, words.back().end + pause)) words.push_back(w);
        settings::AnimChoice c;
        c.word = id;
        const auto l = moving(look, c, defs, words, 480, 270);
        EXPECT_EQ(l.pages.size(), 2U);
        const auto& second = l.pages.back();
        const auto pic = drawn(l, second.start + 0.35);
        std::size_t n = 0;
        // Looks at one and a half text sizes above the page, but not past the picture's upper
        // edge. The loop stops two rows short of the page's top so that the page's own soft edges
        // are not taken for the earlier page.
        const auto top = static_cast<std::size_t>(std::max(0.0, second.top - 1.5 * second.size));
        for (std::size_t y = top; y < static_cast<std::size_t>(second.top) - 2; ++y)
            for (std::size_t x = 0; x < pic.width; ++x) {
                const auto* px = &pic.rgba[(y * pic.width + x) * 4];
                n += px[0] != 0x3A || px[1] != 0x3A || px[2] != 0x3A ? 1 : 0;
            }
        return n;
    };
    struct Case {
        const char* id;
        double pause;  // seconds between the two pages' words
        bool rolls;
    };
    // Short pauses are bridged, so the second page starts where the first ends; a long one leaves a gap and
    // the first page is gone before the second comes.
    const Case cases[] = {{"word-roll", 0.1, true}, {"word-each", 0.1, false}, {"word-roll", 1.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} after {} s", c.id, c.pause));
        EXPECT_EQ(ink_above(c.id, c.pause) > 0, c.rolls);
    }
}

TEST(TrackLayout, AWordAnimationThatRollsPagesItsWordsLineByLine) {
    // Eight wide words, 39 letters: one page of the plain look, on two lines. A rolling word animation shows four
    // words at a time, a line each, so the shared layout the player and the export draw pages them so.
    const auto defs = defs_of({def("word-roll", "rollingCaptions")});
    std::vector<TimedWord> words = spoken({"WWWW", "WWWW", "WWWW", "WWWW", "WWWW", "WWWW", "WWWW", "WWWW"});
    struct Case {
        const char* what;
        std::optional<std::string> word;
        std::vector<std::size_t> lines;  // per page
    };
    const Case cases[] = {{"no animation", std::nullopt, {2}}, {"rolling", "word-roll", {1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays empty in the first row, so the plain look is paged by its own rules; an empty
        // choice object is not needed for that.
        std::optional<settings::AnimChoice> choice;
        if (c.word) {
            choice.emplace();
            choice->word = c.word;
        }
        // `with_motion` adds the animations' grouping to the input, which the `moving` helper does
        // not do. That is why this test goes through the cache and does not use the helper.
        const auto input = std::make_shared<const track::TrackInput>(
            track::with_motion(track::track_input(words, std::nullopt, dejavu_plain(), std::nullopt), choice, defs));
        track::LayoutCache cache(4);
        // The key is made from the input after the motion was added, so the animated and the plain
        // track are looked up under what each of them really contains.
        const auto laid = cache.get(input, track::input_key(*input), book(), 480, 270);
        ASSERT_TRUE(laid);
        std::vector<std::size_t> lines;
        for (const auto& p : laid->pages) lines.push_back(p.lines.size());
        EXPECT_EQ(lines, c.lines);
    }
}

// The picture of a moving page is cut to the band its animations reach: laid into the frame it is the page drawn
// on the whole frame, whatever plays.
TEST(DrawMovingCaptions, PagePicturesHoldEverythingTheAnimationsDraw) {
    struct Slot {
        const char* prefix;
        std::span<const std::string_view> names;
    };
    const Slot slots[] = {{"in", anims::entrance::names()},
                          {"out", anims::exit::names()},
                          {"loop", anims::looping::names()},
                          {"word", anims::word::names()}};
    const auto words = spoken({"Seven", "words", "2024", "move!"});
    constexpr std::uint32_t W = 320, H = 180;
    for (const auto& slot : slots) {
        for (const auto name : slot.names) {
            SCOPED_TRACE(std::string(slot.prefix) + " " + std::string(name));
            const std::string id = std::string(slot.prefix) + "-x";
            settings::AnimChoice choice;
            (std::string_view(slot.prefix) == "in"     ? choice.in
             : std::string_view(slot.prefix) == "out"  ? choice.out
             : std::string_view(slot.prefix) == "loop" ? choice.loop
                                                       : choice.word) = id;
            const auto l =
                moving(dejavu_plain(), choice, defs_of({def(id, std::string(name), 0.6, {{"unit", 2}})}), words, W, H);
            ASSERT_EQ(l.pages.size(), 1U);
            const auto& p = l.pages[0];
            // The first two moments lie in a 0.6 s entrance and the last one 0.4 s into a 0.6 s
            // exit, where the animations carry the ink away from the page's resting place.
            for (const double at : {0.1, 0.3, p.end - p.start - 0.2}) {
                auto full = canvas::Canvas::create(W, H, book());
                ASSERT_TRUE(full);
                draw::draw_captions(*full, l, p.start + at, W, H);
                // This canvas gets no background, unlike the one in `drawn`, so a pixel's alpha
                // tells by itself whether something was drawn there.
                const auto whole = full->rgba();
                const auto band = track::paint_at(l, book(), p.start + at, W, H);
                // Starts fully transparent. If there is no band the frame stays empty, and
                // whatever the full picture shows then counts as lost.
                std::vector<std::uint8_t> laid(whole.size(), 0);
                if (band)
                    for (std::uint32_t y = 0; y < band->height; ++y)
                        for (std::uint32_t x = 0; x < band->width; ++x) {
                            // The band's corner can lie left of or above the frame. Widening to
                            // signed 64 bits before adding keeps such a position negative instead
                            // of letting it wrap to a huge column.
                            const auto fx = static_cast<std::int64_t>(x) + band->x;
                            const auto fy = static_cast<std::int64_t>(y) + band->y;
                            // Parts of the band outside the frame are dropped, as the full canvas
                            // drops them.
                            if (fx < 0 || fy < 0 || fx >= W || fy >= H) continue;
                            std::copy_n(&band->rgba[(std::size_t{y} * band->width + x) * 4], 4,
                                        &laid[(static_cast<std::size_t>(fy) * W + static_cast<std::size_t>(fx)) * 4]);
                        }
                // Smoothing may round a faint edge pixel differently on a canvas placed elsewhere in the frame.
                std::size_t lost = 0;
                // Index 3 is the first pixel's alpha. A pixel is lost when the full picture has a
                // clear mark there, alpha above 16, and the band left nothing at all; differences
                // in shade are not counted.
                for (std::size_t i = 3; i < whole.size(); i += 4) lost += whole[i] > 16 && laid[i] == 0 ? 1 : 0;
                EXPECT_EQ(lost, 0U) << at;
            }
        }
    }
}

// The columns a picture's pixels differ from the background in, between rows `top` and `bottom`.
std::pair<std::uint32_t, std::uint32_t> inked_columns(const test::Picture& p) {
    // `left` starts at the far side and `right` at zero, so the first inked pixel sets both.
    // `right` is one past the last inked column, which makes `right` - `left` the width. A picture
    // without ink gives the width and 0, and as the numbers are unsigned a caller must have ink
    // before subtracting.
    std::uint32_t left = p.width, right = 0;
    for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const auto* px = &p.rgba[(std::size_t{y} * p.width + x) * 4];
            if (px[0] != 0x3A || px[1] != 0x3A || px[2] != 0x3A) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
        }
    return {left, right};
}

// An animated style with its palette and no default animations.
types::CaptionTemplate styled(double emphasis) {
    auto t = dejavu_plain();
    types::LabInfo lab;
    // The first two colours are the same white, and the emphasis goes in last. The default
    // animations stay unset, so nothing moves unless a track chooses it.
    lab.palette = types::Palette{"#FFFFFF", "#FFFFFF", "#FF3B5C", std::nullopt, 0.125, 0.175, 0.12, emphasis};
    t.lab = lab;
    return t;
}

TEST(DrawMovingCaptions, ASpokenWordGrowsAtMostAFifthOfItsSize) {
    settings::AnimChoice choice;
    choice.word = "word-pop";
    const auto words = spoken({"Extraordinarily"});
    const auto at_rest = moving(styled(3), std::nullopt, {}, words, 480, 270);
    const auto popping = moving(styled(3), choice, defs_of({def("word-pop", "wordPop")}), words, 480, 270);
    ASSERT_EQ(popping.pages.size(), 1U);
    const auto& page = popping.pages[0];
    // Half way through the pop the word would be three times its size.
    const auto [l0, r0] = inked_columns(drawn(at_rest, 0.12));
    // At 0.12 s the single word, spoken from 0 to 0.4 s, is in the middle of its pop. The still
    // picture is taken at the same moment, so the animation is the one difference between the two.
    const auto [l1, r1] = inked_columns(drawn(popping, 0.12));
    EXPECT_GT(r1 - l1, r0 - l0);
    // The emphasis of 3 is held back: the word must grow, but by no more than 0.18 of the text
    // size plus two pixels for soft edges. At a text size of 50 that is 9 + 2 = 11 pixels in all,
    // both sides together.
    EXPECT_LE(static_cast<double>(r1 - l1), static_cast<double>(r0 - l0) + 0.18 * page.size + 2);
}

TEST(DrawMovingCaptions, ATemplatesOwnPageTransitionsLeaveThePageDrawn) {
    // A template with its own entrance and exit on a track that animates its words: the page shows through its
    // entrance, at rest and through its exit, as the same template without the track's animation does.
    const auto words = spoken({"Captions", "look", "the", "part"});
    settings::AnimChoice choice;
    choice.word = "word-pop";
    const auto defs = defs_of({def("word-pop", "wordPop")});
    struct Case {
        const char* what;
        types::PageAnim in;
        std::optional<types::PageAnim> out;
    };
    const Case cases[] = {
        {"fade in and out", {"fade", 200, "", std::nullopt, std::nullopt}, types::PageAnim{"fade", 200, "", {}, {}}},
        {"pop in", {"pop", 250, "spring", 0.6, std::nullopt}, std::nullopt},
        {"slide in", {"slide", 250, "", std::nullopt, 0.5}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto look = dejavu_plain();
        look.animation.in = c.in;
        look.animation.out = c.out;
        const auto l = moving(look, choice, defs, words, 480, 270);
        // The same template without the track's animation serves as the reference. If it drew
        // nothing either, the fault would lie in the test's own set-up, as the message says.
        const auto still = moving(look, std::nullopt, {}, words, 480, 270);
        ASSERT_TRUE(l.motion);
        ASSERT_EQ(l.pages.size(), 1U);
        const auto& page = l.pages[0];
        // The moments take in the entrance, the time shortly after it, the resting page and the
        // last twentieth of a second, where a fade is nearly done but must still leave ink.
        for (const double t : {page.start + 0.1, page.start + 0.3, (page.start + page.end) / 2, page.end - 0.05}) {
            SCOPED_TRACE(t);
            EXPECT_GT(inked(drawn(still, t)), 200U) << "the fixture draws the page without the track's animation";
            EXPECT_GT(inked(drawn(l, t)), 200U) << "the page shows";
        }
    }
}

TEST(DrawMovingCaptions, ASeeThroughOutlinedPageIsLaidOnce) {
    // The page at half opacity is the opaque page laid at half opacity: the outline under the letters' edges does
    // not show through their fill.
    auto look = styled(1.15);
    look.text.stroke = types::TextStroke{"#000000", 0.12};
    const auto words = spoken({"Outlined", "words"});
    // Drawn before the opacity is set on the same `look`, so the order of these lines matters.
    const auto opaque = drawn(moving(look, std::nullopt, {}, words, 480, 270), 0.1);
    look.text.opacity = 0.5;
    const auto half = drawn(moving(look, std::nullopt, {}, words, 480, 270), 0.1);
    int worst = 0;
    for (std::size_t i = 0; i < half.rgba.size(); i += 4) {
        // Half the opaque pixel and half the background, rounded up. White fill gives (255 + 58 +
        // 1) / 2 = 157. Were outline and fill each laid at half opacity, the fill over the black
        // outline would come to (255 + 29) / 2 = 142, far outside the tolerance of 3.
        const int want = (opaque.rgba[i] + 0x3A + 1) / 2;
        worst = std::max(worst, std::abs(half.rgba[i] - want));
    }
    EXPECT_LE(worst, 3);

    // A style's own blur softens the whole page.
    look.text.opacity.reset();
    look.text.blur_em = 0.1;
    const auto soft = drawn(moving(look, std::nullopt, {}, words, 480, 270), 0.1);
    auto white = [](const test::Picture& p) {
        std::size_t n = 0;
        // Near-white pixels are the insides of the letters at full strength. A blur mixes them
        // with the outline and the background, so few should be left.
        for (std::size_t i = 0; i < p.rgba.size(); i += 4) n += p.rgba[i] > 250 ? 1 : 0;
        return n;
    };
    // Makes sure the opaque picture has enough white for the comparison with a quarter of it to
    // mean something.
    EXPECT_GT(white(opaque), 50U);
    EXPECT_LT(white(soft), white(opaque) / 4);
}

}  // namespace
}  // namespace kavro_text::captions::motion_test
