// A screen recording's look through the session: the time mapping, zooms added, moved, deleted and planned again
// from the clicks, and every look edit one undo step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/recording/screen.h"
#include "kavro_editor/editor/screen_look.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace screen_look_test {
namespace {

namespace sl = kavro_editor::editor::screen_look;
using kavro_editor::editor::details::Cut;
using kavro_test::TempDir;

// A 10 s own-footage project of one screen recording shown from 2 s of its file, with clicks at 3 s and 7 s.
struct Recording {
    TempDir dir;
    std::unique_ptr<kavro_editor::editor::Session> session;

    explicit Recording(bool with_track = true, std::string_view screen = R"({"zooms":[]})") {
        std::filesystem::create_directories(dir.path() / "media");
        std::ofstream(dir.path() / "media" / "rec.mp4") << "not decoded here";
        if (with_track)
            std::ofstream(dir.path() / "media" / "rec.pointer.json")
                << R"({"v":2,"hz":60,"size":[1000,500],"samples":[[0,100,100,0],[3,250,100,1],[3.1,250,100,0],)"
                   R"([7,750,400,1],[7.1,750,400,0],[12,750,400,0]]})";
        const std::string text = fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
            "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",
            "voice":null,"cutLengthMode":"free","frameRate":30}},
            "items":[{{"index":0,"start":0,"end":10,"videoOffset":2,"phraseIndex":0,"keyword":"",
                "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},
                "visual":{{"id":"rec","kind":"video","source":"local","localPath":"media/rec.mp4","recording":"r1",
                    "durationSeconds":12,"pexelsId":0,"sourceUrl":"","thumbnailUrl":""}},"screen":{}}}],
            "overlays":[],"music":[],"duration":10}})",
            screen);
        session = session_support::session_of(text, dir.path());
    }
    [[nodiscard]] kavro_core::recording::screen::ScreenLook look() const { return *sl::look_of(*session, Cut{0}); }
    [[nodiscard]] std::size_t steps() const { return session->editing.history.undo_steps().size(); }
    [[nodiscard]] std::string last_label() const { return session->editing.history.undo_steps().back().label; }
};

TEST(ScreenLookEdits, TimesMapBetweenTheRecordingAndTheTimeline) {
    Recording r;
    r.session->seek(4);
    EXPECT_EQ(sl::time_at_playhead(*r.session, Cut{0}), 6);
    EXPECT_NEAR(*sl::to_timeline(*r.session, Cut{0}, 6), 4, 1e-9);
    EXPECT_NEAR(*sl::to_timeline(*r.session, Cut{0}, 14), 12, 1e-9);  // past the end: at the clip's rate
    EXPECT_FALSE(sl::to_timeline(*r.session, Cut{3}, 6));
    ASSERT_NE(sl::track_of(*r.session, Cut{0}), nullptr);
    EXPECT_EQ(sl::track_of(*r.session, Cut{0})->click_times.size(), 2u);
}

TEST(ScreenLookEdits, ZoomsAreAddedMovedDeletedAndEachIsOneStep) {
    Recording r;
    r.session->seek(1);  // recording time 3 s, where the pointer is at (250, 100) of 1000 × 500
    const auto id = sl::add_zoom(*r.session, Cut{0});
    ASSERT_TRUE(id);
    EXPECT_EQ(r.last_label(), "Add zoom");
    auto look = r.look();
    ASSERT_EQ(look.zooms.size(), 1u);
    const auto& z = look.zooms[0];
    EXPECT_EQ(z.id, *id);
    EXPECT_EQ(z.id.front(), 'z');
    EXPECT_NEAR(z.start, 3, 1e-9);
    EXPECT_NEAR(z.end, 5, 1e-9);
    EXPECT_NEAR(z.x, 0.25, 1e-9);
    EXPECT_NEAR(z.y, 0.2, 1e-9);
    EXPECT_EQ(z.scale, 1.8);

    EXPECT_TRUE(sl::set_zoom_span(*r.session, Cut{0}, *id, -1, -0.5));
    EXPECT_EQ(r.last_label(), "Move zoom");
    EXPECT_EQ(r.look().zooms[0].start, 0);
    EXPECT_NEAR(r.look().zooms[0].end, 0.3, 1e-9);
    EXPECT_FALSE(sl::set_zoom_span(*r.session, Cut{0}, "nope", 1, 2));

    look = r.look();
    look.pointer.size = 3;
    const auto before = r.steps();
    EXPECT_TRUE(sl::put_look(*r.session, Cut{0}, "Pointer size", "screen-pointer-size", look));
    look.pointer.size = 3.5;
    EXPECT_TRUE(sl::put_look(*r.session, Cut{0}, "Pointer size", "screen-pointer-size", look));
    EXPECT_EQ(r.steps(), before + 1);  // one slider drag, one step
    EXPECT_EQ(r.look().pointer.size, 3.5);

    EXPECT_TRUE(sl::delete_zoom(*r.session, Cut{0}, *id));
    EXPECT_EQ(r.last_label(), "Delete zoom");
    EXPECT_TRUE(r.look().zooms.empty());
    EXPECT_FALSE(sl::delete_zoom(*r.session, Cut{0}, *id));
    r.session->undo();
    EXPECT_EQ(r.look().zooms.size(), 1u);
}

TEST(ScreenLookEdits, AutoZoomKeepsTheZoomsMadeByHand) {
    Recording r(true, R"({"zooms":[{"id":"mine","start":0.2,"end":0.8,"scale":2},
                                   {"id":"old","start":9,"end":10,"auto":true}]})");
    ASSERT_TRUE(sl::auto_zoom_again(*r.session, Cut{0}));
    EXPECT_EQ(r.last_label(), "Auto zoom");
    const auto zooms = r.look().zooms;
    ASSERT_GE(zooms.size(), 2u);
    EXPECT_EQ(zooms[0].id, "mine");
    for (std::size_t i = 1; i < zooms.size(); ++i) {
        EXPECT_TRUE(zooms[i].automatic);
        EXPECT_NE(zooms[i].id, "old");
        EXPECT_GE(zooms[i].start, zooms[i - 1].start);
    }

    Recording bare(false);
    EXPECT_FALSE(sl::auto_zoom_again(*bare.session, Cut{0}));
    EXPECT_FALSE(sl::add_zoom(*bare.session, Cut{3}));
}

}  // namespace
}  // namespace screen_look_test
