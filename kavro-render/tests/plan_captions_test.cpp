// Caption tracks in the frame: the page shown at the plan's time becomes one full-frame live layer on top.
#include "kavro_render/plan/captions.h"

#include <gtest/gtest.h>

namespace kavro_render {
namespace {

using captions::CaptionLayout;

// A layout that draws nothing; the planner only needs its pages.
class Pages final : public CaptionLayout {
  public:
    using CaptionLayout::CaptionLayout;
    // Identity is the only equality here: another Pages with the same spans counts as different,
    // so the tests below share one layout object between the plans they compare.
    bool equals(const live::LivePayload& o) const override { return &o == this; }
    std::string text_form() const override { return "pages"; }
};

TEST(CaptionLayout, PageAtFindsTheHalfOpenSpan) {
    const Pages layout({{1, 2}, {2, 3}, {5, 6}});
    const std::pair<double, std::optional<std::size_t>> cases[] = {
        {0.5, std::nullopt}, {1, 0}, {1.999, 0},        {2, 1}, {2.5, 1}, {3, std::nullopt},
        {4, std::nullopt},   {5, 2}, {6, std::nullopt},
    };
    // A page holds its start but not its end: at 2 the first page has ended and the second begun,
    // giving index 1, while 3 and 4 fall in the gap and 6 is past the last page.
    for (const auto& [t, want] : cases) {
        SCOPED_TRACE(t);
        EXPECT_EQ(layout.page_at(t), want);
    }
    EXPECT_EQ(Pages(std::vector<CaptionLayout::Page>{}).page_at(0), std::nullopt);
}

TEST(AddCaptionsAs, OneTopLayerWhileAPageIsShown) {
    const auto layout = std::make_shared<const Pages>(std::vector<CaptionLayout::Page>{{1, 2}, {3, 4}});
    plan::FramePlan p;
    p.width = 1280;
    p.height = 720;
    p.frame = 45;  // 1.5 s at 30 fps
    plan::add_captions_as(p, layout, "captions", 30);
    plan::add_captions_as(p, layout, "captions:de", 30);
    ASSERT_EQ(p.top.size(), 2U);
    EXPECT_TRUE(p.layers.empty());
    // This refers into p.top and is read again further down, so p must not gain or lose layers
    // after this point; the later steps work on a copy.
    const auto& source = std::get<plan::LiveSource>(p.top[0].source.v);
    ASSERT_TRUE(source.draw);
    EXPECT_EQ(source.draw->id, "captions");
    EXPECT_EQ(source.draw->what.kind, live::LiveKind::Captions);
    EXPECT_EQ(source.draw->frame, (std::pair<std::uint32_t, std::uint32_t>{1280, 720}));
    EXPECT_EQ(source.draw->t, 1.0);  // the page's start: every frame of the page has one serial
    EXPECT_TRUE(std::holds_alternative<plan::WhoCaptions>(p.top[0].who));
    EXPECT_EQ(p.top[0].centre, (plan::Pair{640, 360}));
    EXPECT_EQ(std::get<plan::LiveSource>(p.top[1].source.v).draw->id, "captions:de");

    plan::FramePlan same = p;
    // The copy already carries both tracks' layers and a call appends, so the list is emptied
    // first. Frame 50 is 1.67 s, still inside the page from 1 to 2.
    same.top.clear();
    same.frame = 50;
    plan::add_captions_as(same, layout, "captions", 30);
    ASSERT_EQ(same.top.size(), 1U);
    EXPECT_EQ(std::get<plan::LiveSource>(same.top[0].source.v).draw->serial(), source.draw->serial());

    // In seconds these are 0, 2, 2.5 and 6.67; 2 is the first page's excluded end.
    for (const std::int64_t frame : {0, 60, 75, 200}) {  // before, at the end of a page, between, after
        plan::FramePlan none;
        none.width = 1280;
        none.height = 720;
        none.frame = frame;
        plan::add_captions_as(none, layout, "captions", 30);
        EXPECT_TRUE(none.top.empty()) << frame;
    }
    plan::FramePlan empty;
    empty.width = 1280;
    empty.height = 720;
    empty.frame = 45;
    // Frame 45 shows a page at rate 30, so only the null layout and the zero rate can keep the
    // list empty.
    plan::add_captions_as(empty, nullptr, "captions", 30);
    plan::add_captions_as(empty, layout, "captions", 0);
    EXPECT_TRUE(empty.top.empty());
}

TEST(CaptionTrackId, MainLanguageAndNumber) {
    // Track 0 ignores its language; a later track uses its language, or its number when the
    // language is empty.
    EXPECT_EQ(captions::track_id(0, "de"), "captions");
    EXPECT_EQ(captions::track_id(1, "de"), "captions:de");
    EXPECT_EQ(captions::track_id(3, ""), "captions:3");
}

}  // namespace
}  // namespace kavro_render
