// The timeline of a project with cuts, layers, a ducking music clip with a volume envelope and markers, drawn in
// a real window under the SDL offscreen driver and kept as a PNG (set KAVRO_KEEP_SHOTS to keep the folder).
#include <gtest/gtest.h>

#include <cstdlib>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "support/shots.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

// The constructor opens "trip-1" and each frame goes through fill(), ui() and the camera in turn.
// The camera is built on an image the test owns, so the picture can still be read after the window
// loop returns.
class TimelineShot final : public kavro_os::window::App {
  public:
    TimelineShot(kavro_os::window::Context& ctx, const fs::path& data, kavro_os::window::Image& shot)
        : app_(app::Folders{data / "data", data / "projects"}, ctx, app::JobMode::Inline), camera_(shot) {
        app_.open("trip-1");
    }
    void frame(kavro_os::window::Context& ctx) override {
        // Filling comes before drawing, so the frame that first sees the editor already shows the
        // layers, music and markers.
        fill();
        app_.ui(ctx);
        camera_.after_frame(ctx);
    }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {0, 0, 0, 1}; }

  private:
    /// Once the editor is open: layers on two tracks, a ducking music clip with volume keys, two markers.
    void fill() {
        auto* state = app_.editor();
        // editor() can still be null on a frame, so filling waits for it. The flag keeps it to one
        // time; without it every frame would apply the snapshot again and reset the pick and
        // playhead.
        if (state != nullptr && !filled_) {
            filled_ = true;
            auto s = state->snapshot();
            auto layer = [](std::string id, std::uint64_t lane, double start, double end, std::string kind) {
                kavro_core::overlays::Overlay o;
                o.id = std::move(id);
                o.lane = lane;
                o.start = start;
                o.end = end;
                // Reads o.id, not the parameter, which was moved from above. For "L1" this gives
                // "pic-L1".
                o.visual.id = "pic-" + o.id;
                o.visual.kind = std::move(kind);
                return o;
            };
            s.overlays = {layer("L1", 0, 0.5, 2.5, "image"), layer("L2", 1, 3, 6.5, "video")};
            kavro_core::music::MusicClip m;
            m.id = "m1";
            m.start = 0.5;
            m.end = 7.5;
            m.track.source = "file";
            m.track.url = "media/song.mp3";
            m.track.title = "Morning walk";
            m.track.duration = 60;
            m.duck = true;
            m.fade_in = 1;
            m.fade_out = 1.5;
            m.volume_keys = std::vector<kavro_core::music::VolumeKey>{{2, -12}, {4, 0}, {6, -20}};
            s.music = {m};
            kavro_core::edits::markers::Marker a;
            // No colour is set here, so this marker draws in the default one, which the yellow
            // pixel check relies on; the other marker is blue.
            a.id = "k1";
            a.time = 2;
            kavro_core::edits::markers::Marker b;
            b.id = "k2";
            b.time = 5;
            b.color = "blue";
            s.markers = {a, b};
            state->apply(s);
            // Set after apply() because "L2" exists only from then on. The playhead at 3.2 falls
            // inside that layer, which runs from 3 to 6.5.
            state->editing.pick.overlay = "L2";
            state->playhead = 3.2;
        }
    }

    app::KavroApp app_;
    shots::Camera camera_;
    bool filled_ = false;
};

}  // namespace

TEST(TimelineSmoke, LanesOfCutsLayersMusicAndMarkersToPng) {
    const fs::path data = kavro_os::folders::fresh_temp_dir("kavro-timeline-smoke");
    // The project must be on disk before the window runs, since TimelineShot opens it by id from
    // this folder as it is constructed.
    editor_fixture::write_project(data / "projects", "trip-1", editor_fixture::small_project("trip-1", "Trip"));
    const kavro_os::window::Options options = shots::shot_window();
    kavro_os::window::Image shot;
    const auto result = kavro_os::window::run(options, [&](kavro_os::window::Context& ctx) {
        return std::unique_ptr<kavro_os::window::App>(std::make_unique<TimelineShot>(ctx, data, shot));
    });
    // gtest evaluates the streamed message only on failure, so error() is not touched when the run
    // succeeded.
    ASSERT_TRUE(result.has_value()) << result.error().message;
    ASSERT_GT(shot.width, 0);
    auto colours = shots::colours_through_png(shot, data / "timeline.png");
    ASSERT_FALSE(colours.empty());
    // Colours are keyed as 0xRRGGBB and the limits are floors, not exact counts. Filled areas must
    // pass 500 pixels, while the yellow marks are small and need only more than 10.
    EXPECT_GT(colours[0x004D51], 500u) << "media clip bodies";
    EXPECT_GT(colours[0x092F56], 500u) << "the music clip's body";
    EXPECT_GT(colours[0x292929], 500u) << "lane backgrounds";
    EXPECT_GT(colours[0xF5B301], 10u) << "the yellow marker and the volume keys";
    // A failed ASSERT above returns before this point, so the folder then stays whatever the
    // variable says.
    if (std::getenv("KAVRO_KEEP_SHOTS") == nullptr) {
        fs::remove_all(data);
    } else {
        std::printf("timeline shot: %s\n", (data / "timeline.png").c_str());
    }
}
