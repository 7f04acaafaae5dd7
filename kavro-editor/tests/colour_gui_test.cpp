// The Colour tab of a cut driven headlessly through the whole application: adjust sliders that change the preview
// with one undo step a drag, an HSL band, a curve point and a colour wheel, each written as the cleaned grade.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>

#include "editor_fixture.h"
#include "kavro_core/adjust.h"
#include "kavro_core/effects.h"
#include "kavro_core/filter.h"
#include "kavro_core/grade.h"
#include "kavro_core/keying.h"
#include "kavro_core/library.h"
#include "kavro_core/looks/presets.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/colour/adjustment_tab.h"
#include "kavro_editor/editor/colour/filters_tab.h"
#include "kavro_editor/editor/colour/look_tiles.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/effect_tiles.h"
#include "kavro_media/picture.h"
#include "kavro_net/library_client.h"
#include "kavro_net/models.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/headless.h"
#include "kavro_qm/library.h"
#include "kavro_render/colour/looks.h"
#include "kavro_test/paths.h"
#include "support/drive.h"
#include "support/editor_gui.h"
#include "support/frames_until.h"

namespace colour_gui_test {
namespace {

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;
namespace adj = kavro_core::adjust;

// One 4 s cut of `file` (320 × 180) in the project's media folder.
std::string project(std::string_view file, bool two_cuts = false) {
    if (two_cuts) {
        const std::string cut =
            R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"v{}","kind":"video",)"
            R"("pexelsId":0,"sourceUrl":"media/{}","localPath":"media/{}","width":320,"height":180}},)"
            R"("videoOffset":{},"motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})";
        return fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Walk","createdAt":"2026-01-01T10:00:00.000Z",)"
            R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
            R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
            R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{},{}],"music":[],)"
            R"("markers":[],"duration":4}})",
            fmt::format(fmt::runtime(cut), 0, 0, 2, 0, file, file, 0),
            fmt::format(fmt::runtime(cut), 1, 2, 4, 1, file, file, 2));
    }
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Walk","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
        R"({{"index":0,"start":0,"end":4,"phraseIndex":0,"visual":{{"id":"v0","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/{}","localPath":"media/{}","width":320,"height":180}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}}],"music":[],"markers":[],)"
        R"("duration":4}})",
        file, file);
}

using support::Rgb;

class ColourTab : public support::EditorGui {
  protected:
    ColourTab() : EditorGui("kavro-colour") {}
    std::deque<fs::path> dialog_answers;                                   ///< what the file dialogs answer, in order
    editor::Instant now = editor::Instant{} + std::chrono::seconds(1000);  ///< the editor's clock once held still

    // Holds the editor's clock still: it moves only when the test moves `now`, so whether two changes fold into
    // one step does not depend on how slowly a loaded machine draws the frames between them.
    void hold_clock() {
        state->clock = [this] { return now; };
    }

    // Opens a project of one cut of a flat picture of `colour` (with the filters `more` after it) and shows the
    // cut's Colour tab, or its Picture page when `colour_tab` is off.
    void open(std::string_view colour, std::string_view more = "", bool colour_tab = true, bool two_cuts = false) {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        support::ffmpeg(folder / "media", "flat.mp4",
                        {"-f", "lavfi", "-i", fmt::format("color=c={}:size=320x180:rate=30:duration=4{}", colour, more),
                         "-c:v", "libx264", "-g", "30", "-pix_fmt", "yuv444p", "-qp", "0"});
        editor_fixture::write_project(data / "projects", "p1", project("flat.mp4", two_cuts));
        start_app(data / "data", dialog_answers);
        ASSERT_NO_FATAL_FAILURE(open_p1());
        editor::edit::Pick p;
        p.cut = 0;
        state->editing.pick = p;
        frames(2);
        if (colour_tab) click("Colour");
        frame();
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        press(label, role);
        frame();
    }
    // A click on the Filters tab's side entry `label`: the first button of that name (the chips drawn after the side
    // menu share the label "All").
    void click_side(std::string_view label) {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label && n.role == Role::Button) {
                window.click(drive, n.bounds.center_x(), n.bounds.center_y());
                frame();
                return;
            }
        }
        ADD_FAILURE() << "no side entry " << label;
    }
    // Presses at (x, y), moves by (dx, dy) in ten steps, one frame each, and lets go.
    void drag_at(float x, float y, float dx, float dy) {
        window.move_pointer(x, y);
        frame();
        window.set_button(0, true);
        frame();
        for (int i = 1; i <= 10; ++i) {
            window.move_pointer(x + dx * static_cast<float>(i) / 10, y + dy * static_cast<float>(i) / 10);
            frame();
        }
        window.set_button(0, false);
        frame();
    }
    // Scrolls the details page until the control `label` lies near its top, well inside the page shown.
    void reveal(std::string_view label, Role role = Role::Slider, std::string_view anchor = "Colour") {
        const auto* anchor_node = node(anchor, anchor == "Colour" ? std::optional<Role>(Role::Button) : std::nullopt);
        ASSERT_NE(anchor_node, nullptr);
        // Its bounds are copied: the record it lies in is made anew by every frame.
        const auto strip = anchor_node->bounds;
        for (int i = 0; i < 30; ++i) {
            const auto* n = node(label, role);
            if (n != nullptr && n->bounds.center_y() < 360) break;
            window.move_pointer(strip.center_x(), strip.max_y + 100);
            window.scroll_wheel(0, -2);
            frame();
        }
        // A scrolled page glides to its place: wait until the slider stands still.
        for (int i = 0; i < 60; ++i) {
            const float y = node(label, role)->bounds.min_y;
            frame();
            if (node(label, role)->bounds.min_y == y) return;
        }
    }
    // Drags a slider from its track's middle by `dx`.
    void drag_slider(std::string_view label, float dx, std::string_view anchor = "Colour") {
        reveal(label, Role::Slider, anchor);
        const auto* n = node(label, Role::Slider);
        ASSERT_NE(n, nullptr) << "no slider " << label;
        drag_at(n->bounds.center_x(), n->bounds.center_y(), dx, 0);
    }
    // Drags the tile `label` of a library tab onto the main track at `t` seconds and lets go there.
    void drag_tile_to(std::string_view label, double t) {
        const auto* n = node(label, Role::Button);
        ASSERT_NE(n, nullptr) << "no tile " << label;
        // Copied: the record the node lies in is made anew by every frame.
        const auto tile = n->bounds;
        window.move_pointer(tile.center_x(), tile.center_y());
        frame();
        window.set_button(0, true);
        frame();
        window.move_pointer(tile.center_x() + 30, tile.center_y() + 30);
        frame();
        ASSERT_TRUE(state->layer_drag) << "a drag from the tile carries the layer";
        const auto& last = *state->timeline_view.last;
        window.move_pointer(
            static_cast<float>(last.origin.first + 16 + t * state->zoom),
            static_cast<float>(last.origin.second + last.layout.main.top + last.layout.main.height / 2));
        frames(2);
        window.set_button(0, false);
        frame();
        EXPECT_FALSE(state->layer_drag);
    }
    // The colour of the shown preview at a fraction of its width, half-way down.
    Rgb shown(double fx = 0.5) const { return preview_rgb(fx); }
    const kavro_core::json::Object& values() const { return state->doc.project.items[0].extra; }
    kavro_core::grade::Grade grade() const {
        return kavro_core::grade::grade_of(values()).value_or(kavro_core::grade::Grade{});
    }
};

}  // namespace

