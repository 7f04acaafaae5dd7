// Masks driven headlessly over a red cut: a shape tile gives the cut a mask that shows the picture only inside
// it (black outside, the main track's ground), invert and the sliders change it, each as one undo step; on the
// picture a drag moves the mask and its feather handle softens it, each gesture one step that undo takes back
// exactly; the export shows the masked frame as the preview does.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

#include "editor_fixture.h"
#include "kavro_core/adjust.h"
#include "kavro_core/looks.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/colour/adjustment_tab.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/effects/tab.h"
#include "kavro_editor/editor/masks/edit.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_export/job.h"
#include "kavro_media/decode.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "support/drive.h"
#include "support/editor_gui.h"

namespace masks_gui_test {

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;
using Point = std::pair<double, double>;
using support::Rgb;

namespace {

// One red two-second cut filling the frame.
constexpr std::string_view PROJECT =
    R"({"schemaVersion":5,"kind":"own","id":"p1","name":"Masks","createdAt":"2026-01-01T10:00:00.000Z",)"
    R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
    R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
    R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
    R"({"index":0,"start":0,"end":2,"phraseIndex":0,"visual":{"id":"red","kind":"video","pexelsId":0,)"
    R"("sourceUrl":"media/red.mp4","localPath":"media/red.mp4","width":320,"height":180},"videoOffset":0,)"
    R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""}],"duration":2})";

