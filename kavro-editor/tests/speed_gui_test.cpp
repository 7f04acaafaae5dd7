// The Speed page driven headlessly through the whole application: speed chips and the slider, the pitch switch,
// curves and velocity ramps, the clip start, and the freeze frame from the page, the menu and the key command —
// each gesture one undo step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "editor_fixture.h"
#include "kavro_core/anim_recipe.h"
#include "kavro_core/animation.h"
#include "kavro_core/looks.h"
#include "kavro_core/looks/edit.h"
#include "kavro_core/speed.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/details/motion_tiles.h"
#include "kavro_editor/editor/details/speed_page.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_export/job.h"
#include "kavro_media/decode.h"
#include "kavro_media/probe.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "support/drive.h"
#include "support/editor_gui.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

// A cut of the 6 s clip in media/clip.mp4 from `start` to `end`.
std::string clip_cut(int index, double start, double end) {
    return fmt::format(
        R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"clip","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"","thumbnailUrl":"","source":"local","localPath":"media/clip.mp4","creatorName":"clip.mp4",)"
        R"("durationSeconds":6,"width":320,"height":180}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
        index, start, end);
}

// An own project of two 2 s cuts of the clip.
std::string project() {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Walk","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{},{}],"duration":4}})",
        clip_cut(0, 0, 2), clip_cut(1, 2, 4));
}

class SpeedGui : public support::EditorGui {
  protected:
    SpeedGui() : EditorGui("kavro-speed") {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(open_with_clip(project()));
        frame();
        state->editing.pick.cut = 0;
        frames(2);
        const auto opened = state->command_table.run(*state, "speedPanel");
        ASSERT_TRUE(opened.has_value()) << opened.error();
        frames(2);
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        press(label, role);
        frames(2);
    }
    // Scrolls the clip's page (under its tab row, above the timeline) until the labelled node is in sight.
    void reveal(std::string_view label, Role role = Role::Button) {
        for (int i = 0; i < 60; ++i) {
            const auto* tab = node("Motion", Role::Button);
            const auto* timeline = node("Timeline");
            const auto* n = node(label, role);
            if (tab == nullptr || timeline == nullptr ||
                (n != nullptr && n->bounds.min_y > tab->bounds.max_y &&
                 n->bounds.max_y < timeline->bounds.min_y - 20)) {
                return;
            }
            window.move_pointer(tab->bounds.center_x(), tab->bounds.max_y + 120);
            window.scroll_wheel(0, n != nullptr && n->bounds.min_y <= tab->bounds.max_y ? 1 : -1);
            frames(2);
        }
    }
    [[nodiscard]] const kavro_core::model::Item& cut(std::size_t i) const { return state->doc.project.items[i]; }
    [[nodiscard]] double rate(std::size_t i) const {
        return kavro_core::speed::rate_of(kavro_core::model::shown(cut(i)));
    }
};

TEST_F(SpeedGui, TwoTimesHalvesTheCutAndThePitchSwitchFollows) {
    ASSERT_NE(node("2×"), nullptr) << "the Speed page shows its chips";
    EXPECT_EQ(node("Change audio pitch", Role::Button), nullptr) << "at 1× the pitch switch is disabled";
    const std::size_t before = steps();
    click("2×");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(), "Speed of cut 1");
    EXPECT_DOUBLE_EQ(cut(0).end, 1) << "a 2 s cut at 2× lasts 1 s";
    EXPECT_DOUBLE_EQ(cut(1).start, 1) << "the next cut follows it";
    EXPECT_FALSE(kavro_core::speed::pitch_flag(kavro_core::model::shown(cut(0)))) << "the sound keeps its pitch";

    click("Change audio pitch");
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(last_label(), "Change audio pitch on cut 1");
    EXPECT_TRUE(kavro_core::speed::changes_pitch(kavro_core::model::shown(cut(0))));
    state->undo();
    state->undo();
    frames(2);
    EXPECT_DOUBLE_EQ(cut(0).end, 2);
}

