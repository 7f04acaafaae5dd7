// The clip tools in the editor window: reverse, scene split and beats run on a worker behind a progress card with
// Cancel, and end in one undo step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "editor_fixture.h"
#include "kavro_core/edits/multicam.h"
#include "kavro_core/edits/reverse.h"
#include "kavro_core/media_files.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/copies.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/menu_target.h"
#include "kavro_editor/editor/upscale_job.h"
#include "kavro_media/decode.h"
#include "kavro_net/library_client.h"
#include "kavro_net/models.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/headless.h"
#include "kavro_test/paths.h"
#include "support/drive.h"
#include "support/editor_gui.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;
using Target = editor::menus::MenuTarget;

namespace {

std::string tools_project(std::string_view file, double length, std::string_view music = "") {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Tools","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":25}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
        R"({{"index":0,"start":0,"end":{},"phraseIndex":0,"visual":{{"id":"c","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/{}","localPath":"media/{}","width":64,"height":48,"durationSeconds":{}}},)"
        R"("videoOffset":0,"motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}}],)"
        R"("music":[{}],"duration":{}}})",
        length, file, file, length, music, length);
}

// The frame number a counting frame shows (grey 16 + 3n, read back through full-range RGB).
int counted_frame(const kavro_media::decode::Frame& f) {
    return static_cast<int>(std::lround((f.rgba[0] * 219.0 / 255.0) / 3.0));
}

class ClipTools : public support::EditorGui {
  protected:
    ClipTools() : EditorGui("kavro-clip-tools", 900) {}
    fs::path folder = data / "projects" / "p1";

    void open(std::string_view file, double length, std::string_view music = "") {
        editor_fixture::write_project(data / "projects", "p1", tools_project(file, length, music));
        start_app(data / "data");
        open_p1();
        if (upscaler) state->upscale.model = upscaler;
        frames(2);
    }
    // The upscaling network's place in the data folder, with a stand-in of its shapes that repeats every pixel
    // 4 × 4, and the descriptor (its own size and digest) the editor takes it by.
    void keep_stand_in_upscaler() {
        const fs::path to = data / "data" / "models" / "esrgan" / "real_esrgan_general_x4v3.onnx";
        fs::create_directories(to.parent_path());
        fs::copy_file(fs::path(kavro_test::paths::SPEECH_MODELS) / "upscale_nearest.onnx", to,
                      fs::copy_options::overwrite_existing);
        const std::string bytes = kavro_os::read_all(to).value_or("");
        upscaler = kavro_net::models::ESRGAN;
        upscaler->sha256 = kavro_net::library::sha256_hex(bytes);
        upscaler->size = bytes.size();
        if (state != nullptr) state->upscale.model = upscaler;
    }
    std::optional<kavro_net::models::SpeechModel> upscaler;
    // A node whose label starts with `prefix`.
    const ui::a11y::Node* starting(std::string_view prefix) {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label.starts_with(prefix)) return &n;
        }
        return nullptr;
    }
    // Runs menu row `id` on `target`.
    void run(std::string_view id, const Target& target) {
        const auto done = state->command_table.run(*state, id, {0, {}, &target});
        ASSERT_TRUE(done) << id << ": " << done.error();
    }
    // Frames until no clip job is at work.
    void until_done() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto busy = [&] { return state->reverse_job || state->tool_job || state->upscale.job; };
        while (busy() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            frame();
        }
        ASSERT_FALSE(busy()) << "the job never ended";
    }
    std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    std::string last_label() const { return state->editing.history.undo_steps().back().label; }
    bool said(std::string_view text) const {
        return std::find(state->messages.begin(), state->messages.end(), text) != state->messages.end();
    }
    std::vector<fs::path> media_files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder / "media")) out.push_back(e.path().filename());
        return out;
    }
    // 20 s of clicks every 0.5 s (120 beats a minute) as the project's own music file.
    void make_clicks() {
        fs::create_directories(folder / "media");
        support::ffmpeg(
            folder / "media", "music-0123456789ab.wav",
            {"-f", "lavfi", "-i", "aevalsrc=if(lt(mod(t\\,0.5)\\,0.03)\\,0.8*sin(2*PI*1500*t)\\,0):s=44100:d=20"});
    }
    // The music clip of those clicks at 0 … `end` s.
    static std::string clicks_clip(double end) {
        return fmt::format(
            R"({{"id":"m1","lane":0,"start":0,"end":{},"offset":0,"track":{{"source":"file",)"
            R"("url":"media/music-0123456789ab.wav","title":"Clicks","author":"","page":null,"license":null,)"
            R"("duration":20}},"volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false}})",
            end);
    }
    void make_counting(double seconds) {
        fs::create_directories(folder / "media");
        support::ffmpeg(folder / "media", "count.mp4",
                        {"-f", "lavfi", "-i", fmt::format("color=black:s=64x48:r=25:d={}", seconds), "-vf",
                         "geq=lum='16+3*mod(N\\,60)':cb=128:cr=128", "-c:v", "libx264", "-qp", "0", "-preset",
                         "ultrafast", "-g", "15", "-pix_fmt", "yuv420p"});
    }
};

