// Text templates through the session: a template's elements become one group of layers added as one undo step,
// stacked on lanes free over their times and compressed to the room left; refusals are one sentence and leave the
// project, the pick and the history as they were.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_text/registry.h"
#include "support/dejavu_book.h"

namespace {

using namespace edit_fixture;
namespace json = kavro_core::json;
namespace titles = kavro_editor::editor::titles;
using kavro_core::overlays::Overlay;

// A template of a shape and two titles over `duration` seconds (the second title from 1 s).
kavro_text::registry::TemplateEntry entry(double duration = 4) {
    // In the format string doubled braces stand for plain JSON braces and {0} for the duration,
    // which is the scene's length and the end of every element. The second title always starts at
    // 1 s, so the duration must be above 1.
    const std::string scene = fmt::format(
        R"({{"duration":{0},"elements":[)"
        R"({{"type":"shape","shape":"rect","paint":{{"kind":"solid","color":"#ff0000"}},"width":0.3,"height":0.1,)"
        R"("start":0,"end":{0},"placement":{{"x":0.5,"y":0.8}}}},)"
        R"({{"text":"Hello","typography":{{"fontFamily":"DejaVu Sans","fontSize":90}},"start":0,"end":{0},)"
        R"("placement":{{"x":0.5,"y":0.5}}}},)"
        R"({{"text":"World","typography":{{"fontFamily":"DejaVu Sans"}},"start":1,"end":{0},)"
        R"("placement":{{"x":0.5,"y":0.65}}}}]}})",
        duration);
    kavro_text::registry::TemplateEntry e;
    e.id = "tpl-test";
    e.name = "Test";
    e.category = "intro";
    e.scene = *json::parse(scene);
    return e;
}

// A project with one cut of 10 s, and a text world that gives the titles fonts to be measured
// with. GoogleTest builds the fixture anew for each test, so a test may take the fonts away
// without putting them back.
class TextTemplates : public EditorTest {
  protected:
    kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    std::uint64_t counter = 0;

    void SetUp() override { open(cuts({clips::cut(0, 10)})); }
    void open_with(std::vector<Overlay> layers) { open(cuts({clips::cut(0, 10)}).with_layers(std::move(layers))); }
    // Gives null for an unknown id. The pointer leads into the project's own list, so it should be
    // looked up again after any change to the project.
    const Overlay* layer(std::string_view id) const {
        for (const auto& o : state->doc.overlays) {
            if (o.id == id) return &o;
        }
        return nullptr;
    }
};

TEST_F(TextTemplates, AddedAsOneGroupInOneStepWithTheFirstTitlePicked) {
    state->seek(2);
    const std::size_t before = steps();
    const std::string saved = saved_text();
    const auto ids = titles::add_text_template(*state, entry(), counter);
    ASSERT_TRUE(ids);
    ASSERT_EQ(ids->size(), 3u);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(*state), "Added the Test template");
    EXPECT_EQ(state->editing.pick.overlay, std::optional<std::string>((*ids)[1])) << "the first title, not the shape";
    // Holds a view into the first layer's group name, not a copy, so it has to be read before the
    // undo below removes that layer.
    std::optional<std::string_view> group;
    for (std::size_t i = 0; i < ids->size(); ++i) {
        SCOPED_TRACE(i);
        const Overlay* o = layer((*ids)[i]);
        ASSERT_NE(o, nullptr);
        // The ids come in the order of the template's elements: the shape at 0, "Hello" at 1 and
        // "World" at 2.
        EXPECT_EQ(o->lane, i) << "each element above the one before";
        ASSERT_TRUE(o->group());
        if (!group) group = o->group();
        EXPECT_EQ(o->group(), group);
        // Element times count from the playhead at 2 s: "World" starts at 2 + 1 = 3 and the others
        // at 2, and all of them end at 2 + 4 = 6.
        EXPECT_DOUBLE_EQ(o->start, i == 2 ? 3 : 2);
        EXPECT_DOUBLE_EQ(o->end, 6);
    }
    EXPECT_EQ(group->substr(0, 6), "group-");
    // The prefix "group-" has 6 characters, which leaves 8 for the part that tells groups apart.
    EXPECT_EQ(group->size(), 14u);
    EXPECT_TRUE(kavro_core::edits::live_text::title_recipe(*layer((*ids)[1])) != nullptr);
    // The helper leaves the change in place when it is done, so the undo after it still has the
    // template to take away.
    expect_undo_redo_exact(saved);
    ASSERT_TRUE(state->undo());
    EXPECT_TRUE(state->doc.overlays.empty());
}

