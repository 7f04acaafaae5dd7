// The editor's media cache over a project folder with a generated clip (picture and sound) and a picture: small
// frames, thumbnails, colours and peaks arrive from its workers, each asked for once, never made on the caller.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kavro_core/base64.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/media.h"
#include "kavro_editor/editor/session_core.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "support/drive.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using kavro_editor::editor::media::EditorMedia;

namespace {

// Builds projects from JSON text over a temporary folder and checks what the media cache answers
// while its workers prepare frames, thumbnails, colours and peaks. The fixture makes a blue clip
// with a steady tone and a green picture with ffmpeg, opens the cache on a project showing both,
// and asks through until(), since an ask may come back empty while work is under way. Results are
// judged by what is known of those files: their colour, length and loudness. Two tests stand apart
// from the fixture: one fills the thumbnail texture map past its limit, the other calls files_of
// directly on a project with repeated visuals.
kavro_core::editor_doc::EditorDoc doc_of(const std::string& text, const fs::path& folder) {
    auto json = kavro_core::json::parse(text);
    EXPECT_TRUE(json.has_value());
    // The text has to pass the validator, so the project strings below must follow the saved
    // format in full. Relative paths such as media/tone.mp4 are later resolved against the given
    // folder.
    auto valid = kavro_core::validate::validate(*json);
    EXPECT_TRUE(valid.has_value()) << (valid ? "" : valid.error().message);
    return kavro_core::editor_doc::EditorDoc::make(valid->take_project(), folder);
}

// Two cuts: the generated clip ("v1") and a still picture ("p1"), and an overlay of the same clip.
std::string clip_and_picture_project() {
    // Shared by both items. It ends after the keyword without closing the item, so each use is
    // followed by the brace that does. The items cover 0 to 2 s and 2 to 4 s, which gives the
    // duration of 4.
    const std::string motion = R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":"")";
    return std::string(R"({"schemaVersion":5,"kind":"own","id":"m1","name":"M","createdAt":"2026-01-01T10:00:00.000Z",)"
                       R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
                       R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
                       R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
                       R"({"index":0,"start":0,"end":2,"phraseIndex":0,"visual":{"id":"v1","kind":"video",)"
                       R"("pexelsId":0,"sourceUrl":"media/tone.mp4","localPath":"media/tone.mp4"},"videoOffset":0,)") +
           motion +
           R"(},{"index":1,"start":2,"end":4,"phraseIndex":0,"visual":{"id":"p1","kind":"image","pexelsId":0,"sourceUrl":"media/green.png",)"
           R"("localPath":"media/green.png","width":200,"height":100},"videoOffset":0,)" +
           motion + R"(}],"duration":4})";
}

class MediaCache : public ::testing::Test {
  protected:
    fs::path folder = kavro_os::folders::fresh_temp_dir("kavro-media-cache");
    kavro_os::window::Headless window{800, 600};
    ui::Gui gui{window};
    // Held by pointer so that SetUp can create it after the files exist and TearDown can destroy
    // it before they are deleted.
    std::unique_ptr<EditorMedia> media;

