// Thousands of random edits, good and bad arguments mixed, on the large project: every result must save as a
// document that opens again without a repair and without a dropped clip, keep its times finite and not negative,
// and leave keyframes on their timeline times where an edit moves a clip's start but not its content.
#include "kavro_core/editor_doc.h"
#include "kavro_core/edits/clip_speed.h"
#include "kavro_core/edits/effects.h"
#include "kavro_core/edits/groups.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/edits/markers.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/edits/room.h"
#include "kavro_core/edits/side.h"
#include "kavro_core/edits/span_cut.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_core/edits/trim_together.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace kavro_core;
namespace ed = kavro_core::edits;

namespace {

// Shared by the edits below that need a frame grid, such as the side cuts, the splits and the span
// cuts.
constexpr double FPS = 30;

// The working state the random edits rewrite in place. It is separate from the document, which
// receives copies of these lists when a step is saved.
struct Lists {
    kavro_core::lists::List<model::Item> cuts;
    kavro_core::lists::List<overlays::Overlay> overlays;
    kavro_core::lists::List<music::MusicClip> music;
    kavro_core::lists::List<effects::EffectClip> effects;
    kavro_core::lists::List<ed::markers::Marker> markers;
};

// Draws the arguments for the random edits, valid ones mixed with ones an edit has to refuse or
// clamp. The draws share one generator, so adding, removing or reordering a draw changes the rest
// of the run.
class Edits {
  public:
    explicit Edits(std::uint32_t seed) : rng_(seed) {}

    // The cuts are in time order and leave no holes, so the last end is the length of the track.
    double track_end(const Lists& l) const { return l.cuts.empty() ? 0.0 : l.cuts.back().end; }

    // A time on the track, now and then one outside it or no number at all.
    double time(const Lists& l) {
        // Three picks in twenty give a bad time: no number, before the start, or 50 s past the
        // end.
        const int pick = int_below(20);
        if (pick == 0) return NAN;
        if (pick == 1) return -3;
        if (pick == 2) return track_end(l) + 50;
        return std::uniform_real_distribution<double>(0, track_end(l))(rng_);
    }
    // n must be at least 1; with 0 the upper bound n - 1 would wrap round to the largest size.
    std::size_t int_below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    // For 5 items this gives 0 to 6, so 5 and 6 are out of range. The added 2 also keeps the bound
    // valid for an empty list.
    std::size_t index(std::size_t size) { return int_below(size + 2); }  // sometimes past the end
    template <class Clip>
    std::string id_of(const kavro_core::lists::List<Clip>& clips) {
        // The empty check comes first, so the draw below has something to pick from. One draw in
        // ten gives an unknown id even when there are clips.
        if (clips.empty() || int_below(10) == 0) return "no-such-id";
        return clips[int_below(clips.size())].id;
    }
    std::optional<std::uint64_t> lane() {
        // Picks 0 to 11 are lanes, 12 and 13 stand for no lane given.
        const std::size_t pick = int_below(14);
        return pick >= 12 ? std::nullopt : std::optional<std::uint64_t>(pick);
    }
    double speed() {
        // Ordinary speeds next to zero, a huge value and NaN, so the clamping and refusing paths
        // run as well.
        static constexpr double SPEEDS[] = {0, 1e9, 0.5, 2, 1, 0.25, NAN, 3.7};
        return SPEEDS[int_below(std::size(SPEEDS))];
    }
    // The counter is shared by all prefixes, so no two calls return the same id.
    std::string fresh(std::string_view prefix) { return std::string(prefix) + "-p" + std::to_string(++made_); }

