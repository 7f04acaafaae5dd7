// The preview picture of the editor driven headlessly over a project of generated solid-colour clips: the player's
// texture shows the clip at the playhead, follows a seek, keeps frames it drew, saves a snapshot, says when a file
// is missing, and its quality and ratio chips act through their menus.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <thread>

#include "editor_fixture.h"
#include "kavro_core/guides.h"
#include "kavro_core/player_tools.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/tab.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/state.h"
#include "kavro_export/job.h"
#include "kavro_media/decode.h"
#include "kavro_os/folders.h"
#include "kavro_os/fs.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/fonts/book.h"
#include "kavro_text/fonts/face.h"
#include "kavro_text/live.h"
#include "support/dejavu_book.h"
#include "support/drive.h"
#include "support/frames_until.h"
#include "support/text_world.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

// Makes a two-second 320 x 180 clip of an ffmpeg test source (`source` is the source's name and its options).
void lavfi_clip(const fs::path& file, std::string_view source) {
    ASSERT_TRUE(support::ffmpeg_made(
        file.parent_path(), file.filename().string(),
        {"-f", "lavfi", "-i",
         fmt::format("{}{}size=320x180:rate=30:duration=2", source, source.find('=') == source.npos ? "=" : ":"),
         "-c:v", "libx264", "-g", "30", "-pix_fmt", "yuv420p"}))
        << "ffmpeg could not make " << file;
}

// Makes a two-second clip of one colour with ffmpeg.
void solid_clip(const fs::path& file, std::string_view colour) { lavfi_clip(file, fmt::format("color=c={}", colour)); }

// A cut of a video visual kept in the project's media folder.
std::string cut(int index, double start, double end, std::string_view id, std::string_view file) {
    return fmt::format(
        R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"{}","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/{}","localPath":"media/{}","width":320,"height":180}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
        index, start, end, id, file, file);
}

// `options` is added to the project's options after the frame rate (",\"captions\":{…}").
std::string project(std::string_view cuts, double duration, std::string_view overlays = "",
                    std::string_view rate = "30", std::string_view options = "") {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Trip: Day 1","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":{}{}}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"overlays":[{}],)"
        R"("duration":{}}})",
        rate, options, cuts, overlays, duration);
}

struct Rgb {
    int r, g, b;
};

// The colour at the centre of a straight RGBA picture.
Rgb centre(const std::vector<std::uint8_t>& rgba, int w, int h) {
    const std::size_t i = (static_cast<std::size_t>(h / 2) * w + w / 2) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

void expect_red(Rgb c) {
    EXPECT_GT(c.r, 200);
    EXPECT_LT(c.g, 60);
    EXPECT_LT(c.b, 60);
}
void expect_blue(Rgb c) {
    EXPECT_LT(c.r, 60);
    EXPECT_LT(c.g, 60);
    EXPECT_GT(c.b, 200);
}

class Preview : public ::testing::Test {
  protected:
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-preview");
    kavro_os::window::Headless window{1440, 940};
    std::unique_ptr<app::KavroApp> app;
    support::Drive drive;
    editor::EditorState* state = nullptr;

    void open(std::string_view cuts, double duration, std::vector<std::pair<std::string, std::string>> clips,
              std::string_view overlays = "", std::string_view rate = "30", std::string_view options = "") {
        const fs::path folder = data / "projects" / "p1";
        fs::create_directories(folder / "media");
        for (const auto& [file, colour] : clips) {
            solid_clip(folder / "media" / file, colour);
        }
        editor_fixture::write_project(data / "projects", "p1", project(cuts, duration, overlays, rate, options));
        app = std::make_unique<app::KavroApp>(app::Folders{data / "data", data / "projects"}, window,
                                              app::JobMode::Inline);
        app->set_dialogs(app::Dialogs::canned({}, data / "out"));
        fs::create_directories(data / "out");
        drive.app = app.get();
        frame();
        app->open("p1");
        frame();
        state = app->editor();
        if (state == nullptr) {
            for (const auto& n : app->a11y().nodes()) {
                std::cerr << n.label << "\n";
            }
        }
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override {
        app.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    void frame() { window.frame(drive); }
    // Runs frames until the player shows the frame it last asked for (the render thread works meanwhile).
    void settle() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        frame();
        while (!state->player.settled() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            frame();
        }
        ASSERT_TRUE(state->player.settled()) << "the player never showed its frame";
    }
    // A 4 s blue clip with one caption page, "Hello there.", from 0.5 s in the plain look (white words with a black
    // outline low in the frame).
    void open_hello_there() {
        const std::string captions =
            R"(,"captions":{"on":true,"template":"plain","heard":{"words":[{"t":"Hello","s":0.5,"e":0.9},)"
            R"({"t":"there.","s":1.0,"e":1.4}]}})";
        open(cut(0, 0, 4, "blue", "blue.mp4"), 4, {{"blue.mp4", "blue"}}, "", "30", captions);
    }
    // Pixels of caption ink in the rows [from, to) of the player's picture (fractions of its height), white or
    // yellow.
    int ink(double from, double to, bool yellow_ink = false) const {
        const auto tex = state->player.texture();
        const auto* image = tex ? window.texture_image(tex->id) : nullptr;
        EXPECT_NE(image, nullptr);
        int n = 0;
        const int y0 = image ? static_cast<int>(from * image->height) : 0;
        const int y1 = image ? static_cast<int>(to * image->height) : 0;
        for (int y = y0; image && y < y1; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const std::uint8_t* px = &image->rgba[(static_cast<std::size_t>(y) * image->width + x) * 4];
                const bool bright = px[0] > 200 && px[1] > 190;
                n += bright && (yellow_ink ? px[2] < 90 : px[2] > 200) ? 1 : 0;
            }
        }
        return n;
    }
    // The colour at the centre of the player's texture as the window holds it.
    Rgb shown_centre() const {
        const auto tex = state->player.texture();
        EXPECT_TRUE(tex.has_value());
        if (!tex) {
            return {};
        }
        const auto* image = window.texture_image(tex->id);
        EXPECT_NE(image, nullptr);
        if (image == nullptr) {
            return {};
        }
        return centre(image->rgba, image->width, image->height);
    }
    void click(std::string_view label) {
        const auto* n = support::last_node(app->a11y(), label, Role::Button);
        ASSERT_NE(n, nullptr) << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
    }
};

const std::string TWO_CUTS = cut(0, 0, 2, "red", "red.mp4") + "," + cut(1, 2, 4, "blue", "blue.mp4");

}  // namespace

