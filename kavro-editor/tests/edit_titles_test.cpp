// Titles through the session: adding at the playhead, each change one undo step that typing folds into, two
// picked words styled apart, a title's style given to the others on its track, and find and replace over titles
// and captions.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_text/build.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/model.h"
#include "support/dejavu_book.h"

namespace {

using namespace edit_fixture;
namespace json = kavro_core::json;
namespace titles = kavro_editor::editor::titles;
namespace lt = kavro_core::edits::live_text;
using kavro_text::edits::TextPatch;

// The session holds one cut of 10 s, which leaves room for titles of five seconds, and the text
// world supplies the fonts they are measured with. Tests that need another project open it over
// this one.
class Titles : public EditorTest {
  protected:
    kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    std::uint64_t counter = 0;

    void SetUp() override { open(cuts({clips::cut(0, 10)})); }

    // A missing id is reported as a failure, and the first layer is returned only so that the test
    // can go on. The reference leads into the project, so it should not be kept across a change.
    const kavro_core::overlays::Overlay& layer(std::string_view id) const {
        for (const auto& o : state->doc.overlays) {
            if (o.id == id) return o;
        }
        ADD_FAILURE() << "no layer " << id;
        return state->doc.overlays.front();
    }
    // Reads the stored recipe back into the model, so checks see what the project holds and not
    // what the test sent. The id must belong to a title, since the recipe pointer is used without
    // a test. If the recipe cannot be read, the failure is noted and an empty graphic stands in.
    kavro_text::model::GlyphworksGraphic item(std::string_view id) const {
        const auto g = kavro_text::model::glyphworks_graphic_of(*lt::title_recipe(layer(id)));
        EXPECT_TRUE(g);
        return g.value_or(kavro_text::model::GlyphworksGraphic{});
    }
    // Patches the words and a font from the test's own book into the default recipe and adds the
    // title at the playhead. The id comes back empty when the title was refused, which is already
    // counted as a failure.
    std::string add(std::string_view words = "Big summer sale") {
        TextPatch p;
        p.text = std::string(words);
        p.typography = json::Object{{"fontFamily", "DejaVu Sans"}};
        const auto id =
            titles::add_text(*state, kavro_text::edits::patched_lab(titles::fresh_default(*state), p), counter);
        EXPECT_TRUE(id);
        return id.value_or("");
    }
};

TEST_F(Titles, AddedAtThePlayheadOnALayerTrackAsOneStep) {
    state->seek(1);
    const std::size_t before = steps();
    const std::string saved = saved_text();
    const std::string id = add();
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(*state), "Added a text on Overlay 1");
    const auto& o = layer(id);
    EXPECT_EQ(o.lane, 0U);
    EXPECT_DOUBLE_EQ(o.start, 1);
    // The playhead is at 1 s and the cut ends at 10, so the full five seconds fit and the title is
    // not moved.
    EXPECT_DOUBLE_EQ(o.end, 6) << "five seconds long";
    EXPECT_EQ(state->editing.pick.overlay, std::optional<std::string>(id));
    // The title shows at the size it was measured at: its box over the frame's 1920 pixels.
    const double w = *json::num_of(o.visual.extra, "width"), h = *json::num_of(o.visual.extra, "height");
    // The expected scale is worked out from the stored width and height instead of being written
    // as a number, so the check ties the two together whatever the font measures.
    EXPECT_DOUBLE_EQ(*json::num_of(o.extra.get().at("transform").get_object(), "scale"), lt::first_scale(w, h, "16:9"));
    EXPECT_EQ(json::str_of(o.visual.extra, "creatorName"), "Big summer sale");
    // 0.86 * 1920 is 1651.2, and the wrap is kept as the whole number 1651.
    EXPECT_EQ(item(id).wrap, 1651) << "a 16:9 title wraps at 86 % of 1920";
    expect_undo_redo_exact(saved);
    ASSERT_TRUE(state->undo());
    EXPECT_TRUE(state->doc.overlays.empty());
}

