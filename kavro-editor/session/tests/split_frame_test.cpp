// Every split at the playhead cuts at the frame on screen: the frame the player and the timecode show becomes the
// first frame of the right-hand part, on every track, at whole and fractional frame rates.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace split_frame_test {
namespace {

using kavro_editor::editor::Session;
using kavro_test::TempDir;

// An own project at `fps` with one 4 s cut, a layer, a music clip and an effect clip, each over 0–4 s.
struct Project {
    TempDir dir;
    std::unique_ptr<Session> session;
    kavro_editor::editor::commands::Table table;

    explicit Project(double fps) {
        const std::string text = fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
            "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",
            "voice":null,"cutLengthMode":"free","frameRate":{}}},
            "items":[{{"index":0,"start":0,"end":4,"visual":{{"id":"pic","kind":"image","source":"local",
                "localPath":"media/pic.jpg","creatorName":"pic.jpg","pexelsId":0,"sourceUrl":"","thumbnailUrl":""}},
                "videoOffset":0,"phraseIndex":0,"motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},
                "keyword":"sea"}}],
            "overlays":[{{"id":"o1","lane":0,"start":0,"end":4,"visual":{{"id":"v1","kind":"image","pexelsId":0,
                "sourceUrl":"","thumbnailUrl":"","localPath":"","width":512,"height":512,
                "graphic":{{"kind":"sticker"}}}},"videoOffset":0}}],
            "music":[{{"id":"m1","lane":0,"start":0,"end":4,"offset":0,
                "track":{{"source":"file","url":"media/music-0123456789ab.mp3","title":"Song","author":"",
                "page":null,"license":null,"duration":30}},"volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false}}],
            "effects":[{{"id":"fx","lane":0,"start":0,"end":4,"effect":"dark-edges","intensity":70,"speed":100,
                "applyTo":"all"}}],
            "duration":4}})",
            fps);
        session = session_support::session_of(text, dir.path());
        kavro_editor::editor::commands::add_editing(table);
    }

    [[nodiscard]] double cut_at() const { return session->doc.project.items[1].start; }
    [[nodiscard]] double layer_at() const { return session->doc.overlays[1].start; }
    [[nodiscard]] double music_at() const { return session->doc.music[1].start; }
    [[nodiscard]] double effect_at() const { return session->doc.effects[1].start; }
};

TEST(SplitFrame, TheFrameOnScreenBecomesTheRightHandPartsFirstFrame) {
    struct Case {
        double fps;
        double playhead;
        std::int64_t frame;  ///< the frame the player and the timecode show, where every split cuts
    };
    const Case cases[] = {
        {30, 1.19, 35},             // 00:00:01:05, between frames 35 and 36 and nearer 36
        {30, 2.15, 64},             // 00:00:02:04
        {30, 1.17, 35},             // just after frame 35's start
        {30, 36.0 / 30, 36},        // on a boundary, as a double
        {30, 1.2, 36},              // the same boundary typed
        {30, 2.0 / 3, 20},          // a boundary that is no exact double
        {29.97, 1.19, 35},          // 35.66 frames in
        {29.97, 36 / 29.97, 36},    // on a boundary of a fractional rate
        {29.97, 100 / 29.97, 100},  // a later one
        {29.97, 2.15, 64},          // 64.44 frames in
    };
    const std::function<bool(Project&)> splits[] = {
        [](Project& p) {
            p.session->editing.pick = {};
            return p.table.run(*p.session, "split").has_value();
        },
        [](Project& p) {
            p.session->editing.pick = kavro_editor::editor::Pick::of_music("m1");
            return p.session->split_at_playhead();
        },
        [](Project& p) {
            p.session->editing.pick = {};
            p.session->editing.pick.overlay = "o1";
            return p.session->split_at_playhead();
        },
        [](Project& p) {
            p.session->editing.pick = {};
            p.session->editing.pick.effect = "fx";
            return p.session->split_at_playhead();
        },
        [](Project& p) { return p.table.run(*p.session, "splitAll").has_value(); },
    };
    const char* names[] = {"main track", "music", "layer", "effect", "split all"};
    for (const Case& c : cases) {
        for (std::size_t k = 0; k < std::size(splits); ++k) {
            SCOPED_TRACE(fmt::format("{} at {} fps, playhead {:.17g}", names[k], c.fps, c.playhead));
            Project p(c.fps);
            p.session->playhead = c.playhead;
            ASSERT_EQ(kavro_core::frame_grid::shown_index(c.playhead, c.fps), c.frame) << "the frame on screen";
            ASSERT_TRUE(p.session->can_split());
            ASSERT_TRUE(splits[k](p));
            const double at = static_cast<double>(c.frame) / c.fps;
            const auto check = [&](double start) {
                EXPECT_EQ(kavro_core::frame_grid::frame_index(start, c.fps), c.frame);
                EXPECT_NEAR(start, at, 1e-6);  // music keeps its times to the microsecond
            };
            if (k == 0 || k == 4) check(p.cut_at());
            if (k == 1 || k == 4) check(p.music_at());
            if (k == 2 || k == 4) check(p.layer_at());
            if (k == 3 || k == 4) check(p.effect_at());
            EXPECT_DOUBLE_EQ(p.session->playhead, c.playhead) << "the playhead stays";
        }
    }
}

}  // namespace
}  // namespace split_frame_test
