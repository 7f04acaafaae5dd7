// Layers, music and effects linked to the main track's cuts follow every main-track edit that moves the cuts, by the
// link switches, whichever action made the edit.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/speed_tab.h"
#include "support/own_session.h"

namespace linked_follow_test {
namespace {

namespace speed_tab = kavro_editor::editor::speed_tab;
using kavro_editor::editor::Session;
using kavro_editor::editor::details::Cut;
using kavro_test::TempDir;

constexpr std::string_view CLIP = R"({"id":"clip","kind":"video","source":"local","localPath":"media/clip.mp4",
    "durationSeconds":20,"creatorName":"Beach day.MOV","pexelsId":0,"sourceUrl":"","thumbnailUrl":""})";

// An own project of three 4 s cuts of a 20 s clip (0–4, 4–8, 8–12) with a title, a sticker and an effect clip
// placed over the third cut.
struct Project {
    // Declared before the session, so the folder object outlives the session that works in it.
    TempDir dir;
    std::unique_ptr<Session> session;

    Project() {
        int index = 0;
        // The offset into the clip equals the cut's start, so the three cuts play 0–12 s of the
        // clip without a jump, and the third has earlier footage to uncover when its start is
        // dragged back.
        const auto cut = [&index](double start, double end, double offset) {
            return fmt::format(R"({{"index":{},"start":{},"end":{},"visual":{},"videoOffset":{},"phraseIndex":0,
                "motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"sea"}})",
                               index++, start, end, CLIP, offset);
        };
        // 9–11 s begins 1 s into the third cut and lies wholly inside it, so the place expected
        // after an edit is the cut's new start + 1. Separate lanes let both layers cover the same
        // time.
        const auto graphic = [](std::string_view id, std::uint64_t lane, std::string_view kind) {
            return fmt::format(
                R"({{"id":"{}","lane":{},"start":9,"end":11,"visual":{{"id":"{}-v","kind":"image","pexelsId":0,)"
                R"("sourceUrl":"","thumbnailUrl":"","localPath":"","width":512,"height":512,"graphic":{{"kind":"{}"}}}},"videoOffset":0}})",
                id, lane, id, kind);
        };
        const std::string text = fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p","name":"P","createdAt":"2026-01-01T10:00:00.000Z",
            "updatedAt":"2026-01-01T10:00:00.000Z","script":"","seed":1,"phrases":[],"keywords":[],"words":[],
            "candidatesByPhrase":[],"options":{{"orientation":"landscape","quality":"1080p","mix":"videos",
            "voice":null,"cutLengthMode":"free","frameRate":30}},
            "items":[{},{},{}],"overlays":[{},{}],
            "effects":[{{"id":"fx","lane":0,"start":9,"end":10.5,"effect":"dark-edges","intensity":70,"speed":100,
                "applyTo":"all"}}],
            "music":[],"duration":12}})",
            cut(0, 4, 0), cut(4, 8, 4), cut(8, 12, 8), graphic("title", 0, "text"), graphic("sticker", 1, "sticker"));
        session = session_support::session_of(text, dir.path());
        // The clip's file holds one letter and is no real video, so the edits tested here have to
        // work without decoding a picture from it.
        kavro_test::put(dir.path() / "media/clip.mp4", "x");
    }

    [[nodiscard]] double overlay_start(std::string_view id) const {
        for (const auto& o : session->doc.overlays) {
            if (o.id == id) return o.start;
        }
        // ASSERT cannot be used in a function that returns a value, so a missing layer is recorded
        // as a failure and -1 is returned, a start that none of the expected ones equals.
        ADD_FAILURE() << "no layer " << id;
        return -1;
    }
};

const kavro_core::model::Visual& still() {
    // Parsed once, on the first call, and kept until the program ends, so the reference handed out
    // stays valid for the sessions that use it.
    static const auto v = kavro_core::model::read_visual_text(
                              R"({"id":"still","kind":"image","source":"local","localPath":"media/still.png"})")
                              .value();
    return v;
}

// The flash ramp's curve plays the first cut in 2.684564 s, so the third cut starts 4 s after that.
constexpr double RAMPED_THIRD_START = 6.684564;

bool freeze_at(Session& s, double t) {
    // The playhead goes first because freeze_ask() is given no time of its own. An empty ask gives
    // false and nothing is put; otherwise the picture comes from still() in place of a frame taken
    // from the clip.
    s.playhead = t;
    auto ask = speed_tab::freeze_ask(s);
    return ask && speed_tab::put_freeze(s, *ask, still());
}

