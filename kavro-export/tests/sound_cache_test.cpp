/*
 * Checks how processed sound is kept and found again, in memory and as files on disk, and which
 * file a clip's sound is read from. The cache folder and the memory entries are shared by the
 * whole process, so the cache tests set the folder and call forget_processed before they rely on a
 * hit or a miss. Generated noise with different seeds tells a kept result from a fresh one.
 */
#include "kavro_export/sound_cache.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "support/media.h"

#include <fstream>

namespace {

using namespace kavro_export::sound;
namespace fs = std::filesystem;

// Builds a kept file by hand: "KVS1", the channel count in 4 bytes and the frame count in 8, both
// lowest byte first, then zeroed samples. The sample size is passed separately so that it can
// contradict the header.
std::string kept_bytes(std::uint32_t channels, std::uint64_t frames, std::size_t sample_bytes) {
    std::string s = "KVS1";
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((channels >> (8 * i)) & 0xFF));
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((frames >> (8 * i)) & 0xFF));
    s.append(sample_bytes, '\0');
    return s;
}

TEST(KeptSound, RoundTripAndDamagedFiles) {
    const fs::path dir = media_test::scratch() / "kept";
    fs::create_directories(dir);
    const Channels sound = {{0.25f, -0.5f, 1.0f}, {0.0f, 0.125f, -1.0f}};
    ASSERT_TRUE(write_kept(dir / "a.kvs", sound));
    EXPECT_EQ(read_kept(dir / "a.kvs"), sound);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Samples take 4 bytes, so 2 channels × 3 frames need exactly 24, and 23 or 25 must fail. Nine
    // channels come with the right 36 bytes, so the count itself is refused. 2^62 frames × 4 bytes
    // is 2^64, which wraps to 0 in 64 bits, so a size check must not trust a plain product.
    const Case cases[] = {
        {"nine channels", kept_bytes(9, 1, 36)},
        {"no channel", kept_bytes(0, 1, 0)},
        {"one byte long", kept_bytes(2, 3, 25)},
        {"one byte short", kept_bytes(2, 3, 23)},
        {"short header", std::string("KVS1\x01\x00", 6)},
        {"other magic", "KVS2" + kept_bytes(1, 1, 4).substr(4)},
        {"huge frame count", kept_bytes(1, std::uint64_t{1} << 62, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        media_test::write(dir / "bad.kvs", c.bytes);
        EXPECT_FALSE(read_kept(dir / "bad.kvs"));
    }
    EXPECT_FALSE(read_kept(dir / "missing.kvs"));
    // A folder in place of a file gives an empty result too, not an exception.
    EXPECT_FALSE(read_kept(dir));
}

TEST(KeptSound, KeyTexts) {
    EXPECT_EQ(key_number(3.0), "3");
    EXPECT_EQ(key_number(2.5), "2.5");
    // Small numbers are written out without an exponent, and a whole strength keeps its ".0" while
    // a whole key_number has none.
    EXPECT_EQ(key_number(0.00001), "0.00001");
    EXPECT_EQ(key_strength(40.0), "Some(40.0)");
    EXPECT_EQ(key_strength(2.5), "Some(2.5)");
    EXPECT_EQ(key_strength(std::nullopt), "None");
    EXPECT_EQ(kept_name("a").size(), 36U);
    EXPECT_NE(kept_name("a"), kept_name("b"));
}

// The same seed gives the same 4800 samples, 0.1 s at 48 kHz, between about -0.1 and 0.1. The
// unsigned arithmetic wraps by design of the language, so the sequence is repeatable.
Channels noisy(float seed) {
    Channels c(1, kavro_core::sound::Channel(4800));
    std::uint32_t x = static_cast<std::uint32_t>(seed * 1000) + 1;
    for (auto& s : c[0]) {
        x = x * 1664525 + 1013904223;
        s = static_cast<float>(x >> 8) / static_cast<float>(1 << 24) * 0.2f - 0.1f;
    }
    return c;
}

// A hit hands back the kept result and drops the input, so a different input shows whether the cache answered.
TEST(ProcessedSound, MemoryWindowsKeepEightInInsertionOrder) {
    // Without a folder on disk, a hit below can only come from memory.
    set_sound_cache(std::nullopt);
    forget_processed();
    const FileKey file{"/x.mp4", 10, 20};
    const Channels first = cleaned(file, 0, 1, 48'000, 40, noisy(1));
    EXPECT_EQ(cleaned(file, 0, 1, 48'000, 40, noisy(2)), first);
    EXPECT_NE(cleaned(file, 0, 1, 48'000, 41, noisy(2)), first) << "another strength misses";
    // Strengths 40 and 41 already made two entries; seven more windows make nine, one over the
    // limit of eight.
    for (int i = 0; i < 7; ++i) (void)cleaned(file, i + 1, i + 2, 48'000, 40, noisy(3));
    EXPECT_NE(cleaned(file, 0, 1, 48'000, 40, noisy(2)), first) << "the ninth entry pushed the first out";

    const Channels e = enhanced("k", 48'000, noisy(4), 50);
    EXPECT_EQ(enhanced("k", 48'000, noisy(5), 50), e);
    for (int i = 0; i < 8; ++i) (void)enhanced("k" + std::to_string(i), 48'000, noisy(6), 50);
    EXPECT_NE(enhanced("k", 48'000, noisy(5), 50), e) << "a hit does not move the entry";
}

TEST(ProcessedSound, DiskCacheServesALaterProcess) {
    const fs::path dir = media_test::scratch() / "sound-cache";
    set_sound_cache(dir);
    forget_processed();
    const FileKey file{"/y.mp4", 1, 2};
    const Channels made = cleaned(file, 0, 1, 48'000, 30, noisy(7));
    // Emptying the memory stands for a new process, so the next call can find the result only on
    // disk.
    forget_processed();
    EXPECT_EQ(cleaned(file, 0, 1, 48'000, 30, noisy(8)), made);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().extension(), ".kvs");
        ++files;
    }
    EXPECT_EQ(files, 1U) << "no temporary file is left";

    // A damaged kept file is computed again and replaced.
    for (const auto& e : fs::directory_iterator(dir)) media_test::write(e.path(), "junk");
    // Needed again, or memory would answer and the junk file would never be read.
    forget_processed();
    EXPECT_NE(cleaned(file, 0, 1, 48'000, 30, noisy(8)), made);
    // The setting outlives the test; left on, later tests would go on using this folder.
    set_sound_cache(std::nullopt);
}

TEST(ProcessedSound, IsolatedSoundIsUsedOnceMade) {
    const fs::path project = media_test::scratch() / "iso-project";
    fs::create_directories(project);
    const fs::path clip = media_test::h264_aac();
    const auto sound = boost::json::parse(R"({"volumeDb":0,"isolate":"voice","track":1})").as_object();

    // Until the isolated file exists, the clip itself is read, at the track the settings name.
    EXPECT_EQ(sound_source(project, clip, sound), std::make_pair(clip, std::optional<std::uint64_t>(1)));

    const fs::path voice = isolated_path(project, clip, 1, true);
    EXPECT_EQ(voice.parent_path(), project / "cache" / "isolate");
    EXPECT_TRUE(voice.filename().string().ends_with("-voice.wav"));
    EXPECT_NE(voice, isolated_path(project, clip, std::nullopt, true));
    EXPECT_NE(voice, isolated_path(project, clip, 1, false));
    fs::create_directories(voice.parent_path());
    // Four bytes are enough, as sound_source accepts the file without reading it as sound. The
    // track is then empty, because the number belonged to the clip.
    media_test::write(voice, "RIFF");
    EXPECT_EQ(sound_source(project, clip, sound), std::make_pair(voice, std::optional<std::uint64_t>()));

    const auto bad_track = boost::json::parse(R"({"track":64})").as_object();
    EXPECT_FALSE(track_of(bad_track));
    EXPECT_FALSE(track_of(boost::json::parse(R"({"track":-1})").as_object()));
    EXPECT_EQ(track_of(boost::json::parse(R"({"track":63})").as_object()), 63U);
}

// A missing file gives zeros instead of an error, so a key can be made for any path.
TEST(ProcessedSound, FileKeyOfMissingFileIsZero) {
    const FileKey k = file_key("/no/such/file.wav");
    EXPECT_EQ(k.size, 0U);
    EXPECT_EQ(k.modified, 0U);
    const FileKey real = file_key(media_test::tone_wav());
    EXPECT_GT(real.size, 0U);
    EXPECT_GT(real.modified, 0U);
}

}  // namespace
