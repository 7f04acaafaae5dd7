// Captions stay with the speech they show when a step moves the main track: those over a voiceover keep to the voice
// (where it stays, they stay; where it moves, they move as far), those over a clip's own sound follow the clip, and a
// script video's captions keep to its narration.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
#include "support/own_session.h"

namespace caption_speech_test {
namespace {

namespace captions = kavro_editor::editor::captions;
namespace speed_tab = kavro_editor::editor::speed_tab;
using kavro_editor::editor::Session;
using kavro_editor::editor::details::Cut;
using kavro_test::TempDir;

constexpr std::string_view LINES =
    "Crack two eggs into a bowl.\nAdd a cup of flour.\nPour in the milk slowly.\nStir until the batter is "
    "smooth.\nHeat a pan with some butter.\nPour a ladle of batter.\nFlip it when it bubbles.\nEnjoy your breakfast.";

// A word of the main captions, as the track shows it.
struct Row {
    std::string text;
    double start = 0;
    double end = 0;
};

std::vector<Row> rows_of(const Session& s) {
    std::vector<Row> out;
    for (const auto& w : captions::track_view(s, 0).words.words) {
        if (!w.cut) out.push_back({w.text, w.start, w.end});
    }
    return out;
}

// The voice recorded in the editor: a sound kept in the project titled "Voiceover 1", on lane 0.
std::string voice(double start, double end) {
    return fmt::format(
        R"({{"id":"vo","lane":0,"start":{},"end":{},"offset":0,"track":{{"source":"file",)"
        R"("url":"media/music-0123456789ab.wav","title":"Voiceover 1","author":"","page":null,"license":null,)"
        R"("duration":28.4}},"volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false}})",
        start, end);
}

// An own project of a 30 s clip in three cuts (0–10, 10–24.5, 24.5–30), with the sounds `music`, and the eight lines
// typed as captions from `typed_at` s.
struct Cooking {
    TempDir dir;
    std::unique_ptr<Session> session;

    explicit Cooking(const std::string& music, double typed_at = 0) {
        const auto cut = [](int index, double start, double end) {
            return fmt::format(
                R"({{"index":{},"start":{},"end":{},"visual":{{"id":"clip","kind":"video","source":"local",)"
                R"("localPath":"media/clip.mp4","durationSeconds":30,"creatorName":"Pancakes.MOV","pexelsId":0,)"
                R"("sourceUrl":"","thumbnailUrl":""}},"videoOffset":{},"phraseIndex":0,)"
                R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
                index, start, end, start);
        };
        const std::string text = fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
            "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",
            "voice":null,"cutLengthMode":"free","frameRate":30}},"items":[{},{},{}],"overlays":[],"effects":[],
            "music":[{}],"duration":30}})",
            cut(0, 0, 10), cut(1, 10, 24.5), cut(2, 24.5, 30), music);
        session = session_support::session_of(text, dir.path());
        kavro_test::put(dir.path() / "media/clip.mp4", "x");
        if (!captions::add_manual_captions(*session, 0, LINES, typed_at)) ADD_FAILURE() << "the lines were not taken";
    }

    [[nodiscard]] std::pair<double, double> voice_span() const {
        for (const auto& m : session->doc.music) {
            if (m.id == "vo") return {m.start, m.end};
        }
        ADD_FAILURE() << "the voice is gone";
        return {-1, -1};
    }
};

const kavro_core::model::Visual& still() {
    static const auto v = kavro_core::model::read_visual_text(
                              R"({"id":"still","kind":"image","source":"local","localPath":"media/still.png"})")
                              .value();
    return v;
}

bool freeze_at(Session& s, double t) {
    s.playhead = t;
    auto ask = speed_tab::freeze_ask(s);
    return ask && speed_tab::put_freeze(s, *ask, still());
}

void expect_rows(const std::vector<Row>& now, const std::vector<Row>& want, double shift_from, double shift) {
    ASSERT_EQ(now.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(want[k].text);
        const double by = want[k].start >= shift_from ? shift : 0;
        EXPECT_EQ(now[k].text, want[k].text);
        EXPECT_NEAR(now[k].start, want[k].start + by, 1e-6);
        EXPECT_NEAR(now[k].end, want[k].end + by, 1e-6);
    }
}

