// The editing rules a step asks: what the main track does under each project kind and magnet, and when a dragged
// time snaps.
#include "kavro_core/edit_rules.h"

#include <gtest/gtest.h>

#include "kavro_core/edits/snap.h"
#include "kavro_core/own_track.h"

namespace {

namespace rules = kavro_core::edit_rules;
using kavro_core::edits::snap::Snapping;
using rules::MainTrack;
using rules::SnapKey;

// A script's track keeps its lines with the magnet on too: a trim of it closes nothing up and nothing packs it.
TEST(EditRules, TheMainTrackRipplesOnlyInAnOwnProjectWithTheMagnetOn) {
    struct Case {
        bool own;
        bool magnet;
        MainTrack main;
        kavro_core::own_track::Trim trim;
        bool packs;
    };
    const Case cases[] = {
        {false, true, MainTrack::Script, kavro_core::own_track::Trim::Free, false},
        {false, false, MainTrack::Script, kavro_core::own_track::Trim::Free, false},
        {true, true, MainTrack::Ripple, kavro_core::own_track::Trim::Ripple, true},
        {true, false, MainTrack::Free, kavro_core::own_track::Trim::Free, false},
    };
    kavro_core::own_track::TrackFacts gapless;
    gapless.gaps = kavro_core::own_track::TrackFacts::Gaps{};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "own " << c.own << ", magnet " << c.magnet);
        const rules::Rules r({.own = c.own, .magnet = c.magnet});
        EXPECT_EQ(r.main_track(), c.main);
        EXPECT_EQ(r.ripples(), c.main == MainTrack::Ripple);
        EXPECT_EQ(r.trim(), c.trim);
        EXPECT_EQ(r.may_pack(nullptr), c.packs) << "a track not known";
        EXPECT_FALSE(r.may_pack(&gapless)) << "a track known to hold no gap before its last cut";
    }
}

TEST(EditRules, ADraggedTimeSnapsWithTheSwitchOnUnlessTheKeyHoldsItOff) {
    struct Case {
        bool snapping;
        SnapKey key;
        Snapping snaps;
    };
    const Case cases[] = {
        {true, SnapKey::Up, Snapping::On},
        {true, SnapKey::Held, Snapping::Off},
        {false, SnapKey::Up, Snapping::Off},
        {false, SnapKey::Held, Snapping::Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "snapping " << c.snapping << ", key held " << (c.key == SnapKey::Held));
        const rules::Rules r({.own = true, .snapping = c.snapping});
        EXPECT_EQ(r.snapping(c.key), c.snaps);
    }
}

}  // namespace