    void SetUp() override {
        fs::create_directories(folder / "media");
        // Colour, size and length are fixed because the tests count on them: a blue channel above
        // 200, and 2 s of tone, which is 400 buckets of 5 ms. Running these tests needs ffmpeg
        // with libx264 and aac.
        support::ffmpeg(folder / "media", "tone.mp4",
                        {"-f", "lavfi", "-i", "color=c=blue:size=640x360:rate=30:duration=2", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                         "-c:a", "aac", "-shortest"});
        // The same 200x100 that the project's JSON states for "p1".
        support::ffmpeg(folder / "media", "green.png",
                        {"-f", "lavfi", "-i", "color=c=0x00ff00:size=200x100", "-frames:v", "1"});
        media = std::make_unique<EditorMedia>();
        // The callback does nothing, because until() asks again by itself and needs no wake-up.
        media->open(editor::SessionCore("p", doc_of(clip_and_picture_project(), folder)), [] {});
    }
    void TearDown() override {
        // The cache goes before the folder, so that it no longer works on files that are being
        // deleted. The error_code overload below keeps a failed removal from throwing.
        media.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Asks until an answer comes (each ask is answered at once, with nothing while the workers are busy).
    template <class F>
    auto until(F ask) {
        // On a timeout the last, empty answer is returned, so callers assert on it. Any answer
        // that can be tested with "!" works here: the optionals of frame() and the pointers of
        // clip_peaks() alike.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto answer = ask();
        while (!answer && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            answer = ask();
        }
        return answer;
    }
};

}  // namespace

TEST_F(MediaCache, FilesOfMapsOnlyVideoVisualsWithALocalFile) {
    const auto [video, music, looked] = editor::media::files_of(doc_of(clip_and_picture_project(), folder));
    ASSERT_EQ(video.size(), 1u);
    // "p1" has a local file too, but it is an image and gets no entry.
    EXPECT_EQ(video.at("v1"), folder / "media" / "tone.mp4");
    EXPECT_TRUE(music.empty());
    // The range is rounded to whole milliseconds: 0.0004 s is 0.4 ms and becomes 0, 1.9996 s is
    // 1999.6 ms and becomes 2000.
    EXPECT_EQ(editor::media::clip_peak_key("v1", 0.0004, 1.9996), "v1|0|2000");
}

TEST_F(MediaCache, SmallFramesArriveAsTexturesMadeOnce) {
    const auto tex = until([&] { return media->frame(gui, "v1", 1.0); });
    ASSERT_TRUE(tex.has_value());
    // A frame has to fit in 264 by 88. At 88 high, a 640x360 picture would be about 156 wide.
    EXPECT_LE(tex->width, 264);
    EXPECT_LE(tex->height, 88);
    const auto* image = window.texture_image(tex->id);
    ASSERT_NE(image, nullptr);
    // Pixels are RGBA, so index 2 is the blue of the first one. The limit stays below 255 because
    // encoding shifts colours a little.
    EXPECT_GT(image->rgba[2], 200) << "the blue clip";
    EXPECT_EQ(media->frame(gui, "v1", 1.0), tex) << "the same texture, not a second one";
    EXPECT_EQ(window.live_textures(), 1u);
    // Asked once, without until(): the expected answer is nothing, and waiting for it would use up
    // the whole minute.
    EXPECT_FALSE(media->frame(gui, "p1", 1.0)) << "a still picture has no frames";
    EXPECT_FALSE(media->frame(gui, "nobody", 1.0));
}

TEST_F(MediaCache, AVideoPlacedAfterOpeningGetsItsFramesOnceAdded) {
    auto visual = [](std::string id, std::string path) {
        kavro_core::model::Visual v{std::move(id), "video", {}};
        v.extra["localPath"] = std::move(path);
        return v;
    };
    // The empty answer given here must not stick: after add_visual the same id has to give frames.
    EXPECT_FALSE(media->frame(gui, "v2", 1.0)) << "not in the project when it opened";
    media->add_visual(visual("v2", "media/tone.mp4"));
    media->add_visual(visual("v3", "../outside/tone.mp4"));
    media->add_visual(visual("v4", "media/none.mp4"));
    EXPECT_TRUE(until([&] { return media->frame(gui, "v2", 1.0); }).has_value());
    EXPECT_FALSE(media->frame(gui, "v3", 1.0)) << "a path leaving the project folder is not followed";
    EXPECT_FALSE(media->frame(gui, "v4", 1.0)) << "a file that is not there";
}

TEST_F(MediaCache, ThumbnailsAndColoursOfFilesAndDataAddresses) {
    const auto tex = until([&] { return media->thumb(gui, "media/green.png"); });
    ASSERT_TRUE(tex.has_value());
    // Thumbnails are 88 high; the 200x100 source is scaled down to that.
    EXPECT_EQ(tex->height, 88);
    const auto colour = until([&] { return media->colour("media/green.png"); });
    ASSERT_TRUE(colour.has_value());
    // The source is pure green, and the wide limits allow for losses in conversion and scaling.
    EXPECT_GT(colour->g, 200);
    EXPECT_LT(colour->r, 40);
    EXPECT_EQ(colour->a, 255);
    // Each of these is asked a single time. None leads to a readable file of the project, and the
    // web address is not fetched for a thumbnail.
    for (const char* bad : {"", "../outside.png", "media/none.png", "https://example.com/a.png"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(media->thumb(gui, bad)) << "answered at once with nothing";
    }
}

TEST_F(MediaCache, ClipPeaksAreAskedOnceAndSharedByEqualRanges) {
    const auto peaks = until([&] { return media->clip_peaks("v1", 0.5, 1.5); });
    ASSERT_NE(peaks, nullptr);
    EXPECT_NEAR(peaks->bucket_seconds, 0.005, 1e-9);
    // 1 s divided by 0.005 s is 200 buckets; the tolerance of 2 allows for rounding at both ends.
    EXPECT_NEAR(static_cast<double>(peaks->maxs.size()), 200, 2) << "one second in 5 ms buckets";
    const float loudest = *std::max_element(peaks->maxs.begin(), peaks->maxs.end());
    EXPECT_GT(loudest, 0.1f) << "the tone is heard";
    // 500.4 ms and 1499.6 ms round to 500 and 1500, the key of the first request. Comparing the
    // pointers shows that the finished peaks are shared and not computed again.
    EXPECT_EQ(media->clip_peaks("v1", 0.5004, 1.4996), peaks) << "the same key in whole milliseconds";
    EXPECT_EQ(media->clip_peaks("p1", 0, 1), nullptr) << "no video file: nothing, and never asked";
    EXPECT_EQ(media->music_peaks("nothing.mp3"), nullptr);
}

// A cut that runs an hour over a clip of 2 s: its waveform holds the 1.5 s of sound the file has from 0.5 s, not an
// hour of silence.
TEST_F(MediaCache, TheWaveformOfACutLongerThanItsFootageEndsWithTheFootage) {
    // The range is cut to the footage: from 0.5 s to the end at 2 s leaves 1.5 s, and 1.5 / 0.005
    // is 300 buckets.
    const auto peaks = until([&] { return media->clip_peaks("v1", 0.5, 3600); });
    ASSERT_NE(peaks, nullptr);
    EXPECT_NEAR(static_cast<double>(peaks->maxs.size()), 300, 3) << "1.5 s in 5 ms buckets";
    EXPECT_GT(*std::max_element(peaks->maxs.begin(), peaks->maxs.end()), 0.1f) << "the tone is heard";
    // A null pointer means "not known yet", while peaks without buckets mean "known to be silent".
    // If this case answered null, the waveform would be asked for again and again.
    const auto past = until([&] { return media->clip_peaks("v1", 5, 3600); });
    ASSERT_NE(past, nullptr) << "a part wholly past the file's end is known to be silent";
    EXPECT_TRUE(past->maxs.empty());
}

TEST(MediaCacheTextures, TheMapIsEmptiedWholeWhenItPassesItsLimit) {
    // Data addresses of one tiny PNG each, decoded by the thumbnail workers.
    kavro_os::window::Headless window{800, 600};
    ui::Gui gui{window};
    // Never opened on a project: data addresses carry their own bytes and need no folder.
    EditorMedia media;
    const auto address = [](std::size_t i) {
        // The two low bytes of i become red and green, so each i below 65536 gives a different
        // pixel and thus a different address. For example, 258 gives red 2 and green 1.
        const std::uint8_t px[4] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0, 255};
        std::string bytes;
        // stb may deliver the file in several pieces, so the callback appends. It captures
        // nothing, as a C function pointer requires, and receives the string through the void
        // pointer.
        stbi_write_png_to_func([](void* out, void* data,
                                  int size) { static_cast<std::string*>(out)->append(static_cast<char*>(data), size); },
                               &bytes, 1, 1, 4, px, 4);
        return "data:image/png;base64," + kavro_core::base64::encode(bytes);
    };
    // Gives up silently after a minute; the counts checked below then come out wrong.
    const auto load = [&](std::size_t i) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!media.thumb(gui, address(i)) && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // The loop runs to the limit inclusive, so with a limit of N it loads N + 1 different
    // pictures.
    for (std::size_t i = 0; i <= editor::media::THUMB_TEXTURES; ++i) {
        load(i);
    }
    // The map may stand one past its limit, because the limit is checked when the next texture is
    // added.
    EXPECT_EQ(media.thumb_textures(), editor::media::THUMB_TEXTURES + 1);
    // This one finds the map over its limit; everything is dropped and the new texture is the only
    // one left.
    load(editor::media::THUMB_TEXTURES + 1);
    EXPECT_EQ(media.thumb_textures(), 1u);
    EXPECT_EQ(window.live_textures(), 1u) << "the emptied textures are released";
}

// Cuts and layers showing the same file share one look-up; each still gets its entry, and a different text (a
// missing file, a linked path, a picture) is looked up on its own.
TEST(MediaFiles, EachVisualAndMusicClipGetsItsFileWhenManyShowTheSameOne) {
    const fs::path folder = kavro_os::folders::fresh_temp_dir("kavro-media-files");
    fs::create_directories(folder / "media");
    // A single letter is enough content, since files_of looks for the files and does not decode
    // them. The song ending in 0b is left out on purpose.
    for (const char* name : {"a.mp4", "b.mp4", "music-00000000000a.mp3"}) {
        std::ofstream(folder / "media" / name) << "x";
    }
    // Cut i covers 2i to 2i + 2, so cut 3 runs from 6 to 8 s and the six cuts fill the duration of
    // 12. Doubled braces are fmt's way to write a single one.
    const auto cut = [](int i, std::string_view visual) {
        return fmt::format(R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{},"videoOffset":0,)"
                           R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
                           i, i * 2, i * 2 + 2, visual);
    };
    const auto video = [](std::string_view id, std::string_view keys) {
        return fmt::format(R"({{"id":"{}","kind":"video","pexelsId":0,"sourceUrl":"",{}}})", id, keys);
    };
    const auto music = [](int i, std::string_view url) {
        return fmt::format(R"({{"id":"mu-{}","lane":0,"start":{},"end":{},"offset":0,"track":{{"source":"file",)"
                           R"("url":"{}","title":"Song","author":"Me","page":null,"license":null,"duration":120}},)"
                           R"("volumeDb":-3,"fadeIn":0,"fadeOut":0,"duck":false,"pan":0}})",
                           i, i * 2, i * 2 + 1, url);
    };
    const std::string linked = (folder / "media" / "b.mp4").string();
    // Among them are two ids on one file, a missing file with and without a linked path, a
    // picture, and "v1" a second time with another file.
    const std::vector<std::string> cuts = {
        cut(0, video("v1", R"("localPath":"media/a.mp4")")),
        cut(1, video("v2", R"("localPath":"media/a.mp4")")),
        cut(2, video("v3", R"("localPath":"media/none.mp4")")),
        cut(3, video("v4", fmt::format(R"("localPath":"media/none.mp4","linkedPath":"{}")", linked))),
        cut(4, R"({"id":"p1","kind":"image","pexelsId":0,"sourceUrl":"","localPath":"media/a.mp4"})"),
        cut(5, video("v1", R"("localPath":"media/b.mp4")")),
    };
    const std::string text =
        fmt::format(R"({{"schemaVersion":5,"kind":"own","id":"m1","name":"M","createdAt":"2026-01-01T10:00:00.000Z",)"
                    R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
                    R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
                    R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],)"
                    R"("duration":12,"music":[{},{},{}]}})",
                    fmt::join(cuts, ","), music(0, "media/music-00000000000a.mp3"),
                    music(1, "media/music-00000000000a.mp3"), music(2, "media/music-00000000000b.mp3"));
    const auto doc = doc_of(text, folder);
    // The counts are checked first, so that an entry missing below is the doing of files_of and
    // not of the validator.
    ASSERT_EQ(doc.project.items.size(), 6u);
    ASSERT_EQ(doc.music.size(), 3u);
    const auto [videos, songs, looked] = editor::media::files_of(doc);
    // "v3" is absent because its file does not exist. "v4" has the same missing local path but
    // falls back to its linked path.
    const editor::media::Files want_videos = {{"v1", folder / "media" / "b.mp4"},  // the later use of an id wins
                                              {"v2", folder / "media" / "a.mp4"},
                                              {"v4", folder / "media" / "b.mp4"}};
    EXPECT_EQ(videos, want_videos);
    // Songs are keyed by their address, so two clips of one song make one entry, and the third
    // clip, whose file is missing, makes none.
    const editor::media::Files want_songs = {
        {"media/music-00000000000a.mp3", folder / "media" / "music-00000000000a.mp3"}};
    EXPECT_EQ(songs, want_songs);
    // What has no file is said too, so that the cache does not look for each again on the UI thread.
    const editor::media::Looked want_looked = {
        "v1", "v2", "v3", "v4", "media/music-00000000000a.mp3", "media/music-00000000000b.mp3"};
    // "p1" is not in the set: a picture is not looked up as a video, even though its path names an
    // existing file.
    EXPECT_EQ(looked, want_looked);
    std::error_code ec;
    fs::remove_all(folder, ec);
}
