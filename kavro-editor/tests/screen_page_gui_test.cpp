// The Screen page of a screen recording driven headlessly through the whole application: its sections show for a
// recording, each control writes the clip's look as one undo step, and the zoom buttons plan and add zooms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "editor_fixture.h"
#include "kavro_core/recording/screen.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/screen_tab/zoom_blocks.h"
#include "support/drive.h"
#include "support/editor_gui.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

// A 10 s own project of one screen recording on the main track with the look `screen`, and its camera layer "cam"
// (a bubble in the lower left corner).
std::string recording_project(std::string_view screen = "{}") {
    // The look is pasted unquoted as the value of the item's "screen" key, so `screen` has to be
    // valid JSON by itself; the default "{}" leaves the fields of the look to their defaults. The
    // main item and the camera layer name the same media/rec.mp4 and the same recording "r1", so
    // one file on disk serves both.
    return std::string(
               R"({"schemaVersion":5,"kind":"own","id":"p1","name":"Demo","createdAt":"2026-01-01T10:00:00.000Z",)"
               R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
               R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
               R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,)"
               R"("items":[{"index":0,"start":0,"end":10,"phraseIndex":0,"visual":{"id":"v0","kind":"video",)"
               R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":"","localPath":"media/rec.mp4","recording":"r1",)"
               R"("width":320,"height":180,"durationSeconds":10},"videoOffset":0,)"
               R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":"","screen":)") +
           std::string(screen) +
           R"(}],"overlays":[{"id":"cam","lane":0,"start":0,"end":10,"videoOffset":0,)"
           R"("visual":{"id":"c0","kind":"video","pexelsId":0,"sourceUrl":"","thumbnailUrl":"",)"
           R"("localPath":"media/rec.mp4","recording":"r1","width":320,"height":180,"durationSeconds":10},)"
           R"("camera":{"shrink":true},"mask":{"shape":"circle","x":0,"y":0,"w":1,"h":1,"rotation":0,"feather":0},)"
           R"("transform":{"scale":0.3,"x":-0.3275,"y":0.31,"rotation":0}}],)"
           R"("music":[],"duration":10})";
}

// Opens the project in SetUp with the clip already picked, so a test starts with the Screen page
// in view. A derived fixture overrides SetUp to call open_recording with a look of its own,
// instead of calling this SetUp first, so the application starts once.
class ScreenPage : public support::EditorGui {
  protected:
    // Tall enough that the whole page shows without scrolling.
    ScreenPage() : EditorGui("kavro-screen-page", 2400) {}

    void SetUp() override { open_recording("{}"); }