TEST_F(TextTemplates, StacksAboveLayersInTheWayAndCompressesToTheRoomLeft) {
    open_with({clips::layer("ov-a", 0, 0, 10), clips::layer("ov-b", 1, 0, 7.5)});
    // From 7 s there are 3 s left of 10, so all times are scaled by 3/6. The second title's start
    // of 1 s becomes 0.5 s, which puts it at 7.5.
    state->seek(7);
    const auto ids = titles::add_text_template(*state, entry(6), counter);
    ASSERT_TRUE(ids);
    ASSERT_EQ(ids->size(), 3u);
    // The 6 s template gets 3 s: halved, it ends with the video.
    const Overlay* shape = layer((*ids)[0]);
    const Overlay* second = layer((*ids)[2]);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_DOUBLE_EQ(shape->start, 7);
    EXPECT_DOUBLE_EQ(shape->end, 10);
    EXPECT_DOUBLE_EQ(second->start, 7.5);
    // Lane 0 is taken over the whole span and lane 1 until 7.5 s: the shape goes to lane 2 and the titles above it.
    EXPECT_EQ(shape->lane, 2u);
    EXPECT_EQ(layer((*ids)[1])->lane, 3u);
    // Lane 1 is free from 7.5 s on, just when this title starts, yet it goes to lane 4: the order
    // of the elements comes before filling a gap lower down.
    EXPECT_EQ(second->lane, 4u);
}

TEST_F(TextTemplates, RefusedWithOneSentenceAndNothingChanged) {
    // Layers short enough to stay clear of a template placed from 5 s.
    const auto many = [](std::size_t n) {
        std::vector<Overlay> out;
        for (std::size_t i = 0; i < n; ++i) {
            // Ten layers share each half second, one on each lane. The division is of whole
            // numbers, so layer 97 starts at 9 * 0.5 = 4.5 and ends at 4.9, just short of the
            // playhead at 5.
            const double at = static_cast<double>(i / 10) * 0.5;
            out.push_back(clips::layer(fmt::format("ov-{}", i), i % 10, at, at + 0.4));
        }
        return out;
    };
    // One layer over the whole video on each of the ten lanes. That is far from 100 layers, so
    // only the limit on tracks can refuse the template.
    std::vector<Overlay> walls;
    for (std::uint64_t lane = 0; lane < 10; ++lane)
        walls.push_back(clips::layer(fmt::format("ov-w{}", lane), lane, 0, 10));
    struct Case {
        std::string_view name;
        std::vector<Overlay> layers;
        double playhead;
        std::optional<std::string> said;  // none: added
    };
    // Each limit is tried from both sides: 0.4 s of room is refused and 0.5 s is enough, while 98
    // + 3 = 101 layers are one too many and 97 + 3 = 100 just fit.
    const Case cases[] = {
        {"0.4 s before the end", {}, 9.6, std::string(titles::NO_TEMPLATE_ROOM)},
        {"0.5 s before the end", {}, 9.5, std::nullopt},
        {"98 layers and 3 more", many(98), 5, "At most 100 pictures over the video."},
        {"97 layers and 3 more", many(97), 5, std::nullopt},
        {"every lane taken", walls, 5, "At most 10 tracks of pictures over the video."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open_with(c.layers);
        state->seek(c.playhead);
        // Cleared after opening and seeking, so the comparison below sees only what this one
        // attempt said.
        state->messages.clear();
        const std::size_t before = steps();
        const std::string saved = saved_text();
        const auto ids = titles::add_text_template(*state, entry(), counter);
        if (c.said) {
            EXPECT_FALSE(ids);
            EXPECT_EQ(state->messages, std::vector<std::string>{*c.said});
            EXPECT_EQ(steps(), before);
            EXPECT_EQ(saved_text(), saved);
            EXPECT_FALSE(state->editing.pick.overlay);
        } else {
            ASSERT_TRUE(ids);
            // A template goes in whole: all three elements are there, or, in the refused cases,
            // none.
            EXPECT_EQ(state->doc.overlays.size(), c.layers.size() + 3);
        }
    }
}

TEST_F(TextTemplates, NothingIsAddedBeforeTheFontsOrWhenNoElementReadsAndThatIsSaid) {
    auto blank = entry();
    // One element has only spaces and the other has a number where the text should be. Neither can
    // be read as a title, so nothing is left to add. This is tried while the fonts are present, so
    // the refusal can only be about the template.
    blank.scene = *json::parse(R"({"duration":2,"elements":[{"text":"  "},{"text":7}]})");
    const std::string saved = saved_text();
    state->messages.clear();
    EXPECT_FALSE(titles::add_text_template(*state, blank, counter));
    EXPECT_EQ(state->messages, std::vector<std::string>{"The Test template has nothing that can be shown."});
    // Without a text world nothing can be measured, and a good template is refused with the
    // sentence about fonts.
    kavro_text::live::set_world(nullptr);
    state->messages.clear();
    EXPECT_FALSE(titles::add_text_template(*state, entry(), counter));
    EXPECT_EQ(state->messages, std::vector<std::string>{std::string(titles::FONTS_LOADING)});
    EXPECT_EQ(saved_text(), saved);
}

TEST_F(TextTemplates, AnEmptyOwnVideoTakesTheTemplatesLength) {
    // A video of length 0 has no room to squeeze a template into, so the template keeps its own 4
    // s instead of being refused.
    open(cuts({}).lasting(0));
    const auto ids = titles::add_text_template(*state, entry(4), counter);
    ASSERT_TRUE(ids);
    EXPECT_DOUBLE_EQ(layer((*ids)[0])->end, 4);
}

}  // namespace
