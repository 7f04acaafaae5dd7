// What opening says of the stored layers, music and effects it left out or changed: each by the name a person
// knows it by.
#include "kavro_core/kept_clips.h"
#include "kavro_core/effects.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace json = kavro_core::json;
namespace kept_clips = kavro_core::kept_clips;

// Builds one stored text layer as JSON, lasting one second from start. The lane is pasted in raw,
// so a caller passes 0 for a number or "0" with its own quotes for a string, which is how the
// unreadable lanes are made. The words are not escaped either, so they must not hold quotes or
// backslashes.
std::string text_layer(std::string_view id, std::string_view lane, double start, std::string_view words) {
    return fmt::format(R"({{"id":"{}","lane":{},"start":{},"end":{},"visual":{{"id":"v-{}","kind":"image",)"
                       R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":"","graphic":{{"kind":"text","text":"{}"}}}},)"
                       R"("videoOffset":0}})",
                       id, lane, start, start + 1, id, words);
}

// Start and lane are raw JSON here too, while the end stays at 8 whatever the start. Text in more
// lands after the closing brace of the track, so it adds fields to the clip itself and has to
// begin with a comma, as ,"sfx":true does.
std::string song(std::string_view id, std::string_view start, std::string_view title, std::string_view more = "",
                 std::string_view lane = "0") {
    return fmt::format(
        R"({{"id":"{}","lane":{},"start":{},"end":8,"offset":0,"volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false,)"
        R"("track":{{"source":"file","url":"media/music-0123456789ab.mp3","title":"{}","author":"","page":null,)"
        R"("license":null,"duration":60}}{}}})",
        id, lane, start, title, more);
}

// The lane is fixed at 0, so a case that needs another one edits the finished string.
std::string effect(std::string_view id, double start, std::string_view name) {
    return fmt::format(R"({{"id":"{}","lane":0,"start":{},"end":{},"effect":"{}"}})", id, start, start + 1, name);
}

// The sentence opening says for the three stored lists, as the open document gathers them.
std::optional<std::string> said_of(const std::string& layers, const std::string& music, const std::string& effects) {
    const json::Value l = json::parse(layers).value();
    const json::Value m = json::parse(music).value();
    const json::Value e = json::parse(effects).value();
    // Not const, because it gathers what the other two lists have to say.
    auto a = kavro_core::overlays::sanitize_overlays(&l, 20);
    const auto b = kavro_core::music::sanitize_music_clips(&m, 20);
    const auto c = kavro_core::effects::sanitize_effects(&e, 20);
    // The order of these calls is the order in the sentence: layers, then music, then effects. The
    // mixed case relies on it by expecting the song before the effect.
    a.said.add(b.said);
    a.said.add(c.said);
    // The count is passed apart from the names because a loss can have no name: layers stored as
    // {} rather than a list add 1 to the count, which gives "and 1 more" after the two named
    // clips.
    return kept_clips::sentence(a.dropped + b.dropped + c.dropped, a.said);
}

