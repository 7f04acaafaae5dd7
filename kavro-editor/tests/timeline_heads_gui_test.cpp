// The track heads left of the timeline's lanes, driven headlessly: their lock, hide, mute and options buttons, the
// row sizes they set, and the drag of a layer lane's head onto another lane.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/timeline/heads.h"
#include "kavro_editor/editor/timeline/hover_card.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "support/app_on_project.h"

namespace timeline_heads_gui_test {

using namespace kavro_editor;
using namespace kavro_editor::editor;
using kavro_editor::ui::a11y::Node;
using Kind = TrackId::Kind;

namespace {

// The fixture project with a picture layer on each of two lanes.
struct Heads : support::AppOnProject {
    // The base fixture comes first because the project has to be open before its snapshot can be
    // edited. Layer A goes on lane 0 and layer B on lane 1, so a swap shows up in both. The frames
    // then draw the heads that the tests look up by label.
    void SetUp() override {
        support::AppOnProject::SetUp();
        // A fatal assertion inside a helper returns only from that helper; the macro turns it into
        // a stop here too, so no test runs on a project that failed to open.
        ASSERT_NO_FATAL_FAILURE(open_trip());
        auto s = state->snapshot();
        s.overlays = {support::missing_picture("A", 0, 0.5, 2.5), support::missing_picture("B", 1, 3, 5)};
        state->apply(s);
        frame();
        frame();
        ASSERT_TRUE(preview_settled());
    }