TEST_F(Titles, RefusedWithOneSentenceBeforeTheFontsAndForBadWords) {
    {
        kavro_text::live::set_world(nullptr);
        state->messages.clear();
        EXPECT_FALSE(titles::add_text(*state, std::nullopt, counter));
        EXPECT_EQ(state->messages, std::vector<std::string>{std::string(titles::FONTS_LOADING)});
        // The fonts are put back by hand because the rest of this test adds and changes titles.
        kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
            kavro_text::live::TextWorld{kavro_text::test::dejavu_book()}));
    }
    const std::string id = add();
    const std::size_t before = steps();
    struct Case {
        const char* name;
        std::string words;
        std::vector<std::string> said;
    };
    // The first case has characters but no word, and the second is far over the limit of 500. Each
    // must give exactly one sentence.
    const Case cases[] = {
        {"blank", "   ", {"A title needs at least one word."}},
        {"a hundred thousand characters", std::string(100000, 'x'), {"A title holds at most 500 characters."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->messages.clear();
        TextPatch p;
        p.text = c.words;
        EXPECT_FALSE(titles::change_text(*state, id, p));
        EXPECT_EQ(state->messages, c.said);
        EXPECT_EQ(steps(), before);
        // The words are read back from the project: a refused change must leave the title alone as
        // well as the history.
        EXPECT_EQ(item(id).text, "Big summer sale") << "the title keeps its words";
    }
    // The recipe names its kind but has no text, so there is nothing to show and no layer is made.
    EXPECT_FALSE(titles::add_text(*state, json::Value(json::Object{{"kind", "glyphworks"}}), counter))
        << "a recipe without words adds nothing";
}

TEST_F(Titles, AVideoWithoutLengthTakesAFiveSecondTitleOnlyWhenItIsOwn) {
    struct Case {
        const char* name;
        std::optional<Kind> kind;
        bool added;
    };
    // Both videos have no cuts and a length of 0, so only the kind can make the difference. The
    // own video takes the title and runs from 0 to 5 s, and the other refuses it without a word.
    const Case cases[] = {
        {"own", Kind::Own, true},
        {"made from a script", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(cuts({}).of_kind(c.kind).lasting(0));
        state->seek(0);
        state->messages.clear();
        const std::size_t before = steps();
        const auto id = titles::add_text(*state, std::nullopt, counter);
        EXPECT_EQ(id.has_value(), c.added);
        // A refusal must not leave an empty step behind, so the count goes up only when a title
        // was added.
        EXPECT_EQ(steps(), before + (c.added ? 1 : 0));
        EXPECT_TRUE(state->messages.empty()) << "no length is no reason to speak of tracks";
        if (!id) continue;
        EXPECT_DOUBLE_EQ(layer(*id).start, 0);
        EXPECT_DOUBLE_EQ(layer(*id).end, 5);
    }
}

TEST_F(Titles, EveryChangeIsOneStep) {
    const std::string id = add();
    using kavro_text::build::part_on;
    // Each patch comes with a test of the title as read back from the project. The patches go to
    // the same title one after another, so every case starts from the result of those before it.
    struct Case {
        const char* name;
        TextPatch patch;
        std::function<bool(const kavro_text::model::GlyphworksGraphic&)> holds;
    };
    // Makes a patch with one typography key, so every other setting of the title has to stay as it
    // is.
    const auto typo = [](std::string_view k, json::Value v) {
        TextPatch p;
        p.typography = json::Object{{k, std::move(v)}};
        return p;
    };
    // The same for one value of the look, such as the strokes or the shadows.
    const auto looks = [](std::string_view k, json::Value v) {
        TextPatch p;
        p.look_values = json::Object{{k, std::move(v)}};
        return p;
    };
    // The fill is given as a plain colour string and is read back below as a solid paint, so the
    // change has to turn the one into the other.
    TextPatch brand;
    brand.fill = "#e9552b";
    TextPatch in;
    in.in = json::Object{{"id", "in-fade"}, {"duration", 0.5}};
    TextPatch loop;
    loop.loop = json::Object{{"id", "loop-pulse"}};
    const Case cases[] = {
        {"size", typo("fontSize", 140), [](const auto& g) { return g.typography.font_size == 140; }},
        {"weight", typo("fontWeight", 300), [](const auto& g) { return g.typography.font_weight == 300; }},
        {"font", typo("fontFamily", "DejaVu Serif"),
         [](const auto& g) { return g.typography.font_family == "DejaVu Serif"; }},
        {"brand colour", brand,
         [](const auto& g) {
             const auto* s = std::get_if<kavro_text::model::PaintSolid>(&g.look.fill);
             return s != nullptr && s->color == "#e9552b";
         }},
        {"outline", looks("strokes", part_on("strokes")), [](const auto& g) { return g.look.strokes.size() == 1; }},
        {"shadow", looks("shadows", part_on("shadows")), [](const auto& g) { return g.look.shadows.size() == 1; }},
        {"in motion", in, [](const auto& g) { return g.in_ && g.in_->id == "in-fade"; }},
        {"loop", loop, [](const auto& g) { return g.loop_ && g.loop_->id == "loop-pulse"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = steps();
        const std::string saved = saved_text();
        // Kept as a number before the change, since the layer it is read from is about to be
        // altered.
        const double width = *json::num_of(layer(id).visual.extra, "width");
        ASSERT_TRUE(titles::change_text(*state, id, c.patch));
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(last_label(*state), "Changed a text") << "every change of a title has the one label";
        EXPECT_TRUE(c.holds(item(id)));
        if (std::string_view(c.name) == "size") {
            EXPECT_GT(*json::num_of(layer(id).visual.extra, "width"), width) << "the box is measured again";
        }
        // A patch that alters nothing returns false, so a control that sends its value twice adds
        // no second step.
        EXPECT_FALSE(titles::change_text(*state, id, c.patch)) << "the same change again changes nothing";
        // Checks that undo gives back the saved text exactly and that redo repeats the change,
        // which is still in place for the next case.
        expect_undo_redo_exact(saved);
        wait(2s);
    }
}

TEST_F(Titles, TypingFoldsIntoOneStepAndSpansFollowTheWords) {
    const std::string id = add("Big sale");
    // "sale" bold.
    TextPatch bold;
    bold.spans_change = kavro_text::edits::SpanChange::Set;
    kavro_text::model::TextSpan s;
    // The range runs from the first letter to one past the last: in "Big sale" the word "sale"
    // takes places 4 to 7, so the end is 8.
    s.start = 4;
    s.end = 8;
    s.bold = true;
    bold.spans = {s};
    ASSERT_TRUE(titles::change_text(*state, id, bold));
    wait(2s);
    const std::size_t before = steps();
    // The span has to follow on every keystroke, not just at the end. "sale" starts at 5, then 6,
    // then 7, and at last at 11 once "summer " stands in front of it.
    for (const std::string_view words : {"Big  sale", "Big s sale", "Big su sale", "Big summer sale"}) {
        TextPatch p;
        p.text = std::string(words);
        // The four edits share the key "title-words" and come 200 ms apart, which folds them into
        // one step. Changes made without such a key stay steps of their own, as the next test
        // shows with two in a row.
        ASSERT_TRUE(titles::change_text(*state, id, p, "title-words"));
        wait(200ms);
    }
    EXPECT_EQ(steps(), before + 1) << "a run of keystrokes is one step";
    const auto g = item(id);
    EXPECT_EQ(g.text, "Big summer sale");
    ASSERT_EQ(g.spans.size(), 1U);
    EXPECT_EQ(g.spans[0].start, 11U) << "the bold span moved with \"sale\"";
    EXPECT_EQ(g.spans[0].end, 15U);
    // One undo takes back all four keystrokes and stops at the words that were there before typing
    // began. The bold change was an earlier step and is not touched.
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(item(id).text, "Big sale");
}

TEST_F(Titles, TwoPickedWordsStyledApart) {
    const std::string id = add("Big summer sale");
    // The new style is laid over the spans the title has now, read afresh on each call, so the
    // second call keeps what the first one did. The 15 is the length of "Big summer sale" and has
    // to change if the words do.
    const auto style = [&](std::size_t start, std::size_t end, const kavro_text::edits::SpanPatch& st) {
        TextPatch p;
        p.spans_change = kavro_text::edits::SpanChange::Set;
        p.spans = kavro_text::edits::apply_span_style(item(id).spans, start, end, st, 15);
        ASSERT_TRUE(titles::change_text(*state, id, p));
    };
    kavro_text::edits::SpanPatch red;
    red.color = "#ff0000";
    kavro_text::edits::SpanPatch strong;
    strong.bold = true;
    const std::size_t before = steps();
    // 0 to 3 is "Big" and 11 to 15 is "sale". The ranges do not touch, so two separate spans must
    // come out, each with its own style only.
    style(0, 3, red);
    style(11, 15, strong);
    EXPECT_EQ(steps(), before + 2);
    const auto g = item(id);
    ASSERT_EQ(g.spans.size(), 2U);
    EXPECT_EQ(g.spans[0].color, std::optional<std::string>("#ff0000"));
    // The settings of a span are optional, so this checks that bold was never set on the red word,
    // not that it was set to false.
    EXPECT_FALSE(g.spans[0].bold);
    EXPECT_EQ(g.spans[1].bold, std::optional<bool>(true));
    EXPECT_FALSE(g.spans[1].color);
}

TEST_F(Titles, AStyleGoesToTheOtherTitlesOnTheTrackAsOneStep) {
    // Twenty seconds let three titles of five seconds stand on one track without overlap: 0 to 5,
    // 6 to 11 and 12 to 17.
    open(cuts({clips::cut(0, 20)}));
    state->seek(0);
    const std::string a = add("First");
    state->seek(6);
    const std::string b = add("Second");
    // A title without a size of its own, in a library look with a bubble.
    TextPatch bare;
    // The null takes the size out of the recipe, which sets up the fallback to 96 checked further
    // down.
    bare.typography = json::Object{{"fontSize", nullptr}};
    state->seek(12);
    json::Value bare_recipe = kavro_text::edits::patched_lab(titles::fresh_default(*state), bare);
    // Written into the recipe by hand so that the third title starts with a look id of its own.
    // The check for "neon" then shows that the id was replaced and not just filled in.
    bare_recipe.as_object()["lookId"] = "old-look";
    const auto c = titles::add_text(*state, bare_recipe, counter);
    ASSERT_TRUE(c);
    ASSERT_EQ(layer(a).lane, layer(b).lane);
    ASSERT_EQ(layer(a).lane, layer(*c).lane);
    // At 2 s the first title still covers its track, so a new one has to go to another.
    state->seek(2);
    state->editing.pick = {};
    const std::string other = add("Other track");
    ASSERT_NE(layer(other).lane, layer(a).lane);
    // The title asked about is not among its own mates. One that is alone on its track, or an id
    // that does not exist, gives an empty list and no error.
    EXPECT_EQ(titles::track_mates(*state, a), (std::vector<std::string>{b, *c}));
    EXPECT_TRUE(titles::track_mates(*state, other).empty());
    EXPECT_TRUE(titles::track_mates(*state, "no-such-layer").empty());
    EXPECT_EQ(titles::apply_style_to_track(*state, other), 0U) << "alone on its track";

    TextPatch look;
    // The look entry brings strokes, a weight of 300 and a size of 150. The weight must reach the
    // other titles and the size must not, which is why it differs from the 96 expected below.
    look.look_entry =
        kavro_text::edits::LookEntry{"neon", json::Object{{"strokes", kavro_text::build::part_on("strokes")}},
                                     json::Object{{"fontWeight", 300}, {"fontSize", 150}}};
    look.bubble = std::optional<std::string>("round");
    ASSERT_TRUE(titles::change_text(*state, a, look));
    // A copy of the whole recipe, taken before the style is handed on, so the source can be
    // compared with itself afterwards.
    const json::Value source = *lt::title_recipe(layer(a));
    const std::size_t before = steps();
    // Kept from before the change, as the style handed over must not alter it.
    const double size_b = item(b).typography.font_size;
    // The return value counts the titles that were changed, here b and the one without a size, and
    // leaves out the source.
    EXPECT_EQ(titles::apply_style_to_track(*state, a), 2U);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(*state), "Style applied to 2 titles");
    EXPECT_EQ(*lt::title_recipe(layer(a)), source) << "the source is left as it is";
    for (const std::string& mate : {b, *c}) {
        SCOPED_TRACE(mate);
        const json::Value& r = *lt::title_recipe(layer(mate));
        // The whole look is compared, so nothing of a title's former look may be left mixed in
        // with the new one.
        EXPECT_EQ(r.at("look"), source.at("look"));
        EXPECT_EQ(r.at("lookId"), "neon") << "the source's library look goes along";
        EXPECT_EQ(r.at("bubble"), "round");
        EXPECT_EQ(r.at("typography").at("fontWeight"), 300);
    }
    EXPECT_EQ(item(b).text, "Second") << "the words stay";
    EXPECT_EQ(item(b).typography.font_size, size_b) << "each title keeps its size";
    EXPECT_EQ(lt::title_recipe(layer(*c))->at("typography").at("fontSize"), 96) << "or takes 96 without one";
    EXPECT_NE(item(other).look, item(a).look) << "other tracks keep theirs";
    // The mates already have the style, so the second call counts none and adds no step.
    EXPECT_EQ(titles::apply_style_to_track(*state, a), 0U) << "nothing left to change";
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(Titles, FindAndReplaceOverTitlesAndCaptions) {
    const std::string a = add("Sale today");
    state->seek(6);
    const std::string b = add("Last sale, big SALE");
    // A caption page holding the word too.
    json::set(state->doc.project.options.extra, "captions",
              json::parse(R"({"on":true,"template":"plain","heard":{"words":[{"t":"sale","s":0.5,"e":0.9},)"
                          R"({"t":"starts","s":1.0,"e":1.4}]}})")
                  .value());
    const auto found = titles::find_words(*state, "sale", kavro_text::edits::MatchCase::No);
    // There is one entry for each title or caption, with a count of the matches in it: 1, 2 and 1.
    // Case is ignored, so "Sale" and "SALE" count for "sale".
    ASSERT_EQ(found.size(), 3U);
    EXPECT_EQ(found[0], (titles::Found{titles::Found::Kind::Title, a, "Sale today", 1}));
    EXPECT_EQ(found[1].count, 2U);
    EXPECT_EQ(found[2].kind, titles::Found::Kind::Caption);
    const std::size_t before = steps();
    // The result counts words and not places: 1 + 2 + 1 = 4, although only three places were
    // found.
    EXPECT_EQ(titles::replace_words(*state, "sale", "deal", kavro_text::edits::MatchCase::No), 4U)
        << "three title words and one caption";
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(*state), "Replaced \u201csale\u201d with \u201cdeal\u201d");
    // The new word goes in just as it was given. The capital of "Sale" is not carried over to
    // "deal".
    EXPECT_EQ(item(a).text, "deal today");
    EXPECT_EQ(item(b).text, "Last deal, big deal");
    const auto after = titles::find_words(*state, "deal", kavro_text::edits::MatchCase::No);
    ASSERT_EQ(after.size(), 3U);
    EXPECT_EQ(after[2].kind, titles::Found::Kind::Caption);
    EXPECT_EQ(after[2].text, "deal starts") << "the caption changed in the same step";
    ASSERT_TRUE(state->undo());
    // Comparing the full result of the search shows that titles and caption all came back with the
    // one undo.
    EXPECT_EQ(titles::find_words(*state, "sale", kavro_text::edits::MatchCase::No), found) << "one undo step";
    ASSERT_TRUE(state->redo());
    // A word that is nowhere gives 0 and adds no step.
    EXPECT_EQ(titles::replace_words(*state, "nowhere", "x", kavro_text::edits::MatchCase::No), 0U);
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(Titles, AccentedWordsAreFoundInEitherCaseInTitlesAndCaptionsAlike) {
    const std::string a = add("\u00c9T\u00c9 \U0001F600 \u00e9t\u00e9");
    json::set(state->doc.project.options.extra, "captions",
              json::parse(R"({"on":true,"template":"plain","heard":{"words":[{"t":"\u00c9t\u00e9","s":0.5,"e":0.9},)"
                          R"({"t":"chaud","s":1.0,"e":1.4}]}})")
                  .value());
    const auto found = titles::find_matches(*state, "\u00e9t\u00e9", kavro_text::edits::MatchCase::No);
    // Unlike find_words, this gives one entry for each match, so the title appears twice, followed
    // by the caption.
    ASSERT_EQ(found.size(), 3U);
    EXPECT_EQ(found[0].layer, a);
    EXPECT_EQ(found[0].at, 0U);
    // Offsets count UTF-16 units: three letters, a space, two units for the emoji and a space make
    // 7. Counted in bytes the word would start at 11.
    EXPECT_EQ(found[1].at, 7U) << "the emoji before counts two units";
    EXPECT_EQ(found[2].kind, titles::Found::Kind::Caption);
    // With case respected only the title's last word is left, since its first is all capitals and
    // the caption's begins with one.
    EXPECT_EQ(titles::find_matches(*state, "\u00e9t\u00e9", kavro_text::edits::MatchCase::Yes).size(), 1U);

    // The caption's occurrence alone, then the title's second one by its offset.
    EXPECT_EQ(titles::replace_words(*state, "\u00e9t\u00e9", "summer", kavro_text::edits::MatchCase::No, &found[2]),
              1U);
    EXPECT_EQ(kavro_text::captions::caption_cues_of(state->doc.project, 0).at(0).text, "summer chaud");
    EXPECT_EQ(item(a).text, "\u00c9T\u00c9 \U0001F600 \u00e9t\u00e9");
    EXPECT_EQ(titles::replace_words(*state, "\u00e9t\u00e9", "summer", kavro_text::edits::MatchCase::No, &found[1]),
              1U);
    // The first word of the title matches too, but it stays, because the replacement goes by the
    // offset and not by the first match.
    EXPECT_EQ(item(a).text, "\u00c9T\u00c9 \U0001F600 summer");
    // Only the title's first word is left to match by now, so a replacement without a given place
    // changes one.
    EXPECT_EQ(titles::replace_words(*state, "\u00e9t\u00e9", "summer", kavro_text::edits::MatchCase::No), 1U);
    EXPECT_EQ(item(a).text, "summer \U0001F600 summer");
}

TEST_F(Titles, MatchesOfTitlesAtOneTimeGoByLaneWhateverTheProjectsOrder) {
    state->seek(2);
    // This title is added first and so stands first in the project's list, although it is expected
    // last in the search.
    const std::string upper = add("sale up");
    const std::string lower = add("sale down");
    const std::string early = [&] {
        state->seek(1);
        return add("sale first");
    }();
    // The first title listed goes to the upper lane, the second to the lowest.
    auto layers = std::vector<kavro_core::overlays::Overlay>(state->doc.overlays.begin(), state->doc.overlays.end());
    for (auto& o : layers) {
        if (o.id == upper) o.lane = 1;
        if (o.id == lower || o.id == early) o.lane = 0;
    }
    // The test means something only if the list order disagrees with the expected one, so this is
    // made sure of before going on.
    ASSERT_EQ(layers.front().id, upper);
    open(cuts({clips::cut(0, 10)}).with_layers(layers));
    std::vector<std::string> order;
    for (const auto& m : titles::find_matches(*state, "sale", kavro_text::edits::MatchCase::No)) {
        order.push_back(m.layer);
    }
    // Time comes first, so the title at 1 s leads. The other two both start at 2 s, and there lane
    // 0 goes before lane 1.
    EXPECT_EQ(order, (std::vector<std::string>{early, lower, upper}));
}

TEST_F(Titles, ATitleDroppedOnTheMainTrackGoesOnALayerTrack) {
    namespace ma = kavro_editor::editor::media_actions;
    // Builds the title without adding it to the project, so each case below can drop the same one.
    const auto visual = titles::new_title_visual(titles::fresh_default(*state), counter);
    ASSERT_TRUE(visual);
    struct Case {
        const char* name;
        ma::DropTarget target;
        double start;
    };
    // After the last cut the title is pulled back to end with the video.
    const Case cases[] = {{"into the main track after the last cut", ma::MainAt{1}, 5},
                          {"onto a cut", ma::OntoCut{0}, 0},
                          {"on a layer track", ma::OnTrack{0, 3}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t cuts = state->doc.project.items.size();
        ASSERT_TRUE(state->drop_media(*visual, c.target, 5));
        // Neither a drop between cuts nor one onto a cut may insert or replace anything there,
        // because a title belongs over the video.
        EXPECT_EQ(state->doc.project.items.size(), cuts) << "the main track is left alone";
        ASSERT_EQ(state->doc.overlays.size(), 1U);
        EXPECT_DOUBLE_EQ(state->doc.overlays[0].start, c.start) << "where it was let go";
        EXPECT_EQ(last_label(*state), "Added a text on Overlay 1");
        // Taken back so that the next case finds no layers: the checks expect exactly one title,
        // and on Overlay 1.
        ASSERT_TRUE(state->undo());
    }
}

}  // namespace