// The peak signal-to-noise ratio of two pictures of one size, in dB.
double psnr(const kavro_media::decode::Frame& a, const kavro_media::decode::Frame& b) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = static_cast<double>(a.rgba[i]) - static_cast<double>(b.rgba[i]);
        sum += d * d;
        ++n;
    }
    const double mse = n > 0 ? sum / static_cast<double>(n) : 0;
    return mse <= 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(SpeedGui, TheExportOfATwoTimesCutLastsHalfItsSourceAndShowsItsFrames) {
    click("2×");
    ASSERT_DOUBLE_EQ(cut(0).end, 1);
    kavro_export::job::ExportJob job;
    job.doc = state->doc;
    job.settings = kavro_export::settings::ExportSettings::defaults("480p", 30);
    job.folder = data / "out";
    job.name = "Fast";
    const std::atomic<bool> never{false};
    const auto made = kavro_export::job::run_with(
        job, std::nullopt, job.name, [](const auto&) {}, never);
    ASSERT_TRUE(made.has_value()) << made.error().debug();
    ASSERT_TRUE(made->video);
    const auto facts = kavro_media::probe::probe(*made->video);
    ASSERT_TRUE(facts.has_value() && facts->duration);
    // 2 s of footage at 2× and the second cut's 2 s at 1×.
    EXPECT_NEAR(*facts->duration, 2.0 / 2 + 2, 1.0 / 30) << "the fast cut lasts half its source, within a frame";

    // Half a second in, the export shows the footage's frame of 1 s (not of 0.5 s).
    const fs::path source = state->doc.folder / "media" / "clip.mp4";
    auto exported =
        kavro_media::decode::VideoReader::open(*made->video, 320, 180, kavro_media::decode::Decoding::SoftwareOnly);
    auto original =
        kavro_media::decode::VideoReader::open(source, 320, 180, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(exported && original);
    const auto shown = exported->take_at(0.5);
    const auto at_one = original->take_at(1.0);
    const auto at_half = original->take_at(0.5);
    ASSERT_TRUE(shown && at_one && at_half);
    ASSERT_EQ(shown->width, at_one->width);
    ASSERT_EQ(shown->height, at_one->height);
    EXPECT_GT(psnr(*shown, *at_one), 24);
    EXPECT_GT(psnr(*shown, *at_one), psnr(*shown, *at_half) + 3);
}

TEST_F(SpeedGui, ASliderDragIsOneStepAndCurvesAndRampsComeFromTheCurveMode) {
    const auto* slider = support::last_node(app->a11y(), "Speed 1.00×", Role::Slider);
    ASSERT_NE(slider, nullptr);
    const std::size_t before = steps();
    float x = slider->bounds.center_x();
    const float y = slider->bounds.center_y();
    window.move_pointer(x, y);
    frame();
    window.set_button(0, true);
    frame();
    for (int i = 0; i < 6; ++i) {
        x += 10;
        window.move_pointer(x, y);
        frame();
    }
    window.set_button(0, false);
    frame();
    EXPECT_EQ(steps(), before + 1) << "one drag, one step";
    EXPECT_GT(rate(0), 1);

    click("Curve");
    EXPECT_EQ(editor::details::speed_mode_of(*state, state->details_ui.speed, editor::details::Cut{0}),
              editor::details::SpeedMode::Curve);
    click("Hero");
    EXPECT_EQ(last_label(), "Hero curve on cut 1");
    EXPECT_TRUE(kavro_core::speed::curve_of(kavro_core::model::shown(cut(0))));
    click("None");
    EXPECT_EQ(last_label(), "Took the curve off cut 1");

    const std::size_t effects = state->doc.effects.size();
    click("Flash");
    EXPECT_EQ(last_label(), "Velocity Flash on cut 1");
    EXPECT_EQ(state->doc.effects.size(), effects + 1);
}

TEST_F(SpeedGui, FreezeFrameFromThePageTheMenuRowAndTheCommand) {
    state->seek(1);
    frames(2);
    const std::size_t before = steps();
    click("Freeze frame");
    ASSERT_TRUE(state->freezing.busy() || steps() == before + 1);
    state->freezing.finish();
    frames(2);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(), "Froze cut 1 at 0:01.00");
    ASSERT_EQ(state->doc.project.items.size(), 4U) << "the cut split around a 3 s still";
    ASSERT_TRUE(state->editing.pick.cut);
    const auto& still = cut(*state->editing.pick.cut);
    ASSERT_TRUE(still.shot().visual);
    EXPECT_EQ(still.shot().visual->kind, "image");
    EXPECT_DOUBLE_EQ(still.end - still.start, 3);
    EXPECT_TRUE(fs::exists(state->doc.folder /
                           std::string(*kavro_core::json::str_of(still.shot().visual->extra, "localPath"))));

    // The menu row of a cut under the playhead is enabled and runs the same command.
    state->seek(0.5);
    frames(2);
    const auto menu = editor::menus::cut_menu(state->menu_parts(), 0);
    const auto* row = editor::menus::find_row(menu, "freeze");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->why) << *row->why;
    const auto ran = state->command_table.run(*state, "freeze");
    ASSERT_TRUE(ran.has_value()) << ran.error();
    state->freezing.finish();
    frames(2);
    EXPECT_EQ(steps(), before + 2);

    // At the very end of the last cut there is no frame to freeze.
    state->seek(state->length());
    frames(2);
    const auto refused = state->command_table.run(*state, "freeze");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Freeze frame works on a video clip — put the playhead on one.");
}

