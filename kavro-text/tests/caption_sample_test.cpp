// The sample caption of a preview tile: the template's tile copy, the sample sentence laid out on a square
// picture, and which animations play in it.
#include <gtest/gtest.h>

#include "kavro_test/paths.h"
#include "support/dejavu_book.h"

#include "kavro_text/captions/motion.h"
#include "kavro_text/captions/sample.h"

#include <boost/json/parse.hpp>

namespace kavro_text::captions::sample {
namespace {

// The fitting floor scales with the type size. The tile's size is 16.5 whatever the template had,
// so a floor of 4 under a size of 6 becomes 4 / 6 * 16.5 = 11. A limit of one line is raised to
// two, while three lines pass unchanged.
TEST(TileTemplate, FitsTheTemplateToASquareTile) {
    struct Case {
        const char* what;
        double size_vmin, min_vmin, max_lines;
        double want_min, want_lines;
    };
    const Case cases[] = {
        {"the fitting floor keeps its ratio", 6, 4, 1, 11, 2},
        {"three lines stay three", 8, 2, 3, 16.5 / 8 * 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Dereferencing into an auto variable copies the plain template, so one case's changes
        // don't leak into the next.
        auto t = *templates::plain_template();
        t.text.size_vmin = c.size_vmin;
        t.text.auto_fit = types::AutoFit{c.min_vmin};
        t.layout.max_lines = c.max_lines;
        // Both transitions and a third place value are set beforehand; otherwise the checks that
        // the tile drops them could pass on a template that never had any.
        t.animation.in = types::PageAnim{"fade", 300, "", std::nullopt, std::nullopt};
        t.animation.out = t.animation.in;
        t.position.wide = {85, 70, 30.0};
        const auto tile = tile_template(t);
        EXPECT_DOUBLE_EQ(tile.text.size_vmin, 16.5);
        EXPECT_NEAR(tile.text.auto_fit->min_vmin, c.want_min, 1e-12);
        EXPECT_DOUBLE_EQ(tile.layout.max_lines, c.want_lines);
        EXPECT_FALSE(tile.animation.in || tile.animation.out);
        for (const auto* p : {&tile.position.wide, &tile.position.tall})
            EXPECT_EQ(*p, (types::Place{50, 92, std::nullopt}));
    }
}

// An unknown template name with an empty library must still give a page, so a tile never depends
// on the lookup succeeding.
TEST(SampleLayout, LaysTheSentenceOutOnASquare) {
    auto measure = layout::CanvasMeasure::over(test::dejavu_book());
    ASSERT_TRUE(measure);
    const templates::CaptionLibrary empty;
    const auto l = sample_layout(std::string("no such template"), empty, *measure);
    EXPECT_EQ(l.width, SAMPLE_SIDE);
    EXPECT_EQ(l.height, SAMPLE_SIDE);
    ASSERT_FALSE(l.pages.empty());
    std::size_t words = 0;
    for (const auto& p : l.pages)
        for (const auto& line : p.lines) words += line.words.size();
    EXPECT_EQ(words, 4U);
    // The last page must stay up for at least 1.3, so that the preview has time to show the
    // sentence.
    EXPECT_GE(l.pages.back().end, 1.3);
    EXPECT_FALSE(l.motion);  // a plain template without a choice does not move

    settings::CaptionSettings track;
    track.on = true;
    track.template_id = "plain";
    // Size 2 would double the caption on a track. An equal page size below shows that the track's
    // scale is dropped before layout.
    track.size = 2;
    const auto looked = sample_layout(track, empty, *measure);
    ASSERT_FALSE(looked.pages.empty());
    EXPECT_DOUBLE_EQ(looked.pages[0].size, l.pages[0].size);  // the tile sets its own size
}

TEST(SampleLayout, AnimatedStylesPlayTheirLoopButNoPageTransitions) {
    auto measure = layout::CanvasMeasure::over(test::dejavu_book());
    ASSERT_TRUE(measure);
    // The library entries further down take the addresses of these elements. The vector must be
    // full by then, because a later push_back could reallocate it and leave the pointers dangling.
    std::vector<boost::json::value> data;
    for (const char* d :
         {R"({"definition":{"id":"in-pop","type":"in","impl":"pop","name":"Pop","duration":0.5,"params":{}}})",
          R"({"definition":{"id":"out-fade","type":"out","impl":"fade","name":"Fade","duration":0.5,"params":{}}})",
          R"({"definition":{"id":"loop-wave","type":"loop","impl":"wave","name":"Wave","duration":1,"params":{}}})"})
        data.push_back(boost::json::parse(d));
    // A library style with default entrance, exit and loop: the boxed test template with animated-style
    // information.
    auto boxed = boost::json::parse(
        kavro_os::read_all(std::string(kavro_test::paths::TEXT_DATA) + "/captions/boxed.json").value());
    // This is a reference into boxed, so the new id and the lab block change the very value the
    // library entry points to.
    auto& tpl = boxed.as_object()["template"].as_object();
    tpl["id"] = "styled";
    tpl["lab"] =
        boost::json::parse(R"({"defaults":{"in":"in-pop","out":"out-fade","loop":"loop-wave"},"activeColor":"#FFD400",)"
                           R"("inactiveColor":"#FFFFFF","highlightBackground":"#FF3B5C","highlightPaddingEm":0.1,)"
                           R"("highlightRadiusEm":0.2,"highlightTiming":0.12,"emphasisScale":1.15})");
    const auto library = templates::CaptionLibrary::of({{"animation", "", "user", &data[0], "anim:caption:in-pop"},
                                                        {"animation", "", "user", &data[1], "anim:caption:out-fade"},
                                                        {"animation", "", "user", &data[2], "anim:caption:loop-wave"},
                                                        {"caption", "", "builtin", &boxed, "styled"}});
    // Checked first because sample_layout also lays out unknown names; a failed lookup would
    // otherwise show up later as missing motion.
    ASSERT_EQ(library.find("styled")->id, "styled");
    const auto l = sample_layout(std::string("styled"), library, *measure);
    ASSERT_TRUE(l.motion);
    // The style's defaults name an entrance and an exit that the library holds, yet the tile
    // leaves both out and keeps the loop.
    EXPECT_FALSE(l.motion->in || l.motion->out);
    EXPECT_TRUE(l.motion->loop);
    // The wave moves letters: the tile's words are laid out with their letters' places, as a track's are.
    EXPECT_TRUE(l.letters);
    EXPECT_FALSE(l.pages.front().lines.front().words.front().chars.empty());
    ASSERT_TRUE(l.fonts);
    EXPECT_EQ(*l.fonts, library.fonts());
    // An explicit choice is treated differently from a default: in-pop passed by the caller does
    // play, even on the plain template, which has no motion of its own.
    settings::AnimChoice chosen;
    chosen.in = "in-pop";
    const auto with_choice = sample_layout(std::string("plain"), library, *measure, chosen);
    ASSERT_TRUE(with_choice.motion);
    EXPECT_TRUE(with_choice.motion->in);
}

}  // namespace
}  // namespace kavro_text::captions::sample
