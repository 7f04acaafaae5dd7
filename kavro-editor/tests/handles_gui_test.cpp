// The on-picture handles driven headlessly over a red clip with a yellow picture layer: a click selects, a drag
// moves with snapping to the centre line, a corner scales, the turn handle turns, a corner-pin drag moves one
// corner; each gesture is one undo step that gives back the exact document, and the drawn preview shows the layer
// where the handles put it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>

#include "editor_fixture.h"
#include "kavro_core/frame_grid.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/handles/geometry.h"
#include "kavro_editor/editor/handles/pin.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"
#include "support/drive.h"
#include "support/editor_gui.h"

namespace handles_gui_test {

namespace fs = std::filesystem;
using namespace kavro_editor;
using editor::handles::Point;
using Role = ui::a11y::Role;

namespace {

void make_media(const fs::path& media) {
    fs::create_directories(media);
    const auto clip = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                          "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=2", "-c:v",
                                          "libx264", "-pix_fmt", "yuv420p", (media / "red.mp4").string()}),
        1 << 16);
    ASSERT_TRUE(clip && clip->exit_code == 0);
    const auto logo = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                          "lavfi", "-i", "color=c=0xffcc00:size=400x200", "-frames:v", "1",
                                          (media / "logo.png").string()}),
        1 << 16);
    ASSERT_TRUE(logo && logo->exit_code == 0);
}

// A red two-second cut under a yellow 2:1 picture layer a third of the frame wide, its centre `x` frame widths
// right of the middle, turned `rotation` degrees; `flip` its flip object ("" for none), `more` further keys of it.
std::string project(double x, std::string_view flip, std::string_view more = "", double rotation = 0) {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Handles","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
        R"({{"index":0,"start":0,"end":2,"phraseIndex":0,"visual":{{"id":"red","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/red.mp4","localPath":"media/red.mp4","width":320,"height":180}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}}],)"
        R"("overlays":[{{"id":"o1","lane":0,"start":0,"end":2,"visual":{{"id":"logo","kind":"image","pexelsId":0,)"
        R"("sourceUrl":"media/logo.png","thumbnailUrl":"","localPath":"media/logo.png","width":400,"height":200}},)"
        R"("videoOffset":0,"transform":{{"scale":0.3,"x":{},"y":0,"rotation":{}}}{}{}}}],"duration":2}})",
        x, rotation, flip.empty() ? std::string() : fmt::format(R"(,"flip":{})", flip), more);
}

using support::Rgb;

bool yellow(Rgb c) { return c.r > 200 && c.g > 150 && c.b < 60; }
bool red(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }

class Handles : public support::EditorGui {
  protected:
    Handles() : EditorGui("kavro-handles") {}
    ui::Rect picture;