TEST_F(Preview, ShowsTheClipAtThePlayheadAndFollowsASeek) {
    open(TWO_CUTS, 4, {{"red.mp4", "red"}, {"blue.mp4", "blue"}});
    settle();
    expect_red(shown_centre());
    const auto first = state->player.texture();
    ASSERT_TRUE(first.has_value());
    const auto [w, h] = state->player.shown_size();
    EXPECT_NEAR(static_cast<double>(w) / h, 16.0 / 9.0, 0.01) << "drawn at the project's frame shape";

    state->seek(3);
    settle();
    expect_blue(shown_centre());
    EXPECT_EQ(state->player.texture()->id, first->id) << "the texture is replaced in place, not made again";
    EXPECT_GE(window.texture_updates, 1);

    // Back to a frame drawn before: it comes from the drawn-frame cache, not from a new draw.
    const auto drawn = state->player.drawn_count();
    const auto hits = state->player.cache().hits();
    state->seek(0);
    settle();
    expect_red(shown_centre());
    EXPECT_EQ(state->player.drawn_count(), drawn);
    EXPECT_EQ(state->player.cache().hits(), hits + 1);

    // Nothing changed: frames go by without a draw or an upload.
    const auto updates = window.texture_updates;
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    EXPECT_EQ(window.texture_updates, updates);
    EXPECT_EQ(state->player.drawn_count(), drawn);
}

TEST_F(Preview, AnEditDrawsAgainOnlyTheFramesItChanged) {
    open(TWO_CUTS, 4, {{"red.mp4", "red"}, {"blue.mp4", "blue"}});
    state->seek(0.5);
    settle();
    expect_red(shown_centre());
    state->seek(3);
    settle();
    expect_blue(shown_centre());
    const auto turn_off = [&](std::size_t cut) {
        state->editing.pick = {};
        state->editing.pick.cut = cut;
        ASSERT_TRUE(state->toggle_off());
    };

    // The blue cut turned off: the red frame is as it was, and is shown again without being drawn.
    turn_off(1);
    auto drawn = state->player.drawn_count();
    state->seek(0.5);
    settle();
    expect_red(shown_centre());
    EXPECT_EQ(state->player.drawn_count(), drawn) << "the edit left this frame as it was";
    const auto kept = state->player.cache().size();

    // The red cut turned off as well: that frame is drawn again, and shows no red.
    turn_off(0);
    drawn = state->player.drawn_count();
    settle();
    EXPECT_EQ(state->player.drawn_count(), drawn + 1) << "the edit changed this frame";
    EXPECT_LT(shown_centre().r, 60);
    EXPECT_EQ(state->player.cache().size(), kept + 1);
}

