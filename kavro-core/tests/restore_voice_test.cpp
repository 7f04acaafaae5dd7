#include "kavro_core/restore_voice.h"

#include "kavro_core/history.h"
#include "kavro_core/restore_points.h"
#include "store_test_util.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace store_test;
using kavro_test::put;
using kavro_test::slurp;
namespace fs = std::filesystem;
namespace points = kavro_core::restore_points;

// The document of a video voiced by `take`: its voiceover's description names the voicing, as each voicing's does.
Doc voicing(Doc d, std::string_view take) {
    return d.extra(fmt::format(R"("sources":{{"voiceover":{{"service":"stand-in","take":"{}"}}}},)", take));
}

// The finished video is kept with its voiceover when a second run saves; that run's voiceover replaces it. A
// restore of the video's copy keeps the version in place with its voiceover first, so restoring back gives the
// second run's sound again, and neither restore changes what any point kept.
TEST(RestoreVoice, ARestoreAndRestoringBackPlayTheVoiceoversTheirPointsKept) {
    Fixture f;
    const fs::path folder = f.root / "abc";
    const fs::path voice = folder / "voiceover.wav";
    place(f.root, Doc("abc").cuts(3));
    put(voice, "RIFF first run");
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").cuts(4))));
    const auto listed = points::list(folder);
    ASSERT_EQ(listed.points.size(), 1u);
    const std::string video = listed.points.front().id;
    const fs::path video_voice = *points::kept_voice(folder, video);
    ASSERT_EQ(slurp(video_voice), "RIFF first run");
    // A voiceover in place that is the kept one already is left as it is: it stays one file on disk.
    const auto mark = fsx::mark_of(voice);
    ASSERT_TRUE(points::put_back_voice(folder, video));
    EXPECT_EQ(fsx::mark_of(voice), mark);
    ASSERT_TRUE(f.store.write_asset("abc", "voiceover.wav", "RIFF second run"));

    // Restoring the video's copy.
    const auto before = history::record(folder, {"Before a restore"}, project(Doc("abc").cuts(4)), t0());
    ASSERT_TRUE(before);
    ASSERT_TRUE(points::keep_voice(folder, before->id));
    ASSERT_TRUE(points::put_back_voice(folder, video));
    EXPECT_EQ(slurp(voice), "RIFF first run");
    EXPECT_EQ(slurp(*points::kept_voice(folder, before->id)), "RIFF second run");

    // And back.
    ASSERT_TRUE(points::put_back_voice(folder, before->id));
    EXPECT_EQ(slurp(voice), "RIFF second run");
    EXPECT_EQ(slurp(video_voice), "RIFF first run");
    EXPECT_EQ(slurp(*points::kept_voice(folder, before->id)), "RIFF second run");
}

// A point that kept no voiceover leaves the one in place; an id that names no point writes nothing.
TEST(RestoreVoice, WhatIsNotKeptIsNeverWritten) {
    Fixture f;
    const fs::path folder = f.root / "abc";
    const fs::path voice = folder / "voiceover.wav";
    place(f.root, Doc("abc").cuts(0));
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").cuts(3))));
    put(voice, "RIFF the video");
    put(folder / "x.wav", "RIFF elsewhere");
    const std::string before_the_video = points::list(folder).points.front().id;
    ASSERT_FALSE(fs::exists(*points::kept_voice(folder, before_the_video)));
    for (const std::string& id :
         {before_the_video, std::string("1741083630123-abcdef"), std::string("../x"), std::string("")}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(points::put_back_voice(folder, id).has_value(), history::is_step_id(id));
        EXPECT_EQ(slurp(voice), "RIFF the video");
    }
    EXPECT_FALSE(points::keep_voice(folder, "../x"));
    EXPECT_FALSE(points::keep_voice(folder, before_the_video)) << "the store keeps its copies' voiceovers itself";
}

// The voiceovers kept with versions the history no longer lists go when the next one is kept; the store's own stay.
TEST(RestoreVoice, VoiceoversOfVersionsTheHistoryDroppedAreRemoved) {
    Fixture f;
    const fs::path folder = f.root / "abc";
    place(f.root, Doc("abc").cuts(3));
    put(folder / "voiceover.wav", "RIFF voice");
    ASSERT_TRUE(f.store.save("abc", project(Doc("abc").cuts(4))));
    const std::string copy = points::list(folder).points.front().id;
    const fs::path dropped = folder / "restore" / "1741083630123-abcdef.wav";
    put(dropped, "RIFF old");
    const auto step = history::record(folder, {"Before a restore"}, project(Doc("abc").cuts(4)), t0());
    ASSERT_TRUE(step);
    ASSERT_TRUE(points::keep_voice(folder, step->id));
    EXPECT_FALSE(fs::exists(dropped));
    EXPECT_TRUE(fs::exists(*points::kept_voice(folder, step->id)));
    EXPECT_TRUE(fs::exists(*points::kept_voice(folder, copy)));
}

