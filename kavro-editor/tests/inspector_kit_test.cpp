// The inspector's widget kit drawn headlessly: card geometry and nesting, the slider's mapping of the pointer and
// the keyboard, its tick dots and colour tracks, number fields, switches with a busy state, tabs and pill rows.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "harness.h"
#include "kavro_editor/inspector/cards.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/inspector/tabs.h"

using namespace kavro_editor;
using ui::a11y::Role;

namespace {

// Sets the ink and the two card colours and leaves the other members of Colours as they are
// constructed, since the tests below compare geometry and values rather than these shades.
inspector::Colours colours() {
    inspector::Colours c;
    c.ink = ui::Color::hex(0xFAFAFA);
    c.card_fill = ui::Color::hex(0x2C2C2C);
    c.card_border = ui::Color::hex(0x383838);
    return c;
}

// Members are built in the order written, and scene takes window by reference, so window has to
// stay above scene. Each test gets a Kit of its own and starts with no widget state from another
// test.
struct Kit : ::testing::Test {
    kavro_os::window::Headless window{800, 600};
    harness::Scene scene{window};
    inspector::Colours c = colours();

    // Searches the accessibility tree that the drawn frames left in the scene, so a frame must
    // have been stepped first. It gives null when nothing carries the label, which some tests use
    // as the expected result; the others assert before they dereference. The role separates nodes
    // that share a label.
    const ui::a11y::Node* node(std::string_view label, std::optional<Role> role = std::nullopt) {
        return scene.gui.a11y().find_label(label, role);
    }
    void click_at(float x, float y) { window.click(scene, x, y); }
};

}  // namespace

TEST_F(Kit, CardsCloseAtTheirBottomAndSplitIntoTheNextOrALine) {
    // The card calls need the Ui handed to the draw callback, so their results are stored here and
    // compared once the frame is over.
    struct Got {
        float first = 0, bottom = 0, next = 0, line = 0, none = 0, inner_first = 0, inner_bottom = 0;
        std::size_t open_inside = 0, open_after = 0;
    } got;
    scene.draw = [&](const ui::Ui& ui) {
        // begin returns the y where the body starts, 12 points below the card's top: 100 gives
        // 112, and the card nested at 120 gives 132.
        got.first = inspector::cards::begin(ui, 20, 100, 300);
        got.inner_first = inspector::cards::begin(ui, 40, 120, 200);
        got.open_inside = inspector::cards::open_count();
        // end adds 10 points under the body and closes the card opened last, so 140 gives 150 and
        // the outer card stays open for the split below.
        got.inner_bottom = inspector::cards::end(ui, c, 140);
        // split closes the outer card at 160 + 10 = 170, leaves a gap of 10 and starts a new body
        // at 180 + 12 = 192. The new card is open again, so it needs the end that follows.
        got.next = inspector::cards::split(ui, c, 0, 0, 160);
        got.bottom = inspector::cards::end(ui, c, 200);
        got.line = inspector::cards::split(ui, c, 20, 300, 50);
        // An end without an open card hands back the y it was given and leaves the count at 0
        // rather than below it.
        got.none = inspector::cards::end(ui, c, 77);
        got.open_after = inspector::cards::open_count();
    };
    scene.step();
    EXPECT_EQ(got.first, 112);
    EXPECT_EQ(got.inner_first, 132);
    EXPECT_EQ(got.open_inside, 2u);
    EXPECT_EQ(got.inner_bottom, 150) << "the innermost card closes first";
    EXPECT_EQ(got.next, 192) << "split closes at 170 and opens the next card at 180";
    EXPECT_EQ(got.bottom, 210);
    EXPECT_EQ(got.line, 68) << "with no open card split is a separator line";
    EXPECT_EQ(got.none, 77);
    EXPECT_EQ(got.open_after, 0u);
}

TEST_F(Kit, AWrappedCardTakesNoRoomWhenItsBodyShowsNothing) {
    // Starting at -1 keeps a draw that never ran from passing for the expected height of 0.
    float empty = -1, full = -1;
    scene.draw = [&](const ui::Ui& ui) {
        // A body height of 0.4 counts as nothing, so the padding is dropped too and the result is
        // 0, not a thin empty card.
        empty = inspector::cards::wrap(ui, c, 10, 10, 300, [](const ui::Ui&, float, float, float) { return 0.4f; });
        // The body is inset by 14 points on each side and 12 at the top: x 10 + 14 = 24, y 10 + 12
        // = 22, width 300 - 28 = 272.
        full = inspector::cards::wrap(ui, c, 10, 10, 300, [](const ui::Ui&, float x, float y, float w) {
            EXPECT_EQ(x, 24);
            EXPECT_EQ(y, 22);
            EXPECT_EQ(w, 272);
            return 50.0f;
        });
    };
    scene.step();
    EXPECT_EQ(empty, 0);
    // The 50 points of body cost 34 more: 12 above it and 22 after it.
    EXPECT_EQ(full, 84);
}

