#include "kavro_core/export_settings.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

using namespace kavro_core;
using export_settings::ExportSettings;
using kavro_test::object;
using kavro_test::parsed;

// Stored settings read over the defaults and written again: what is written is what the export window keeps.
TEST(ExportSettingsRecord, StoredValuesAreRepairedAndWrittenInFieldOrder) {
    const ExportSettings base = ExportSettings::defaults("1080p", 30);
    struct Case {
        const char* name;
        const char* stored;
        // Members of the written object that differ from the base's (every other member is the base's); numbers
        // are written as floats.
        const char* changed;
    };
    const Case cases[] = {
        {"nothing stored", "{}", "{}"},
        {"not an object", "[1]", "{}"},
        {"unknown keys are not kept", R"({"zoom":2,"video":false})", R"({"video":false})"},
        {"a rate outside the table", R"({"fps":48,"gifFps":13})", "{}"},
        {"rates in the tables", R"({"fps":29.97,"gifFps":25})", R"({"fps":29.97,"gifFps":25.0})"},
        {"custom rate clamped and rounded", R"({"customMbps":400})", R"({"customMbps":150.0})"},
        {"custom rate below the floor", R"({"customMbps":0.04})", R"({"customMbps":1.0})"},
        {"custom rate to one decimal", R"({"customMbps":12.345})", R"({"customMbps":12.3})"},
        {"texts outside their tables", R"({"codec":"h266","resolution":"3k","stillAt":"start","gifSize":"99p"})", "{}"},
        {"mistyped values keep the base", R"({"video":"yes","codec":7,"fps":"30","captions":1})", "{}"},
        {"a codec the container cannot take moves the container", R"({"codec":"vp9"})",
         R"({"codec":"vp9","format":"webm"})"},
        {"a container chosen with its codec stays", R"({"codec":"prores","format":"mov"})",
         R"({"codec":"prores","format":"mov"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportSettings read = ExportSettings::from_json(parsed(c.stored), base);
        json::Object want = base.to_json();
        for (const auto& kv : object(c.changed)) want[kv.key()] = kv.value();
        const json::Object written = read.to_json();
        EXPECT_EQ(kavro_test::keys_of(written), kavro_test::keys_of(base.to_json()));
        EXPECT_EQ(json::to_text(written), json::to_text(want));
        // What is written reads back as the same settings.
        EXPECT_EQ(ExportSettings::from_json(json::Value(written), ExportSettings{}), read);
    }
}

TEST(ExportSettingsRecord, RateTableFollowsSizeCodecAndRate) {
    struct Case {
        const char* resolution;
        const char* codec;
        double fps;
        export_settings::Rates want;
    };
    const Case cases[] = {
        {"1080p", "avc", 30, {8.0, 12.0, 15.0}},   {"1080p", "hevc", 30, {8.0, 9.6, 15.0}},
        {"1080p", "av1", 30, {6.8, 8.2, 12.8}},    {"8k", "avc", 120, {192.0, 240.0, 288.0}},
        {"unknown", "avc", 24, {6.4, 11.0, 12.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resolution) + " " + c.codec);
        EXPECT_EQ(export_settings::rate_table(c.resolution, c.codec, c.fps), c.want);
    }
}