TEST_F(SpeedGui, AnInAndALoopFromTheMotionTabEachOneStepAndPlayed) {
    click("Motion");
    const std::size_t before = steps();
    // The search brings "Pop" into the first row of tiles.
    click("Search animations", std::nullopt);
    window.type_text(drive, "pop");
    frames(2);
    EXPECT_EQ(node("Fade", Role::Button), nullptr);
    click("Pop");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(), "Animation of cut 1");
    auto animation = kavro_core::animation::clip_animation(cut(0).extra);
    ASSERT_TRUE(animation && animation->in);
    EXPECT_EQ(animation->in->id, "pop");
    EXPECT_DOUBLE_EQ(animation->in->length, 0.5);
    EXPECT_TRUE(state->playing) << "the entrance plays at once";
    ASSERT_TRUE(state->stop_at);
    EXPECT_DOUBLE_EQ(*state->stop_at, 0.5);
    state->stop();

    click("Loop animations");
    click("Pulse");
    EXPECT_EQ(steps(), before + 2);
    animation = kavro_core::animation::clip_animation(cut(0).extra);
    ASSERT_TRUE(animation && animation->loop && animation->in);
    EXPECT_EQ(animation->loop->id, "pulse");
    EXPECT_DOUBLE_EQ(animation->loop->speed, 1);
    state->stop();

    reveal("Apply to all");
    click("Apply to all");
    EXPECT_EQ(steps(), before + 3);
    EXPECT_EQ(last_label(), "Animation on every cut");
    EXPECT_EQ(kavro_core::animation::clip_animation(cut(1).extra), animation);
    state->undo();
    state->undo();
    state->undo();
    EXPECT_FALSE(cut(0).extra->contains("animation"));
}

