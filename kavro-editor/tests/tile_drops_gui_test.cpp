// Every tile of the Text template shelf and of the Stickers tab as a user meets it: dragged onto the timeline it
// lands where it is let go, and its "+" adds it at the playhead, each as one undo step that undo takes back.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_media/stickers.h"
#include "kavro_text/emoji.h"
#include "kavro_text/live.h"
#include "support/dejavu_book.h"
#include "support/editor_gui.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

class TileDrops : public support::EditorGui {
  protected:
    TileDrops() : EditorGui("kavro-tile-drops", 1900) {}

    void SetUp() override {
        kavro_text::live::install_graphic_reader();
        kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
            kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), {})));
        write_red_project("Tiles");
        // One library sticker on this computer: a green 32 × 32 picture.
        const fs::path library = data / "data" / "library";
        fs::create_directories(library / "files");
        const auto png = kavro_media::stickers::encode(32, 32, 10, 1, [](std::uint32_t) {
                             std::vector<std::uint8_t> px(32 * 32 * 4, 255);
                             for (std::size_t k = 0; k < px.size(); k += 4) px[k] = px[k + 2] = 0;
                             return std::optional(px);
                         }).value();
        std::ofstream(library / "files" / "wave.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::ofstream(library / "wave.json") << R"({"kind":"sticker","name":"Wave","group":"people","appId":"st:wave",)"
                                                R"("data":{"engine":"data","id":"wave1","file":"files/wave.png"}})";
        start_app(data / "data");
        app->prefs().kept = "{}";
        ASSERT_NO_FATAL_FAILURE(open_p1());
        state->editing.snapping = false;
        frames(2);
    }
    void TearDown() override {
        EditorGui::TearDown();
        kavro_text::live::set_world(nullptr);
    }
    void click(std::string_view label) {
        press(label, Role::Button);
        frames(2);
    }
    // The earliest start among the layers.
    [[nodiscard]] double first_start() const {
        double t = 1e9;
        for (const auto& o : state->doc.overlays) t = std::min(t, o.start);
        return t;
    }
    // Presses on `tile`, carries it to (x, y) over eight frames and lets go there; `held` runs before the release.
    void carry(const ui::a11y::Node& tile, float x, float y, const std::function<void()>& held = {}) {
        drag_between(tile.bounds.center_x(), tile.bounds.center_y(), x, y, held);
    }
    // The point of the timeline at time `t`, just above the main track: a new layer track there.
    [[nodiscard]] std::pair<float, float> above_main_at(double t) const {
        const auto& last = *state->timeline_view.last;
        return {static_cast<float>(last.origin.first + 16 + t * state->zoom),
                static_cast<float>(last.origin.second + last.layout.main.top - 12)};
    }
};

