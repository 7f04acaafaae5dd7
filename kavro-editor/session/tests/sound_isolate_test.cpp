// The voice isolation setting on a session with no window: what keep, remove and off write into a cut's "sound"
// object and a music clip's own keys, their undo labels, the clips that have no such setting, and which clips have
// a source to isolate.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/music.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound_isolate.h"
#include "kavro_os/folders.h"

namespace sound_isolate_test {
namespace {

namespace fs = std::filesystem;
namespace json = kavro_core::json;
namespace sp = kavro_editor::editor::sound_panels;
using kavro_editor::editor::Session;
using kavro_editor::editor::details::Cut;
using sp::Isolate;

// A session in `folder` over one 4 s cut of `kind` (file "media/clip.mp4") with the kept values `extra`, and music
// clip "m1" playing "media/song.wav" with the kept keys `music`.
std::unique_ptr<Session> session(const fs::path& folder, std::string_view extra, std::string kind = "video",
                                 std::string_view music = "{}") {
    kavro_core::model::Project project;
    project.kind = kavro_core::model::Kind::Own;
    kavro_core::model::Item cut;
    cut.start = 0;
    cut.end = 4;
    cut.edit_shot().visual =
        kavro_core::model::Visual{"v0", std::move(kind), json::Kept(json::Object{{"localPath", "media/clip.mp4"}})};
    cut.extra = json::parse(extra)->as_object();
    project.items.push_back(std::move(cut));
    project.duration = 4;
    auto s = std::make_unique<Session>("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), folder));
    kavro_core::music::MusicClip m;
    m.id = "m1";
    m.end = 4;
    m.track.source = "file";
    m.track.url = "media/song.wav";
    m.extra = json::Kept(json::parse(music)->as_object());
    s->doc.music.push_back(m);
    return s;
}

std::string sound_of(const Session& s) {
    const auto* v = s.doc.project.items[0].extra.if_contains("sound");
    return v == nullptr ? "none" : json::to_text(*v);
}

}  // namespace

TEST(IsolateSetting, KeepRemoveAndOffWriteTheClipsSoundAsOneStepEach) {
    struct Case {
        const char* stored;
        Isolate mode;
        const char* sound;  // afterwards; the same as stored when nothing changed
        const char* label;  // none: no step
    };
    const Case cases[] = {
        {R"({"sound":{"volumeDb":-3,"pan":20}})", Isolate::Voice, R"({"volumeDb":-3,"pan":20,"isolate":"voice"})",
         "Isolate voice: Keep vocal"},
        {R"({"sound":{"volumeDb":0,"isolate":"voice"}})", Isolate::Background,
         R"({"volumeDb":0,"isolate":"background"})", "Isolate voice: Remove vocal"},
        {R"({"sound":{"volumeDb":0,"isolate":"voice","pan":5}})", Isolate::None, R"({"volumeDb":0,"pan":5})",
         "Isolate voice off"},
        // An unknown value counts as off: turning it off changes nothing.
        {R"({"sound":{"volumeDb":0,"isolate":"drums"}})", Isolate::None, R"({"volumeDb":0,"isolate":"drums"})",
         nullptr},
        {R"({"sound":{"volumeDb":0,"isolate":"voice"}})", Isolate::Voice, R"({"volumeDb":0,"isolate":"voice"})",
         nullptr},
        // No valid sound settings: nothing to write into.
        {R"({})", Isolate::Voice, "none", nullptr},
        {R"({"sound":{"volumeDb":40}})", Isolate::Voice, R"({"volumeDb":40})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto s = session("/nowhere", c.stored);
        EXPECT_EQ(sp::set_clip_isolate(*s, Cut{0}, c.mode), c.label != nullptr);
        EXPECT_EQ(sound_of(*s), c.sound);
        if (c.label != nullptr) {
            ASSERT_EQ(s->editing.history.undo_steps().size(), 1u);
            EXPECT_EQ(s->editing.history.undo_steps().back().label, c.label);
            ASSERT_TRUE(s->undo());
            EXPECT_EQ(sound_of(*s), json::to_text(*json::parse(c.stored)->as_object().if_contains("sound")));
        } else {
            EXPECT_TRUE(s->editing.history.undo_steps().empty());
        }
    }
    // A still has no sound of its own to isolate.
    auto still = session("/nowhere", R"({"sound":{"volumeDb":0}})", "image");
    EXPECT_FALSE(sp::set_clip_isolate(*still, Cut{0}, Isolate::Voice));
}

TEST(IsolateSetting, AMusicClipKeepsItAmongItsOwnKeys) {
    auto s = session("/nowhere", "{}", "video", R"({"pan":10})");
    ASSERT_TRUE(sp::set_music_isolate(*s, "m1", Isolate::Background));
    EXPECT_EQ(json::to_text(json::Value(s->doc.music[0].extra.get())), R"({"pan":10,"isolate":"background"})");
    EXPECT_EQ(s->editing.history.undo_steps().back().label, "Isolate voice: Remove vocal");
    EXPECT_FALSE(sp::set_music_isolate(*s, "m1", Isolate::Background)) << "the same mode is no step";
    EXPECT_FALSE(sp::set_music_isolate(*s, "nope", Isolate::Voice));
    ASSERT_TRUE(sp::set_music_isolate(*s, "m1", Isolate::None));
    EXPECT_EQ(json::to_text(json::Value(s->doc.music[0].extra.get())), R"({"pan":10})");
    EXPECT_EQ(s->editing.history.undo_steps().size(), 2u);
}

TEST(IsolateSetting, OnlyClipsWhoseFileIsHereHaveASource) {
    const fs::path folder = kavro_os::folders::fresh_temp_dir("kavro-isolate-source");
    auto s = session(folder, R"({"sound":{"volumeDb":0,"track":1,"isolate":"voice"}})");
    EXPECT_FALSE(sp::isolate_source(*s, Cut{0})) << "no file yet";
    EXPECT_FALSE(sp::music_isolate_source(*s, "m1"));
    fs::create_directories(folder / "media");
    std::ofstream(folder / "media" / "clip.mp4") << "x";
    std::ofstream(folder / "media" / "song.wav") << "x";
    const auto cut = sp::isolate_source(*s, Cut{0});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->path, folder / "media" / "clip.mp4");
    EXPECT_EQ(cut->track, 1u);
    EXPECT_EQ(sp::isolate_mode(cut->settings), Isolate::Voice);
    const auto song = sp::music_isolate_source(*s, "m1");
    ASSERT_TRUE(song);
    EXPECT_EQ(song->path, folder / "media" / "song.wav");
    EXPECT_FALSE(song->track);
    EXPECT_FALSE(sp::isolate_source(*s, Cut{3}));

    // A cut without sound settings, or whose picture is a still, has none.
    auto silent = session(folder, "{}");
    EXPECT_FALSE(sp::isolate_source(*silent, Cut{0}));
    auto still = session(folder, R"({"sound":{"volumeDb":0}})", "image");
    EXPECT_FALSE(sp::isolate_source(*still, Cut{0}));
    fs::remove_all(folder);
}

}  // namespace sound_isolate_test