// The Motion tab's tiles get their pictures from the tile job: the still of each tile in sight, then, under the
// pointer, the 60 frames of its preview (the sample landscape posed as the animation poses the clip). A star keeps
// a favourite in the preferences and applies nothing; the Favourites chip and a category pill narrow the grid.
TEST_F(SpeedGui, MotionTilesPlayUnderThePointerAndKeepFavourites) {
    namespace mt = editor::motion_tiles;
    using kavro_core::animation::AnimSide;
    click("Motion");
    auto& m = state->details_ui.motion;
    // A category pill: in the row of "Every kind" (the player and the pages have other buttons of the same names),
    // in sight.
    const auto pill = [&](std::string_view label) {
        const auto* row = node("Every kind", Role::Button);
        const auto* search = node("Search animations");
        ASSERT_TRUE(row != nullptr && search != nullptr);
        const auto& nodes = app->a11y().nodes();
        const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) {
            return n.label == label && n.bounds.min_y == row->bounds.min_y;
        });
        ASSERT_NE(it, nodes.end()) << "no pill " << label;
        ASSERT_LE(it->bounds.max_x, search->bounds.max_x) << label << " is out of sight";
        window.click(drive, it->bounds.center_x(), it->bounds.center_y());
        frames(2);
    };
    const auto texture_of = [&](std::string_view id, std::int64_t frame) {
        return m.tiles->tile(mt::tile_key(AnimSide::In, id, frame, ""), [&] {
            return mt::TileItem{AnimSide::In, std::string(id), frame, nullptr};
        });
    };
    ASSERT_TRUE(frames_until([&] { return m.tiles->pending() == 0 && m.tiles->made() >= 6; }));
    const std::size_t stills = m.tiles->made();
    const auto fade = texture_of("fade", mt::still_frame(AnimSide::In));
    ASSERT_TRUE(fade) << "the Fade tile shows its still";
    const auto* image = window.texture_image(fade->id);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->rgba, mt::draw_tile({AnimSide::In, "fade", mt::still_frame(AnimSide::In), nullptr}).rgba);
    EXPECT_FALSE(m.preview);

    const auto* tile = node("Fade", Role::Button);
    ASSERT_NE(tile, nullptr);
    window.move_pointer(tile->bounds.center_x(), tile->bounds.center_y());
    frame();
    ASSERT_TRUE(m.preview);
    EXPECT_EQ(m.preview->first, "fade");
    ASSERT_TRUE(frames_until([&] { return m.tiles->pending() == 0; }));
    // The still was one of the 60 frames already.
    EXPECT_EQ(m.tiles->made(), stills + mt::PREVIEW_FRAMES - 1) << "the playing preview's pictures";
    const auto first = texture_of("fade", 0);
    const auto last = texture_of("fade", mt::PREVIEW_FRAMES - 1);
    ASSERT_TRUE(first && last);
    EXPECT_LT(window.texture_image(first->id)->rgba[48 * 96 * 4 + 48 * 4 + 3], 40) << "the fade starts faint";
    EXPECT_EQ(window.texture_image(last->id)->rgba[48 * 96 * 4 + 48 * 4 + 3], 255) << "and ends at rest";

    const std::size_t before = steps();
    const auto* star = node("Favourite Fade", Role::Button);
    ASSERT_NE(star, nullptr);
    window.click(drive, star->bounds.center_x(), star->bounds.center_y());
    frame();
    EXPECT_EQ(favourites(state->anim_ui.prefs), std::vector<std::string>{"fade"});
    EXPECT_FALSE(state->anim_ui.prefs.changed) << "the editor wrote the list to the preferences";
    EXPECT_EQ(steps(), before) << "a star click applies nothing";
    EXPECT_FALSE(kavro_core::animation::clip_animation(cut(0).extra));
    window.move_pointer(1, 1);
    frames(2);
    EXPECT_FALSE(m.preview) << "the pointer left the tiles";
    EXPECT_NE(node("Unfavourite Fade", Role::Button), nullptr) << "a favourite's star stays without the pointer";

    click("Favourites");
    EXPECT_NE(node("Fade", Role::Button), nullptr);
    EXPECT_EQ(node("None", Role::Button), nullptr);
    EXPECT_EQ(node("Pop", Role::Button), nullptr);
    click("Recent");
    EXPECT_NE(node("What you use shows here."), nullptr);
    click("All");
    pill("Zoom");
    EXPECT_NE(node("Pop", Role::Button), nullptr);
    EXPECT_EQ(node("Fade", Role::Button), nullptr);
    EXPECT_NE(node("None", Role::Button), nullptr);
    // The Loop side has no slides: the Slide category does not follow it there.
    pill("Every kind");
    pill("Slide");
    EXPECT_EQ(m.category, "slide");
    click("Loop animations");
    frame();
    EXPECT_EQ(m.category, "");
    EXPECT_NE(node("Pulse", Role::Button), nullptr);
    // A tile picked is noted as recent.
    one_step("Animation of cut 1", [&] { click("Pulse"); });
    EXPECT_EQ(recent(state->anim_ui.prefs), std::vector<std::string>{"pulse"});
    state->stop();
}