const Target FIRST_CUT{Target::Kind::Cut, 0, {}};
const editor::details::Target CUT_0 = editor::details::Cut{0};

}  // namespace

TEST_F(ClipTools, AIUpscaleSwapsInALargerCopyAsOneStepAndOffPutsTheSourceBack) {
    make_counting(1);
    keep_stand_in_upscaler();
    open("count.mp4", 1);
    const std::size_t was = steps();
    ASSERT_TRUE(editor::upscale::upscale_clip(*state, state->upscale, state->data_folder, CUT_0, 50));
    frame();
    EXPECT_NE(starting("AI upscaling"), nullptr) << "the card shows while it works";
    EXPECT_FALSE(editor::upscale::upscale_clip(*state, state->upscale, state->data_folder, CUT_0, 50));
    EXPECT_TRUE(said("A clip is being upscaled — wait or stop it"));
    until_done();
    frame();
    EXPECT_NE(starting("AI upscale done"), nullptr) << "said in a toast";
    ASSERT_EQ(steps(), was + 1);
    EXPECT_EQ(last_label(), "AI upscale (50%)");
    const auto visual = *state->doc.project.items[0].shot().visual;
    EXPECT_EQ(kavro_core::model::stored_size(visual), std::make_pair(std::optional(256.0), std::optional(192.0)))
        << "64 × 48 grows four times, its short side short of 1080";
    EXPECT_EQ(kavro_core::edits::upscale::upscale_strength(visual), 50);
    const auto copy = kavro_core::media_files::local_file(folder, visual);
    ASSERT_TRUE(copy);
    auto reader =
        kavro_media::decode::VideoReader::open(*copy, 4096, 4096, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->out_width(), 256u);
    EXPECT_NEAR(counted_frame(*reader->frame_at(0.4)), 10, 1) << "same timing as the source";

    // Upscaling the copy again starts from the low-resolution source; off goes back to it as a step of its own.
    ASSERT_TRUE(editor::upscale::upscale_clip(*state, state->upscale, state->data_folder, CUT_0, 75));
    EXPECT_EQ(state->upscale.job->visual.id, "c");
    until_done();
    EXPECT_EQ(last_label(), "AI upscale (75%)");
    EXPECT_EQ(kavro_core::edits::upscale::upscale_original(*state->doc.project.items[0].shot().visual)->id, "c");
    ASSERT_TRUE(editor::upscale::remove_upscale(*state, CUT_0));
    EXPECT_EQ(last_label(), "AI upscale off");
    EXPECT_EQ(state->doc.project.items[0].shot().visual->id, "c");
    EXPECT_EQ(media_files().size(), 3u) << "copies stay in the media folder";
    EXPECT_FALSE(editor::upscale::remove_upscale(*state, CUT_0)) << "not an upscaled copy";
}

