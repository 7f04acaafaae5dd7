/*
 * Checks how an item's chroma key, luma key and deflicker data are read from JSON into typed
 * settings. A missing or mistyped required part makes the whole setting absent, while a number out
 * of range is limited and rounded instead. The chroma cases are also written and read again.
 */
#include "kavro_core/keying.h"
#include "kavro_core/deflicker.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kavro_core;
using kavro_test::object;

TEST(ClipKeying, ChromaKeyNeedsEveryPart) {
    struct Case {
        const char* json;
        std::optional<keying::ChromaKey> want;
    };
    // In the first case that reads, 10.5 rounds to 11, -4 is raised to 0, 300 is cut to 100 and
    // the colour comes back in capitals. The 1 under "off" is not the boolean true, so the key
    // stays on.
    const Case cases[] = {
        {R"({})", std::nullopt},
        {R"({"chroma":"#00ff00"})", std::nullopt},
        {R"({"chroma":{"color":"#00ff00","intensity":10,"shadow":20}})", std::nullopt},
        {R"({"chroma":{"color":"green","intensity":10,"shadow":20,"feather":30}})", std::nullopt},
        {R"({"chroma":{"color":"#00ff0","intensity":10,"shadow":20,"feather":30}})", std::nullopt},
        {R"({"chroma":{"color":"#00fg00","intensity":10,"shadow":20,"feather":30}})", std::nullopt},
        {R"({"chroma":{"color":"#00ff00","intensity":"10","shadow":20,"feather":30}})", std::nullopt},
        {R"({"chroma":{"color":"#00b1ff","intensity":10.5,"shadow":-4,"feather":300,"off":1}})",
         keying::ChromaKey{"#00B1FF", 11, 0, 100, false}},
        {R"({"chroma":{"color":"#ABCDEF","intensity":0,"shadow":0.4,"feather":99.5,"off":true}})",
         keying::ChromaKey{"#ABCDEF", 0, 0, 100, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        json::Object item = object(c.json);
        EXPECT_EQ(keying::chroma_of(item), c.want);
        // Without a key there is nothing to write back.
        if (!c.want) continue;
        json::Object again;
        keying::set_chroma(again, c.want);
        EXPECT_EQ(keying::chroma_of(again), c.want) << "the written key reads back as itself";
    }
}

TEST(ClipKeying, LumaKeyNeedsAModeAndNumbers) {
    struct Case {
        const char* json;
        std::optional<keying::LumaKey> want;
    };
    // The mode must match exactly, so "Light" is refused. The two flags hold the light mode and
    // "off": 12.5 with "light" and "off" gives level 13 and both flags true.
    const Case cases[] = {
        {R"({"luma":{"mode":"Light","level":10,"soft":10}})", std::nullopt},
        {R"({"luma":{"mode":"dark","level":10}})", std::nullopt},
        {R"({"luma":{"mode":"dark","level":null,"soft":10}})", std::nullopt},
        {R"({"luma":{"mode":"dark","level":-10,"soft":250.5}})", keying::LumaKey{0, 100, false, false}},
        {R"({"luma":{"mode":"light","level":12.5,"soft":0,"off":true}})", keying::LumaKey{13, 0, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(keying::luma_of(object(c.json)), c.want);
    }
    json::Object nan_level;
    // Parsed text cannot hold a NaN, so this tree is built in code.
    nan_level["luma"] = json::Object{{"mode", "dark"}, {"level", std::nan("")}, {"soft", 1}};
    EXPECT_EQ(keying::luma_of(nan_level), std::nullopt);
}

TEST(ClipDeflicker, ReadsLevelsAndSettings) {
    struct Case {
        const char* json;
        std::optional<deflicker::DeflickerData> want;
    };
    // Unusable levels are skipped, but two must remain: [0.5,-1,"x"] keeps one and gives nothing,
    // while [0.5,-1,null,0.6] reads as 0.5 and 0.6. A rate of 120 reads and 120.5 does not.
    // Strength and "t0" never spoil the data: 62.5 rounds to 63, 400 is cut to 100, and a negative
    // or mistyped "t0" becomes 0.
    const Case cases[] = {
        {R"({"deflicker":{"levels":[0.5,0.6],"fps":0}})", std::nullopt},
        {R"({"deflicker":{"levels":[0.5,0.6],"fps":120.5}})", std::nullopt},
        {R"({"deflicker":{"levels":[0.5,-1,"x"],"fps":30}})", std::nullopt},
        {R"({"deflicker":{"levels":{"a":1},"fps":30}})", std::nullopt},
        {R"({"deflicker":{"levels":[0.5,0.6],"fps":"30"}})", std::nullopt},
        {R"({"deflicker":{"levels":[0.5,-1,null,0.6],"fps":30}})", deflicker::DeflickerData{{0.5, 0.6}, 0, 30, 0}},
        {R"({"deflicker":{"levels":[0,1],"fps":120,"strength":-2.5,"t0":-3}})",
         deflicker::DeflickerData{{0, 1}, 0, 120, 0}},
        {R"({"deflicker":{"levels":[0,1],"fps":24,"strength":62.5,"t0":1.25}})",
         deflicker::DeflickerData{{0, 1}, 63, 24, 1.25}},
        {R"({"deflicker":{"levels":[0,1],"fps":24,"strength":400,"t0":"1"}})",
         deflicker::DeflickerData{{0, 1}, 100, 24, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(deflicker::deflicker_of(object(c.json)), c.want);
    }
}
