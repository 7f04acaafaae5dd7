// The soundtrack premix and its output: the render function's reading of the premix, remixes where the last one
// asked for wins, peaks and loudness, device loss, and the playhead following the samples the device took.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "edit_fixture.h"
#include "fake_audio.h"
#include "kavro_export/sound_cache.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"

namespace sound_test {

using namespace edit_fixture;
using sound::Channels;
namespace fs = std::filesystem;

namespace {

// Waits for a worker's result; the workers run free, so the test waits on the state, never on time alone.
template <class Pred>
bool eventually(Pred pred) {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A mixdown that always gives these channels.
sound::Mixdown giving(Channels channels) {
    return [channels](const kavro_core::editor_doc::EditorDoc&, std::uint32_t, const sound::TrackSet&) {
        return channels;
    };
}

// A shared cell set with a premix, sounding from `position` at `step`.
std::shared_ptr<sound::Shared> playing(Channels premix, double position, double step) {
    auto s = std::make_shared<sound::Shared>();
    s->premix = std::make_shared<const sound::Premix>(
        sound::Premix::whole(std::make_shared<const Channels>(std::move(premix))));
    s->position = position;
    s->step = step;
    s->sounding = true;
    return s;
}

}  // namespace

TEST(SoundRender, ReadsThePremixAtTheSharedPositionAndSpeed) {
    struct Case {
        const char* what;
        Channels premix;
        double position, step;
        int channels;
        std::vector<float> out;
        double end;
    };
    const Channels ramp{{0, 1, 2, 3, 4, 5, 6, 7}};
    const Case cases[] = {
        {"speed 1 reads one frame per output frame", ramp, 0, 1, 1, {0, 1, 2, 3}, 4},
        {"speed 2 skips every other frame", ramp, 1, 2, 1, {1, 3, 5, 7}, 9},
        {"speed 0.5 interpolates between neighbours", ramp, 2, 0.5, 1, {2, 2.5F, 3, 3.5F}, 4},
        {"past the end is silence, the position moves on", ramp, 6, 1, 1, {6, 7, 0, 0}, 10},
        {"a mono premix plays on both channels", ramp, 3, 1, 2, {3, 3, 4, 4}, 5},
        {"extra output channels repeat the last premix channel", Channels{{1, 1}, {2, 2}}, 0, 1, 3, {1, 2, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto shared = playing(c.premix, c.position, c.step);
        std::vector<float> out(c.out.size(), -9.0F);
        sound::render(*shared, out, c.channels);
        EXPECT_EQ(out, c.out);
        EXPECT_DOUBLE_EQ(shared->position.load(), c.end);
    }
}

TEST(SoundRender, SilenceWithoutPremixWhileStoppedAndWhileHushed) {
    const Channels ramp{{1, 2, 3, 4}};
    auto none = std::make_shared<sound::Shared>();
    none->sounding = true;
    auto stopped = playing(ramp, 0, 1);
    stopped->sounding = false;
    auto hushed = playing(ramp, 0, 1);
    hushed->hushed = true;

    for (auto* s : {none.get(), stopped.get(), hushed.get()}) {
        std::vector<float> out(4, -9.0F);
        sound::render(*s, out, 2);
        EXPECT_EQ(out, std::vector<float>(4, 0.0F));
    }
    EXPECT_EQ(hushed->position.load(), 2) << "a hushed output keeps moving";
    EXPECT_EQ(none->position.load(), 2) << "without a premix yet the play clock runs on";
    EXPECT_EQ(stopped->position.load(), 0);
}

// A premix in pieces plays on over a piece's edge as one premix: the interpolation reads the next piece's first
// sample; a piece not mixed yet is silence while the play clock runs on.
TEST(SoundRender, PlaysOnOverAPiecesEdge) {
    auto s = std::make_shared<sound::Shared>();
    auto premix = std::make_shared<sound::Premix>();
    premix->frames = 12;
    premix->piece_frames = 4;
    premix->channels = 1;
    premix->pieces = {std::make_shared<const Channels>(Channels{{0, 1, 2, 3}}),
                      std::make_shared<const Channels>(Channels{{4, 5, 6, 7}}), nullptr};
    s->premix = premix;
    s->sounding = true;
    struct Case {
        const char* what;
        double position, step;
        std::vector<float> out;
    };
    const Case cases[] = {
        {"whole steps over the edge", 2, 1, {2, 3, 4, 5}},
        {"half steps between the last sample of one piece and the first of the next", 2.5, 0.5, {2.5F, 3, 3.5F, 4}},
        {"into a piece not mixed yet", 6, 1, {6, 7, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s->position = c.position;
        s->step = c.step;
        std::vector<float> out(c.out.size(), -9.0F);
        sound::render(*s, out, 1);
        EXPECT_EQ(out, c.out);
        EXPECT_DOUBLE_EQ(s->position.load(), c.position + c.step * 4);
    }
}

TEST(SoundMix, TheLastRemixAskedForWinsAndAnOlderResultIsDropped) {
    auto doc = editor_of(cuts({clips::cut(0, 2)}))->doc;
    sound::Sound sound(true);
    std::promise<void> release;
    auto held = release.get_future().share();
    int calls = 0;
    sound.set_mixdown([&, held](const kavro_core::editor_doc::EditorDoc&, std::uint32_t, const sound::TrackSet&) {
        if (++calls == 1) {
            held.wait();  // the first mix is slow
            return Channels{{1}};
        }
        return Channels{{2}};
    });
    sound.remix(doc, {});
    ASSERT_TRUE(eventually([&] { return calls == 1; }));
    sound.remix(doc, {});
    sound.remix(doc, {});  // waits behind the slow one and replaces the second, which is never mixed
    release.set_value();
    ASSERT_TRUE(eventually([&] { return sound.finished_mixes() == 2; }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(sound.peaks(1.0 / 48000, 1), std::vector<double>{2});
}

TEST(SoundMix, PremixesRunOneAtATimeAndAClosedEditorsIsNeverMade) {
    auto doc = editor_of(cuts({clips::cut(0, 2)}))->doc;
    std::promise<void> release;
    auto held = release.get_future().share();
    std::atomic<int> first_calls{0};
    std::atomic<int> dropped_calls{0};
    std::atomic<int> last_calls{0};
    sound::Sound first(true);
    first.set_mixdown([&, held](const kavro_core::editor_doc::EditorDoc&, std::uint32_t, const sound::TrackSet&) {
        ++first_calls;
        held.wait();
        return Channels{{1}};
    });
    first.remix(doc, {});
    ASSERT_TRUE(eventually([&] { return first_calls == 1; }));

    auto closed = std::make_unique<sound::Sound>(true);
    closed->set_mixdown([&](const kavro_core::editor_doc::EditorDoc&, std::uint32_t, const sound::TrackSet&) {
        ++dropped_calls;
        return Channels{{2}};
    });
    closed->remix(doc, {});
    sound::Sound last(true);
    last.set_mixdown([&](const kavro_core::editor_doc::EditorDoc&, std::uint32_t, const sound::TrackSet&) {
        ++last_calls;
        return Channels{{3}};
    });
    last.remix(doc, {});
    EXPECT_EQ(last_calls, 0) << "waits for the running premix";
    closed.reset();  // the editor closes before its premix could start
    release.set_value();
    ASSERT_TRUE(eventually([&] { return last.finished_mixes() == 1 && first.finished_mixes() == 1; }));
    EXPECT_EQ(last_calls, 1);
    EXPECT_EQ(dropped_calls, 0);
}

// A project whose sound lasts longer than a whole premix holds is premixed in pieces around the playhead, by the
// range mix, never whole; once the project is short enough again it is premixed whole. The mixer measures its length,
// so that an edit of a long project reads none of its clips' files.
TEST(SoundMix, AProjectTooLongToHoldItsSoundWholePlaysItFromPieces) {
    auto doc = editor_of(cuts({clips::cut(0, 2)}))->doc;
    auto too_long = doc;
    too_long.project.duration = 1e12;
    too_long.project.kind.reset();  // with a voiceover whose sound runs 11 days: at 48 kHz more than any memory
    const fs::path folder = kavro_os::folders::fresh_temp_dir("kavro-too-long");
    too_long.folder = folder;
    {
        // One sample a second, 16-bit mono: a file of 2 MB whose sound lasts a million seconds.
        constexpr std::uint32_t SECONDS = 1'000'000;
        const auto le = [](std::string& out, std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        std::string wav = "RIFF";
        le(wav, 36 + 2 * SECONDS, 4);
        wav += "WAVEfmt ";
        for (const auto& [v, bytes] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {1u, 4}, {2u, 4}, {2u, 2}, {16u, 2}})
            le(wav, v, bytes);
        wav += "data";
        le(wav, 2 * SECONDS, 4);
        wav.append(2 * SECONDS, '\0');
        std::ofstream(folder / "voiceover.wav", std::ios::binary) << wav;
    }
    sound::Sound sound(true);
    std::atomic<int> calls{0};
    sound.set_mixdown([&](const kavro_core::editor_doc::EditorDoc&, std::uint32_t, const sound::TrackSet&) {
        ++calls;
        return Channels{{1}};
    });
    // Each second of the long project sounds at its own level: a piece put in the wrong place shows.
    std::atomic<std::size_t> pieces{0};
    sound.set_piece_mixdown([&](const kavro_core::editor_doc::EditorDoc&, std::uint32_t rate, const sound::TrackSet&,
                                std::size_t from, std::size_t count) {
        ++pieces;
        Channels out(2, sound::Channels::value_type(count));
        for (std::size_t i = 0; i < count; ++i)
            out[0][i] = out[1][i] = static_cast<float>((from + i) / rate % 7 + 1) / 10;
        return out;
    });
    const auto level_at = [&](double second) { return (static_cast<int>(second) % 7 + 1) / 10.0; };
    sound.remix(doc, {});
    ASSERT_TRUE(eventually([&] { return sound.finished_mixes() == 1; }));
    ASSERT_TRUE(sound.ready());
    EXPECT_EQ(sound.largest_piece(), 0U) << "a short project is premixed whole";

    sound.remix(too_long, {});
    ASSERT_TRUE(eventually([&] { return sound.finished_mixes() == 2; }));
    EXPECT_TRUE(sound.ready()) << "it plays";
    EXPECT_EQ(calls, 1) << "never mixed whole";
    EXPECT_GT(sound.largest_piece(), 0U);
    EXPECT_LE(sound.largest_piece(), 5U * 48000) << "a piece holds seconds, not the project";
    EXPECT_EQ(sound.check(too_long, {}).gone, std::nullopt) << "nothing to say: it has its sound";
    ASSERT_TRUE(eventually([&] { return sound.peaks(3.5, 0.5)[0] > 0; }));
    EXPECT_FLOAT_EQ(sound.peaks(3.5, 0.5)[0], level_at(3));

    // Put far on (a scrub to 2:30:00), the pieces there are made and those near the start let go.
    sound.position = 9000.0 * 48000;
    ASSERT_TRUE(eventually([&] { return sound.peaks(9030.5, 0.5)[0] > 0; }));
    EXPECT_FLOAT_EQ(sound.peaks(9000.5, 0.5)[0], level_at(9000));
    EXPECT_FLOAT_EQ(sound.peaks(9030.5, 0.5)[0], level_at(9030));
    EXPECT_EQ(sound.peaks(3.5, 0.5)[0], 0) << "the pieces far behind are let go";
    const std::size_t made = pieces;
    EXPECT_LE(made, 2U * 31) << "only the pieces around the playhead are made";

    sound.remix(doc, {});
    ASSERT_TRUE(eventually([&] { return sound.finished_mixes() == 3; }));
    EXPECT_TRUE(sound.ready());
    EXPECT_EQ(calls, 2) << "short again: whole";
    fs::remove_all(folder);
}

// A song whose file states no length (Matroska written to a pipe) is decoded whole to count it: a job counts it
// while the remix waits, the editor's call returns at once, and the newest remix asked for meanwhile runs once the
// A song whose file states no length is counted by decoding it whole (seconds for an hour of AAC). A remix asks for
// nothing of the files: whether the premix fits is first asked of the project's length, on the mixer. With the mix
// stood in for, nobody counts the song at all; the window never did.
TEST(SoundMix, ARemixCountsNoFilesSoundOnTheWindowsThread) {
    const fs::path folder = kavro_os::folders::fresh_temp_dir("kavro-unstated");
    fs::create_directories(folder / "media");
    const auto made = kavro_os::process::run_output(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi",
                                          "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-c:a", "aac",
                                          "-b:a", "64k", "-f", "matroska", "pipe:1"}),
        1 << 22);
    ASSERT_TRUE(made && made->exit_code == 0 && !made->out.empty());
    const fs::path song = folder / "media" / "song.m4a";
    std::ofstream(song, std::ios::binary) << made->out;
    ASSERT_EQ(kavro_export::sound::measured_sound_seconds(song), std::nullopt) << "not measured yet";

    auto doc = editor_of(cuts({clips::cut(0, 2)}))->doc;
    doc.folder = folder;
    kavro_core::music::MusicClip m;
    m.id = "m";
    m.start = 0;
    m.end = 10;
    m.track.source = "file";
    m.track.url = "media/song.m4a";
    doc.music.push_back(m);

    sound::Sound sound(true);
    std::atomic<std::size_t> mixed_songs{0};
    sound.set_mixdown([&](const kavro_core::editor_doc::EditorDoc& d, std::uint32_t, const sound::TrackSet&) {
        mixed_songs = d.music.size();
        return Channels{{0.5f}};
    });
    sound.remix(doc, {});
    ASSERT_TRUE(eventually([&] {
        (void)sound.check(doc, {});
        return sound.finished_mixes() == 1;
    }));
    EXPECT_EQ(mixed_songs, 1U);
    EXPECT_TRUE(sound.ready());
    EXPECT_EQ(kavro_export::sound::measured_sound_seconds(song), std::nullopt)
        << "neither the remix nor the check of whether it fits counted the song";
    // The count, when a reader needs it (the waveforms, the premixer), is made once and kept for every asker.
    const auto counted = kavro_export::sound::sound_seconds(song);
    ASSERT_TRUE(counted.has_value());
    EXPECT_NEAR(*counted, 3, 0.05);
    ASSERT_TRUE(kavro_export::sound::measured_sound_seconds(song).has_value());
    fs::remove_all(folder);
}

// A premix that had to leave sounds out for want of their files says so once, on the next check, for each new set of
// them; the mix itself goes on without them.
TEST(SoundMix, SoundsLeftOutForWantOfTheirFilesAreSaidOncePerNewSet) {
    const auto song = [](std::string id, std::string title) {
        kavro_core::music::MusicClip m;
        m.id = std::move(id);
        m.start = 0;
        m.end = 1;
        m.track.source = "file";
        m.track.url = "media/music-" + m.id + ".wav";
        m.track.title = std::move(title);
        return m;
    };
    auto doc = editor_of(cuts({clips::cut(0, 2)}))->doc;
    sound::Sound sound(true);
    sound.set_mixdown(giving(Channels{{0.5f}}));
    const auto mixed = [&](const kavro_core::editor_doc::EditorDoc& d) {
        const auto n = sound.finished_mixes();
        sound.remix(d, {});
        EXPECT_TRUE(eventually([&] { return sound.finished_mixes() == n + 1; }));
        return sound.check(d, {}).gone;
    };
    EXPECT_EQ(mixed(doc), std::nullopt) << "nothing is missing";
    doc.music.push_back(song("a", "Calm"));
    EXPECT_EQ(mixed(doc), "The sound file of \u201cCalm\u201d is missing, so the sound plays on without it.");
    EXPECT_TRUE(sound.ready()) << "the mix goes on";
    EXPECT_EQ(mixed(doc), std::nullopt) << "said once";
    for (const char* id : {"b", "c", "d"}) doc.music.push_back(song(id, fmt::format("Song {}", id)));
    EXPECT_EQ(mixed(doc),
              "4 sound files are missing (\u201cCalm\u201d, \u201cSong b\u201d, \u201cSong c\u201d and 1 more), "
              "so the sound plays on without them.");
    doc.music = kavro_core::lists::List<kavro_core::music::MusicClip>{};
    EXPECT_EQ(mixed(doc), std::nullopt);
    doc.music.push_back(song("a", "Calm"));
    EXPECT_NE(mixed(doc), std::nullopt) << "missing again after it was found: said again";
}

TEST(SoundMix, PeaksAndLoudnessReadTheInstalledPremix) {
    auto doc = editor_of(cuts({clips::cut(0, 20)}))->doc;
    sound::Sound sound(true);
    EXPECT_EQ(sound.peaks(1, 1), (std::vector<double>{0, 0})) << "no premix yet";
    EXPECT_FALSE(sound.loudness(1).summary);

    // 20 s of a tone that grows louder, with one loud sample at 1.5 s.
    Channels tone(2, sound::Channels::value_type(20 * 48000));
    for (std::size_t i = 0; i < tone[0].size(); ++i) {
        tone[0][i] = tone[1][i] = static_cast<float>(std::sin(i * 0.05) * (0.05 + 0.04 * (i / 48000.0)));
    }
    tone[1][72000] = -0.9F;
    sound.set_mixdown(giving(tone));
    sound.remix(doc, {});
    ASSERT_TRUE(eventually([&] { return sound.loudness(1).summary.has_value(); }));

    const auto peaks = sound.peaks(2, 1);  // 1 s .. 2 s
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_LT(peaks[0], 0.2);
    EXPECT_FLOAT_EQ(peaks[1], 0.9F);

    const auto early = sound.loudness(0.05);
    EXPECT_TRUE(std::isinf(early.momentary) && early.momentary < 0) << "no whole 100 ms block yet";
    EXPECT_TRUE(std::isinf(early.short_term) && early.short_term < 0);
    const auto at10 = sound.loudness(10);
    EXPECT_FLOAT_EQ(at10.momentary, at10.summary->momentary[99]);
    EXPECT_FLOAT_EQ(at10.short_term, at10.summary->short_term[99]);
    EXPECT_GT(sound.loudness(19).momentary, at10.momentary) << "the tone grows louder";
}

// Nobody reads the loudness while the meters are hidden: premixes are not measured then. The first read finds no
// figures and has the installed premix measured; from then on each premix is measured as it is installed.
TEST(SoundMix, PremixesAreMeasuredOnlyOnceTheLoudnessIsRead) {
    auto doc = editor_of(cuts({clips::cut(0, 6)}))->doc;
    sound::Sound sound(true);
    const auto tone = [](float amplitude) {
        Channels c(2, sound::Channels::value_type(6 * 48000));
        for (std::size_t i = 0; i < c[0].size(); ++i) c[0][i] = c[1][i] = amplitude * std::sin(i * 0.05f);
        return c;
    };
    std::atomic<int> mixes{0};
    std::atomic<float> amplitude{0.1f};
    sound.set_mixdown([&](const kavro_core::editor_doc::EditorDoc&, std::uint32_t, const sound::TrackSet&) {
        ++mixes;
        return tone(amplitude.load());
    });
    sound.remix(doc, {});
    ASSERT_TRUE(eventually([&] { return sound.finished_mixes() == 1 && sound.ready(); }));
    EXPECT_FALSE(sound.loudness(1).summary) << "the premix was not measured before its figures were read";
    ASSERT_TRUE(eventually([&] { return sound.loudness(1).summary.has_value(); }));
    const double quiet = sound.loudness(1).summary->integrated;
    EXPECT_TRUE(quiet > -30 && quiet < -15) << quiet << ": the installed premix, measured";
    EXPECT_EQ(mixes, 2) << "mixed again to be measured";

    amplitude = 0.4f;
    sound.remix(doc, {});
    ASSERT_TRUE(eventually([&] { return sound.finished_mixes() == 3; }));
    const auto l = sound.loudness(1);
    ASSERT_TRUE(l.summary) << "measured as it was installed";
    EXPECT_NEAR(l.summary->integrated, quiet + 20 * std::log10(4.0), 0.1);
    EXPECT_EQ(mixes, 3);
}

struct SoundOutput : EditorTest {
    /// Shared with the editor's device opener, which holds it while it runs.
    std::shared_ptr<fake_audio::Output> shared_output = std::make_shared<fake_audio::Output>();
    fake_audio::Output& output = *shared_output;

    // Frames until the device asked for is taken and a premix is installed.
    bool settled() {
        return eventually([&] {
            state->tick();
            return !state->sound.opening() && state->sound.ready();
        });
    }

    void open_playing(double seconds) {
        open(cuts({clips::cut(0, seconds)}), false);
        state->open_sound(shared_output, state->edit_settings.output);
        ASSERT_TRUE(settled());
    }
};

// Closing a device's stream waits for the device's own thread: the stream of an editor that goes (a project left)
// is closed on another thread, and the editor goes without waiting for it.
TEST_F(SoundOutput, AnEditorGoesWithoutWaitingForItsDeviceToClose) {
    open_playing(4);
    std::promise<void> slow_close;
    output.closing->hold = slow_close.get_future().share();
    state.reset();
    EXPECT_EQ(output.closing->closed.load(), 0) << "the editor went while its stream was still closing";
    slow_close.set_value();
    ASSERT_TRUE(eventually([&] { return output.closing->closed.load() == 1; })) << "the stream is closed";
    const std::lock_guard lock(output.closing->lock);
    ASSERT_EQ(output.closing->closers.size(), 1u);
    EXPECT_NE(output.closing->closers.front(), std::this_thread::get_id()) << "closed off the UI thread";
}

// Opening a device takes as long again: an editor left while its device is still opening goes at once. The opener
// closes what it opened, off the UI thread, and ends; it holds the output, which may go before it ends.
TEST_F(SoundOutput, AnEditorGoesWithoutWaitingForItsDeviceToOpen) {
    std::promise<void> slow_device;
    output.hold = slow_device.get_future().share();
    open(cuts({clips::cut(0, 4)}), false);
    state->open_sound(shared_output, state->edit_settings.output);
    ASSERT_TRUE(eventually([&] { return output.held.load() == 1; })) << "the open is under way";
    const auto closing = output.closing;
    const std::weak_ptr<fake_audio::Output> left = shared_output;
    shared_output.reset();  // the output's owner lets go too: only the opener holds it now
    state.reset();
    EXPECT_FALSE(left.expired()) << "the opener still holds the output";
    EXPECT_EQ(closing->closed.load(), 0);
    slow_device.set_value();
    ASSERT_TRUE(eventually([&] { return closing->closed.load() == 1; })) << "the stream opened late is closed";
    ASSERT_TRUE(eventually([&] { return left.expired(); })) << "the opener ended and let go of the output";
    const std::lock_guard lock(closing->lock);
    ASSERT_EQ(closing->closers.size(), 1u);
    EXPECT_NE(closing->closers.front(), std::this_thread::get_id()) << "closed off the UI thread";
}

TEST_F(SoundOutput, ThePlayheadFollowsTheSamplesTheDeviceTook) {
    output.devices[0].rate = 44100;
    open_playing(10);
    EXPECT_EQ(state->sound.sample_rate(), 44100) << "the premix is made at the device's rate";
    EXPECT_EQ(state->sound.remixes(), 2u) << "made again once the device's rate was known";
    state->seek(2);
    state->play();
    EXPECT_EQ(state->sound.position.load(), 2 * 44100.0);

    wait(5s);  // the wall clock says nothing while the sound plays
    output.pull(44100);
    state->tick();
    EXPECT_DOUBLE_EQ(state->playhead, 3);

    state->stop();
    state->tools_ui.rate = 2;
    state->play();
    output.pull(44100 / 2);
    state->tick();
    EXPECT_DOUBLE_EQ(state->playhead, 4) << "at double speed the output reads two frames per frame";

    state->stop();
    const auto silent = output.pull(8);
    EXPECT_EQ(silent, std::vector<float>(16, 0.0F)) << "a stopped output plays silence";
}

TEST_F(SoundOutput, PlayBeforeTheDeviceOpensRunsSilentAndTheSoundJoinsAtThePlayhead) {
    std::promise<void> slow_device;
    output.hold = slow_device.get_future().share();
    open(cuts({clips::cut(0, 10)}), false);
    state->open_sound(shared_output, state->edit_settings.output);
    ASSERT_TRUE(eventually([&] { return state->sound.ready(); })) << "the premix does not wait for the device";
    EXPECT_TRUE(state->sound.opening());
    EXPECT_FALSE(state->sound.streaming());

    state->play();
    wait(1500ms);
    state->tick();
    EXPECT_DOUBLE_EQ(state->playhead, 1.5) << "the picture plays at once, by the wall clock";

    slow_device.set_value();
    ASSERT_TRUE(eventually([&] {
        state->tick();
        return state->sound.streaming();
    }));
    EXPECT_FALSE(state->sound.opening());
    EXPECT_EQ(state->sound.position.load(), 1.5 * 48000) << "the sound joins where the picture is";
    output.pull(24000);
    state->tick();
    EXPECT_DOUBLE_EQ(state->playhead, 2) << "from now on the picture follows the device";
}

TEST_F(SoundOutput, TheLastDeviceAskedForWinsAndTheOldStreamPlaysUntilItIsTaken) {
    output.devices.push_back({"USB speakers", 48000, 2});
    open_playing(4);
    std::promise<void> slow_device;
    output.hold = slow_device.get_future().share();

    state->edit_settings.output = "USB speakers";
    state->open_sound(shared_output, state->edit_settings.output);
    ASSERT_TRUE(eventually([&] { return output.held == 1; }));
    state->tick();
    EXPECT_TRUE(state->sound.streaming()) << "the default plays on while the new device opens";
    state->edit_settings.output.reset();
    state->open_sound(shared_output, state->edit_settings.output);  // changed back before the first open ended

    slow_device.set_value();
    ASSERT_TRUE(settled());
    EXPECT_EQ(output.opens, 3);
    EXPECT_EQ(output.opened_on, "") << "the speakers were opened, then closed unused";
    EXPECT_TRUE(state->sound.streaming());
}

TEST_F(SoundOutput, ALostDeviceFallsBackToTheDefaultThenToSilenceWithAMessage) {
    output.devices.push_back({"USB speakers", 48000, 2});
    output.devices[0].rate = 44100;
    open(cuts({clips::cut(0, 4)}), false);
    state->edit_settings.output = "USB speakers";
    state->open_sound(shared_output, state->edit_settings.output);
    ASSERT_TRUE(settled());
    EXPECT_EQ(output.opened_on, "USB speakers");

    output.devices[1].lost = true;
    state->tick();
    ASSERT_TRUE(settled());
    EXPECT_EQ(output.opened_on, "") << "back on the system default";
    EXPECT_TRUE(state->sound.streaming());
    EXPECT_TRUE(state->messages.empty());
    EXPECT_EQ(state->sound.sample_rate(), 44100);
    EXPECT_EQ(state->sound.remixes(), 2u) << "remixed at the default's rate";

    output.devices[0].lost = true;
    state->play();
    state->tick();
    EXPECT_FALSE(state->sound.streaming());
    EXPECT_EQ(state->messages.back(), "The sound output went away, so the project plays on without sound.");
    wait(500ms);
    state->tick();
    EXPECT_NEAR(state->playhead, 0.5, 1e-9) << "play goes on by the wall clock";

    // A chosen device lost while the default cannot be opened either: sound is given up once the open fails.
    output.devices[0] = {"", 48000, 2, false, false};
    output.devices[1].lost = false;
    state->messages.clear();
    state->edit_settings.output = "USB speakers";
    state->open_sound(shared_output, state->edit_settings.output);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(state->sound.streaming());
    output.devices[1].lost = true;
    state->tick();
    ASSERT_TRUE(eventually([&] {
        state->tick();
        return !state->sound.opening();
    }));
    EXPECT_FALSE(state->sound.streaming());
    ASSERT_EQ(state->messages.size(), 1u);
    EXPECT_EQ(state->messages.back(), "The sound output went away, so the project plays on without sound.");
}

TEST_F(SoundOutput, NoDeviceOrASilentEditorStillMakesThePremix) {
    output.devices[0].opens = false;
    open_playing(3);
    EXPECT_FALSE(state->sound.streaming());
    state->play();
    wait(1s);
    state->tick();
    EXPECT_DOUBLE_EQ(state->playhead, 1);

    open(cuts({clips::cut(0, 3)}), true);
    state->open_sound(shared_output, std::nullopt);
    EXPECT_EQ(output.opens, 1) << "a silent editor opens no device";
    EXPECT_FALSE(state->sound.opening());
    EXPECT_TRUE(eventually([&] { return state->sound.ready(); }));
}

}  // namespace sound_test
