#include "kavro_export/premix.h"

#include <gtest/gtest.h>

#include "kavro_export/sound.h"
#include "kavro_export/sound_cache.h"
#include "kavro_media/sound_extract.h"
#include "support/media.h"
#include "support/project.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace {

using namespace kavro_export::sound;
namespace fs = std::filesystem;
using frames_test::ProjectSpec;

using frames_test::MIX_RATE;
using frames_test::TONE_FILE;

// A scratch project folder with the clip and the music tone, and no voiceover.
fs::path clip_and_tone_folder(std::string_view name) {
    const fs::path dir = media_test::scratch() / std::string(name);
    fs::create_directories(dir / "media");
    fs::copy_file(media_test::h264_aac(), dir / "media" / "clip.mp4", fs::copy_options::overwrite_existing);
    fs::copy_file(media_test::tone_wav(), dir / TONE_FILE, fs::copy_options::overwrite_existing);
    return dir;
}

std::string layer(int n, int lane, double start, double end, std::string_view extra) {
    return fmt::format(R"({{"id":"l{}","lane":{},"start":{},"end":{},"visual":{{"id":"l{}v","kind":"video",)"
                       R"("source":"local","localPath":"media/clip.mp4","pexelsId":0,"sourceUrl":"",)"
                       R"("thumbnailUrl":""}},"videoOffset":0{}}})",
                       n, lane, start, end, n, extra);
}

// A small project whose cuts, layers and music all sound: clip sound with fades, volume keys, pan and speed, and
// two music clips.
ProjectSpec busy_project() {
    ProjectSpec p;
    p.duration = 6;
    p.items = frames_test::cut(0, 0, 2, "media/clip.mp4", R"(,"sound":{"volumeDb":-3})") + "," +
              frames_test::cut(1, 2, 4, "media/clip.mp4") + "," +
              frames_test::cut(2, 4, 6, "media/clip.mp4", R"(,"sound":{"volumeDb":2,"pan":30})");
    p.overlays = layer(0, 0, 0.3, 1.4, R"(,"sound":{"volumeDb":0})") + "," +
                 layer(1, 1, 1.1, 2.9, R"(,"sound":{"volumeDb":-6},"keys":{"volume":[{"t":0,"v":-6},{"t":1,"v":0}]})") +
                 "," + layer(2, 0, 3.2, 5.1, R"(,"sound":{"volumeDb":1},"speed":1.5)");
    p.music = frames_test::music("m1", 0, 0.5, 3.5, TONE_FILE, R"(,"fadeIn":0.2)") + "," +
              frames_test::music("m2", 1, 2.5, 5.5, TONE_FILE, R"(,"volumeDb":-4)");
    return p;
}

// One random edit of the kind the editor makes: a clip moved or trimmed, a volume changed, a clip removed or
// added back, the project made longer or shorter, ducking switched.
void random_edit(kavro_core::editor_doc::EditorDoc& doc, std::mt19937& rng,
                 std::vector<kavro_core::overlays::Overlay>& removed) {
    std::uniform_real_distribution<double> shift(-0.7, 0.7);
    std::uniform_int_distribution<int> kind(0, 7);
    const auto pick = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(rng); };
    switch (kind(rng)) {
        case 0:
            if (!doc.overlays.empty()) {
                auto& o = doc.overlays.edit(pick(doc.overlays.size()));
                const double d = shift(rng);
                o.start = std::max(0.0, o.start + d);
                o.end = std::max(o.start + 0.1, o.end + d);
            }
            break;
        case 1:
            if (!doc.overlays.empty()) {
                auto& o = doc.overlays.edit(pick(doc.overlays.size()));
                o.end = std::max(o.start + 0.05, o.end + shift(rng));
            }
            break;
        case 2: {
            auto& m = doc.music.edit(pick(doc.music.size()));
            const double d = shift(rng);
            m.start = std::max(0.0, m.start + d);
            m.end = std::max(m.start + 0.1, m.end + d);
            break;
        }
        case 3:
            doc.music.edit(pick(doc.music.size())).volume_db = std::uniform_real_distribution<double>(-20, 6)(rng);
            break;
        case 4:
            if (doc.overlays.size() > 1) {
                const std::size_t i = pick(doc.overlays.size());
                removed.push_back(doc.overlays[i]);
                doc.overlays.erase(doc.overlays.begin() + static_cast<std::ptrdiff_t>(i));
            }
            break;
        case 5:
            if (!removed.empty()) {
                doc.overlays.insert(pick(doc.overlays.size() + 1), removed.back());
                removed.pop_back();
            }
            break;
        case 6:
            doc.project.duration = std::clamp(doc.project.duration + shift(rng), 3.0, 8.0);
            break;
        default: {
            auto& m = doc.music.edit(pick(doc.music.size()));
            m.duck = !m.duck;
            break;
        }
    }
}