TEST_F(Preview, FramesOfPlaybackAreDrawnAheadAndShownTheMomentThePlayheadReachesThem) {
    open(TWO_CUTS, 4, {{"red.mp4", "red"}, {"blue.mp4", "blue"}});
    auto now = std::chrono::steady_clock::now();
    state->clock = [&now] { return now; };
    state->seek(1.9);  // frame 57 of the red cut
    settle();
    expect_red(shown_centre());
    for (int i = 0; i < 30000 && state->sound.opening(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frame();
    }
    ASSERT_FALSE(state->sound.opening()) << "the sound device's open ended";
    state->play();
    state->sound.sounding.store(false);  // the picture follows the clock, not the sound device's pace

    // The clock stands still: meanwhile the render thread draws the next frames, the third of them the first of the
    // blue cut.
    const auto drawn = state->player.drawn_count();
    const auto shown = state->player.shown_count();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (state->player.drawn_count() < drawn + 3 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frame();
    }
    ASSERT_GE(state->player.drawn_count(), drawn + 3);
    EXPECT_EQ(state->player.shown_count(), shown) << "nothing shown before its time";
    expect_red(shown_centre());

    // Three frames' time later the blue frame is on screen in the very UI frame that reaches it.
    now += std::chrono::milliseconds(105);
    frame();
    EXPECT_TRUE(state->player.settled()) << "the frame drawn ahead is shown at once";
    expect_blue(shown_centre());
    state->stop();
}

// The next frames of playback are all asked at once: the render thread draws one after the other without waiting
// for the UI thread to ask for each (which left it idle up to a UI frame between two drawings).
TEST_F(Preview, TheRenderThreadDrawsTheFramesAheadOneAfterTheOtherWithoutBeingAskedForEach) {
    open(TWO_CUTS, 4, {{"red.mp4", "red"}, {"blue.mp4", "blue"}});
    auto now = std::chrono::steady_clock::now();
    state->clock = [&now] { return now; };
    state->seek(0.5);
    settle();
    for (int i = 0; i < 30000 && state->sound.opening(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frame();
    }
    ASSERT_FALSE(state->sound.opening()) << "the sound device's open ended";
    state->play();
    state->sound.sounding.store(false);
    const auto drawn = state->player.drawn_count();
    frame();  // one UI frame asks for the frames ahead; none follows while they are drawn
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (state->player.drawn_count() < drawn + 5 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(state->player.drawn_count(), drawn + 5);
    state->stop();
    frame();
}

// A seek shows at once a stand-in drawn from the key frame before its time, then its exact frame; a newer seek ends
// the drawing of an older one's exact frame, and a stand-in is never kept as the frame it stood in for.
TEST_F(Preview, ASeekShowsTheKeyFrameAtOnceThenTheExactFrame) {
    // 40 s with one key frame at its start, red for its first second, blue to 20 s and green after: decoding on to
    // 19.5 s or 39.5 s takes far longer than drawing the key frame. The frames are large enough that, on a loaded
    // machine too, the older seek's exact frame is still being decoded when the newer seek comes.
    const fs::path media = data / "projects" / "p1" / "media";
    fs::create_directories(media);
    const auto made = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg",
                                          "-hide_banner",
                                          "-loglevel",
                                          "error",
                                          "-nostdin",
                                          "-y",
                                          "-f",
                                          "lavfi",
                                          "-i",
                                          "color=c=blue:s=1280x720:r=30:d=40",
                                          "-vf",
                                          "drawbox=x=0:y=0:w=iw:h=ih:color=red:t=fill:enable='lt(n\\,30)',"
                                          "drawbox=x=0:y=0:w=iw:h=ih:color=0x00ff00:t=fill:enable='gte(n\\,600)'",
                                          "-c:v",
                                          "libx264",
                                          "-preset",
                                          "ultrafast",
                                          "-g",
                                          "1200",
                                          "-sc_threshold",
                                          "0",
                                          "-pix_fmt",
                                          "yuv420p",
                                          (media / "long.mp4").string()}),
        1 << 16);
    ASSERT_TRUE(made && made->exit_code == 0);
    open(cut(0, 0, 40, "long", "long.mp4"), 40, {});
    settle();
    expect_red(shown_centre());
    // Frames run without a pause until `done` holds (at most 30 s), each picture shown passed to `look`; the first
    // asks for the frame at the playhead.
    const auto frames_until = [&](const auto& done, const auto& look) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto shown = state->player.shown_count();
        do {
            std::this_thread::yield();
            frame();
            if (state->player.shown_count() != shown) {
                shown = state->player.shown_count();
                look(shown_centre());
            }
        } while (!done() && std::chrono::steady_clock::now() < give_up);
        return done();
    };
    const auto nothing = [](Rgb) {};

    state->seek(19.5);
    ASSERT_TRUE(frames_until([&] { return state->player.standing_in() || state->player.settled(); }, nothing));
    EXPECT_TRUE(state->player.standing_in()) << "the stand-in comes long before the exact frame";
    EXPECT_FALSE(state->player.settled());
    expect_red(shown_centre());

    state->seek(39.5);
    bool blue_shown = false;
    ASSERT_TRUE(frames_until([&] { return state->player.settled(); }, [&](Rgb c) { blue_shown |= c.b > 200; }));
    EXPECT_FALSE(blue_shown) << "the exact frame of the older seek was never drawn to the end";
    EXPECT_FALSE(state->player.standing_in());
    const Rgb green = shown_centre();
    EXPECT_LT(green.r, 60);
    EXPECT_GT(green.g, 200);
    EXPECT_LT(green.b, 60);

    const auto hits = state->player.cache().hits();
    state->seek(19.5);
    settle();
    expect_blue(shown_centre());
    EXPECT_EQ(state->player.cache().hits(), hits) << "the stand-in shown at 19.5 s was not kept as its frame";
}