  private:
    std::mt19937 rng_;
    int made_ = 0;
};

// The absolute keyframe times of a clip: start + t of each key.
template <class Clip>
std::vector<double> key_times(const Clip& clip) {
    // Stays empty for a clip without keys, and then there is nothing to compare.
    std::vector<double> out;
    const json::Value* keys = clip.extra.if_contains("keys");
    if (keys == nullptr || !keys->is_object()) return out;
    for (const auto& member : keys->get_object()) {
        // Expects the form with_keys writes: a member holds an array of objects that have a t.
        for (const json::Value& k : member.value().get_array()) {
            // Rounding to the microsecond removes noise from the addition. A t that is no number
            // is skipped.
            if (auto t = json::as_number(k.at("t"))) out.push_back(json::round_us(clip.start + *t));
        }
    }
    return out;
}

// The pointer leads into the list passed in, so it is valid only while that list is alive and
// unchanged. Null means the id is absent.
template <class Clip>
const Clip* find(const kavro_core::lists::List<Clip>& clips, std::string_view id) {
    for (const Clip& c : clips) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

// Start trims of layers and effect clips keep every key on its timeline time.
template <class Clip>
void expect_keys_stay(const kavro_core::lists::List<Clip>& before, const kavro_core::lists::List<Clip>& after,
                      const std::string& id) {
    const Clip* a = find(before, id);
    const Clip* b = find(after, id);
    // Nothing to check when the id was unknown, or when the start did not move, as after an end
    // trim or a refused edit.
    if (a == nullptr || b == nullptr || a->start == b->start) return;
    const std::vector<double> was = key_times(*a);
    const std::vector<double> now = key_times(*b);
    // A trim must not drop keys, not even those that now lie before the new start.
    ASSERT_EQ(was.size(), now.size());
    // Both sides were rounded to the microsecond, so they may differ slightly without a key having
    // moved. A start moved from 2 to 3 must turn t 1 into 0, as both mean 3 s.
    for (std::size_t k = 0; k < was.size(); ++k) EXPECT_NEAR(was[k], now[k], 2e-6) << id;
}

// The assertions return from this function only, so the caller has to wrap it to stop the test.
void expect_times_sound(const Lists& l) {
    // An end that is NaN fails too, since a comparison with NaN is false.
    const auto sound = [](double start, double end) { return std::isfinite(start) && start >= 0 && end >= start; };
    // Carries the end of the previous cut. It starts at 0, so the first cut has to begin there.
    double end = 0;
    for (const auto& c : l.cuts) {
        ASSERT_TRUE(sound(c.start, c.end)) << c.start << " " << c.end;
        ASSERT_NEAR(c.start, end, 1e-6);  // the main track has no holes
        end = c.end;
    }
    // Layers, music and effect clips must have a length above zero, while a cut of zero length is
    // accepted.
    for (const auto& o : l.overlays) ASSERT_TRUE(sound(o.start, o.end) && o.end > o.start) << o.id;
    // An offset below zero would ask for music before the start of its track.
    for (const auto& m : l.music) ASSERT_TRUE(sound(m.start, m.end) && m.end > m.start && m.offset >= 0) << m.id;
    for (const auto& e : l.effects) ASSERT_TRUE(sound(e.start, e.end) && e.end > e.start) << e.id;
    for (const auto& m : l.markers) ASSERT_TRUE(std::isfinite(m.time) && m.time >= 0) << m.id;
}

// Adds keyframes to some clips so the edits have keys to keep on their times.
void with_keys(Lists& l) {
    // Two opacity keys at 0.25 s and 1 s after the start of a clip, close enough to it that start
    // trims can pass them.
    const json::Object keys{
        {"opacity", json::Array{json::Object{{"t", 0.25}, {"v", 0}}, json::Object{{"t", 1}, {"v", 1}}}}};
    // Keys go on one layer in three, one effect clip in two and one cut in eleven, so clips with
    // and without keys meet in the same run.
    for (std::size_t k = 0; k < l.overlays.size(); k += 3) l.overlays.edit(k).extra["keys"] = keys;
    for (std::size_t k = 0; k < l.effects.size(); k += 2) l.effects.edit(k).extra["keys"] = keys;
    for (std::size_t k = 0; k < l.cuts.size(); k += 11) {
        // Gaps show nothing, so they get no keys.
        if (!model::is_gap(l.cuts[k])) l.cuts.edit(k).extra["keys"] = keys;
    }
}

}  // namespace

TEST(EditProperty, RandomEditsOfTheLargeProjectOpenAgainUnrepaired) {
    // A big project makes the edits meet crowded lanes and long lists, which short hand-built
    // tracks do not offer.
    auto parsed = json::parse(fixtures::large_project_text({5000, 100, 50, 1000}));
    ASSERT_TRUE(parsed);
    auto valid = validate::validate(*parsed);
    ASSERT_TRUE(valid) << valid.error().message;
    editor_doc::EditorDoc doc = editor_doc::EditorDoc::make(valid->take_project(), {});
    // The edits work on these copies; the document keeps its settings and is filled from them
    // again before a save.
    Lists l{doc.project.items, doc.overlays, doc.music, doc.effects, doc.markers};
    with_keys(l);
    // The fixed seed repeats the same run on one build. The distributions and the order in which
    // arguments are evaluated are left to the compiler and its library, so a step number may mean
    // another edit elsewhere.
    Edits r(20261217);
    // For edits that name new pieces themselves. It draws from the same counter as the other ids,
    // so theirs cannot collide.
    const auto ids = [&r](std::string_view kind) { return r.fresh(kind); };
    ed::side::Locks no_locks;

    using Op = std::function<void(Lists&)>;
    // A step picks one entry at random, each with equal chance. An entry draws its own arguments
    // from r and writes the result back. Edits that can refuse return an empty optional, and the
    // old list then stays.
    const std::vector<std::pair<const char*, Op>> ops = {
        {"move cut",
         [&](Lists& x) { x.cuts = own_track::move_own_cut(x.cuts, r.index(x.cuts.size()), r.index(x.cuts.size())); }},
        {"copy cut",
         [&](Lists& x) { x.cuts = own_track::copy_own_cut(x.cuts, r.index(x.cuts.size()), r.index(x.cuts.size())); }},
        {"trim cut end",
         [&](Lists& x) { x.cuts = own_track::trim_own_end(x.cuts, r.index(x.cuts.size()), r.time(x)); }},
        {"trim cut start",
         [&](Lists& x) {
             // Trims the start in both ways, picked by a coin toss, with a time that may lie
             // outside the cut.
             x.cuts =
                 own_track::trim_own_start(x.cuts, r.index(x.cuts.size()),
                                           r.int_below(2) ? own_track::Trim::Free : own_track::Trim::Ripple, r.time(x));
         }},
        {"trim cut end free",
         [&](Lists& x) { x.cuts = own_track::trim_own_end_free(x.cuts, r.index(x.cuts.size()), r.time(x)); }},
        {"place cut",
         [&](Lists& x) {
             x.cuts = own_track::place_own_cut(x.cuts, r.index(x.cuts.size()),
                                               r.int_below(2) ? own_track::Placing::Copy : own_track::Placing::Move,
                                               r.time(x));
         }},
        {"insert media",
         [&](Lists& x) {
             // Inserted cuts share one visual id, so several cuts with the same id can stand on
             // the track. The duration is set for pictures as well as for footage.
             model::Visual v{"new", r.int_below(2) ? "video" : "image", {}};
             v.extra["durationSeconds"] = 12;
             v.extra["pexelsId"] = 0;
             v.extra["sourceUrl"] = "";
             v.extra["thumbnailUrl"] = "";
             x.cuts = own_track::insert_own_cut(x.cuts, v, r.index(x.cuts.size()), 3);
         }},
        {"transition",
         [&](Lists& x) {
             // The length of the transition comes from the time draw, so it can be NaN, negative
             // or far longer than either cut.
             if (auto out = ed::transitions::set_transition(
                     x.cuts, r.index(x.cuts.size()), ed::transitions::CutTransition::make("dissolve", r.time(x))))
                 x.cuts = std::move(*out);
         }},
        {"cut speed",
         [&](Lists& x) {
             x.cuts =
                 ed::clip_speed::set_speed(x.cuts, r.index(x.cuts.size()), ed::clip_speed::Timing::OwnTrack, r.speed());
         }},
        {"cut curve",
         [&](Lists& x) {
             // Two picks in three ask for the hero curve, the third passes the name none.
             x.cuts = ed::clip_speed::set_curve(x.cuts, r.index(x.cuts.size()), r.int_below(3) ? "hero" : "none",
                                                ed::clip_speed::Timing::OwnTrack);
         }},
        {"cut side",
         [&](Lists& x) {
             if (auto out = ed::side::cut_side(
                     x.cuts, r.index(x.cuts.size()), r.int_below(2) ? ed::side::Side::After : ed::side::Side::Before,
                     r.int_below(2) ? ed::side::Ripple::Yes : ed::side::Ripple::No, r.time(x), FPS))
                 x.cuts = std::move(*out);
         }},
        {"drop layer",
         [&](Lists& x) {
             model::Visual v{"pic", "image", {}};
             v.extra["pexelsId"] = 0;
             v.extra["sourceUrl"] = "";
             v.extra["thumbnailUrl"] = "";
             // The result is a pair whose first half is the new list; the second half is not
             // needed here.
             if (auto out = ed::layers::place_drop(x.overlays, v, r.lane(), r.time(x), r.track_end(x), r.fresh("ov")))
                 x.overlays = std::move(out->first);
         }},
        {"move layer",
         [&](Lists& x) {
             if (auto out =
                     ed::layers::move_overlay(x.overlays, r.id_of(x.overlays), r.lane(), r.time(x), r.track_end(x)))
                 x.overlays = std::move(*out);
         }},
        {"copy layer",
         [&](Lists& x) {
             if (auto out = ed::layers::copy_overlay(x.overlays, r.id_of(x.overlays), r.lane(), r.fresh("ov"),
                                                     r.time(x), r.track_end(x)))
                 x.overlays = std::move(*out);
         }},
        {"remove layer", [&](Lists& x) { x.overlays = ed::layers::remove_overlay(x.overlays, r.id_of(x.overlays)); }},
        {"trim layer",
         [&](Lists& x) {
             // Drawn once and kept, because the check below must look at the same clip that was
             // trimmed.
             const std::string id = r.id_of(x.overlays);
             // Taken before the list is replaced, so the check has the old start and keys to
             // compare with.
             const auto before = x.overlays;
             x.overlays = ed::layers::trim_overlay(x.overlays, id,
                                                   r.int_below(2) ? ed::layers::Edge::End : ed::layers::Edge::Start,
                                                   r.time(x), r.track_end(x));
             expect_keys_stay(before, x.overlays, id);
         }},
        {"split layer",
         [&](Lists& x) {
             if (auto out =
                     ed::layers::split_overlay_at(x.overlays, r.id_of(x.overlays), r.fresh("ov"), r.time(x), FPS))
                 x.overlays = std::move(out->first);
         }},
        {"arrange layer",
         [&](Lists& x) {
             // The cast covers the step values 0 to 3; a further step needs a higher bound here.
             if (auto out = ed::layers::arrange_layer(x.overlays, r.id_of(x.overlays),
                                                      static_cast<ed::layers::ArrangeStep>(r.int_below(4))))
                 x.overlays = std::move(*out);
         }},
        {"move group",
         [&](Lists& x) {
             const auto members = ed::groups::group_members(x.overlays, r.id_of(x.overlays));
             // The difference of two times moves a group in either direction, and it is NaN when
             // either draw is.
             if (auto out = ed::groups::move_group(x.overlays, members, r.time(x) - r.time(x), r.track_end(x)))
                 x.overlays = std::move(*out);
         }},
        {"layer speed",
         [&](Lists& x) {
             x.overlays = ed::clip_speed::set_overlay_speed(x.overlays, r.id_of(x.overlays),
                                                            ed::clip_speed::End::Bounded, r.speed(), r.track_end(x));
         }},
        {"add music",
         [&](Lists& x) {
             // New clips reuse the track of the first clip, or a default one when no music is
             // left.
             music::MusicTrack track = x.music.empty() ? music::MusicTrack{} : x.music.front().track;
             // Drawn once so that start and end belong together, 4 s apart; a NaN reaches both.
             const double t = r.time(x);
             if (auto out = ed::music::add_clip(x.music, track, r.lane(), ed::music::AddKind::Music, r.fresh("music"),
                                                t, t + 4))
                 x.music = std::move(*out);
         }},
        {"move music",
         [&](Lists& x) {
             if (auto out = ed::music::move_clip(x.music, r.id_of(x.music), r.lane(), r.time(x), r.track_end(x)))
                 x.music = std::move(*out);
         }},
        {"trim music",
         [&](Lists& x) {
             if (auto out = ed::music::trim_clip(x.music, r.id_of(x.music),
                                                 r.int_below(2) ? ed::music::Edge::End : ed::music::Edge::Start,
                                                 r.time(x), r.track_end(x)))
                 x.music = std::move(*out);
         }},
        {"split music",
         [&](Lists& x) {
             if (auto out = ed::music::split_clip(x.music, r.id_of(x.music), r.fresh("music"), r.time(x)))
                 x.music = std::move(*out);
         }},
        {"add effect",
         [&](Lists& x) {
             if (auto out =
                     ed::effects::add_effect(x.effects, "blur", r.fresh("fx"), r.lane(), r.time(x), r.track_end(x)))
                 x.effects = std::move(*out);
         }},
        {"trim effect",
         [&](Lists& x) {
             const std::string id = r.id_of(x.effects);
             // As with the layers, the old list is kept so that a moved start can be checked
             // against its keys.
             const auto before = x.effects;
             x.effects = ed::effects::trim_effect(x.effects, id,
                                                  r.int_below(2) ? ed::effects::Edge::End : ed::effects::Edge::Start,
                                                  r.time(x), r.track_end(x));
             expect_keys_stay(before, x.effects, id);
         }},
        {"paste effect",
         [&](Lists& x) {
             // An empty list would give the draw below a bound of 0.
             if (x.effects.empty()) return;
             if (auto out = ed::effects::paste_effect(x.effects, x.effects[r.int_below(x.effects.size())],
                                                      r.fresh("fx"), r.time(x), r.track_end(x)))
                 x.effects = std::move(*out);
         }},
        {"add marker",
         [&](Lists& x) {
             if (auto out = ed::markers::add_marker(x.markers, r.fresh("mk"), "red", r.time(x), r.track_end(x)))
                 x.markers = std::move(*out);
         }},
        {"move marker",
         [&](Lists& x) {
             x.markers = ed::markers::move_marker(x.markers, r.id_of(x.markers), r.time(x), r.track_end(x));
         }},
        {"split all",
         [&](Lists& x) {
             if (auto out = ed::side::split_all_at(std::move(x.cuts), std::move(x.overlays), std::move(x.music),
                                                   no_locks, ids, r.time(x), FPS)) {
                 x.cuts = std::move(out->cuts);
                 x.overlays = std::move(out->layers);
                 x.music = std::move(out->music);
             }
         }},
        {"cut span",
         [&](Lists& x) {
             // The span is 3 s long and may begin before the track, lie past its end or be no
             // number.
             const double a = r.time(x);
             ed::span_cut::Tracks t{x.cuts, x.overlays, x.music, x.effects, x.markers};
             if (auto out = ed::span_cut::cut_spans(t, {{a, a + 3}}, ids, FPS).tracks) {
                 // A span cut changes the five lists together, so they are replaced as one and
                 // stay in step.
                 x = Lists{std::move(out->cuts), std::move(out->overlays), std::move(out->music),
                           std::move(out->effects), std::move(out->markers)};
             }
         }},
        {"trim together",
         [&](Lists& x) {
             // Either id may be unknown, so the edit also runs with a layer or a music clip that
             // is not there.
             auto out = ed::trim_together::trim_together(x.overlays, x.music, {r.id_of(x.overlays)}, {r.id_of(x.music)},
                                                         r.time(x), r.time(x), FPS, r.track_end(x),
                                                         ed::trim_together::Edge::End);
             // This edit returns lists in every case, so there is no refusal to test for.
             x.overlays = std::move(out.overlays);
             x.music = std::move(out.music);
         }},
    };

    for (int step = 0; step < 2000; ++step) {
        const auto& [name, op] = ops[r.int_below(ops.size())];
        // Names the step and the edit in a failure message, which is how a failing run is traced
        // back.
        SCOPED_TRACE(::testing::Message() << "step " << step << ": " << name);
        op(l);
        // The edit transaction keeps the main track as long as the other tracks need.
        double reach = 0;
        for (const auto& o : l.overlays) reach = std::max(reach, o.end);
        for (const auto& e : l.effects) reach = std::max(reach, e.end);
        for (const auto& m : l.music) reach = std::max(reach, m.end);
        // An empty result leaves the cuts as they are. This comes before the duration is read, so
        // markers in the added room are not dropped.
        if (auto roomed = ed::room::with_layer_room(l.cuts, reach)) l.cuts = std::move(*roomed);
        // Markers past the end of a shortened track are the editor's to drop when it writes the document.
        const double duration = l.cuts.empty() ? 0.0 : l.cuts.back().end;
        l.markers.erase_if([&](const ed::markers::Marker& m) { return m.time > duration; });
        // Without the wrapper a fatal failure inside the helper would end the helper alone, and
        // the run would go on with broken lists.
        ASSERT_NO_FATAL_FAILURE(expect_times_sound(l));

        // Saving and opening again (every tenth result: the document has 5,000 cuts).
        if (step % 10 != 9) continue;
        doc.project.items = l.cuts;
        // Taken from the same cuts as the line above, so the saved length matches the end of the
        // track.
        doc.project.duration = duration;
        doc.overlays = l.overlays;
        doc.music = l.music;
        doc.effects = l.effects;
        doc.markers = l.markers;
        auto reopened = validate::validate(doc.data());
        ASSERT_TRUE(reopened) << reopened.error().message;
        // Opening can succeed by repairing the data, so success alone is not enough: the edits
        // must leave nothing to repair. The first repair is printed.
        ASSERT_TRUE(reopened->repairs.empty()) << validate::note(reopened->repairs.front());
        // Built only for the checks. The next step goes on from the lists in l, so the effects of
        // earlier edits add up over the run.
        const editor_doc::EditorDoc again = editor_doc::EditorDoc::make(reopened->take_project(), {});
        // Counts the clips that did not make it into the reopened document. The sizes below show
        // the same list by list, against what was saved.
        ASSERT_EQ(again.dropped, 0u);
        ASSERT_EQ(again.overlays.size(), l.overlays.size());
        ASSERT_EQ(again.music.size(), l.music.size());
        ASSERT_EQ(again.effects.size(), l.effects.size());
        ASSERT_EQ(again.markers.size(), l.markers.size());
    }
}
