// The music clip's menu rows through the command table: a volume key at the playhead holds the gain the clip has
// there and is one step; off the clip, and with no music clip, the row says why and changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/menu_target.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/sound_panels.h"
#include "support/own_session.h"

namespace music_rows_test {
namespace {

using kavro_core::music::VolumeKey;
using kavro_editor::editor::commands::Args;
using kavro_editor::editor::menus::MenuTarget;

class MusicRows : public session_support::OwnSession {
  protected:
    void SetUp() override {
        start(20, dir.path());
        kavro_core::music::MusicClip m;
        m.id = "m1";
        m.start = 2;
        m.end = 12;
        m.offset = 1;
        m.volume_db = -6;
        s->doc.music.push_back(m);
        kavro_editor::editor::commands::add_editing(table);
    }
    kavro_editor::editor::commands::Table table;
};

TEST_F(MusicRows, AVolumeKeyAtThePlayheadHoldsTheClipsGainThere) {
    MenuTarget music{MenuTarget::Kind::Music, 0, "m1"};
    s->seek(4);
    auto done = table.run(*s, "volumeKey", Args{0, "", &music});
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(steps(), 1U);
    EXPECT_EQ(s->doc.music[0].volume_keys, (std::vector<VolumeKey>{{3, -6}})) << "track time 1 + (4 − 2)";

    // The picked clip when the row comes from no menu; a second key between them follows the line.
    s->doc.music.edit(0).volume_keys = std::vector<VolumeKey>{{3, -6}, {9, 0}};
    s->editing.pick.music = "m1";
    s->seek(8);
    ASSERT_TRUE(table.run(*s, "volumeKey"));
    EXPECT_EQ(s->doc.music[0].volume_keys, (std::vector<VolumeKey>{{3, -6}, {7, -2}, {9, 0}}));
    ASSERT_TRUE(s->undo());
    EXPECT_EQ(s->doc.music[0].volume_keys, (std::vector<VolumeKey>{{3, -6}, {9, 0}}));
}

// A picked music clip keys its volume as a video clip's own sound does: the keyframe button adds the key at the
// playhead and takes it away again, and a keyed volume set there moves that key, not the volume under the keys.
TEST_F(MusicRows, APickedMusicClipsKeyframeButtonKeysItsVolume) {
    namespace sp = kavro_editor::editor::sound_panels;
    s->editing.pick = {};
    s->editing.pick.music = "m1";
    struct Case {
        const char* what;
        double at;
        const char* state;
    };
    for (const Case& c : {Case{"before the clip", 1, "off"}, Case{"on the clip", 4, "add"},
                          Case{"at its very end", 12, "add"}, Case{"after it", 12.5, "off"}}) {
        SCOPED_TRACE(c.what);
        s->seek(c.at);
        EXPECT_EQ(s->key_button_state(), c.state);
    }
    s->seek(4);
    ASSERT_TRUE(s->toggle_keys_at_playhead());
    EXPECT_EQ(last_label(), "Added a volume key");
    EXPECT_EQ(s->doc.music[0].volume_keys, (std::vector<VolumeKey>{{3, -6}}));
    EXPECT_EQ(s->key_button_state(), "remove");

    s->seek(10);
    ASSERT_TRUE(sp::set_music_volume(*s, "m1", -20));
    EXPECT_EQ(s->doc.music[0].volume_keys, (std::vector<VolumeKey>{{3, -6}, {9, -20}})) << "a key where it was set";
    EXPECT_DOUBLE_EQ(s->doc.music[0].volume_db, -6) << "the volume under the keys is left as it was";
    EXPECT_DOUBLE_EQ(kavro_core::music::volume_at(s->doc.music[0], 7), -13);

    s->seek(4);
    ASSERT_TRUE(s->toggle_keys_at_playhead());
    EXPECT_EQ(last_label(), "Removed a volume key");
    EXPECT_EQ(s->doc.music[0].volume_keys, (std::vector<VolumeKey>{{9, -20}}));
    s->seek(10);
    ASSERT_TRUE(s->toggle_keys_at_playhead());
    EXPECT_FALSE(s->doc.music[0].volume_keys) << "the last key gone, no list is left";

    // Off the clip the button refuses with a sentence; without keys the volume itself is set.
    s->seek(1);
    EXPECT_FALSE(s->toggle_keys_at_playhead());
    ASSERT_TRUE(sp::set_music_volume(*s, "m1", -9));
    EXPECT_DOUBLE_EQ(s->doc.music[0].volume_db, -9);
}

// The command, the keyframe button and the panel agree on where the clip is: from its start to its end, both
// ends included.
TEST_F(MusicRows, TheCommandTheButtonAndThePanelKeyOnTheSameTimes) {
    namespace sp = kavro_editor::editor::sound_panels;
    struct Case {
        const char* what;
        double at;
        bool on;
    };
    for (const Case& c :
         {Case{"before the clip", 1.9, false}, Case{"at its start", 2, true}, Case{"on the clip", 4, true},
          Case{"exactly at its end", 12, true}, Case{"after it", 12.01, false}}) {
        SCOPED_TRACE(c.what);
        SetUp();  // a project 20 s long again: the first key gives it the length of its clips
        s->editing.pick.music = "m1";
        s->seek(c.at);
        ASSERT_DOUBLE_EQ(s->playhead, c.at);
        EXPECT_EQ(sp::music_volume_key_state(*s, "m1").on, c.on) << "the panel";
        EXPECT_EQ(s->key_button_state(), c.on ? "add" : "off") << "the keyframe button";
        const auto done = table.run(*s, "volumeKey");
        EXPECT_EQ(done.has_value(), c.on) << "the command";
        if (!c.on) {
            EXPECT_EQ(done.error(), "Move the playhead onto the clip to add a volume key.");
            continue;
        }
        ASSERT_TRUE(s->doc.music[0].volume_keys);
        EXPECT_DOUBLE_EQ(s->doc.music[0].volume_keys->front().t, 1 + (c.at - 2));
        EXPECT_EQ(sp::music_volume_key_state(*s, "m1").state, 2);
        EXPECT_EQ(s->key_button_state(), "remove");
    }
}

// A second key where one is already would change nothing: the row says so instead of refusing without a word.
TEST_F(MusicRows, AKeyWhereOneIsAlreadyIsRefusedInWords) {
    s->editing.pick.music = "m1";
    s->seek(4);
    ASSERT_TRUE(table.run(*s, "volumeKey"));
    const auto again = table.run(*s, "volumeKey");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "This clip has a volume key at the playhead already.");
    EXPECT_EQ(steps(), 1U);
    s->editing.pick.music = "gone";
    const auto gone = table.run(*s, "volumeKey");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "Pick a music clip first.");
}

TEST_F(MusicRows, TheRowsSayWhyTheyCannotRun) {
    struct Case {
        const char* what;
        const char* id;
        double at;
        bool picked;
        const char* said;
    };
    const Case cases[] = {
        {"the playhead before the clip", "volumeKey", 1, true, "Move the playhead onto the clip to add a volume key."},
        {"no music clip picked", "volumeKey", 4, false, "Pick a music clip first."},
        {"a sound that was never separated", "attachAudio", 4, true, "This sound wasn't separated from a clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s->editing.pick = {};
        if (c.picked) {
            s->editing.pick.music = "m1";
        }
        s->seek(c.at);
        const auto done = table.run(*s, c.id);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), c.said);
        EXPECT_EQ(steps(), 0U);
        EXPECT_FALSE(s->doc.music[0].volume_keys);
    }
}

}  // namespace
}  // namespace music_rows_test