TEST(LinkedFollow, EveryMainTrackEditThatMovesTheThirdCutMovesWhatIsPlacedOnIt) {
    struct Case {
        const char* what;
        std::function<bool(Session&)> edit;
        double third_start;  ///< where the third cut's first frame lies after the edit
    };
    // The third cut starts at 8 before each edit. A freeze adds 3 s, so 11; 2x speed halves the
    // first cut's 4 s, so 6; trimming its end to 3 s takes 1 s, so 7; deleting it takes 4 s, so 4;
    // the pasted copy adds 4 s, so 12; the inserted picture adds 3 s, so 11.
    const Case cases[] = {
        {"freeze inside the first cut", [](Session& s) { return freeze_at(s, 1); }, 11},
        {"freeze at the first cut's first frame", [](Session& s) { return freeze_at(s, 0); }, 11},
        {"freeze at the second cut's last frame", [](Session& s) { return freeze_at(s, 8 - 1.0 / 30); }, 11},
        {"2x speed of the first cut", [](Session& s) { return speed_tab::set_clip_speed(s, Cut{0}, {}, 2); }, 6},
        {"trim the first cut's end", [](Session& s) { return s.trim_cut_edge(0, 3); }, 7},
        {"delete the first cut",
         [](Session& s) {
             // Clearing the whole pick first leaves cut 0 as the one thing the deletion can act
             // on.
             s.editing.pick = {};
             s.editing.pick.cut = 0;
             return s.delete_picked_cuts(nullptr);
         },
         4},
        {"paste a copy of the first cut at 2 s",
         [](Session& s) {
             s.editing.pick = {};
             s.editing.pick.cut = 0;
             if (!s.copy_selection()) return false;
             // Set after the copy and before the paste, which goes in at the playhead. 2 s lies
             // inside the first cut, so this also covers a paste that does not fall on a cut's
             // edge.
             s.playhead = 2;
             return s.paste_insert();
         },
         12},
        {"insert a 3 s picture before the first cut", [](Session& s) { return s.add_to_own_video({still()}, 0, 3); },
         11},
        {"flash velocity ramp on the first cut", [](Session& s) { return speed_tab::start_velocity(s, 0, "flash"); },
         RAMPED_THIRD_START},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new project for each case, because the expected starts count from the unedited 0–4,
        // 4–8, 8–12 layout.
        Project p;
        ASSERT_TRUE(p.session->editing.linkage);
        ASSERT_TRUE(c.edit(*p.session));
        const auto& items = p.session->doc.project.items;
        // The cut is looked for by its start because its index changes: deleting the first cut
        // makes it the second, inserting a picture makes it the fourth. The tolerance of 1e-6 also
        // covers the ramped start, which is written to six decimals.
        const bool moved_to = std::any_of(items.begin(), items.end(),
                                          [&](const auto& cut) { return std::abs(cut.start - c.third_start) < 1e-6; });
        ASSERT_TRUE(moved_to) << "a cut starts where the third cut went";
        // The title and the sticker started 1 s into the third cut and still do; the effect's switch is off.
        EXPECT_NEAR(p.overlay_start("title"), c.third_start + 1, 1e-6);
        EXPECT_NEAR(p.overlay_start("sticker"), c.third_start + 1, 1e-6);
        EXPECT_NEAR(p.session->doc.effects[0].start, 9, 1e-9) << "effects follow only with their switch on";
    }
}