TEST_F(Kit, ASmoothSectionJumpsOnItsFirstFrameThenSlides) {
    // The body callback reads this by reference, so a new value here is the height measured in the
    // next frame.
    float body = 40;
    float shown = 0;
    scene.draw = [&](const ui::Ui& ui) {
        shown = inspector::cards::smooth(ui, "frame", "Cut(0)", 10, 10, 300,
                                         [&](const ui::Ui&, float, float, float) { return body; });
    };
    // A fixed frame time makes the slide repeatable. One frame of 0.06 s must leave the height
    // part of the way from 40 to 140, and six frames, 0.36 s in all, must finish it.
    window.set_frame_time(std::chrono::duration<float>(0.06f));
    scene.step();
    EXPECT_EQ(shown, 40) << "no animation on the first frame";
    body = 140;
    scene.step();
    EXPECT_GT(shown, 40);
    EXPECT_LT(shown, 140);
    for (int i = 0; i < 5; ++i) {
        scene.step();
    }
    // The comparison is exact, so the slide has to settle on the target and not merely come close
    // to it.
    EXPECT_EQ(shown, 140);
}

TEST(KitRange, ThePointerMapsToTheRangeWithTenPointEnds) {
    // The track spans x 100 to 320. Taking 10 points off each end leaves 110 to 310, the part over
    // which the value runs from min to max.
    const ui::Rect track{100, 0, 320, 28};  // inner width 200
    struct Case {
        float x;
        double min, max, step, want;
    };
    // A pointer in an end is clamped: 105 gives 0 and 315 gives 100. Inside, x 160 is a quarter of
    // the way, so 5 to 500 gives 128.75, which step 1 rounds to 129. Step 0 means no rounding, so
    // 211 stays 50.5. With step 5, 214 stands for 52 and goes to 50, while 216 stands for 53 and
    // goes to 55.
    const Case cases[] = {
        {100, 0, 100, 1, 0},   {105, 0, 100, 1, 0},    {110, 0, 100, 1, 0},      {210, 0, 100, 1, 50},
        {315, 0, 100, 1, 100}, {211, 0, 100, 0, 50.5}, {160, -60, 20, 0.1, -40}, {160, 5, 500, 1, 129},
        {211, 0, 100, 5, 50},  {214, 0, 100, 5, 50},   {216, 0, 100, 5, 55},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << k.x << " step " << k.step);
        // The pointer's share of the track is worked out in single precision.
        EXPECT_NEAR(inspector::range_value(track, k.x, k.min, k.max, k.step), k.want, 1e-5);
    }
}

