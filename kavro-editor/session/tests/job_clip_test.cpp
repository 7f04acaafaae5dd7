// The jobs that read a clip for a while before they make their step (separating its sound, auto adjust, colour
// match, removing flickers, a freeze) land on the clip they were started for wherever it now is, after an earlier
// cut was deleted or the clip was swapped, and land nothing, saying why, when the clip itself went. Before, each
// landed on whatever cut held the clip's old place.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/light_work.h"
#include "kavro_editor/editor/look_work.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"

namespace job_clip_test {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;
using kavro_editor::editor::Pick;
using kavro_editor::editor::Session;
using kavro_editor::editor::details::Cut;
using namespace std::chrono_literals;

// Three 4 s clips of a test picture with their own sound: bright, dim and greyish, and mid with a warm cast.
const char* const NAMES[] = {"bright", "dim", "mid"};
const char* const LOOKS[] = {"eq=brightness=0.25", "eq=brightness=-0.3:saturation=0.4", "colorbalance=rm=0.4:bm=-0.3"};

// What is done to the project while the job reads, and where the job's result must then land: the file whose cut
// gets it (none: nowhere), and what is said.
struct Meddle {
    const char* what;
    std::function<void(Session&)> edit;
    const char* lands_on;  // the clip's file name, or nullptr
};

void pick_cut(Session& s, std::size_t i) {
    s.editing.pick = Pick{};
    s.editing.pick.cut = i;
    s.editing.pick.cut_set = {i};
}

// Each meddling with cut 1 (dim) asked for, while its job reads.
std::vector<Meddle> meddles() {
    return {
        {"nothing", [](Session&) {}, "dim"},
        {"an earlier cut deleted",
         [](Session& s) {
             pick_cut(s, 0);
             ASSERT_TRUE(s.delete_selection());
         },
         "dim"},
        {"a later cut deleted",
         [](Session& s) {
             pick_cut(s, 2);
             ASSERT_TRUE(s.delete_selection());
         },
         "dim"},
        {"the clip swapped left",
         [](Session& s) {
             pick_cut(s, 1);
             ASSERT_TRUE(s.swap_picked(-1));
         },
         "dim"},
        {"the clip itself deleted",
         [](Session& s) {
             pick_cut(s, 1);
             ASSERT_TRUE(s.delete_selection());
         },
         nullptr},
        {"the clip trimmed", [](Session& s) { ASSERT_TRUE(s.trim_cut_edge(1, 4.5)); }, nullptr},
    };
}

class JobLanding : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = kavro_os::folders::fresh_temp_dir("kavro-job-clip");
        fs::create_directories(folder / "media");
        for (int i = 0; i < 3; ++i) {
            const auto made = kavro_os::process::run_output(
                kavro_test::ffmpeg::reproducible(
                    {"ffmpeg",    "-hide_banner",
                     "-loglevel", "error",
                     "-nostdin",  "-y",
                     "-f",        "lavfi",
                     "-i",        fmt::format("testsrc2=s=64x36:r=30:d=4,{}", LOOKS[i]),
                     "-f",        "lavfi",
                     "-i",        fmt::format("sine=frequency={}:duration=4", 440 * (i + 1)),
                     "-c:v",      "libx264",
                     "-g",        "30",
                     "-pix_fmt",  "yuv420p",
                     "-c:a",      "aac",
                     "-shortest", (folder / "media" / fmt::format("{}.mp4", NAMES[i])).string()}),
                1 << 16);
            ASSERT_TRUE(made && made->exit_code == 0);
        }
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // An own project of three cuts, 2 s of bright, 3 s of dim and 2 s of mid, each playing its own sound.
    void open() {
        std::string items;
        const double starts[] = {0, 2, 5, 7};
        for (int i = 0; i < 3; ++i) {
            items += fmt::format(
                R"({}{{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"v-{}","kind":"video",)"
                R"("localPath":"media/{}.mp4","width":64,"height":36,"durationSeconds":4}},"videoOffset":0,)"
                R"("motion":null,"keyword":"","sound":{{"volumeDb":0}}}})",
                i == 0 ? "" : ",", i, starts[i], starts[i + 1], NAMES[i], NAMES[i]);
        }
        auto project = kavro_core::model::read_project(*json::parse(fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Jobs","createdAt":"2026-01-01T10:00:00.000Z",)"
            R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
            R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
            R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"duration":7}})",
            items)));
        ASSERT_TRUE(project.has_value());
        s = std::make_unique<Session>("p1", kavro_core::editor_doc::EditorDoc::make(std::move(*project), folder));
        const auto now = kavro_editor::editor::Instant{} + 1000s;
        s->clock = [now] { return now; };
        for (const auto& item : s->doc.project.items) before.push_back(item.extra.get());
        s->messages.clear();
    }
    // The cut showing the file `name`; none when there is none.
    [[nodiscard]] std::optional<std::size_t> cut_of(std::string_view name) const {
        const auto& items = s->doc.project.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].shot().visual && items[i].shot().visual->id == fmt::format("v-{}", name)) return i;
        }
        return std::nullopt;
    }
    // The names of the clips whose kept values differ from those they were opened with.
    [[nodiscard]] std::vector<std::string> changed() const {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i) {
            const auto at = cut_of(NAMES[i]);
            if (at && s->doc.project.items[*at].extra.get() != before[static_cast<std::size_t>(i)]) {
                out.emplace_back(NAMES[i]);
            }
        }
        return out;
    }
    [[nodiscard]] std::vector<std::string> lands(const Meddle& m) const {
        return m.lands_on ? std::vector<std::string>{m.lands_on} : std::vector<std::string>{};
    }
    [[nodiscard]] std::string said() const { return s->messages.empty() ? "" : s->messages.back(); }

    fs::path folder;
    std::unique_ptr<Session> s;
    std::vector<json::Object> before;  // each clip's kept values when opened, in the order of `NAMES`
};

}  // namespace