// Taking the head of the third cut (8–12) off to 8.5 s keeps what is placed on it over the same pictures: with the
// magnet on, dragging its start edge there moves the title as Q at that frame does; with it off the pictures stay
// where they were, and so does the title.
TEST(LinkedFollow, ACutsStartDraggedMovesWhatIsOnItAsQDoes) {
    struct Case {
        const char* what;
        bool magnet;
        std::function<bool(Session&)> edit;
        double title_start;
    };
    // With the magnet on, taking 0.5 s off the head brings the pictures after it 0.5 s earlier, so
    // the title goes from 9 to 8.5. Dragging back to 7.5 uncovers 0.5 s more in front of them, so
    // it goes to 9.5.
    const Case cases[] = {
        {"drag the start edge, magnet on", true, [](Session& s) { return s.trim_cut_start(2, 8.5); }, 8.5},
        {"Q at that frame, magnet on", true,
         [](Session& s) {
             // The same cut and the same time as the drag in the case before, so the two ways of
             // taking the head off must agree on 8.5.
             s.playhead = 8.5;
             s.editing.pick = {};
             s.editing.pick.cut = 2;
             return s.delete_side(kavro_editor::editor::Side::Left);
         },
         8.5},
        {"drag the start edge, magnet off", false, [](Session& s) { return s.trim_cut_start(2, 8.5); }, 9},
        {"drag the start edge earlier, magnet on", true, [](Session& s) { return s.trim_cut_start(2, 7.5); }, 9.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        p.session->editing.magnet = c.magnet;
        ASSERT_TRUE(c.edit(*p.session));
        EXPECT_NEAR(p.overlay_start("title"), c.title_start, 1e-6);
        EXPECT_NEAR(p.overlay_start("sticker"), c.title_start, 1e-6);
    }
}

TEST(LinkedFollow, EffectsFollowAFreezeWithTheirSwitchOnAndNothingFollowsWithLinkageOff) {
    {
        Project p;
        p.session->editing.link_kinds.effects = true;
        ASSERT_TRUE(freeze_at(*p.session, 1));
        // The freeze adds 3 s before the third cut, so the effect and the title both go from 9 to
        // 12.
        EXPECT_NEAR(p.session->doc.effects[0].start, 12, 1e-6);
        EXPECT_NEAR(p.overlay_start("title"), 12, 1e-6);
        // One step takes it all back.
        ASSERT_TRUE(p.session->undo().has_value());
        EXPECT_NEAR(p.session->doc.effects[0].start, 9, 1e-9);
        EXPECT_NEAR(p.overlay_start("title"), 9, 1e-9);
    }
    {
        Project p;
        p.session->editing.linkage = false;
        ASSERT_TRUE(freeze_at(*p.session, 1));
        // Shows that the freeze did go in, 12 + 3 = 15; without this, a title still at 9 would
        // prove nothing about the linkage switch.
        EXPECT_NEAR(p.session->doc.project.items.back().end, 15, 1e-6);
        EXPECT_NEAR(p.overlay_start("title"), 9, 1e-9);
    }
}

TEST(LinkedFollow, ARampsOwnEffectStaysWhereTheRampPutItWhileLinkedEffectsFollow) {
    // Where the ramp puts its effect, with nothing following.
    const auto ramp_effect = [](const Session& s) {
        // The ramp's effect is told apart by not having the id "fx" that the project's own effect
        // carries. When there is none the pair is -1, -1, so the caller's comparisons fail too and
        // the end iterator is never read.
        const auto& fx = s.doc.effects;
        const auto own = std::find_if(fx.begin(), fx.end(), [](const auto& c) { return c.id != "fx"; });
        EXPECT_NE(own, fx.end()) << "the ramp added its effect";
        return own == fx.end() ? std::pair(-1.0, -1.0) : std::pair(own->start, own->end);
    };
    Project alone;
    // This run gives the reference: with linkage off nothing can be shifted after the ramp has
    // placed its effect. The second project makes the same ramp with effects following, and its
    // effect must have the same start and end.
    alone.session->editing.linkage = false;
    ASSERT_TRUE(speed_tab::start_velocity(*alone.session, 0, "flash"));
    const auto placed = ramp_effect(*alone.session);
    EXPECT_LE(placed.second, alone.session->doc.project.items[0].end + 1e-9) << "the effect lies on the ramped cut";

    Project p;
    p.session->editing.link_kinds.effects = true;
    ASSERT_TRUE(speed_tab::start_velocity(*p.session, 0, "flash"));
    const auto own = ramp_effect(*p.session);
    EXPECT_NEAR(own.first, placed.first, 1e-9);
    EXPECT_NEAR(own.second, placed.second, 1e-9);
    const auto fx = std::find_if(p.session->doc.effects.begin(), p.session->doc.effects.end(),
                                 [](const auto& c) { return c.id == "fx"; });
    ASSERT_NE(fx, p.session->doc.effects.end());
    // The same edit moves the older effect from 9 to 7.684564, 1 s into the third cut at its new
    // start, so leaving the ramp's own effect alone does not switch following off for the others.
    EXPECT_NEAR(fx->start, RAMPED_THIRD_START + 1, 1e-6) << "the effect over the third cut followed it";
    EXPECT_NEAR(p.overlay_start("title"), RAMPED_THIRD_START + 1, 1e-6);
}

}  // namespace
}  // namespace linked_follow_test
