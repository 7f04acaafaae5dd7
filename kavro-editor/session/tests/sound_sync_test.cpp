// Lining a clip up with the voiceover by its sound, on a session with no window: the clip and the voice are
// generated click and tone patterns written as files, the voice holding the clip's sound at a known offset.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_media/encode.h"
#include "kavro_os/folders.h"

namespace sound_sync_test {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;
namespace sp = kavro_editor::editor::sound_panels;
using kavro_editor::editor::Session;
using kavro_editor::editor::details::Cut;
using kavro_editor::editor::details::Layer;
using namespace std::chrono_literals;

constexpr int RATE = 48000;
constexpr double FRAME_S = 1.0 / 30;  // one video frame
// Where the clip's own sound starts inside the voice file: voice time t holds clip time t + VOICE_FROM_S.
constexpr double VOICE_FROM_S = 1.5;

// Bursts of a 440 Hz tone at irregular times and lengths (fixed by `seed`) over a faint noise floor, `from_s`
// seconds into the pattern onwards.
std::vector<float> pattern(std::uint32_t seed, double from_s, double seconds) {
    const auto n = static_cast<std::size_t>(seconds * RATE);
    std::vector<float> x(n);
    std::uint32_t noise = seed * 31u + 1u, bursts = seed;
    const auto next = [](std::uint32_t& r) {
        r = r * 1664525u + 1013904223u;
        return static_cast<double>(r >> 8) / static_cast<double>(1u << 24);
    };
    for (auto& v : x) v = static_cast<float>((next(noise) - 0.5) * 0.002);
    double t = 0;
    while (t < from_s + seconds) {
        t += 0.05 + next(bursts) * 0.3;
        const double length = 0.01 + next(bursts) * 0.12;
        for (double u = std::max(t, from_s); u < t + length && u < from_s + seconds; u += 1.0 / RATE) {
            const auto i = static_cast<std::size_t>((u - from_s) * RATE);
            if (i < n) x[i] += static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * u));
        }
        t += length;
    }
    return x;
}

// An own project 20 s long: cut 0 shows the clip file over [0, 3] at `cut_offset`; layer "l" shows it over
// [layer_start, layer_start + 3] from 2 s into it. Both play their own sound.
struct SyncSession {
    fs::path folder = kavro_os::folders::fresh_temp_dir("kavro-sound-sync");
    std::unique_ptr<Session> s;
    sp::SoundWork work;

    SyncSession(double cut_offset, double layer_start, std::uint32_t voice_seed = 7) {
        fs::create_directories(folder / "media");
        EXPECT_TRUE(kavro_media::encode::write_sound(folder / "media" / "clip.wav", "wav", {pattern(7, 0, 25)}, RATE));
        EXPECT_TRUE(kavro_media::encode::write_sound(folder / "voiceover.wav", "wav",
                                                     {pattern(voice_seed, VOICE_FROM_S, 20)}, RATE));
        const kavro_core::model::Visual visual{"v0", "video", json::Object{{"localPath", "media/clip.wav"}}};
        const json::Object sound{{"sound", json::Object{{"volumeDb", 0}}}};
        kavro_core::model::Project project;
        project.kind = kavro_core::model::Kind::Own;
        kavro_core::model::Item cut;
        cut.start = 0;
        cut.end = 3;
        auto& shot = cut.edit_shot();
        shot.visual = visual;
        shot.video_offset = cut_offset;
        cut.extra = sound;
        project.items.push_back(std::move(cut));
        project.duration = 20;
        s = std::make_unique<Session>("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), folder));
        s->doc.overlays.push_back(
            kavro_core::overlays::Overlay{"l", 0, layer_start, layer_start + 3, visual, 2, json::Kept(sound)});
        const auto now = kavro_editor::editor::Instant{} + 1000s;
        s->clock = [now] { return now; };
    }
    ~SyncSession() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    SyncSession(const SyncSession&) = delete;
    SyncSession& operator=(const SyncSession&) = delete;

    [[nodiscard]] std::size_t steps() const { return s->editing.history.undo_steps().size(); }
    [[nodiscard]] std::string said() const { return s->messages.empty() ? "" : s->messages.back(); }
};

}  // namespace