// A voiceover recorded from 0 s stays where it is under a freeze at 5.2 s and an insert at 24.5 s (the music switch
// is off): its captions stay with it, none moved 3 s from its words and none stretched over the black.
TEST(CaptionSpeech, CaptionsOverAVoiceoverThatStaysStayWithIt) {
    struct Case {
        const char* what;
        std::function<bool(Session&)> edit;
    };
    const Case cases[] = {
        {"freeze at 5.2 s", [](Session& s) { return freeze_at(s, 5.2); }},
        {"insert two pictures at 24.5 s",
         [](Session& s) {
             return s.add_to_own_video({still(), still()}, 2, 5);
         }},
        {"2x speed of the second cut", [](Session& s) { return speed_tab::set_clip_speed(s, Cut{1}, {}, 2); }},
        {"delete the first cut",
         [](Session& s) {
             s.editing.pick = {};
             s.editing.pick.cut = 0;
             return s.delete_picked_cuts(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cooking p(voice(0, 28.4));
        ASSERT_TRUE(p.session->editing.linkage);
        const std::vector<Row> before = rows_of(*p.session);
        ASSERT_EQ(captions::track_view(*p.session, 0).rows.size(), 8U);
        ASSERT_TRUE(c.edit(*p.session));
        EXPECT_EQ(p.voice_span(), std::pair(0.0, 28.4)) << "the voice stays";
        expect_rows(rows_of(*p.session), before, 0, 0);
        // One undo puts every caption back as it was.
        ASSERT_TRUE(p.session->undo().has_value());
        expect_rows(rows_of(*p.session), before, 0, 0);
    }
}

// With no voice under them the captions show the clip's own speech and follow the clip; over a voice that follows its
// cut (the music switch on), they move as far as the voice moved, not as the footage under each of them moved.
TEST(CaptionSpeech, CaptionsOverAClipsOwnSoundFollowItAndOverAMovedVoiceMoveWithTheVoice) {
    {
        SCOPED_TRACE("no voice: a freeze at 5.2 s moves the later words 3 s");
        Cooking p(R"({"id":"song","lane":1,"start":0,"end":30,"offset":0,"track":{"source":"file",)"
                  R"("url":"media/music-aaaaaaaaaaaa.mp3","title":"Song","author":"","page":null,"license":null,)"
                  R"("duration":30},"volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false})");
        const std::vector<Row> before = rows_of(*p.session);
        ASSERT_TRUE(freeze_at(*p.session, 5.2));
        expect_rows(rows_of(*p.session), before, 5.2, 3);
    }
    {
        SCOPED_TRACE("a voice from 10.5 s with the music switch on: the second cut at 2x takes it to 10.25 s");
        Cooking p(voice(10.5, 30), 10.5);
        p.session->editing.link_kinds.music = true;
        const std::vector<Row> before = rows_of(*p.session);
        ASSERT_GT(before.back().start, 24.5) << "words over the third cut too, which moves 7.25 s";
        ASSERT_TRUE(speed_tab::set_clip_speed(*p.session, Cut{1}, {}, 2));
        ASSERT_NEAR(p.voice_span().first, 10.25, 1e-6) << "the voice followed its cut";
        expect_rows(rows_of(*p.session), before, 0, -0.25);
    }
}

// A script video's captions are its narration's words: a step that changes its track keeps every word where it is
// spoken.
TEST(CaptionSpeech, AScriptVideosCaptionsKeepToItsNarration) {
    TempDir dir;
    std::string words;
    std::vector<std::string> spoken = {"Crack", "two", "eggs.", "Add", "the", "flour.", "Stir", "it", "well."};
    for (std::size_t k = 0; k < spoken.size(); ++k) {
        words += fmt::format(R"({}{{"text":"{}","start":{},"end":{}}})", k == 0 ? "" : ",", spoken[k], k * 1.0,
                             k * 1.0 + 0.8);
    }
    const auto cut = [](int index, double start, double end) {
        return fmt::format(
            R"({{"index":{},"start":{},"end":{},"visual":{{"id":"c{}","kind":"image","pexelsId":0,"sourceUrl":""}},)"
            R"("videoOffset":0,"phraseIndex":{},"motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},)"
            R"("keyword":"egg"}})",
            index, start, end, index, index);
    };
    const std::string text = fmt::format(
        R"({{"schemaVersion":5,"id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
        "updatedAt":"2026-01-01T10:00:00.000Z","script":"Crack two eggs. Add the flour. Stir it well.","seed":1,
        "phrases":[{{"index":0,"text":"Crack two eggs.","wordStart":0,"wordEnd":3,"charStart":0,"charEnd":15}},
        {{"index":1,"text":"Add the flour.","wordStart":3,"wordEnd":6,"charStart":16,"charEnd":30}},
        {{"index":2,"text":"Stir it well.","wordStart":6,"wordEnd":9,"charStart":31,"charEnd":44}}],
        "keywords":[],"words":[{}],"candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p",
        "mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30,"captions":{{"on":true,"template":"plain"}}}},
        "items":[{},{},{}],"overlays":[],"effects":[],"music":[],"duration":9}})",
        words, cut(0, 0, 3), cut(1, 3, 6), cut(2, 6, 9));
    auto session = session_support::session_of(text, dir.path());
    ASSERT_TRUE(session->editing.linkage);
    const std::vector<Row> before = rows_of(*session);
    ASSERT_FALSE(before.empty());
    const auto track = session->doc.project.items;
    ASSERT_TRUE(session->trim_cut_edge(0, 2)) << "the first line's edge rolls into the second";
    ASSERT_FALSE(session->doc.project.items == track);
    expect_rows(rows_of(*session), before, 0, 0);
}

}  // namespace
}  // namespace caption_speech_test