TEST_F(ColourTab, EachAdjustSliderDragChangesThePreviewInOneUndoStep) {
    open("0x806040");
    settle();
    struct Case {
        std::string_view slider;
        std::string_view key;
        float dx;
        // How the centre of the preview must move against the frame before.
        bool (*changed)(const Rgb& before, const Rgb& after);
    };
    const Case cases[] = {
        {"Contrast", "contrast", 60, [](const Rgb& b, const Rgb& a) { return a.b + 8 < b.b && a.r + 2 >= b.r; }},
        {"Exposure", "exposure", 60, [](const Rgb& b, const Rgb& a) { return a.r > b.r + 8 && a.g > b.g + 8; }},
        {"Saturation", "saturation", -120, [](const Rgb& b, const Rgb& a) { return (a.r - a.b) + 8 < (b.r - b.b); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        const Rgb before = shown();
        const std::size_t undo = steps();
        drag_slider(c.slider, c.dx);
        settle();
        const Rgb after = shown();
        EXPECT_TRUE(c.changed(before, after)) << "before " << before.r << "," << before.g << "," << before.b
                                              << " after " << after.r << "," << after.g << "," << after.b;
        EXPECT_EQ(steps(), undo + 1) << "the whole drag is one step";
        EXPECT_EQ(last_label(), "Adjust cut 1");
        const auto i = adj::index(c.key);
        ASSERT_TRUE(i.has_value());
        EXPECT_NE(adj::adjust_of(values()).values[*i], 0) << "the value is stored in the cut's adjust object";
        // A second drag more than a gesture later is its own step; undoing it gives the first picture back.
        state->editing.merge_key.reset();
    }
    ASSERT_TRUE(state->undo().has_value());
    ASSERT_TRUE(state->undo().has_value());
    ASSERT_TRUE(state->undo().has_value());
    EXPECT_FALSE(values().contains("adjust")) << "undoing every drag leaves no adjust object";
}

TEST_F(ColourTab, AnHslBandSliderWritesThatBandOnly) {
    open("0x806040");
    click("HSL");
    click("Orange");
    EXPECT_EQ(state->details_ui.colour.hsl_band, 1u);
    const std::size_t undo = steps();
    drag_slider("Hue", 40);
    const auto g = grade();
    EXPECT_GT(g.hsl[1][0], 0) << "the orange band's hue moved";
    for (std::size_t b = 0; b < 8; ++b) {
        if (b == 1) continue;
        SCOPED_TRACE(b);
        EXPECT_EQ(g.hsl[b], (std::array<double, 3>{})) << "no other band changed";
    }
    EXPECT_EQ(g.hsl[1][1], 0);
    EXPECT_EQ(steps(), undo + 1);
    EXPECT_EQ(last_label(), "Adjust cut 1");
}

TEST_F(ColourTab, ACurvePointAddedAndDraggedIsOneStepAndASecondGestureAnother) {
    open("0x806040");
    click("Curves");
    const auto* box =
        node("Luma \u2014 Click the line to add a point; drag a point; double-click it to take it off", Role::Button);
    ASSERT_NE(box, nullptr);
    const ui::Rect b = box->bounds;
    const std::size_t undo = steps();
    // Press at (0.5, 0.5) of the straight line and lift the point by a fifth of the box.
    drag_at(b.min_x + b.width() * 0.5f, b.min_y + b.height() * 0.5f, 0, -b.height() * 0.2f);
    auto points = grade().curves[0];
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[1].first, 0.5, 0.01);
    EXPECT_NEAR(points[1].second, 0.7, 0.02);
    EXPECT_EQ(steps(), undo + 1) << "adding and dragging the point is one gesture";
    EXPECT_FALSE(state->details_ui.colour.curve_drag.has_value()) << "letting go ends the drag";

    // The same point dragged again at once is a new step: the release ended the first.
    const float py = b.max_y - b.height() * static_cast<float>(points[1].second);
    drag_at(b.min_x + b.width() * 0.5f, py, b.width() * 0.1f, 0);
    points = grade().curves[0];
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[1].first, 0.6, 0.01);
    EXPECT_EQ(steps(), undo + 2);

    // A double-click on the middle point takes it off; the straight line is no curve at all.
    window.click(drive, b.min_x + b.width() * static_cast<float>(points[1].first),
                 b.max_y - b.height() * static_cast<float>(points[1].second));
    window.click(drive, b.min_x + b.width() * static_cast<float>(points[1].first),
                 b.max_y - b.height() * static_cast<float>(points[1].second));
    frame();
    EXPECT_TRUE(grade().curves[0].empty());
}

TEST_F(ColourTab, AWheelPressedAboveItsCentrePushesTowardMagentaAndTheDragIsOneStep) {
    open("0x808080");
    settle();
    const Rgb before = shown();
    click("Colour wheel");
    const auto* wheel = node("Midtones: colour", Role::Button);
    ASSERT_NE(wheel, nullptr);
    const float r = wheel->bounds.width() / 2;
    const float cx = wheel->bounds.center_x(), cy = wheel->bounds.center_y();
    const std::size_t undo = steps();
    // Pressed at the centre and dragged straight up to 0.8 of the radius: the whole amount at the top's hue.
    drag_at(cx, cy, 0, -0.8f * r);
    const auto g = grade();
    EXPECT_NEAR(g.wheels[1][0], 0.5, 0.02);
    EXPECT_NEAR(g.wheels[1][1], -1, 0.02);
    EXPECT_NEAR(g.wheels[1][2], 0.5, 0.02);
    EXPECT_EQ(g.wheels[0], (std::array<double, 3>{})) << "the other wheels stay at rest";
    EXPECT_EQ(steps(), undo + 1) << "the press and drag are one step";
    settle();
    const Rgb after = shown();
    EXPECT_LT(after.g + 10, before.g) << "green is taken out of the grey";
    EXPECT_GT(after.r, after.g + 10);
}