// Separate audio of the dim clip: its sound becomes a music clip over the dim clip's place now, and the dim clip's
// own sound is switched off; no other clip loses its sound.
TEST_F(JobLanding, SeparateAudioLandsOnTheClipItWasAskedFor) {
    for (const Meddle& m : meddles()) {
        SCOPED_TRACE(m.what);
        ASSERT_NO_FATAL_FAILURE(open());
        const auto sounds = [&] {
            std::size_t n = 0;
            for (const auto& e : fs::directory_iterator(folder / "media")) n += e.path().extension() == ".wav";
            return n;
        };
        const std::size_t kept = sounds();
        kavro_editor::editor::sound_panels::SoundWork work;
        ASSERT_TRUE(work.separate(*s, Cut{1})) << said();
        m.edit(*s);
        const std::size_t steps = s->editing.history.undo_steps().size();
        work.finish_separate();
        EXPECT_EQ(work.poll(*s), m.lands_on != nullptr);
        EXPECT_EQ(changed(), lands(m)) << "only the dim clip's sound is switched off";
        if (m.lands_on) {
            ASSERT_EQ(s->doc.music.size(), 1U);
            const auto& item = s->doc.project.items[*cut_of("dim")];
            EXPECT_DOUBLE_EQ(s->doc.music[0].start, item.start) << "the sound lies under its clip";
            EXPECT_DOUBLE_EQ(s->doc.music[0].end, item.end);
            EXPECT_EQ(s->editing.history.undo_steps().size(), steps + 1);
        } else {
            EXPECT_TRUE(s->doc.music.empty());
            EXPECT_EQ(s->editing.history.undo_steps().size(), steps);
            EXPECT_EQ(said(), std::string_view(m.what) == "the clip trimmed"
                                  ? "The clip changed while its sound was being separated."
                                  : "The clip was removed while its sound was being separated; nothing was changed.");
            EXPECT_EQ(sounds(), kept) << "the separated sound that did not land is not kept";
        }
    }
}

// Auto adjust of the dim clip puts its values on the dim clip wherever it now is.
TEST_F(JobLanding, AutoAdjustLandsOnTheClipItWasAskedFor) {
    for (const Meddle& m : meddles()) {
        SCOPED_TRACE(m.what);
        ASSERT_NO_FATAL_FAILURE(open());
        kavro_editor::editor::look_work::LookWork work;
        ASSERT_TRUE(work.auto_adjust(*s, {Cut{1}}, "Auto adjust")) << said();
        m.edit(*s);
        work.finish();
        EXPECT_TRUE(work.poll(*s));
        EXPECT_EQ(changed(), lands(m)) << said();
        if (!m.lands_on) {
            EXPECT_EQ(said(), std::string_view(m.what) == "the clip trimmed"
                                  ? "The clip changed while its colours were being read."
                                  : "The clip was removed while its colours were being read; nothing was changed.");
        }
    }
}