TEST(Premixer, SpanRemixEqualsWholeMixOverRandomEdits) {
    const fs::path dir = clip_and_tone_folder("premix-random");
    for (const unsigned seed : {1U, 2U, 3U}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto doc = frames_test::open(busy_project(), dir);
        ASSERT_EQ(doc.overlays.size(), 3U);
        Premixer premixer;
        std::vector<kavro_core::overlays::Overlay> removed;
        std::size_t spans = 0;
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE(step);
            if (step > 0) random_edit(doc, rng, removed);
            const auto mixed = premixer.mix(doc, MIX_RATE, {});
            const Channels whole = soundtrack_muted(doc, MIX_RATE, {});
            ASSERT_TRUE(mixed.channels);
            ASSERT_EQ(mixed.channels->size(), whole.size());
            for (std::size_t c = 0; c < whole.size(); ++c) {
                ASSERT_EQ((*mixed.channels)[c].size(), whole[c].size()) << "channel " << c;
                // Bit for bit: the span remix adds the same samples in the same order.
                ASSERT_EQ(0, std::memcmp((*mixed.channels)[c].data(), whole[c].data(), whole[c].size() * sizeof(float)))
                    << "channel " << c;
            }
            if (!mixed.whole) ++spans;
        }
        EXPECT_GT(spans, 10U) << "most edits remix a span";
    }
}

TEST(Premixer, RemixesOnlyTheChangedSpanAndKeepsHandedOutBuffers) {
    const fs::path dir = clip_and_tone_folder("premix-span");
    auto doc = frames_test::open(busy_project(), dir);
    Premixer premixer;
    const auto first = premixer.mix(doc, MIX_RATE, {});
    EXPECT_TRUE(first.whole);
    const Channels before = *first.channels;

    const auto same = premixer.mix(doc, MIX_RATE, {});
    EXPECT_FALSE(same.whole);
    EXPECT_EQ(same.remixed, 0U) << "nothing changed, nothing mixed";

    // Moving the first layer's end touches about a second of the six.
    doc.overlays.edit(0).end = 1.0;
    const auto moved = premixer.mix(doc, MIX_RATE, {});
    EXPECT_FALSE(moved.whole);
    EXPECT_GT(moved.remixed, 0U);
    EXPECT_LT(moved.remixed, MIX_RATE * 2);
    EXPECT_EQ(*first.channels, before) << "a buffer handed out is never written again";

    // Two more edits: the buffers take turns, each brought up to date.
    doc.music.edit(1).volume_db = -12;
    const auto second = premixer.mix(doc, MIX_RATE, {});
    doc.overlays.edit(2).start = 3.6;
    const auto third = premixer.mix(doc, MIX_RATE, {});
    EXPECT_EQ(*third.channels, soundtrack_muted(doc, MIX_RATE, {}));

    // What reaches every sample is mixed whole: a muted row.
    const auto muted = premixer.mix(doc, MIX_RATE, {TrackId{TrackId::Kind::Music, 1}});
    EXPECT_TRUE(muted.whole);
    EXPECT_EQ(*muted.channels, soundtrack_muted(doc, MIX_RATE, {TrackId{TrackId::Kind::Music, 1}}));
}

// A long project mixed from scratch holds the clips of one slice of time at a time, not all of them, and gives the
// whole mix bit for bit: with ducked music under heard cuts (the heard sound gathered slice by slice), a panned cut
// (two channels) and plain cuts.
TEST(Premixer, AMixFromScratchHoldsTheClipsOfASliceAtATime) {
    const fs::path dir = clip_and_tone_folder("premix-slices");
    constexpr int CUTS = 70;
    constexpr double CUT = 1.0;
    ProjectSpec ducked;
    ducked.duration = CUTS * CUT;
    for (int k = 0; k < CUTS; ++k) {
        if (k > 0) ducked.items += ",";
        ducked.items +=
            frames_test::cut(k, k * CUT, (k + 1) * CUT, "media/clip.mp4",
                             k == 40 ? R"(,"sound":{"volumeDb":-3,"pan":40})" : R"(,"sound":{"volumeDb":-3})");
    }
    ducked.music = frames_test::music("m1", 0, 28, 33, TONE_FILE, R"(,"duck":true)") + "," +
                   frames_test::music("m2", 1, 59, 61.5, TONE_FILE);
    ProjectSpec plain = ducked;
    plain.music = frames_test::music("m2", 1, 59, 61.5, TONE_FILE);
    for (const auto* p : {&ducked, &plain}) {
        SCOPED_TRACE(p == &ducked ? "ducked" : "plain");
        const auto doc = frames_test::open(*p, dir);
        Premixer premixer;
        const auto mixed = premixer.mix(doc, MIX_RATE, {});
        ASSERT_TRUE(mixed.whole);
        const Channels whole = soundtrack_muted(doc, MIX_RATE, {});
        ASSERT_EQ(mixed.channels->size(), whole.size());
        EXPECT_EQ(whole.size(), 2U) << "the panned cut makes the mix stereo";
        for (std::size_t c = 0; c < whole.size(); ++c) {
            ASSERT_EQ((*mixed.channels)[c].size(), whole[c].size());
            EXPECT_EQ(0, std::memcmp((*mixed.channels)[c].data(), whole[c].data(), whole[c].size() * sizeof(float)))
                << "channel " << c;
        }
        // A slice of 30 s and the cuts reaching over its edges, with the music sounding there.
        EXPECT_LE(mixed.held, static_cast<std::size_t>(30 / CUT) + 4);
        EXPECT_GT(mixed.held, 0U);
    }
}