    [[nodiscard]] const Node* node(std::string_view label) const { return support::last_node(app->a11y(), label); }
    // A missing label ends only this helper, so the test goes on with its own checks after the
    // failure. The frame after the click lets callers read the result straight away.
    void click_node(std::string_view label) {
        const Node* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    // Tests compare this with a count taken earlier, so steps left over from the setup don't
    // matter.
    [[nodiscard]] std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    [[nodiscard]] std::uint64_t lane_of(std::string_view id) const {
        for (const auto& o : state->doc.overlays) {
            if (o.id == id) {
                return o.lane;
            }
        }
        // No test uses lane 99, so an id that has vanished fails the comparison instead of passing
        // as lane 0.
        return 99;
    }
};

}  // namespace

TEST(TrackHeads, LaneKeysNameTheSizableRows) {
    struct Case {
        TrackId row;
        // Empty for rows that have no key, here the main and voice rows.
        std::optional<std::string> key;
    };
    // The number in a key is the row's own index, counted from 0 and written in full: overlay 12
    // gives "ov12".
    for (const Case& c :
         {Case{{Kind::Captions, 0}, "captions"}, Case{{Kind::Overlay, 12}, "ov12"}, Case{{Kind::Music, 0}, "mu0"},
          Case{{Kind::Effects, 3}, "fx3"}, Case{{Kind::Main, 0}, {}}, Case{{Kind::Voice, 0}, {}}}) {
        SCOPED_TRACE(c.key.value_or("none"));
        EXPECT_EQ(timeline::heads::lane_key(c.row), c.key);
    }
}

// Each switch flips from its head and its button says the other way afterwards; hiding and muting change no step.
TEST_F(Heads, LockHideAndMuteFlipFromTheHeads) {
    struct Case {
        const char* off;
        const char* on;
        TrackId row;
        // Points into the live state, so the checks after each click see the current set and not a
        // copy from before it.
        const TrackSet* set;
    };
    // Labels count lanes from 1 while rows count from 0, so "Overlay 1" is {Overlay, 0}.
    const Case cases[] = {
        {"Lock the Pictures track", "Unlock the Pictures track", {Kind::Main, 0}, &state->editing.locked},
        {"Hide Overlay 1 in the preview", "Show Overlay 1 in the preview", {Kind::Overlay, 0}, &state->editing.hidden},
        {"Mute Pictures in the preview", "Unmute Pictures in the preview", {Kind::Main, 0}, &state->editing.muted},
    };
    const std::size_t before = steps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        click_node(c.off);
        EXPECT_TRUE(c.set->contains(c.row));
        EXPECT_NE(node(c.on), nullptr);
        click_node(c.on);
        EXPECT_FALSE(c.set->contains(c.row));
    }
    // Covers all six clicks, so locking and unlocking leave the undo history alone as well.
    EXPECT_EQ(steps(), before);
}

TEST_F(Heads, ALockedTrackRefusesEditsWithItsSentence) {
    click_node("Lock the Pictures track");
    // A copy taken before the refused split, to compare with the items afterwards.
    const auto items = state->doc.project.items;
    state->editing.pick = {};
    state->seek(1);
    EXPECT_FALSE(state->split_at_playhead());
    frame();
    EXPECT_EQ(state->doc.project.items, items);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(app->toasts().empty());
    EXPECT_EQ(app->toasts().back().text, "The Pictures track is locked.");
}

TEST_F(Heads, DraggingALayerHeadOntoAnotherLaneSwapsThemAsOneStep) {
    const Node* first = node("Track Overlay 1");
    const Node* second = node("Track Overlay 2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::size_t before = steps();
    const float x = first->bounds.min_x + 4;
    // Presses at y0, goes to y1 in four equal moves and releases there, with a frame after each
    // input so that the press, the travel and the drop are seen separately. From 100 to 140 the
    // pointer stops at 110, 120, 130 and 140. x stays fixed, so the drag is purely vertical.
    const auto drag_to = [&](float y0, float y1) {
        window.move_pointer(x, y0);
        frame();
        window.set_button(0, true);
        frame();
        for (int i = 1; i <= 4; ++i) {
            window.move_pointer(x, y0 + (y1 - y0) * static_cast<float>(i) / 4);
            frame();
        }
        window.set_button(0, false);
        frame();
        frame();
    };
    // Five points is not a drag; a drag onto its own lane moves nothing.
    drag_to(first->bounds.center_y(), first->bounds.center_y() + 5);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(lane_of("A"), 0u);
    drag_to(first->bounds.center_y(), second->bounds.center_y());
    // Two layers change lanes, yet one undo has to bring both back.
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lane_of("A"), 1u);
    EXPECT_EQ(lane_of("B"), 0u);
}

TEST_F(Heads, TheOptionsSetARowsHeightForTheProject) {
    // One baseline serves whichever lane gets resized below, so both lanes must start at the same
    // height.
    const double before = state->timeline_view.last->layout.overlays[0].height;
    // The first "Track options" button drawn is the highest layer lane's, then the next one down.
    const Node* options = nullptr;
    for (const auto& n : app->a11y().nodes()) {
        // Several heads share this label; the null check keeps the first match.
        if (n.label == "Track options" && options == nullptr) {
            options = &n;
        }
    }
    ASSERT_NE(options, nullptr);
    window.click(drive, options->bounds.center_x(), options->bounds.center_y());
    frame();
    click_node("Tall");
    frame();
    ASSERT_FALSE(state->lane_sizes.empty());
    // The pair is copied out of the map, so key stays usable when the entry is overwritten below.
    const auto [key, size] = *state->lane_sizes.begin();
    EXPECT_EQ(size, "tall");
    const auto& layout = state->timeline_view.last->layout;
    const std::size_t lane = key == "ov0" ? 0 : 1;
    EXPECT_GT(layout.overlays[lane].height, before) << key;

    // A size that is not one of the three names counts as unset.
    state->lane_sizes[key] = "huge";
    frame();
    frame();
    // The bad name stays in the map but reads as unset, and the row falls back to its starting
    // height.
    EXPECT_EQ(timeline::heads::lane_size(state->lane_sizes, {Kind::Overlay, lane}), std::nullopt);
    EXPECT_DOUBLE_EQ(state->timeline_view.last->layout.overlays[lane].height, before);
}

// Resting the pointer on a cut shows its card after a short rest; a press hides it at once.
TEST_F(Heads, RestingOnACutShowsItsHoverCard) {
    const auto& last = *state->timeline_view.last;
    // Searches the current nodes on each call, so the same lambda can tell that the card is
    // absent, then present, then gone. Either form of the card's heading counts.
    const auto card = [&]() -> const Node* {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label.starts_with("Cut 1 \u00b7 Line 1, ") || n.label.starts_with("Clip 1, ")) {
                return &n;
            }
        }
        return nullptr;
    };
    const auto& cut = state->doc.project.items[0];
    // Time becomes pixels through the zoom, and the middle of the cut keeps the pointer clear of
    // its edges. A cut from 0 to 4 at zoom 50 gives 16 + 2 * 50 = 116 to the right of the origin.
    const float x = static_cast<float>(last.origin.first + 16 + (cut.start + cut.end) / 2 * state->zoom);
    const float y = static_cast<float>(last.origin.second + last.layout.main.top + last.layout.main.height / 2);
    window.move_pointer(x, y);
    frame();
    EXPECT_EQ(card(), nullptr) << "not before the pointer has rested";
    ASSERT_TRUE(frames_until([&] { return card() != nullptr; }));
    // The label closes with the cut's length to one decimal, so a cut from 1 to 3 ends in "2.0 s".
    EXPECT_TRUE(card()->label.ends_with(fmt::format("{:.1f} s", cut.end - cut.start)));
    // The button is still down when the card is checked, so it is the press that hides it, not the
    // release.
    window.set_button(0, true);
    frame();
    EXPECT_EQ(card(), nullptr);
    window.set_button(0, false);
    frame();
}

}  // namespace timeline_heads_gui_test