TEST(KitRange, DotsFollowTheStepsOrRoundValues) {
    // inner is the track width without its ends, dots the expected count, and second the place of
    // the second dot as a fraction of the range.
    struct Case {
        const char* what;
        double min, max, step;
        float inner;
        std::size_t dots;
        double second;
    };
    // Both ends get a dot, so ten steps make 11. The range of 2.9999999 shows that the step count
    // is rounded, not cut down to 2. A hundred steps would lie 2 points apart on 200 points, so
    // dots at every tenth of the range replace them.
    const Case cases[] = {
        {"ten steps 20 points apart", 0, 10, 1, 200, 11, 0.1},
        {"almost three steps count as three", 0, 2.9999999, 1, 200, 4, 1 / 2.9999999},
        {"a hundred steps fall back to round values", 0, 100, 1, 200, 11, 0.1},
        {"continuous ranges draw none", 0, 1, 0, 200, 0, 0},
        {"too narrow draws none", 0, 10, 1, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto dots = inspector::dot_fractions(k.min, k.max, k.step, k.inner);
        ASSERT_EQ(dots.size(), k.dots);
        // The cases without dots have no elements to index.
        if (k.dots > 1) {
            EXPECT_NEAR(dots[0], 0, 1e-12);
            EXPECT_NEAR(dots[1], k.second, 1e-9);
        }
    }
}

TEST(KitColour, HuesAndTracks) {
    EXPECT_EQ(inspector::css_hsl(0), (ui::Color{238, 43, 43, 255}));
    // Hues are degrees on a circle: 360 is 0 again, and -240 + 360 is 120.
    EXPECT_EQ(inspector::css_hsl(360), inspector::css_hsl(0));
    EXPECT_EQ(inspector::css_hsl(-240), inspector::css_hsl(120));
    EXPECT_EQ(inspector::css_hsl(120), (ui::Color{43, 238, 43, 255}));
    // The number of stops depends on the channel: three for "h" at hue 90 but two for "s", and the
    // "l" track ends in white whatever the hue passed here.
    EXPECT_EQ(inspector::hsl_track("h", 90).size(), 3u);
    EXPECT_EQ(inspector::hsl_track("s", 90).size(), 2u);
    EXPECT_EQ(inspector::hsl_track("l", 90).back(), ui::Color::hex(0xFFFFFF));
    EXPECT_EQ(inspector::adjust_track("temp")->size(), 3u);
    // A name without a colour track gives an empty optional, so a caller has to test the result
    // before using it.
    EXPECT_FALSE(inspector::adjust_track("contrast").has_value());
}

TEST(KitPills, PillsThatFitFillTheRow) {
    struct Case {
        const char* what;
        std::vector<float> labels;
        float avail;
        std::vector<float> want;
    };
    // A pill needs its label plus 20 points, and gaps of 6 lie between pills. Three pills in 300
    // share 300 - 12 = 288, or 96 each if none needs more. With a 170 point pill the needs add up
    // to 280, so each pill gets a third of the 8 left over. Two of 220 exceed the row and are not
    // shrunk.
    const Case cases[] = {
        {"evenly", {30, 40, 50}, 300, {96, 96, 96}},
        {"each keeps its width plus a share", {30, 40, 150}, 300, {50 + 8.0f / 3, 60 + 8.0f / 3, 170 + 8.0f / 3}},
        {"wider than the row keeps its widths", {200, 200}, 300, {220, 220}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto got = inspector::pill_widths(k.labels, k.avail);
        ASSERT_EQ(got.size(), k.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], k.want[i], 1e-4);
        }
    }
}

TEST_F(Kit, ASliderFollowsThePointerAndItsArrowKeysOnceClicked) {
    double value = 50;
    int changes = 0;
    scene.draw = [&](const ui::Ui& ui) {
        const auto spec = inspector::slider_spec("Opacity", "%", 0, 0, 100, 1);
        // The slider keeps no value of its own: it returns a new one when the user changes it, and
        // the caller must store that for the next frame to start from it.
        if (const auto v = inspector::slider_with(ui, c, spec, 20, 20, 400, value)) {
            value = *v;
            ++changes;
        }
    };
    scene.step();
    scene.step();
    const auto* track = node("Opacity", Role::Slider);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->bounds, (ui::Rect{116, 23, 276, 51}));
    EXPECT_NE(node("50"), nullptr) << "the value box shows the value";

    // Two points into the track lies within the 10 point end, so the click gives the minimum. The
    // same click gives the slider the keyboard for the arrow keys below.
    click_at(track->bounds.min_x + 2, track->bounds.center_y());
    EXPECT_EQ(value, 0);
    window.press_combo(scene, "ArrowRight");
    EXPECT_EQ(value, 1);
    window.press_combo(scene, "Shift+ArrowRight");
    EXPECT_EQ(value, 11) << "Shift takes ten steps";
    window.press_combo(scene, "ArrowLeft");
    EXPECT_EQ(value, 10);
    // Counting reports, not comparing values, also catches a slider that reports an unchanged
    // value.
    const int before = changes;
    click_at(700, 500);  // a press elsewhere takes the keyboard away
    window.press_combo(scene, "ArrowRight");
    EXPECT_EQ(changes, before);
}