TEST_F(ColourTab, TheChromaPipetteKeysOutTheGreenScreenWhereItWasClicked) {
    // A green screen with a red card in its middle third.
    open("0x00B140", ",drawbox=x=107:y=0:w=106:h=180:color=red:t=fill", false);
    settle();
    EXPECT_GT(shown(0.1).g, 120) << "the green screen shows before the key";
    reveal("Pick colour", Role::Button);
    click("Pick colour");
    ASSERT_TRUE(state->details_ui.colour.pick.has_value());
    EXPECT_NE(node("Click the colour to remove \u2014 Esc cancels"), nullptr);
    EXPECT_NE(node("Stop picking"), nullptr) << "the button says how to stop";

    const auto* picture = node("Preview picture");
    ASSERT_NE(picture, nullptr);
    const std::size_t undo = steps();
    window.click(drive, picture->bounds.min_x + picture->bounds.width() * 0.15f, picture->bounds.center_y());
    frame();
    EXPECT_FALSE(state->details_ui.colour.pick.has_value()) << "a landed click ends the request";
    const auto key = kavro_core::keying::chroma_of(values());
    ASSERT_TRUE(key.has_value());
    const auto channel = [&](int i) { return std::stoi(key->color.substr(1 + 2 * i, 2), nullptr, 16); };
    EXPECT_LE(channel(0), 8);
    EXPECT_NEAR(channel(1), 0xB1, 8);
    EXPECT_NEAR(channel(2), 0x40, 8);
    EXPECT_EQ(key->intensity, 35) << "a new key takes the usual strength";
    EXPECT_EQ(steps(), undo + 1);
    EXPECT_EQ(last_label(), "Chroma key of cut 1");

    settle();
    for (const double fx : {0.05, 0.2, 0.8, 0.95}) {
        SCOPED_TRACE(fx);
        const Rgb keyed = shown(fx);
        EXPECT_LT(keyed.g, 40) << "the green is gone: the main track shows black under it";
    }
    const Rgb card = shown(0.5);
    EXPECT_GT(card.r, 180) << "the red card stays";
    EXPECT_LT(card.g, 60);

    // Esc ends a request without writing anything.
    reveal("Pick colour", Role::Button);
    click("Pick colour");
    ASSERT_TRUE(state->details_ui.colour.pick.has_value());
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(state->details_ui.colour.pick.has_value());
    EXPECT_EQ(steps(), undo + 1);
}

// The side menu shows one group of looks, the imported LUTs or everything.
TEST_F(ColourTab, TheFiltersSideMenuShowsOneGroupAtATime) {
    open("0x808080");
    state->left_tab = 7;
    frame();
    ASSERT_NE(node("Warm", Role::Button), nullptr);
    ASSERT_NE(node("Mono", Role::Button), nullptr) << "All shows every group";
    click("B&W");
    frame();
    EXPECT_EQ(node("Warm", Role::Button), nullptr);
    EXPECT_NE(node("Mono", Role::Button), nullptr);
    EXPECT_NE(node("Sepia", Role::Button), nullptr);
    EXPECT_EQ(node("Import .cube / .3dl", Role::Button), nullptr);
    click("Mine");
    frame();
    EXPECT_EQ(node("Mono", Role::Button), nullptr);
    EXPECT_NE(node("Import .cube / .3dl", Role::Button), nullptr);
    EXPECT_NE(node("LUTs you import show here."), nullptr);
    click_side("All");
    frame();
    EXPECT_NE(node("Warm", Role::Button), nullptr);
    EXPECT_NE(node("Mono", Role::Button), nullptr);
}

// A look tile shows the look over the centred square of the picked picture, and over the drawn scene when a video is
// picked; each preview is made once.
TEST_F(ColourTab, LookTilesShowTheLookOverThePickedPictureOrTheDrawnScene) {
    // A picture in red, green and blue thirds: its centred square is the green third.
    const fs::path folder = data / "projects" / "p1";
    fs::create_directories(folder / "media");
    kavro_media::picture::Picture thirds{std::vector<std::uint8_t>(300 * 100 * 4), 300, 100};
    for (std::size_t i = 0; i < thirds.rgba.size(); i += 4) {
        const std::size_t third = (i / 4) % 300 / 100;
        thirds.rgba[i + third] = 200;
        thirds.rgba[i + 3] = 255;
    }
    const auto png = kavro_media::picture::png(thirds);
    ASSERT_TRUE(png);
    ASSERT_TRUE(kavro_os::atomic_write(folder / "media" / "thirds.png",
                                       std::string_view(reinterpret_cast<const char*>(png->data()), png->size())));
    editor_fixture::write_project(
        data / "projects", "p1",
        R"({"schemaVersion":5,"kind":"own","id":"p1","name":"Walk","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
        R"({"index":0,"start":0,"end":2,"phraseIndex":0,"visual":{"id":"thirds","kind":"image","pexelsId":0,)"
        R"("sourceUrl":"media/thirds.png","localPath":"media/thirds.png","width":300,"height":100},)"
        R"("videoOffset":0,"motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""},)"
        R"({"index":1,"start":2,"end":4,"phraseIndex":0,"visual":{"id":"walk","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/walk.mp4","localPath":"media/walk.mp4","width":320,"height":180},)"
        R"("videoOffset":0,"motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""}],)"
        R"("music":[],"markers":[],"duration":4})");
    start_app(data / "data", dialog_answers);
    ASSERT_NO_FATAL_FAILURE(open_p1());
    editor::edit::Pick p;
    p.cut = 0;
    state->editing.pick = p;
    state->left_tab = 7;
    frame();
    auto& tiles = state->details_ui.colour.tiles;
    ASSERT_TRUE(tiles) << "the Filters tab keeps its tiles' pictures";
    const auto lut = kavro_render::colour::looks::builtin_lut("kavro:warm");
    ASSERT_TRUE(lut);
    // The picture is read off the frame: the tiles show the scene until it is in.
    for (int i = 0; i < 50 && !tiles->kept("thirds|kavro:warm"); ++i) {
        tiles->finish();
        frame();
    }
    const auto on_picture = tiles->kept("thirds|kavro:warm");
    ASSERT_TRUE(on_picture) << "the Warm tile is drawn on the picked picture";
    const auto* image = window.texture_image(on_picture->id);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, editor::colour::TILE_SIDE);
    const auto warmed = kavro_render::colour::lut::apply_lut({0, 200 / 255.0, 0}, *lut);
    for (const std::size_t px : {std::size_t{0}, std::size_t{48 * 96 + 48}, std::size_t{96 * 96 - 1}}) {
        SCOPED_TRACE(px);
        // Only the green middle third, warmed.
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(image->rgba[px * 4 + k], std::lround(std::clamp(warmed[k], 0.0, 1.0) * 255));
        }
    }
    const auto cool = tiles->kept("thirds|kavro:cool");
    ASSERT_TRUE(cool) << "every built-in look in view has its tile";
    EXPECT_NE(window.texture_image(cool->id)->rgba, image->rgba);

    // A picked video previews the looks on the drawn scene.
    p.cut = 1;
    state->editing.pick = p;
    frames(2);
    const auto on_scene = tiles->kept("scene|kavro:warm");
    ASSERT_TRUE(on_scene);
    EXPECT_EQ(window.texture_image(on_scene->id)->rgba,
              editor::colour::through_lut(editor::colour::scene().pixels, lut.get()));
    // Going back to the picture takes the kept previews again.
    const auto look_textures = [&] {
        return std::count_if(window.texture_names.begin(), window.texture_names.end(),
                             [](const std::string& n) { return n.starts_with("look-tile-"); });
    };
    const auto made = look_textures();
    p.cut = 0;
    state->editing.pick = p;
    frames(2);
    EXPECT_EQ(tiles->kept("thirds|kavro:warm"), on_picture);
    EXPECT_EQ(look_textures(), made) << "nothing is made twice";
}