// A library animation the library lists but this computer does not keep shows with a download mark and draws
// still; with no library service (nobody signed in) picking it says why nothing happens and makes no step.
TEST_F(SpeedGui, AMotionTileNotOnThisComputerIsNotApplied) {
    namespace recipes = kavro_core::anim_recipe;
    const std::vector<recipes::ListedRecipe> listed = {{"kv-far-away", "Far away", "clip-move-slide"}};
    recipes::set_recipes({}, listed);
    struct Unset {
        ~Unset() { recipes::set_recipes({}, {}); }
    } unset;
    click("Motion");
    click("Search animations", std::nullopt);
    window.type_text(drive, "far away");
    frames(2);
    ASSERT_NE(node("Far away", Role::Button), nullptr);
    EXPECT_FALSE(editor::motion_tiles::kept("kv-far-away"));
    const std::size_t before = steps();
    click("Far away");
    EXPECT_EQ(steps(), before);
    EXPECT_FALSE(kavro_core::animation::clip_animation(cut(0).extra));
    EXPECT_NE(toasts().find("“Far away” isn’t downloaded on this computer yet."), std::string::npos) << toasts();
    EXPECT_TRUE(recent(state->anim_ui.prefs).empty()) << "nothing was used";
}

TEST_F(SpeedGui, ABlurredCanvasOnEveryCutInOneStep) {
    click("Picture");
    const std::size_t before = steps();
    click("Blur");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(), "Canvas");
    click("3");
    EXPECT_EQ(steps(), before + 2) << "the strength is a control of its own";
    reveal("Apply to all");
    click("Apply to all");
    EXPECT_EQ(steps(), before + 3);
    EXPECT_EQ(last_label(), "Canvas on every cut");
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kavro_core::looks::canvas_of(cut(i).extra->if_contains("canvas")),
                  std::optional<kavro_core::looks::Canvas>(kavro_core::looks::CanvasBlur{3}));
    }
    state->undo();
    EXPECT_FALSE(cut(1).extra->contains("canvas"));
}

// "Solid" starts black and its colour box sets the colour; "Image" changes nothing until a picture is chosen, and
// the chosen one goes behind the cut as one step.
TEST_F(SpeedGui, ASolidCanvasTakesItsColourAndAChosenPictureGoesBehindTheCut) {
    namespace looks = kavro_core::looks;
    const auto canvas = [&] { return looks::canvas_of(cut(0).extra->if_contains("canvas")); };
    click("Picture");
    const std::size_t before = steps();
    click("Solid");
    EXPECT_EQ(canvas(), std::optional<looks::Canvas>(looks::CanvasColour{0, 0, 0}));
    click("Canvas colour");
    ASSERT_NE(node("Use #22C55E"), nullptr) << "the colour popup opens";
    click("Use #22C55E");
    EXPECT_EQ(canvas(), std::optional<looks::Canvas>(looks::CanvasColour{0x22, 0xc5, 0x5e}));
    EXPECT_EQ(steps(), before + 2) << "the kind and the colour are controls of their own";
    EXPECT_EQ(last_label(), "Canvas");

    // A cancelled dialog changes nothing.
    app->set_dialogs(kavro_editor::app::Dialogs::canned({}, data / "out"));
    click("Image");
    frames(2);
    EXPECT_EQ(steps(), before + 2);
    EXPECT_FALSE(state->details_ui.canvas_picture) << "the request was taken";

    const fs::path picture = data / "behind.png";
    support::ffmpeg(data, "behind.png", {"-f", "lavfi", "-i", "color=c=0x3366cc:s=64x36", "-frames:v", "1"});
    app->set_dialogs(kavro_editor::app::Dialogs::canned({picture}, data / "out"));
    click("Image");
    frames(2);
    EXPECT_EQ(steps(), before + 3);
    const auto now = canvas();
    ASSERT_TRUE(now && std::holds_alternative<looks::CanvasImage>(*now)) << "the picture is behind the cut";
    const auto visual = kavro_core::model::read_visual(std::get<looks::CanvasImage>(*now).image);
    ASSERT_TRUE(visual);
    const auto path = kavro_core::model::local_path(*visual);
    ASSERT_TRUE(path);
    EXPECT_TRUE(fs::exists(data / "projects" / "p1" / *path)) << "brought into the project's media: " << *path;
    EXPECT_NE(node("Another picture\u2026"), nullptr) << "an imported picture is named after its file";
    state->undo();
    EXPECT_EQ(canvas(), std::optional<looks::Canvas>(looks::CanvasColour{0x22, 0xc5, 0x5e}));
}

