#include "kavro_core/editor_doc.h"

#include "fixtures.h"
#include "kavro_core/edits/music.h"
#include "kavro_core/hash.h"
#include "kavro_core/speed.h"
#include "kavro_core/validate.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kavro_core;
using editor_doc::EditorDoc;
using kavro_test::keys_of;

namespace {

EditorDoc open_text(const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << (value ? "" : value.error().message);
    auto project = model::read_project(std::move(*value));
    EXPECT_TRUE(project.has_value()) << (project ? "" : project.error().message);
    return EditorDoc::make(std::move(*project), "/projects/p");
}

EditorDoc open_file(const std::string& name) { return open_text(fixtures::data_file(name)); }

// Saving and opening again must give the same document.
void expect_stable(const EditorDoc& doc) {
    const json::Value first = doc.data();
    EditorDoc again = open_text(json::to_pretty(first));
    EXPECT_EQ(again.dropped, 0u);
    EXPECT_EQ(again.data(), first) << "same keys and values; kept keys now stand in their read order";
}

}  // namespace

TEST(OpenDocument, WritesListsAndDerivedKeysInDocumentKeyOrder) {
    // Stored with "requires" second and "overlays", "music", "captions" last; held with overlays, no music,
    // a marker the editor added and a feature list that stays non-empty.
    EditorDoc doc = open_file("project-overlays.json");
    doc.markers.push_back(edits::markers::Marker{"mk-1", 2.0, "Cue", std::nullopt});
    const json::Value data = doc.data();
    EXPECT_EQ(keys_of(data.as_object()),
              "schemaVersion,markers,id,name,createdAt,updatedAt,script,options,phrases,keywords,words,"
              "candidatesByPhrase,seed,items,duration,overlays,captions,requires");
    // "keyframes" has no detector and is kept because it was stored; "speedCurves" is not used any more.
    EXPECT_EQ(json::to_text(data.at("requires")), R"(["keyframes"])");
    EXPECT_EQ(data.at("schemaVersion"), json::Value(5));
}

TEST(OpenDocument, CleansOverlaysAndCountsWhatItDrops) {
    EditorDoc doc = open_file("project-overlays.json");
    // A bad id, a non-object and one broken music clip; the layer saved past the end is kept within it.
    EXPECT_EQ(doc.dropped, 3u);
    ASSERT_EQ(doc.overlays.size(), 2u);
    EXPECT_EQ(doc.overlays[0].id, "late");
    EXPECT_EQ(doc.overlays[0].end, 10);
    EXPECT_EQ(doc.overlays[1].id, "title");
    EXPECT_EQ(doc.overlays[1].lane, 1u) << "lanes are packed densely";
    EXPECT_EQ(doc.said.changes,
              (std::vector<std::string>{"A clip layer was saved past the video\u2019s end, so it now lies within it "
                                        "(0:09.00\u20130:10.00)."}));
    EXPECT_EQ(keys_of(overlays::write_overlay(doc.overlays[1])), "id,lane,start,end,visual,videoOffset,opacity");
    EXPECT_TRUE(doc.music.empty());
    EXPECT_EQ(doc.project.extra.count("music"), 1u) << "the stored lists stay in the project's kept keys";
    EXPECT_EQ(doc.frame(), "9:16");
    expect_stable(doc);
}

TEST(OpenDocument, EmptyListsRemoveTheirKeys) {
    std::string text = fixtures::data_file("project-markers.json");
    auto value = json::parse(text).value();
    json::set(value.as_object(), "markers", json::Array{});
    json::set(value.as_object(), "lineParts", json::Array{1});
    json::remove(value.at("options").as_object(), "frameRate");  // a rate other than 30 is a feature
    EditorDoc doc = open_text(json::to_text(value));
    EXPECT_TRUE(doc.markers.empty());
    const json::Value data = doc.data();
    EXPECT_FALSE(data.as_object().contains("markers"));
    EXPECT_FALSE(data.as_object().contains("requires"));
    // "markers" stood before "lineParts", the last key, which takes its place.
    EXPECT_TRUE(keys_of(data.as_object()).ends_with("duration,lineParts"));
    EXPECT_EQ(data.at("schemaVersion"), json::Value(2)) << "recomputed: non-empty lineParts";
}

