#include "kavro_core/clip_sound.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using namespace kavro_core;
using kavro_test::object;

TEST(ClipSound, ReadsVolumeWithinBoundsAndTheChain) {
    struct Case {
        const char* sound;
        std::optional<double> volume_db;
        const char* chain;  // compact text of the chain when read
    };
    const Case cases[] = {
        {R"({"volumeDb":0})", 0, "{}"},
        {R"({"volumeDb":-60,"pan":0.5})", -60, R"({"pan":0.5})"},
        {R"({"volumeDb":20})", 20, "{}"},
        {R"({"volumeDb":-6.5})", -6.5, "{}"},
        {R"({"volumeDb":-60.5})", std::nullopt, ""},
        {R"({"volumeDb":21})", std::nullopt, ""},
        {R"({"volumeDb":20.000001})", std::nullopt, ""},
        {R"({"volumeDb":"3"})", std::nullopt, ""},
        {R"({"volumeDb":null,"pan":1})", std::nullopt, ""},
        {R"({"pan":1})", std::nullopt, ""},
        {R"(null)", std::nullopt, ""},
        {R"([{"volumeDb":0}])", std::nullopt, ""},
        {R"({"curve":1,"pan":1,"volumeDb":2,"fx":[],"Pan":3})", 2, R"({"pan":1,"fx":[]})"},
        {R"({"voiceEnhance":{"on":true},"isolate":true,"denoise":0.3,"track":"a","voice":"v","fill":null,)"
         R"("pan":-1,"fx":"any","volumeDb":1})",
         1,
         R"({"voiceEnhance":{"on":true},"isolate":true,"denoise":0.3,"track":"a","voice":"v","fill":null,)"
         R"("pan":-1,"fx":"any"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        json::Kept extra = object(R"({"speed":2})");
        extra["sound"] = *json::parse(c.sound);
        auto read = clip_sound::clip_sound_of(extra);
        ASSERT_EQ(read.has_value(), c.volume_db.has_value());
        if (!read) continue;
        EXPECT_EQ(read->volume_db, *c.volume_db);
        EXPECT_EQ(json::to_text(read->chain), c.chain);
    }
}

TEST(ClipSound, OnAndOffReadTheirOwnKey) {
    const json::Kept off_only = object(R"({"soundOff":{"volumeDb":-3,"fx":[1]}})");
    EXPECT_FALSE(clip_sound::clip_sound_of(off_only).has_value());
    auto off = clip_sound::clip_sound_off_of(off_only);
    ASSERT_TRUE(off.has_value());
    EXPECT_EQ(off->volume_db, -3);
    EXPECT_EQ(json::to_text(off->chain), R"({"fx":[1]})");

    const json::Kept both = object(R"({"sound":{"volumeDb":4},"soundOff":{"volumeDb":99}})");
    EXPECT_EQ(clip_sound::clip_sound_of(both), (clip_sound::ClipSound{{}, 4}));
    EXPECT_FALSE(clip_sound::clip_sound_off_of(both).has_value());
}