TEST(KeptClips, WhatOpeningLeftOutOrChangedIsSaidByName) {
    struct Case {
        const char* what;
        std::string layers = "[]", music = "[]", effects = "[]";
        // Left empty, this means that opening says nothing at all, which differs from an empty
        // sentence.
        std::optional<std::string> said;
    };
    // Cuts out the 13 characters of "duck":false, so that the field is missing. Both calls need
    // the same arguments, since the offset found in one string is used on the other; if the text
    // were not found, replace would throw.
    const std::string duckless = song("s", "0", "Bed").replace(song("s", "0", "Bed").find(R"("duck":false,)"), 13, "");
    // In the case with seven texts, all are on lane 0: the first runs from 0 to 1 and the other
    // six from 0.5 to 1.5, so they overlap it and are dropped. Five are named and the sixth
    // becomes "and 1 more".
    const std::vector<Case> cases = {
        {"nothing to say", fmt::format("[{}]", text_layer("a", "0", 1, "Hi")),
         fmt::format("[{}]", song("s", "0", "Bed")), fmt::format("[{}]", effect("e", 0, "blur")), std::nullopt},
        {"a text", fmt::format("[{}]", text_layer("bad id", "0", 1, "Hello")), "[]", "[]",
         "The text \u201cHello\u201d could not be kept and was left out."},
        {"a song", "[]", fmt::format("[{}]", duckless), "[]",
         "The song \u201cBed\u201d could not be kept and was left out."},
        {"a sound", "[]", fmt::format("[{}]", song("s", "0", "Door", R"(,"sfx":true)", R"("x")")), "[]",
         "The sound \u201cDoor\u201d was saved on a lane that can\u2019t be used, so it is on the lowest lane where "
         "it fits."},
        {"an effect on a lane written as text", "[]", "[]",
         fmt::format("[{}]",
                     effect("e", 0, "blur").replace(effect("e", 0, "blur").find(R"("lane":0)"), 8, R"("lane":"0")")),
         "The effect \u201cblur\u201d was saved on a lane that can\u2019t be used, so it is on the lowest lane where "
         "it fits."},
        {"an effect", "[]", "[]", fmt::format("[{}]", effect("e", 30, "glow")),
         "The effect \u201cglow\u201d could not be kept and was left out."},
        {"one of each, and a list that isn't one", "{}", fmt::format("[{}]", duckless),
         fmt::format("[{}]", effect("e", 30, "glow")),
         "3 saved clips could not be kept and were left out: the song \u201cBed\u201d, the effect "
         "\u201cglow\u201d and 1 more."},
        {"more than are named",
         fmt::format("[{},{},{},{},{},{},{}]", text_layer("a", "0", 0, "one"), text_layer("b", "0", 0.5, "two"),
                     text_layer("c", "0", 0.5, "three"), text_layer("d", "0", 0.5, "four"),
                     text_layer("e", "0", 0.5, "five"), text_layer("f", "0", 0.5, "six"),
                     text_layer("g", "0", 0.5, "seven")),
         "[]", "[]",
         "6 saved clips could not be kept and were left out: the text \u201ctwo\u201d, the text \u201cthree\u201d, "
         "the text \u201cfour\u201d, the text \u201cfive\u201d, the text \u201csix\u201d and 1 more."},
        {"a lane written as text, and a song saved before the video starts",
         fmt::format("[{},{}]", text_layer("a", "0", 1, "Kept"), text_layer("b", R"("0")", 1, "Moved")),
         fmt::format("[{}]", song("s", "-2", "Bed")), "[]",
         "The text \u201cMoved\u201d was saved on a lane that can\u2019t be used, so it is on the lowest lane where it "
         "fits. The song \u201cBed\u201d was saved starting before the video, so it now starts with it."},
    };
    for (const Case& c : cases) {
        // Names the case in a failure, as the loop carries on through the rest.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(said_of(c.layers, c.music, c.effects), c.said);
    }
}

// A layer whose lane can't be read is kept where it fits, after every layer that keeps its own lane.
TEST(KeptClips, ALayerWhoseLaneCantBeReadGoesWhereItFits) {
    // The unreadable lanes are the string "two" and the fraction 2.5. Layer x is stored first on
    // purpose: placed in stored order, it would take lane 0 from 1 to 2 and collide with a.
    const std::string stored =
        fmt::format("[{},{},{},{}]", text_layer("x", R"("two")", 1, "x"), text_layer("a", "0", 1, "a"),
                    text_layer("b", "1", 1.5, "b"), text_layer("y", "2.5", 5, "y"));
    const json::Value v = json::parse(stored).value();
    const auto out = kavro_core::overlays::sanitize_overlays(&v, 20);
    EXPECT_EQ(out.dropped, 0u);
    std::vector<std::string> placed;
    for (const auto& layer : out.overlays) placed.push_back(fmt::format("{}@{}", layer.id, layer.lane));
    // Layer x runs from 1 to 2, which meets a on lane 0 and b (1.5 to 2.5) on lane 1, so it goes
    // to lane 2. Layer y runs from 5 to 6, where lane 0 is free. The result is ordered by lane,
    // then by start.
    EXPECT_EQ(placed, (std::vector<std::string>{"a@0", "y@0", "b@1", "x@2"}));
    // One change each for x and y; a and b kept their lanes and are not mentioned.
    EXPECT_EQ(out.said.changes.size(), 2u);
}

}  // namespace
