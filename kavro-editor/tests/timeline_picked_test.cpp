// The picked clip's outline as the painter draws it, read back from the draw list of one headless frame.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "detail/draw.h"
#include "kavro_editor/editor/timeline/paint.h"
#include "kavro_editor/ui.h"
#include "kavro_os/headless.h"

using namespace kavro_editor;

namespace {

// One frame that paints the picked outline of a clip `w` points wide and 40 high at (100, 50).
struct PickedClip final : kavro_os::window::App {
    ui::Gui gui;
    double w = 0;
    editor::timeline::paint::PaintArgs args;

    PickedClip(kavro_os::window::Context& window, double width) : gui(window), w(width) {
        args.colors = editor::timeline::paint::Colors::of(true);
        args.width = 1000;
    }
    void frame(kavro_os::window::Context& ctx) override {
        gui.begin_frame(ctx);
        const ui::Ui root = ui::begin_root(gui);
        editor::timeline::paint::paint_picked(root, args, 100, 50, w, 40);
        ui::end_root();
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }
};

// One frame that paints the room after an own video's last picture, its Gap box picked or not.
struct GapBox final : kavro_os::window::App {
    ui::Gui gui;
    editor::timeline::paint::PaintArgs args;
    kavro_core::timeline::scene::ClipDraw clip;

    GapBox(kavro_os::window::Context& window, bool picked) : gui(window) {
        args.colors = editor::timeline::paint::Colors::of(true);
        args.width = 1000;
        clip.gap = true;
        clip.room = true;
        clip.picked = picked;
        clip.length = "3.0s";
        clip.x = 100;
        clip.width = 120;
    }
    void frame(kavro_os::window::Context& ctx) override {
        gui.begin_frame(ctx);
        const ui::Ui root = ui::begin_root(gui);
        editor::timeline::paint::paint_clip(root, clip, args, nullptr, 50, 40);
        ui::end_root();
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }
};

struct Painted {
    std::vector<ImVec2> solid;  ///< corners in the full ink colour (the grips)
    int outline = 0;            ///< corners in ink at 70 % (the outline)
};

Painted painted(ImU32 solid, ImU32 outline) {
    Painted out;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (v.col == solid) {
                out.solid.push_back(v.pos);
            }
            out.outline += v.col == outline ? 1 : 0;
        }
    }
    return out;
}

}  // namespace

// A picked clip gets a thin outline in ink at 70 %, and a 3-point grip in full ink at each end once it is at least
// 8 points wide.
TEST(TimelinePicked, AThinOutlineAndAGripAtEachEndOnClipsWideEnough) {
    struct Case {
        double width;
        bool grips;
    };
    for (const Case& c : {Case{40, true}, Case{8, true}, Case{7.9, false}, Case{2, false}}) {
        SCOPED_TRACE(c.width);
        kavro_os::window::Headless window{400, 200};
        PickedClip app(window, c.width);
        window.frame(app);
        const auto& ink = app.args.colors.ink;
        const Painted p = painted(ui::detail::im_color(ink), ui::detail::im_color(ink.times(0.7f)));
        EXPECT_GT(p.outline, 0) << "the outline";
        if (!c.grips) {
            EXPECT_TRUE(p.solid.empty());
            continue;
        }
        ASSERT_EQ(p.solid.size(), 8U) << "two filled rectangles";
        const auto [lo, hi] = std::minmax_element(p.solid.begin(), p.solid.end(),
                                                  [](const ImVec2& a, const ImVec2& b) { return a.x < b.x; });
        EXPECT_FLOAT_EQ(lo->x, 100);
        EXPECT_FLOAT_EQ(hi->x, static_cast<float>(100 + c.width));
        const auto inner = std::count_if(p.solid.begin(), p.solid.end(), [&](const ImVec2& v) {
            return v.x == 103 || v.x == static_cast<float>(100 + c.width - 3);
        });
        EXPECT_EQ(inner, 4) << "each grip is 3 points wide";
        for (const ImVec2& v : p.solid) {
            EXPECT_TRUE(v.y == 50 || v.y == 90) << "the grips run the clip's whole height";
        }
    }
}

// A picked Gap box is told apart from one not picked the way every picked clip is: the outline and the grips.
TEST(TimelinePicked, APickedGapBoxTakesThePickedOutlineAndGrips) {
    for (const bool picked : {false, true}) {
        SCOPED_TRACE(picked);
        kavro_os::window::Headless window{400, 200};
        GapBox app(window, picked);
        window.frame(app);
        const auto& ink = app.args.colors.ink;
        const Painted p = painted(ui::detail::im_color(ink), ui::detail::im_color(ink.times(0.7f)));
        const auto grips = std::count_if(p.solid.begin(), p.solid.end(), [](const ImVec2& v) {
            return (v.x == 100 || v.x == 103 || v.x == 217 || v.x == 220) && (v.y == 50 || v.y == 90);
        });
        EXPECT_EQ(p.outline > 0, picked) << "the picked outline";
        EXPECT_EQ(grips, picked ? 8 : 0) << "a grip at each end";
    }
}