    void open(double x = 0.2, std::string_view flip = "", std::string_view more = "", double rotation = 0) {
        const fs::path folder = data / "projects" / "p1";
        make_media(folder / "media");
        editor_fixture::write_project(data / "projects", "p1", project(x, flip, more, rotation));
        start_app(data / "data");
        ASSERT_NO_FATAL_FAILURE(open_p1());
        settle();
        const auto* shown = node("Preview picture", Role::Label);
        ASSERT_NE(shown, nullptr);
        picture = shown->bounds;
    }
    // A point of the picture given in picture points, on the screen.
    Point on_screen(Point p) const { return {picture.min_x + p.first, picture.min_y + p.second}; }
    // Presses at `from`, moves to `to` in steps (a frame each) and releases; `held` runs before the release.
    void drag(Point from, Point to, const std::function<void()>& held = {}) {
        const auto [x0, y0] = on_screen(from);
        const auto [x1, y1] = on_screen(to);
        window.move_pointer(static_cast<float>(x0), static_cast<float>(y0));
        frame();
        window.set_button(0, true);
        frame();
        constexpr int STEPS = 8;
        for (int i = 1; i <= STEPS; ++i) {
            const double t = static_cast<double>(i) / STEPS;
            window.move_pointer(static_cast<float>(x0 + (x1 - x0) * t), static_cast<float>(y0 + (y1 - y0) * t));
            frame();
        }
        if (held) {
            held();
        }
        window.set_button(0, false);
        frame();
    }
    void click(Point at) {
        const auto [x, y] = on_screen(at);
        window.click(drive, static_cast<float>(x), static_cast<float>(y));
    }
    // The colour the drawn preview shows at a point of the picture (picture points).
    Rgb shown_at(Point p) const {
        const auto tex = state->player.texture();
        EXPECT_TRUE(tex.has_value());
        const auto* image = tex ? window.texture_image(tex->id) : nullptr;
        EXPECT_NE(image, nullptr);
        if (image == nullptr) {
            return {};
        }
        const auto px = static_cast<std::size_t>(
            std::clamp(p.first / picture.width() * image->width, 0.0, static_cast<double>(image->width - 1)));
        const auto py = static_cast<std::size_t>(
            std::clamp(p.second / picture.height() * image->height, 0.0, static_cast<double>(image->height - 1)));
        const std::size_t i = (py * image->width + px) * 4;
        return {image->rgba[i], image->rgba[i + 1], image->rgba[i + 2]};
    }
    std::optional<editor::handles::ActiveBox> box() const {
        const std::int64_t frame = kavro_core::frame_grid::player_frame(state->playhead, 30, state->length());
        return editor::handles::active(*state, state->player.drawn_sizes(), frame, picture.width(), picture.height());
    }
    // The document without its save stamp: the autosave, due a second after an edit, stamps "updatedAt" with the
    // time it wrote the file, and on a loaded machine it comes during the test. Undo takes back edits, not saves.
    std::string saved() const {
        auto doc = state->doc.data();
        kavro_core::json::remove(doc.as_object(), "updatedAt");
        return kavro_core::json::to_text(doc);
    }
    editor::handles::Transform layer_box() const { return *state->box_now(editor::details::Layer{"o1"}); }
};

}  // namespace

TEST_F(Handles, ADragSelectsAndMovesTheLayerSnappingToTheCentreLine) {
    open();
    const double w = picture.width(), h = picture.height();
    const Point start{w * 0.7, h / 2};
    ASSERT_TRUE(yellow(shown_at(start)));
    const std::string before = saved();

    // Dragged to 5 points right of the picture's middle and 30 points down: the centre snaps onto the middle line,
    // which is drawn while the drag lasts.
    std::vector<double> lines;
    drag(start, {w / 2 + 5, h / 2 + 30}, [&] { lines = state->handles_ui.snap_x; });
    EXPECT_EQ(state->editing.pick, editor::edit::Pick::of_overlay("o1")) << "the press selected the layer";
    EXPECT_EQ(lines, std::vector<double>{w / 2});
    EXPECT_EQ(layer_box().x, 0);
    EXPECT_NEAR(layer_box().y, 30 / h, 1.01 / h) << "within the point the toolkit holds the pointer on";
    EXPECT_EQ(layer_box().scale, 0.3);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(last_label(), "Move picture on track 1");
    EXPECT_FALSE(state->handles_ui.drag) << "the release ended the gesture";
    EXPECT_TRUE(state->handles_ui.snap_x.empty());

    settle();
    EXPECT_TRUE(yellow(shown_at({w / 2, h / 2 + 30}))) << "drawn where it was moved";
    EXPECT_TRUE(red(shown_at({w * 0.7, h / 2 - 40}))) << "and gone from where it was";

    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved(), before);
    settle();
    EXPECT_TRUE(yellow(shown_at(start)));
}