    // Puts the media, the pointer file and the project on disk first, then starts the application
    // and opens the project. What the application is to find has to be written before start_app
    // and open_p1 run.
    void open_recording(std::string_view screen) {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        // The clip agrees with what the project states of it: 320 by 180, 10 s long. At 30 frames
        // a second, "-g 30" puts a keyframe at least once a second.
        support::ffmpeg(folder / "media", "rec.mp4",
                        {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=10", "-c:v", "libx264", "-g",
                         "30", "-pix_fmt", "yuv420p"});
        // Clicks at 2 s, 5 s and 8 s, the pointer gliding between them.
        std::ofstream(folder / "media" / "rec.pointer.json")
            << R"({"v":2,"hz":60,"size":[320,180],"samples":[[0,160,90,0],[1.5,75,50,0],[2,75,50,1],[2.1,75,50,0],)"
               R"([2.5,75,50,0],[4.5,225,125,0],[5,225,125,1],[5.1,225,125,0],[5.5,225,125,0],[7.5,160,90,0],)"
               R"([8,160,90,1],[8.1,160,90,0],[10,160,90,0]],"keys":[[3,"S",1]]})";
        editor_fixture::write_project(data / "projects", "p1", recording_project(screen));
        start_app(data / "data");
        // A fatal failure in open_p1 returns from here, before `state` is used below. As this runs
        // inside SetUp, gtest then skips the test's body too.
        ASSERT_NO_FATAL_FAILURE(open_p1());
        editor::edit::Pick p;
        p.cut = 0;
        state->editing.pick = std::move(p);
        frames(3);
    }
    // Draws two frames after the press, so a caller can look at nodes and at the project right
    // away. Callers pass std::nullopt as the role for the switches, which they do not look up as
    // buttons.
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        press(label, role);
        frames(2);
    }
    // Reads the look out of the project's first item anew and returns a copy. A look taken before
    // an edit therefore stays as it was and can be compared after an undo. The result of look_of
    // is dereferenced unchecked, so the item must have a look.
    kavro_core::recording::screen::ScreenLook look() const {
        return *kavro_core::recording::screen::look_of(state->doc.project.items[0].extra);
    }
    /// A press and release of the secondary button on the labelled node.
    void right_click(std::string_view label) {
        // The ASSERT returns only from this helper, not from the test, so a caller should check
        // for what the click was to bring up. Move, press and release get a frame of their own, so
        // that the interface meets them as separate events.
        const auto* n = node(label, Role::Button);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        frame();
        window.set_button(1, true);
        frame();
        window.set_button(1, false);
        frames(2);
    }
    // Gives the key's value in the camera layer as JSON text, for comparing with a literal. A key
    // that is not there reads as the bare word absent, which no JSON value is written as.
    [[nodiscard]] std::string layer_key(std::string_view key) const {
        const auto* v = state->doc.overlays[0].extra.get().if_contains(key);
        return v == nullptr ? std::string("absent") : kavro_core::json::to_text(*v);
    }
};

// The timeline's zoom blocks over a recording with one 2× zoom from 2 s to 4 s of its file.
class ZoomBlocks : public ScreenPage {
  protected:
    void SetUp() override { open_recording(R"({"zooms":[{"id":"z1","start":2,"end":4,"scale":2}]})"); }

    // The labels are how the tests find a block's parts. MIDDLE holds the zoom's scale, so blocks
    // of different scales can be told apart by it; END holds no scale.
    static constexpr std::string_view MIDDLE = "Zoom 2.0\u00D7 \u2014 drag to move it";
    static constexpr std::string_view END = "Zoom\u2019s end \u2014 drag to stretch it";
};

}  // namespace