// The chips list the looks by use, "None" takes the look off, and a new look keeps the clip's strength.
TEST_F(ColourTab, TheFilterChipsListTheLooksUsedAndNoneTakesTheLookOff) {
    open("0x808080");
    state->left_tab = 7;
    frame();
    ASSERT_NE(node("None", Role::Button), nullptr);
    click_side("Colour");
    click("Warm");
    ASSERT_TRUE(kavro_core::filter::filter_of(values()));
    // The strength set on the cut stays when another look is chosen.
    auto weaker = values();
    kavro_core::filter::set_filter(weaker, kavro_core::filter::ClipFilter{"kavro:warm", std::nullopt, 40, false});
    ASSERT_TRUE(state->edit({.label = "Weaker"}, [&](editor::Snapshot s) {
        s.items.edit(0).extra = weaker;
        return s;
    }));
    frame();
    click_side("B&W");
    click("Mono");
    const auto mono = kavro_core::filter::filter_of(values());
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->id, "kavro:mono");
    EXPECT_EQ(mono->strength, 40);

    // A click on a pill picks its chip (the row scrolls sideways in a narrow tab: the first pills are in view).
    click("Popular");
    EXPECT_EQ(state->details_ui.colour.filter_chip, 2U);
    EXPECT_NE(node("No one has used these yet."), nullptr);
    click("New");
    EXPECT_EQ(state->details_ui.colour.filter_chip, 1U);
    struct Case {
        std::size_t chip;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
        const char* line;
    };
    const Case cases[] = {
        {5, {"Mono", "Warm"}, {"None", "Cool", "Sepia"}, nullptr},  // Recent
        {4, {}, {"None", "Warm", "Mono"}, "Star a tile (\u2606) to keep it here."},
        {1, {}, {"None", "Warm"}, "Nothing new in the last 7 days."},
        {3, {"Mono", "Warm"}, {"None", "Cool", "Sepia"}, nullptr},  // Used by me: the looks put on this computer
        {0, {"None", "Mono", "Sepia"}, {"Warm"}, nullptr},          // All: the side entry B&W still chosen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        state->details_ui.colour.filter_chip = c.chip;
        frames(2);
        for (const char* label : c.shown) EXPECT_NE(node(label, Role::Button), nullptr) << label;
        for (const char* label : c.hidden) EXPECT_EQ(node(label, Role::Button), nullptr) << label;
        if (c.line != nullptr) {
            EXPECT_NE(node(c.line), nullptr);
        }
    }
    state->details_ui.colour.filter_chip = 5;
    frames(2);
    const auto* recent_mono = node("Mono", Role::Button);
    const auto* recent_warm = node("Warm", Role::Button);
    ASSERT_TRUE(recent_mono && recent_warm);
    EXPECT_LT(recent_mono->bounds.min_x, recent_warm->bounds.min_x) << "the latest first";
    state->details_ui.colour.filter_chip = 0;
    frames(2);

    const std::size_t undo = steps();
    click("None");
    EXPECT_FALSE(values().contains("filter"));
    EXPECT_EQ(steps(), undo + 1);
    click("None");
    EXPECT_EQ(steps(), undo + 1) << "no look to take off: no step";
    click_side("Mine");
    EXPECT_EQ(node("None", Role::Button), nullptr) << "Mine has no None tile";

    // With nothing picked the look goes on the cut under the playhead, which becomes the pick.
    click_side("B&W");
    state->editing.pick = {};
    frame();
    click("Sepia");
    const auto sepia = kavro_core::filter::filter_of(values());
    ASSERT_TRUE(sepia);
    EXPECT_EQ(sepia->id, "kavro:sepia");
    EXPECT_EQ(last_label(), "Filter on cut 1");
    EXPECT_EQ(state->editing.pick.cut, std::optional<std::uint64_t>(0));
}