// Colour match of the mid clip to the dim one: the correction lands on the mid clip, labelled with the number the
// dim cut has now; with the dim cut gone there is nothing to match it to.
TEST_F(JobLanding, ColourMatchLandsOnItsClipAndNamesItsReferenceAsItNowStands) {
    struct Case {
        const char* what;
        std::function<void(Session&)> edit;
        const char* label;  // none: nothing lands
        const char* said;
    };
    const Case cases[] = {
        {"nothing", [](Session&) {}, "Colour match to cut 2", ""},
        {"an earlier cut deleted",
         [](Session& s) {
             pick_cut(s, 0);
             ASSERT_TRUE(s.delete_selection());
         },
         "Colour match to cut 1", ""},
        {"the clip swapped with its reference",
         [](Session& s) {
             pick_cut(s, 2);
             ASSERT_TRUE(s.swap_picked(-1));
         },
         "Colour match to cut 3", ""},
        {"the clip deleted",
         [](Session& s) {
             pick_cut(s, 2);
             ASSERT_TRUE(s.delete_selection());
         },
         nullptr, "The clip was removed while its colours were being read; nothing was changed."},
        {"its reference deleted",
         [](Session& s) {
             pick_cut(s, 1);
             ASSERT_TRUE(s.delete_selection());
         },
         nullptr, "The cut it was matched to was removed while its colours were being read; nothing was changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(open());
        kavro_editor::editor::look_work::LookWork work;
        ASSERT_TRUE(work.colour_match(*s, Cut{2}, 1)) << said();
        c.edit(*s);
        const std::size_t steps = s->editing.history.undo_steps().size();
        work.finish();
        EXPECT_TRUE(work.poll(*s));
        if (c.label) {
            EXPECT_EQ(changed(), std::vector<std::string>{"mid"}) << said();
            ASSERT_EQ(s->editing.history.undo_steps().size(), steps + 1);
            EXPECT_EQ(s->editing.history.undo_steps().back().label, c.label);
        } else {
            EXPECT_TRUE(changed().empty());
            EXPECT_EQ(s->editing.history.undo_steps().size(), steps);
            EXPECT_EQ(said(), c.said);
        }
    }
}

// Remove flickers on the dim clip writes its levels into the dim clip wherever it now is.
TEST_F(JobLanding, RemoveFlickersLandsOnTheClipItWasAskedFor) {
    for (const Meddle& m : meddles()) {
        SCOPED_TRACE(m.what);
        ASSERT_NO_FATAL_FAILURE(open());
        kavro_editor::editor::light_work::LightWork work;
        ASSERT_TRUE(work.start(*s, Cut{1})) << said();
        m.edit(*s);
        EXPECT_EQ(work.target(*s).has_value(), m.lands_on != nullptr) << "the panel finds the clip being read";
        work.finish();
        EXPECT_TRUE(work.poll(*s));
        EXPECT_EQ(changed(), lands(m));
        if (m.lands_on) {
            EXPECT_TRUE(s->doc.project.items[*cut_of("dim")].extra.contains("deflicker"));
        }
    }
}

// A freeze of the dim clip puts the still into the dim clip at the moment it was read, wherever the clip now is; a
// freeze whose clip went leaves no still in the project's media folder.
TEST_F(JobLanding, AFreezeLandsOnItsClipOrLeavesNoStill) {
    for (const Meddle& m : meddles()) {
        SCOPED_TRACE(m.what);
        ASSERT_NO_FATAL_FAILURE(open());
        for (const auto& e : fs::directory_iterator(folder / "media")) {
            if (e.path().extension() == ".png") fs::remove(e.path());  // the still of the case before
        }
        s->seek(3);  // one second into the dim clip
        ASSERT_TRUE(s->freezing.start(*s)) << said();
        m.edit(*s);
        const auto dim = cut_of("dim");
        const double dim_start = dim ? s->doc.project.items[*dim].start : 0;
        s->freezing.finish();
        EXPECT_TRUE(s->land_step());
        const auto& items = s->doc.project.items;
        std::size_t stills = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].shot().visual && items[i].shot().visual->kind == "image") {
                ++stills;
                EXPECT_NEAR(items[i].start, dim_start + 1, 0.034) << "the still is where the frame was read";
                ASSERT_GT(i, 0U);
                EXPECT_EQ(items[i - 1].shot().visual->id, "v-dim") << "the dim clip is frozen";
            }
        }
        std::size_t pictures = 0;
        for (const auto& e : fs::directory_iterator(folder / "media")) pictures += e.path().extension() == ".png";
        EXPECT_EQ(stills, m.lands_on ? 1U : 0U);
        EXPECT_EQ(pictures, stills) << "a still that does not land is not kept";
    }
}