TEST_F(Preview, SnapshotWritesAPngOfTheFrame) {
    open(TWO_CUTS, 4, {{"red.mp4", "red"}, {"blue.mp4", "blue"}});
    state->seek(2.5);
    settle();
    click("Snapshot");
    settle();
    frame();  // the editor writes the picture out
    const fs::path file = data / "out" / "Trip_ Day 1 00-00-02-15.png";
    ASSERT_TRUE(fs::exists(file)) << "the snapshot is named after the project and the playhead";
    int w = 0;
    int h = 0;
    int n = 0;
    unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    const std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(pixels);
    // The preview draws at the High quality (960 x 540); a saved frame has the 1080p project's own size.
    EXPECT_EQ(w, 1920) << "saved at the project's picture size, not the preview's nor the size on screen";
    EXPECT_EQ(h, 1080);
    expect_blue(centre(rgba, w, h));
}

TEST_F(Preview, AMissingFileIsSaidAndTheOtherClipsStillShow) {
    open(cut(0, 0, 2, "red", "red.mp4") + "," + cut(1, 2, 4, "gone", "gone.mp4"), 4, {{"red.mp4", "red"}});
    state->seek(3);
    settle();
    EXPECT_FALSE(state->player.missing().empty());
    EXPECT_NE(app->a11y().find_label("A media file of this frame is missing."), nullptr);
    const Rgb c = shown_centre();
    EXPECT_LT(c.r + c.g + c.b, 30) << "the missing clip's layer is left out of the picture";

    state->seek(1);
    settle();
    expect_red(shown_centre());
    EXPECT_TRUE(state->player.missing().empty());
    EXPECT_EQ(app->a11y().find_label("A media file of this frame is missing."), nullptr);
}

// A text layer of the older kind keeps its words as well as the picture made of them; without the picture its words
// are drawn, and nothing is said to be missing.
TEST_F(Preview, AnOlderTextLayerWithoutItsPictureDrawsItsWords) {
    const std::string older_text =
        R"({"id":"o1","lane":0,"start":0,"end":4,"visual":{"id":"words","kind":"image","pexelsId":0,)"
        R"("sourceUrl":"","thumbnailUrl":"","localPath":"","width":512,"height":512,"creatorName":"Hello",)"
        R"("graphic":{"kind":"text","text":"HELLO","color":"#ffff00"}},"videoOffset":0})";
    kavro_text::live::install_graphic_reader();
    kavro_text::live::set_world(support::world_with_motions());
    open(cut(0, 0, 4, "blue", "blue.mp4"), 4, {{"blue.mp4", "blue"}}, older_text);
    state->seek(1);
    settle();
    EXPECT_TRUE(state->player.missing().empty());
    EXPECT_EQ(app->a11y().find_label("A media file of this frame is missing."), nullptr);
    EXPECT_GT(ink(0, 1, true), 200) << "the words are drawn in their yellow over the blue clip";
    kavro_text::live::set_world(nullptr);
}

// A file that comes back while its frame shows (its folder moved back, a copy put in place) is drawn in within a few
// seconds, with no seek; a frame with all its files is not drawn again.
TEST_F(Preview, AFileThatComesBackIsDrawnInWithoutASeek) {
    open(cut(0, 0, 2, "red", "red.mp4") + "," + cut(1, 2, 4, "gone", "gone.mp4"), 4, {{"red.mp4", "red"}});
    auto now = std::chrono::steady_clock::now();
    state->clock = [&now] { return now; };
    state->seek(3);
    settle();
    ASSERT_NE(app->a11y().find_label("A media file of this frame is missing."), nullptr);
    const fs::path media = data / "projects" / "p1" / "media";
    fs::copy_file(media / "red.mp4", media / "gone.mp4");
    now += std::chrono::seconds(1);
    settle();
    EXPECT_NE(app->a11y().find_label("A media file of this frame is missing."), nullptr) << "not asked again yet";
    now += std::chrono::seconds(2);
    settle();
    EXPECT_TRUE(state->player.missing().empty());
    EXPECT_EQ(app->a11y().find_label("A media file of this frame is missing."), nullptr);
    expect_red(shown_centre());
    const auto shown = state->player.shown_count();
    now += std::chrono::seconds(10);
    settle();
    frame();
    EXPECT_EQ(state->player.shown_count(), shown) << "a whole frame is not drawn again";
    state->clock = [] { return std::chrono::steady_clock::now(); };
}

TEST_F(Preview, QualityAndRatioChipsChangeThePicture) {
    open(TWO_CUTS, 4, {{"red.mp4", "red"}, {"blue.mp4", "blue"}});
    settle();

    click("Preview quality");
    frame();
    click("Low");
    settle();
    EXPECT_EQ(state->preview_quality, editor::PreviewQuality::Low);
    EXPECT_FALSE(state->player_ui.quality_menu_open);
    EXPECT_EQ(state->player.shown_size(), (std::pair<std::uint32_t, std::uint32_t>{480, 270}))
        << "Low draws 270 pixels on the short side";

    click("Ratio");
    frame();
    click("9:16");
    settle();
    EXPECT_EQ(state->doc.frame(), "9:16");
    EXPECT_TRUE(state->player_ui.ratio_menu_open) << "the ratio menu stays open for the next choice";
    const auto [w, h] = state->player.shown_size();
    EXPECT_LT(w, h) << "the picture turns upright";
    click("Blur");
    frame();
    EXPECT_EQ(state->ratio_background(), "blur");

    // Escape closes either menu and nothing behind it: the picked clip stays picked.
    state->editing.pick = editor::Pick{};
    state->editing.pick.cut = 0;
    window.press_combo(drive, "Escape");
    EXPECT_FALSE(state->player_ui.ratio_menu_open);
    EXPECT_EQ(state->editing.pick.cut, std::optional<std::uint64_t>(0));
    click("Preview quality");
    frame();
    ASSERT_TRUE(state->player_ui.quality_menu_open);
    window.press_combo(drive, "Escape");
    EXPECT_FALSE(state->player_ui.quality_menu_open);
}

