/*
 * Fixes which stored values count as a usable music track and how tracks are read and written.
 * music::track_of judges a value and gives a track or nothing; music::read_track asks for the
 * right types and members and otherwise gives an error message. One table runs both on the values
 * that pass and expects equal records. The text readers are tested apart, because they also see
 * repeated keys, which a parsed object can no longer show.
 */
#include "kavro_core/music.h"
#include "music_test_util.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kavro_core;
using namespace music_test;

// The source decides which addresses pass: a freesound preview is accepted under freesound and
// refused under jamendo. The file rows vary one part at a time of a relative path with 12
// lower-case hex digits and the ending mp3, m4a or wav.
TEST(MusicUrl, AcceptsOnlyTheAllowedAddressOfEachSource) {
    struct Case {
        const char* source;
        std::string url;
        bool ok;
    };
    // The root has 35 characters, so the rows for 500 and 501 add 465 and 466 letters. Taking the
    // counts from size() keeps them at the edge of the limit if the root changes.
    const std::string jamendo_root = "https://prod-1.storage.jamendo.com/";
    // In the freesound rows scheme and host match in any case, the path in exact case, and the
    // host as a whole, so cdn.freesound.org.example.com fails. A user, port 443, a query and a
    // fragment are accepted, but two dots in a row refuse the address, in the path or in the
    // query.
    const Case cases[] = {
        {"file", "media/music-0123456789ab.mp3", true},
        {"file", "media/music-abcdef012345.m4a", true},
        {"file", "media/music-000000000000.wav", true},
        {"file", "media/music-0123456789AB.mp3", false},
        {"file", "media/music-0123456789ab.MP3", false},
        {"file", "media/music-0123456789ab.flac", false},
        {"file", "media/music-0123456789a.mp3", false},
        {"file", "media/music-0123456789abc.mp3", false},
        {"file", "media/music-0123456789ab.mp3x", false},
        {"file", "media/music-0123456789ab.x.mp3", false},
        {"file", "media/music-0123456789ab", false},
        {"file", "/media/music-0123456789ab.mp3", false},
        {"file", "media/music-0123456789gb.mp3", false},
        {"File", "media/music-0123456789ab.mp3", false},
        {"other", "https://prod-1.storage.jamendo.com/", false},
        {"freesound", "https://cdn.freesound.org/previews/1/1_2-hq.mp3", true},
        {"freesound", "HTTPS://CDN.FREESOUND.ORG/previews/1.mp3", true},
        {"freesound", "https://user@cdn.freesound.org:443/previews/1.mp3?x=1#f", true},
        {"freesound", "http://cdn.freesound.org/previews/1.mp3", false},
        {"freesound", "https://cdn.freesound.org/Previews/1.mp3", false},
        {"freesound", "https://cdn.freesound.org/previews", false},
        {"freesound", "https://freesound.org/previews/1.mp3", false},
        {"freesound", "https://cdn.freesound.org.example.com/previews/1.mp3", false},
        {"freesound", "https://cdn.freesound.org/previews/a..b.mp3", false},
        {"freesound", "https://cdn.freesound.org/previews/a.mp3?p=..", false},
        {"freesound", "media/music-0123456789ab.mp3", false},
        {"wikimedia", "https://upload.wikimedia.org/wikipedia/commons/a/ab/X.ogg", true},
        {"wikimedia", "https://upload.wikimedia.org/wikipedia/en/a/ab/X.ogg", false},
        {"jamendo", "https://prod-1.storage.jamendo.com", true},
        {"jamendo", JAMENDO_URL, true},
        {"jamendo", "https://cdn.freesound.org/previews/1.mp3", false},
        {"jamendo", jamendo_root + repeat("a", 500 - jamendo_root.size()), true},
        {"jamendo", jamendo_root + repeat("a", 501 - jamendo_root.size()), false},
        // 500 characters of which many take two bytes: characters count, not bytes.
        {"jamendo", jamendo_root + repeat("\xC3\xA9", 500 - jamendo_root.size()), true},
        {"jamendo", jamendo_root + repeat("\xC3\xA9", 501 - jamendo_root.size()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.url.substr(0, 80));
        EXPECT_EQ(music::music_url_ok(c.source, c.url), c.ok);
    }
}

// Rows start from an acceptable track and make at most one edit, so a refusal can be put down to
// that edit.
TEST(TrackOf, AppliesEveryAcceptanceRule) {
    struct Case {
        const char* name;
        std::function<Object()> make;
        bool ok;
    };
    // Turns an edit into a maker of edited file tracks. The inner lambda copies the edit, because
    // it runs in the loop below, when this parameter is gone and a reference would dangle.
    auto file_with = [](std::function<void(Object&)> edit) {
        return [edit] {
            Object o = file_track();
            edit(o);
            return o;
        };
    };
    // The same for a service track, which edits inside the licence need: the licence of file_track
    // is null and has no members to change.
    auto service_with = [](std::function<void(Object&)> edit) {
        return [edit] {
            Object o = service_track();
            edit(o);
            return o;
        };
    };
    auto lic = [](const char* key, Value v) { return [key, v](Object& o) { o["license"].as_object()[key] = v; }; };
    // Several limits are tried at the last accepted length and one past it, such as 40 and 41
    // characters for the licence name. Missing and null differ: the plain file track passes with a
    // null page and licence, yet erasing either key refuses it. The key "from" may be absent, but
    // when present it must be text that is not empty.
    const Case cases[] = {
        {"file track", file_with([](Object&) {}), true},
        {"service track", service_with([](Object&) {}), true},
        {"file address under jamendo", file_with([](Object& o) { o["source"] = "jamendo"; }), false},
        {"null licence off a file", service_with([](Object& o) { o["license"] = nullptr; }), false},
        {"licence missing", file_with([](Object& o) { o.erase("license"); }), false},
        {"licence as array", service_with([](Object& o) { o["license"] = parsed(R"(["by","n","u"])"); }), false},
        {"licence as text", service_with([](Object& o) { o["license"] = "by"; }), false},
        {"code in capitals", service_with(lic("code", "BY")), false},
        {"other code", service_with(lic("code", "by-sa")), false},
        {"cc0, empty name and address",
         service_with([](Object& o) { o["license"] = parsed(R"({"code":"cc0","name":"","url":""})"); }), true},
        {"licence name of 40", service_with(lic("name", Value(repeat("n", 40)))), true},
        {"licence name of 41", service_with(lic("name", Value(repeat("n", 41)))), false},
        {"licence address of 201", service_with(lic("url", Value(repeat("u", 201)))), false},
        {"licence without name", service_with([](Object& o) { o["license"].as_object().erase("name"); }), false},
        {"licence with extra key", service_with(lic("extra", 1)), true},
        {"page missing", file_with([](Object& o) { o.erase("page"); }), false},
        {"page of 300", service_with([](Object& o) { o["page"] = repeat("p", 300); }), true},
        {"page of 301", service_with([](Object& o) { o["page"] = repeat("p", 301); }), false},
        {"page a number", service_with([](Object& o) { o["page"] = 3; }), false},
        {"from absent", service_with([](Object& o) { o.erase("from"); }), true},
        {"from empty", service_with([](Object& o) { o["from"] = ""; }), false},
        {"from of 60", service_with([](Object& o) { o["from"] = repeat("f", 60); }), true},
        {"from of 61", service_with([](Object& o) { o["from"] = repeat("f", 61); }), false},
        {"from a number", service_with([](Object& o) { o["from"] = 5; }), false},
        {"duration 36000", file_with([](Object& o) { o["duration"] = 36000; }), true},
        {"duration 36000.5", file_with([](Object& o) { o["duration"] = 36000.5; }), true},
        {"duration tiny", file_with([](Object& o) { o["duration"] = 1e-9; }), true},
        {"duration 0", file_with([](Object& o) { o["duration"] = 0; }), false},
        {"duration -0", file_with([](Object& o) { o["duration"] = -0.0; }), false},
        {"duration -1", file_with([](Object& o) { o["duration"] = -1; }), false},
        {"duration text", file_with([](Object& o) { o["duration"] = "120"; }), false},
        {"duration missing", file_with([](Object& o) { o.erase("duration"); }), false},
        {"title of 200 two-byte letters", file_with([](Object& o) { o["title"] = repeat("\xC3\xA9", 200); }), true},
        {"title of 201 letters", file_with([](Object& o) { o["title"] = repeat("\xC3\xA9", 201); }), false},
        {"empty title and author", file_with([](Object& o) { o["title"] = ""; }), true},
        {"author of 121", file_with([](Object& o) { o["author"] = repeat("a", 121); }), false},
        {"title missing", file_with([](Object& o) { o.erase("title"); }), false},
        {"author null", file_with([](Object& o) { o["author"] = nullptr; }), false},
        {"url missing", file_with([](Object& o) { o.erase("url"); }), false},
        {"source a number", file_with([](Object& o) { o["source"] = 1; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value v = c.make();
        const Value before = v;
        const auto track = music::track_of(v);
        EXPECT_EQ(track.has_value(), c.ok);
        EXPECT_EQ(v, before) << "the given value is left unchanged";
        // The track is tested first on purpose: rows with a missing or textual duration give no
        // track and so never reach at() and to_number, which would throw. If the duration was not
        // lowered, the record must equal what read_track gives.
        if (track && track->duration == v.at("duration").to_number<double>()) {
            EXPECT_EQ(*track, music::read_track(Value(v)).value());
        } else if (track) {
            EXPECT_EQ(track->duration, 36000) << "a length past the longest track is taken at it";
        }
    }
    EXPECT_FALSE(music::track_of(Value("x")).has_value());
}

// "from" is checked by track_of but held in extra, next to unknown keys such as "bpm" and in the
// order read. The integer 120 becomes the double 120.0.
TEST(TrackOf, KeepsOriginAndOtherKeysAndHoldsIntegerDurationAsFloat) {
    Object o = service_track();
    o["duration"] = 120;
    o["bpm"] = 96;
    const auto track = music::track_of(o);
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(track->duration, 120.0);
    EXPECT_EQ(json::to_text(track->extra), R"({"from":"Library","bpm":96})");
    ASSERT_TRUE(track->license.has_value());
    EXPECT_EQ(track->license->code, "by");
    EXPECT_EQ(track->page, "https://www.example.org/track/42");
}

// Members are taken in input order and the first wrong type ends the read, so a textual duration
// ahead of a numeric source reports the duration. Missing members are looked for afterwards in
// declared order: with duration alone, source is the one named.
TEST(MusicTrackRead, FailsOnFirstWrongTypeThenOnFirstMissingMember) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Keys match in exact case, so "Source" is an unknown key and "source" is missing. Page and
    // license may be left out here, unlike in track_of. A licence array with too few elements and
    // one with too many give different messages.
    const Case cases[] = {
        {R"([])", "invalid type: sequence, expected struct MusicTrack"},
        {R"({"source":"file","title":"","author":"","duration":1})", "missing field `url`"},
        {R"({"source":"file","url":"u","title":"","author":""})", "missing field `duration`"},
        {R"({"duration":1})", "missing field `source`"},
        {R"({"Source":"file","url":"u","title":"","author":"","duration":1})", "missing field `source`"},
        {R"({"duration":"1","source":2})", "invalid type: string \"1\", expected f64"},
        {R"({"source":1})", "invalid type: integer `1`, expected a string"},
        {R"({"title":null})", "invalid type: null, expected a string"},
        {R"({"page":3})", "invalid type: integer `3`, expected a string"},
        {R"({"license":5})", "invalid type: integer `5`, expected struct MusicLicense"},
        {R"({"license":["by","CC BY"]})", "invalid length 2, expected struct MusicLicense with 3 elements"},
        {R"({"license":["by","CC BY","u","x"]})", "invalid length 4, expected fewer elements in array"},
        {R"({"license":[1,"n","u"]})", "invalid type: integer `1`, expected a string"},
        {R"({"license":{"code":"by","name":"n"}})", "missing field `url`"},
        {R"({"license":{"code":"by","name":"n","url":null}})", "invalid type: null, expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = music::read_track(parsed(c.text));
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message, c.error);
    }
}

TEST(MusicTrackRead, ReadsBothLicenceFormsAndDropsLicenceExtras) {
    const auto from_array = music::read_track(parsed(R"({"source":"s","url":"u","title":"t","author":"a","duration":1.5,
                                      "license":["by","CC BY","https://l"],"page":null})"));
    ASSERT_TRUE(from_array.has_value());
    const music::MusicLicense want{"by", "CC BY", "https://l"};
    EXPECT_EQ(from_array->license, want);
    EXPECT_FALSE(from_array->page.has_value());
    EXPECT_TRUE(from_array->extra.empty());

    // The keys come out of order and with an unknown "x". The writer gives code, name and url
    // without it: a track keeps its unknown keys, a licence loses them on reading.
    const auto from_object = music::read_license(parsed(R"({"x":1,"url":"https://l","code":"by","name":"CC BY"})"));
    EXPECT_EQ(from_object, want);
    EXPECT_EQ(json::to_text(music::write_license(*from_object)), R"({"code":"by","name":"CC BY","url":"https://l"})");
}

// A parsed object holds one value per key, so a repetition can be seen only while the text is
// read. Repeated declared keys are refused, in the track and in its licence; unknown keys may
// repeat.
TEST(MusicTrackRead, TextFormRefusesRepeatedDeclaredKeys) {
    struct Case {
        const char* text;
        const char* error;  // empty: reads
    };
    const Case cases[] = {
        {R"({"source":"s","url":"u","url":"v","title":"t","author":"a","duration":1})", "duplicate field `url`"},
        {R"({"source":"s","url":"u","title":"t","author":"a","duration":1,
             "license":{"code":"by","code":"cc0","name":"n","url":"u"}})",
         "duplicate field `code`"},
        {R"({"source":"s","url":"u","title":"t","author":"a","duration":1,"license":["by","n","u","x"]})",
         "trailing characters"},
        {R"({"source":"s","url":"u","title":"t","author":"a","duration":1,"from":"a","from":"b",
             "license":{"code":"by","name":"n","url":"u","x":1,"x":2}})",
         ""},
        {R"({"source":"s",})", "syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = music::read_track_text(c.text);
        // An empty error text marks the one row that must read, so its extras can be stated here:
        // the second "from" has replaced the first.
        if (*c.error == '\0') {
            ASSERT_TRUE(got.has_value()) << got.error().message;
            EXPECT_EQ(json::to_text(got->extra), R"({"from":"b"})");
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error().message.substr(0, std::string_view(c.error).size()), c.error);
        }
    }
    EXPECT_EQ(music::read_license_text(R"({"code":"by","name":"n","name":"m","url":"u"})").error().message,
              "duplicate field `name`");
    EXPECT_EQ(music::read_license_text(R"(["by","n","u","x"])").error().message, "trailing characters");
    EXPECT_EQ(music::read_license(parsed(R"(["by","n","u","x"])")).error().message,
              "invalid length 4, expected fewer elements in array");
}

// The input mixes declared and unknown keys to show that the order is the writer's own, with the
// kept keys behind it as read. An absent page or licence is written as null, and the duration, a
// double in the record, comes out as 120 without a fraction.
TEST(MusicTrackWrite, DeclaredKeysInFixedOrderThenKeptKeysInReadOrder) {
    Object o = object(R"({"from":"Lib","duration":120,"x":{"b":1,"a":2},"title":"T","author":"A",
                             "source":"file","url":"media/music-0123456789ab.mp3"})");
    const auto track = music::read_track(Value(o));
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(json::to_text(music::write_track(*track)),
              R"({"source":"file","url":"media/music-0123456789ab.mp3","title":"T","author":"A","page":null,)"
              R"("license":null,"duration":120,"from":"Lib","x":{"b":1,"a":2}})");

    music::MusicTrack t = *track;
    t.duration = 120.5;
    t.license = music::MusicLicense{"by", "CC BY", "u"};
    t.page = "p";
    const std::string pretty = json::to_pretty(music::write_track(t));
    EXPECT_NE(pretty.find(R"("license": {)"), std::string::npos);
    EXPECT_NE(pretty.find(R"("duration": 120.5,)"), std::string::npos);
    EXPECT_EQ(music::read_track_text(pretty).value(), t) << "the text form reads back as the same track";
}

// The accented letter takes two bytes, so the text has 6 bytes but 5 characters: a limit of 5
// passes and 4 fails. A null pointer, as for a missing key, fails like a wrong type.
TEST(MusicJsonTests, TextAndNumInCheckPresenceTypeAndBounds) {
    const Value s = "h\xC3\xA9llo";
    EXPECT_TRUE(music::text(&s, 5));
    EXPECT_FALSE(music::text(&s, 4));
    const Value empty = "";
    EXPECT_TRUE(music::text(&empty, 0));
    const Value n = 3;
    EXPECT_FALSE(music::text(&n, 10));
    EXPECT_FALSE(music::text(nullptr, 10));

    struct Case {
        Value v;
        std::optional<double> want;
    };
    // Both bounds belong to the range, as 0 and 99 show. A value outside gives nothing instead of
    // being moved to the bound, and integers come back as doubles.
    const Case cases[] = {
        {Value(0), 0.0},
        {Value(99), 99.0},
        {Value(1.5), 1.5},
        {Value(-0.5), std::nullopt},
        {Value(99.01), std::nullopt},
        {Value("1"), std::nullopt},
        {Value(nullptr), std::nullopt},
        {Value(std::uint64_t{7}), 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(json::to_text(c.v));
        EXPECT_EQ(music::num_in(&c.v, 0, 99), c.want);
    }
    EXPECT_EQ(music::num_in(nullptr, 0, 99), std::nullopt);
}