TEST_F(TileDrops, EveryTileDragsOntoTheTimelineAndItsPlusAddsAtThePlayhead) {
    struct Case {
        std::string name;
        std::vector<std::string_view> path;  // the tabs and views clicked to show the tile
        std::string tile;                    // the tile's own label
        std::string plus;                    // its "+"
        std::string step;                    // the undo step both make
    };
    std::vector<Case> cases = {
        {"a text template", {"Text", "Text template"}, "Welcome", "Add Welcome", "Added the Welcome template"},
        {"a shape", {"Stickers", "Shapes"}, "Add Heart at the playhead", "Add Heart", "Added Heart on Overlay 1"},
        {"the line arrow",
         {"Stickers", "Shapes"},
         "Add Line arrow at the playhead",
         "Add Line arrow",
         "Added Line arrow on Overlay 1"},
        {"a library sticker",
         {"Stickers", "People"},
         "Add Wave",
         "Add Wave at the playhead",
         "Added Wave on Overlay 1"},
    };
    const std::string fire = "\U0001F525";
    if (kavro_text::emoji::draw_emoji(fire, 64)) {
        cases.push_back({"an emoji",
                         {"Stickers", "Emoji"},
                         "Add " + fire + " at the playhead",
                         "Add " + fire,
                         "Added " + fire + " on Overlay 1"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto tab : c.path) {
            // A rail tab clicked again would fold its panel away.
            const bool open = (tab == "Text" && state->left_tab == 2) || (tab == "Stickers" && state->left_tab == 3);
            if (!open) {
                ASSERT_NO_FATAL_FAILURE(click(tab));
            }
        }
        (void)frames_until([this] { return state->text_ui.tiles->pending() == 0; });
        ASSERT_TRUE(state->doc.overlays.empty());
        const auto* tile = node(c.tile, Role::Button);
        ASSERT_NE(tile, nullptr) << "no tile " << c.tile;

        // Dragged onto the timeline: something follows the pointer, and the drop lands at the time let go.
        const auto [x1, y1] = above_main_at(4);
        const std::size_t before = steps();
        window.move_pointer(tile->bounds.center_x(), tile->bounds.center_y());
        frame();
        window.set_button(0, true);
        frame();
        for (int i = 1; i <= 8; ++i) {
            const float f = static_cast<float>(i) / 8;
            window.move_pointer(tile->bounds.center_x() + (x1 - tile->bounds.center_x()) * f,
                                tile->bounds.center_y() + (y1 - tile->bounds.center_y()) * f);
            frame();
            if (i == 4) {
                EXPECT_TRUE(state->media_drag) << "the tile is carried towards the timeline";
            }
        }
        window.set_button(0, false);
        frames(2);
        EXPECT_FALSE(state->media_drag);
        ASSERT_EQ(steps(), before + 1) << toasts();
        EXPECT_EQ(last_label(), c.step);
        ASSERT_FALSE(state->doc.overlays.empty());
        EXPECT_NEAR(first_start(), 4, 1.0 / state->zoom) << "it lands where it was let go, within a point";
        ASSERT_TRUE(state->undo());
        EXPECT_TRUE(state->doc.overlays.empty()) << "undo takes it back";

        // Its "+", shown while the pointer is on the tile, adds it at the playhead.
        state->seek(1);
        frames(2);
        tile = node(c.tile, Role::Button);
        ASSERT_NE(tile, nullptr);
        window.move_pointer(tile->bounds.center_x(), tile->bounds.center_y());
        frames(2);
        one_step(c.step, [&] { click(c.plus); });
        EXPECT_NEAR(first_start(), 1, 1e-6) << "the + adds it at the playhead";
        ASSERT_TRUE(state->undo());
        frames(2);
    }
}

// A tile let go on the preview picture lands there, at the playhead; over a music track it cannot land, and the
// pointer and a line say so while it is carried; on the timeline it lands on a frame.
TEST_F(TileDrops, ATileLandsOnThePictureAtThePlayheadOnAFrameAndAMusicTrackSaysItTakesOnlySounds) {
    // A song under the video gives the timeline a music track.
    const std::string music =
        R"("music":[{"id":"m1","lane":0,"start":0,"end":8,"offset":0,"track":{"source":"file",)"
        R"("url":"media/music-0123456789ab.mp3","title":"Song","author":"Ada","page":null,"license":null,)"
        R"("duration":8},"volumeDb":-10,"fadeIn":0,"fadeOut":0,"duck":false}])";
    const fs::path file = data / "projects" / "p1" / "project.json";
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto at = text.find(R"("music":[])");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string_view(R"("music":[])").size(), music);
    support::ffmpeg(data / "projects" / "p1" / "media", "music-0123456789ab.mp3",
                    {"-f", "lavfi", "-i", "sine=frequency=440:duration=8"});
    app->close_editor();
    editor_fixture::write_project(data / "projects", "p1", text);
    ASSERT_NO_FATAL_FAILURE(open_p1());
    state->editing.snapping = false;
    frames(2);
    ASSERT_EQ(state->doc.music.size(), 1U);

    ASSERT_NO_FATAL_FAILURE(click("Stickers"));
    ASSERT_NO_FATAL_FAILURE(click("People"));
    const auto tile = [&] {
        const auto* n = node("Add Wave", Role::Button);
        EXPECT_NE(n, nullptr);
        return n ? *n : ui::a11y::Node{};
    };
    const double fps = state->doc.frame_rate();
    // Times are kept to the microsecond: a frame's start is within that of a whole number of frames.
    const auto on_a_frame = [&](double t) { return std::abs(t * fps - std::floor(t * fps + 0.5)) < 1e-4; };

    // Onto the picture with the playhead between frames: at the frame the picture shows, above what is there.
    state->playhead = 2.52;
    frames(2);
    const auto* picture = node("Preview picture");
    ASSERT_NE(picture, nullptr);
    const std::size_t before = steps();
    carry(tile(), picture->bounds.center_x(), picture->bounds.center_y());
    ASSERT_EQ(steps(), before + 1) << toasts();
    EXPECT_EQ(last_label(), "Added Wave on Overlay 1");
    ASSERT_EQ(state->doc.overlays.size(), 1U);
    EXPECT_DOUBLE_EQ(first_start(), 2.5) << "the frame on screen, never the next";
    ASSERT_TRUE(state->undo());

    // Onto the music track: nothing lands, and while it is carried there the pointer says it cannot go.
    const auto& last = *state->timeline_view.last;
    ASSERT_FALSE(last.layout.music.empty());
    const auto music_y =
        static_cast<float>(last.origin.second + last.layout.music[0].top + last.layout.music[0].height / 2);
    const auto [mx, unused] = above_main_at(3);
    (void)unused;
    bool said = false;
    int cursor = ImGuiMouseCursor_Arrow;
    carry(tile(), mx, music_y, [&] {
        said = node("A music track takes only sounds") != nullptr;
        cursor = ImGui::GetMouseCursor();
    });
    EXPECT_TRUE(said) << "a line under the carried tile says why";
    EXPECT_EQ(cursor, ImGuiMouseCursor_NotAllowed);
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(state->doc.overlays.empty());

    // Onto the timeline between two frames: on the nearer frame.
    const auto [x, y] = above_main_at(4.135);
    carry(tile(), x, y);
    ASSERT_EQ(steps(), before + 1) << toasts();
    EXPECT_TRUE(on_a_frame(first_start())) << first_start();
    EXPECT_NEAR(first_start(), 4.135, 1.0 / state->zoom + 0.5 / fps);

    // Nor on the music track of a video with no picture yet, where a drop elsewhere starts the main track.
    const auto items = text.find(R"("items":[)");
    ASSERT_NE(items, std::string::npos);
    const auto items_end = text.find(R"(],"music")", items);
    ASSERT_NE(items_end, std::string::npos);
    text.replace(items, items_end + 1 - items, R"("items":[])");
    app->close_editor();
    editor_fixture::write_project(data / "projects", "p1", text);
    ASSERT_NO_FATAL_FAILURE(open_p1());
    frames(2);
    ASSERT_TRUE(state->doc.project.items.empty());
    ASSERT_NO_FATAL_FAILURE(click("Stickers"));
    ASSERT_NO_FATAL_FAILURE(click("People"));
    const auto& empty = *state->timeline_view.last;
    ASSERT_FALSE(empty.layout.music.empty());
    carry(tile(), mx,
          static_cast<float>(empty.origin.second + empty.layout.music[0].top + empty.layout.music[0].height / 2));
    EXPECT_EQ(steps(), 0U) << last_label();
    EXPECT_TRUE(state->doc.overlays.empty());
}

}  // namespace