// A separated voice written to the project's cache changes what a music clip sounds like without any change to the
// document: the kept mix holds until it is forgotten, then the next mix is made from scratch with the voice.
TEST(Premixer, ForgettingMakesTheNextMixFromTheFilesAsTheyAreNow) {
    const fs::path dir = clip_and_tone_folder("premix-forget");
    ProjectSpec p;
    p.duration = 3;
    p.music = frames_test::music("m1", 0, 0, 3, TONE_FILE, R"(,"isolate":"voice")");
    auto doc = frames_test::open(p, dir);
    Premixer premixer;
    const auto before = premixer.mix(doc, MIX_RATE, {});
    const auto loudest = [](const Channels& c) {
        float m = 0;
        for (const auto& ch : c)
            for (const float v : ch) m = std::max(m, std::abs(v));
        return m;
    };
    ASSERT_GT(loudest(*before.channels), 0.01f) << "the tone plays while no voice is separated";

    // A silent voice (and its background) made on disk.
    const auto voice = isolated_path(dir, dir / TONE_FILE, std::nullopt, true);
    fs::create_directories(voice.parent_path());
    const std::vector<std::vector<float>> silence(2, std::vector<float>(3 * 44'100, 0.0f));
    media_test::write(voice, kavro_media::sound_extract::wav16(silence, 44'100));
    media_test::write(isolated_path(dir, dir / TONE_FILE, std::nullopt, false),
                      kavro_media::sound_extract::wav16(silence, 44'100));

    const auto kept = premixer.mix(doc, MIX_RATE, {});
    EXPECT_EQ(kept.remixed, 0U) << "the document did not change";
    premixer.forget();
    const auto fresh = premixer.mix(doc, MIX_RATE, {});
    EXPECT_TRUE(fresh.whole);
    EXPECT_EQ(*fresh.channels, soundtrack_muted(doc, MIX_RATE, {}));
    EXPECT_LT(loudest(*fresh.channels), 1e-4f) << "the separated (silent) voice is what plays now";
}

}  // namespace

// A project that says it lasts an hour, of one cut over a clip of 2 s and a song of 5 s: the premix holds the
// soundtrack only until its sounds have rung out, the same samples as the soundtrack of the same clips in a short
// project, and the player plays the rest as silence.
TEST(Premixer, HoldsTheSoundtrackOnlyAsFarAsItsLastSoundIsHeard) {
    const fs::path dir = clip_and_tone_folder("premix-heard");
    const auto project = [](double length) {
        ProjectSpec p;
        p.duration = length;
        p.items = fmt::format(R"({{"index":0,"start":0,"end":{},"phraseIndex":0,"visual":{{"id":"v0","kind":"video",)"
                              R"("source":"local","localPath":"media/clip.mp4","durationSeconds":2}},"videoOffset":0,)"
                              R"("motion":null,"keyword":"","sound":{{"volumeDb":0}}}})",
                              length);
        p.music = frames_test::music("m1", 0, 0, 5, TONE_FILE);
        return p;
    };
    const auto hour = frames_test::open(project(3600), dir);
    const auto short_one = frames_test::open(project(30), dir);
    Premixer premixer;
    const auto mixed = premixer.mix(hour, MIX_RATE, {});
    ASSERT_TRUE(mixed.channels);
    const std::size_t n = premix_frames(hour, MIX_RATE, {});
    EXPECT_EQ(n, premix_frames(short_one, MIX_RATE, {}));
    EXPECT_LE(n, static_cast<std::size_t>(16 * MIX_RATE)) << "5 s of song and 10 s for its effects to ring out";
    const Channels whole = soundtrack_muted(short_one, MIX_RATE, {});
    ASSERT_EQ(mixed.channels->size(), whole.size());
    for (std::size_t c = 0; c < whole.size(); ++c) {
        ASSERT_EQ((*mixed.channels)[c].size(), n);
        ASSERT_GE(whole[c].size(), n);
        EXPECT_EQ(0, std::memcmp((*mixed.channels)[c].data(), whole[c].data(), n * sizeof(float))) << "channel " << c;
        EXPECT_TRUE(std::all_of(whole[c].begin() + static_cast<std::ptrdiff_t>(n), whole[c].end(), [](float v) {
            return v == 0.0F;
        })) << "nothing sounds past the premix";
    }
}

// A damaged project whose clips claim far more sound than their files hold: a cut over a visual saying it lasts
// ten hours, a song saying so, a cut with a slow speed curve, a song at another speed, a voiceover under a project
// saying ten hours. Its premix ends with the sound the files hold (2 s each) and gives the same samples as the
// soundtrack of the project told truthfully; its length is checked before anything is mixed, so that a premix
// holding the claim is never made here.
TEST(Premixer, HoldsOnlyTheSoundTheFilesHoldWhateverTheProjectClaims) {
    const fs::path dir = clip_and_tone_folder("premix-claims");
    fs::copy_file(media_test::tone_wav(), dir / "voiceover.wav", fs::copy_options::overwrite_existing);
    const auto cut = [](double end, std::string_view extra) {
        return fmt::format(R"({{"index":0,"start":0,"end":{},"phraseIndex":0,"visual":{{"id":"v0","kind":"video",)"
                           R"("source":"local","localPath":"media/clip.mp4","durationSeconds":{}}},"videoOffset":0,)"
                           R"("motion":null,"keyword":"","sound":{{"volumeDb":0}}{}}})",
                           end, end, extra);
    };
    const auto song = [](double end, std::string_view extra) {
        std::string s = frames_test::music("m1", 0, 0, end, TONE_FILE, extra);
        const std::string stated = R"("duration":60)";
        s.replace(s.find(stated), stated.size(), fmt::format(R"("duration":{})", end));
        return s;
    };
    constexpr std::string_view CURVE = R"(,"curve":{"name":"hero","points":[[0,1],[0.5,0.25],[1,1]]})";
    struct Case {
        const char* what;
        std::string kind;
        std::function<void(ProjectSpec&, double)> clips;  // laid over a project of the given length
        double claimed, told;                             // the damaged project's length, the truthful one's
    };
    const Case cases[] = {
        {"a cut over footage saying it runs ten hours", "own", [&](ProjectSpec& p, double l) { p.items = cut(l, ""); },
         36000, 30},
        {"a song saying it runs ten hours", "own", [&](ProjectSpec& p, double l) { p.music = song(l, ""); }, 36000, 30},
        {"a song at another speed", "own", [&](ProjectSpec& p, double l) { p.music = song(l, R"(,"speed":0.5)"); },
         36000, 30},
        {"a minute's cut on a slow curve", "own", [&](ProjectSpec& p, double) { p.items = cut(60, CURVE); }, 36000, 70},
        {"a voiceover under ten hours", "lyric", [](ProjectSpec&, double) {}, 36000, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto spec = [&](double length) {
            ProjectSpec p;
            p.kind = c.kind;
            p.duration = length;
            c.clips(p, length);
            return p;
        };
        const auto claimed = frames_test::open(spec(c.claimed), dir);
        const auto told = frames_test::open(spec(c.told), dir);
        const std::size_t n = premix_frames(claimed, MIX_RATE, {});
        // 2 s of sound, slowed at most fourfold by the curve, and 10 s for its effects to ring out.
        if (n > static_cast<std::size_t>(19 * MIX_RATE)) {
            ADD_FAILURE() << "the premix would hold " << n / MIX_RATE << " s";
            continue;
        }
        EXPECT_EQ(n, premix_frames(told, MIX_RATE, {}));
        Premixer premixer;
        const auto mixed = premixer.mix(claimed, MIX_RATE, {});
        ASSERT_TRUE(mixed.channels);
        const Channels whole = soundtrack_muted(told, MIX_RATE, {});
        ASSERT_EQ(mixed.channels->size(), whole.size());
        float peak = 0;
        for (const auto& channel : *mixed.channels)
            for (float v : channel) peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.01f) << "the 2 s the files hold are heard";
        for (std::size_t ch = 0; ch < whole.size(); ++ch) {
            ASSERT_EQ((*mixed.channels)[ch].size(), n);
            ASSERT_GE(whole[ch].size(), n);
            EXPECT_EQ(0, std::memcmp((*mixed.channels)[ch].data(), whole[ch].data(), n * sizeof(float)))
                << "channel " << ch;
            EXPECT_TRUE(std::all_of(whole[ch].begin() + static_cast<std::ptrdiff_t>(n), whole[ch].end(), [](float v) {
                return v == 0.0F;
            })) << "nothing sounds past the premix";
        }
    }
}
