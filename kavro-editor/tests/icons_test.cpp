/*
 * Covers the path of an icon from its name to a texture in the window. Painting looks up the
 * drawing and asks a worker for it at one size; that frame goes on without it, the worker
 * rasterises it and wakes the loop, and a later frame uploads the result. Most tests therefore
 * step a frame, wait for the worker and step again, then read the texture names that the headless
 * window recorded. Icons prepared ahead skip the wait, and names without a drawing or brand mark
 * fall back to a general icon.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "detail/svg_worker.h"
#include "harness.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/icons.h"
#include "support/app_on_project.h"

using namespace kavro_editor;

TEST(IconList, EveryNameHasADrawingAndUnknownNamesDrawPlus) {
    const char* names[] = {"activity",       "alert-circle", "captions", "kv-split",
                           "kv-video-track", "zoom-out",     "x",        "square-dashed-mouse-pointer",
                           "loader-2",       "trash-2"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(icons::list::known(name));
        const auto svg = icons::list::icon_bytes(name);
        EXPECT_NE(svg.find("width=\"48\""), std::string_view::npos);
        EXPECT_NE(svg.find("stroke=\"#ffffff\""), std::string_view::npos);
    }
    EXPECT_FALSE(icons::list::known("no-such-icon"));
    EXPECT_EQ(icons::list::icon_bytes("no-such-icon"), icons::list::icon_bytes("plus"));
    // Without this line the comparison above would also hold if both lookups gave nothing.
    EXPECT_FALSE(icons::list::icon_bytes("plus").empty());
    // Names that share a drawing.
    EXPECT_EQ(icons::list::icon_bytes("alert-circle"), icons::list::icon_bytes("circle-alert"));
    EXPECT_EQ(icons::list::icon_bytes("layers"), icons::list::icon_bytes("layers-3"));
    EXPECT_NE(icons::list::icon_bytes("kv-delete-left").find("stroke-width=\"1.6\""), std::string_view::npos);
    EXPECT_NE(icons::list::icon_bytes("kv-text-track").find("stroke-width=\"1.2\""), std::string_view::npos);
}

TEST(IconPaint, CentredSquareRasterisedOncePerSize) {
    // The centre of the 40 by 28 area is (20, 14), and 9 points to each side of it give 11, 5, 29,
    // 23.
    EXPECT_EQ(icons::square({0, 0, 40, 28}, 18), (ui::Rect{11, 5, 29, 23}));
    kavro_os::window::Headless window(400, 300);
    harness::Scene scene(window);
    scene.install_fonts = false;
    scene.draw = [&](const ui::Ui& ui) {
        // Four paints need three textures: the first two share name and size, 24 points needs a
        // drawing of its own, and the unknown name becomes the plus.
        icons::paint(ui, {0, 0, 40, 28}, "search", ui::WHITE, 18);
        icons::paint(ui, {50, 0, 90, 28}, "search", ui::WHITE, 18);
        icons::paint(ui, {100, 0, 140, 28}, "search", ui::WHITE, 24);
        icons::paint(ui, {150, 0, 190, 28}, "nothing-like-it", ui::WHITE, 18);
    };
    scene.step();
    EXPECT_TRUE(window.texture_names.empty()) << "the frame that first asks rasterises nothing itself";
    scene.gui.wait_for_svgs();
    scene.step();
    // A further frame must upload nothing more, which the exact list below would show.
    scene.step();
    // The address leaves out the size, so search.svg stands here twice, once for 18 and once for
    // 24 points.
    EXPECT_EQ(window.texture_names, (std::vector<std::string>{"bytes://icon/search.svg", "bytes://icon/search.svg",
                                                              "bytes://icon/plus.svg"}));
    EXPECT_EQ(scene.gui.svg_count(), 3u);
}

// The plus of a 20-point add badge once drew as the stroked drawing at 11 points, which thins to a dot of a few
// pixels: the badge's plus is two bars across half the badge, 2 points thick, on whole points and centred.
TEST(IconPaint, AnAddBadgesPlusSpansHalfTheBadgeInBarsThatStaySharp) {
    struct Case {
        ui::Rect badge;
        float arm;
        float thick;
    };
    // Half of the 22-point badge is 11, yet its arm is 12: around a whole-point centre, an even
    // length puts both ends on whole points too, where 11 would end on halves.
    const Case cases[] = {
        {{196, 40, 216, 60}, 10, 2},              // the text and effect tiles' badge
        {{100.4f, 20.6f, 122.4f, 42.6f}, 12, 2},  // a media tile's, at a fractional place
        {{0, 0, 12, 12}, 6, 1.5f},                // a small one keeps a thinner bar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.badge.min_x << "," << c.badge.min_y);
        const auto bars = icons::plus_bars(c.badge);
        EXPECT_FLOAT_EQ(bars.across.width(), c.arm);
        EXPECT_FLOAT_EQ(bars.down.height(), c.arm);
        EXPECT_FLOAT_EQ(bars.across.height(), c.thick);
        EXPECT_FLOAT_EQ(bars.down.width(), c.thick);
        EXPECT_GE(bars.across.width(), std::min(c.badge.width(), c.badge.height()) / 2 - 0.5f)
            << "the plus reads at a glance";
        // Half a point of slack leaves room for moving the centre to a whole point: the second
        // badge's middle is at 111.4 across, so its bars centre on 111.
        EXPECT_NEAR(bars.across.center_x(), c.badge.center_x(), 0.5f);
        EXPECT_NEAR(bars.down.center_y(), c.badge.center_y(), 0.5f);
        EXPECT_FLOAT_EQ(bars.across.center_y(), bars.down.center_y()) << "the bars cross at their middles";
        EXPECT_FLOAT_EQ(bars.across.center_x(), bars.down.center_x());
        EXPECT_FLOAT_EQ(bars.across.center_x(), std::round(bars.across.center_x())) << "centred on a whole point";
    }
}

TEST(IconPaint, TheWorkerWakesTheFrameThatWaitsOnceAndPreparedIconsAreReadyInTheirFirstFrame) {
    {
        // The documents a frame waits for wake it once they are ready; nothing waits for a prepared one.
        ui::detail::SvgWorker worker;
        // Atomic because the worker's thread counts up while this one reads.
        std::atomic<int> wakes{0};
        const auto wake = [&wakes] { wakes.fetch_add(1); };
        const auto svg = icons::list::icon_bytes("play");
        ui::detail::SvgWorker::Result out;
        // False means not ready yet, and the request is now queued. The size is part of the key,
        // so 16 and 24 are two separate jobs.
        EXPECT_FALSE(worker.request({"bytes://icon/play.svg", 16}, svg, wake, out));
        EXPECT_FALSE(worker.request({"bytes://icon/play.svg", 24}, svg, wake, out));
        worker.wait_idle();
        const int woken = wakes.load();
        // How many wakes come for two jobs is left open, since that depends on timing; what
        // matters is that at least one comes.
        EXPECT_GE(woken, 1);
        worker.prepare({"bytes://icon/play.svg", 64}, svg);
        worker.wait_idle();
        // The count was read while the worker was idle, so an unchanged number proves that
        // preparing woke nobody.
        EXPECT_EQ(wakes.load(), woken);
        for (const int size : {16, 24, 64}) {
            SCOPED_TRACE(size);
            ASSERT_TRUE(worker.request({"bytes://icon/play.svg", size}, svg, wake, out));
            // Being ready and holding a picture are two things, so the result is checked before it
            // is read.
            ASSERT_TRUE(out.has_value());
            EXPECT_EQ(out->width, size);
        }
        EXPECT_FALSE(worker.request({"bytes://icon/play.svg", 16}, svg, wake, out)) << "handed out once";
        // The wake callback refers to the counter, which was declared after the worker and so is
        // destroyed before it. Work still queued by the last request must end first, or a late
        // wake would touch a dead counter.
        worker.wait_idle();
    }
    kavro_os::window::Headless window(400, 300);
    harness::Scene scene(window);
    scene.install_fonts = false;
    std::vector<std::string> names;
    scene.draw = [&](const ui::Ui& ui) {
        // The list is read anew in each frame and is empty at first, so nothing is painted until
        // the names are set below.
        for (std::size_t i = 0; i < names.size(); ++i) {
            icons::paint(ui, ui::Rect::xywh(static_cast<float>(i) * 30, 0, 30, 30), names[i], ui::WHITE, 16);
        }
    };
    // Prepared ahead, the editor's icons need no wake: the frame that first paints them uploads them.
    icons::prepare_editor(scene.gui);
    scene.gui.wait_for_svgs();
    // Clearing the record leaves only what the next frame uploads. That single frame is enough
    // only when the prepared size equals the painted one, as the worker keeps its drawings by
    // size.
    window.texture_names.clear();
    names = {"undo-2", "redo-2", "zoom-in"};
    scene.step();
    EXPECT_EQ(window.texture_names, (std::vector<std::string>{"bytes://icon/undo-2.svg", "bytes://icon/redo-2.svg",
                                                              "bytes://icon/zoom-in.svg"}));
}

TEST(IconPaint, AnIconDrawnOnTheWorkerWakesTheLoopAndTheNextFrameShowsIt) {
    // As in the real window: the frame that asks for an icon paints without it, the loop then sleeps with no input,
    // and the worker's wake brings the frame that uploads it.
    kavro_os::window::Headless window(200, 100);
    harness::Scene scene(window);
    scene.install_fonts = false;
    scene.draw = [&](const ui::Ui& ui) { icons::paint(ui, {0, 0, 40, 28}, "search", ui::WHITE, 20); };
    scene.step();
    ASSERT_TRUE(window.texture_names.empty());
    ASSERT_LT(window.last_repaint_request.count(), 0) << "the frame asked for no later frame by itself";
    // There is no wait_for_svgs here on purpose: it would hide a wake that never comes. The loop
    // goes on until the upload shows, and the time limit turns a lost wake into a failure instead
    // of a hang.
    while (window.texture_names.empty()) {
        ASSERT_TRUE(window.wait_for_frame(std::chrono::seconds(60))) << "the worker never woke the loop";
        scene.step();
    }
    EXPECT_EQ(window.texture_names, std::vector<std::string>{"bytes://icon/search.svg"});
}

TEST(IconBrands, OwnColoursTintAndFallbacks) {
    // The optional must hold a mark before the lines below reach into it, so this stops the test
    // where an EXPECT would carry on.
    ASSERT_TRUE(icons::mark_of("claude").has_value());
    EXPECT_TRUE(icons::mark_of("claude")->own_colours);
    EXPECT_EQ(icons::mark_of("claude")->address, "bytes://brands/claude.svg");
    ASSERT_TRUE(icons::mark_of("pixabay").has_value());
    EXPECT_FALSE(icons::mark_of("pixabay")->own_colours);
    EXPECT_FALSE(icons::mark_of("foo").has_value());
    EXPECT_EQ(icons::icon_for_service("nasa"), "rocket");
    EXPECT_EQ(icons::icon_for_service("foo"), "layers");

    kavro_os::window::Headless window(400, 300);
    harness::Scene scene(window);
    scene.install_fonts = false;
    scene.draw = [&](const ui::Ui& ui) {
        icons::brand(ui, {0, 0, 40, 40}, "claude", ui::Color::hex(0x00FF00), 20);
        // A service with no mark of its own is painted with its general icon, here layers, as the
        // second name in the list below shows.
        icons::brand(ui, {0, 0, 40, 40}, "foo", ui::Color::hex(0x00FF00), 20);
        icons::logo(ui, {0, 0, 40, 40}, 32);
    };
    scene.step();
    scene.gui.wait_for_svgs();
    scene.step();
    EXPECT_EQ(window.texture_names, (std::vector<std::string>{"bytes://brands/claude.svg", "bytes://icon/layers.svg",
                                                              "bytes://brand/kavro-logo.svg"}));
}

TEST(IconIntro, FacePiecesByIndex) {
    EXPECT_EQ(icons::intro::piece_name(3), "smile");
    kavro_os::window::Headless window(100, 100);
    harness::Scene scene(window);
    scene.install_fonts = false;
    std::optional<ui::Texture> smile;
    // Each frame overwrites the outer variable, so it always holds the answer of the latest frame:
    // empty at first, then the texture.
    scene.draw = [&](const ui::Ui& ui) { smile = icons::intro::texture(ui, 3, 64); };
    scene.step();
    EXPECT_FALSE(smile.has_value()) << "made on the worker; the caller tries again next frame";
    scene.gui.wait_for_svgs();
    scene.step();
    ASSERT_TRUE(smile.has_value());
    EXPECT_EQ(smile->width, 64);
    EXPECT_EQ(window.texture_names.back(), "bytes://brand/logo-smile.svg");
}

namespace {
struct EditorIcons : support::AppOnProject {};

// The icon textures loaded so far.
std::vector<std::string> icon_textures(const kavro_os::window::Headless& window) {
    // Brand marks, logos and other textures are left out, because only the icons are counted.
    std::vector<std::string> names;
    for (const auto& name : window.texture_names) {
        if (name.starts_with("bytes://icon/")) {
            names.push_back(name);
        }
    }
    return names;
}
}  // namespace

// The home page has the worker rasterise the editor's icons, so the frame that opens the editor paints every icon
// it shows at once: none comes a frame late.
TEST_F(EditorIcons, TheFrameThatOpensTheEditorPaintsItsIconsRasterisedWhileTheHomePageShowed) {
    // The worker must be done before the project opens; otherwise an icon could come late merely
    // because the machine is slow.
    app->gui().wait_for_svgs();
    app->open("trip-1");
    frame();
    ASSERT_NE(app->editor(), nullptr);
    const auto opening = icon_textures(window);
    // A floor on the count, so that the comparison below cannot pass with next to nothing painted.
    EXPECT_GT(opening.size(), 10u);
    // Gives a late icon every chance to show up: the worker finishes whatever the opening frame
    // asked for, and two more frames can upload it.
    app->gui().wait_for_svgs();
    frame();
    frame();
    const auto later = icon_textures(window);
    // Names are added at the end of the record, so whatever lies past the opening count came late
    // and is printed.
    EXPECT_EQ(later.size(), opening.size())
        << "came late: "
        << testing::PrintToString(
               std::vector<std::string>(later.begin() + static_cast<std::ptrdiff_t>(opening.size()), later.end()));
}