bool red(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool black(Rgb c) { return c.r < 30 && c.g < 30 && c.b < 30; }

class MasksGui : public support::EditorGui {
  protected:
    MasksGui() : EditorGui("kavro-masks") {}
    ui::Rect picture;

    void open(std::string_view cut_extra = "") {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        support::ffmpeg(folder / "media", "red.mp4",
                        {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=2", "-c:v", "libx264",
                         "-pix_fmt", "yuv420p"});
        std::string text(PROJECT);
        if (!cut_extra.empty()) {
            text.replace(text.find(R"("keyword":"")"), 12, fmt::format(R"("keyword":"",{})", cut_extra));
        }
        editor_fixture::write_project(data / "projects", "p1", text);
        start_app(data / "data");
        ASSERT_NO_FATAL_FAILURE(open_p1());
        state->editing.pick.cut = 0;
        frames(2);
        click("Mask");
        settle();
        const auto* shown = node("Preview picture", Role::Label);
        ASSERT_NE(shown, nullptr);
        picture = shown->bounds;
    }
    // Scrolls the details page until the labelled control stands in its upper part: the card is taller than the
    // page shown. Tiles lie at the card's top, every other control below them.
    void show(std::string_view label, std::optional<Role> role) {
        const auto* pointer_at = node("Picture");
        ASSERT_NE(pointer_at, nullptr);
        window.move_pointer(pointer_at->bounds.center_x(), pointer_at->bounds.center_y() + 200);
        const bool tile = label == "None" || label == "Circle" || label == "Star" || label == "Rectangle";
        for (int i = 0; i < 40; ++i) {
            const auto* n = node(label, role);
            const float y = n != nullptr ? n->bounds.center_y() : 0;
            if (n != nullptr && y > 130 && y < 400) {
                break;
            }
            window.scroll_wheel(0, (n != nullptr ? y < 130 : tile) ? 1 : -1);
            frame();
        }
        frames(30);  // the scroll glides to its place
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        show(label, role);
        press(label, role);
        frame();
    }
    void drag_slider(std::string_view label, float dx) {
        show(label, Role::Slider);
        drag(label, Role::Slider, dx);
    }
    Point on_screen(Point p) const { return {picture.min_x + p.first, picture.min_y + p.second}; }
    Point centre() const { return {picture.width() / 2, picture.height() / 2}; }
    // Presses at `from` (picture points), moves to `to` in eight frames and lets go.
    void drag_on_picture(Point from, Point to) {
        const auto [x0, y0] = on_screen(from);
        const auto [x1, y1] = on_screen(to);
        window.move_pointer(static_cast<float>(x0), static_cast<float>(y0));
        frame();
        window.set_button(0, true);
        frame();
        for (int i = 1; i <= 8; ++i) {
            const double t = i / 8.0;
            window.move_pointer(static_cast<float>(x0 + (x1 - x0) * t), static_cast<float>(y0 + (y1 - y0) * t));
            frame();
        }
        window.set_button(0, false);
        frame();
    }
    // The preview's colour at a point of the picture (picture points).
    Rgb shown_at(Point p) const {
        const auto tex = state->player.texture();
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
    std::optional<kavro_core::looks::Mask> mask() const {
        return kavro_core::looks::mask_of(state->doc.project.items[0].extra);
    }
    // The document without its save stamp: the autosave, due a second after an edit, stamps "updatedAt" with the
    // time it wrote the file, and on a loaded machine it comes during the test. Undo takes back edits, not saves.
    std::string saved() const {
        auto doc = state->doc.data();
        kavro_core::json::remove(doc.as_object(), "updatedAt");
        return kavro_core::json::to_text(doc);
    }
    // The circle's radius on the picture: 0.6 of the picture's height across.
    double radius() const { return 0.3 * picture.height(); }
};

}  // namespace

TEST_F(MasksGui, ATileMasksTheCutInvertAndTheSlidersChangeItEachOneStep) {
    open();
    const std::string before = saved();
    EXPECT_TRUE(red(shown_at({picture.width() * 0.05, picture.height() / 2}))) << "unmasked, the whole frame shows";

    one_step("Mask of cut 1", [&] { click("Circle"); });
    ASSERT_TRUE(mask());
    EXPECT_EQ(mask()->shape, "circle");
    EXPECT_EQ(mask()->w, 0.6);
    const std::size_t shaped = steps();
    click("Circle");
    EXPECT_EQ(steps(), shaped) << "the tile of the present shape writes nothing";
    settle();
    const Point c = centre();
    EXPECT_TRUE(red(shown_at(c))) << "inside the circle the picture shows";
    EXPECT_TRUE(red(shown_at({c.first + radius() - 6, c.second}))) << "just inside its edge";
    EXPECT_TRUE(black(shown_at({c.first + radius() + 6, c.second}))) << "just outside it, the ground";
    EXPECT_TRUE(black(shown_at({picture.width() * 0.05, c.second})));

    one_step("Mask of cut 1", [&] { click("Invert"); });
    settle();
    EXPECT_TRUE(black(shown_at(c))) << "inverted, the inside is hidden";
    EXPECT_TRUE(red(shown_at({picture.width() * 0.05, c.second})));
    ASSERT_TRUE(state->undo());

    // A slider drag is one step however many frames it lasts; the feather softens the edge on both sides.
    one_step("Mask of cut 1", [&] { drag_slider("Feather", 60); });
    ASSERT_TRUE(mask());
    EXPECT_GT(mask()->feather, 20);
    settle();
    const Rgb edge = shown_at({c.first + radius(), c.second});
    EXPECT_GT(edge.r, 40) << "half way through the soft edge";
    EXPECT_LT(edge.r, 215);
    EXPECT_TRUE(red(shown_at(c)));

    // Another shape keeps the place and the softness; "None" takes the mask away.
    one_step("Mask of cut 1", [&] { click("Star"); });
    EXPECT_EQ(mask()->shape, "star");
    EXPECT_GT(mask()->feather, 20);
    // A second tile picked at once is the same gesture: it folds into the step of the first.
    const std::size_t starred = steps();
    click("None");
    EXPECT_FALSE(mask());
    EXPECT_EQ(steps(), starred);
    // The autosave a slow machine reaches before the undos: the file is written and stamped.
    ASSERT_TRUE(state->save_now());
    frames(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(state->undo());
    }
    EXPECT_EQ(saved(), before);
}

TEST_F(MasksGui, OnThePictureADragMovesTheMaskAndItsFeatherHandleSoftensIt) {
    open();
    click("Circle");
    click("Edit in player");
    ASSERT_TRUE(state->mask_ui.target);
    EXPECT_EQ(*state->mask_ui.target, editor::details::Target{editor::details::Cut{0}});
    frame();
    ASSERT_NE(node("Mask feather", Role::Label), nullptr) << "the handles are drawn on the picture";
    EXPECT_NE(node("Done"), nullptr) << "the card's button now ends the editing";
    const std::string before = saved();
    const std::size_t steps_before = steps();

    // The mask is dragged 80 points right from anywhere on the picture.
    const Point c = centre();
    one_step("Mask of cut 1", [&] { drag_on_picture({c.first - 20, c.second}, {c.first + 60, c.second}); });
    ASSERT_TRUE(mask());
    EXPECT_NEAR(mask()->x, 80 / picture.width(), 1.01 / picture.width());
    EXPECT_EQ(mask()->y, 0);
    EXPECT_FALSE(state->mask_ui.drag) << "the release ended the gesture";
    settle();
    EXPECT_TRUE(red(shown_at({c.first + 80 + radius() - 6, c.second}))) << "the circle is drawn where it went";
    EXPECT_TRUE(black(shown_at({c.first - radius() + 20, c.second}))) << "and gone from where it was";

    // The feather handle, found by its label, pulled 30 points down: feather = 30 / (a quarter of the shorter
    // side) in percent.
    const auto* handle = node("Mask feather", Role::Label);
    ASSERT_NE(handle, nullptr);
    const Point at{handle->bounds.center_x() - picture.min_x, handle->bounds.center_y() - picture.min_y};
    one_step("Mask of cut 1", [&] { drag_on_picture(at, {at.first, at.second + 30}); });
    const double want = std::round(30 / (std::min(picture.width(), picture.height()) * 0.25) * 100);
    EXPECT_NEAR(mask()->feather, want, 1);
    EXPECT_NEAR(mask()->x, 80 / picture.width(), 1.01 / picture.width()) << "softening leaves the place";
    EXPECT_EQ(steps(), steps_before + 2) << "two gestures, two steps";

    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(saved(), before);

    // Esc ends the editing; the card offers it again.
    window.press_combo(drive, "Escape");
    frame();
    EXPECT_FALSE(state->mask_ui.target);
    state->editing.pick.cut = 0;  // Esc also let go of the selection
    frames(2);
    EXPECT_NE(node("Edit in player"), nullptr);
    // So does picking something else.
    click("Edit in player");
    ASSERT_TRUE(state->mask_ui.target);
    state->editing.pick = {};
    frame();
    EXPECT_FALSE(state->mask_ui.target);
}

TEST_F(MasksGui, TheExportShowsTheSoftMaskAsThePreviewDoes) {
    open();
    state->preview_quality = editor::PreviewQuality::Full;
    click("Rectangle");
    drag_slider("Feather", 40);
    ASSERT_TRUE(mask());
    ASSERT_GT(mask()->feather, 0);

    kavro_export::job::ExportJob job;
    job.doc = state->doc;
    // 720p, the preview's size or more: the exported frame is read back at the shown one's size, and a 1080p export
    // took most of the test's time under the sanitizers.
    job.settings = kavro_export::settings::ExportSettings::defaults("720p", 30);
    job.folder = data / "out";
    job.name = "Masked";
    const std::atomic<bool> never{false};
    const auto made = kavro_export::job::run_with(
        job, std::nullopt, job.name, [](const auto&) {}, never);
    ASSERT_TRUE(made.has_value()) << made.error().debug();
    ASSERT_TRUE(made->video);

    state->seek(1);
    settle();
    const auto tex = state->player.texture();
    ASSERT_TRUE(tex);
    const auto* shown = window.texture_image(tex->id);
    ASSERT_NE(shown, nullptr);
    auto reader = kavro_media::decode::VideoReader::open(*made->video, static_cast<std::uint32_t>(shown->width),
                                                         static_cast<std::uint32_t>(shown->height),
                                                         kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader);
    const auto* exported = reader->frame_at(1);
    ASSERT_NE(exported, nullptr);
    ASSERT_EQ(exported->rgba.size(), shown->rgba.size());
    // Row by row along the middle: the exported frame's red rises through the soft edge where the preview's does.
    const std::size_t w = shown->width, row = static_cast<std::size_t>(shown->height / 2);
    double worst = 0;
    std::size_t soft = 0;
    for (std::size_t x = 0; x < w; ++x) {
        const std::size_t i = (row * w + x) * 4;
        const double a = shown->rgba[i], b = exported->rgba[i];
        worst = std::max(worst, std::abs(a - b));
        if (a > 40 && a < 215) {
            ++soft;
        }
    }
    EXPECT_LT(worst, 24) << "the exported row is the previewed one, within the encoder's loss";
    EXPECT_GT(soft, 4u) << "the edge is soft, not a step";
    EXPECT_LT(shown->rgba[(row * w + 2) * 4], 30) << "outside the rectangle, black";
    EXPECT_GT(shown->rgba[(row * w + w / 2) * 4], 200) << "inside it, red";
}

TEST_F(MasksGui, TheColourTabsMaskLimitsTheGradeToItsShape) {
    // A grade that darkens the red band fully: the whole frame is dark red at first.
    open(R"("grade":{"hsl":{"red":{"l":-100}}})");
    click("Colour");
    click("Mask");
    EXPECT_NE(node("Circle"), nullptr);
    EXPECT_EQ(node("Brush"), nullptr) << "a grade's mask takes the geometric shapes only";
    EXPECT_EQ(node("Pen"), nullptr);
    settle();
    const Point c = centre();
    const Rgb graded = shown_at(c);
    const Rgb edge_before = shown_at({picture.width() * 0.05, c.second});
    EXPECT_LT(graded.r, 200) << "the grade darkens the red";

    one_step("Adjust cut 1", [&] { click("Circle"); });
    EXPECT_FALSE(mask()) << "the clip itself stays unmasked";
    const auto& grade = state->doc.project.items[0].extra.at("grade").as_object();
    ASSERT_TRUE(grade.contains("mask"));
    EXPECT_TRUE(grade.contains("hsl")) << "the rest of the grade stays";
    EXPECT_EQ(node("Edit in player"), nullptr) << "no editing on the picture for a grade's mask";
    settle();
    EXPECT_LT(std::abs(shown_at(c).r - graded.r), 12) << "inside the shape the grade applies";
    EXPECT_GT(shown_at({picture.width() * 0.05, c.second}).r, edge_before.r + 40)
        << "outside it the picture is as it was, not black";

    one_step("Adjust cut 1", [&] { click("Invert"); });
    settle();
    EXPECT_GT(shown_at(c).r, graded.r + 40) << "inverted: the inside is left alone";
    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->undo());
    EXPECT_FALSE(state->doc.project.items[0].extra.at("grade").as_object().contains("mask"));
}