// Every version the history records keeps the voiceover it plays with: a point restores its own voice whichever
// kind it is, versions made while one voiceover was in place share one file, and the list says which points kept one.
TEST(RestoreVoice, EveryRecordedVersionKeepsItsVoiceoverOnceAndTheListSaysWhichDid) {
    Fixture f;
    const fs::path folder = f.root / "abc";
    const fs::path voice = folder / "voiceover.wav";
    place(f.root, Doc("abc").cuts(3));
    // A version from before versions kept voices, of a voicing no point keeps.
    const auto old = history::record(folder, {"Edit"}, project(voicing(Doc("abc").cuts(3), "old")), t0());
    ASSERT_TRUE(old);
    put(voice, "RIFF script A");
    const auto opened = points::record_with_voice(folder, {"Opened"}, project(voicing(Doc("abc").cuts(3), "A")), t0());
    const auto bigger =
        points::record_with_voice(folder, {"AI \u00b7 Bigger captions"}, project(voicing(Doc("abc").cuts(3), "A")),
                                  t0() + std::chrono::seconds(1));
    ASSERT_TRUE(opened);
    ASSERT_TRUE(bigger);
    ASSERT_TRUE(f.store.write_asset("abc", "voiceover.wav", "RIFF script B"));
    const auto second = points::record_with_voice(
        folder, {"AI \u00b7 Second video"}, project(voicing(Doc("abc").cuts(2), "B")), t0() + std::chrono::seconds(2));
    ASSERT_TRUE(second);

    EXPECT_EQ(fsx::mark_of(*points::kept_voice(folder, opened->id)),
              fsx::mark_of(*points::kept_voice(folder, bigger->id)))
        << "one voiceover kept once for the points that share it";
    const auto listed = points::list(folder);
    EXPECT_TRUE(listed.voice_now);
    for (const auto& point : listed.points) {
        SCOPED_TRACE(point.kept_for);
        EXPECT_EQ(point.voice_kept, point.id != old->id);
    }
    struct Case {
        std::string id;
        points::VoiceBack back;
        std::optional<std::string> voice;  // none: the video plays without one
    };
    for (const Case& c : {Case{opened->id, points::VoiceBack::Own, "RIFF script A"},
                          Case{second->id, points::VoiceBack::Own, "RIFF script B"},
                          Case{bigger->id, points::VoiceBack::Own, "RIFF script A"},
                          Case{old->id, points::VoiceBack::Without, std::nullopt}}) {
        SCOPED_TRACE(c.id);
        const auto back = points::put_back_voice(folder, c.id);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.back);
        EXPECT_EQ(fs::exists(voice) ? std::optional(slurp(voice)) : std::nullopt, c.voice)
            << "a point none of whose voice is kept plays without the other video's";
    }
    EXPECT_EQ(slurp(*points::kept_voice(folder, second->id)), "RIFF script B");
}

// A voiceover put back is the very file its point kept, not a copy of it: the points kept after a restore link that
// one file as the first points did, and what a point kept never changes when another voiceover is put in place.
TEST(RestoreVoice, AVoiceoverPutBackIsKeptOnceByThePointsAfterIt) {
    Fixture f;
    const fs::path folder = f.root / "abc";
    const fs::path voice = folder / "voiceover.wav";
    place(f.root, Doc("abc").cuts(3));
    put(voice, "RIFF script A");
    const auto a = points::record_with_voice(folder, {"AI \u00b7 Made the video"}, project(Doc("abc").cuts(3)), t0());
    ASSERT_TRUE(a);
    ASSERT_TRUE(f.store.write_asset("abc", "voiceover.wav", "RIFF script B"));
    const auto b = points::record_with_voice(folder, {"AI \u00b7 Made the video"}, project(Doc("abc").cuts(2)),
                                             t0() + std::chrono::seconds(1));
    ASSERT_TRUE(b);

    ASSERT_TRUE(points::put_back_voice(folder, a->id));
    EXPECT_EQ(slurp(voice), "RIFF script A");
    EXPECT_EQ(fsx::mark_of(voice), fsx::mark_of(*points::kept_voice(folder, a->id))) << "the kept file itself";
    const auto after = points::record_with_voice(folder, {"Before a restore"}, project(Doc("abc").cuts(3)),
                                                 t0() + std::chrono::seconds(2));
    ASSERT_TRUE(after);
    EXPECT_EQ(fsx::mark_of(*points::kept_voice(folder, after->id)), fsx::mark_of(*points::kept_voice(folder, a->id)))
        << "a point kept after the restore keeps no copy of its own";

    ASSERT_TRUE(points::put_back_voice(folder, b->id));
    EXPECT_EQ(slurp(voice), "RIFF script B");
    ASSERT_TRUE(f.store.write_asset("abc", "voiceover.wav", "RIFF script C"));
    for (const auto& [id, kept] : {std::pair{a->id, "RIFF script A"}, std::pair{b->id, "RIFF script B"},
                                   std::pair{after->id, "RIFF script A"}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(slurp(*points::kept_voice(folder, id)), kept) << "what a point kept stays as it was";
    }
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        EXPECT_FALSE(kavro_os::is_temp_name(it->path().filename().native())) << it->path();
    }
}

