// Sound and picture of one recording on one clock: they start and end together, and a sound lands on the
// timeline where it was played.
#include "kavro_capture/screen.h"
#include "kavro_capture/sound.h"

#include "kavro_media/decode.h"
#include "kavro_media/probe.h"
#include "kavro_os/temp_folder.h"
#include "support/pulse.h"
#include "support/wait.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace ks = kavro_capture::screen;
namespace ksound = kavro_capture::sound;
using kavro_capture_testing::Pulse;
using kavro_capture_testing::wait_until;
using kavro_capture_testing::Xvfb;

namespace {

constexpr std::uint32_t FPS = 30;
constexpr double FRAME = 1.0 / FPS;
constexpr double RATE = 48'000;

// The first and last loud sample of the first channel of a 16-bit stereo WAV file, in seconds from its start.
std::optional<std::pair<double, double>> loud_span(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<std::pair<double, double>> out;
    for (std::size_t k = 44; k + 3 < bytes.size(); k += 4) {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[k]) |
                                                 (static_cast<std::uint8_t>(bytes[k + 1]) << 8));
        if (std::abs(v / 32768.0) < 0.1) continue;
        const double t = double(k - 44) / 4 / RATE;
        if (!out) out.emplace(t, t);
        out->second = t;
    }
    return out;
}

}  // namespace

TEST(RecordingSyncTest, SoundAndPictureStartAndEndTogetherAndATonePlaysWhereItWasPlayed) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    auto pulse = Pulse::start();
    ASSERT_TRUE(pulse.has_value()) << "pulseaudio could not be started";
    kavro_os::folders::TempFolder dir("kavro-sync-test");
    auto rec = ks::start({dir.path(), "sync", x->display(), FPS, true});
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    // As the recorder does it: the sounds start once the picture runs, on its clock.
    std::vector<ksound::Recorder> sounds;
    for (const std::string& source : {std::string(), std::string(ksound::SYSTEM_SOUND)}) {
        auto opened = ksound::start({source}, rec->clock());
        ASSERT_TRUE(opened.has_value()) << opened.error().text();
        sounds.push_back(std::move(*opened));
    }
    ASSERT_TRUE(wait_until([&] { return rec->elapsed() >= 1.0; }));
    const double played_from = rec->elapsed();
    ASSERT_TRUE(pulse->play_tone(440, 0.5));
    const double played_by = rec->elapsed();
    ASSERT_TRUE(wait_until([&] { return rec->elapsed() >= played_by + 0.5; }));

    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();
    const auto facts = kavro_media::probe::probe(done->video);
    ASSERT_TRUE(facts.has_value());
    EXPECT_NEAR(facts->duration.value_or(0), done->length, FRAME);
    const ksound::Span span{done->first_frame, done->first_frame + done->length};
    for (std::size_t k = 0; k < sounds.size(); ++k) {
        SCOPED_TRACE(k == 0 ? "microphone" : "computer sound");
        auto take = sounds[k].stop(dir.path() / ("take" + std::to_string(k) + ".wav"), span);
        ASSERT_TRUE(take.has_value()) << take.error().text();
        EXPECT_NEAR(take->start, done->first_frame, FRAME);
        EXPECT_NEAR(take->duration, done->length, FRAME);
        EXPECT_EQ(std::filesystem::file_size(take->file), 44 + std::uintmax_t(std::llround(take->duration * RATE)) * 4);
        // The null output's monitor is both sources here: the tone lies inside the span it was played in.
        const auto loud = loud_span(take->file);
        ASSERT_TRUE(loud.has_value()) << "the tone is not in the take";
        EXPECT_GE(take->start + loud->first, played_from - FRAME);
        EXPECT_LE(take->start + loud->second, played_by + FRAME);
        EXPECT_NEAR(loud->second - loud->first, 0.5, 0.05);
    }
}