TEST(OpenDocument, SchemaVersionIsAlwaysRecomputed) {
    struct Case {
        const char* name;
        const char* patch;  // members appended to the stored object
        int version;
    };
    const Case cases[] = {
        {"plain", "", 1},
        {"own", R"("kind":"own")", 4},
        {"gap",
         R"("items":[{"index":0,"start":0,"end":8,"phraseIndex":0,"videoOffset":0,"motion":null,)"
         R"("keyword":"","gap":true}])",
         3},
        {"detectable feature no longer used", R"("requires":["speedCurves"])", 1},
        {"feature without a detector", R"("requires":["mask","unknownThing"])", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = json::parse(fixtures::data_file("project-markers.json")).value();
        json::set(value.as_object(), "schemaVersion", 250);
        json::remove(value.at("options").as_object(), "frameRate");
        if (*c.patch) {
            auto patch = json::parse(std::string("{") + c.patch + "}").value();
            for (const auto& kv : patch.as_object()) json::set(value.as_object(), kv.key(), kv.value());
        }
        const json::Value data = open_text(json::to_text(value)).data();
        EXPECT_EQ(data.at("schemaVersion"), json::Value(c.version));
        EXPECT_EQ(data.as_object().contains("requires"), c.version == 5);
    }
}

TEST(OpenDocument, FrameShape) {
    struct Case {
        const char* options_patch;
        const char* frame;
    };
    const Case cases[] = {
        {R"("orientation":"portrait")", "9:16"},
        {R"("orientation":"Portrait")", "16:9"},
        {R"("orientation":"landscape")", "16:9"},
        {R"("orientation":"portrait","frame":"")", ""},
        {R"("orientation":"portrait","frame":"4:5")", "4:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options_patch);
        auto value = json::parse(fixtures::data_file("project-markers.json")).value();
        auto patch = json::parse(std::string("{") + c.options_patch + "}").value();
        for (const auto& kv : patch.as_object()) json::set(value.at("options").as_object(), kv.key(), kv.value());
        EXPECT_EQ(open_text(json::to_text(value)).frame(), c.frame);
    }
}

TEST(OpenDocument, FrameRateIsAlwaysUsable) {
    // The rate a document holds in memory is not always a validated one (an edit, a test, a default): every
    // caller gets a rate it can divide by.
    const std::pair<std::optional<double>, double> cases[] = {
        {std::nullopt, 30},
        {24, 24},
        {30000.0 / 1001, 30000.0 / 1001},
        {0, 30},
        {-25, 30},
        {std::numeric_limits<double>::quiet_NaN(), 30},
        {std::numeric_limits<double>::infinity(), 30},
    };
    for (const auto& [stored, usable] : cases) {
        SCOPED_TRACE(stored ? *stored : -1);
        EditorDoc doc;
        doc.project.options.frame_rate = stored;
        EXPECT_EQ(doc.frame_rate(), usable);
    }
}

TEST(OpenDocument, DerivesWordsPhrasesAndTransitionWindows) {
    EditorDoc doc = open_file("project-markers.json");
    EXPECT_EQ(doc.words.size(), 2u) << "an entry that is not a timed word is left out";
    EXPECT_EQ(doc.phrases.size(), 2u);
    EXPECT_EQ(doc.spans.size(), 2u);
    EXPECT_EQ(doc.line_starts, (std::set<std::uint64_t>{0, 1}));
    // The dissolve of 0.4 s into the cut at 4 s, at the project's 25 fps: 10 frames around frame 100.
    ASSERT_TRUE(doc.windows.contains(1));
    EXPECT_EQ(doc.windows.find(1)->first, 95);
    EXPECT_EQ(doc.windows.find(1)->end, 105);

    auto value = json::parse(fixtures::data_file("project-markers.json")).value();
    json::remove(value.at("options").as_object(), "frameRate");
    EditorDoc at30 = open_text(json::to_text(value));
    ASSERT_TRUE(at30.windows.contains(1));
    EXPECT_EQ(at30.windows.find(1)->frames, 12) << "without a frame rate the windows use 30 fps";
}

TEST(OpenDocument, MarkersAreCleanedAndWhatMovedIsSaid) {
    EditorDoc doc = open_file("project-markers.json");
    EXPECT_EQ(doc.dropped, 0u);
    ASSERT_EQ(doc.markers.size(), 5u);
    EXPECT_EQ(doc.markers[0].time, 0.0) << "saved before the video";
    EXPECT_EQ(doc.markers[1].id, "a");
    EXPECT_EQ(doc.markers[1].time, 1.0);
    EXPECT_FALSE(doc.markers[1].color.has_value()) << "not one of the six colours";
    EXPECT_EQ(doc.markers[2].name, "") << "a name that is not text";
    EXPECT_NE(doc.markers[2].id, "b") << "an id taken by an earlier marker gets a fresh one";
    EXPECT_EQ(doc.markers[3].name, "Second");
    EXPECT_EQ(doc.markers[4].id, "late");
    EXPECT_EQ(doc.markers[4].time, 8.0) << "saved past the end";
    EXPECT_EQ(doc.said.changes.size(), 2u);
    expect_stable(doc);
}

TEST(OpenDocument, EffectsMusicAndSpeedFixtures) {
    EditorDoc fx = open_file("project-effects.json");
    EXPECT_EQ(fx.effects.size(), 1u);
    EXPECT_EQ(fx.dropped, 3u);
    EXPECT_EQ(fx.effects[0].end, 3.0) << "effect times are rounded to the microsecond";
    expect_stable(fx);

    EditorDoc music = open_file("project-music.json");
    EXPECT_EQ(music.dropped, 1u + 0u + 0u) << "only the clip without a track is left out";
    EXPECT_EQ(music.music.size(), 2u);
    expect_stable(music);

    EditorDoc sp = open_file("project-speed.json");
    EXPECT_EQ(speed::rate_of(model::shown(sp.project.items[0])), 2.0);
    ASSERT_TRUE(speed::curve_of(model::shown(sp.project.items[1])).has_value());
    const json::Value data = sp.data();
    EXPECT_EQ(json::to_text(data.at("requires")), R"(["speedCurves","frameRate"])");
    expect_stable(sp);
}

TEST(OpenDocument, LargeProjectOpensCleansAndSavesStably) {
    EditorDoc doc = open_text(fixtures::large_project_text());
    EXPECT_EQ(doc.project.items.size(), 5000u);
    EXPECT_EQ(doc.overlays.size(), overlays::MAX_OVERLAYS);
    EXPECT_EQ(doc.music.size(), 50u);
    EXPECT_EQ(doc.words.size(), 10000u);
    EXPECT_EQ(doc.phrases.size(), 1000u);
    EXPECT_EQ(doc.markers.size(), 150u);
    // Every overlay is looked at; of the music only the first 100 elements are, and 50 are kept: the count left out
    // is true all the same, the music past the hundredth counted unread.
    EXPECT_EQ(doc.dropped, (2000u - 100u) + (500u - 50u));
    EXPECT_FALSE(doc.windows.all().empty());
    expect_stable(doc);
}

// The saved bytes of the large project are pinned: the project file is read by other versions of the program and
// compared by tools, so a faster writer or reader must give the same text, key order included. Opening the saved
// document again in memory (its tree handed over, as an in-memory reopen does) and saving it gives the same bytes.
constexpr std::size_t SAVED_SIZE = 2295435;
constexpr std::uint64_t SAVED_HASH = 3291155141368445366u;

TEST(OpenDocument, LargeProjectSavesTheSameBytesAndAgainAfterReopening) {
    auto parsed = json::parse(fixtures::large_project_text());
    ASSERT_TRUE(parsed);
    auto valid = validate::validate(std::move(*parsed), validate::Origin::Text);
    ASSERT_TRUE(valid) << valid.error().message;
    const EditorDoc doc = EditorDoc::make(valid->take_project(), {});
    const std::string text = json::to_text(doc.data());
    EXPECT_EQ(text.size(), SAVED_SIZE);
    EXPECT_EQ(hash::siphash13(text), SAVED_HASH);

    auto reopened = validate::validate(doc.data());
    ASSERT_TRUE(reopened) << reopened.error().message;
    EXPECT_TRUE(reopened->repairs.empty());
    const EditorDoc again = EditorDoc::make(reopened->take_project(), {});
    EXPECT_EQ(again.dropped, 0u);
    EXPECT_TRUE(json::to_text(again.data()) == text) << "the reopened project saves other bytes";
}

// A project the editor saved reopens with every clip on its saved lane: the sound on the lower lane deleted, the
// song left alone on the upper lane stays there, in memory as in the file.
TEST(OpenDocument, ClipsReopenOnTheLanesTheyWereSavedOn) {
    EditorDoc doc = open_file("project-music.json");
    ASSERT_EQ(doc.music.size(), 2u);
    ASSERT_EQ(doc.music[1].id, "m2");
    ASSERT_EQ(doc.music[1].lane, 0u);
    ASSERT_EQ(doc.music[0].lane, 1u);
    doc.music = edits::music::remove_clip(doc.music, "m2");
    const json::Value saved = doc.data();
    EditorDoc again = open_text(json::to_text(saved));
    EXPECT_EQ(again.music, doc.music);
    EXPECT_EQ(again.music[0].lane, 1u);
    EXPECT_EQ(again.data(), saved) << "the next save writes what the file holds";
    EXPECT_TRUE(again.said.changes.empty());
}