TEST_F(Preview, APictureLayerShowsOverTheClip) {
    const std::string layer =
        R"({"id":"o1","lane":0,"start":0,"end":4,"visual":{"id":"p1","kind":"image","pexelsId":0,)"
        R"("sourceUrl":"media/logo.png","thumbnailUrl":"","localPath":"media/logo.png","width":400,"height":200},)"
        R"("videoOffset":0})";
    const fs::path media = data / "projects" / "p1" / "media";
    fs::create_directories(media);
    const auto done = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                          "lavfi", "-i", "color=c=0xffcc00:size=400x200", "-frames:v", "1",
                                          (media / "logo.png").string()}),
        1 << 16);
    ASSERT_TRUE(done && done->exit_code == 0);
    open(TWO_CUTS, 4, {{"red.mp4", "red"}, {"blue.mp4", "blue"}}, layer);
    settle();
    const Rgb c = shown_centre();
    EXPECT_GT(c.r, 200);
    EXPECT_GT(c.g, 150);
    EXPECT_LT(c.b, 60);
}

TEST_F(Preview, TracksHiddenInTheTimelineAreLeftOut) {
    const std::string layer =
        R"({"id":"o1","lane":0,"start":0,"end":4,"visual":{"id":"p1","kind":"image","pexelsId":0,)"
        R"("sourceUrl":"media/logo.png","thumbnailUrl":"","localPath":"media/logo.png","width":400,"height":200},)"
        R"("videoOffset":0})";
    const fs::path media = data / "projects" / "p1" / "media";
    fs::create_directories(media);
    const auto done = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                          "lavfi", "-i", "color=c=0xffcc00:size=400x200", "-frames:v", "1",
                                          (media / "logo.png").string()}),
        1 << 16);
    ASSERT_TRUE(done && done->exit_code == 0);
    open(TWO_CUTS, 4, {{"red.mp4", "red"}, {"blue.mp4", "blue"}}, layer);
    using Kind = kavro_core::timeline::scene::TrackId::Kind;
    const editor::TrackId lane{Kind::Overlay, 0};
    const editor::TrackId main{Kind::Main, 0};
    struct Step {
        const char* what;
        std::optional<editor::TrackId> toggle;
        int r_min, r_max, g_min, g_max;
    };
    const Step steps[] = {
        {"both shown: the yellow layer over the red clip", std::nullopt, 200, 255, 150, 255},
        {"the layer lane hidden: the clip alone", lane, 200, 255, 0, 60},
        {"the main track hidden too: nothing", main, 0, 30, 0, 30},
        {"the layer lane shown again: the layer over black", lane, 200, 255, 150, 255},
        {"the main track shown again", main, 200, 255, 150, 255},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.toggle) {
            state->toggle_track(editor::edit::TrackSwitch::Hide, *s.toggle);
        }
        settle();
        const Rgb c = shown_centre();
        EXPECT_GE(c.r, s.r_min);
        EXPECT_LE(c.r, s.r_max);
        EXPECT_GE(c.g, s.g_min);
        EXPECT_LE(c.g, s.g_max);
        EXPECT_LT(c.b, 60);
    }
    state->toggle_track(editor::edit::TrackSwitch::Hide, main);
    click("Snapshot");
    settle();
    frame();  // the editor writes the picture out
    const fs::path file = data / "out" / "Trip_ Day 1 00-00-00-00.png";
    ASSERT_TRUE(fs::exists(file));
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    const std::vector<std::uint8_t> rgba(px, px + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(px);
    const Rgb c = centre(rgba, w, h);
    EXPECT_GT(c.r, 200) << "the snapshot leaves the hidden main track out as well: the layer over black";
    EXPECT_GT(c.g, 150);
}