// A point whose own file of its voiceover was removed by hand plays the same voiceover kept with another point (one
// file on disk again). When no file of it is left, the other video's voiceover in
// place goes (the point kept before the restore holds it) and the video plays without one; a voiceover in place that
// no point keeps stays, so nothing is ever lost.
TEST(RestoreVoice, APointWhoseVoiceFileIsGonePlaysTheSameVoiceKeptElsewhereOrNone) {
    Fixture f;
    const fs::path folder = f.root / "abc";
    const fs::path voice = folder / "voiceover.wav";
    place(f.root, voicing(Doc("abc").cuts(3), "owls"));
    put(voice, "RIFF owls");
    std::vector<std::string> owls;
    for (int i = 0; i < 3; ++i) {
        const auto step = points::record_with_voice(folder, {"Edit"}, project(voicing(Doc("abc").cuts(3 + i), "owls")),
                                                    t0() + std::chrono::seconds(i));
        ASSERT_TRUE(step);
        owls.push_back(step->id);
    }
    const std::string removed = owls[1];
    fs::remove(*points::kept_voice(folder, removed));
    const auto point_of = [&](const std::string& id) {
        const auto listed = points::list(folder);
        const auto it = std::find_if(listed.points.begin(), listed.points.end(),
                                     [&](const points::Point& p) { return p.id == id; });
        return it == listed.points.end() ? points::Point{} : *it;
    };
    EXPECT_TRUE(point_of(removed).voice_kept) << "the same voiceover is kept with the other points";
    EXPECT_EQ(points::voice_for(folder, removed), points::VoiceBack::Same);

    // The bees video takes the folder's place.
    place(f.root, voicing(Doc("abc").cuts(2), "bees"));
    ASSERT_TRUE(f.store.write_asset("abc", "voiceover.wav", "RIFF bees"));
    const auto bees = points::record_with_voice(
        folder, {"AI \u00b7 Bees"}, project(voicing(Doc("abc").cuts(2), "bees")), t0() + std::chrono::seconds(5));
    ASSERT_TRUE(bees);
    auto back = points::put_back_voice(folder, removed);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, points::VoiceBack::Same);
    EXPECT_EQ(slurp(voice), "RIFF owls") << "the owls video plays its own voice, not the bees video's";
    EXPECT_EQ(fsx::mark_of(voice), fsx::mark_of(*points::kept_voice(folder, owls[0]))) << "one file on disk";
    EXPECT_EQ(slurp(*points::kept_voice(folder, bees->id)), "RIFF bees");

    // No file of the owls voice is kept with a point any more: the one in place, which no point keeps, stays.
    for (const auto& id : owls) fs::remove(*points::kept_voice(folder, id));
    EXPECT_FALSE(point_of(removed).voice_kept);
    back = points::put_back_voice(folder, removed);
    EXPECT_FALSE(back) << "a voiceover no point keeps is never taken away";
    EXPECT_EQ(slurp(voice), "RIFF owls");

    // With the bees voice in place (kept with its point), the owls video plays without a voice.
    ASSERT_TRUE(points::put_back_voice(folder, bees->id));
    ASSERT_EQ(slurp(voice), "RIFF bees");
    back = points::put_back_voice(folder, removed);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, points::VoiceBack::Without);
    EXPECT_FALSE(fs::exists(voice));
    EXPECT_EQ(slurp(*points::kept_voice(folder, bees->id)), "RIFF bees") << "the bees voice is still kept";
    ASSERT_TRUE(points::put_back_voice(folder, bees->id));
    EXPECT_EQ(slurp(voice), "RIFF bees") << "and comes back with its point";
}

}  // namespace