TEST_F(Kit, ANumberFieldDragsByItsSpeedAndSwitchesRefuseWhileBusy) {
    double value = 12;
    bool busy = true;
    int flips = 0;
    scene.draw = [&](const ui::Ui& ui) {
        // The last argument is the drag speed, here 1 per point, so the 30 point drag below takes
        // 12 to 42.
        if (const auto v = inspector::number(ui, c, {20, 20, 220, 54}, "Rotate", "\u00B0", value, 1)) {
            value = *v;
        }
        // The switch is passed as off in each frame, so a click is counted but never changes what
        // is drawn.
        if (inspector::switch_busy(ui, c, {20, 80, 320, 114}, "Stabilise", false, std::nullopt, busy)) {
            ++flips;
        }
    };
    scene.step();
    scene.step();
    const auto* field = node("Rotate", Role::TextField);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->bounds, (ui::Rect{92, 26, 220, 48})) << "128 wide and 22 high in a 200 pt row";
    // Hover, press, move and release each get a frame of their own, so the field sees them as
    // separate events. The distance is measured from the press at the centre.
    window.move_pointer(field->bounds.center_x(), field->bounds.center_y());
    scene.step();
    window.set_button(0, true);
    scene.step();
    window.move_pointer(field->bounds.center_x() + 30, field->bounds.center_y());
    scene.step();
    window.set_button(0, false);
    scene.step();
    EXPECT_DOUBLE_EQ(value, 42);

    // The node is looked up again on each call because busy changes in between. A failed ASSERT in
    // here leaves this lambda and not the whole test.
    const auto click_switch = [&] {
        const auto* sw = node("Stabilise", Role::Button);
        ASSERT_NE(sw, nullptr);
        EXPECT_EQ(sw->enabled, !busy);
        click_at(sw->bounds.center_x(), sw->bounds.center_y());
    };
    click_switch();
    scene.step();
    EXPECT_EQ(flips, 0) << "a busy switch never reports a click";
    // The frame after this redraws the switch as enabled; without it click_switch would still find
    // the busy node.
    busy = false;
    scene.step();
    click_switch();
    scene.step();
    EXPECT_EQ(flips, 1);
}

TEST_F(Kit, TabsReportTheClickedTabThePickedOneToo) {
    std::size_t picked = 0;
    std::vector<std::size_t> clicks;
    const std::array<std::string_view, 4> labels = {"Picture", "Mask", "Motion", "Colour"};
    scene.draw = [&](const ui::Ui& ui) {
        if (const auto i = inspector::tabs(ui, c, {0, 0, 400, 500}, labels, picked)) {
            clicks.push_back(*i);
            picked = *i;
        }
    };
    scene.step();
    scene.step();
    // The second click lands on the tab that is already picked and must be reported as well, which
    // is why clicks holds 2 twice.
    ASSERT_TRUE(scene.click_label("Motion"));
    scene.step();
    ASSERT_TRUE(scene.click_label("Motion"));
    scene.step();
    EXPECT_EQ(clicks, (std::vector<std::size_t>{2, 2}));
    const auto* first = node("Picture", Role::Button);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bounds.min_x, 8);
    EXPECT_EQ(first->bounds.min_y, 5);
    EXPECT_EQ(first->bounds.height(), 26);
}

TEST_F(Kit, APillRowScrollsToAPickedPillAndKeepsItsOffsetApart) {
    std::vector<inspector::Pill> pills;
    std::vector<std::string> keys;
    for (int i = 0; i < 12; ++i) {
        keys.push_back(fmt::format("kind-{}", i));
    }
    // Pills are made in a second loop, once keys has stopped growing, so no key can move in memory
    // after a pill was made from it.
    for (const auto& k : keys) {
        pills.push_back({k, k});
    }
    std::string picked = "kind-0";
    std::optional<std::string> clicked;
    scene.draw = [&](const ui::Ui& ui) {
        if (auto k = inspector::pill_row(ui, c, {10, 10, 310, 34}, pills, picked, ui::TRANSPARENT, "anim")) {
            clicked = k;
        }
    };
    scene.step();
    scene.step();
    const auto* last = node("kind-11", Role::Button);
    ASSERT_NE(last, nullptr);
    // A pill beyond the right edge still has a node, with the bounds it would have without
    // clipping.
    EXPECT_GT(last->bounds.min_x, 310) << "the row is wider than its rectangle";
    EXPECT_NE(node("Scroll right", Role::Button), nullptr);
    EXPECT_EQ(node("Scroll left", Role::Button), nullptr) << "no left arrow at the start";

    // The pick changes from outside, without a click, and the row has to scroll to it by itself in
    // the next frames.
    picked = "kind-6";
    scene.step();
    scene.step();
    // Looked up after the scroll, so these are the moved bounds: the right edge belongs at 310 -
    // 24 = 286, clear of the row's end.
    const auto* middle = node("kind-6", Role::Button);
    ASSERT_NE(middle, nullptr);
    EXPECT_NEAR(middle->bounds.max_x, 310 - 24, 0.5) << "a picked pill ends 24 points before the right edge";
    EXPECT_NE(node("Scroll left", Role::Button), nullptr);
}
