/*
 * Checks the export settings and the names of the files an export writes, by plain calls with
 * fixed values. Settings start from defaults, go to JSON and back, and change through the codec,
 * container and preset helpers; rates, size estimates and short texts are then worked out from
 * them. Unknown input mostly gets a fallback instead of an error, so many cases pair a bad value
 * with the value that must replace it. The name tests turn raw text into a base name, then plan a
 * whole set of target paths against real files in a scratch folder.
 */
#include "kavro_export/settings.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "support/media.h"

#include <fstream>

namespace {

using namespace kavro_export::settings;
namespace json = kavro_core::json;

// The text must be valid JSON, since parse throws on anything else. Values of the wrong type or
// shape do get through to from_json, and those are what the cases try.
ExportSettings read(std::string_view text, const ExportSettings& base = ExportSettings::defaults("1080p", 30)) {
    return ExportSettings::from_json(boost::json::parse(text), base);
}

TEST(ExportSettings, DefaultsFollowTheProject) {
    const auto s = ExportSettings::defaults("720p", 25);
    EXPECT_EQ(s.resolution, "720p");
    EXPECT_EQ(s.fps, 25);
    EXPECT_EQ(s.custom_mbps, 9.0);
    // Neither the resolution nor the frame rate is known, so both fall back. The custom rate fits
    // the fallback: 12.0 is also the middle rate the table test expects for 1080p avc at 30 fps.
    const auto odd = ExportSettings::defaults("fancy", 48);
    EXPECT_EQ(odd.resolution, "1080p");
    EXPECT_EQ(odd.fps, 30);
    EXPECT_EQ(odd.custom_mbps, 12.0);
}

TEST(ExportSettings, JsonRoundTripKeepsKeyOrder) {
    ExportSettings s = ExportSettings::defaults("4k", 59.94);
    s.gif = true;
    s.captions_format = "vtt";
    const json::Object o = s.to_json();
    // A key added to to_json has to be counted here, and the positions below limit where it may
    // go: customMbps stays fourth and captionsFormat last.
    ASSERT_EQ(o.size(), 21U);
    std::vector<std::string> keys;
    for (const auto& kv : o) keys.emplace_back(kv.key());
    EXPECT_EQ(keys.front(), "video");
    EXPECT_EQ(keys[3], "customMbps");
    EXPECT_EQ(keys.back(), "captionsFormat");
    // The base is a plain ExportSettings{} and not s, so a changed field that to_json dropped
    // would come back with the base's value and make the two differ.
    EXPECT_EQ(ExportSettings::from_json(json::Value(o), ExportSettings{}), s);
}

TEST(ExportSettings, StoredValuesAreCheckedFieldByField) {
    const ExportSettings base = ExportSettings::defaults("1080p", 30);
    struct Case {
        const char* json;
        std::function<bool(const ExportSettings&)> holds;
    };
    // One bad field does not spoil the others: "yes" leaves video on and "999p" gives 320p, while
    // gif and gifFps from the same object hold. Numbers for customMbps are clamped and rounded to
    // a tenth: 0.2 gives 1, 400 gives 150, 12.345 gives 12.3. The frame rate must match a known
    // one, so 29.97 stays but 29.970001 gives 30. If codec and container clash, the codec wins:
    // vp9 with mp4 becomes webm.
    const Case cases[] = {
        {"{}", [&](const ExportSettings& s) { return s == base; }},
        {"[1,2]", [&](const ExportSettings& s) { return s == base; }},
        {"null", [&](const ExportSettings& s) { return s == base; }},
        {R"({"fps": 29.970001})", [](const ExportSettings& s) { return s.fps == 30; }},
        {R"({"fps": 48})", [](const ExportSettings& s) { return s.fps == 30; }},
        {R"({"fps": 25})", [](const ExportSettings& s) { return s.fps == 25; }},
        {R"({"fps": 29.97})", [](const ExportSettings& s) { return s.fps == 29.97; }},
        {R"({"customMbps": 0.2})", [](const ExportSettings& s) { return s.custom_mbps == 1; }},
        {R"({"customMbps": 400})", [](const ExportSettings& s) { return s.custom_mbps == 150; }},
        {R"({"customMbps": 12.345})", [](const ExportSettings& s) { return s.custom_mbps == 12.3; }},
        {R"({"codec": "vp9", "format": "mp4"})",
         [](const ExportSettings& s) { return s.codec == "vp9" && s.format == "webm"; }},
        {R"({"codec": "av1", "format": "webm"})",
         [](const ExportSettings& s) { return s.codec == "av1" && s.format == "webm"; }},
        {R"({"codec": "prores", "format": "mp4"})",
         [](const ExportSettings& s) { return s.codec == "prores" && s.format == "mov"; }},
        {R"({"video": "yes", "gif": true, "gifSize": "999p", "gifFps": 12})",
         [](const ExportSettings& s) { return s.video && s.gif && s.gif_size == "320p" && s.gif_fps == 12; }},
        {R"({"resolution": "2k", "bitrate": "best", "stillAt": "markers", "captionsFormat": "SRT"})",
         [](const ExportSettings& s) {
             return s.resolution == "2k" && s.bitrate == "recommended" && s.still_at == "markers" &&
                    s.captions_format == "srt";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_TRUE(c.holds(read(c.json, base)));
    }
}

TEST(ExportSettings, CodecAndContainerStayCompatible) {
    ExportSettings s = ExportSettings::defaults("1080p", 30);
    s.format = "mov";
    // The container stays if the codec fits it, as hevc does in mov; vp9 does not, so it brings
    // webm along.
    EXPECT_EQ(with_codec(s, "hevc").format, "mov");
    EXPECT_EQ(with_codec(s, "vp9").format, "webm");

    // Fixed answers to which codecs can be used, so the choice below doesn't depend on the machine
    // running the test.
    const auto all = [](std::string_view) { return true; };
    const auto av1_only = [](std::string_view c) { return c == "av1"; };
    const auto none = [](std::string_view) { return false; };
    s = ExportSettings::defaults("1080p", 30);
    // For webm, vp9 comes before av1, which is taken when vp9 is refused. With everything refused
    // the result is still a codec that fits the container, vp9 for webm and avc for mov, never an
    // empty one.
    EXPECT_EQ(with_format(s, "webm", all).codec, "vp9");
    EXPECT_EQ(with_format(s, "webm", av1_only).codec, "av1");
    EXPECT_EQ(with_format(s, "webm", none).codec, "vp9");
    EXPECT_EQ(with_format(s, "mov", none).codec, "avc");
}

TEST(ExportSettings, PresetsApplyAndMatch) {
    // Presets are picked by position below, so reordering the list breaks these checks even if no
    // preset changed.
    const auto presets = ready_presets();
    ASSERT_EQ(presets.size(), 5U);
    EXPECT_EQ(presets[2].label, "Shorts · Reels · TikTok");
    const json::Value youtube(presets[0].values);
    EXPECT_TRUE(is_preset(ExportSettings::defaults("1080p", 30), youtube));
    EXPECT_FALSE(is_preset(ExportSettings::defaults("1080p", 25), youtube));

    const auto small = with_preset(ExportSettings::defaults("1080p", 30), json::Value(presets[3].values));
    EXPECT_EQ(small.resolution, "720p");
    EXPECT_EQ(small.codec, "hevc");
    EXPECT_EQ(small.bitrate, "lower");
    // Applied on top of small: the 720p left from the preset before shows that a preset doesn't
    // reset a field it has no say in.
    const auto sound = with_preset(small, json::Value(presets[4].values));
    EXPECT_FALSE(sound.video);
    EXPECT_TRUE(sound.audio);
    EXPECT_EQ(sound.audio_format, "m4a");
    EXPECT_EQ(sound.resolution, "720p");
}

TEST(ExportSettings, RateTableAndBitRates) {
    struct Case {
        const char* resolution;
        const char* codec;
        double fps;
        Rates rates;
    };
    // Near rates share a row: 29.97 counts as 30, 59.94 as 60, and 24 gives the same as 25. For
    // 1080p avc the 120 fps row is 1.6 times the 60 fps row, with 11.2 × 1.6 = 17.92 given as
    // 17.9. An unknown resolution is rated as 1080p.
    const Case cases[] = {
        {"1080p", "hevc", 30, {8.0, 9.6, 15.0}},     {"8k", "av1", 120, {163.2, 163.2, 244.8}},
        {"1080p", "avc", 25, {6.4, 11.0, 12.0}},     {"1080p", "avc", 29.97, {8.0, 12.0, 15.0}},
        {"1080p", "avc", 59.94, {11.2, 19.0, 22.0}}, {"1080p", "avc", 60, {11.2, 19.0, 22.0}},
        {"1080p", "avc", 120, {17.9, 30.4, 35.2}},   {"nonsense", "avc", 24, {6.4, 11.0, 12.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resolution << " " << c.codec << " " << c.fps);
        EXPECT_EQ(rate_table(c.resolution, c.codec, c.fps), c.rates);
    }

    ExportSettings s = ExportSettings::defaults("4k", 25);
    s = with_codec(s, "prores_hq");
    EXPECT_EQ(video_bitrate(s), 734'100'000U);
    s = ExportSettings::defaults("1080p", 30);
    EXPECT_EQ(video_bitrate(s), 12'000'000U);
    s.bitrate = "custom";
    // The default custom rate is 12.0, the same as the rate just checked, so another number is
    // needed to show which one is used. 7.5 Mbit/s gives 7'500'000 bit/s.
    s.custom_mbps = 7.5;
    EXPECT_EQ(video_bitrate(s), 7'500'000U);
}

TEST(ExportSettings, SizeEstimate) {
    ExportSettings s = ExportSettings::defaults("1080p", 30);
    // 10 s × (192 kbit/s + 12 Mbit/s) × 1.01 / 8
    EXPECT_EQ(estimate_bytes(s, 48'000, 2, 10), 15'392'400U);
    s.video = false;
    s.audio = true;
    // Sound alone is uncompressed here: 48'000 × 2 channels × 2 bytes × 10 s = 1'920'000, plus a
    // 44-byte WAV header. The mp3 below is 192 kbit/s × 10 s / 8 = 240'000, without the 1 % added
    // for video.
    EXPECT_EQ(estimate_bytes(s, 48'000, 2, 10), 1'920'044U);
    s.audio_format = "mp3";
    EXPECT_EQ(estimate_bytes(s, 48'000, 2, 10), 240'000U);
    EXPECT_EQ(estimate_bytes(s, 48'000, 2, -5), 0U);
}

TEST(ExportSettings, SmallTexts) {
    // The size names the shorter side. 320 × 16 / 9 is 568.9, cut to 568, and an unknown size
    // counts as 320p.
    EXPECT_EQ(gif_dimensions("16:9", "320p"), std::make_pair(568U, 320U));
    EXPECT_EQ(gif_dimensions("9:16", "320p"), std::make_pair(320U, 568U));
    EXPECT_EQ(gif_dimensions("16:9", "999p"), std::make_pair(568U, 320U));
    EXPECT_EQ(gif_dimensions("1:1", "240p"), std::make_pair(240U, 240U));

    EXPECT_EQ(still_label(0, 30), "00-00-00-00");
    // The first argument is a frame number: 1962 frames at 30 fps are 65 seconds and 12 frames.
    EXPECT_EQ(still_label(65 * 30 + 12, 30), "00-01-05-12");
    // A second at 29.97 fps holds 30 frame numbers, 0 to 29. Cut to 29 frames a second, this one
    // would already read 00-00-01-00.
    EXPECT_EQ(still_label(29, 29.97), "00-00-00-29");
    EXPECT_EQ(still_label(-4, 30), "00-00-00-00");

    EXPECT_EQ(format_duration(3605), "1h 0m 5s");
    EXPECT_EQ(format_duration(123), "2m 3s");
    EXPECT_EQ(format_duration(45), "45s");
    // Rounding comes before the split into units, or this would read "60s".
    EXPECT_EQ(format_duration(59.6), "1m 0s");
    EXPECT_EQ(format_duration(-3), "0s");

    EXPECT_EQ(codec_label("prores_4444"), "Apple ProRes 4444");
    EXPECT_EQ(codec_label("zzz"), "H.264");

    ExportSettings s;
    s.format = "mov";
    s.codec = "prores_hq";
    // An empty result means transparency is possible. The message names the codec when the
    // container could carry transparency with another one; mp4 gets the general text.
    EXPECT_EQ(transparent_blocked(s), "This computer can\u2019t keep the transparency with Apple ProRes 422 HQ.");
    s.codec = "prores_4444";
    EXPECT_FALSE(transparent_blocked(s));
    s.format = "mp4";
    s.codec = "avc";
    EXPECT_EQ(transparent_blocked(s), "A transparent video is a WebM (VP9) or a MOV (HEVC or ProRes 4444).");
}

// A file name keeps every letter of the name, in any script, and emoji; only what a file name can't hold or must
// not show is replaced: the folder separator, NUL and other control characters, and the characters that turn the
// text around (a name would read backwards), a run of them by one "_".
TEST(ExportNames, BaseNamesAreSafe) {
    // Only the last extension goes, and spaces and dots at the ends are trimmed. Names Windows
    // reserves for devices get a "_", in any letter case, but com0 and console are not among them.
    // If nothing useful is left, the name is "Kavro video".
    const std::pair<std::string, std::string> cases[] = {
        {"My Video.MP4", "My Video"},
        {"clip.mp4.mov", "clip.mp4"},
        {"Trip: day 1/2", "Trip: day 1_2"},
        {"Trip: day 1", "Trip: day 1"},
        {"Café ☕ night", "Café ☕ night"},
        {"\u05E1\u05E8\u05D8 \u05E7\u05E6\u05E8", "\u05E1\u05E8\u05D8 \u05E7\u05E6\u05E8"},
        {"\u65C5\u884C\u306E\u8A18\u9332 \U0001F1EF\U0001F1F5 \U0001F468\u200D\U0001F469\u200D\U0001F467",
         "\u65C5\u884C\u306E\u8A18\u9332 \U0001F1EF\U0001F1F5 \U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"\u0645\u0644\u0641 credits", "\u0645\u0644\u0641 credits"},
        {"evil\u202Egpj.mp4", "evil_gpj"},
        {"a\u2066b\u2069\u200Ec", "a_b_c"},
        {std::string("tab\there\nnul") + '\0' + "end", "tab_here_nul_end"},
        {"bad \xC3\x28 byte", "bad _( byte"},
        {"a/b//c", "a_b_c"},
        {"a??b", "a??b"},
        {"a__b", "a__b"},
        {"  ...hidden ", "hidden"},
        {"...", "Kavro video"},
        {"", "Kavro video"},
        {"..", "Kavro video"},
        {"nul", "nul_"},
        {"Lpt7", "Lpt7_"},
        {"com0", "com0"},
        {"console", "console"},
        {std::string(300, 'x'), std::string(120, 'x')},
        // Long names keep whole characters, at most 120 of them and 200 bytes.
        {std::string(150, 'x') + "\u05D0", std::string(120, 'x')},
        {[] {
             std::string h;
             for (int i = 0; i < 130; ++i) h += "\u05D0";
             return h;
         }(),
         [] {
             // This letter takes two bytes in UTF-8, so the 200-byte limit stops at 100 letters,
             // before the limit of 120 characters is reached.
             std::string h;
             for (int i = 0; i < 100; ++i) h += "\u05D0";
             return h;
         }()},
        {"\u202E\u202E", "Kavro video"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(export_base_name(in), out);
    }
}

TEST(ExportNames, TargetsNeverOverwrite) {
    const auto dir = media_test::scratch() / "targets";
    std::filesystem::create_directories(dir);
    // Every plan asks for the same video, captions, German captions and GIF, so its name changes
    // only with the stills passed in and the files on disk.
    auto plan = [&](std::vector<std::string> stills = {}) {
        return targets_with(dir, "Show", std::string_view("mp4"), std::nullopt, stills, std::string_view("srt"),
                            {{"de", "srt"}}, true);
    };
    auto t = plan();
    EXPECT_EQ(t.name, "Show");
    EXPECT_EQ(t.video, dir / "Show.mp4");
    EXPECT_EQ(t.captions, dir / "Show.srt");
    ASSERT_EQ(t.languages.size(), 1U);
    EXPECT_EQ(t.languages[0].second, dir / "Show.de.srt");
    EXPECT_EQ(t.gif, dir / "Show.gif");

    // The temporary stream closes at the end of the statement, so the file exists when the next
    // plan looks.
    std::ofstream(dir / "Show.mp4") << "x";
    EXPECT_EQ(plan().name, "Show(1)");
    std::ofstream(dir / "Show(1).mp4") << "x";
    EXPECT_EQ(plan().name, "Show(2)");
    // A still taken under a free video name moves the whole set.
    std::ofstream(dir / "Show(2) 00-00-01-00.png") << "x";
    t = plan({"00-00-01-00"});
    EXPECT_EQ(t.name, "Show(3)");
    EXPECT_EQ(t.stills.front(), dir / "Show(3) 00-00-01-00.png");

    // Without a video or sound file no caption files are planned.
    t = targets_with(dir, "Other", std::nullopt, std::nullopt, {}, std::string_view("srt"), {{"de", "srt"}}, true);
    EXPECT_FALSE(t.captions);
    EXPECT_TRUE(t.languages.empty());
    EXPECT_TRUE(t.gif);
}

}  // namespace