// Freezing the same frame again keeps one picture, and freezes dropped before they land keep none; one dropped
// while another of the same frame has landed keeps the file the landed one shows.
TEST_F(JobLanding, TheSameStillIsKeptOnceAndADroppedFreezeKeepsNone) {
    ASSERT_NO_FATAL_FAILURE(open());
    const auto pictures = [&] {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(folder / "media")) n += e.path().extension() == ".png";
        return n;
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        s->seek(3);
        ASSERT_TRUE(s->freezing.start(*s));
        if (i > 0) s->freezing.finish();  // dropped once its still is stored, or before
        ASSERT_TRUE(s->drop_step());
    }
    s->freezing.finish();
    (void)s->land_step();
    EXPECT_EQ(pictures(), 0U) << "three dropped freezes leave nothing";

    s->seek(0.5);
    ASSERT_TRUE(s->freezing.start(*s));
    s->freezing.finish();
    ASSERT_TRUE(s->land_step());
    ASSERT_TRUE(s->undo());
    s->seek(0.5);
    ASSERT_TRUE(s->freezing.start(*s));
    s->freezing.finish();
    ASSERT_TRUE(s->land_step());
    EXPECT_EQ(pictures(), 1U) << "the same frame frozen twice is one file";
    s->seek(3.5);  // the rest of the bright cut starts with the frame frozen
    ASSERT_TRUE(s->freezing.start(*s));
    ASSERT_TRUE(s->drop_step());
    s->freezing.finish();
    (void)s->land_step();
    EXPECT_EQ(pictures(), 1U) << "a dropped freeze of that frame leaves the file the track shows";
}

}  // namespace job_clip_test

namespace job_clip_test {

// A separated sound is the clip's own sound on a track of its own: whatever moves the clip moves it too, whether
// music follows the cuts or not. Before, deleting the cut before left it where it was, out of step with its picture.
TEST_F(JobLanding, ASeparatedSoundStaysUnderItsClip) {
    for (const bool music_follows : {false, true}) {
        SCOPED_TRACE(music_follows);
        ASSERT_NO_FATAL_FAILURE(open());
        s->editing.link_kinds.music = music_follows;
        kavro_editor::editor::sound_panels::SoundWork work;
        ASSERT_TRUE(work.separate(*s, Cut{1})) << said();
        work.finish_separate();
        ASSERT_TRUE(work.poll(*s));
        pick_cut(*s, 0);
        ASSERT_TRUE(s->delete_selection());
        ASSERT_EQ(s->doc.music.size(), 1U);
        EXPECT_DOUBLE_EQ(s->doc.music[0].start, s->doc.project.items[*cut_of("dim")].start);
        EXPECT_DOUBLE_EQ(s->doc.music[0].end, s->doc.project.items[*cut_of("dim")].end);
    }
}

// A separation whose project closes before its sound is placed leaves no file in the media folder.
TEST_F(JobLanding, ASeparationNeverPlacedLeavesNoFile) {
    ASSERT_NO_FATAL_FAILURE(open());
    {
        kavro_editor::editor::sound_panels::SoundWork work;
        ASSERT_TRUE(work.separate(*s, Cut{1})) << said();
    }
    for (const auto& e : fs::directory_iterator(folder / "media")) {
        EXPECT_NE(e.path().extension(), ".wav") << e.path();
    }
}

}  // namespace job_clip_test
