// The main-track rules that change a long track in place (tidying gaps, turning cuts into gaps, in a track known to
// be tidy too, ripple deletes) against straightforward versions that build the track again cut by cut: random
// tracks of every shape, and chains of random deletes on the large project, must come out the same to the last
// kept key and index.
#include "kavro_core/edits/gaps.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"

#include "fixtures.h"
#include "support/clips.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

using namespace kavro_core;
using model::Item;
namespace clips = kavro_core::test_clips;
namespace gaps = edits::gaps;

namespace {

// ---- The rules as they read, cut by cut -----------------------------------------------------------------

lists::List<Item> reference_tidy(const lists::List<Item>& cuts) {
    if (std::none_of(cuts.begin(), cuts.end(), [](const Item& c) { return model::is_gap(c); })) return cuts;
    lists::List<Item> out;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const Item& cut = cuts[k];
        const bool gap = model::is_gap(cut);
        const bool after_gap = !out.empty() && model::is_gap(out.back());
        if (gap && after_gap && gaps::trailer(cut) == gaps::trailer(out.back())) {
            out.edit_back().end = cut.end;
            continue;
        }
        out.push_back_from(cuts, k);
        if ((gap || after_gap) && cut.extra.contains("transitionIn")) {
            json::remove(out.edit_back().extra, "transitionIn");
        }
    }
    model::renumber(out);
    return out;
}

lists::List<Item> reference_delete_cuts(const lists::List<Item>& cuts, const std::vector<std::size_t>& positions) {
    lists::List<Item> out = cuts;
    bool any = false;
    for (std::size_t p : positions) {
        if (p >= cuts.size() || model::is_gap(cuts[p])) continue;
        out.set(p, gaps::as_gap(cuts[p]));
        any = true;
    }
    return any ? reference_tidy(out) : out;
}

lists::List<Item> reference_laid_out(lists::List<Item> cuts) {
    double end = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const Item& cut = cuts[k];
        const double start = end;
        const double stop = json::round_us(end + (cut.end - cut.start));
        if (std::bit_cast<std::uint64_t>(cut.start) != std::bit_cast<std::uint64_t>(start) ||
            std::bit_cast<std::uint64_t>(cut.end) != std::bit_cast<std::uint64_t>(stop) || cut.index_shift != 0) {
            Item& moved = cuts.edit(k);
            moved.start = start;
            moved.end = stop;
            moved.index_shift = 0;
        }
        end = stop;
    }
    if (!cuts.empty() && cuts.front().extra.contains("transitionIn")) json::remove(cuts.edit(0).extra, "transitionIn");
    return cuts;
}

lists::List<Item> reference_ripple_delete(const lists::List<Item>& cuts, const std::vector<std::size_t>& positions) {
    std::vector<bool> dropped(cuts.size(), false);
    bool any = false;
    for (std::size_t p : positions) {
        if (p < cuts.size()) dropped[p] = any = true;
    }
    if (!any) return cuts;
    lists::List<Item> rest;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (!dropped[k]) rest.push_back_from(cuts, k);
    }
    return reference_laid_out(std::move(rest));
}

// ---- Comparing -------------------------------------------------------------------------------------------

// Equal to the last bit: every saved index, every time, every kept key in its order. Cuts both tracks share are
// the same stored cut and are not looked into.
void expect_same_track(const lists::List<Item>& got, const lists::List<Item>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(model::index_of(got, k), model::index_of(want, k));
        if (got.shares(k, want, k)) continue;
        EXPECT_EQ(got[k], want[k]);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k].start), std::bit_cast<std::uint64_t>(want[k].start));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got[k].end), std::bit_cast<std::uint64_t>(want[k].end));
        EXPECT_EQ(clips::kept_text(got[k]), clips::kept_text(want[k]));
    }
}

// ---- Random tracks ---------------------------------------------------------------------------------------

class RandomTrack {
  public:
    explicit RandomTrack(std::uint32_t seed) : rng_(seed) {}

    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