TEST_F(ColourTab, ImportedLutsBecomeTilesAndOneGoesOnTheCutAtSixtyPercent) {
    // A .cube that takes blue out, a .3dl that swaps red and blue, and a .cube whose table size cannot be.
    std::string no_blue = "TITLE \"No blue\"\nLUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) no_blue += fmt::format("{} {} 0\n", r, g);
    std::string swap = "0 1023\n";
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b) swap += fmt::format("{} {} {}\n", b * 1023, g * 1023, r * 1023);
    fs::create_directories(data / "files");
    ASSERT_TRUE(kavro_os::atomic_write(data / "files" / "bad.cube", "LUT_3D_SIZE 1\n0 0 0\n"));
    ASSERT_TRUE(kavro_os::atomic_write(data / "files" / "no-blue.cube", no_blue));
    ASSERT_TRUE(kavro_os::atomic_write(data / "files" / "Swap.3DL", swap));
    dialog_answers = {data / "files" / "bad.cube", data / "files" / "no-blue.cube", data / "files" / "Swap.3DL"};
    open("0x808080");
    settle();
    const Rgb before = shown();
    state->left_tab = 7;
    frame();
    ASSERT_NE(node("Warm", Role::Button), nullptr) << "the built-in looks show as tiles";

    click("Mine");
    // One pick of three files: each is said by itself, and the refused one stops nothing.
    click("Import .cube / .3dl");
    frame();
    const auto& toasts = app->toasts();
    ASSERT_GE(toasts.size(), 3U);
    EXPECT_EQ(toasts[toasts.size() - 3].text, "This LUT can\u2019t be used: its table size is missing or out of range");
    EXPECT_EQ(toasts[toasts.size() - 2].text, "Imported \u201cNo blue\u201d");
    EXPECT_EQ(toasts.back().text, "Imported \u201cSwap\u201d");
    const fs::path kept = state->looks.lut_folder;
    ASSERT_NE(node("No blue", Role::Button), nullptr);
    ASSERT_NE(node("Swap", Role::Button), nullptr) << "a .3dl file is listed under its file name";
    const auto library = editor::colour::own_luts(state->looks);
    ASSERT_EQ(library.size(), 2U);
    EXPECT_EQ(library[0].name, "Swap") << "the newest first";
    EXPECT_TRUE(fs::is_regular_file(kept / (library[1].key + ".cube"))) << "kept in the data folder";
    const fs::path copy = data / "projects" / "p1" / "media" / "luts" / (library[1].key + ".cube");
    EXPECT_FALSE(fs::exists(copy)) << "a project gets its copy only when it uses the LUT";

    const std::size_t undo = steps();
    click("No blue");
    const auto filter = kavro_core::filter::filter_of(values());
    ASSERT_TRUE(filter.has_value());
    EXPECT_TRUE(filter->id.starts_with("own:"));
    EXPECT_EQ(filter->strength, 100);
    EXPECT_EQ(steps(), undo + 1);
    EXPECT_EQ(last_label(), "Filter on cut 1");
    EXPECT_TRUE(fs::is_regular_file(copy)) << "the project took its own copy";
    settle();
    EXPECT_LT(shown().b, 12) << "the whole LUT takes the blue out";

    // The clip's filter card sets the strength: a click at three fifths of its track.
    const auto* strength = node("Strength", Role::Slider);
    ASSERT_NE(strength, nullptr);
    const ui::Rect t = strength->bounds;
    window.click(drive, t.min_x + 10 + 0.6f * (t.width() - 20), t.center_y());
    frame();
    const auto at60 = kavro_core::filter::filter_of(values());
    ASSERT_TRUE(at60.has_value());
    EXPECT_NEAR(at60->strength, 60, 1);
    settle();
    const Rgb blended = shown();
    EXPECT_NEAR(blended.b, before.b * 0.4, 12) << "at 60 % two fifths of the blue stays";
    EXPECT_NEAR(blended.r, before.r, 8);

    // Removed from Kavro: its tile and kept file go, the project keeps its copy.
    const std::string remove = "Remove \u201cNo blue\u201d from Kavro (projects keep their copy)";
    ASSERT_NE(node(remove, Role::Button), nullptr);
    click(remove);
    frame();
    EXPECT_EQ(node("No blue", Role::Button), nullptr);
    EXPECT_NE(node("Swap", Role::Button), nullptr);
    EXPECT_EQ(editor::colour::own_luts(state->looks).size(), 1U);
    EXPECT_FALSE(fs::exists(kept / (library[1].key + ".cube")));
    EXPECT_TRUE(fs::is_regular_file(copy));
}

TEST_F(ColourTab, AnAdjustmentLayerOverTwoCutsGradesBothAndLeavesTheirOwnValues) {
    open("0x606060", "", false, true);
    state->seek(1);
    settle();
    const Rgb first_before = shown();
    state->seek(3);
    settle();
    const Rgb second_before = shown();

    state->seek(0.5);
    state->left_tab = 8;
    frames(2);
    click("Custom adjustment");
    ASSERT_EQ(state->doc.effects.size(), 1u);
    const auto& layer = *state->doc.effects.begin();
    EXPECT_EQ(layer.kind, std::optional<kavro_core::effects::LayerKind>(kavro_core::effects::LayerKind::Adjust));
    EXPECT_DOUBLE_EQ(layer.start, 0.5);
    EXPECT_DOUBLE_EQ(layer.end, 3.5) << "three seconds from the playhead, over both cuts";
    EXPECT_EQ(state->editing.pick.effect, std::optional<std::string>(layer.id)) << "the new layer is picked";
    EXPECT_EQ(last_label(), "Added an adjustment layer");
    frames(2);
    ASSERT_NE(node("Adjustment layer"), nullptr) << "the layer's page shows";

    const std::size_t undo = steps();
    drag_slider("Exposure", 60, "Adjustment layer");
    EXPECT_EQ(steps(), undo + 1);
    const auto& graded = *state->doc.effects.begin();
    EXPECT_NE(kavro_core::adjust::adjust_of(graded.extra.get()).values[*adj::index("exposure")], 0)
        << "the layer keeps the value";
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(state->doc.project.items[i].extra.contains("adjust")) << "the cuts keep their own values";
    }
    state->seek(1);
    settle();
    EXPECT_GT(shown().r, first_before.r + 8) << "the first cut under the layer is brighter";
    state->seek(3);
    settle();
    EXPECT_GT(shown().r, second_before.r + 8) << "and so is the second";
}