TEST_F(ClipTools, AIUpscaleRefusalsSayWhyAndStoppingLeavesNoFile) {
    make_counting(40);
    open("count.mp4", 40);
    // Without the network, which the hub (a stand-in here) doesn't have: the worker asked it once and says so.
    {
        kavro_net::testing::TestServer hub(kavro_net::testing::Scheme::Https);
        const std::string path =
            "/qualcomm/Real-ESRGAN-General-x4v3/resolve/fe119b62b7cb27c3fa5fd3d992122f8e5a3a52c4/"
            "Real-ESRGAN-General-x4v3.onnx";
        hub.route("GET", path,
                  [](const kavro_net::testing::Asked&) { return kavro_net::testing::Answer{.status = 404}; });
        ::setenv("KAVRO_CA_FILE", hub.ca_file().c_str(), 1);
        ::setenv("KAVRO_MODEL_BASE", hub.url_as("localhost", "").c_str(), 1);
        ASSERT_TRUE(editor::upscale::upscale_clip(*state, state->upscale, state->data_folder, CUT_0, 50));
        ::unsetenv("KAVRO_MODEL_BASE");
        ::unsetenv("KAVRO_CA_FILE");
        until_done();
        frame();
        EXPECT_NE(starting("Couldn't upscale the clip: its AI model couldn't be downloaded \u2014 check the internet "
                           "connection and try again"),
                  nullptr);
        EXPECT_EQ(hub.hits(path), 1U);
    }
    EXPECT_FALSE(editor::upscale::upscale_clip(*state, state->upscale, std::nullopt, CUT_0, 50)) << "no data folder";
    EXPECT_FALSE(state->upscale.job);

    // Stop on the card.
    keep_stand_in_upscaler();
    const std::size_t was = steps();
    ASSERT_TRUE(editor::upscale::upscale_clip(*state, state->upscale, state->data_folder, CUT_0, 50));
    frame();
    const auto* stop = node("Stop", Role::Button);
    ASSERT_NE(stop, nullptr);
    window.click(drive, stop->bounds.center_x(), stop->bounds.center_y());
    until_done();
    frame();
    EXPECT_NE(starting("AI upscale stopped — nothing changed"), nullptr);
    EXPECT_EQ(steps(), was);
    EXPECT_EQ(media_files(), std::vector<fs::path>{"count.mp4"}) << "only the source";
}

// A file of the upscaler's exact size at its name that is not its network never reaches the model runtime: it is set
// aside (kept under another name) and the network is asked of the hub, as a missing one is.
TEST_F(ClipTools, AIUpscaleSetsAsideAFileThatIsNotItsNetworkAndDownloadsIt) {
    make_counting(1);
    const auto& model = kavro_net::models::ESRGAN;
    const fs::path models = data / "data" / "models" / model.folder;
    fs::create_directories(models);
    std::ofstream(models / model.file, std::ios::binary) << "not a network";
    fs::resize_file(models / model.file, model.size);
    open("count.mp4", 1);
    kavro_net::testing::TestServer hub(kavro_net::testing::Scheme::Https);
    const std::string path =
        "/qualcomm/Real-ESRGAN-General-x4v3/resolve/fe119b62b7cb27c3fa5fd3d992122f8e5a3a52c4/"
        "Real-ESRGAN-General-x4v3.onnx";
    hub.route("GET", path, [](const kavro_net::testing::Asked&) { return kavro_net::testing::Answer{.status = 404}; });
    ::setenv("KAVRO_CA_FILE", hub.ca_file().c_str(), 1);
    ::setenv("KAVRO_MODEL_BASE", hub.url_as("localhost", "").c_str(), 1);
    const bool started = editor::upscale::upscale_clip(*state, state->upscale, state->data_folder, CUT_0, 50);
    ::unsetenv("KAVRO_MODEL_BASE");
    ::unsetenv("KAVRO_CA_FILE");
    ASSERT_TRUE(started);
    until_done();
    frame();
    EXPECT_NE(starting("Couldn't upscale the clip: its AI model couldn't be downloaded \u2014 check the internet "
                       "connection and try again"),
              nullptr);
    EXPECT_EQ(hub.hits(path), 1U);
    EXPECT_FALSE(fs::exists(models / model.file));
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(models)) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_TRUE(aside[0].filename().string().starts_with(model.file + ".not-the-model-")) << aside[0];
    EXPECT_EQ(fs::file_size(aside[0]), model.size);
}

