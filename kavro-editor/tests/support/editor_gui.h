// The whole application in a headless window over a fresh temporary folder whose "projects" hold the test's
// project "p1", opened in the editor: what the editor's GUI tests share to start it, draw its frames, act on the
// accessibility record and read the undo history and the preview.
#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "editor_fixture.h"
#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "support/drive.h"
#include "support/frames_until.h"
#include "support/toast_time.h"

namespace support {

/// A colour of the preview, 0–255 a channel.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

/// An own project "p1" of one 2 s cut per entry of `kept` over the 6 s clip "media/clip.mp4" (`open_with_clip`
/// writes it), cut i playing the clip from 2 × i s; each entry is JSON text added to its cut's keys (",\"opacity\":1").
inline std::string clip_project(const std::vector<std::string_view>& kept) {
    std::string items;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        items += fmt::format(
            R"({}{{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"clip","kind":"video","pexelsId":0,)"
            R"("sourceUrl":"","thumbnailUrl":"","source":"local","localPath":"media/clip.mp4",)"
            R"("creatorName":"clip.mp4","durationSeconds":6,"width":320,"height":180}},"videoOffset":{},)"
            R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""{}}})",
            i == 0 ? "" : ",", i, i * 2, i * 2 + 2, i * 2, kept[i]);
    }
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Clips","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"720p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"duration":{}}})",
        items, kept.size() * 2);
}

/// The test writes its project "p1" under `data / "projects"`, then calls `start_app` and `open_p1`.
class EditorGui : public ::testing::Test {
  protected:
    using Role = kavro_editor::ui::a11y::Role;

    /// `temp_name` names the temporary folder; the window is 1440 points wide and `height` tall.
    explicit EditorGui(std::string_view temp_name, float height = 940)
        : data(kavro_os::folders::fresh_temp_dir(std::string(temp_name))), window{1440, height} {}

    void TearDown() override {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }

