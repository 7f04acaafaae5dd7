// The Screen page of a screen recording driven headlessly through the whole application: its sections show for a
// recording, each control writes the clip's look as one undo step, and the zoom buttons plan and add zooms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor_fixture.h"
#include "kavro_core/recording/screen.h"
#include "kavro_editor/app/app.h"
#include "support/drive.h"
#include "support/editor_gui.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

constexpr std::string_view RECORDING_PROJECT =
    R"({"schemaVersion":5,"kind":"own","id":"p1","name":"Demo","createdAt":"2026-01-01T10:00:00.000Z",)"
    R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
    R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
    R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,)"
    R"("items":[{"index":0,"start":0,"end":10,"phraseIndex":0,"visual":{"id":"v0","kind":"video","pexelsId":0,)"
    R"("sourceUrl":"","localPath":"media/rec.mp4","recording":"r1","width":320,"height":180,"durationSeconds":10},)"
    R"("videoOffset":0,"motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":"","screen":{}}],)"
    R"("music":[],"duration":10})";

class ScreenPage : public support::EditorGui {
  protected:
    // Tall enough that the whole page shows without scrolling.
    ScreenPage() : EditorGui("kavro-screen-page", 2400) {}

    void SetUp() override {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        support::ffmpeg(folder / "media", "rec.mp4",
                        {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=10", "-c:v", "libx264",
                         "-pix_fmt", "yuv420p"});
        // Clicks at 2 s, 5 s and 8 s, the pointer gliding between them.
        std::ofstream(folder / "media" / "rec.pointer.json")
            << R"({"v":2,"hz":60,"size":[320,180],"samples":[[0,160,90,0],[1.5,75,50,0],[2,75,50,1],[2.1,75,50,0],)"
               R"([2.5,75,50,0],[4.5,225,125,0],[5,225,125,1],[5.1,225,125,0],[5.5,225,125,0],[7.5,160,90,0],)"
               R"([8,160,90,1],[8.1,160,90,0],[10,160,90,0]],"keys":[[3,"S",1]]})";
        editor_fixture::write_project(data / "projects", "p1", std::string(RECORDING_PROJECT));
        start_app(data / "data");
        ASSERT_NO_FATAL_FAILURE(open_p1());
        editor::edit::Pick p;
        p.cut = 0;
        state->editing.pick = std::move(p);
        frames(3);
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        press(label, role);
        frames(2);
    }
    kavro_core::recording::screen::ScreenLook look() const {
        return *kavro_core::recording::screen::look_of(state->doc.project.items[0].extra);
    }
};

}  // namespace

TEST_F(ScreenPage, SectionsShowAndEachControlIsOneUndoableStep) {
    ASSERT_NE(node("ZOOM"), nullptr);
    EXPECT_NE(node("POINTER"), nullptr);
    EXPECT_NE(node("KEYSTROKES"), nullptr);
    EXPECT_NE(node("FRAME AND BACKGROUND"), nullptr);
    EXPECT_NE(node("No zooms yet"), nullptr);
    EXPECT_EQ(node("The screen recording's settings come with a later build."), nullptr);

    struct Case {
        const char* control;
        std::optional<Role> role;
        bool (*holds)(const kavro_core::recording::screen::ScreenLook&);
    };
    const Case cases[] = {
        {"Bounce", Role::Button, [](const auto& l) { return l.pointer.click == "bounce"; }},
        {"Motion blur", std::nullopt, [](const auto& l) { return !l.pointer.blur; }},
        {"All keys", Role::Button,
         [](const auto& l) { return l.keys.show == kavro_core::recording::screen::KeysMode::All; }},
        {"Frame and background", std::nullopt, [](const auto& l) { return l.frame.on; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        const auto steps = state->editing.history.undo_steps().size();
        const auto before = look();
        ASSERT_NE(node(c.control, c.role), nullptr);
        click(c.control, c.role);
        EXPECT_TRUE(c.holds(look()));
        EXPECT_EQ(state->editing.history.undo_steps().size(), steps + 1);
        state->undo();
        frames(2);
        EXPECT_EQ(look(), before);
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
    click("Auto zoom again");
    const auto planned = look().zooms;
    ASSERT_FALSE(planned.empty());
    EXPECT_TRUE(planned[0].automatic);
    EXPECT_EQ(node("No zooms yet"), nullptr);

    state->seek(3);
    frames(2);
    click("Add zoom");
    const auto zooms = look().zooms;
    ASSERT_EQ(zooms.size(), planned.size() + 1);
    const auto added = std::find_if(zooms.begin(), zooms.end(), [](const auto& z) { return !z.automatic; });
    ASSERT_NE(added, zooms.end());
    EXPECT_NEAR(added->start, 3, 1e-6);
    // The new zoom is picked: its editor shows, and its delete button takes it away.
    EXPECT_NE(node("Follow the pointer"), nullptr);
    click("Delete this zoom");
    EXPECT_LE(look().zooms.size(), planned.size());
}