// A clip whose key frames lie far apart gets a playback copy in the project's cache while the player shows it; the
// project itself is not changed.
TEST_F(ClipTools, APlayerClipThatSeeksSlowlyGetsAPlaybackCopyInTheBackground) {
    fs::create_directories(folder / "media");
    support::ffmpeg(folder / "media", "sparse.mp4",
                    {"-f", "lavfi", "-i", "testsrc=s=64x48:r=10:d=6", "-c:v", "libx264", "-preset", "ultrafast", "-g",
                     "1000", "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
    open("sparse.mp4", 6);
    const std::size_t was = steps();
    const fs::path copy = editor::copies::copy_path(folder, folder / "media" / "sparse.mp4");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(copy) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    ASSERT_TRUE(fs::exists(copy)) << "the copy was never made";
    EXPECT_EQ(steps(), was);
    EXPECT_FALSE(fs::exists(editor::copies::partial_path(copy)));
}

TEST_F(ClipTools, AIUpscaleRefusesAnHDClipBeforeAnyWork) {
    fs::create_directories(folder / "media");
    support::ffmpeg(folder / "media", "hd.mp4",
                    {"-f", "lavfi", "-i", "color=black:s=1280x720:r=5:d=1", "-c:v", "libx264", "-preset", "ultrafast"});
    keep_stand_in_upscaler();
    open("hd.mp4", 1);
    EXPECT_FALSE(editor::upscale::upscale_clip(*state, state->upscale, state->data_folder, CUT_0, 50));
    EXPECT_TRUE(said("This clip is already HD — AI upscale is for low-quality clips (under 720p)"));
    EXPECT_FALSE(state->upscale.job);
}

TEST_F(ClipTools, ReverseShowsTheCardThenSwapsInTheCopyAsOneStep) {
    make_counting(2);
    open("count.mp4", 2);
    const std::size_t was = steps();
    run("reverse", FIRST_CUT);
    ASSERT_TRUE(state->reverse_job);
    frame();
    EXPECT_NE(starting("Reversing"), nullptr) << "the card shows while it works";
    // A second start is refused while it runs.
    EXPECT_FALSE(state->command_table.run(*state, "reverse", {0, {}, &FIRST_CUT}));
    EXPECT_TRUE(said("A clip is being reversed — wait or cancel it"));
    until_done();
    frame();
    ASSERT_EQ(steps(), was + 1);
    EXPECT_EQ(last_label(), "Reversed the clip");
    const auto& visual = *state->doc.project.items[0].shot().visual;
    ASSERT_TRUE(kavro_core::edits::reverse::is_reversed(visual));
    const auto copy = kavro_core::media_files::local_file(folder, visual);
    ASSERT_TRUE(copy);
    auto reader = kavro_media::decode::VideoReader::open(*copy, 64, 64, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader);
    EXPECT_NEAR(counted_frame(*reader->frame_at(0)), 49, 1) << "the first frame is the last of the source";
    EXPECT_NEAR(counted_frame(*reader->frame_at(1.96)), 0, 1);
    for (const fs::path& f : media_files()) EXPECT_FALSE(f.string().ends_with(".part")) << f;
    // The filmstrip reads its frames from the reversed copy, and the copy stands for the clip it was made from.
    EXPECT_TRUE(frames_until([&] { return state->media.frame(app->gui(), visual.id, 1.0).has_value(); }))
        << "no filmstrip frame of the reversed copy";
    EXPECT_EQ(kavro_core::edits::made_from_ids(visual), std::vector<std::string>{"c"});

    // Undo puts the forward clip back; "Play forwards again" does so as a step of its own, at once.
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(state->doc.project.items[0].shot().visual->id, "c");
    ASSERT_TRUE(state->redo());
    run("reverse", FIRST_CUT);
    EXPECT_FALSE(state->reverse_job) << "no file work";
    EXPECT_EQ(last_label(), "Played the clip forwards");
    EXPECT_EQ(state->doc.project.items[0].shot().visual->id, "c");
}

TEST_F(ClipTools, CancelledReverseLeavesNoFileAndNoStep) {
    make_counting(40);
    open("count.mp4", 40);
    const std::size_t was = steps();
    run("reverse", FIRST_CUT);
    frame();
    const auto* stop = node("Cancel", Role::Button);
    ASSERT_NE(stop, nullptr);
    const auto asked = std::chrono::steady_clock::now();
    window.click(drive, stop->bounds.center_x(), stop->bounds.center_y());
    until_done();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    frame();
    EXPECT_NE(starting("Reverse cancelled — nothing changed"), nullptr) << "said in a toast";
    EXPECT_EQ(steps(), was);
    EXPECT_EQ(media_files(), std::vector<fs::path>{"count.mp4"});
}

// A reverse whose clip was deleted before its copy was made lands nothing and leaves no file: the copy was made for
// that step alone. Before, the copy stayed in the project's media folder.
TEST_F(ClipTools, AReverseWhoseClipWentLeavesNoFile) {
    make_counting(40);
    open("count.mp4", 40);
    run("reverse", FIRST_CUT);
    ASSERT_TRUE(state->reverse_job);
    state->editing.pick = {};
    state->editing.pick.cut = 0;
    state->editing.pick.cut_set = {0};
    ASSERT_TRUE(state->delete_selection());
    const std::uint64_t mark = state->said.count;
    ASSERT_NO_FATAL_FAILURE(until_done());
    EXPECT_EQ(state->said.since(mark),
              std::optional<std::string>("The clip changed while it was reversed — nothing was changed"));
    EXPECT_EQ(media_files(), std::vector<fs::path>{"count.mp4"});
}

TEST_F(ClipTools, ReverseWithoutTheFileSaysSo) {
    open("gone.mp4", 2);
    EXPECT_FALSE(state->command_table.run(*state, "reverse", {0, {}, &FIRST_CUT}));
    EXPECT_TRUE(said("Couldn't reverse the clip: its file isn't in the project"));
    EXPECT_FALSE(state->reverse_job);
}

TEST_F(ClipTools, SceneSplitCutsAGeneratedClipAtItsThreeScenes) {
    fs::create_directories(folder / "media");
    support::ffmpeg(folder / "media", "shots.mp4",
                    {"-f", "lavfi", "-i",
                     "color=c=red:s=64x36:r=25:d=1.6[a];color=c=blue:s=64x36:r=25:d=1.6[b];"
                     "color=c=green:s=64x36:r=25:d=1.6[c];color=c=yellow:s=64x36:r=25:d=1.6[d];"
                     "[a][b][c][d]concat=n=4[out0]",
                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    open("shots.mp4", 6.4);
    const std::size_t was = steps();
    run("splitScenes", FIRST_CUT);
    ASSERT_TRUE(state->tool_job);
    // Another tool waits for this one.
    EXPECT_FALSE(state->command_table.run(*state, "splitByScene", {0, {}, &FIRST_CUT}));
    EXPECT_TRUE(said("Wait for the tool at work, or cancel it"));
    until_done();
    ASSERT_EQ(steps(), was + 1);
    EXPECT_EQ(last_label(), "Split at 3 scene changes");
    const auto& cuts = state->doc.project.items;
    ASSERT_EQ(cuts.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(cuts[k].start, 1.6 * double(k), 0.041) << k;
        EXPECT_NEAR(cuts[k].shot().video_offset, 1.6 * double(k), 0.041) << k;
    }
}

// A scene split asked for the second cut splits that cut where its scenes change, wherever it is once they are
// found: after the cut before it was deleted it is the first. When the cut itself was deleted, nothing is split and
// the reason is said. Before, the changes were applied to whatever cut held its old place, or silently dropped.
TEST_F(ClipTools, SceneSplitLandsOnItsCutWhereverItIsOrSaysWhyNot) {
    fs::create_directories(folder / "media");
    support::ffmpeg(folder / "media", "shots.mp4",
                    {"-f", "lavfi", "-i",
                     "color=c=red:s=64x36:r=25:d=1.6[a];color=c=blue:s=64x36:r=25:d=1.6[b];"
                     "color=c=green:s=64x36:r=25:d=1.6[c];color=c=yellow:s=64x36:r=25:d=1.6[d];"
                     "[a][b][c][d]concat=n=4[out0]",
                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    struct Case {
        const char* what;
        std::size_t deleted;
        std::size_t cuts;  // after the split lands, or not
        const char* said;
    };
    for (const Case& c : {Case{"the cut before deleted", 0, 4, nullptr},
                          Case{"the cut itself deleted", 1, 1,
                               "The clip was removed while its scene changes were looked for; nothing was changed."}}) {
        SCOPED_TRACE(c.what);
        open("shots.mp4", 6.4);
        state->seek(0.8);
        ASSERT_TRUE(state->split_at_playhead());
        run("splitScenes", Target{Target::Kind::Cut, 1, ""});
        ASSERT_TRUE(state->tool_job);
        state->editing.pick = {};
        state->editing.pick.cut = c.deleted;
        state->editing.pick.cut_set = {c.deleted};
        ASSERT_TRUE(state->delete_selection());
        const std::uint64_t mark = state->said.count;
        ASSERT_NO_FATAL_FAILURE(until_done());
        const auto& cuts = state->doc.project.items;
        ASSERT_EQ(cuts.size(), c.cuts);
        if (c.said == nullptr) {
            EXPECT_EQ(last_label(), "Split at 3 scene changes");
            for (std::size_t k = 0; k < 4; ++k) {
                SCOPED_TRACE(k);
                EXPECT_NEAR(cuts[k].start, k == 0 ? 0.0 : 1.6 * double(k) - 0.8, 0.041);
                EXPECT_NEAR(cuts[k].shot().video_offset, k == 0 ? 0.8 : 1.6 * double(k), 0.041);
            }
        } else {
            EXPECT_EQ(state->said.since(mark), std::optional<std::string>(c.said));
        }
    }
}

TEST_F(ClipTools, BeatsOfAClickTrackAreFoundAtItsTempo) {
    make_counting(20);
    fs::create_directories(folder / "media");
    // Clicks every 0.5 s: 120 beats a minute.
    make_clicks();
    open("count.mp4", 20, clicks_clip(20));
    ASSERT_TRUE(fs::is_regular_file(folder / "media" / "music-0123456789ab.wav"));
    ASSERT_EQ(state->doc.music.size(), 1u);
    ASSERT_EQ(state->doc.music[0].track.url, "media/music-0123456789ab.wav");
    const std::size_t was = steps();
    run("findBeats", Target{Target::Kind::Music, 0, "m1"});
    frame();
    EXPECT_NE(starting("Finding beats"), nullptr);
    until_done();
    ASSERT_EQ(steps(), was + 1);
    const auto& beats = *state->doc.music[0].beats;
    EXPECT_EQ(last_label(), fmt::format("Found {} beats", beats.size()));
    ASSERT_GT(beats.size(), 30u);
    const double bpm = 60 * double(beats.size() - 1) / (beats.back() - beats.front());
    EXPECT_NEAR(bpm, 120, 1);
}

// The Beats section of the music clip's page: found, counted every other one, a beat marked and taken away at the
// playhead, cleared; each change one step.
TEST_F(ClipTools, TheBeatsSectionFindsMarksThinsAndClearsBeats) {
    make_counting(20);
    make_clicks();
    open("count.mp4", 20, clicks_clip(10));
    editor::edit::Pick pick;
    pick.music = "m1";
    state->editing.pick = pick;
    frames(2);
    const auto click = [&](std::string_view label, std::optional<Role> role = Role::Button) {
        const auto* n = node(label, role);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    };
    const std::size_t was = steps();
    click("Find beats");
    until_done();
    frames(2);
    ASSERT_TRUE(state->doc.music[0].beats);
    const std::size_t found = state->doc.music[0].beats->size();
    EXPECT_NE(node(fmt::format("{} beats · 120 BPM", found)), nullptr);

    click("Beats counted: Beat 1", std::nullopt);
    EXPECT_EQ(last_label(), "Beat 1");
    EXPECT_EQ(state->doc.music[0].beat_every, 2);

    state->playhead = 0.25;  // between two clicks
    frames(2);
    click("Mark beat");
    EXPECT_EQ(last_label(), "Marked a beat");
    frames(2);
    EXPECT_NE(node("1 marked"), nullptr);
    click("Remove beat");
    EXPECT_EQ(last_label(), "Took a beat away");
    EXPECT_FALSE(state->doc.music[0].marks);

    frames(2);
    click("Clear beats");
    EXPECT_EQ(last_label(), "Cleared beats");
    EXPECT_FALSE(state->doc.music[0].beats);
    EXPECT_FALSE(state->doc.music[0].beat_every);
    EXPECT_EQ(steps(), was + 5);
    frames(2);
    EXPECT_NE(node("Find beats", Role::Button), nullptr) << "offered again";

    // With the playhead off the clip, Mark beat does nothing.
    state->playhead = 15;
    frames(2);
    click("Mark beat");
    EXPECT_EQ(steps(), was + 5);
}

// Three recordings of one sound started at known moments: made into one multi-camera clip, lined up by their sound
// within a frame, and switched to another angle at the playhead.
TEST_F(ClipTools, MultiCameraClipOfThreeLayersLinesThemUpAndSwitchesAtThePlayhead) {
    fs::create_directories(folder / "media");
    make_counting(20);
    // One irregular sound: bursts of a tone gated by three slow waves, 45 s long.
    const std::string sound =
        "aevalsrc=0.8*sin(2*PI*800*t)*gt(sin(3.1*t)*sin(1.7*t+1)*sin(0.53*t+2)\\,0.05):s=16000:d=45";
    // Each camera's recording starts at its own moment of that sound: 1 s, 3 s and 0.5 s in.
    const std::array<std::pair<const char*, const char*>, 3> cams{
        {{"cam1.mp4", "1"}, {"cam2.mp4", "3"}, {"cam3.mp4", "0.5"}}};
    for (const auto& [file, from] : cams) {
        support::ffmpeg(folder / "media", file,
                        {"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=25:d=35", "-f", "lavfi", "-i", sound, "-filter:a",
                         fmt::format("atrim=start={}", from), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                         "yuv420p", "-c:a", "aac", "-shortest"});
    }
    std::string layers;
    for (int i = 0; i < 3; ++i) {
        layers += fmt::format(
            R"({}{{"id":"o{}","lane":{},"start":0,"end":10,"visual":{{"id":"cam{}","kind":"video","pexelsId":0,)"
            R"("sourceUrl":"media/cam{}.mp4","thumbnailUrl":"","localPath":"media/cam{}.mp4","width":64,"height":48,)"
            R"("durationSeconds":30}},)"
            R"("videoOffset":3,"transform":{{"scale":0.5,"x":0,"y":0,"rotation":0}}}})",
            i == 0 ? "" : ",", i + 1, i, i + 1, i + 1, i + 1);
    }
    std::string text = tools_project("count.mp4", 20);
    text.replace(text.rfind(R"("music":[],)"), 11, fmt::format(R"("music":[],"overlays":[{}],)", layers));
    editor_fixture::write_project(data / "projects", "p1", text);
    start_app(data / "data");
    open_p1();
    frames(2);
    ASSERT_EQ(state->doc.overlays.size(), 3u);

    // One layer alone is refused.
    state->editing.pick = editor::edit::Pick::of_overlay("o1");
    EXPECT_FALSE(state->command_table.run(*state, "makeMulticam", {0, {}, nullptr}));
    EXPECT_TRUE(said("Pick 2 to 9 clips on the tracks over the video."));

    editor::edit::Pick three;
    three.overlay = "o1";
    three.overlay_set = {"o2", "o3"};
    state->editing.pick = three;
    const std::size_t was = steps();
    ASSERT_TRUE(state->command_table.run(*state, "makeMulticam", {0, {}, nullptr}));
    frame();
    EXPECT_NE(starting("Lining up the angles"), nullptr);
    until_done();
    ASSERT_EQ(steps(), was + 1);
    EXPECT_EQ(last_label(), "Make multi-camera clip (3 angles)");
    ASSERT_EQ(state->doc.overlays.size(), 1u);
    const auto mark = kavro_core::edits::multicam::multicam_of(state->doc.overlays[0].extra);
    ASSERT_TRUE(mark);
    ASSERT_EQ(mark->angles.size(), 3u);
    EXPECT_EQ(mark->angles[0].shift, 0);
    EXPECT_NEAR(mark->angles[1].shift, -2.0, 1.0 / 25) << "camera 2 started 2 s later";
    EXPECT_NEAR(mark->angles[2].shift, 0.5, 1.0 / 25) << "camera 3 started half a second sooner";
    EXPECT_EQ(state->editing.pick.overlay, "o1");

    // Angle 3 from the playhead on: the layer splits at the playhead and its right part shows camera 3.
    state->playhead = 4;
    frames(2);
    const auto* angle3 = node("Angle 3");
    ASSERT_NE(angle3, nullptr) << "the Multi-camera section shows on the layer's page";
    window.click(drive, angle3->bounds.center_x(), angle3->bounds.center_y());
    frame();
    EXPECT_EQ(last_label(), "Angle 3");
    ASSERT_EQ(state->doc.overlays.size(), 2u);
    const auto& right =
        state->doc.overlays[1].start > state->doc.overlays[0].start ? state->doc.overlays[1] : state->doc.overlays[0];
    EXPECT_EQ(right.visual.id, "cam3");
    EXPECT_NEAR(right.start, 4, 1e-9);
    EXPECT_NEAR(right.video_offset, 3 + 4 + 0.5, 1e-3) << "the same moment in camera 3";
    EXPECT_EQ(state->editing.pick.overlay, right.id);
}