    // Up to 30 cuts and gaps, runs of gaps with and without the hook mark, transitions anywhere, now and then an
    // index that is not the position, a hole or an overlap, and kept keys in varied orders.
    lists::List<Item> track() {
        lists::List<Item> out;
        const std::size_t n = below(31);
        double t = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double length = 0.25 * static_cast<double>(1 + below(12));
            const bool gap = below(5) < 2;
            std::string kept = "{";
            auto add = [&](const char* member) {
                if (kept.size() > 1) kept += ',';
                kept += member;
            };
            if (below(3) == 0) add(R"("speed":2)");
            if (gap) add(R"("gap":true)");
            if (below(3) == 0) add(R"("hookIntro":true)");
            if (below(5) < 2) add(R"("transitionIn":{"type":"wipe","duration":0.5})");
            if (below(4) == 0) add(R"("sound":{"volumeDb":-6})");
            kept += '}';
            Item c = clips::scripted_cut(t, t + length, kept, below(2) == 0);
            if (below(8) == 0) c.index_shift = below(4);
            out.push_back(std::move(c));
            t += length + (below(10) == 0 ? 0.5 : 0) - (below(12) == 0 ? 0.125 : 0);
        }
        return out;
    }

    // Positions for a delete: mostly in range, now and then repeated or past the end.
    std::vector<std::size_t> positions(std::size_t size) {
        std::vector<std::size_t> out;
        const std::size_t n = below(4);
        for (std::size_t i = 0; i < n; ++i) out.push_back(below(size + 3));
        if (!out.empty() && below(4) == 0) out.push_back(out.front());
        return out;
    }

  private:
    std::mt19937 rng_;
};

// The large project's main track, gaps and transitions as it was saved.
lists::List<Item> large_main_track() {
    auto valid = validate::validate(json::parse(fixtures::large_project_text()).value());
    EXPECT_TRUE(valid.has_value());
    return valid ? valid->take_project().items : lists::List<Item>{};
}

}  // namespace

TEST(TrackInPlace, RandomTracksTidyDeleteAndRippleAsTheCutByCutRules) {
    RandomTrack random(20240611);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const lists::List<Item> track = random.track();
        const std::vector<std::size_t> at = random.positions(track.size());
        {
            SCOPED_TRACE("tidy");
            expect_same_track(gaps::tidy_gaps(track), reference_tidy(track));
        }
        {
            SCOPED_TRACE("delete into gaps");
            expect_same_track(gaps::delete_cuts(track, at), reference_delete_cuts(track, at));
        }
        {
            // A tidy track is tidied only where the new gaps lie.
            SCOPED_TRACE("delete into gaps in a tidy track");
            const lists::List<Item> tidy = clips::track(reference_tidy(track));
            ASSERT_TRUE(gaps::tidy_between(tidy, 0, tidy.size()));
            expect_same_track(gaps::delete_cuts(tidy, at, gaps::Known::Tidy), reference_delete_cuts(tidy, at));
        }
        {
            SCOPED_TRACE("ripple delete");
            expect_same_track(own_track::ripple_delete(track, at), reference_ripple_delete(track, at));
        }
        {
            SCOPED_TRACE("laid out");
            expect_same_track(own_track::laid_out(track), reference_laid_out(track));
        }
        if (HasFailure()) break;
    }
}

TEST(TrackInPlace, ChainsOfDeletesOnTheLargeProjectAsTheCutByCutRules) {
    // Each delete works on what the one before left, so the gaps merged and the transitions dropped along the way
    // are met again.
    const lists::List<Item> start = large_main_track();
    ASSERT_GT(start.size(), 1000u);
    RandomTrack random(7);
    lists::List<Item> gapped = start;
    lists::List<Item> rippled = own_track::packed(start);
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        const std::vector<std::size_t> at = {random.below(gapped.size()), random.below(gapped.size())};
        const lists::List<Item> want = reference_delete_cuts(gapped, at);
        expect_same_track(gaps::delete_cuts(gapped, at), want);
        // The track as saved is tidy, and so is every track a delete leaves.
        ASSERT_TRUE(gaps::tidy_between(gapped, 0, gapped.size()));
        lists::List<Item> next = gaps::delete_cuts(gapped, at, gaps::Known::Tidy);
        expect_same_track(next, want);
        gapped = std::move(next);

        const std::vector<std::size_t> one = {random.below(rippled.size())};
        lists::List<Item> closed = own_track::ripple_delete(rippled, one);
        expect_same_track(closed, reference_ripple_delete(rippled, one));
        rippled = std::move(closed);
        if (HasFailure()) break;
    }
}
