/*
 * Checks the export settings from both sides. Stored settings are read over a base, where a bad
 * value leaves the base's value and the result is written out complete in a fixed order. Values
 * from outside go through refusal, which returns a sentence for a bad value and nothing for a good
 * one. The rate table is checked separately for size, codec and frame rate.
 */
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
    // A custom rate is held to 1 to 150 and rounded to one decimal, so 0.04 gives 1.0 and 12.345
    // gives 12.3. Wrong types are not converted: "30" as text and 1 for a boolean keep the base.
    // Storing only vp9 also changes the format, because the base's container cannot hold it.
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
        // Overwriting a key that the base already has leaves its position alone, so the text
        // comparison below also checks the field order.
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
    // At 1080p and 30 the hevc rates times 0.85 give the av1 ones after rounding to one decimal: 8
    // gives 6.8, 9.6 gives 8.16 and so 8.2, and 15 gives 12.75 and so 12.8. An unknown resolution
    // still gets a table.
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

// A value from outside is checked against the settings' own tables, and one outside them is refused in a sentence
// that names it and what is taken; every value of the tables is taken, a rate as a number or as its text.
TEST(ExportSettingsRecord, AValueOutsideTheTablesIsRefusedNamingItAndWhatIsTaken) {
    using export_settings::refusal;
    const std::string rates = "take 23.976, 24, 25, 29.97, 30, 50, 59.94, 60 or 120.";
    struct Case {
        const char* key;
        const char* value;
        std::string said;
    };
    const Case refused[] = {
        {"fps", "10000", "There is no frame rate 10000: " + rates},
        {"fps", "0", "There is no frame rate 0: " + rates},
        {"fps", "-1", "There is no frame rate -1: " + rates},
        {"fps", R"("fast")", "There is no frame rate \u201cfast\u201d: " + rates},
        {"fps", R"("30 fps")", "There is no frame rate \u201c30 fps\u201d: " + rates},
        {"fps", "true", "There is no frame rate true: " + rates},
        {"format", R"("xyz")", "There is no format \u201cxyz\u201d: take mp4, mov or webm."},
        {"format", R"("MP4")", "There is no format \u201cMP4\u201d: take mp4, mov or webm."},
        {"codec", R"("nope")",
         "There is no codec \u201cnope\u201d: take avc, hevc, hevc10, av1, vp9, prores, prores_hq or prores_4444."},
        {"resolution", R"("9k")", "There is no resolution \u201c9k\u201d: take 480p, 720p, 1080p, 2k, 4k or 8k."},
        {"resolution", "1080", "There is no resolution 1080: take 480p, 720p, 1080p, 2k, 4k or 8k."},
        {"bitrate", R"("max")", "There is no bit rate \u201cmax\u201d: take lower, recommended, higher or custom."},
        {"gifFps", "13", "There is no GIF frame rate 13: take 10, 12, 15, 20 or 25."},
        {"captionsFormat", R"("ass")",
         "There is no captions format \u201cass\u201d: take srt, vtt, ttml, scc, stl, dfxp or txt."},
        {"fps", R"("a\u001b[2Jb")", "There is no frame rate \u201ca\\u001B[2Jb\u201d: " + rates},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        EXPECT_EQ(refusal(c.key, parsed(c.value)), c.said);
    }
    // Frame rates are compared as numbers, so 120.0 is the same as 120 and "29.97" is taken as
    // text. A key without a table, such as zoom, is never refused here, and reading stored
    // settings drops it.
    const std::pair<const char*, const char*> taken[] = {
        {"fps", "23.976"},
        {"fps", R"("29.97")"},
        {"fps", "30"},
        {"fps", "120.0"},
        {"format", R"("webm")"},
        {"codec", R"("prores_4444")"},
        {"resolution", R"("8k")"},
        {"bitrate", R"("custom")"},
        {"gifFps", R"("12")"},
        {"rateMode", R"("cbr")"},
        {"zoom", "7"},
    };
    for (const auto& [key, value] : taken) {
        SCOPED_TRACE(std::string(key) + " " + value);
        EXPECT_EQ(refusal(key, parsed(value)), std::nullopt);
    }
    // Reading stored settings goes through the same check: what it refuses keeps the base's value.
    const ExportSettings base = ExportSettings::defaults("1080p", 30);
    const auto read = ExportSettings::from_json(parsed(R"({"fps":10000,"format":"xyz","codec":"nope","resolution":"9k",
                                                           "bitrate":"max"})"),
                                                base);
    // Five bad values at once change nothing, so the refused codec has not moved the container
    // either.
    EXPECT_EQ(read, base);
}