TEST_F(Preview, CaptionsShowWhileTheirPageDoesAndGoWithTheirRow) {
    const auto book = kavro_text::test::dejavu_book();
    EXPECT_TRUE(book->has_family("DejaVu Sans"));
    const kavro_text::test::WithTextWorld world{book};
    // One page, "Hello there.", from 0.5 s; the plain look paints white words with a black outline low in the frame.
    open_hello_there();
    // White pixels in the lower third of the picture: caption ink over a blue clip.
    const auto caption_pixels = [&] {
        const auto tex = state->player.texture();
        const auto* image = tex ? window.texture_image(tex->id) : nullptr;
        EXPECT_NE(image, nullptr);
        int white = 0;
        for (int y = image ? image->height * 2 / 3 : 0; image && y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const std::uint8_t* px = &image->rgba[(static_cast<std::size_t>(y) * image->width + x) * 4];
                white += px[0] > 200 && px[1] > 200 && px[2] > 200 ? 1 : 0;
            }
        }
        return white;
    };
    using Kind = kavro_core::timeline::scene::TrackId::Kind;
    const editor::TrackId row{Kind::Captions, 0};
    struct Step {
        const char* what;
        double at;
        bool toggle_row;
        bool shown;
    };
    const Step steps[] = {
        {"before the page", 0.2, false, false},        {"while the page shows", 1.0, false, true},
        {"after the page", 3.5, false, false},         {"back on the page", 1.2, false, true},
        {"the captions row hidden", 1.2, true, false}, {"the captions row shown again", 1.1, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.toggle_row) {
            state->toggle_track(editor::edit::TrackSwitch::Hide, row);
        }
        state->seek(s.at);
        settle();
        if (s.shown) {
            EXPECT_GT(caption_pixels(), 200);
        } else {
            EXPECT_EQ(caption_pixels(), 0);
        }
        expect_blue(shown_centre());
    }
}

// The preview lays the captions out on a job after each edit, one job at a time: the picture is not settled while
// the job runs, and two edits made one after the other end with the captions where the second put them.
TEST_F(Preview, TheCaptionsFollowEditsMadeWhileTheyAreLaidOut) {
    const kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    open_hello_there();
    state->seek(1.0);
    settle();
    ASSERT_GT(ink(2.0 / 3, 1), 200) << "the plain look: white words low in the frame";

    auto moved = editor::captions::settings_of(*state, 0);
    moved.y = 15;
    ASSERT_TRUE(editor::captions::change_settings(*state, 0, moved, "Move captions"));
    frame();
    EXPECT_FALSE(state->player.settled()) << "the captions are laid out on a job after the edit";
    moved.y = 50;
    ASSERT_TRUE(editor::captions::change_settings(*state, 0, moved, "Move captions again"));
    settle();
    EXPECT_GT(ink(0.3, 0.7), 200) << "the captions in the middle of the frame, where the last edit put them";
    EXPECT_EQ(ink(0, 0.3), 0) << "none left at the top";
    EXPECT_EQ(ink(2.0 / 3, 1), 0) << "none left low in the frame";
}

TEST_F(Preview, ATemplateTilePickedInTheCaptionsTabRepaintsTheCaptionInThePreview) {
    // A yellow template in the middle of the frame beside the plain one (white words low in the frame).
    const boost::json::value yellow = boost::json::parse(
        R"({"template":{"id":"mid-yellow","name":"Mid yellow","text":{"fontFamily":"DejaVu Sans","fontWeight":400,)"
        R"("sizeVmin":9,"lineHeight":1.2,"fill":"#FFE600"},"layout":{"splitters":[{"type":"maxWords","limit":4}],)"
        R"("maxLines":2,"minPageMs":800,"maxPageMs":5000,"holdAfterMs":150,"bridgeGapsUnderMs":300,)"
        R"("punctuation":"keep"},"highlight":{"mode":"none"},"position":{"perAspect":{)"
        R"("16:9":{"yPct":50,"maxWidthPct":80},"9:16":{"yPct":50,"maxWidthPct":90}}}}})");
    kavro_text::live::TextWorld world = support::world_with_caption_item("caption", "Mid yellow", yellow, "mid-yellow");
    kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(std::move(world)));
    struct Unset {
        ~Unset() { kavro_text::live::set_world(nullptr); }
    } unset;
    open_hello_there();
    state->seek(1.0);
    settle();
    EXPECT_GT(ink(2.0 / 3, 1, false), 200) << "the plain look: white words low in the frame";
    EXPECT_EQ(ink(0, 1, true), 0);

    state->left_tab = editor::captions::tab::CAPTIONS_TAB;
    state->captions_ui.page = 2;  // Templates
    frame();
    frame();
    ASSERT_EQ(kavro_text::live::world()->captions->templates().size(), 1u) << "the template reads";
    click("Mid yellow");
    frame();
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Caption style: Mid yellow");
    settle();
    EXPECT_GT(ink(0.3, 0.7, true), 200) << "the yellow look in the middle of the frame";
    EXPECT_EQ(ink(2.0 / 3, 1, false), 0) << "no white words are left low in the frame";
}