TEST_F(ColourTab, AGradeSavedAsAPresetGoesOnAnotherCutFromYoursAndIsRenamedAndRemovedThere) {
    namespace pr = kavro_core::looks::presets;
    open("0x606060", "", true, true);
    drag_slider("Exposure", 60);
    const auto graded = adj::cleaned_adjust(values());
    ASSERT_TRUE(graded) << "the drag graded the first cut";
    // The Adjust heading stands above the slider: scroll back up to it.
    for (int i = 0; i < 40 && node("Save as preset", Role::Button)->bounds.min_y < 120; ++i) {
        window.move_pointer(node("Exposure", Role::Slider)->bounds.center_x(), 400);
        window.scroll_wheel(0, 2);
        frame();
    }
    frames(30);
    const std::size_t before = steps();
    click("Save as preset");
    EXPECT_EQ(steps(), before) << "saving a preset is no edit of the project";
    auto presets = pr::presets_of(state->looks.adjust_presets);
    ASSERT_EQ(presets.size(), 1U);
    EXPECT_EQ(presets[0].name, "Preset 1");
    EXPECT_EQ(presets[0].adjust, *graded);
    frame();
    EXPECT_FALSE(state->looks.changed) << "the editor wrote the list to the preferences";

    // On the second cut from the Yours view of the Adjustment tab: one step with the cut's label.
    editor::edit::Pick second;
    second.cut = 1;
    state->editing.pick = second;
    state->left_tab = 8;
    frames(2);
    click("Yours");
    one_step("Adjust cut 2", [&] { click("Preset 1"); });
    EXPECT_EQ(adj::cleaned_adjust(state->doc.project.items[1].extra), graded);

    // Renamed by typing (Escape first keeps the old name), then removed.
    click("Rename Preset 1");
    frame();
    window.type_text(drive, "Gone");
    frame();
    window.press_key(drive, kavro_os::window::Headless::Key::Escape);
    frames(2);
    EXPECT_EQ(pr::presets_of(state->looks.adjust_presets)[0].name, "Preset 1");
    click("Rename Preset 1");
    frame();
    window.type_text(drive, "  Bright walk ");
    frame();

    window.press_key(drive, kavro_os::window::Headless::Key::Enter);
    frames(2);
    presets = pr::presets_of(state->looks.adjust_presets);
    ASSERT_EQ(presets.size(), 1U);
    EXPECT_EQ(presets[0].name, "Bright walk");
    ASSERT_NE(node("Bright walk", Role::Button), nullptr) << "the tile shows the new name";
    click("Remove Bright walk");
    EXPECT_TRUE(pr::presets_of(state->looks.adjust_presets).empty());
    frame();
    EXPECT_NE(node("Presets you save from an adjustment layer show here"), nullptr);
    EXPECT_EQ(adj::cleaned_adjust(state->doc.project.items[1].extra), graded) << "the cut keeps what it was given";
}

TEST_F(ColourTab, APresetGoesOnThePickedAdjustmentLayerElseTheLayerOrCutElseOnANewLayer) {
    namespace fx = kavro_core::effects;
    open("0x606060", "", false, true);
    kavro_core::json::Object preset;
    preset["exposure"] = 20;
    const auto layer_with = [&](fx::LayerKind kind, double time) {
        state->editing.pick = {};
        const auto id = editor::colour::add_layer_with(*state, kind, std::nullopt, "Warm", std::nullopt, time);
        EXPECT_TRUE(id);
        return id.value_or("");
    };
    // A picked adjustment layer takes exactly the preset's values.
    const std::string adjust_layer = layer_with(fx::LayerKind::Adjust, 0);
    ASSERT_TRUE(state->change_extra(editor::details::Effect{adjust_layer}, "Grade", "", [](auto& v) {
        kavro_core::json::Object old;
        old["contrast"] = 30;
        v["adjust"] = old;
    }));
    state->editing.pick = editor::edit::Pick::of_effect(adjust_layer);
    one_step("Changed the adjustment layer", [&] { editor::colour::apply_preset(*state, preset); });
    const auto layer = state->target_extra(editor::details::Effect{adjust_layer});
    ASSERT_TRUE(layer);
    EXPECT_EQ(kavro_core::json::to_text(layer->at("adjust")), R"({"exposure":20})") << "no merge with the old";

    // A picked filter layer does not take it: a new adjustment layer carries it.
    const std::string filter_layer = layer_with(fx::LayerKind::Filter, 0.5);
    state->editing.pick = editor::edit::Pick::of_effect(filter_layer);
    const std::size_t layers = state->doc.effects.size();
    one_step("Added an adjustment layer", [&] { editor::colour::apply_preset(*state, preset); });
    ASSERT_EQ(state->doc.effects.size(), layers + 1);
    EXPECT_EQ(state->editing.pick.effect, std::optional<std::string>(state->doc.effects[layers].id));
    EXPECT_EQ(adj::cleaned_adjust(state->doc.effects[layers].extra.get()),
              std::optional<kavro_core::json::Object>(preset));

    // A picked cut: an all-zero preset removes its values.
    editor::edit::Pick cut;
    cut.cut = 0;
    state->editing.pick = cut;
    one_step("Adjust cut 1", [&] { editor::colour::apply_preset(*state, preset); });
    EXPECT_TRUE(values().contains("adjust"));
    one_step("Adjust cut 1", [&] { editor::colour::apply_preset(*state, kavro_core::json::Object{}); });
    EXPECT_FALSE(values().contains("adjust"));

    // Nothing picked with the playhead at the end: no room, nothing added.
    state->editing.pick = {};
    state->seek(4);
    const std::size_t before = steps();
    const std::size_t count = state->doc.effects.size();
    editor::colour::apply_preset(*state, preset);
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(state->doc.effects.size(), count);
    frame();
    EXPECT_NE(node("No room on the Effects track there"), nullptr);
}

TEST_F(ColourTab, TilesOfTheAdjustmentTabDraggedOntoTheTimelineBecomeLayersWhereTheyLand) {
    open("0x606060", "", false, true);
    state->editing.pick = {};
    state->left_tab = 8;
    frames(2);
    one_step("Added an adjustment layer", [&] { drag_tile_to("Custom adjustment", 0.5); });
    ASSERT_EQ(state->doc.effects.size(), 1U);
    EXPECT_EQ(state->doc.effects[0].kind,
              std::optional<kavro_core::effects::LayerKind>(kavro_core::effects::LayerKind::Adjust));
    EXPECT_NEAR(state->doc.effects[0].start, 0.5, 0.05) << "where it was dropped, not at the playhead";

    // A saved preset dragged from Yours lands as an adjustment layer carrying its values.
    kavro_core::json::Object warm;
    warm["temp"] = 25;
    state->looks.adjust_presets =
        kavro_core::looks::presets::presets_json(kavro_core::looks::presets::saved({}, "Warm", warm, 1, 1));
    click("Yours");
    one_step("Added an adjustment layer", [&] { drag_tile_to("Warm", 1.0); });
    ASSERT_EQ(state->doc.effects.size(), 2U);
    EXPECT_NEAR(state->doc.effects[1].start, 1.0, 0.05);
    EXPECT_EQ(state->doc.effects[1].lane, 1U) << "the first lane is taken there";
    EXPECT_EQ(adj::cleaned_adjust(state->doc.effects[1].extra.get()), std::optional<kavro_core::json::Object>(warm));
}