namespace timeline_heads_gui_test {

TEST(HoverCard, PageTimesAreWholeCentiseconds) {
    struct Case {
        double t;
        const char* text;
    };
    // Rounding happens before the split into fields, so it carries: 59.999 becomes a full minute,
    // and 3599.995 reaches the hour, which adds a third field. Negative and NaN times read as
    // zero.
    const Case cases[] = {
        {0, "0:00.00"},         {61.234, "1:01.23"}, {59.999, "1:00.00"},       {3599.995, "1:00:00.00"},
        {3723.5, "1:02:03.50"}, {-1, "0:00.00"},     {std::nan(""), "0:00.00"}, {0.005, "0:00.01"}};
    for (const Case& c : cases) EXPECT_EQ(timeline::hover_card::page_time(c.t), c.text) << c.t;
}

TEST_F(Heads, TheHoverCardSaysACutsWordsWhyItsPictureIsWeakAndACaptionsText) {
    namespace hc = timeline::hover_card;
    const hc::Hovered first{hc::Hovered::Kind::Cut, 0};
    struct Case {
        const char* weak;
        const char* warning;  // the last line, or null for none added
    };
    // A reason without a sentence of its own, here "reject", adds no warning line.
    const Case cases[] = {{"repeat", "\u26a0 This picture was shown before"},
                          {"close-up", "\u26a0 A close-up of the cut before"},
                          {"reject", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weak);
        auto s = state->snapshot();
        auto& extra = s.items.edit(0).extra.edit();
        extra["item"] = kavro_core::json::Object{{"text", "Sunrise over the bay"}};
        extra["weakReason"] = c.weak;
        state->apply(s);
        // Asks for the lines directly, so no pointer, rest or frame is involved; a cut needs no
        // caption pages.
        const auto lines = hc::card_lines(*state, first, {});
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front().text, "Sunrise over the bay") << "the script line comes before the keyword";
        if (c.warning != nullptr) {
            EXPECT_EQ(lines.back().text, c.warning);
        } else {
            for (const auto& l : lines) EXPECT_FALSE(l.text.starts_with("\u26a0 This")) << l.text;
        }
    }
    // Each page is its text, start and end. Index 1 picks the second, which the heading counts
    // from 1 as "Caption 2" with its times in centiseconds.
    const hc::Pages pages = {{"Good morning", 0, 1}, {"See you tomorrow", 1, 2.5}};
    const hc::Hovered second{hc::Hovered::Kind::Caption, 1};
    EXPECT_EQ(hc::head(*state, second, pages),
              std::make_pair(std::string("Caption 2"), std::string("0:01.00 \u2013 0:02.50")));
    const auto lines = hc::card_lines(*state, second, pages);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "See you tomorrow");
}

// The card of the cut under the pointer goes when the context menu opens over it and stays away while it is open.
TEST_F(Heads, TheHoverCardIsHiddenWhileTheContextMenuIsOpen) {
    const auto& last = *state->timeline_view.last;
    const auto& cut = state->doc.project.items[0];
    const float x = static_cast<float>(last.origin.first + 16 + (cut.start + cut.end) / 2 * state->zoom);
    const float y = static_cast<float>(last.origin.second + last.layout.main.top + last.layout.main.height / 2);
    window.move_pointer(x, y);
    ASSERT_TRUE(frames_until([&] { return state->timeline_view.hover_card.shown; })) << "the card shows after a rest";
    // Button 1 is the secondary one; press and release each get a frame.
    window.set_button(1, true);
    frame();
    window.set_button(1, false);
    frame();
    ASSERT_TRUE(state->open_menu.has_value()) << "a secondary click opens the menu";
    // The pointer still rests on the cut, so these frames give the card the chance to come back if
    // the open menu did not hold it off.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_FALSE(state->timeline_view.hover_card.shown) << "the card does not show under the menu";
}

}  // namespace timeline_heads_gui_test