TEST_F(Preview, DamagedAndVanishedClipsLeaveThePlayerDrawing) {
    const fs::path media = data / "projects" / "p1" / "media";
    fs::create_directories(media);
    const auto made = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                          "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=2", "-c:v", "libx264",
                                          "-g", "15", "-pix_fmt", "yuv420p", (media / "busy.mp4").string()}),
        1 << 16);
    ASSERT_TRUE(made && made->exit_code == 0);
    // Garbage over the middle third of the picture data: frames there decode damaged or not at all.
    {
        const auto size = fs::file_size(media / "busy.mp4");
        std::fstream f(media / "busy.mp4", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size / 3));
        const std::string junk(size / 3, '\xA5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    open(cut(0, 0, 2, "busy", "busy.mp4") + "," + cut(1, 2, 4, "blue", "blue.mp4"), 4, {{"blue.mp4", "blue"}});
    for (const double t : {0.1, 1.0, 1.5, 1.95, 0.5}) {
        SCOPED_TRACE(t);
        state->seek(t);
        settle();
        EXPECT_TRUE(state->player.texture().has_value()) << "a picture is on screen";
    }
    // Played through the damaged stretch, the picture keeps changing and play reaches its end.
    state->seek(0.1);
    settle();
    const auto shown = state->player.shown_count();
    state->play();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (state->playing && state->playhead < 1.9 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        frame();
    }
    EXPECT_GE(state->playhead, 1.9);
    state->stop();
    settle();
    EXPECT_GT(state->player.shown_count(), shown + 1) << "frames before, in and after the damage were shown";

    state->seek(3);
    settle();
    expect_blue(shown_centre());

    // The clip vanishes while playing: the next frames without it are drawn and the loss is said.
    state->seek(0.2);
    settle();
    state->play();
    frame();
    fs::remove(media / "blue.mp4");
    state->stop();
    state->seek(3.5);
    settle();
    EXPECT_NE(app->a11y().find_label("A media file of this frame is missing."), nullptr);
    const Rgb c = shown_centre();
    EXPECT_LT(c.r + c.g + c.b, 30) << "the vanished clip's layer is left out of the picture";
}

TEST_F(Preview, AbsurdFrameRatesStillDrawAndSnapshot) {
    for (const std::string_view rate : {"1000000", "1e308", "1e-9", "-5"}) {
        SCOPED_TRACE(rate);
        open(TWO_CUTS, 4, {{"red.mp4", "red"}, {"blue.mp4", "blue"}}, "", rate);
        settle();
        expect_red(shown_centre());
        state->seek(1.5);
        settle();
        click("Snapshot");
        settle();
        frame();
        bool saved = false;
        for (const auto& e : fs::directory_iterator(data / "out")) {
            saved = saved || e.path().extension() == ".png";
            fs::remove(e.path());
        }
        EXPECT_TRUE(saved) << "the snapshot was written";
    }
}

namespace {

// The likeness of two RGBA pictures of one size over their colour channels, in dB (99 when equal, 0 when the sizes
// differ).
double likeness_db(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double se = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3) continue;
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        se += d * d;
        ++n;
    }
    return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (se / static_cast<double>(n)));
}

// The rows of a picture's lower half holding caption ink (white).
int ink_rows(const kavro_os::window::Image& image) {
    int rows = 0;
    for (int y = image.height / 2; y < image.height; ++y) {
        bool ink = false;
        for (int x = 0; x < image.width && !ink; ++x) {
            const std::uint8_t* px = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            ink = px[0] > 200 && px[1] > 200 && px[2] > 200;
        }
        rows += ink ? 1 : 0;
    }
    return rows;
}

}  // namespace

TEST_F(Preview, CaptionsRolledLineByLineArePagedTheSameInTheExport) {
    // A word animation that rolls the captions shows four words at a time, one line a page: eight wide words the
    // plain look would set on one page of two lines become two pages of one line, in the preview and the export.
    const boost::json::value roll = boost::json::parse(
        R"({"definition":{"id":"word-roll","type":"word","impl":"rollingCaptions","name":"Rolling","duration":0.5,)"
        R"("params":{}}})");
    kavro_text::live::TextWorld world =
        support::world_with_caption_item("animation", "Rolling", roll, "anim:caption:word-roll");
    kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(std::move(world)));
    std::string words;
    for (int i = 0; i < 8; ++i) {
        // Wide words, 39 letters in all: one page of the plain look's 42, too wide for one line.
        words += fmt::format(R"({}{{"t":"WWWW","s":{},"e":{}}})", i == 0 ? "" : ",", 0.1 + 0.22 * i, 0.28 + 0.22 * i);
    }
    const std::string captions = fmt::format(
        R"(,"captions":{{"on":true,"template":"plain","anim":{{"word":"word-roll"}},"heard":{{"words":[{}]}}}})",
        words);
    open(cut(0, 0, 2, "blue", "blue.mp4"), 2, {{"blue.mp4", "blue"}}, "", "30", captions);
    state->preview_quality = editor::PreviewQuality::Full;

    kavro_export::job::ExportJob job;
    job.doc = state->doc;
    // 720p, the preview's size or more: the exported frame is read back at the shown one's size.
    job.settings = kavro_export::settings::ExportSettings::defaults("720p", 30);
    job.folder = data / "out";
    job.name = "Rolled";
    const std::atomic<bool> never{false};
    const auto made = kavro_export::job::run_with(
        job, std::nullopt, job.name, [](const auto&) {}, never);
    ASSERT_TRUE(made.has_value()) << made.error().debug();
    ASSERT_TRUE(made->video);

    std::vector<std::uint8_t> before;
    for (const double t : {0.5, 1.4}) {
        SCOPED_TRACE(t);
        state->seek(t);
        settle();
        const auto tex = state->player.texture();
        ASSERT_TRUE(tex);
        const auto* shown = window.texture_image(tex->id);
        ASSERT_NE(shown, nullptr);
        EXPECT_GT(ink_rows(*shown), 0) << "the page is drawn";
        auto reader = kavro_media::decode::VideoReader::open(*made->video, static_cast<std::uint32_t>(shown->width),
                                                             static_cast<std::uint32_t>(shown->height),
                                                             kavro_media::decode::Decoding::SoftwareOnly);
        ASSERT_TRUE(reader);
        const auto* exported = reader->frame_at(t);
        ASSERT_NE(exported, nullptr);
        EXPECT_GT(likeness_db(exported->rgba, shown->rgba), 30) << "the exported frame is the previewed one";
        if (!before.empty()) {
            EXPECT_LT(likeness_db(exported->rgba, before), likeness_db(exported->rgba, shown->rgba) - 3)
                << "the second page is another picture";
        }
        before = shown->rgba;
    }
    kavro_text::live::set_world(nullptr);
}