// The screen recorder opens the microphone when Start is pressed and hands it the recording's clock only when the
// capture begins, after the countdown. What it heard during the countdown is left out, and a tone started as the
// screen turns white lands at that frame's time: exactly where a microphone opened with the capture puts it.
TEST(RecordingSyncTest, AMicrophoneOpenedBeforeTheCountdownKeepsTheRecordingsClock) {
    auto x = Xvfb::start(320, 240);
    ASSERT_TRUE(x.has_value());
    ASSERT_TRUE(x->paint(0x000000));
    auto pulse = Pulse::start();
    ASSERT_TRUE(pulse.has_value()) << "pulseaudio could not be started";
    kavro_os::folders::TempFolder dir("kavro-sync-test");

    auto early = ksound::start({}, std::make_shared<kavro_capture::clock::SharedClock>());
    ASSERT_TRUE(early.has_value()) << early.error().text();
    ASSERT_TRUE(pulse->play_tone(660, 0.3));  // heard during the countdown
    ASSERT_TRUE(wait_until([&] { return early->seconds() >= 1.0; }));

    auto rec = ks::start({dir.path(), "sync", x->display(), FPS, true});
    ASSERT_TRUE(rec.has_value()) << rec.error().text();
    early->use_clock(rec->clock());
    // The way every microphone was opened before: with the capture, on its clock.
    auto fresh = ksound::start({}, rec->clock());
    ASSERT_TRUE(fresh.has_value()) << fresh.error().text();

    ASSERT_TRUE(wait_until([&] { return rec->elapsed() >= 1.0; }));
    ASSERT_TRUE(x->paint(0xFFFFFF));
    ASSERT_TRUE(pulse->play_tone(440, 0.5));
    ASSERT_TRUE(x->paint(0x000000));
    ASSERT_TRUE(wait_until([&] { return rec->elapsed() >= 3.0; }));
    auto done = rec->stop();
    ASSERT_TRUE(done.has_value()) << done.error().text();

    // The timeline times of the first white frame and of the first black one after it.
    auto reader =
        kavro_media::decode::VideoReader::open(done->video, 320, 240, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader.has_value()) << reader.error().text;
    std::optional<double> white, black;
    for (std::uint64_t k = 0; k < done->frames && !black; ++k) {
        const auto* f = reader->frame_at((double(k) + 0.25) * FRAME);
        ASSERT_NE(f, nullptr);
        const bool lit = f->rgba[(std::size_t{f->height / 2} * f->width + f->width / 2) * 4] > 128;
        if (lit && !white) white = done->first_frame + double(k) * FRAME;
        if (!lit && white) black = done->first_frame + double(k) * FRAME;
    }
    ASSERT_TRUE(white && black) << "the white frames are not in the recording";

    const ksound::Span span{done->first_frame, done->first_frame + done->length};
    std::vector<double> onsets;
    for (auto* sound : {&*early, &*fresh}) {
        SCOPED_TRACE(sound == &*early ? "opened before the countdown" : "opened with the capture");
        auto take = sound->stop(dir.path() / (sound == &*early ? "early.wav" : "fresh.wav"), span);
        ASSERT_TRUE(take.has_value()) << take.error().text();
        EXPECT_NEAR(take->start, done->first_frame, FRAME);
        EXPECT_NEAR(take->duration, done->length, FRAME);
        const auto loud = loud_span(take->file);
        ASSERT_TRUE(loud.has_value()) << "the tone is not in the take";
        // Only the tone played with the white frames: none of the countdown's.
        EXPECT_NEAR(loud->second - loud->first, 0.5, 0.05);
        const double onset = take->start + loud->first, end = take->start + loud->second;
        // The white is painted before the tone is played, but on a busy machine the X server may show it a frame
        // or two late and the capture catches it on the frame after that: the picture may trail the sound by up to
        // three frames. A take on the wrong clock is off by the countdown's half second or more.
        EXPECT_GE(onset, *white - 3 * FRAME) << "the sound comes before its picture";
        EXPECT_LE(end, *black + FRAME) << "the sound comes after its picture";
        onsets.push_back(onset);
    }
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_NEAR(onsets[0], onsets[1], 0.005) << "the two microphones hear the tone at different times";
}