TEST_F(SpeedGui, TheCropWindowKeepsANineBySixteenPartInOneStep) {
    // The merging of quick commits is timed by the editor's clock: held still here, moved on by hand.
    auto now = state->clock();
    state->clock = [&now] { return now; };
    const std::size_t before = steps();
    ASSERT_TRUE(state->command_table.run(*state, "crop").has_value());
    frames(2);
    // The clip's frame is read on a job and shown under the box at its own size.
    ASSERT_TRUE(frames_until([&] { return state->details_ui.crop.open && state->details_ui.crop.open->texture; }))
        << "the still never arrived";
    const auto* still = window.texture_image(state->details_ui.crop.open->texture->id);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(std::pair(still->width, still->height), std::pair(320, 180));
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < still->rgba.size(); i += 4)
        sum += still->rgba[i] + still->rgba[i + 1] + still->rgba[i + 2];
    EXPECT_GT(sum / (still->rgba.size() / 4), 60U) << "the test picture's colour bars, not a black area";
    click("9:16");
    click("Confirm");
    EXPECT_FALSE(state->details_ui.crop.open) << "Confirm closes the window";
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(last_label(), "Crop of cut 1");
    const auto crop = kavro_core::looks::crop_of(*cut(0).extra);
    ASSERT_TRUE(crop);
    // A 320 × 180 frame keeps its middle 0.316 of the width.
    EXPECT_NEAR(crop->l, 0.342, 1e-9);
    EXPECT_NEAR(crop->r, 0.342, 1e-9);
    EXPECT_NEAR(crop->t, 0, 1e-9);

    // Cancel and Escape change nothing.
    ASSERT_TRUE(state->command_table.run(*state, "crop").has_value());
    frames(2);
    click("Reset");
    click("Cancel");
    EXPECT_EQ(steps(), before + 1);

    // A side dragged across the whole box leaves the smallest crop the reader keeps, never a box of zero size.
    ASSERT_TRUE(state->command_table.run(*state, "crop").has_value());
    frames(2);
    click("Free");
    const auto* east = node("Crop handle E");
    ASSERT_NE(east, nullptr);
    float x = east->bounds.center_x();
    const float y = east->bounds.center_y();
    window.move_pointer(x, y);
    frame();
    window.set_button(0, true);
    frame();
    for (int i = 0; i < 30; ++i) {
        x -= 20;
        window.move_pointer(x, y);
        frame();
    }
    window.set_button(0, false);
    frame();
    now += std::chrono::seconds(2);
    click("Confirm");
    const auto small = kavro_core::looks::crop_of(*cut(0).extra);
    ASSERT_TRUE(small);
    EXPECT_GE(1 - small->l - small->r, 0.05 - 1e-9);
    EXPECT_EQ(steps(), before + 2);
}