TEST(SyncWithVoice, FindsAKnownOffsetWithinAFrameAsOneStep) {
    struct Case {
        const char* name;
        sp::Target target;
        double cut_offset, layer_start;
        double expected;  // the cut's new offset or the layer's new start
        const char* said;
    };
    // Cut 0 plays voice time 0..3, which is clip time 1.5..4.5: its offset goes to 1.5. The layer plays clip time
    // 2..5, which the voice holds from 0.5 s: its start goes to 0.5.
    const Case cases[] = {
        {"a cut's source moves under it", Cut{0}, 0, 4, 1.5, "Moved 1.50 s to match the voice"},
        {"a cut late in its source", Cut{0}, 3.2, 4, 1.5, "Moved 1.70 s to match the voice"},
        {"a layer moves along the timeline", Layer{"l"}, 0, 4, 0.5, "Moved 3.50 s to match the voice"},
        {"a layer 42 ms off", Layer{"l"}, 0, 0.458, 0.5, "Moved 0.04 s to match the voice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncSession t(c.cut_offset, c.layer_start);
        ASSERT_TRUE(t.work.sync_with_voice(*t.s, c.target)) << t.said();
        EXPECT_TRUE(t.work.syncing());
        EXPECT_TRUE(t.work.finish_sync(*t.s));
        EXPECT_FALSE(t.work.syncing());
        EXPECT_EQ(t.steps(), 1u);
        EXPECT_EQ(t.s->editing.history.undo_steps().back().label, "Synced the clip with the voice");
        EXPECT_EQ(t.said(), c.said);
        if (std::holds_alternative<Cut>(c.target)) {
            EXPECT_NEAR(t.s->doc.project.items[0].shot().video_offset, c.expected, FRAME_S);
            EXPECT_EQ(t.s->doc.project.items[0].start, 0);
        } else {
            const auto& layer = t.s->doc.overlays[0];
            EXPECT_NEAR(layer.start, c.expected, FRAME_S);
            EXPECT_NEAR(layer.end - layer.start, 3, 1e-9);
        }
    }
}

TEST(SyncWithVoice, RefusesWithOneSentenceAndLeavesTheProjectAlone) {
    struct Case {
        const char* name;
        sp::Target target;
        double cut_offset;
        std::uint32_t voice_seed;
        bool voice_file, own_sound;
        bool started;
        const char* said;
    };
    const Case cases[] = {
        {"already in sync", Cut{0}, 1.503, 7, true, true, true, "Already in sync with the voice"},
        {"no common sound", Cut{0}, 0, 99, true, true, true, "Its sound doesn\u2019t match the voice here"},
        {"no voiceover", Cut{0}, 0, 7, false, true, false, "There is no voice to match it with"},
        {"the clip's sound is off", Cut{0}, 0, 7, true, false, false, "This clip has no sound of its own to match"},
        {"no such clip", Layer{"gone"}, 0, 7, true, true, false, "This clip has no sound of its own to match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncSession t(c.cut_offset, 4, c.voice_seed);
        if (!c.voice_file) fs::remove(t.folder / "voiceover.wav");
        if (!c.own_sound) t.s->doc.project.items.edit(0).extra = json::Kept(json::Object{});
        const auto items = t.s->doc.project.items;
        const auto overlays = t.s->doc.overlays;
        EXPECT_EQ(t.work.sync_with_voice(*t.s, c.target), c.started);
        EXPECT_FALSE(t.work.finish_sync(*t.s));
        EXPECT_EQ(t.said(), c.said);
        EXPECT_EQ(t.steps(), 0u);
        EXPECT_TRUE(t.s->doc.project.items == items);
        EXPECT_TRUE(t.s->doc.overlays == overlays);
    }
}

TEST(SyncWithVoice, AClipMovedWhileItsSoundIsMatchedIsLeftAlone) {
    SyncSession t(0, 4);
    ASSERT_TRUE(t.work.sync_with_voice(*t.s, Cut{0}));
    t.s->doc.project.items.edit(0).edit_shot().video_offset = 0.25;
    EXPECT_FALSE(t.work.finish_sync(*t.s));
    EXPECT_EQ(t.said(), "The clip changed while its sound was being matched.");
    EXPECT_EQ(t.s->doc.project.items[0].shot().video_offset, 0.25);
    EXPECT_EQ(t.steps(), 0u);
}

}  // namespace sound_sync_test
