// Copies pasted at a playhead that lies between two frame times: a layer, a music clip and an effect clip each start
// on the frame the player shows there, not on the frame after it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/frame_grid.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/editor/session.h"
#include "support/own_session.h"

namespace at_playhead_test {
namespace {

using kavro_editor::editor::Look;
using kavro_editor::editor::Pick;
using kavro_editor::editor::Session;

constexpr double FPS = 30;

// A 10 s video made from a script at 30 frames a second, with a picture layer and a music clip over its first second.
constexpr std::string_view PROJECT =
    R"({"schemaVersion":5,"kind":"video","id":"p","name":"Trip","createdAt":"2026-01-01T10:00:00.000Z",)"
    R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{"orientation":"landscape","quality":"1080p",)"
    R"("mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30},"phrases":[],"keywords":[],"words":[],)"
    R"("candidatesByPhrase":[],"seed":1,"items":[{"index":0,"start":0,"end":10,"phraseIndex":0,"visual":{"id":"c1",)"
    R"("kind":"video","pexelsId":0,"sourceUrl":"media/c1.mp4","width":1920,"height":1080},"videoOffset":0,)"
    R"("motion":{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0},"keyword":""}],)"
    R"("overlays":[{"id":"o1","lane":0,"start":0,"end":1,"visual":{"id":"p1","kind":"image","pexelsId":0,)"
    R"("sourceUrl":"media/logo.png","thumbnailUrl":"","localPath":"media/logo.png","width":400,"height":200},)"
    R"("videoOffset":0}],)"
    R"("music":[{"id":"m1","lane":0,"start":0,"end":1,"offset":0,"track":{"source":"file",)"
    R"("url":"media/music-0123456789ab.mp3","title":"Morning Walk","author":"Ada","page":null,"license":null,)"
    R"("duration":6},"volumeDb":-10,"fadeIn":0,"fadeOut":0,"duck":false}],"duration":10})";

// Whatever is added at the playhead starts on the frame the player shows there: at 0, between two frame times, on a
// frame's edge, and at the project's end, where the player shows its last frame.
TEST(AtThePlayhead, TheFrameStartIsThatOfTheFrameThePlayerShows) {
    struct Case {
        double playhead, start;
    };
    const Case cases[] = {
        {0, 0}, {1.026, 1.0}, {500.0 / 167, 89.0 / 30}, {1.0, 1.0}, {31.0 / 30, 31.0 / 30}, {10, 299.0 / 30},
    };
    const kavro_test::TempDir dir;
    auto s = session_support::session_of(PROJECT, dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "playhead at " << c.playhead << " s");
        s->seek(c.playhead);
        EXPECT_DOUBLE_EQ(s->playhead_frame_start(), c.start);
    }
    s->seek(10);
    EXPECT_TRUE(s->playhead_at_end());
    s->seek(299.0 / 30);
    EXPECT_FALSE(s->playhead_at_end()) << "on the last frame, before the end";
}

TEST(AtThePlayhead, PastedCopiesStartOnTheFrameShownThere) {
    struct Case {
        std::string what;
        std::function<Pick(Session&)> pick;  // makes the clip to copy when needed and names it
        std::function<double(const Session&)> pasted_start;
    };
    const Case cases[] = {
        {"a layer", [](Session&) { return Pick::of_overlay("o1"); },
         [](const Session& s) { return s.doc.overlays.back().start; }},
        {"a music clip", [](Session&) { return Pick::of_music("m1"); },
         [](const Session& s) { return s.doc.music.back().start; }},
        {"an effect clip",
         [](Session& s) {
             const auto id = kavro_editor::editor::effects::add_effect_at(s, "warm-glow", std::nullopt, 0);
             EXPECT_TRUE(id);
             return Pick::of_effect(id.value_or(""));
         },
         [](const Session& s) { return s.doc.effects.back().start; }},
    };
    // Past half-way from one frame to the next, where the nearest frame is the later one.
    for (const double at : {500.0 / 167, 1.026}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << at << " s");
            const kavro_test::TempDir dir;
            auto s = session_support::session_of(PROJECT, dir.path());
            s->editing.pick = c.pick(*s);
            ASSERT_TRUE(s->copy_selection());
            s->seek(at);
            ASSERT_TRUE(s->paste_selection(Look::Whole)) << (s->messages.empty() ? "" : s->messages.back());
            const double start = c.pasted_start(*s);
            EXPECT_EQ(kavro_core::frame_grid::frame_index(start, FPS), kavro_core::frame_grid::shown_index(at, FPS))
                << "starts at " << start << " s";
            EXPECT_EQ(s->playhead_frame_start(), kavro_core::frame_grid::shown_start(at, FPS));
        }
    }
}

}  // namespace
}  // namespace at_playhead_test