// The crop window shows the picture as the frame shows it, flipped and turned, and its box marks what the frame
// keeps; a press on a handle's inner half, inside the box, still takes that side.
TEST_F(SpeedGui, TheCropWindowShowsTheClipFlippedAndTurnedAsTheFrameDoes) {
    namespace looks = kavro_core::looks;
    const editor::details::Target target = editor::details::Cut{0};
    struct Seen {
        int w = 0, h = 0;
        std::vector<std::uint8_t> rgba;
        ui::Rect area, box;
    };
    // Opens the window, waits for the still and reads it with the box; Reset shows where the whole picture lies.
    const auto open = [&]() -> Seen {
        Seen seen;
        EXPECT_TRUE(state->command_table.run(*state, "crop").has_value());
        EXPECT_TRUE(frames_until([&] { return state->details_ui.crop.open && state->details_ui.crop.open->texture; }))
            << "the still never arrived";
        if (!state->details_ui.crop.open || !state->details_ui.crop.open->texture) return seen;
        const auto* still = window.texture_image(state->details_ui.crop.open->texture->id);
        EXPECT_NE(still, nullptr);
        if (still == nullptr) return seen;
        seen.w = still->width;
        seen.h = still->height;
        seen.rgba = still->rgba;
        const auto corner = [&](std::string_view name) {
            const auto* n = node(fmt::format("Crop handle {}", name));
            EXPECT_NE(n, nullptr) << name;
            return n ? std::pair{n->bounds.center_x(), n->bounds.center_y()} : std::pair{0.0f, 0.0f};
        };
        const auto [x0, y0] = corner("Nw");
        const auto [x1, y1] = corner("Se");
        seen.box = {x0, y0, x1, y1};
        click("Reset");
        const auto [ax0, ay0] = corner("Nw");
        const auto [ax1, ay1] = corner("Se");
        seen.area = {ax0, ay0, ax1, ay1};
        return seen;
    };
    const auto pixel = [](const Seen& s, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * s.w + x) * 4;
        return std::array{s.rgba[i], s.rgba[i + 1], s.rgba[i + 2]};
    };
    const Seen plain = open();
    ASSERT_EQ(std::pair(plain.w, plain.h), std::pair(320, 180));
    click("Cancel");

    // Flipped left to right with 25 % cut at the left and 15 % at the right of what the frame shows.
    ASSERT_TRUE(state->change_extra(target, "flip and crop", std::nullopt, [](kavro_core::json::Object& values) {
        looks::set_crop(values, looks::Crop{0.25, 0, 0.15, 0});
        values["flip"] = kavro_core::json::Object{{"h", true}};
    }));
    const Seen flipped = open();
    ASSERT_EQ(std::pair(flipped.w, flipped.h), std::pair(320, 180));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{40, 90}, std::pair{200, 170}, std::pair{319, 179}}) {
        SCOPED_TRACE(fmt::format("{} {}", x, y));
        EXPECT_EQ(pixel(flipped, x, y), pixel(plain, 319 - x, y)) << "the still shows mirrored, as the frame does";
    }
    EXPECT_NEAR((flipped.box.min_x - flipped.area.min_x) / flipped.area.width(), 0.25, 0.01);
    EXPECT_NEAR((flipped.box.max_x - flipped.area.min_x) / flipped.area.width(), 0.85, 0.01);
    click("Cancel");

    // Turned a quarter clockwise: the still stands upright in the window, the crop's left side at its top.
    auto turned_box = *state->box_now(target);
    turned_box.rotation = 90;
    ASSERT_TRUE(state->write_box(target, turned_box, "turn", "turn"));
    ASSERT_TRUE(state->change_extra(target, "unflip", std::nullopt,
                                    [](kavro_core::json::Object& values) { values.erase("flip"); }));
    const Seen turned = open();
    ASSERT_EQ(std::pair(turned.w, turned.h), std::pair(180, 320));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{40, 90}, std::pair{170, 300}, std::pair{179, 319}}) {
        SCOPED_TRACE(fmt::format("{} {}", x, y));
        // A quarter turn clockwise puts the source's (u, v) at (h - 1 - v, u).
        EXPECT_EQ(pixel(turned, x, y), pixel(plain, y, 179 - x));
    }
    EXPECT_NEAR((turned.box.min_y - turned.area.min_y) / turned.area.height(), 0.25, 0.01);
    EXPECT_NEAR((turned.box.max_y - turned.area.min_y) / turned.area.height(), 0.85, 0.01);
    EXPECT_NEAR(turned.box.min_x, turned.area.min_x, 0.5);
    EXPECT_NEAR(turned.box.max_x, turned.area.max_x, 0.5);
    click("Cancel");

    // The bottom side, pressed inside the box, raised by a tenth of the picture: the crop's right side grows.
    ASSERT_TRUE(state->command_table.run(*state, "crop").has_value());
    frames(2);
    const auto* south = node("Crop handle S");
    ASSERT_NE(south, nullptr);
    const float x = south->bounds.center_x();
    float y = south->bounds.center_y() - 5;
    window.move_pointer(x, y);
    frame();
    window.set_button(0, true);
    frame();
    const float to = y - turned.area.height() / 10;
    while (y > to) {
        y = std::max(to, y - 8);
        window.move_pointer(x, y);
        frame();
    }
    window.set_button(0, false);
    frame();
    click("Confirm");
    const auto crop = looks::crop_of(*cut(0).extra);
    ASSERT_TRUE(crop);
    EXPECT_NEAR(crop->l, 0.25, 0.006);
    EXPECT_NEAR(crop->r, 0.25, 0.006);
    EXPECT_EQ(crop->t, 0);
    EXPECT_EQ(crop->b, 0);
}

}  // namespace