    /// Makes the application over the data folder `data_folder` and `data / "projects"`, its dialogs answering
    /// `files` in order and saving into `data / "out"`, its toasts on the held `toast_time`, and draws its first frame.
    void start_app(const std::filesystem::path& data_folder, std::deque<std::filesystem::path> files = {}) {
        app = std::make_unique<kavro_editor::app::KavroApp>(kavro_editor::app::Folders{data_folder, data / "projects"},
                                                            window, kavro_editor::app::JobMode::Inline);
        app->set_dialogs(kavro_editor::app::Dialogs::canned(std::move(files), data / "out"));
        toast_time.hold(*app);
        drive.app = app.get();
        frame();
    }
    /// Writes a 6 s 320 × 180 clip of the test source as "media/clip.mp4" of project "p1", whose document is
    /// `project`, then starts the application over `data / "data"` and opens "p1". A key frame every second (the
    /// encoder's own gap is longer than the clip), so the clip seeks quickly and gets no playback copy.
    void open_with_clip(const std::string& project) {
        const std::filesystem::path folder = data / "projects" / "p1";
        std::filesystem::create_directories(folder / "media");
        ffmpeg(folder / "media", "clip.mp4",
               {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=6", "-c:v", "libx264", "-g", "30",
                "-pix_fmt", "yuv420p"});
        editor_fixture::write_project(data / "projects", "p1", project);
        start_app(data / "data");
        ASSERT_NO_FATAL_FAILURE(open_p1());
    }
    /// Writes an 8 s red 320 × 180 clip as "media/red.mp4" of project "p1" (a key frame every second) and an own
    /// 30 fps document named `name` over it as one cut.
    void write_red_project(std::string_view name) {
        const std::filesystem::path folder = data / "projects" / "p1";
        std::filesystem::create_directories(folder / "media");
        ffmpeg(folder / "media", "red.mp4",
               {"-f", "lavfi", "-i", "color=c=red:size=320x180:rate=30:duration=8", "-c:v", "libx264", "-g", "30",
                "-pix_fmt", "yuv420p"});
        editor_fixture::write_project(
            data / "projects", "p1",
            fmt::format(
                R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"{}","createdAt":"2026-01-01T10:00:00.000Z",)"
                R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
                R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
                R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{{"index":0,)"
                R"("start":0,"end":8,"phraseIndex":0,"visual":{{"id":"v0","kind":"video","pexelsId":0,)"
                R"("sourceUrl":"media/red.mp4","localPath":"media/red.mp4","width":320,"height":180}},)"
                R"("videoOffset":0,"motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}}],)"
                R"("music":[],"markers":[],"overlays":[],"duration":8}})",
                name));
    }
    /// Opens "p1" and draws one frame; `state` is then its editor. A fatal failure when no editor opens.
    void open_p1() {
        app->open("p1");
        frame();
        state = app->editor();
        ASSERT_NE(state, nullptr);
    }

    void frame() { window.frame(drive); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            frame();
        }
    }
    const kavro_editor::ui::a11y::Node* node(std::string_view label, std::optional<Role> role = std::nullopt) {
        return last_node(app->a11y(), label, role);
    }
    /// A click on the middle of the labelled node, with no frame after it.
    void press(std::string_view label, std::optional<Role> role) {
        const auto* n = node(label, role);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }
    /// Presses on the node's centre, moves by `dx` in steps of 20 points, one frame each, lets go and draws
    /// `frames_after` frames.
    void drag(std::string_view label, Role role, float dx, int frames_after = 1) {
        const auto* n = node(label, role);
        ASSERT_NE(n, nullptr) << "no node " << label;
        float x = n->bounds.center_x();
        const float y = n->bounds.center_y();
        window.move_pointer(x, y);
        frame();
        window.set_button(0, true);
        frame();
        const float step = dx > 0 ? 20.0f : -20.0f;
        for (float done = 0; std::abs(done) < std::abs(dx); done += step) {
            x += step;
            window.move_pointer(x, y);
            frame();
        }
        window.set_button(0, false);
        frames(frames_after);
    }

    /// Presses at (x0, y0), moves to (x1, y1) in eight steps, a frame each, lets go and draws two frames; `held`
    /// runs before the release, while the drag is over its end.
    void drag_between(float x0, float y0, float x1, float y1, const std::function<void()>& held = {}) {
        window.move_pointer(x0, y0);
        frame();
        window.set_button(0, true);
        frame();
        for (int i = 1; i <= 8; ++i) {
            const float f = static_cast<float>(i) / 8;
            window.move_pointer(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f);
            frame();
        }
        if (held) held();
        window.set_button(0, false);
        frames(2);
    }

    [[nodiscard]] std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    [[nodiscard]] std::string last_label() const {
        const auto& undo = state->editing.history.undo_steps();
        return undo.empty() ? std::string() : undo.back().label;
    }

    /// The toasts shown, one a line: why a gesture made no step.
    [[nodiscard]] std::string toasts() const {
        std::string out;
        for (const auto& t : app->toasts()) out += t.text + "\n";
        return out;
    }
    /// Runs a gesture and checks it made exactly one undo step, labelled `label`.
    template <class Gesture>
    void one_step(std::string_view label, Gesture&& gesture) {
        SCOPED_TRACE(label);
        const std::size_t before = steps();
        gesture();
        EXPECT_EQ(steps(), before + 1) << toasts();
        EXPECT_EQ(last_label(), label);
    }

    /// Runs frames until `done()` holds; false when it still does not hold after a minute.
    template <class Done>
    bool frames_until(Done done) {
        return support::frames_until([this] { frame(); }, done);
    }
    /// An MCP tool call as a connection thread makes it (client "Test Client", the JSON text `args`, the
    /// connection's limit `limit`), with frames run until it is answered; a failure when that takes over a minute.
    kavro_editor::mcp::Reply mcp_call(std::string_view tool, std::string_view args,
                                      std::chrono::seconds limit = kavro_editor::mcp::CALL_LIMIT) {
        auto shared = app->mcp().hub().shared();
        auto answer = std::async(std::launch::async,
                                 [shared, limit, tool = std::string(tool), a = *kavro_core::json::parse(args)] {
                                     return shared->call("Test Client", tool, a, limit);
                                 });
        EXPECT_TRUE(frames_until([&] {
            return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        })) << "no answer within a minute";
        return answer.get();
    }
    /// The text of a tool's answer.
    static std::string reply_text(const kavro_editor::mcp::Reply& r) {
        return std::string(r.content.at(0).at("text").as_string());
    }
    /// Runs frames until the player shows the frame it last asked for; the render thread draws meanwhile.
    void settle() {
        frame();
        (void)frames_until([this] { return state->player.settled(); });
        ASSERT_TRUE(state->player.settled()) << "the player never showed its frame";
    }
    /// Points at the middle of the labelled button and draws two frames (its hover text, its hover look).
    void hover(std::string_view label) {
        const auto* n = node(label, Role::Button);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        frames(2);
    }
    /// How many pixels of the shown preview have a green channel over 150: on a red clip, the ink of whatever is
    /// drawn over it (white, green or any light colour).
    [[nodiscard]] int ink_pixels() const {
        const auto tex = state->player.texture();
        const auto* image = tex ? window.texture_image(tex->id) : nullptr;
        EXPECT_NE(image, nullptr);
        int n = 0;
        for (int y = 0; image && y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                n += image->rgba[(static_cast<std::size_t>(y) * image->width + x) * 4 + 1] > 150 ? 1 : 0;
            }
        }
        return n;
    }
    /// The colour of the shown preview at a fraction of its width, half-way down; black when none is shown.
    [[nodiscard]] Rgb preview_rgb(double fx) const {
        const auto tex = state->player.texture();
        const auto* image = tex ? window.texture_image(tex->id) : nullptr;
        EXPECT_NE(image, nullptr);
        if (image == nullptr) {
            return {};
        }
        const auto x = static_cast<std::size_t>(fx * image->width);
        const std::size_t i = (static_cast<std::size_t>(image->height / 2) * image->width + x) * 4;
        return {image->rgba[i], image->rgba[i + 1], image->rgba[i + 2]};
    }

    std::filesystem::path data;
    kavro_os::window::Headless window;
    ToastTime toast_time;  ///< what the application's toasts are shown and expire on
    std::unique_ptr<kavro_editor::app::KavroApp> app;
    Drive drive;
    kavro_editor::editor::EditorState* state = nullptr;
};

}  // namespace support