TEST_F(ScreenPage, SectionsShowAndEachControlIsOneUndoableStep) {
    ASSERT_NE(node("ZOOM"), nullptr);
    EXPECT_NE(node("POINTER"), nullptr);
    EXPECT_NE(node("KEYSTROKES"), nullptr);
    EXPECT_NE(node("FRAME AND BACKGROUND"), nullptr);
    EXPECT_NE(node("No zooms yet"), nullptr);
    EXPECT_EQ(node("The screen recording's settings come with a later build."), nullptr);

    // `holds` is a plain function pointer. The generic lambdas in the table capture nothing, so
    // they convert to it with their `auto` taken as ScreenLook.
    struct Case {
        const char* control;
        std::optional<Role> role;
        bool (*holds)(const kavro_core::recording::screen::ScreenLook&);
    };
    // Motion blur is on in the default look, so its case expects the click to turn it off; the
    // other cases expect a value to be chosen or turned on.
    const Case cases[] = {
        {"Bounce", Role::Button, [](const auto& l) { return l.pointer.click == "bounce"; }},
        {"Motion blur", std::nullopt, [](const auto& l) { return !l.pointer.blur; }},
        {"All keys", Role::Button,
         [](const auto& l) { return l.keys.show == kavro_core::recording::screen::KeysMode::All; }},
        {"Frame and background", std::nullopt, [](const auto& l) { return l.frame.on; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // Counted anew for each case, because the case before leaves its change applied. If the
        // first case starts at n steps, it goes to n + 1, back to n with the undo and to n + 1
        // again, and the second case starts from there.
        const auto steps = state->editing.history.undo_steps().size();
        const auto before = look();
        ASSERT_NE(node(c.control, c.role), nullptr);
        click(c.control, c.role);
        EXPECT_TRUE(c.holds(look()));
        EXPECT_EQ(state->editing.history.undo_steps().size(), steps + 1);
        state->undo();
        frames(2);
        // Compares the whole look, so the undo has to give back the other fields as well as the
        // one the control wrote.
        EXPECT_EQ(look(), before);
        // Applied once more and left so: the backdrops and devices pressed after the loop need the
        // frame to be on.
        click(c.control, c.role);
        EXPECT_TRUE(c.holds(look()));
    }
    // With the frame on its backdrops and devices show.
    ASSERT_NE(node("Ocean", Role::Button), nullptr);
    click("Ocean");
    EXPECT_EQ(look().frame.background,
              kavro_core::recording::screen::Backdrop(kavro_core::recording::screen::BackdropGradient{"ocean"}));
    click("Laptop");
    EXPECT_EQ(look().frame.device, "laptop");
}

TEST_F(ScreenPage, ZoomsArePlannedFromTheClicksAndAddedAtThePlayhead) {
    // The pointer file holds three clicks, at 2 s, 5 s and 8 s. The page counts the one at 2 s as
    // left out, so the single planned zoom answers for the other two.
    const std::string left_out =
        "1 of 3 clicks got no zoom: a zoom needs time to ease in and out, so clicks in the first seconds or the last "
        "second, and clicks too close to another zoom, get none.";
    EXPECT_EQ(node(left_out), nullptr);
    click("Auto zoom again");
    const auto planned = look().zooms;
    ASSERT_FALSE(planned.empty());
    EXPECT_TRUE(planned[0].automatic);
    EXPECT_EQ(node("No zooms yet"), nullptr);
    // The click at 2 s comes before the earliest zoom can ease in.
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_NE(node(left_out), nullptr);

    // A zoom is added where the playhead stands, so the seek decides the start that is checked
    // below.
    state->seek(3);
    frames(2);
    click("Add zoom");
    const auto zooms = look().zooms;
    ASSERT_EQ(zooms.size(), planned.size() + 1);
    // Looks for the zoom by its `automatic` flag and not by a position in the list, since the list
    // is kept in start order and the new zoom need not come last.
    const auto added = std::find_if(zooms.begin(), zooms.end(), [](const auto& z) { return !z.automatic; });
    ASSERT_NE(added, zooms.end());
    EXPECT_NEAR(added->start, 3, 1e-6);
    // The new zoom is picked: its editor shows, and its delete button takes it away.
    EXPECT_NE(node("Follow the pointer"), nullptr);
    click("Delete this zoom");
    EXPECT_LE(look().zooms.size(), planned.size());
}

TEST(ZoomBlockSpans, EdgesStopShortOfEachOtherAndTheMiddleMovesBoth) {
    struct Case {
        // Which part is dragged: 0 is the middle and moves both ends, 1 is the start, 2 is the
        // end. `start` and `end` are the span expected when 1 … 2 is dragged by `delta` seconds.
        std::uint8_t part;
        double delta, start, end;
    };
    // An edge stops 0.3 s short of the other one. The start dragged by 2 would reach 3 and is held
    // at 2 - 0.3 = 1.7; the end dragged by -3 would reach -1 and is held at 1 + 0.3 = 1.3. The
    // middle is not limited here, even below zero.
    const Case cases[] = {
        {0, -2.5, -1.5, -0.5},  // the session then holds it at 0 … 0.3
        {0, 0.5, 1.5, 2.5},    {1, 2, 1.7, 2}, {1, -0.5, 0.5, 2}, {2, -3, 1, 1.3}, {2, 1, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const auto [s, e] = editor::screen_tab::dragged_span(1, 2, c.part, c.delta);
        EXPECT_NEAR(s, c.start, 1e-9);
        EXPECT_NEAR(e, c.end, 1e-9);
    }
    EXPECT_EQ(editor::screen_tab::scale_text(2), "2.0\u00D7");
}

TEST_F(ZoomBlocks, DraggingTheMiddleOrAnEdgeIsOneMoveStep) {
    ASSERT_NE(node(MIDDLE, Role::Button), nullptr);
    EXPECT_NE(node("Zoom\u2019s start \u2014 drag to stretch it", Role::Button), nullptr);
    EXPECT_NE(node("2.0\u00D7"), nullptr);
    // The drag is given in points, and how many seconds 60 points are depends on the timeline's
    // scale. The checks therefore ask for a start past 2.3 s, and only the length, which a move
    // must not change, is compared closely.
    one_step("Move zoom", [&] { drag(MIDDLE, Role::Button, 60, 2); });
    // `z` is a copy on purpose: look() returns a temporary, which is gone at the end of this
    // statement.
    auto z = look().zooms.list().at(0);
    EXPECT_GT(z.start, 2.3);
    EXPECT_NEAR(z.end - z.start, 2, 1e-6);
    EXPECT_FALSE(z.automatic);
    ASSERT_TRUE(state->picked_zoom);
    EXPECT_EQ(state->picked_zoom->second, "z1");

    // Remembers where the move left the start, to show that stretching the end leaves it alone.
    const double start = z.start;
    one_step("Move zoom", [&] { drag(END, Role::Button, 40, 2); });
    z = look().zooms.list().at(0);
    EXPECT_NEAR(z.start, start, 1e-9);
    EXPECT_GT(z.end - z.start, 2.3);
    // The move and the stretch are a step each, so two undos lead back to the start at 2 s.
    state->undo();
    state->undo();
    frames(2);
    EXPECT_NEAR(look().zooms.list().at(0).start, 2, 1e-9);
}

TEST_F(ZoomBlocks, AClickPicksTheClipAndDeleteTakesTheZoom) {
    // The fixture has picked the clip already. The pick is cleared first, so that finding cut 0
    // picked afterwards is the work of the click on the block.
    state->editing.pick = {};
    frames(2);
    click(MIDDLE, Role::Button);
    EXPECT_EQ(state->editing.pick.cut, 0u);
    ASSERT_TRUE(state->picked_zoom);
    // The Screen page shows the same zoom picked.
    EXPECT_NE(node("Follow the pointer"), nullptr);
    // With a zoom picked, Backspace takes the zoom and leaves the clip: the look() below still
    // reads the first item of the project.
    one_step("Delete zoom", [&] {
        window.press_combo(drive, "Backspace");
        frames(2);
    });
    EXPECT_TRUE(look().zooms.empty());
    EXPECT_FALSE(state->picked_zoom);
    EXPECT_EQ(node(MIDDLE, Role::Button), nullptr);

    // Brings the zoom back, so that the same deletion can be tried from the block's menu.
    state->undo();
    frames(2);
    ASSERT_EQ(look().zooms.size(), 1u);
    right_click(MIDDLE);
    ASSERT_NE(node("Delete zoom", Role::Button), nullptr);
    one_step("Delete zoom", [&] { click("Delete zoom"); });
    EXPECT_TRUE(look().zooms.empty());
    EXPECT_EQ(node("Delete zoom", Role::Button), nullptr) << "the menu closed";
}

// Two blocks, the later one dragged onto the earlier and then past it: the blocks may overlap (the player then
// answers both, as overlapping zooms are evaluated), each keeps its length, and the list stays in start order; the
// second press lands on the block drawn on top, not on the one under it; undo gives back both spans.
class TwoZoomBlocks : public ZoomBlocks {
  protected:
    void SetUp() override {
        open_recording(
            R"({"zooms":[{"id":"z1","start":2,"end":4,"scale":2},{"id":"z2","start":6,"end":7,"scale":1.5}]})");
    }
};

TEST_F(TwoZoomBlocks, ABlockDraggedOntoAnotherKeepsItsLengthAndTheListInStartOrder) {
    constexpr std::string_view LATER = "Zoom 1.5\u00D7 \u2014 drag to move it";
    // The first zoom lasts 2 s, which makes its width the measure for the drags below. Were its
    // middle 188 points wide, the block would be 200 and a second (188 + 12) / 2 = 100 points.
    const auto* first = node(MIDDLE, Role::Button);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(node(LATER, Role::Button), nullptr);
    // The middle part spans the block less 6 points at each end: points per second of the recording.
    const float per_second = (first->bounds.width() + 12) / 2;
    // Reads the look at each call, so it tells the order at that moment. An id is followed by a
    // space, hence the one at the end of the expected texts. The loop binds to a member of the
    // temporary look, which keeps that look alive until the loop ends.
    const auto ids = [&] {
        std::string out;
        for (const auto& z : look().zooms) out += z.id + " ";
        return out;
    };

    // From 6 s to about 3 s: over the second half of the first block.
    one_step("Move zoom", [&] { drag(LATER, Role::Button, -3 * per_second, 2); });
    // The later zoom now spans about 3 s to 4 s and the first still 2 s to 4 s, so by their starts
    // the order is as before.
    auto zooms = look().zooms;
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_EQ(ids(), "z1 z2 ");
    EXPECT_GT(zooms[1].start, zooms[0].start);
    EXPECT_LT(zooms[1].start, zooms[0].end) << "the blocks overlap as dragged";
    EXPECT_NEAR(zooms[1].end - zooms[1].start, 1, 1e-6);
    EXPECT_NEAR(zooms[0].start, 2, 1e-9);
    EXPECT_NEAR(zooms[0].end, 4, 1e-9);
    EXPECT_NE(node(MIDDLE, Role::Button), nullptr);
    EXPECT_NE(node(LATER, Role::Button), nullptr);

    // On past the first block's start: the list is sorted again, the dragged block first.
    one_step("Move zoom", [&] { drag(LATER, Role::Button, -2 * per_second, 2); });
    // Another 2 s back brings the dragged zoom to about 1 s, before the first one's 2 s. From here
    // on index 0 is "z2", and its length of 1 s is what the check below reads.
    zooms = look().zooms;
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_EQ(ids(), "z2 z1 ");
    EXPECT_LT(zooms[0].start, 2);
    EXPECT_GE(zooms[0].start, 0);
    EXPECT_NEAR(zooms[0].end - zooms[0].start, 1, 1e-6);

    state->undo();
    state->undo();
    frames(2);
    zooms = look().zooms;
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_EQ(ids(), "z1 z2 ");
    EXPECT_NEAR(zooms[1].start, 6, 1e-9);
    EXPECT_NEAR(zooms[1].end, 7, 1e-9);
}

TEST_F(ScreenPage, ClickSoundsComeAndGoFromThePage) {
    // The page offers one of two buttons, by whether the sounds are there. They are kept as an
    // entry of the project's music, so adding and removing are seen in doc.music.
    one_step("Click sounds", [&] { click("Add click sounds"); });
    ASSERT_EQ(state->doc.music.size(), 1u);
    EXPECT_EQ(state->doc.music[0].track.title, "Click sounds");
    ASSERT_NE(node("Remove click sounds", Role::Button), nullptr);
    one_step("Remove click sounds", [&] { click("Remove click sounds"); });
    EXPECT_TRUE(state->doc.music.empty());
}

TEST_F(ScreenPage, ThePlacePadMovesAZoomThatDoesNotFollow) {
    state->seek(3);
    frames(2);
    click("Add zoom");
    const auto* pad = node("Zoom place", Role::Button);
    ASSERT_NE(pad, nullptr);
    one_step("Zoom", [&] {
        // The pad stands for the picture, with its upper left corner as 0, 0: a click at three
        // quarters of its width and one quarter of its height has to give x 0.75 and y 0.25. The
        // tolerances allow for positions in points.
        window.click(drive, pad->bounds.min_x + pad->bounds.width() * 0.75f,
                     pad->bounds.min_y + pad->bounds.height() * 0.25f);
        frames(2);
    });
    const auto z = look().zooms.list().at(0);
    EXPECT_NEAR(z.x, 0.75, 0.02);
    EXPECT_NEAR(z.y, 0.25, 0.03);
    // A zoom that follows the pointer has no fixed place, so the pad goes when following is turned
    // on.
    click("Follow the pointer", std::nullopt);
    EXPECT_EQ(node("Zoom place", Role::Button), nullptr);
}

TEST_F(ScreenPage, BackgroundsFromTilesAColourOrAPicture) {
    click("Frame and background", std::nullopt);
    namespace rs = kavro_core::recording::screen;
    // A tile is labelled with the wallpaper's name while the look stores its id, so the test
    // presses the one and compares the other.
    const auto& first = rs::wallpapers().front();
    one_step("Frame background", [&] { click(first.name); });
    EXPECT_EQ(look().frame.background, rs::Backdrop(rs::BackdropWallpaper{std::string(first.id)}));
    EXPECT_EQ(state->details_ui.wallpaper_tiles.size(), rs::wallpapers().size());
    one_step("Frame background", [&] { click("Blurred"); });
    EXPECT_TRUE(std::holds_alternative<rs::BackdropBlur>(look().frame.background));

    const fs::path picture =
        support::ffmpeg(data, "back.png", {"-f", "lavfi", "-i", "color=c=blue:size=64x36", "-frames:v", "1"});
    // The canned dialogs answer the picture button with this file, so no window of the desktop
    // opens. The step below draws three more frames for the answer to reach the look.
    app->set_dialogs(app::Dialogs::canned({picture}, data / "out"));
    one_step("Frame background", [&] {
        click("Picture\u2026");
        frames(3);
    });
    EXPECT_TRUE(std::holds_alternative<rs::BackdropImage>(look().frame.background));
}

TEST_F(ScreenPage, TheCameraPageEditsTheBubble) {
    state->editing.pick = editor::edit::Pick::of_overlay("cam");
    frames(3);
    ASSERT_NE(node("BUBBLE"), nullptr);
    EXPECT_NE(node("BORDER"), nullptr);
    EXPECT_NE(node("SHADOW"), nullptr);
    EXPECT_NE(node("Camera to the bottom left", Role::Button), nullptr);
    one_step("Camera shape", [&] { click("Rounded"); });
    EXPECT_NE(layer_key("mask").find("\"radius\":35"), std::string::npos);
    one_step("Camera place", [&] { click("Camera to the top right"); });
    // The project starts the bubble at x -0.3275 and y 0.31. The opposite corner is the same place
    // with both signs turned, and the scale of 0.3 stays.
    EXPECT_EQ(layer_key("transform"), R"({"scale":0.3,"x":0.3275,"y":-0.31,"rotation":0})");
    one_step("Camera mirror", [&] { click("Mirror", std::nullopt); });
    EXPECT_EQ(layer_key("flip"), R"({"h":true,"v":false})");
    one_step("Camera while zoomed", [&] { click("Smaller while zoomed", std::nullopt); });
    // The project's "camera" has only "shrink"; once the control writes the key, the margin is
    // written beside it.
    EXPECT_EQ(layer_key("camera"), R"({"shrink":false,"margin":4})");
    one_step("Camera border", [&] { click("Border", std::nullopt); });
    EXPECT_NE(node("Border colour"), nullptr);
    one_step("Camera shadow", [&] { click("Shadow", std::nullopt); });
    EXPECT_NE(layer_key("maskShadow"), "absent");
}