TEST_F(MasksGui, AnEffectForPartOfThePictureIsPlacedOnThePictureAtOnce) {
    open();
    const auto id = editor::effects::add_effect_at(*state, "part-blur", std::nullopt, 0.5);
    ASSERT_TRUE(id);
    editor::effects::added(*state, {state->effects_ui, state->pin_ui, state->mask_ui}, "part-blur");
    frame();
    ASSERT_TRUE(state->mask_ui.target);
    EXPECT_EQ(*state->mask_ui.target, editor::details::Target{editor::details::Effect{*id}});
    ASSERT_NE(node("Mask rotation", Role::Label), nullptr) << "the mask's handles are on the picture";
    const auto mask_of_effect = [&] { return kavro_core::looks::mask_of(state->doc.effects.begin()->extra.get()); };
    const auto before = mask_of_effect();
    ASSERT_TRUE(before);

    // The effect covers the whole picture, unturned: a drag moves its mask by the fraction of the picture dragged.
    const Point c = centre();
    const std::size_t steps_before = steps();
    drag_on_picture({c.first - 30, c.second + 5}, {c.first + 30, c.second + 5});
    EXPECT_EQ(steps(), steps_before + 1);
    EXPECT_EQ(last_label().rfind("Mask of the effect", 0), 0u) << last_label();
    ASSERT_TRUE(mask_of_effect());
    EXPECT_NEAR(mask_of_effect()->x, before->x + 60 / picture.width(), 1.01 / picture.width());
}

