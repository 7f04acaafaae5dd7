// The timeline panel over the editor's media cache, headless: a clip's filmstrip frames and its waveform are
// painted once the cache's workers have made them, each asked for once, and the voiceover row reads the pyramid
// level whose peak covers about one point.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "editor/timeline/media_sources.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "support/drive.h"
#include "support/editor_panel.h"

namespace fs = std::filesystem;
using namespace kavro_editor;

namespace {

// One 4 s cut of a clip with picture and sound, heard, with a thumbnail picture.
std::string project_text() {
    return R"({"schemaVersion":5,"kind":"own","id":"t1","name":"T","createdAt":"2026-01-01T10:00:00.000Z",)"
           R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape",)"
           R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},)"
           R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[)"
           R"({"index":0,"start":0,"end":4,"phraseIndex":0,"visual":{"id":"v1","kind":"video","pexelsId":0,)"
           R"("sourceUrl":"media/tone.mp4","localPath":"media/tone.mp4","thumbnailUrl":"media/thumb.png"},)"
           R"("videoOffset":0,"sound":{"volumeDb":0},)"
           R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""}],"duration":4})";
}

// What the last frame drew: images of clip frames (made 88 pixels high; the thumbnail is much wider and the icons
// are smaller), and waveform bars of their one colour.
struct Drawn {
    int frames = 0;
    int bars = 0;
};

Drawn drawn(const kavro_os::window::Headless& window) {
    Drawn out;
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) {
        return out;
    }
    const ImU32 bar = IM_COL32(255, 255, 255, 77);  // the bars: white at 77 of 255, straight alpha
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            const auto id = static_cast<kavro_os::window::TextureId>(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
            const auto* image = window.texture_image(id);
            out.frames += image != nullptr && image->height == 88 && image->width < 2 * image->height ? 1 : 0;
        }
        for (const ImDrawVert& v : list->VtxBuffer) {
            out.bars += v.col == bar ? 1 : 0;
        }
    }
    return out;
}

}  // namespace

TEST(TimelineMedia, FilmstripAndWaveformArriveFromTheMediaCache) {
    const kavro_os::folders::TempFolder temp_folder("kavro-timeline-media");
    const std::filesystem::path& folder = temp_folder.path();
    fs::create_directories(folder / "media");
    support::ffmpeg(folder / "media", "tone.mp4",
                    {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=4", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=48000:duration=4", "-c:v", "libx264", "-g", "30", "-pix_fmt",
                     "yuv420p", "-c:a", "aac", "-shortest"});
    support::ffmpeg(folder / "media", "thumb.png",
                    {"-f", "lavfi", "-i", "color=c=0x00ff00:size=400x50", "-frames:v", "1"});
    auto json = kavro_core::json::parse(project_text());
    ASSERT_TRUE(json.has_value());
    auto valid = kavro_core::validate::validate(*json);
    ASSERT_TRUE(valid.has_value()) << valid.error().message;
    {
        kavro_os::window::Headless window{1200, 400};
        editor::EditorState state("t1", kavro_core::editor_doc::EditorDoc::make(valid->take_project(), folder), true);
        std::atomic<int> repaints = 0;
        state.media.open(state, [&] { ++repaints; });
        support::TimelinePanel panel(window, {0, 0, 1200, 340});
        panel.state = &state;

        window.frame(panel);
        EXPECT_EQ(drawn(window).frames, 0) << "nothing is decoded on the UI thread";
        EXPECT_EQ(drawn(window).bars, 0);

        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Drawn d;
        while (std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            window.frame(panel);
            d = drawn(window);
            if (d.frames > 1 && d.bars > 0) {
                break;
            }
        }
        EXPECT_GT(d.frames, 1) << "the clip shows a strip of its own frames";
        EXPECT_GT(d.bars, 0) << "the clip shows its waveform";
        EXPECT_GT(repaints.load(), 0) << "the workers asked for a repaint";

        // Once made, each frame and the thumbnail is a texture loaded once: further frames load nothing new.
        const auto loaded = window.texture_names.size();
        for (int i = 0; i < 3; ++i) {
            window.frame(panel);
        }
        EXPECT_EQ(window.texture_names.size(), loaded);
    }
}

TEST(TimelineMedia, TheVoiceRowReadsThePyramidLevelOfAboutOnePoint) {
    kavro_media::peaks::PeakPyramid pyramid;
    pyramid.rate = 24000;
    pyramid.samples_per_bucket = 128;
    pyramid.levels.resize(6);
    for (std::size_t i = 0; i < pyramid.levels.size(); ++i) {
        pyramid.levels[i].bucket_seconds = 128.0 * static_cast<double>(1U << i) / 24000;
    }
    const auto shared = std::make_shared<const kavro_media::peaks::PeakPyramid>(pyramid);
    struct Case {
        double zoom;
        std::size_t level;
    };
    // 24000 / 128 = 187.5 blocks a second: at 187.5 px/s one block is one point.
    for (const Case c : {Case{187.5, 0}, Case{1000, 0}, Case{93.75, 1}, Case{40, 2}, Case{5, 5}, Case{0, 5}}) {
        SCOPED_TRACE(c.zoom);
        const auto level = editor::timeline::voice_level(shared, c.zoom);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level.get(), &shared->levels[c.level]);
    }
    EXPECT_EQ(editor::timeline::voice_level(nullptr, 40), nullptr);
    EXPECT_EQ(editor::timeline::voice_level(std::make_shared<const kavro_media::peaks::PeakPyramid>(), 40), nullptr);
}