TEST_F(Handles, ACornerScalesAndTheTurnHandleTurnsEachAsOneStep) {
    open(0);
    state->editing.pick = editor::edit::Pick::of_overlay("o1");
    frame();
    const std::string before = saved();
    const auto b = box();
    ASSERT_TRUE(b);
    const auto corners = editor::handles::corners(*b, picture.width(), picture.height());
    const Point mid{picture.width() / 2, picture.height() / 2};

    // The bottom-right dot dragged to twice its distance from the centre: twice the scale, the aspect kept.
    const Point far{mid.first + 2 * (corners[2].first - mid.first), mid.second + 2 * (corners[2].second - mid.second)};
    drag(corners[2], far);
    EXPECT_NEAR(layer_box().scale, 0.6, 0.005);
    EXPECT_FALSE(layer_box().scale_y.has_value());
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(last_label(), "Resize picture on track 1");
    settle();
    // The old box reached 0.15 frame widths either side of the middle; the new one 0.3.
    EXPECT_TRUE(yellow(shown_at({mid.first + picture.width() * 0.25, mid.second})));

    // The turn handle, found by its label, swept 88 degrees around the centre: a quarter turn.
    frame();
    const auto* turn = support::last_node(app->a11y(), "Turn", Role::Label);
    ASSERT_NE(turn, nullptr);
    const Point handle{turn->bounds.center_x() - picture.min_x, turn->bounds.center_y() - picture.min_y};
    const double r = 88 * std::numbers::pi / 180;
    const double dx = handle.first - mid.first, dy = handle.second - mid.second;
    drag(handle, {mid.first + std::cos(r) * dx - std::sin(r) * dy, mid.second + std::sin(r) * dx + std::cos(r) * dy});
    EXPECT_EQ(layer_box().rotation, 90);
    EXPECT_NEAR(layer_box().scale, 0.6, 0.005);
    EXPECT_EQ(steps(), 2u) << "two gestures in a row are two steps";
    EXPECT_EQ(last_label(), "Rotate picture on track 1");
    settle();
    // Turned a quarter, the 2:1 box stands upright: tall above the middle, narrow beside it.
    EXPECT_TRUE(yellow(shown_at({mid.first, mid.second - picture.width() * 0.25})));
    EXPECT_TRUE(red(shown_at({mid.first + picture.width() * 0.25, mid.second})));

    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved(), before);
}

TEST_F(Handles, ClicksSelectWithoutAStepAndNotWhenZoomedIn) {
    open();
    const double w = picture.width(), h = picture.height();
    click({w * 0.7, h / 2});
    EXPECT_EQ(state->editing.pick, editor::edit::Pick::of_overlay("o1"));
    click({w * 0.1, h * 0.1});
    EXPECT_EQ(state->editing.pick.cut, std::optional<std::uint64_t>(0)) << "outside the layer: the cut under it";
    EXPECT_FALSE(state->editing.pick.overlay);
    EXPECT_EQ(steps(), 0u) << "a click without movement changes nothing";

    state->tools_ui.player_zoom = 2;
    click({w * 0.7, h / 2});
    EXPECT_FALSE(state->editing.pick.overlay) << "zoomed in, a click never changes the selection";
    state->tools_ui.player_zoom = 1;

    // The band around the picture reaches handles that stick out, but a click there selects nothing.
    state->editing.pick = editor::edit::Pick::of_overlay("o1");
    click({w * 0.3, -10});
    EXPECT_EQ(state->editing.pick, editor::edit::Pick::of_overlay("o1")) << "the cut under the band is not picked";

    // While the project plays no handles are drawn and a press starts nothing.
    state->editing.pick = editor::edit::Pick::of_overlay("o1");
    frame();
    EXPECT_NE(support::last_node(app->a11y(), "Turn", Role::Label), nullptr);
    state->play();
    frame();
    EXPECT_EQ(support::last_node(app->a11y(), "Turn", Role::Label), nullptr);
    const auto [x, y] = on_screen({w * 0.7, h / 2});
    window.move_pointer(static_cast<float>(x), static_cast<float>(y));
    frame();
    window.set_button(0, true);
    frame();
    EXPECT_FALSE(state->handles_ui.drag);
    window.set_button(0, false);
    frame();
    state->stop();
    EXPECT_EQ(steps(), 0u);
}