// The Filters tab's engine sections come from the library's index: a filter it lists but this computer lacks is a
// tile of its section with the badge and a hover text that says why, and a click says it is not downloaded and puts
// nothing on the cut; when the index changes the sections follow it.
TEST_F(ColourTab, AFilterTheIndexListsButThisComputerLacksSaysWhyAndAddsNothing) {
    kavro_core::library::Library lib;
    lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
        *kavro_core::library::kept_item_of(*kavro_core::json::parse(
            R"({"kind": "filter", "name": "Blue hour", "appId": "qm:blue-hour", "data": {)"
            R"("preset": {"id": "blue-hour", "category": "night", "grade": {"temperature": -1}}}})"))));
    kavro_qm::library::set_library(
        std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
    struct Unset {
        ~Unset() { kavro_qm::library::set_library(nullptr); }
    } unset;
    const fs::path library = data / "data" / "library";
    fs::create_directories(library);
    const auto write = [&](std::string_view group) {
        std::ofstream(library / "index.json", std::ios::trunc) << fmt::format(
            R"({{"items": [{{"id": "a", "kind": "filter", "appId": "qm:blue-hour"}},)"
            R"({{"id": "b", "kind": "filter", "appId": "qm:far-away", "name": "Far away", "group": "{}"}}]}})",
            group);
    };
    write("food");

    open("0x808080", "", false, true);
    state->left_tab = 7;
    state->details_ui.colour.filter_view = 6;  // the first engine section's side entry: Food comes before Night
    frames(2);
    EXPECT_NE(node("Food"), nullptr);
    const auto* far = node("Far away", Role::Button);
    ASSERT_NE(far, nullptr) << "offered though not on this computer";
    window.move_pointer(far->bounds.center_x(), far->bounds.center_y());
    frames(2);
    EXPECT_NE(node(editor::effects::NOT_HERE), nullptr) << "the hover text says why";
    const std::size_t before = steps();
    click("Far away", Role::Button);
    EXPECT_EQ(steps(), before);
    EXPECT_FALSE(kavro_core::filter::filter_of(values())) << "nothing put on the cut";
    EXPECT_NE(node("\u201cFar away\u201d isn\u2019t downloaded on this computer yet."), nullptr);

    // The index filed anew: read again, the sections follow it.
    write("pastel");
    fs::last_write_time(library / "index.json", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    state->details_ui.colour.filter_view = 0;
    frames(2);
    EXPECT_EQ(node("Food"), nullptr);
    EXPECT_NE(node("Pastel"), nullptr);
}

TEST_F(ColourTab, EngineFiltersAreTilesByTheirSectionsAndLooksDragOntoTheTimelineAsFilterLayers) {
    // One engine filter that cools the picture hard, listed under "Night" and "Cool".
    kavro_core::library::Library lib;
    lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(*kavro_core::library::kept_item_of(
        *kavro_core::json::parse(R"({"kind": "filter", "name": "Blue hour", "appId": "qm:blue-hour", "data": {)"
                                 R"("preset": {"id": "blue-hour", "category": "night", "also": ["cool"],)"
                                 R"("grade": {"temperature": -1}}}})"))));
    kavro_qm::library::set_library(
        std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
    struct Unset {
        ~Unset() { kavro_qm::library::set_library(nullptr); }
    } unset;

    open("0x808080", "", false, true);
    settle();
    const Rgb before = shown();
    state->left_tab = 7;
    frames(2);
    EXPECT_NE(node("Night"), nullptr) << "the section's heading";
    EXPECT_NE(node("Cool"), nullptr) << "and the other section it is listed in";
    // Each engine section has its own side entry, after the six fixed ones: the first of them shows the tile.
    state->details_ui.colour.filter_view = 6;
    frames(30);
    click("Blue hour", Role::Button);
    EXPECT_EQ(last_label(), "Filter on cut 1");
    const auto filter = kavro_core::filter::filter_of(values());
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->id, "qm:blue-hour");
    settle();
    const Rgb after = shown();
    EXPECT_GT(after.b, after.r + 10) << "the engine grade cooled the picture";
    EXPECT_EQ(before.b, before.r) << "it was grey";

    // The built-in Warm look dragged onto the timeline at 2.5 s: a filter layer of it there.
    state->editing.pick = {};
    state->details_ui.colour.filter_view = 1;  // the side entry of the colour looks
    frames(2);
    const std::size_t steps_before = steps();
    drag_tile_to("Warm", 2.5);
    EXPECT_EQ(steps(), steps_before + 1);
    EXPECT_EQ(last_label(), "Added the Warm filter layer");
    ASSERT_EQ(state->doc.effects.size(), 1U);
    const auto& layer = state->doc.effects[0];
    EXPECT_EQ(layer.kind, std::optional<kavro_core::effects::LayerKind>(kavro_core::effects::LayerKind::Filter));
    EXPECT_NEAR(layer.start, 2.5, 0.05);
    const auto layer_filter = kavro_core::filter::filter_of(layer.extra.get());
    ASSERT_TRUE(layer_filter);
    EXPECT_EQ(layer_filter->id, "kavro:warm");

    // With the filter layer picked a tile changes the layer's look, and "None" deletes the layer.
    const std::string layer_id = layer.id;
    state->editing.pick = editor::edit::Pick::of_effect(layer_id);
    state->details_ui.colour.filter_view = 4;  // B&W
    state->left_tab = 7;
    frames(2);
    click("Mono", Role::Button);
    EXPECT_EQ(last_label(), "Changed the filter layer");
    ASSERT_EQ(state->doc.effects.size(), 1U);
    const auto changed = kavro_core::filter::filter_of(state->doc.effects[0].extra.get());
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->id, "kavro:mono");
    click("None", Role::Button);
    EXPECT_TRUE(state->doc.effects.empty()) << "None on a filter layer deletes it";
}

}  // namespace colour_gui_test

namespace colour_gui_test {
namespace {

// The cut-out networks' places in the data folder, with stand-ins of their shapes that take the red of the picture
// for the person.
void keep_stand_in(const fs::path& data_folder, std::string_view model, const fs::path& where) {
    const fs::path to = data_folder / "models" / where;
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(kavro_test::paths::SPEECH_MODELS) / (std::string(model) + ".onnx"), to,
                  fs::copy_options::overwrite_existing);
}

}  // namespace