// Two cuts of gradients, a dark one and a bright one, for one-click colour.
class AutoColourGui : public MasksGui {
  protected:
    void open_two() {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        // Grey ramps across the picture, the same in every frame and every run: black to 80, and 120 to 240.
        for (const auto& [name, ramp] : {std::pair{"dark.mp4", "X*80/W"}, std::pair{"bright.mp4", "120+X*120/W"}}) {
            support::ffmpeg(
                folder / "media", name,
                {"-f", "lavfi", "-i", fmt::format("nullsrc=s=320x180:d=2:r=30,format=gray,geq=lum='{}'", ramp), "-c:v",
                 "libx264", "-pix_fmt", "yuv420p"});
        }
        // The one red cut of the project becomes the dark cut, and the bright one follows it.
        std::string text(PROJECT);
        const std::size_t from = text.find(R"({"index":0)"), to = text.find(R"(],"duration")");
        const std::string red = text.substr(from, to - from);
        const auto cut = [&red](std::string_view file, std::string_view times) {
            std::string c = red;
            for (std::size_t at; (at = c.find("red.mp4")) != std::string::npos;) c.replace(at, 7, file);
            constexpr std::string_view FIRST = R"("index":0,"start":0,"end":2)";
            c.replace(c.find(FIRST), FIRST.size(), times);
            return c;
        };
        text.replace(from, red.size(),
                     cut("dark.mp4", R"("index":0,"start":0,"end":2)") + "," +
                         cut("bright.mp4", R"("index":1,"start":2,"end":4)"));
        text.replace(text.find(R"("duration":2})"), 13, R"("duration":4})");
        editor_fixture::write_project(data / "projects", "p1", text);
        start_app(data / "data");
        ASSERT_NO_FATAL_FAILURE(open_p1());
        state->editing.pick.cut = 0;
        frames(2);
        click("Colour");
        settle();
        const auto* shown = node("Preview picture", Role::Label);
        ASSERT_NE(shown, nullptr);
        picture = shown->bounds;
    }
    // Draws frames until the pictures read on the job have become their step.
    void wait_for_looks() {
        (void)frames_until(
            [this] { return !state->details_ui.colour.looks || !state->details_ui.colour.looks->busy(); });
        ASSERT_FALSE(state->details_ui.colour.looks->busy()) << "the pictures were never read";
        frame();
    }
    double adjust(std::size_t cut, std::string_view key) const {
        const auto a = kavro_core::adjust::adjust_of(state->doc.project.items[cut].extra);
        return a.values[*kavro_core::adjust::index(key)];
    }
};