// The scopes of colour bars: in the scope sample each of the seven bars sits at its own luma level in the waveform
// and at its own hue in the vectorscope, and the seven bars are told apart.
TEST_F(Preview, TheScopesOfColourBarsShowEachBarAtItsLevelAndHue) {
    namespace core = kavro_core::player_tools;
    const fs::path media = data / "projects" / "p1" / "media";
    fs::create_directories(media);
    ASSERT_NO_FATAL_FAILURE(lavfi_clip(media / "bars.mp4", "smptebars"));
    open(cut(0, 0, 2, "bars", "bars.mp4"), 2, {});
    settle();
    state->tools_ui.scope = editor::player_tools::ScopeKind::Waveform;
    ASSERT_TRUE(support::frames_until([&] { frame(); }, [&] { return state->player.scope_sample().has_value(); }));
    const auto& sample = *state->player.scope_sample();
    ASSERT_EQ(sample.width, std::min<std::uint32_t>(state->player.shown_size().first, 256));
    // The seven bars at 75 %: grey, yellow, cyan, green, magenta, red, blue, over the top two thirds.
    const std::array<Rgb, 7> bars = {
        {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0}, {0, 0, 191}}};
    const auto counts = core::waveform(sample.pixels, sample.width, sample.height, sample.width);
    std::set<std::pair<std::size_t, std::size_t>> cells;
    for (std::size_t k = 0; k < bars.size(); ++k) {
        SCOPED_TRACE(k);
        const auto column = static_cast<std::size_t>((static_cast<double>(k) + 0.5) * sample.width / 7);
        const auto want = bars[k];
        const int level = core::luma_level(static_cast<std::uint8_t>(want.r), static_cast<std::uint8_t>(want.g),
                                           static_cast<std::uint8_t>(want.b));
        // The bar fills two thirds of its column: the column's commonest level is the bar's.
        const auto* first = counts.data() + column * core::WAVEFORM_LEVELS;
        const auto peak = std::max_element(first, first + core::WAVEFORM_LEVELS) - first;
        EXPECT_NEAR(peak, level, 8);
        const std::size_t i = (static_cast<std::size_t>(sample.height / 3) * sample.width + column) * 4;
        const auto cell = core::vectorscope_cell(sample.pixels[i], sample.pixels[i + 1], sample.pixels[i + 2]);
        const auto wanted = core::vectorscope_cell(static_cast<std::uint8_t>(want.r), static_cast<std::uint8_t>(want.g),
                                                   static_cast<std::uint8_t>(want.b));
        EXPECT_NEAR(static_cast<double>(cell.first), static_cast<double>(wanted.first), 4);
        EXPECT_NEAR(static_cast<double>(cell.second), static_cast<double>(wanted.second), 4);
        cells.insert(cell);
    }
    EXPECT_EQ(cells.size(), 7u) << "every bar has a hue of its own (the grey one at the centre)";
    const auto scope = core::vectorscope(sample.pixels, sample.width, sample.height);
    const auto centre = core::vectorscope_cell(128, 128, 128);
    EXPECT_GT(scope[centre.second * core::VECTORSCOPE_SIDE + centre.first], 0u);
}

// On an upright 9:16 frame the guides show the chosen platform's zones with its name; on 16:9 they are the margins.
TEST_F(Preview, ThePlatformsSafeZoneShowsOnAnUprightFrame) {
    open(TWO_CUTS, 4, {{"red.mp4", "red"}, {"blue.mp4", "blue"}});
    settle();
    state->tools_ui.guides_on = true;
    state->tools_ui.guide_kind = kavro_core::guides::GuideKind::YouTubeShorts;
    frame();
    EXPECT_EQ(app->a11y().find_label("YouTube Shorts"), nullptr) << "16:9 shows the margins";
    state->change_frame("9:16", state->doc.project.options.canvas);
    frame();
    frame();
    EXPECT_NE(app->a11y().find_label("YouTube Shorts"), nullptr);
    state->tools_ui.guides_on = false;
    frame();
    EXPECT_EQ(app->a11y().find_label("YouTube Shorts"), nullptr) << "guides off draw nothing";
}