TEST_F(ColourTab, KeepThePersonClearsTheBackgroundInThePreviewAndBetterDownloadsItsModel) {
    keep_stand_in(data / "data", "segment_red", fs::path("segment") / "person_segmentation.onnx");
    // The better network's stand-in, served by a stand-in hub: first held open after a part, then as other bytes of
    // its size, then as itself.
    const std::string matte =
        kavro_os::read_all(fs::path(kavro_test::paths::SPEECH_MODELS) / "matte_red.onnx").value_or("");
    ASSERT_FALSE(matte.empty());
    std::atomic<int> serve{0};
    kavro_net::testing::TestServer hub(kavro_net::testing::Scheme::Https);
    hub.route("GET", "/m/modnet.onnx", [&](const kavro_net::testing::Asked&) {
        kavro_net::testing::Answer a;
        if (serve == 0) {
            a.chunks = {matte.substr(0, matte.size() / 2)};
            a.hold_open = true;
        } else {
            a.body = serve == 1 ? std::string(matte.size(), 'x') : matte;
        }
        return a;
    });
    // Red on the left ("the person"), blue on the right.
    open("blue", ",drawbox=x=0:y=0:w=160:h=180:color=red:t=fill", false);
    kavro_net::http::HttpOptions o;
    o.ca_file = hub.ca_file();
    state->cutout_ui.download = kavro_net::models::DownloadOptions{std::make_shared<kavro_net::http::HttpClient>(o),
                                                                   kavro_net::models::Hub{"localhost", ""}};
    state->cutout_ui.model = kavro_net::models::SpeechModel{"Person cut-out (better)",
                                                            "modnet.onnx",
                                                            kavro_net::library::sha256_hex(matte),
                                                            hub.url_as("localhost", "/m/modnet.onnx"),
                                                            "modnet",
                                                            matte.size()};
    hold_clock();
    settle();
    EXPECT_GT(shown(0.8).b, 150) << "the blue background shows before the cut-out";
    const std::string_view label = "Keep the person (AI)";
    reveal(label, Role::Button, "Picture");
    one_step("Remove the background", [&] { click(label); });
    EXPECT_EQ(values().at("cutout"), kavro_core::json::Value(true));
    settle();
    const Rgb cleared = shown(0.8);
    EXPECT_LT(cleared.b, 40) << "the background is cleared to the black under the clip";
    EXPECT_GT(shown(0.2).r, 180) << "the person stays";

    // Better without its network: its download starts with the choice, and Fast stands in. Chosen right after the
    // switch, it folds into the switch's step. Stop ends the download quietly, back to the Download button.
    reveal("Better", Role::Button, "Picture");
    const std::size_t with_switch = steps();
    click("Better");
    click("Better");
    EXPECT_EQ(values().at("cutout"), kavro_core::json::Value("better"));
    EXPECT_EQ(steps(), with_switch);
    EXPECT_TRUE(std::holds_alternative<editor::cutout::Downloading>(state->cutout_ui.status));
    ASSERT_TRUE(hub.wait_for_hits("/m/modnet.onnx", 1));
    frame();
    EXPECT_NE(node("Stop", Role::Button), nullptr);
    EXPECT_EQ(node("Download (25 MB)", Role::Button), nullptr) << "no second download while one runs";
    bool shows = false;
    for (const auto& n : app->a11y().nodes()) shows = shows || n.label.starts_with("Downloading the better model");
    EXPECT_TRUE(shows);
    click("Stop");
    ASSERT_TRUE(
        support::frames_until([&] { frame(); }, [&] { return node("Download (25 MB)", Role::Button) != nullptr; }));
    EXPECT_TRUE(std::holds_alternative<editor::cutout::Idle>(state->cutout_ui.status)) << "no message for a stop";
    settle();
    EXPECT_LT(shown(0.8).b, 40);

    // A download that doesn't match is refused in a sentence with Try again, and nothing is kept.
    serve = 1;
    click("Download (25 MB)");
    const std::string refused = "The model's download didn't match the checksum built into Kavro, so it was not kept.";
    ASSERT_TRUE(support::frames_until([&] { frame(); }, [&] { return node(refused) != nullptr; }));
    EXPECT_NE(node("Try again", Role::Button), nullptr);
    EXPECT_FALSE(fs::exists(data / "data" / "models" / "modnet" / "modnet.onnx"));

    // Try again downloads the network and installs it.
    serve = 2;
    reveal("Try again", Role::Button, "Picture");
    click("Try again");
    ASSERT_TRUE(support::frames_until(
        [&] { frame(); }, [&] { return toasts().find("The better cut-out is ready") != std::string::npos; }))
        << toasts();
    EXPECT_EQ(hub.hits("/m/modnet.onnx"), 3U);
    EXPECT_TRUE(kavro_net::models::model_path(data / "data", *state->cutout_ui.model));
    frame();
    EXPECT_EQ(node("Try again", Role::Button), nullptr);
    EXPECT_EQ(node("Download (25 MB)", Role::Button), nullptr);
    settle();
    EXPECT_LT(shown(0.8).b, 40) << "the matte is shut by the segmenter's gate there";
    EXPECT_GT(shown(0.2).r, 180);

    // Off removes the value (a step of its own once the fold's time is over); undo brings the choice back.
    now += std::chrono::milliseconds(1600);
    reveal(label, Role::Button, "Picture");
    one_step("Remove the background", [&] { click(label); });
    EXPECT_FALSE(values().contains("cutout"));
    settle();
    EXPECT_GT(shown(0.8).b, 150);
    state->undo();
    EXPECT_EQ(values().at("cutout"), kavro_core::json::Value("better"));
}

TEST_F(ColourTab, AFilterChosenForAnAdjustmentLayerGoesOnAFilterLayerOverItsSpan) {
    open("0x606060", "", false, true);
    state->seek(0.5);
    state->left_tab = 8;
    frames(2);
    click("Custom adjustment");
    ASSERT_EQ(state->doc.effects.size(), 1u);
    const std::string adjustment = state->doc.effects[0].id;
    ASSERT_EQ(state->editing.pick.effect, std::optional<std::string>(adjustment));

    state->left_tab = 7;
    frames(2);
    click_side("B&W");
    const std::size_t undo = steps();
    click("Mono");
    EXPECT_EQ(steps(), undo + 1) << "one step";
    EXPECT_EQ(last_label(), "Added the Mono filter layer");
    ASSERT_EQ(state->doc.effects.size(), 2u) << "no refusal: a filter layer is added";
    const auto& added = state->doc.effects[1];
    EXPECT_EQ(added.kind, std::optional<kavro_core::effects::LayerKind>(kavro_core::effects::LayerKind::Filter));
    EXPECT_DOUBLE_EQ(added.start, state->doc.effects[0].start);
    EXPECT_DOUBLE_EQ(added.end, state->doc.effects[0].end) << "over the adjustment layer's span";
    EXPECT_NE(added.lane, state->doc.effects[0].lane);
    const auto look = kavro_core::filter::filter_of(added.extra.get());
    ASSERT_TRUE(look);
    EXPECT_EQ(look->id, "kavro:mono");
    EXPECT_EQ(state->editing.pick.effect, std::optional<std::string>(added.id)) << "the filter layer is picked";
    EXPECT_FALSE(state->doc.effects[0].extra.get().contains("filter")) << "the adjustment layer keeps its values only";
}

}  // namespace colour_gui_test