TEST_F(AutoColourGui, AutoAdjustBrightensADarkCutAndColourMatchBringsItToAnother) {
    open_two();
    const Point c = centre();
    const Rgb before = shown_at(c);
    one_step("Auto adjust", [&] {
        click("Auto adjust");
        wait_for_looks();
    });
    EXPECT_GT(adjust(0, "exposure"), 10) << "a dark picture is brightened";
    EXPECT_EQ(adjust(1, "exposure"), 0) << "the other cut is left alone";
    settle();
    EXPECT_GT(shown_at(c).r, before.r + 10) << "the preview shows the brighter picture";
    ASSERT_TRUE(state->undo());

    // The match row offers the other cut; matching the dark cut to the bright one brightens it too.
    ASSERT_NE(node("Cut 2", Role::Label), nullptr);
    one_step("Colour match to cut 2", [&] {
        click("Match");
        wait_for_looks();
    });
    EXPECT_GT(adjust(0, "exposure"), 10);
    ASSERT_TRUE(state->undo());

    // Every cut at once is one step.
    one_step("Auto adjust: every cut", [&] {
        click("Auto adjust every cut");
        wait_for_looks();
    });
    EXPECT_GT(adjust(0, "exposure"), 10);
}

// The clip menu's Auto adjust reads the menu's cut, not the picked one, as the Adjust card's button does.
TEST_F(AutoColourGui, TheClipMenusAutoAdjustReadsThatCut) {
    open_two();
    const kavro_editor::editor::menus::MenuTarget second{kavro_editor::editor::menus::MenuTarget::Kind::Cut, 1, {}};
    one_step("Auto adjust", [&] {
        ASSERT_TRUE(state->command_table.run(*state, "autoAdjust", {0, {}, &second}));
        wait_for_looks();
    });
    EXPECT_EQ(adjust(0, "exposure"), 0) << "the picked cut is left alone";
    EXPECT_LT(adjust(1, "exposure"), 0) << "a bright picture is darkened";
}

// An adjustment layer has no picture of its own: its Auto adjust draws what lies under it (the dark cut) and
// brightens the layer, leaving the cut's own values alone.
TEST_F(AutoColourGui, AnAdjustmentLayersAutoAdjustReadsThePicturesUnderIt) {
    open_two();
    const auto id = kavro_editor::editor::colour::add_layer_with(*state, kavro_core::effects::LayerKind::Adjust,
                                                                 std::nullopt, "", std::nullopt, 0);
    ASSERT_TRUE(id);
    ASSERT_TRUE(state->edit({.label = "Over the dark cut"}, [](kavro_editor::editor::Snapshot snap) {
        snap.effects.edit(0).end = 2;
        return snap;
    }));
    frames(2);
    const kavro_editor::editor::menus::MenuTarget layer{kavro_editor::editor::menus::MenuTarget::Kind::Effect, 0, *id};
    one_step("Auto adjust", [&] {
        ASSERT_TRUE(state->command_table.run(*state, "autoAdjust", {0, {}, &layer}));
        wait_for_looks();
    });
    const auto a = kavro_core::adjust::adjust_of(state->doc.effects.begin()->extra.get());
    EXPECT_GT(a.values[*kavro_core::adjust::index("exposure")], 10) << "the dark picture under it is brightened";
    EXPECT_EQ(adjust(0, "exposure"), 0) << "the cut itself keeps its values";
    // A layer that is gone says so and starts nothing.
    const kavro_editor::editor::menus::MenuTarget gone{kavro_editor::editor::menus::MenuTarget::Kind::Effect, 0,
                                                       "gone"};
    EXPECT_FALSE(state->command_table.run(*state, "autoAdjust", {0, {}, &gone}));
}

}  // namespace masks_gui_test