// The pin is applied in the layer's box before its flip: a flipped layer's dot moves the corner under the pointer.
class HandlesPin : public Handles, public ::testing::WithParamInterface<const char*> {};

TEST_P(HandlesPin, ADragMovesOneCornerAsOneStep) {
    open(0, GetParam());
    state->editing.pick = editor::edit::Pick::of_overlay("o1");
    state->pin_ui.pin_editing = editor::details::Layer{"o1"};
    frame();
    const std::string before = saved();
    const auto b = box();
    ASSERT_TRUE(b);
    const auto corners = editor::handles::corners(*b, picture.width(), picture.height());
    const Point to{corners[0].first - 60, corners[0].second - 40};
    drag({corners[0].first + 3, corners[0].second + 2}, to);

    const auto pin = editor::pin_edit::pin_now(*state, editor::details::Layer{"o1"});
    const auto size = editor::pin_edit::placed(*b, picture.width(), picture.height()).size;
    // The toolkit holds the pointer on whole points: within a point of the place dragged to.
    EXPECT_NEAR(pin.moves[0].first, -60 / size.first, 1.01 / size.first);
    EXPECT_NEAR(pin.moves[0].second, -40 / size.second, 1.01 / size.second);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(pin.moves[i], (std::pair<double, double>{0, 0})) << "corner " << i;
    }
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(last_label(), "Corner pin");
    EXPECT_EQ(layer_box().x, 0) << "the pin drag moved no box";
    settle();
    EXPECT_TRUE(yellow(shown_at({corners[0].first - 20, corners[0].second - 12}))) << "the corner drawn pulled out";
    EXPECT_TRUE(red(shown_at({corners[1].first + 10, corners[1].second - 10}))) << "the other corners stay";

    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(state->pin_ui.pin_editing) << "Esc ends corner-pin editing";
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved(), before);
}

// The selection's outline goes around what a cropped layer shows, flipped or turned: just inside each side the
// picture shows, just outside it the clip under it.
struct CroppedCase {
    const char* name;
    const char* flip;
    double rotation;
};
void PrintTo(const CroppedCase& c, std::ostream* out) { *out << c.name; }
class HandlesCropped : public Handles, public ::testing::WithParamInterface<CroppedCase> {};

