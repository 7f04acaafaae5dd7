// The starter library's sound effects on a fresh install: every one the Sound effects shelf offers is added by each
// way in (the row's "+", a drag onto the timeline, the outside tool), sounds as its preview does, and its clip stays
// when the project is opened again. Before, the clicks, pops and swipes under a second were refused with "This file
// is shorter than a second.", the songs' floor.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/music.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/audio/library.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_media/audio.h"
#include "kavro_qm/library.h"
#include "kavro_starter/install.h"
#include "support/editor_gui.h"

namespace {

namespace fs = std::filesystem;
using kavro_editor::mcp::Reply;

class StarterSounds : public support::EditorGui {
  protected:
    StarterSounds() : EditorGui("kavro-starter-sounds") {}

    // The editor on a two-cut project (4 s) over a data folder holding the starter library, its Sound effects shelf
    // open.
    void open_fresh() {
        ASSERT_GT(kavro_starter::install(STARTER_LIBRARY, data / "data" / "library").added, 0U);
        ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({"", ""})));
        frames(2);
        press("Audio", Role::Button);
        frames(3);
        press("Sound effects", Role::Button);
        frames(3);
    }
    // The shelf's rows, as the outside tools list them too.
    [[nodiscard]] std::vector<kavro_editor::editor::audio::library::LibRow> sounds() const {
        namespace lib = kavro_editor::editor::audio::library;
        const fs::path folder = data / "data" / "library";
        return lib::rows(kavro_qm::library::read_item_folder(folder), folder, lib::Kind::Sound);
    }

    // The clip added last is the library sound `row`: a sound effect that plays the row's own samples and then
    // nothing, and that is kept as it is when the project is read again (twice: once as saved, once as saved again).
    void check_added(const kavro_editor::editor::audio::library::LibRow& row) {
        ASSERT_FALSE(state->doc.music.empty()) << toasts();
        const auto& clip = state->doc.music.back();
        EXPECT_EQ(clip.track.title, row.name);
        EXPECT_TRUE(clip.sfx);
        EXPECT_EQ(clip.volume_db, -6);
        EXPECT_GE(clip.end - clip.start, 0.499999);
        const auto own = kavro_media::audio::sound_info(*row.file);
        ASSERT_TRUE(own && *own);
        const auto rate = (*own)->rate;
        const auto heard = kavro_media::audio::decode_sound_track(*row.file, std::nullopt, rate, std::nullopt);
        const auto kept = kavro_media::audio::decode_sound_track(state->doc.folder / clip.track.url, std::nullopt, rate,
                                                                 std::nullopt);
        ASSERT_TRUE(heard && *heard && kept && *kept);
        const auto& a = (*heard)->channels.at(0);
        const auto& b = (*kept)->channels.at(0);
        ASSERT_GE(b.size(), a.size());
        // The preview's samples, to the 16-bit step of the stored WAV.
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), [](float p, float q) { return std::abs(p - q) < 1e-4f; }))
            << "the preview's samples";
        EXPECT_TRUE(std::all_of(b.begin() + static_cast<std::ptrdiff_t>(a.size()), b.end(), [](float v) {
            return v == 0;
        })) << "then silence";
        const double duration = state->doc.project.duration;
        auto once = kavro_core::music::clip_of(kavro_core::music::write_music_clip(clip), duration);
        ASSERT_TRUE(once.has_value()) << "kept when the project opens";
        const auto twice = kavro_core::music::clip_of(kavro_core::music::write_music_clip(*once), duration);
        ASSERT_TRUE(twice.has_value()) << "and when it opens again";
        EXPECT_EQ(twice->end, once->end);
    }
};

TEST_F(StarterSounds, EverySoundEffectIsAddedByEveryWayIn) {
    ASSERT_NO_FATAL_FAILURE(open_fresh());
    const auto rows = sounds();
    ASSERT_EQ(rows.size(), 14U) << "the starter library's sound effects";
    ASSERT_EQ(rows.front().name, "Click") << "the shelf's first row";

    // The first row's "+", at the playhead.
    one_step("Add a sound effect", [&] {
        press("Add Click at the playhead", Role::Button);
        frames(2);
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    });
    ASSERT_NO_FATAL_FAILURE(check_added(rows.front()));
    EXPECT_EQ(state->doc.music.back().end - state->doc.music.back().start, 0.5) << "the click and its silence";

    // Swipe (0.4 s), dragged by its name onto the timeline at 2 s.
    const auto* swipe = node("Swipe", Role::Label);
    ASSERT_NE(swipe, nullptr);
    ASSERT_TRUE(state->timeline_view.last.has_value());
    const auto& view = *state->timeline_view.last;
    const auto x = static_cast<float>(view.origin.first + 16 + 2.0 * state->zoom);
    const auto y = static_cast<float>(view.origin.second + view.layout.main.top + view.layout.main.height / 2);
    one_step("Add a sound effect", [&] {
        drag_between(swipe->bounds.center_x(), swipe->bounds.center_y(), x, y);
        ASSERT_TRUE(frames_until([&] { return !state->audio_ui.adding; }));
        frame();
    });
    ASSERT_EQ(state->doc.music.size(), 2U) << toasts();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.name == "Swipe"; });
    ASSERT_NE(row, rows.end());
    ASSERT_NO_FATAL_FAILURE(check_added(*row));
    EXPECT_NEAR(state->doc.music.back().start, 2.0, 0.1);

    // Each of them over the outside tool, by the name list_library gives, taken back after its check.
    ASSERT_TRUE(state->undo());
    ASSERT_TRUE(state->undo());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Reply r = mcp_call("add_music", fmt::format(R"({{"kind":"sound","name":"{}","at":0}})", row.name));
        ASSERT_FALSE(r.error) << reply_text(r);
        EXPECT_TRUE(reply_text(r).starts_with(fmt::format("Added \u201c{}\u201d as sound ", row.name)))
            << reply_text(r);
        ASSERT_EQ(state->doc.music.size(), 1U);
        ASSERT_NO_FATAL_FAILURE(check_added(row));
        ASSERT_TRUE(state->undo());
    }
}

}  // namespace
