// The captions around the stretch a move of a track's words changed: read from that stretch alone, they are the
// whole track's captions there, and every caption outside it is the same before and after the move (moved by the
// shift past it), so that comparing them tells all the move changed.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/caption_runs.h"
#include "kavro_core/kept_options.h"
#include "kavro_core/model.h"
#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/track_words.h"

namespace caption_cues_around_test {
namespace {

namespace json = kavro_core::json;
namespace runs = kavro_core::caption_runs;
namespace tw = kavro_text::captions::track_words;
using kavro_text::captions::files::Cue;

constexpr double FOREVER = std::numeric_limits<double>::infinity();
constexpr double LENGTH = 180;

// A project of `duration` seconds whose main caption track is `settings`.
kavro_core::model::Project project_with(const runs::Captions& settings, double duration) {
    kavro_core::model::Project p;
    p.duration = duration;
    (void)kavro_core::kept_options::put_values(p.options, kavro_core::kept_options::Values{settings, {}, {}, {}});
    return p;
}

// Where `part` stands in `whole`, cue for cue; none when it is not a run of its cues.
std::optional<std::size_t> place_of(const std::vector<Cue>& part, const std::vector<Cue>& whole) {
    for (std::size_t at = 0; at + part.size() <= whole.size(); ++at) {
        bool same = true;
        for (std::size_t k = 0; k < part.size() && same; ++k) {
            same = whole[at + k].text == part[k].text && whole[at + k].start == part[k].start &&
                   whole[at + k].end == part[k].end;
        }
        if (same) {
            return at;
        }
    }
    return std::nullopt;
}

bool has_text(const std::vector<Cue>& cues, const std::string& text) {
    return std::any_of(cues.begin(), cues.end(), [&](const Cue& c) { return c.text == text; });
}

TEST(CuesAround, TheCaptionsReadAroundAMoveAreTheWholeTracksAndNoneOutsideThemChanged) {
    // Sixty captions of three words, two seconds each, one every three seconds: "c0 b c" over 0–2 s, "c1 b c" over
    // 3–5 s … Their words share the time by their characters: "c16" over 48–49.2 s, "b" to 49.6, "c" to 50.
    std::vector<Cue> cues;
    for (int k = 0; k < 60; ++k) {
        cues.push_back(Cue{k * 3.0, k * 3.0 + 2, fmt::format("c{} b c", k)});
    }
    const auto tree = tw::with_words(nullptr, {}, tw::srt_words(cues, FOREVER), true);
    ASSERT_TRUE(tree);
    const runs::Captions held{json::Value(*tree)};

    using Moved = std::optional<std::pair<double, double>>;
    // The footage from `from` to `to` taken out and what follows closed up behind it, as a ripple does: a word goes
    // when its middle lies in the stretch.
    const auto ripple = [](double from, double to) -> tw::WordTimes {
        return [from, to](double s, double e) -> Moved {
            const double middle = (s + e) / 2;
            if (middle >= from && middle < to) return std::nullopt;
            return middle >= to ? Moved({s - (to - from), e - (to - from)}) : Moved({s, e});
        };
    };
    const struct Case {
        const char* what;
        tw::WordTimes times;
        double from;                        ///< where words may start to move
        double shift;                       ///< how far the words after the stretch moved
        std::vector<std::string> read;      ///< captions read before the move (at the stretch's edges)
        std::vector<std::string> not_read;  ///< captions far from it, which must not be read
    } cases[] = {
        {"the footage over three whole captions goes",
         ripple(41.5, 50.5),
         41.5,
         -9,
         {"c13 b c", "c14 b c", "c16 b c"},
         {"c12 b c", "c17 b c", "c30 b c"}},
        {"the cut takes the last word of a caption",
         ripple(40.5, 50.5),
         40.5,
         -10,
         {"c12 b c", "c13 b c", "c16 b c"},
         {"c11 b c", "c17 b c", "c40 b c"}},
        {"the cut takes the first word of a caption, whose start passes to its next",
         ripple(48, 48.7),
         48,
         -0.7,
         {"c15 b c", "c16 b c"},
         {"c14 b c", "c17 b c"}},
        {"the cut is at the track's start", ripple(0, 5.5), 0, -5.5, {"c0 b c", "c1 b c"}, {"c2 b c", "c59 b c"}},
        {"the cut takes the track's last captions",
         ripple(172.5, 180),
         172.5,
         -7.5,
         {"c56 b c", "c57 b c", "c59 b c"},
         {"c55 b c", "c3 b c"}},
        {"a cut played at twice its speed",
         [](double s, double e) -> Moved {
             const auto at = [](double t) { return t < 30 ? t : t < 40 ? 30 + (t - 30) / 2 : t - 5; };
             return Moved({at(s), at(e)});
         },
         30,
         -5,
         {"c9 b c", "c10 b c", "c13 b c"},
         {"c8 b c", "c14 b c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tw::MovedEdits edits;
        const auto moved = tw::moved_caption_words(held, c.times, {c.from, FOREVER}, &edits);
        ASSERT_TRUE(moved);
        const double after_length = LENGTH + c.shift;
        const auto around = kavro_text::captions::cues_around({held, LENGTH}, {*moved, after_length}, edits);
        ASSERT_TRUE(around) << "the stretch is read alone";

        const auto was = kavro_text::captions::caption_cues_of(project_with(held, LENGTH), 0);
        const auto now = kavro_text::captions::caption_cues_of(project_with(*moved, after_length), 0);
        const auto at_was = place_of(around->before, was);
        const auto at_now = place_of(around->after, now);
        ASSERT_TRUE(at_was && at_now) << "the captions read are the whole track's there";
        ASSERT_EQ(*at_was, *at_now);
        for (std::size_t k = 0; k < *at_was; ++k) {
            EXPECT_EQ(now[k].text, was[k].text);
            EXPECT_EQ(now[k].start, was[k].start);
            EXPECT_EQ(now[k].end, was[k].end);
        }
        const std::size_t past_was = *at_was + around->before.size();
        const std::size_t past_now = *at_now + around->after.size();
        ASSERT_EQ(was.size() - past_was, now.size() - past_now);
        for (std::size_t k = 0; past_was + k < was.size(); ++k) {
            SCOPED_TRACE(was[past_was + k].text);
            EXPECT_EQ(now[past_now + k].text, was[past_was + k].text);
            EXPECT_NEAR(now[past_now + k].start, was[past_was + k].start + c.shift, 2e-6);
            EXPECT_NEAR(now[past_now + k].end, was[past_was + k].end + c.shift, 2e-6);
        }
        for (const std::string& t : c.read) {
            EXPECT_TRUE(has_text(around->before, t)) << t << " lies at the stretch's edge";
        }
        for (const std::string& t : c.not_read) {
            EXPECT_FALSE(has_text(around->before, t)) << t << " lies away from the stretch";
        }
    }
}

// Where the words alone can't tell, the whole tracks are compared: edits made on other words (so the heard words are
// what the track shows), and a project end that moved by another amount than the words after the stretch.
TEST(CuesAround, NoneWhereTheStretchAloneCannotTell) {
    std::vector<Cue> cues;
    for (int k = 0; k < 20; ++k) {
        cues.push_back(Cue{k * 3.0, k * 3.0 + 2, fmt::format("c{} b c", k)});
    }
    const auto tree = tw::with_words(nullptr, {}, tw::srt_words(cues, FOREVER), true);
    ASSERT_TRUE(tree);
    json::Value stale = *tree;
    stale.get_object()["edits"].get_object()["for"] = "1:abc";
    const auto shift_from_30 = [](double s, double e) -> std::optional<std::pair<double, double>> {
        return s >= 30 ? std::pair(s - 0.5, e - 0.5) : std::pair(s, e);
    };
    {
        SCOPED_TRACE("edits made on other words");
        const runs::Captions held{json::Value(stale)};
        tw::MovedEdits edits;
        const auto moved = tw::moved_caption_words(held, shift_from_30, {30, FOREVER}, &edits);
        ASSERT_TRUE(moved);
        EXPECT_FALSE(kavro_text::captions::cues_around({held, 60}, {*moved, 59.5}, edits));
    }
    {
        SCOPED_TRACE("the project's end moved by another amount");
        const runs::Captions held{json::Value(*tree)};
        tw::MovedEdits edits;
        const auto moved = tw::moved_caption_words(held, shift_from_30, {30, FOREVER}, &edits);
        ASSERT_TRUE(moved);
        EXPECT_FALSE(kavro_text::captions::cues_around({held, 60}, {*moved, 60}, edits));
        EXPECT_TRUE(kavro_text::captions::cues_around({held, 60}, {*moved, 59.5}, edits));
    }
}

}  // namespace
}  // namespace caption_cues_around_test