TEST_P(HandlesCropped, TheOutlineFollowsTheKeptPart) {
    const CroppedCase& c = GetParam();
    // Half the picture cut at its left: the right half of the box shows.
    open(0, c.flip, R"(,"crop":{"l":0.5,"t":0,"r":0,"b":0})", c.rotation);
    state->editing.pick = editor::edit::Pick::of_overlay("o1");
    settle();
    const auto b = box();
    ASSERT_TRUE(b);
    const auto k = editor::handles::corners(*b, picture.width(), picture.height());
    const Point centre{(k[0].first + k[2].first) / 2, (k[0].second + k[2].second) / 2};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Point a = k[i], z = k[(i + 1) % 4];
        const Point mid{(a.first + z.first) / 2, (a.second + z.second) / 2};
        const double dx = centre.first - mid.first, dy = centre.second - mid.second;
        const double n = std::hypot(dx, dy);
        ASSERT_GT(n, 10);
        EXPECT_TRUE(yellow(shown_at({mid.first + dx / n * 4, mid.second + dy / n * 4}))) << "inside the side";
        EXPECT_TRUE(red(shown_at({mid.first - dx / n * 4, mid.second - dy / n * 4}))) << "outside the side";
    }
    // The picture is half as wide as before its crop: a square part of a 2:1 picture.
    const double side0 = std::hypot(k[1].first - k[0].first, k[1].second - k[0].second);
    const double side1 = std::hypot(k[2].first - k[1].first, k[2].second - k[1].second);
    EXPECT_NEAR(side0 / side1, 1, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Cropped, HandlesCropped,
                         ::testing::Values(CroppedCase{"Plain", "", 0}, CroppedCase{"Flipped", R"({"h":true})", 0},
                                           CroppedCase{"Turned", "", 90},
                                           CroppedCase{"FlippedTurned", R"({"v":true})", 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl + wheel zooms about the pointer, a drag pans the zoomed picture without touching the layers, the pan stops
// at half the zoomed picture, and the header's chip fits the picture again.
TEST_F(Handles, ZoomsAboutThePointerPansByDraggingAndTheChipFits) {
    open();
    const ui::Rect fit = picture;
    const auto shown = [&] {
        const auto* n = node("Preview picture", Role::Label);
        EXPECT_NE(n, nullptr);
        return n ? n->bounds : ui::Rect{};
    };
    // Zoom two notches with the pointer a quarter of the way in: that picture point stays under the pointer.
    const float px = fit.min_x + fit.width() / 4, py = fit.min_y + fit.height() / 4;
    window.move_pointer(px, py);
    frame();
    window.set_modifiers(true, false, false);
    window.scroll_wheel(0, 2);
    frame();
    window.set_modifiers(false, false, false);
    frame();
    EXPECT_NEAR(state->tools_ui.player_zoom, 1.21, 1e-9);
    const ui::Rect zoomed = shown();
    EXPECT_NEAR(zoomed.width(), fit.width() * 1.21, 0.5);
    EXPECT_NEAR((px - zoomed.min_x) / zoomed.width(), 0.25, 0.002) << "the point under the pointer stays there";
    EXPECT_NEAR((py - zoomed.min_y) / zoomed.height(), 0.25, 0.002);
    EXPECT_NE(node("Zoom 121% — click to fit", Role::Button), nullptr);

    // A drag over the yellow layer moves the picture, not the layer, and makes no undo step.
    const auto before = state->tools_ui.player_pan;
    drag({fit.width() * 0.7, fit.height() / 2}, {fit.width() * 0.7 + 40, fit.height() / 2 + 30});
    EXPECT_NEAR(state->tools_ui.player_pan.first, before.first + 40, 0.01);
    EXPECT_NEAR(state->tools_ui.player_pan.second, before.second + 30, 0.01);
    EXPECT_EQ(steps(), 0u) << "the layer stayed where it was";
    EXPECT_FALSE(state->tools_ui.pan_grab) << "letting go ends the pan";

    // Far past the edge the pan stops at half the zoomed picture.
    drag({fit.width() / 2, fit.height() / 2}, {fit.width() * 3, fit.height() * 3});
    EXPECT_NEAR(state->tools_ui.player_pan.first, fit.width() * 1.21 / 2, 0.01);
    EXPECT_NEAR(state->tools_ui.player_pan.second, fit.height() * 1.21 / 2, 0.01);

    // The chip fits the picture again; at 100 % a drag on the picture moves the layer instead of the picture.
    press("Zoom 121% — click to fit", Role::Button);
    frames(2);
    EXPECT_EQ(state->tools_ui.player_zoom, 1);
    EXPECT_EQ(state->tools_ui.player_pan, std::make_pair(0.0, 0.0));
    EXPECT_EQ(node("Zoom 121% — click to fit", Role::Button), nullptr);
    EXPECT_NEAR(shown().min_x, fit.min_x, 0.01);
    drag({fit.width() * 0.7, fit.height() / 2}, {fit.width() * 0.7 + 40, fit.height() / 2});
    EXPECT_EQ(state->tools_ui.player_pan, std::make_pair(0.0, 0.0));
    EXPECT_EQ(steps(), 1u) << "the layer was moved";
}

// Guides dragged out of the rulers land as fractions of the picture (snapped to its middle), a layer moved near one
// snaps onto it, and a guide dragged off the picture goes; a drop off the picture makes none.
TEST_F(Handles, RulersDropGuidesThatLayersSnapTo) {
    open();
    const double w = picture.width(), h = picture.height();
    ASSERT_TRUE(state->command_table.run(*state, "rulers"));
    frame();
    // Presses on a ruler's middle and lets go at (x, y) on the screen, in steps a frame each.
    const auto pull = [&](std::string_view ruler, float x, float y) {
        const auto* n = node(ruler, Role::Button);
        ASSERT_NE(n, nullptr) << ruler;
        const float x0 = n->bounds.min_x + 60, y0 = n->bounds.min_y + 9;
        window.move_pointer(x0, y0);
        frame();
        window.set_button(0, true);
        frame();
        for (int i = 1; i <= 8; ++i) {
            window.move_pointer(x0 + (x - x0) * static_cast<float>(i) / 8, y0 + (y - y0) * static_cast<float>(i) / 8);
            frame();
        }
        window.set_button(0, false);
        frames(2);
    };
    const auto* left = node("Left ruler — drag right for a guide", Role::Button);
    ASSERT_NE(left, nullptr);

    // 4 points below the middle snaps to it; the guide shows its place in the frame's pixels.
    pull("Top ruler — drag down for a guide", picture.center_x(), picture.center_y() + 4);
    EXPECT_EQ(state->tools_ui.guides_y, std::vector<double>{0.5});
    EXPECT_TRUE(state->tools_ui.ruler_guides_on) << "making a guide shows the guides";
    EXPECT_NE(node("Horizontal guide at 540 px", Role::Button), nullptr);
    // Let go above the picture: no guide.
    pull("Top ruler — drag down for a guide", picture.center_x(), picture.min_y - 3);
    EXPECT_EQ(state->tools_ui.guides_y.size(), 1u);

    const auto* l = node("Left ruler — drag right for a guide", Role::Button);
    ASSERT_NE(l, nullptr);
    const float lx = l->bounds.min_x + 9, ly = l->bounds.center_y();
    window.move_pointer(lx, ly);
    frame();
    window.set_button(0, true);
    frame();
    for (int i = 1; i <= 8; ++i) {
        window.move_pointer(lx + (static_cast<float>(picture.min_x + w * 0.75) - lx) * static_cast<float>(i) / 8, ly);
        frame();
    }
    window.set_button(0, false);
    frames(2);
    ASSERT_EQ(state->tools_ui.guides_x.size(), 1u);
    EXPECT_NEAR(state->tools_ui.guides_x[0], 0.75, 1.01 / w) << "within the point the toolkit holds the pointer on";
    EXPECT_EQ(steps(), 0u) << "guides are not part of the document";

    // The yellow layer (centre at 0.7 of the width) moved to 5 points right of the guide snaps onto it.
    std::vector<double> lines;
    drag({w * 0.7, h / 2 + 20}, {w * state->tools_ui.guides_x[0] + 5, h / 2 + 20},
         [&] { lines = state->handles_ui.snap_x; });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0], w * state->tools_ui.guides_x[0], 1e-9);
    EXPECT_NEAR(layer_box().x, state->tools_ui.guides_x[0] - 0.5, 1e-9);
    EXPECT_EQ(steps(), 1u);

    // The horizontal guide dragged below the picture and let go there goes.
    const auto* g = node("Horizontal guide at 540 px", Role::Button);
    ASSERT_NE(g, nullptr);
    const float gx = picture.min_x + static_cast<float>(w) * 0.3f, gy = g->bounds.center_y();
    window.move_pointer(gx, gy);
    frame();
    window.set_button(0, true);
    frame();
    for (int i = 1; i <= 8; ++i) {
        window.move_pointer(gx, gy + static_cast<float>(h) * static_cast<float>(i) / 8);
        frame();
    }
    EXPECT_GT(state->tools_ui.guides_y.at(0), 1) << "while dragged it follows the pointer past the edge";
    window.set_button(0, false);
    frames(2);
    EXPECT_TRUE(state->tools_ui.guides_y.empty());
    EXPECT_EQ(steps(), 1u) << "moving a guide changes nothing in the document";
}

INSTANTIATE_TEST_SUITE_P(Flips, HandlesPin, ::testing::Values("", R"({"h":true})", R"({"h":true,"v":true})"));

}  // namespace handles_gui_test
