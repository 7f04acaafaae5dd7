/*
 * Runs whole exports of small generated projects and judges the files they leave: streams, frame
 * counts, pixels, sound, names and text. Most tests build a project folder with DissolveWithMusic,
 * change its document or settings, call run, then read the result back with probe, frame_of,
 * names_in or the audio decoder. Expected pictures come from the source clips or from a
 * FrameDrawer given the same project, and are compared by PSNR because the video codecs lose
 * detail. Some tests install process-wide state (effect presets, recipes, simulated device losses)
 * and have to take it away again before the next one.
 */
#include "kavro_export/job.h"
#include "kavro_core/anim_recipe.h"
#include "kavro_core/buffers.h"
#include "kavro_export/settings.h"
#include "kavro_export/sound.h"
#include "kavro_media/audio.h"
#include "kavro_media/decode.h"
#include "kavro_media/picture.h"
#include "kavro_qm/library.h"
#include "kavro_render/frames.h"
#include "kavro_render/gpu/device.h"
#include "kavro_render/lab/library.h"
#include "vellumrig_captions/model.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>

#include "frame_checks.h"

#include "support/media.h"
#include "support/project.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>
#include <functional>
#include <optional>
#include <thread>

namespace {

using namespace kavro_export::job;
namespace fs = std::filesystem;
using kavro_export::settings::ExportSettings;

// 854 × 480 is the picture of a 480p export of a 16:9 project: these clips go through the CPU path unscaled.
fs::path clip_a() {
    // The picture and the tone both differ from clip_b's (another test pattern, 440 Hz against 660
    // Hz), so a test can tell which clip a frame or a stretch of sound came from.
    return media_test::make("export-a.mp4", {"-f", "lavfi", "-i", "testsrc2=s=854x480:r=30:d=2", "-f", "lavfi", "-i",
                                             "sine=f=440:r=48000:d=2", "-c:v", "libx264", "-preset", "ultrafast",
                                             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}
fs::path clip_b() {
    return media_test::make("export-b.mp4", {"-f", "lavfi", "-i", "testsrc=s=854x480:r=30:d=2", "-f", "lavfi", "-i",
                                             "sine=f=660:r=48000:d=2", "-c:v", "libx264", "-preset", "ultrafast",
                                             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

// What probe reads from a finished file by demuxing it, without decoding a picture.
struct Probed {
    double duration = 0;
    std::int64_t video_frames = 0;
    std::vector<std::string> codecs;  ///< per stream
};

// Opens the file and counts packets, taking a video packet as one frame. Packets of every
// video-type stream count, so an embedded cover picture would add to video_frames. A file that
// will not open is recorded as a test failure and gives the zeroed defaults, so the caller goes on
// to its own checks.
Probed probe(const fs::path& file) {
    Probed out;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, file.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << file;
        return out;
    }
    avformat_find_stream_info(ctx, nullptr);
    // The container keeps its duration in units of AV_TIME_BASE, a millionth of a second.
    out.duration = static_cast<double>(ctx->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        out.codecs.emplace_back(avcodec_get_name(ctx->streams[i]->codecpar->codec_id));
    AVPacket* p = av_packet_alloc();
    while (av_read_frame(ctx, p) >= 0) {
        if (ctx->streams[p->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ++out.video_frames;
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&ctx);
    return out;
}

using export_test::frame_of;
using export_test::psnr;

// Two clips joined by a 0.5 s dissolve, with music: the project the export tests make into files.
struct DissolveWithMusic {
    fs::path project;
    fs::path out;
    ExportJob job;

    // Builds the folder and the job in the order they depend on each other: the media must be in
    // place before a test runs the job, and the document names them by paths relative to
    // `project`. copy_file throws when its target exists, so the folder has to be new for each
    // fixture. `out` is left unmade on purpose of the path alone: an export makes it when it needs
    // it.
    explicit DissolveWithMusic(std::string_view name) {
        project = media_test::scratch() / std::string(name);
        out = project / "out";
        fs::create_directories(project / "media");
        fs::copy_file(clip_a(), project / "media" / "a.mp4");
        fs::copy_file(clip_b(), project / "media" / "b.mp4");
        fs::copy_file(media_test::tone_wav(), project / "media" / "music-0123456789ab.wav");
        frames_test::ProjectSpec p;
        // Three seconds at 30 fps make the 90 frames many tests count. The cuts meet at 1.5 s, and
        // the music stops at 2 s, so the last second carries clip sound alone.
        p.duration = 3;
        p.items = frames_test::cut(0, 0, 1.5, "media/a.mp4", R"(,"sound":{"volumeDb":-6})") + "," +
                  frames_test::cut(1, 1.5, 3, "media/b.mp4",
                                   R"(,"transitionIn":{"type":"dissolve","duration":0.5},"sound":{"volumeDb":-6})");
        p.music = frames_test::music("m", 0, 0, 2, "media/music-0123456789ab.wav");
        p.options = R"("frameRate":30,)";
        job.doc = frames_test::open(p, project);
        job.settings = ExportSettings::defaults("480p", 30);
        job.folder = out;
        job.name = "Trip";
    }
};

// Runs one export with the job's own range and name, which run_with takes apart from the job.
// Without a cancel flag it uses a static one that stays false; being static, it outlives the call
// that holds a reference to it.
tl::expected<ExportResult, ExportError> run(
    const ExportJob& job, const ProgressFn& progress = [](const Progress&) {},
    const std::atomic<bool>* cancel = nullptr) {
    static const std::atomic<bool> never{false};
    return run_with(job, job.range, job.name, progress, cancel ? *cancel : never);
}

// Sorted, because a directory is listed in no set order. The error code keeps a missing folder
// from throwing, so an empty list means either that the folder is empty or that it was not made;
// the tests for failed exports accept both.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Exports the same project once per codec and checks each file from outside in: name and counts,
// streams, a plain frame, a frame inside the dissolve, then the sound.
TEST(ExportJob, ContainersAndCodecs) {
    DissolveWithMusic fx("containers");
    struct Case {
        const char* codec;
        const char* format;
        std::vector<std::string> streams;
        // The least PSNR in dB a decoded frame must reach against its expected picture. It is a
        // little lower for VP9.
        double min_psnr;
    };
    const Case cases[] = {
        {"avc", "mp4", {"h264", "aac"}, 30},
        {"vp9", "webm", {"vp9", "opus"}, 28},
        {"prores", "mov", {"prores", "pcm_s16le"}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        // The codec is applied to the settings left by the previous case, so with_codec must
        // replace what that case chose. The container is set after it, so the format of the table
        // is the one used.
        fx.job.settings = kavro_export::settings::with_codec(fx.job.settings, c.codec);
        fx.job.settings.format = c.format;
        std::vector<Progress> reports;
        auto r = run(fx.job, [&](const Progress& p) { reports.push_back(p); });
        ASSERT_TRUE(r) << r.error().debug();
        ASSERT_TRUE(r->video);
        EXPECT_EQ(r->video->filename(), std::string("Trip.") + c.format);
        EXPECT_EQ(r->frames, 90);
        // Both clips already have the frame's size, and a dissolve of them is mixed on the CPU
        // too, so the GPU count stays at 0 for the whole film.
        EXPECT_EQ(r->timing.cpu_frames, 90);
        const std::string line = r->stage_line();
        EXPECT_NE(line.find("90 of 90 frames drawn on the CPU"), std::string::npos) << line;
        EXPECT_NE(line.find("GPU 0.0 s, 0 frames"), std::string::npos) << line;
        EXPECT_TRUE(r->missing.empty());
        ASSERT_FALSE(reports.empty());
        // The last report has all 90 frames done, and its phase is 2 when the video is the last
        // part made. GifBesideTheVideo sees phase 1 at the same point, because more follows there.
        EXPECT_EQ(reports.back(), (Progress{90, 90, 90, 90, Part::Video, 2}));

        const Probed probed = probe(*r->video);
        EXPECT_EQ(probed.codecs, c.streams);
        EXPECT_EQ(probed.video_frames, 90);
        EXPECT_NEAR(probed.duration, 3.0, 0.1);

        // A frame of the first cut is the clip's own frame; a frame in the dissolve is the mix of both clips.
        EXPECT_GT(psnr(frame_of(*r->video, 0.5), frame_of(clip_a(), 0.5)), c.min_psnr);
        const auto window = kavro_core::transitions::transition_windows(fx.job.doc.project.items, 30, 3);
        ASSERT_EQ(window.size(), 1U);
        // Takes the frame in the middle of the dissolve, where both clips weigh most evenly. The
        // share of the second clip is read at the middle of the frame, hence the added 0.5: in a
        // window of 15 frames, f is 7 frames in and p = 7.5 / 15 = 0.5.
        const std::int64_t f = window[0].first + window[0].frames / 2;
        const double p = (static_cast<double>(f - window[0].first) + 0.5) / static_cast<double>(window[0].frames);
        const double t = static_cast<double>(f) / 30;
        // The second clip starts at 1.5 s on the timeline, so its own time is t − 1.5.
        const auto from = frame_of(clip_a(), t), to = frame_of(clip_b(), t - 1.5);
        std::vector<std::uint8_t> mixed(from.size());
        for (std::size_t i = 0; i < mixed.size(); ++i)
            mixed[i] = static_cast<std::uint8_t>(std::lround(from[i] * (1 - p) + to[i] * p));
        // psnr gives 0 for pictures of different sizes or an empty one, so a frame that could not
        // be read fails this check instead of passing unseen.
        EXPECT_GT(psnr(frame_of(*r->video, t), mixed), c.min_psnr);

        // The sound track is the mixdown.
        auto heard = kavro_media::audio::decode_sound_track(*r->video, std::nullopt, 48'000, std::nullopt);
        ASSERT_TRUE(heard && *heard);
        // Mixes the document's sound directly, without a file, as the reference for the decoded
        // track.
        const auto mix = kavro_export::sound::soundtrack_muted(fx.job.doc, 48'000, {});
        double diff = 0, level = 0;
        const auto& got = (*heard)->channels[0];
        // Encoders add a short priming delay; compare the middle of the track.
        for (std::size_t i = 24'000; i < 120'000 && i < got.size(); ++i) {
            // Samples 24,000 to 120,000 are 0.5 s to 2.5 s at 48 kHz. The summed difference is set
            // against the summed level of the mix, so the limit further down is relative: the
            // error may be 5% of the sound.
            diff += std::abs(got[i] - mix[0][i]);
            level += std::abs(mix[0][i]);
        }
        // Only the MOV holds PCM, where samples stay in their places. In the AAC and Opus files a
        // priming delay shifts them, so a sample-by-sample difference would say little; for those
        // it is enough that the track decodes.
        if (std::string(c.format) == "mov") {
            EXPECT_LT(diff, level * 0.05) << "PCM keeps the mix";
        }
        EXPECT_GT(level, 0);
    }
}

// Cancels from inside the progress callback, so the export is certain to be under way with at
// least 10 frames done. The flag is or-ed with itself, so that a later report cannot clear it
// again. Afterwards neither a finished nor a half-written file may be left in the folder.
TEST(ExportJob, CancelLeavesNothing) {
    DissolveWithMusic fx("cancel");
    std::atomic<bool> cancel{false};
    auto r = run(
        fx.job, [&](const Progress& p) { cancel = cancel || p.done >= 10; }, &cancel);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ExportError::cancelled());
    EXPECT_EQ(r.error().debug(), "Cancelled");
    EXPECT_TRUE(names_in(fx.out).empty());
}

// While an export runs the process's recycler keeps the pictures its frames let go, for the next frames; once it has
// ended, however it ended, it keeps none, and none made ahead: before, every export left up to 96 MiB of pictures
// held for as long as the editor ran, besides what the allocator kept free for the export's threads.
TEST(ExportJob, AnExportKeepsNoPicturesOnceItEnds) {
    // One recycler serves the whole process, so this reference sees the same pictures as the
    // exports, and its reuse counter carries on from earlier tests.
    auto& pictures = kavro_core::buffers::pictures();
    const std::size_t frame_bytes = std::size_t{854} * 480 * 4;
    struct Case {
        const char* what;
        // Each case ends the export another way and says itself whether it ended as meant. The
        // cases take the fixture by reference and are run on a new one each time.
        std::function<bool(DissolveWithMusic&)> run;  // whether the export went as the case wants
    };
    const std::atomic<bool> never{false};
    const Case cases[] = {
        {"a finished export", [](DissolveWithMusic& fx) { return run(fx.job).has_value(); }},
        {"a cancelled one",
         [](DissolveWithMusic& fx) {
             std::atomic<bool> cancel{false};
             auto r = run(
                 fx.job, [&](const Progress& p) { cancel = cancel || p.done >= 20; }, &cancel);
             return !r && r.error() == ExportError::cancelled();
         }},
        {"spans one after another",
         [&never](DissolveWithMusic& fx) {
             return run_each(
                        fx.job, {{0.0, 1.0}, {2.0, 3.0}}, [](std::size_t, const Progress&) {}, never)
                 .has_value();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DissolveWithMusic fx("keeps-nothing");
        // Read just before the run and compared after it, because the counter may already be above
        // zero. Without the growth check the two zero checks would also pass for an export that
        // did not use the recycler at all.
        const std::uint64_t reused = pictures.reused();
        ASSERT_TRUE(c.run(fx));
        EXPECT_GT(pictures.reused(), reused) << "the export's frames reused the pictures let go while it ran";
        EXPECT_EQ(pictures.free_bytes(), 0u);
        // Asks for pictures prepared for one 854 × 480 RGBA frame, 1,639,680 bytes, the size these
        // exports draw.
        EXPECT_EQ(pictures.ready_ahead(frame_bytes), 0u);
    }
}

// The window says the size estimate as the most the files take: footage like the editor's own (moving pictures
// with music, a still) writes under it at every resolution, the still far under.
TEST(ExportJob, WhatIsWrittenStaysUnderTheSizeEstimate) {
    // Each case compares the finished file's size with the estimate for the same settings, sound
    // format and duration, so the estimate must hold as an upper bound for picture and sound
    // together.
    struct Case {
        const char* what;
        const char* resolution;
        bool still;
    };
    for (const Case& c :
         {Case{"moving pictures at 480p", "480p", false}, Case{"moving pictures at 720p", "720p", false},
          Case{"one picture held at 480p", "480p", true}}) {
        SCOPED_TRACE(c.what);
        DissolveWithMusic fx("estimate");
        fx.job.settings.resolution = c.resolution;
        // The still replaces the two clips and the dissolve but keeps the length and the music, so
        // the file still carries a sound track and what gets smaller is the picture's share.
        if (c.still) {
            fs::copy_file(
                media_test::make("export-still.png", {"-f", "lavfi", "-i", "testsrc2=s=854x480", "-frames:v", "1"}),
                fx.project / "media" / "still.png");
            frames_test::ProjectSpec p;
            p.duration = 3;
            p.items = frames_test::cut(0, 0, 3, "media/still.png", "", "image");
            p.music = frames_test::music("m", 0, 0, 2, "media/music-0123456789ab.wav");
            p.options = R"("frameRate":30,)";
            fx.job.doc = frames_test::open(p, fx.project);
        }
        auto r = run(fx.job);
        ASSERT_TRUE(r && r->video) << (r ? "no video" : r.error().debug());
        // 48'000 and 2 describe the sound, its sample rate and channels. The duration comes from
        // the document, so the estimate covers the whole timeline, which is also what is exported
        // as no range is set.
        const std::uint64_t estimate =
            kavro_export::settings::estimate_bytes(fx.job.settings, 48'000, 2, fx.job.doc.project.duration);
        const std::uint64_t written = fs::file_size(*r->video);
        EXPECT_LE(written, estimate);
        if (c.still) {
            EXPECT_LT(written, estimate / 3) << "a picture held still takes a fraction of the rate";
        }
    }
}

// Each case spoils one thing and expects one exact message. The folder is looked at after every
// case, as a refusal must come before anything is written there, or clean up after itself.
TEST(ExportJob, BadInputGivesOneSentenceAndNoFile) {
    DissolveWithMusic fx("bad");
    struct Case {
        const char* name;
        // Changes a copy of the job, so one case's damage does not reach the next.
        std::function<void(ExportJob&)> change;
        std::string message;
    };
    const Case cases[] = {
        {"empty project", [](ExportJob& j) { j.doc.project.duration = 0; },
         "The project is empty: there is nothing to export."},
        {"folder under a file",
         [&](ExportJob& j) {
             media_test::write(fx.project / "plain", "x");
             // "plain" is a file, so making a folder below it fails with the system's own words,
             // which the message carries after "The folder: ".
             j.folder = fx.project / "plain" / "out";
         },
         "The folder: Not a directory"},
        {"absurd frame shape",
         [](ExportJob& j) {
             j.settings.resolution = "8k";
             // 8k sets the short side to 4320, and a 1:8 frame makes the long side 4320 × 8 =
             // 34,560, the numbers the message names.
             j.doc.project.options.frame = "1:8";
         },
         "A picture of 4320 × 34560 is larger than any encoder takes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied afresh from the fixture for every case.
        ExportJob job = fx.job;
        c.change(job);
        auto r = run(job);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().debug(), ExportError::failed(c.message).debug());
        EXPECT_TRUE(names_in(fx.out).empty());
    }
}

// A folder the export may not write in is said naming it, before a frame is drawn, whether the export was to make
// it or to write into it; before, the writer answered "The file: Permission denied" once everything was planned.
// Root writes wherever the bits say no, so the export runs on a thread of another file-system user.
TEST(ExportJob, AFolderItMayNotWriteInIsSaidNamingItBeforeAnyFrame) {
    DissolveWithMusic fx("locked");
    const auto read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    // Every folder of this test's own on the way can be passed by that user; the folder written into cannot be
    // written.
    const fs::path ours = media_test::scratch().parent_path();
    // Walks up from the project folder and adds read and search rights for others, stopping at the
    // test's own topmost folder. Without them the other user would be refused on the way in, and
    // the test would see a failure for the wrong reason.
    for (fs::path p = fx.project; p.has_relative_path(); p = p.parent_path()) {
        fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
        if (p == ours) break;
    }
    fs::create_directories(fx.out);
    // Done last, after the folder is made and the walk is over: read and search for everybody,
    // write for nobody, not even the owner.
    fs::permissions(fx.out, read_only);
    // On Linux the file-system user belongs to a thread, so the change ends with this thread and
    // the test itself keeps its rights. Threads the export starts from here inherit it. A test run
    // by an ordinary user needs no change, since the missing write bit already stops the owner.
    // The join makes it sound to capture locals by reference and to read the results afterwards.
    const auto as_other_user = [](const auto& work) {
        std::thread([&] {
            if (::geteuid() == 0) {
                ::setfsgid(65534);
                ::setfsuid(65534);
            }
            work();
        }).join();
    };
    // The first folder exists and cannot be written; the second does not exist and cannot be made
    // inside the first. Both must be refused in the same words, each naming the folder that was
    // asked for and not its parent.
    for (const fs::path& folder : {fx.out, fx.out / "made here"}) {
        SCOPED_TRACE(folder.string());
        ExportJob job = fx.job;
        job.folder = folder;
        // Optional, because the value is produced inside the thread's work; an empty one would
        // mean that the export did not return a result.
        std::optional<tl::expected<ExportResult, ExportError>> r;
        std::optional<std::string> asked;
        std::uint64_t reports = 0;
        as_other_user([&] {
            // The question asked alone and the export itself must agree, so a caller can ask
            // folder_refusal first and show the same sentence the export would end with.
            asked = folder_refusal(folder);
            r = run(job, [&](const Progress&) { ++reports; });
        });
        const std::string said = fmt::format("Kavro may not write in \u201c{}\u201d.", folder.string());
        EXPECT_EQ(asked, said);
        ASSERT_TRUE(r && !*r);
        EXPECT_EQ(r->error().debug(), ExportError::failed(said).debug());
        EXPECT_EQ(reports, 0u) << "nothing was drawn";
    }
    EXPECT_TRUE(names_in(fx.out).empty());
    // Gives the owner the write right back, which turns the same folder into the accepted case.
    fs::permissions(fx.out, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(folder_refusal(fx.out), std::nullopt);
    // A folder two levels down that does not exist is accepted as long as it could be made; the
    // listing afterwards shows that asking did not make it.
    EXPECT_EQ(folder_refusal(fx.out / "new" / "deeper"), std::nullopt);
    EXPECT_TRUE(names_in(fx.out).empty()) << "the trial leaves nothing and makes no folder";
}

// Two kinds of lost files, told apart in the result: a cut's picture is listed in `missing` by its
// id, a song in `unheard` by its title. The first run lacks only the second clip, so `unheard`
// stays empty although that clip had sound as well.
TEST(ExportJob, MissingMediaIsNamedAndDrawnBlack) {
    DissolveWithMusic fx("missing");
    fs::remove(fx.project / "media" / "b.mp4");
    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    EXPECT_EQ(r->missing, std::vector<std::string>{"v1"});
    EXPECT_TRUE(r->unheard.empty());
    // A song whose file has gone is left out of the sound, and said so by its title, once.
    fs::remove(fx.project / "media" / "music-0123456789ab.wav");
    ExportJob silent = fx.job;
    // Another name keeps the two exports' files apart; the first video is still read below.
    silent.name = "Silent";
    auto without = run(silent);
    ASSERT_TRUE(without) << without.error().debug();
    EXPECT_EQ(without->unheard, std::vector<std::string>{"\u201ct\u201d"});
    // 2.9 s lies in the second cut, which runs from 1.5 s to 3 s and has lost its file. Looking at
    // the first byte, the red of the corner pixel, is enough to tell black from the test pattern.
    const auto last = frame_of(*r->video, 2.9);
    ASSERT_FALSE(last.empty());
    EXPECT_LT(last[0], 20);
}

// Uses effect ids that are not installed. They must not stop the export; the result lists each one
// that touches the exported span once, in the order of the timeline.
TEST(ExportJob, EffectsThisComputerDoesNotKeepAreListedInTheResult) {
    DissolveWithMusic fx("not-kept");
    frames_test::ProjectSpec p;
    p.duration = 3;
    p.items = frames_test::cut(0, 0, 1.5, "media/a.mp4") + "," + frames_test::cut(1, 1.5, 3, "media/b.mp4");
    // e1 and e3 share the id ghost-glow, so four effects give three names. e4 starts at 2.5 s,
    // which puts it outside the range that ends at 2.4 s, while e3, starting at 2 s, is inside.
    p.extra = R"("effects":[{"id":"e1","lane":0,"start":0.2,"end":1,"effect":"ghost-glow","intensity":70,)"
              R"("speed":100,"applyTo":"all"},{"id":"e2","lane":1,"start":1,"end":1.4,"effect":"qm:gone",)"
              R"("intensity":70,"speed":100,"applyTo":"main"},{"id":"e3","lane":0,"start":2,"end":3,)"
              R"("effect":"ghost-glow","intensity":70,"speed":100,"applyTo":"all"},{"id":"e4","lane":2,)"
              R"("start":2.5,"end":3,"effect":"late-shine","intensity":70,"speed":100,"applyTo":"all"}],)";
    p.options = R"("frameRate":30,)";
    fx.job.doc = frames_test::open(p, fx.project);
    // Guards the hand-written JSON: if the document dropped an effect while opening, the lists
    // below would be wrong for another reason.
    ASSERT_EQ(fx.job.doc.effects.size(), 4U);
    struct Case {
        const char* name;
        std::optional<std::pair<double, double>> range;
        std::vector<std::string> effects;
    };
    const Case cases[] = {
        {"the whole project", std::nullopt, {"ghost-glow", "qm:gone", "late-shine"}},
        {"a range before the last effect", std::pair{0.0, 2.4}, {"ghost-glow", "qm:gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx.job.range = c.range;
        auto r = run(fx.job);
        ASSERT_TRUE(r) << r.error().debug();
        EXPECT_TRUE(r->video) << "the video is still made, without the effects";
        EXPECT_EQ(r->effects, c.effects);
    }
    // The range of the last case is still set on the job, so it is cleared to make the whole
    // timeline count. An empty list then comes from leaving out the picture and not from the
    // range.
    fx.job.range.reset();
    fx.job.settings.video = false;
    fx.job.settings.audio = true;
    auto sound_only = run(fx.job);
    ASSERT_TRUE(sound_only) << sound_only.error().debug();
    EXPECT_TRUE(sound_only->effects.empty()) << "a file without pictures leaves no effect out";
}

// A cut's picture enlarged and turned a little, still covering the frame: only the GPU draws it.
constexpr const char* TURNED = R"(,"transform":{"scale":1.3,"x":0,"y":0,"rotation":4})";

// A turned picture cannot be placed by the CPU path, so all 30 frames must be counted on the GPU
// side of the stage line and none on the CPU side. The cut is one second long, and 30 fps comes
// from the fixture's export settings.
TEST(ExportJob, OtherPicturesGoThroughTheGpuRenderer) {
    DissolveWithMusic fx("gpu");
    // A 4:3 clip in a 16:9 frame, scaled to cover it and turned a little: not a picture placed plainly.
    fs::copy_file(media_test::h264_aac(), fx.project / "media" / "small.mp4");
    frames_test::ProjectSpec p;
    p.duration = 1;
    p.items = frames_test::cut(0, 0, 1, "media/small.mp4", TURNED);
    fx.job.doc = frames_test::open(p, fx.project);
    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    EXPECT_EQ(r->frames, 30);
    EXPECT_EQ(r->timing.cpu_frames, 0);
    // The stage line says where the frames were drawn and the time each side took.
    const std::string line = r->stage_line();
    EXPECT_NE(line.find("0 of 30 frames drawn on the CPU"), std::string::npos) << line;
    // The separator in front of the count is part of the search text. Searching for "0 frames"
    // alone would also match "30 frames".
    EXPECT_NE(line.find(" s, 0 frames; GPU "), std::string::npos) << line;
    EXPECT_NE(line.find(" s, 30 frames: upload "), std::string::npos) << line;
    EXPECT_NE(line.find("30 drawn whole on the GPU"), std::string::npos) << line;
    const auto f = frame_of(*r->video, 0.5);
    ASSERT_EQ(f.size(), 854U * 480 * 4);
    // Adds red and green of one pixel; blue is added where it is used. Any colour passes, as the
    // check is only that something other than black was drawn.
    const auto at = [&](std::size_t x, std::size_t y) { return f[(y * 854 + x) * 4] + f[(y * 854 + x) * 4 + 1]; };
    // The middle of the left edge, the middle of the top edge and the centre. The edges are where
    // a picture scaled too small for its turn would first uncover the ground.
    for (const auto& [x, y] : {std::pair{2, 240}, std::pair{427, 2}, std::pair{427, 240}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_GT(at(x, y) + f[(y * 854 + x) * 4 + 2], 20) << "the picture covers the frame";
    }
}

// On the software GPU a clip of another shape than the frame is scaled into it on the CPU, filling the frame or
// fitted in it over a ground, cropped, flipped, placed smaller or moved, at an opacity, under a look of its colours
// alone (placed smaller or moved too): the stage line counts those frames as drawn on the CPU, and a ground the GPU
// drew for them (a picture canvas, drawn once and kept while it stays) on both sides.
TEST(ExportJob, ScaledClipsAreDrawnOnTheCpuAndTheStageLineSaysOverWhatGround) {
    // One fixture serves all cases. Each opens a new document over the same small clip and differs
    // in the JSON added to the cut and in what the stage line should say about the ground.
    DissolveWithMusic fx("scaled");
    fs::copy_file(media_test::h264_aac(), fx.project / "media" / "small.mp4");
    fs::copy_file(media_test::make("export-canvas.png", {"-f", "lavfi", "-i", "testsrc2=s=320x180", "-frames:v", "1"}),
                  fx.project / "media" / "canvas.png");
    struct Case {
        const char* what;
        // JSON put after the cut's other fields, so it starts with a comma unless empty. It
        // carries filters, crops, flips and placement as well as a canvas.
        const char* canvas;
        // Begins with the separator before the count, so that "0 frames" cannot be found inside
        // "30 frames". The value is 1 just for the picture canvas: its ground is drawn once and
        // used for all 30 frames, which are themselves still counted on the CPU side.
        const char* gpu;   // the GPU's part of the stage line
        const char* text;  // the ground's part of the summary
    };
    for (const Case& c :
         {Case{"filling the frame", "", " s, 0 frames: upload ", ", 0 over a ground"},
          Case{"fitted on black", R"(,"canvas":{"background":"black"})", " s, 0 frames: upload ", ", 0 over a ground"},
          Case{"fitted on its blur", R"(,"canvas":{"background":"blur","blur":2})", " s, 0 frames: upload ",
               ", 0 over a ground"},
          Case{"under the Warm filter filling the frame", R"(,"filter":{"id":"kavro:warm","strength":100})",
               " s, 0 frames: upload ", ", 0 over a ground"},
          Case{"adjusted and under curves, fitted on its blur",
               R"(,"adjust":{"saturation":-50,"contrast":20},"grade":{"curves":{"luma":[[0,0],[0.3,0.2],[1,1]]}},)"
               R"("canvas":{"background":"blur","blur":2})",
               " s, 0 frames: upload ", ", 0 over a ground"},
          Case{"fitted on a picture",
               R"(,"canvas":{"background":"image","image":{"kind":"image","id":"bg",)"
               R"("source":"local","localPath":"media/canvas.png"}})",
               " s, 1 frames: upload ", ", 1 over a ground"},
          Case{"cropped", R"(,"crop":{"l":0.1,"t":0.05,"r":0.15,"b":0.1})", " s, 0 frames: upload ",
               ", 0 over a ground"},
          Case{"flipped both ways", R"(,"flip":{"h":true,"v":true})", " s, 0 frames: upload ", ", 0 over a ground"},
          Case{"placed smaller and moved, at an opacity, on a colour",
               R"(,"transform":{"scale":0.7,"x":0.1,"y":-0.05,"rotation":0},"opacity":0.6,)"
               R"("canvas":{"background":"color","color":"#3050A0"})",
               " s, 0 frames: upload ", ", 0 over a ground"},
          Case{"cropped, flipped and placed smaller on its blur",
               R"(,"crop":{"l":0.1,"t":0.05,"r":0.15,"b":0.1},"flip":{"h":true},)"
               R"("transform":{"scale":0.8,"x":0,"y":0,"rotation":0},"canvas":{"background":"blur","blur":2})",
               " s, 0 frames: upload ", ", 0 over a ground"},
          Case{"placed smaller and moved with its saturation lowered, under curves",
               R"(,"adjust":{"saturation":-50},"grade":{"curves":{"luma":[[0,0],[0.3,0.2],[1,1]]}},)"
               R"("transform":{"scale":0.8,"x":0.1,"y":-0.05,"rotation":0})",
               " s, 0 frames: upload ", ", 0 over a ground"}}) {
        SCOPED_TRACE(c.what);
        frames_test::ProjectSpec p;
        p.duration = 1;
        p.items = frames_test::cut(0, 0, 1, "media/small.mp4", c.canvas);
        fx.job.doc = frames_test::open(p, fx.project);
        auto r = run(fx.job);
        ASSERT_TRUE(r) << r.error().debug();
        EXPECT_EQ(r->frames, 30);
        const std::string line = r->stage_line();
        EXPECT_NE(line.find("30 of 30 frames drawn on the CPU"), std::string::npos) << line;
        EXPECT_NE(line.find(" s, 30 frames; GPU "), std::string::npos) << line;
        EXPECT_NE(line.find(c.gpu), std::string::npos) << line;
        EXPECT_NE(line.find(c.text), std::string::npos) << line;
        // Tells a ground drawn by the GPU from a frame drawn by it: in the picture canvas case one
        // ground is counted, yet no frame may be.
        EXPECT_NE(line.find(", 0 drawn whole on the GPU"), std::string::npos) << line;
        // Clears the folder, so every case writes its files under the same plain names.
        fs::remove_all(fx.out);
    }
}

// Simulates the device being lost at the next one or two submits. After one loss the export must
// recover and still deliver all 30 frames on the GPU; after two it ends with a fixed message and
// leaves no file. The turned cut matters here, since a project drawn on the CPU might not submit
// anything.
TEST(ExportJob, ALostDeviceIsMadeAgainOnceThenTheExportStopsWithOneSentence) {
    DissolveWithMusic fx("lost");
    fs::copy_file(media_test::h264_aac(), fx.project / "media" / "small.mp4");
    frames_test::ProjectSpec p;
    p.duration = 1;
    p.items = frames_test::cut(0, 0, 1, "media/small.mp4", TURNED);
    fx.job.doc = frames_test::open(p, fx.project);
    struct Case {
        int losses;
        bool exported;
    };
    for (const auto& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.losses);
        // Keeps what the losses print out of the test's own output. It is paired with the
        // GetCapturedStderr call after the run, which has to come before the assertions that can
        // leave the test early.
        testing::internal::CaptureStderr();
        kavro_render::gpu::lose_next_submits(c.losses);
        auto r = run(fx.job);
        // The setting is process-wide. Cleared whatever the outcome, so that a loss not yet used
        // cannot strike the next case or another test.
        kavro_render::gpu::lose_next_submits(0);
        (void)testing::internal::GetCapturedStderr();
        ASSERT_EQ(r.has_value(), c.exported);
        if (c.exported) {
            EXPECT_EQ(r->frames, 30);
            EXPECT_EQ(r->timing.cpu_frames, 0);
            const auto f = frame_of(*r->video, 0.5);
            ASSERT_EQ(f.size(), 854U * 480 * 4);
            // Red, green and blue of the centre pixel: recovery must give a real picture and not a
            // black frame.
            EXPECT_GT(f[(240 * 854 + 427) * 4] + f[(240 * 854 + 427) * 4 + 1] + f[(240 * 854 + 427) * 4 + 2], 20);
            // The first case's files have to go, as the second case expects an empty folder.
            fs::remove_all(fx.out);
        } else {
            EXPECT_EQ(r.error().debug(),
                      ExportError::failed(std::string(kavro_render::gpu::DEVICE_LOST_TWICE)).debug());
            EXPECT_TRUE(names_in(fx.out).empty());
        }
    }
}

// A clip of one colour and without a sound track. Any wrong pixel stands out in it, and in the
// sound tests whatever is heard must come from the music.
fs::path solid_clip(std::string_view colour) {
    return media_test::make(fmt::format("export-{}.mp4", colour),
                            {"-f", "lavfi", "-i", fmt::format("color=c={}:s=854x480:r=30:d=2", colour), "-c:v",
                             "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// The colour of a decoded frame at a point, and what it should be.
struct Spot {
    // Seconds on the timeline of the exported file.
    double t;
    std::size_t x, y;
    const char* what;
    // Gets red, green and blue as ints, so differences between them can be negative.
    std::function<bool(int r, int g, int b)> is;
};

// Puts a dissolve, a layer, an effect and a lost layer on one timeline and samples the file at
// chosen points and times. Plain colours make each answer readable: what is drawn, where it lies
// and when it starts and ends.
TEST(ExportJob, LayersTransitionsAndEffectsAreDrawnWhereAndWhenTheyAre) {
    DissolveWithMusic fx("whole");
    fs::copy_file(solid_clip("red"), fx.project / "media" / "red.mp4");
    // "lime" is full green (0, 255, 0), while the colour named "green" is about half as bright and
    // would fail the limit of 200 used below.
    fs::copy_file(solid_clip("lime"), fx.project / "media" / "green.mp4");
    fs::copy_file(media_test::make("export-blue.png",
                                   {"-f", "lavfi", "-i", "color=c=blue:s=40x40:d=1", "-frames:v", "1", "-update", "1"}),
                  fx.project / "media" / "blue.png");
    frames_test::ProjectSpec p;
    p.duration = 3;
    // Red, a 0.5 s dissolve at 1.5 s into green; a blue square from 0.5 s to 1 s; the colour taken out from 2.2 s;
    // a picture whose file is gone from 2.5 s.
    p.items = frames_test::cut(0, 0, 1.5, "media/red.mp4") + "," +
              frames_test::cut(1, 1.5, 3, "media/green.mp4", R"(,"transitionIn":{"type":"dissolve","duration":0.5})");
    p.overlays = frames_test::picture_overlay("sq", 0.5, 1, "media/blue.png") + "," +
                 frames_test::picture_overlay("gone", 2.5, 3, "media/gone.png");
    p.extra = R"("effects":[{"id":"e1","lane":0,"start":2.2,"end":3,"effect":"adjust","intensity":70,"speed":100,)"
              R"("applyTo":"all","kind":"adjust","adjust":{"saturation":-50}}],)";
    p.options = R"("frameRate":30,)";
    fx.job.doc = frames_test::open(p, fx.project);
    // Confirms that both layers and, next, the effect survived opening, before their absence could
    // be mistaken for a drawing error.
    ASSERT_EQ(fx.job.doc.overlays.size(), 2U);
    ASSERT_EQ(fx.job.doc.effects.size(), 1U);

    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    EXPECT_EQ(r->frames, 90);
    EXPECT_EQ(r->missing, std::vector<std::string>{"v-gone"});
    // Together the two limits say that the choice is made per frame: the untouched red and green
    // stretches take the CPU path, while the frames with other content do not. A choice made once
    // for the whole export would give 0 or 90.
    EXPECT_GT(r->timing.cpu_frames, 0) << "plain frames still skip the GPU";
    EXPECT_LT(r->timing.cpu_frames, 90);

    // The limits are wide because the colours pass through 4:2:0 video and a lossy encoder, which
    // move pure values by several steps.
    auto red = [](int r, int g, int b) { return r > 200 && g < 50 && b < 50; };
    auto green = [](int r, int g, int b) { return r < 50 && g > 200 && b < 50; };
    auto blue = [](int r, int g, int b) { return r < 50 && g < 50 && b > 200; };
    // Half red and half green is about 127 in each, and the range of 70 to 190 leaves room for a
    // frame slightly to either side of the middle.
    auto half = [](int r, int g, int b) { return r > 70 && r < 190 && g > 70 && g < 190 && b < 50; };
    // No channel may stand out by 20 or more, and green must stay above 40, so black does not pass
    // for grey.
    auto grey = [](int r, int g, int b) {
        return std::abs(r - g) < 20 && std::abs(g - b) < 20 && std::abs(r - b) < 20 && g > 40;
    };
    // The 40 × 40 square is scaled to the frame's height, 480, and centred, so it spans x from
    // (854 − 480) / 2 = 187 to 667. That is why (427, 5) is blue and (60, 240) stays red. The
    // point at 1.05 s lies just after the square's end, and the one at 2.6 s has the lost layer on
    // it too, which must change nothing.
    const Spot spots[] = {
        {0.2, 427, 240, "red before the square", red},      {0.75, 427, 240, "the square in the middle", blue},
        {0.75, 427, 5, "the square's full height", blue},   {0.75, 60, 240, "red beside the square", red},
        {1.05, 427, 240, "red after the square", red},      {1.5, 427, 240, "half way through the dissolve", half},
        {2.0, 427, 240, "green after the dissolve", green}, {2.6, 427, 240, "grey under the adjustment", grey},
    };
    for (const Spot& s : spots) {
        SCOPED_TRACE(testing::Message() << s.what << " at " << s.t << " s");
        const auto f = frame_of(*r->video, s.t);
        ASSERT_EQ(f.size(), 854U * 480 * 4);
        // Byte offset of the pixel: rows of 854 pixels, four bytes each, without padding.
        const std::size_t i = (s.y * 854 + s.x) * 4;
        EXPECT_TRUE(s.is(f[i], f[i + 1], f[i + 2])) << int(f[i]) << " " << int(f[i + 1]) << " " << int(f[i + 2]);
    }
}

// An engine effect (a swirl and a dimming) and an engine filter (mono) installed for one test.
struct EnginePresets {
    // Builds a library from two JSON items and makes it the process-wide one. Exports and previews
    // look presets up there, so the object has to exist before either starts and stay until both
    // are done.
    EnginePresets() {
        kavro_core::library::Library lib;
        for (const char* text : {
                 R"({"kind": "effect", "name": "Swirl", "appId": "qm:swirl", "data": {"preset": {"id": "swirl",
                    "category": "distortion", "controls": [], "layers": [
                      {"use": "warp", "with": {"mode": "swirl", "strength": 1.5, "radius": 0.6, "speed": 1}},
                      {"use": "adjust", "with": {"exposure": -0.5}}]}}})",
                 R"({"kind": "filter", "name": "Mono", "appId": "qm:mono", "data": {"preset": {"id": "mono",
                    "category": "mono", "grade": {"mono": {"amount": 1}}}}})"}) {
            lib.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(
                *kavro_core::library::kept_item_of(*kavro_core::json::parse(text))));
        }
        kavro_qm::library::set_library(
            std::make_shared<const kavro_qm::library::QmLibrary>(kavro_qm::library::QmLibrary::of(lib)));
    }
    // Without this, later tests would find qm:swirl and qm:mono installed.
    ~EnginePresets() { kavro_qm::library::set_library(nullptr); }
};

// Checks the export against the preview and, so that both cannot be wrong in the same way
// unnoticed, the preview against the source clip: swirled frames must be far from it, and plain
// ones close to it.
TEST(ExportJob, EngineEffectsAndFiltersExportAsThePreviewDrawsThem) {
    // Declared first and therefore destroyed last, after the fixture and the drawer that use the
    // presets.
    EnginePresets presets;
    DissolveWithMusic fx("engine");
    frames_test::ProjectSpec p;
    p.duration = 3;
    // Two cuts, the first through the mono filter; the swirl over both from 0.5 s to 2.5 s.
    p.items = frames_test::cut(0, 0, 1.5, "media/a.mp4", R"(,"filter":{"id":"qm:mono","strength":100})") + "," +
              frames_test::cut(1, 1.5, 3, "media/b.mp4");
    p.extra = R"("effects":[{"id":"e1","lane":0,"start":0.5,"end":2.5,"effect":"qm:swirl","intensity":100,)"
              R"("speed":100,"applyTo":"all"}],)";
    p.options = R"("frameRate":30,)";
    fx.job.doc = frames_test::open(p, fx.project);
    ASSERT_EQ(fx.job.doc.effects.size(), 1U);
    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    ASSERT_EQ(r->frames, 90);

    // Made at the export's own size, so pictures can be compared pixel by pixel without scaling.
    kavro_render::frames::FrameDrawer preview(854, 480);
    const auto project = kavro_render::frames::Project::of(fx.job.doc);
    // Averages the distance between red and blue over all pixels. In a grey picture the two are
    // equal, so a mean below 4 is taken as mono; the test clips' saturated colours are far above
    // it.
    auto grey = [](const std::vector<std::uint8_t>& f) {
        double spread = 0;
        for (std::size_t i = 0; i + 3 < f.size(); i += 4) spread += std::abs(int(f[i]) - int(f[i + 2]));
        return spread / double(f.size() / 4) < 4;
    };
    struct Case {
        std::int64_t frame;
        const char* what;
        bool swirled, mono;
    };
    // One frame for each combination of swirl and filter. The swirl runs from 0.5 s to 2.5 s and
    // the filter ends with the first cut at 1.5 s: frame 6 is 0.2 s, 24 is 0.8 s, 60 is 2.0 s and
    // 81 is 2.7 s.
    const Case cases[] = {
        {6, "the filtered cut alone", false, true},
        {24, "the swirl over the filtered cut", true, true},
        {60, "the swirl over the second cut", true, false},
        {81, "the second cut alone", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double t = double(c.frame) / 30;
        const auto shown = preview.draw(project, c.frame, 30);
        ASSERT_TRUE(shown) << shown.error().message;
        const auto exported = frame_of(*r->video, t);
        ASSERT_EQ(exported.size(), shown->rgba->size());
        EXPECT_GT(psnr(exported, *shown->rgba), 30) << "the exported frame is the previewed one";
        EXPECT_EQ(grey(*shown->rgba), c.mono);
        // The second cut starts its clip at 1.5 s.
        const bool first = c.frame < 45;
        const auto source = frame_of(fx.project / "media" / (first ? "a.mp4" : "b.mp4"), first ? t : t - 1.5);
        if (c.swirled) {
            EXPECT_LT(psnr(*shown->rgba, source), 20) << "the swirl moves the picture";
        } else if (!c.mono) {
            // Reached for the second cut alone. A frame that is mono without the swirl is not
            // compared with its source, as the missing colour would lower the PSNR for a good
            // reason.
            EXPECT_GT(psnr(*shown->rgba, source), 30);
        }
    }
}

// Covers a partial range, the sound file, the credits file and naming in one export. An earlier
// "Trip.mp4" takes the plain name, and the number chosen for the video is then given to every file
// of the export, so they stay recognisable as a set.
TEST(ExportJob, RangesNamesAndSoundFile) {
    DissolveWithMusic fx("names");
    fs::create_directories(fx.out);
    media_test::write(fx.out / "Trip.mp4", "earlier export");
    fx.job.range = std::make_pair(1.0, 2.0);
    fx.job.settings.audio = true;
    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    EXPECT_EQ(r->video, fx.out / "Trip(1).mp4");
    EXPECT_EQ(r->sound, fx.out / "Trip(1).wav");
    // One second of the timeline: 30 frames of picture here and 48,000 samples of sound further
    // down.
    EXPECT_EQ(r->frames, 30);
    // The old file is still in the list, so the export added its own three files beside it without
    // replacing it.
    EXPECT_EQ(names_in(fx.out),
              (std::vector<std::string>{"Trip(1) credits.txt", "Trip(1).mp4", "Trip(1).wav", "Trip.mp4"}));
    EXPECT_EQ(r->credits, fx.out / "Trip(1) credits.txt");
    EXPECT_EQ(media_test::read(*r->credits), "No photos or videos need credits.\n")
        << "own clips and an unlicensed music file credit nobody";
    auto wav = kavro_media::audio::decode_sound_track(*r->sound, std::nullopt, 48'000, std::nullopt);
    ASSERT_TRUE(wav && *wav);
    EXPECT_EQ((*wav)->channels[0].size(), 48'000U);
}

// Caption tracks with heard words: the main track and one caption language.
constexpr std::string_view CAPTIONS =
    R"("captions":{"on":true,"template":"bold-pop","heard":{"words":[{"t":"Hello","s":0.2,"e":0.6},)"
    R"({"t":"there.","s":0.7,"e":1.2},{"t":"Bye","s":2.0,"e":2.4},{"t":"now.","s":2.5,"e":2.8}]}},)"
    R"("captionLanguages":[{"lang":"de","captions":{"on":true,"template":"plain",)"
    R"("heard":{"words":[{"t":"Hallo.","s":0.2,"e":0.6}]}}}],)";

// Writes the same captions in four formats and reads each back. The expected times show how words
// become cues: "there." ends at 1.2 s and its cue at 1.35 s, 0.15 s later. "Hallo." ends at 0.6 s
// but its cue stays until 1.0 s, a full 0.8 s after it began.
TEST(ExportJob, CaptionFilesBesideTheVideo) {
    DissolveWithMusic fx("captions");
    frames_test::ProjectSpec p;
    p.duration = 3;
    p.items = frames_test::cut(0, 0, 3, "media/a.mp4");
    p.options = std::string(R"("frameRate":30,)") + std::string(CAPTIONS);
    fx.job.doc = frames_test::open(p, fx.project);
    fx.job.settings.captions = true;
    std::vector<Part> parts;
    auto r = run(fx.job, [&](const Progress& pr) { parts.push_back(pr.part); });
    ASSERT_TRUE(r) << r.error().debug();
    EXPECT_EQ(r->captions, fx.out / "Trip.srt");
    // The main track has its own field, and the language tracks are listed apart, with the
    // language between name and extension.
    EXPECT_EQ(r->caption_files, std::vector<fs::path>{fx.out / "Trip.de.srt"});
    EXPECT_EQ(media_test::read(fx.out / "Trip.srt"),
              "1\n00:00:00,200 --> 00:00:01,350\nHello there.\n\n2\n00:00:02,000 --> 00:00:02,950\nBye now.\n");
    EXPECT_EQ(media_test::read(fx.out / "Trip.de.srt"), "1\n00:00:00,200 --> 00:00:01,000\nHallo.\n");
    // One report for each caption file, the main one and the German one.
    EXPECT_EQ(std::count(parts.begin(), parts.end(), Part::Captions), 2);
    EXPECT_EQ(names_in(fx.out), (std::vector<std::string>{"Trip credits.txt", "Trip.de.srt", "Trip.mp4", "Trip.srt"}));

    // A span of the timeline: the cues are cut to it and start at its start.
    fx.job.range = std::make_pair(1.0, 2.5);
    fx.job.name = "Part";
    r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    EXPECT_EQ(media_test::read(fx.out / "Part.srt"),
              "1\n00:00:00,000 --> 00:00:00,350\nHello there.\n\n2\n00:00:01,000 --> 00:00:01,500\nBye now.\n");

    // Broadcast captions: SCC at 29.97 drop-frame, the cues of the whole timeline.
    fx.job.range.reset();
    fx.job.settings.captions_format = "scc";
    fx.job.name = "Broadcast";
    r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    EXPECT_EQ(r->captions, fx.out / "Broadcast.scc");
    const std::string scc = media_test::read(fx.out / "Broadcast.scc");
    // The first line is stamped at zero although the first cue starts at 0.2 s, and each code word
    // is expected twice in a row.
    EXPECT_TRUE(scc.starts_with("Scenarist_SCC V1.0\n\n00:00:00;00\t9420 9420 94ae 94ae ")) << scc;
    EXPECT_NE(scc.find("\t942c 942c\n\n"), std::string::npos) << scc;

    // European broadcast: EBU STL at the project's 30 fps, one GSI block and a TTI block per caption.
    fx.job.settings.captions_format = "stl";
    fx.job.name = "Europe";
    r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    const std::string stl = media_test::read(fx.out / "Europe.stl");
    // A header of 1024 bytes and one block of 128 bytes for each of the two captions, with nothing
    // after them. The text field starts 16 bytes into a block, which is where the check below
    // looks.
    ASSERT_EQ(stl.size(), 1024U + 2 * 128U);
    EXPECT_EQ(stl.substr(0, 11), "850STL30.01");
    EXPECT_EQ(stl.substr(1024 + 16, 12), "Hello there.");

    // MacCaption MCC: CEA-608 and CEA-708 captions in one packet per frame at 29.97 drop-frame.
    fx.job.settings.captions_format = "mcc";
    fx.job.name = "Packets";
    r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    const std::string mcc = media_test::read(fx.out / "Packets.mcc");
    EXPECT_TRUE(mcc.starts_with("File Format=MacCaption_MCC V1.0\n"));
    EXPECT_NE(mcc.find("\nTime Code Rate=30DF\n"), std::string::npos);
    // Parsed back by the caption library instead of compared as text, since the packets are not
    // readable. Two cues must return, as went in.
    const auto back = vellumrig_captions::parse(mcc, vellumrig_captions::Format::Mcc);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->cues.size(), 2u);
    EXPECT_EQ(back->cues[0].text, "Hello there.");
}

// A caption file needs both switches: the track's own "on" in the project and the export's
// `captions` setting. Each half of the test turns off one of them.
TEST(ExportJob, CaptionsSwitchedOffInTheProjectOrTheExportWriteNoFile) {
    DissolveWithMusic fx("captions-off");
    frames_test::ProjectSpec p;
    p.duration = 1;
    p.items = frames_test::cut(0, 0, 1, "media/a.mp4");
    std::string off(CAPTIONS);
    // find gives the first "on":true, which belongs to the main track, and 9 is the length of that
    // text. The German track's switch comes later in the string and stays on.
    off.replace(off.find(R"("on":true)"), 9, R"("on":false)");
    p.options = off;
    fx.job.doc = frames_test::open(p, fx.project);
    fx.job.settings.captions = true;
    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    EXPECT_FALSE(r->captions);
    EXPECT_EQ(r->caption_files, std::vector<fs::path>{fx.out / "Trip.de.srt"}) << "the language track is still on";

    p.options = std::string(CAPTIONS);
    fx.job.doc = frames_test::open(p, fx.project);
    fx.job.settings.captions = false;
    // A new name, so files from the first half cannot be mistaken for this run's.
    fx.job.name = "Quiet";
    r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    EXPECT_FALSE(r->captions);
    EXPECT_TRUE(r->caption_files.empty());
}

// Runs the same export with and without a live picture. The live one must get small pictures of
// the right shape, and the counts of frames on each path must be equal, so that watching an export
// does not push it onto a slower path.
TEST(ExportJob, LivePicturesAreSmallAndKeepTheFastPath) {
    DissolveWithMusic fx("live");
    // One plain clip: its frames go to the encoder as the decoder's own planes.
    frames_test::ProjectSpec plain;
    plain.duration = 1.5;
    plain.items = frames_test::cut(0, 0, 1.5, "media/a.mp4", "");
    plain.options = R"("frameRate":30,)";
    fx.job.doc = frames_test::open(plain, fx.project);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
    bool lit = false;
    fx.job.live =
        std::make_shared<LivePicture>([&](const std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h) {
            sizes.emplace_back(w, h);
            // The buffer is exactly width × height RGBA, so a receiver may use it without knowing
            // about row padding.
            EXPECT_EQ(rgba.size(), std::size_t{w} * h * 4);
            lit = lit || std::any_of(rgba.begin(), rgba.end(), [](std::uint8_t b) { return b > 60; });
        });
    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    ASSERT_FALSE(sizes.empty()) << "the first frame is shown at once";
    for (const auto& [w, h] : sizes) {
        // The longer side is at most 480. At 854 × 480 that means a height of about 270, and the
        // tolerance on the shape allows for rounding to whole pixels.
        EXPECT_LE(std::max(w, h), 480u);
        EXPECT_NEAR(static_cast<double>(w) / h, 854.0 / 480.0, 0.02);
    }
    EXPECT_TRUE(lit) << "the picture shows the frame, not black";
    fx.job.live.reset();
    fx.job.name = "Without";
    auto without = run(fx.job);
    ASSERT_TRUE(without) << without.error().debug();
    EXPECT_EQ(r->timing.plane_frames, without->timing.plane_frames) << "a live picture keeps the 4:2:0 path";
    EXPECT_EQ(r->timing.cpu_frames, without->timing.cpu_frames);
}

// run_each makes one export per span, numbered from 1 in the file names, and merges the results
// into one. The merged result keeps the first run's own fields and lists the files of the later
// runs in `files`, while frames and timing are summed.
TEST(ExportJob, EachSpanMakesItsOwnFilesAndTheResultsMerge) {
    DissolveWithMusic fx("each");
    fx.job.settings.audio = true;
    std::vector<std::size_t> spans_seen;
    const std::atomic<bool> never{false};
    auto r = run_each(
        fx.job, {{0.0, 1.0}, {1.0, 1.5}, {2.0, 3.0}},
        [&](std::size_t k, const Progress&) {
            // Notes the index only when it changes. The result 0, 1, 2 therefore also shows that
            // the spans ran one after another: reports mixed between two spans would give repeated
            // numbers.
            if (spans_seen.empty() || spans_seen.back() != k) spans_seen.push_back(k);
        },
        never);
    ASSERT_TRUE(r) << r.error().debug();
    EXPECT_EQ(spans_seen, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(r->paths, (std::vector<fs::path>{fx.out / "Trip 1.mp4", fx.out / "Trip 2.mp4", fx.out / "Trip 3.mp4"}))
        << "one path per span: its video";
    EXPECT_EQ(r->result.video, fx.out / "Trip 1.mp4") << "the first run's result is kept whole";
    EXPECT_EQ(r->result.files,
              (std::vector<fs::path>{fx.out / "Trip 2.mp4", fx.out / "Trip 2.wav", fx.out / "Trip 2 credits.txt",
                                     fx.out / "Trip 3.mp4", fx.out / "Trip 3.wav", fx.out / "Trip 3 credits.txt"}));
    // The spans last 1 s, 0.5 s and 1 s at 30 fps. The gap between 1.5 s and 2.0 s belongs to none
    // of them and is not exported.
    EXPECT_EQ(r->result.frames, 30 + 15 + 30);
    // The stage line counts every span's frames against every span's time.
    EXPECT_EQ(r->result.timing.frames, 30 + 15 + 30);
    // Every frame, also those of the spans at the dissolve, was drawn on the CPU, so the merged
    // count must match the merged total.
    EXPECT_EQ(r->result.timing.cpu_frames, r->result.timing.frames);
    EXPECT_NE(r->result.stage_line().find("export: 75 frames in "), std::string::npos) << r->result.stage_line();

    // A cancel in the second span ends the series; the first span's files stay.
    DissolveWithMusic again("each-cancel");
    std::atomic<bool> cancel{false};
    // Sets the flag at the first report of the second span. By then the first span's files have
    // their final names and are kept, while the span that was stopped leaves nothing.
    auto stopped = run_each(
        again.job, {{0.0, 1.0}, {1.0, 2.0}}, [&](std::size_t k, const Progress&) { cancel = cancel || k == 1; },
        cancel);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), ExportError::cancelled());
    EXPECT_EQ(names_in(again.out), (std::vector<std::string>{"Trip 1 credits.txt", "Trip 1.mp4"}));
}

using Span = std::pair<std::int64_t, std::int64_t>;

// The GIF counts as more work on top of the video: 90 video frames and 3 s × 10 fps = 30 GIF
// frames make a total of 120, already known while the video is being made.
TEST(ExportJob, GifBesideTheVideo) {
    DissolveWithMusic fx("gif");
    fx.job.settings.gif = true;
    fx.job.settings.gif_size = "240p";
    fx.job.settings.gif_fps = 10;
    std::vector<Progress> reports;
    auto r = run(fx.job, [&](const Progress& p) { reports.push_back(p); });
    ASSERT_TRUE(r) << r.error().debug();
    ASSERT_TRUE(r->gif);
    EXPECT_EQ(r->gif->filename(), "Trip.gif");
    EXPECT_EQ(probe(*r->gif).video_frames, 30);
    // Finds the first report at which the video has made its last step.
    const auto video_end = std::find_if(reports.begin(), reports.end(),
                                        [](const Progress& p) { return p.part == Part::Video && p.step == 90; });
    ASSERT_NE(video_end, reports.end());
    EXPECT_EQ(video_end->total, 120U);
    EXPECT_EQ(video_end->phase, 1) << "the GIF follows";
    EXPECT_EQ(reports.back(), (Progress{120, 120, 30, 30, Part::Gif, 1}));
    const auto gif_frame = frame_of(*r->gif, 0.5);
    // 240 × 16 / 9 is 426.7, and the picture is 426 wide, the nearest even number.
    ASSERT_EQ(gif_frame.size(), 426U * 240 * 4);
    EXPECT_EQ(names_in(fx.out), (std::vector<std::string>{"Trip credits.txt", "Trip.gif", "Trip.mp4"}));
}

// The stage line's rate is the export's frames over its wall time; the stages, which run at once on their own
// threads, are given as the sums they are.
TEST(ExportJob, TheStageLineGivesTheExportsWallTimeAndRateThenTheSumsOfItsStages) {
    // Calls stage_line on hand-made timings without running an export, so the whole text can be
    // compared exactly.
    struct Case {
        const char* what;
        Timing timing;
        double seconds;
        std::string head;
    };
    // `plan` is the same for all cases and small enough to be printed as 0.0. `copy` keeps its
    // default, which the expected lines show as 0.0.
    const auto timing = [](std::int64_t frames, std::int64_t cpu_frames, double read, double draw, double wait,
                           double encode, double upload, double gpu) {
        Timing t;
        t.frames = frames;
        t.cpu_frames = cpu_frames;
        t.read = read;
        t.plan = 0.04;
        t.draw = draw;
        t.wait = wait;
        t.encode = encode;
        t.upload = upload;
        t.gpu = gpu;
        return t;
    };
    // The CPU's share of drawing is what is left after the GPU's steps: in the second case 0.9 −
    // (0.2 + 0.5) = 0.2 s. The rate is frames over wall time, 420 / 20 = 21.0 and 30 / 1.5 = 20.0.
    // With no time measured it is given as 0.0, so nothing is divided by zero.
    for (const Case& c : {
             // The stages' sums (33.9 s) far pass the 20 s the export took: its rate is 21 fps, not 12.4.
             Case{"a 14 s export on the CPU", timing(420, 420, 5.4, 10.2, 18.26, 19.0, 0, 0), 20.0,
                  "export: 420 frames in 20.0 s, 21.0 fps \u00b7 sums of the stages, which overlap: read clips 5.4 s "
                  "\u00b7 plan 0.0 s \u00b7 draw 10.2 s (CPU 10.2 s, 420 frames; GPU 0.0 s, 0 frames: upload 0.0, "
                  "gpu 0.0, copy 0.0) \u00b7 wait for the encoder 18.3 s \u00b7 encode 19.0 s"},
             Case{"a second on the GPU", timing(30, 0, 0.3, 0.9, 0, 0.6, 0.2, 0.5), 1.5,
                  "export: 30 frames in 1.5 s, 20.0 fps \u00b7 sums of the stages, which overlap: read clips 0.3 s "
                  "\u00b7 plan 0.0 s \u00b7 draw 0.9 s (CPU 0.2 s, 0 frames; GPU 0.7 s, 30 frames: upload 0.2, "
                  "gpu 0.5, copy 0.0) \u00b7 wait for the encoder 0.0 s \u00b7 encode 0.6 s"},
             Case{"no time measured", timing(3, 3, 0, 0, 0, 0, 0, 0), 0,
                  "export: 3 frames in 0.0 s, 0.0 fps \u00b7 sums of the stages, which overlap: read clips 0.0 s "
                  "\u00b7 plan 0.0 s \u00b7 draw 0.0 s (CPU 0.0 s, 3 frames; GPU 0.0 s, 0 frames: upload 0.0, "
                  "gpu 0.0, copy 0.0) \u00b7 wait for the encoder 0.0 s \u00b7 encode 0.0 s"},
         }) {
        SCOPED_TRACE(c.what);
        ExportResult r;
        r.encoder = "libx264";
        r.timing = c.timing;
        r.frames = c.timing.frames;
        r.seconds = c.seconds;
        // The line ends with the result's own summary in brackets, which is taken from text() here
        // so that this test does not depend on its wording.
        EXPECT_EQ(r.stage_line(), c.head + " (" + r.text() + ")");
    }
}

// Pins the rules by which times become frames. Both ends go to the nearest frame, the end is
// exclusive and is kept within the project, and a range in a project that has any length gives at
// least one frame.
TEST(ExportJob, FrameArithmetic) {
    EXPECT_EQ(frame_span(30, 3, std::nullopt), Span(0, 90));
    // A range wholly after the end gives the last frame, 89, and not an empty span.
    EXPECT_EQ(frame_span(30, 3, std::make_pair(5.0, 6.0)), Span(89, 90));
    // 1.01 s × 30 = 30.3 rounds to 30, the same as the start, so the end is moved to 31 to keep
    // one frame.
    EXPECT_EQ(frame_span(30, 3, std::make_pair(1.0, 1.01)), Span(30, 31));
    EXPECT_EQ(frame_span(30, 0, std::nullopt), Span(0, 0));
    // The end is exclusive, on the frame nearest to it: a tail of less than half a frame adds no black frame.
    EXPECT_EQ(frame_span(30, 12, std::nullopt), Span(0, 360));
    // 12.0123 × 30 = 360.37 rounds down to 360, while 12.02 × 30 = 360.6 further below rounds up
    // to 361.
    EXPECT_EQ(frame_span(30, 12.0123, std::nullopt), Span(0, 360));
    EXPECT_EQ(frame_span(30, 20.0000001, std::nullopt), Span(0, 600));
    EXPECT_EQ(frame_span(30, 12.02, std::nullopt), Span(0, 361));
    EXPECT_EQ(frame_span(30, 12.0123, std::make_pair(11.0, 12.0123)), Span(330, 360));
    // The short decimal rates stand for exact fractions over 1001. Using 29.97 itself would let
    // picture and sound drift apart slowly over a long film.
    EXPECT_DOUBLE_EQ(export_fps(29.97), 30000.0 / 1001);
    EXPECT_DOUBLE_EQ(export_fps(23.976), 24000.0 / 1001);
    EXPECT_DOUBLE_EQ(export_fps(25), 25);
    ExportSettings s = ExportSettings::defaults("1080p", 30);
    // The resolution's name gives the shorter side, whichever way the frame stands: 1080 is the
    // width at 9:16 and the height at 16:9. At 2.35:1 the longer side is 720 × 2.35 = 1692.
    EXPECT_EQ(picture_size(s, "9:16"), std::make_pair(1080U, 1920U));
    EXPECT_EQ(picture_size(s, "16:9"), std::make_pair(1920U, 1080U));
    s.resolution = "720p";
    EXPECT_EQ(picture_size(s, "2.35:1"), std::make_pair(1692U, 720U));
}

// A file is written under a hidden name in the same folder and then moved to its final one. When
// that name is taken, commit fails with the system's message and leaves both files as they were,
// so nothing finished is lost; once the name is free, the same call succeeds and the hidden file
// is gone.
TEST(ExportJob, CommitNeverReplaces) {
    const fs::path dir = media_test::scratch();
    EXPECT_EQ(hidden(dir / "Trip.mp4"), dir / ".Trip.mp4.part");
    media_test::write(hidden(dir / "Trip.mp4"), "new");
    media_test::write(dir / "Trip.mp4", "old");
    auto r = commit(hidden(dir / "Trip.mp4"), dir / "Trip.mp4");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Saving " + (dir / "Trip.mp4").string() + ": File exists");
    EXPECT_TRUE(fs::exists(hidden(dir / "Trip.mp4")));
    fs::remove(dir / "Trip.mp4");
    EXPECT_TRUE(commit(hidden(dir / "Trip.mp4"), dir / "Trip.mp4"));
    EXPECT_FALSE(fs::exists(hidden(dir / "Trip.mp4")));
}

TEST(ExportJob, CoverIsEmbeddedAndWrittenBesideWithoutReplacingAFile) {
    DissolveWithMusic fx("cover");
    // The cover's time is kept in the project's free-form extra data; 2.5 s lies in the second
    // cut.
    fx.job.doc.project.extra["cover"] = boost::json::object{{"at", 2.5}};
    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    ASSERT_TRUE(r->cover);
    EXPECT_EQ(r->cover->filename(), "Trip cover.jpg");
    // The cover is a third stream inside the video, in addition to the JPEG beside it.
    EXPECT_EQ(probe(*r->video).codecs, (std::vector<std::string>{"h264", "aac", "mjpeg"}));
    auto jpeg = media_test::read(*r->cover);
    const auto cover = kavro_media::picture::load_picture(
        std::span(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()), 4096);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->width, 854U);
    const auto frame = frame_of(*r->video, 2.5);
    ASSERT_EQ(frame.size(), cover->rgba.size());
    // A limit of 25 dB, lower than for plain frames, since both pictures compared here are lossy:
    // one went through the video codec and the other through JPEG.
    EXPECT_GT(psnr(frame, cover->rgba), 25) << "the cover is the frame at its time";

    // A file already called "Trip(1) cover.jpg" is left alone; the video still carries its cover.
    media_test::write(fx.out / "Trip(1) cover.jpg", "mine");
    auto again = run(fx.job);
    ASSERT_TRUE(again) << again.error().debug();
    EXPECT_EQ(again->video->filename(), "Trip(1).mp4");
    EXPECT_FALSE(again->cover);
    EXPECT_EQ(media_test::read(fx.out / "Trip(1) cover.jpg"), "mine");
    EXPECT_EQ(probe(*again->video).codecs.size(), 3U);
}

// Marker times are turned into frames, sorted and stripped of repeats before stills are made. At
// 30 fps, 0.5 s is frame 15 and 0.51 s is 15.3, which rounds to 15 as well, so four markers give
// three stills, at 0, 0.5 and 2 s.
TEST(ExportJob, StillsAtMarkersOrThePlayhead) {
    DissolveWithMusic fx("stills");
    fx.job.settings.still = true;
    fx.job.settings.still_at = "markers";
    fx.job.markers = {2.0, 0.5, 0.51, std::nan("")};  // 0.5 and 0.51 are one frame; NaN counts as 0
    std::vector<Progress> reports;
    auto r = run(fx.job, [&](const Progress& p) { reports.push_back(p); });
    ASSERT_TRUE(r) << r.error().debug();
    ASSERT_EQ(r->stills.size(), 3U);
    // The frame totals stay at 90, so stills do not add to them. The last report reads step 2 of
    // 3: it comes with the third still and none follows it.
    EXPECT_EQ(reports.back(), (Progress{90, 90, 2, 3, Part::Stills, 1}));
    const double times[] = {0.0, 0.5, 2.0};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(r->stills[k].filename().string());
        auto png = media_test::read(r->stills[k]);
        const auto still = kavro_media::picture::load_picture(
            std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()), 4096);
        ASSERT_TRUE(still);
        ASSERT_EQ(still->width, 854U);
        EXPECT_GT(psnr(frame_of(*r->video, times[k]), still->rgba), 25);
    }

    // `still` is left on from the first half, so this export makes one picture and nothing else.
    fx.job.settings.video = false;
    fx.job.settings.still_at = "playhead";
    fx.job.playhead = 1.0;
    // A folder of its own, so that the count of files is not mixed with the first export's.
    fx.job.folder = fx.project / "only-still";
    auto alone = run(fx.job);
    ASSERT_TRUE(alone) << alone.error().debug();
    EXPECT_FALSE(alone->video);
    ASSERT_EQ(alone->stills.size(), 1U);
    EXPECT_EQ(names_in(fx.job.folder).size(), 1U) << "one PNG and nothing else: no credits without a video";
}

// The project has no cuts at all, just a layer over nothing, so whatever the layer does not cover
// must stay transparent in the file. ProRes 4444 in a MOV is used because it stores alpha.
TEST(ExportJob, TransparentVideoKeepsItsClearGround) {
    const fs::path project = media_test::scratch() / "clear";
    fs::create_directories(project / "media");
    fs::copy_file(media_test::make("clear-blue.png", {"-f", "lavfi", "-i", "color=c=blue:s=200x200:d=1", "-frames:v",
                                                      "1", "-update", "1"}),
                  project / "media" / "blue.png");
    frames_test::ProjectSpec p;
    p.duration = 1;
    p.overlays = R"({"id":"o1","lane":0,"start":0,"end":1,"visual":{"id":"v-o1","kind":"image","source":"local",)"
                 R"("localPath":"media/blue.png","pexelsId":0,"sourceUrl":"","thumbnailUrl":""},"videoOffset":0})";
    p.options = R"("frameRate":30,)";
    ExportJob job;
    job.doc = frames_test::open(p, project);
    job.settings = ExportSettings::defaults("480p", 30);
    job.settings.format = "mov";
    job.settings.codec = "prores_4444";
    job.settings.transparent = true;
    job.folder = project / "out";
    job.name = "Clear";
    auto r = run(job);
    ASSERT_TRUE(r) << r.error().debug();
    ASSERT_TRUE(r->video);
    const auto frame = frame_of(*r->video, 0.5);
    ASSERT_EQ(frame.size(), 854U * 480 * 4);
    // The fourth byte of a pixel. The offset is computed in size_t, wider than the 32-bit
    // coordinates.
    const auto alpha = [&](std::uint32_t x, std::uint32_t y) { return frame[(std::size_t{y} * 854 + x) * 4 + 3]; };
    EXPECT_LT(alpha(2, 2), 10) << "nothing drawn there: clear";
    EXPECT_GT(alpha(427, 240), 245) << "the picture in the middle is opaque";
    // A strong blue next to full alpha shows that the colour was written at its own strength.
    EXPECT_GT(frame[(std::size_t{240} * 854 + 427) * 4 + 2], 200) << "and blue, not darkened by its alpha";
}

}  // namespace

// A clip that zooms in, pulses and slides out: the export draws every frame as the preview does, and the animation
// shows (the frames differ from the clip's own).
TEST(ExportJob, AnimatedClipsExportAsThePreviewDrawsThem) {
    // The two sides are compared at three moments, and the preview is also compared with the
    // untouched clip. Without the second comparison, an animation ignored by both sides would
    // pass.
    DissolveWithMusic fx("animated");
    frames_test::ProjectSpec p;
    p.duration = 2;
    p.items = frames_test::cut(
        0, 0, 2, "media/a.mp4",
        R"(,"animation":{"in":{"type":"zoom-in","length":0.5},"out":{"type":"slide-left","length":0.5},)"
        R"("loop":{"type":"pulse","speed":1}})");
    p.options = R"("frameRate":30,)";
    fx.job.doc = frames_test::open(p, fx.project);
    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    ASSERT_EQ(r->frames, 60);
    kavro_render::frames::FrameDrawer preview(854, 480);
    const auto project = kavro_render::frames::Project::of(fx.job.doc);
    struct Case {
        std::int64_t frame;
        const char* what;
    };
    // Frame 3 is 0.1 s, inside the half-second entrance. Frame 30 is 1.0 s, where the loop acts
    // alone. Frame 52 is 1.73 s, inside the exit, which begins at 1.5 s.
    const Case cases[] = {{3, "zooming in"}, {30, "pulsing"}, {52, "sliding out"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double t = double(c.frame) / 30;
        const auto shown = preview.draw(project, c.frame, 30);
        ASSERT_TRUE(shown) << shown.error().message;
        const auto exported = frame_of(*r->video, t);
        ASSERT_EQ(exported.size(), shown->rgba->size());
        EXPECT_GT(psnr(exported, *shown->rgba), 30) << "the exported frame is the previewed one";
        EXPECT_LT(psnr(*shown->rgba, frame_of(fx.project / "media" / "a.mp4", t)), 25) << "the clip is moved";
    }
}

// A library animation drawn from its recipe (a sway over the whole clip) exports as the preview draws it.
TEST(ExportJob, RecipeAnimationsExportAsThePreviewDrawsThem) {
    namespace recipes = kavro_core::anim_recipe;
    // Installs the recipe in two process-wide places, the recipe table and the renderer's library
    // of clip animations, under the same id. The destructor empties both, also when an assertion
    // leaves the test early.
    struct Installed {
        Installed() {
            const std::vector<recipes::KeptRecipe> items = {
                {"kv-sway", "Sway", "clip-combo",
                 kavro_core::json::parse(R"({"recipe":{"kind":"combo","waves":[{"ch":"dx","amp":0.2,"freq":1}],)"
                                         R"("keys":{"rotate":[[0.5,12]]}}})")
                     .value()}};
            recipes::set_recipes(items, {});
            kavro_render::lab::LabLibrary held;
            held.clips.insert("kv-sway");
            kavro_render::lab::set_library(std::make_shared<const kavro_render::lab::LabLibrary>(held));
        }
        ~Installed() {
            recipes::set_recipes({}, {});
            kavro_render::lab::set_library(nullptr);
        }
    } installed;
    DissolveWithMusic fx("recipe");
    frames_test::ProjectSpec p;
    p.duration = 2;
    p.items = frames_test::cut(0, 0, 2, "media/a.mp4", R"(,"animation":{"combo":{"type":"kv-sway","length":2}})");
    p.options = R"("frameRate":30,)";
    fx.job.doc = frames_test::open(p, fx.project);
    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    kavro_render::frames::FrameDrawer preview(854, 480);
    const auto project = kavro_render::frames::Project::of(fx.job.doc);
    // A quarter, a half and three quarters of the way through the two-second clip; at each the
    // sway must have moved the picture away from the source.
    for (const std::int64_t frame : {15, 30, 45}) {
        SCOPED_TRACE(frame);
        const double t = double(frame) / 30;
        const auto shown = preview.draw(project, frame, 30);
        ASSERT_TRUE(shown) << shown.error().message;
        const auto exported = frame_of(*r->video, t);
        ASSERT_EQ(exported.size(), shown->rgba->size());
        EXPECT_GT(psnr(exported, *shown->rgba), 30) << "the exported frame is the previewed one";
        EXPECT_LT(psnr(*shown->rgba, frame_of(fx.project / "media" / "a.mp4", t)), 25) << "the clip is moved";
    }
}

namespace hidden_rows {

using kavro_core::timeline::scene::TrackId;
using kavro_core::timeline::scene::TrackSet;

// Root mean square of the samples, on the scale where a full square wave is 1. Squares are summed
// in double so that long tracks do not lose small values, and an empty track gives 0 instead of a
// division by zero.
double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (const float s : samples) sum += double{s} * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace hidden_rows

// The rows the timeline hides and mutes are left out of the export as they are out of the preview: a hidden row
// draws nothing in the video, a muted one sounds nothing in the sound file.
TEST(ExportJob, HiddenRowsDrawNothingAndMutedRowsSoundNothing) {
    using hidden_rows::TrackId;
    using Kind = TrackId::Kind;
    // The colours name what is on top at a point: blue for the layer, red for the main track,
    // black when neither is drawn.
    auto red = [](int r, int g, int b) { return r > 200 && g < 50 && b < 50; };
    auto blue = [](int r, int g, int b) { return r < 50 && g < 50 && b > 200; };
    auto black = [](int r, int g, int b) { return r < 30 && g < 30 && b < 30; };
    struct Case {
        const char* what;
        // Two separate sets. The cases show that they do not affect each other: a hidden music
        // lane is still heard, and a muted main track is still seen.
        hidden_rows::TrackSet hidden, muted;
        std::function<bool(int, int, int)> square, beside;  // at 0.75 s: over the layer, and beside it
        bool music;
    };
    // Two cases name a lane that holds something else or nothing: hiding overlay lane 1 must leave
    // the layer on lane 0 alone, and muting the main track must leave the music.
    const Case cases[] = {
        {"nothing hidden or muted", {}, {}, blue, red, true},
        {"the layer lane hidden", {TrackId{Kind::Overlay, 0}}, {}, red, red, true},
        {"the main track hidden", {TrackId{Kind::Main, 0}}, {}, blue, black, true},
        {"another layer lane hidden", {TrackId{Kind::Overlay, 1}}, {}, blue, red, true},
        {"the music lane muted", {}, {TrackId{Kind::Music, 0}}, blue, red, false},
        {"the music lane hidden, which leaves its sound", {TrackId{Kind::Music, 0}}, {}, blue, red, true},
        {"the main track muted, which leaves the music", {}, {TrackId{Kind::Main, 0}}, blue, red, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index, found from its address in the array, gives each fixture a folder name
        // of its own. It works because the loop takes the cases by reference.
        DissolveWithMusic fx(fmt::format("hidden-{}", &c - cases));
        fs::copy_file(solid_clip("red"), fx.project / "media" / "red.mp4");
        fs::copy_file(media_test::make("export-blue.png", {"-f", "lavfi", "-i", "color=c=blue:s=40x40:d=1", "-frames:v",
                                                           "1", "-update", "1"}),
                      fx.project / "media" / "blue.png");
        frames_test::ProjectSpec p;
        p.duration = 2;
        // The red clip has no sound track, so the music is the single source of sound and muting
        // its lane has to give silence.
        p.items = frames_test::cut(0, 0, 2, "media/red.mp4");
        p.overlays = frames_test::picture_overlay("sq", 0.5, 1, "media/blue.png");
        p.music = frames_test::music("m", 0, 0, 2, "media/music-0123456789ab.wav");
        p.options = R"("frameRate":30,)";
        fx.job.doc = frames_test::open(p, fx.project);
        fx.job.settings.audio = true;
        fx.job.hidden = c.hidden;
        fx.job.muted = c.muted;
        auto r = run(fx.job);
        ASSERT_TRUE(r) << r.error().debug();
        const auto f = frame_of(*r->video, 0.75);
        ASSERT_EQ(f.size(), 854U * 480 * 4);
        const auto at = [&](std::size_t x, std::size_t y) {
            const std::size_t i = (y * 854 + x) * 4;
            return std::tuple{int(f[i]), int(f[i + 1]), int(f[i + 2])};
        };
        // The square covers x from 187 to 667 at this moment, so 427 is on it and 60 is beside it.
        EXPECT_TRUE(std::apply(c.square, at(427, 240))) << "over the layer";
        EXPECT_TRUE(std::apply(c.beside, at(60, 240))) << "beside the layer";
        auto wav = kavro_media::audio::decode_sound_track(*r->sound, std::nullopt, 48'000, std::nullopt);
        ASSERT_TRUE(wav && *wav);
        const double level = hidden_rows::rms((*wav)->channels[0]);
        if (c.music) {
            EXPECT_GT(level, 0.01) << "the music sounds";
        } else {
            // A hundredth of the level asked for when the music sounds, so a faint remainder of
            // the song would not pass as silence.
            EXPECT_LT(level, 1e-4) << "nothing sounds";
        }
    }
}

// A song at the level the Audio tab adds it (-16 dB, faded, lowered under speech) over a silent picture: where
// nobody speaks the exported sound, in the video and in the sound file, is the song's own level lowered by its
// volume. The song is a low mono tone at -9 dBFS RMS.
TEST(ExportJob, ASongExportsAtItsVolumeWhereNobodySpeaks) {
    // Checks the level through the whole chain, from the song's file to the encoded track. The
    // source is a sine of amplitude 0.5, so its RMS is 0.5 / √2 = 0.354 or −9 dB, and a volume of
    // −16 dB must give −25 dB.
    DissolveWithMusic fx("song-level");
    fs::copy_file(solid_clip("red"), fx.project / "media" / "red.mp4");
    fs::copy_file(media_test::make("song-55hz.wav", {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*55*t):s=48000:d=4",
                                                     "-c:a", "pcm_s16le"}),
                  fx.project / "media" / "music-00000000005a.wav");
    frames_test::ProjectSpec p;
    p.duration = 4;
    p.items = frames_test::cut(0, 0, 4, "media/red.mp4");
    p.music = frames_test::music("m", 0, 0, 4, "media/music-00000000005a.wav");
    // The text to be replaced must be exactly what the music helper writes. If that changes, find
    // gives npos and replace throws, so the test stops instead of going on with the default
    // volume.
    const std::string plain = R"("volumeDb":0,"fadeIn":0,"fadeOut":0,"duck":false)";
    p.music.replace(p.music.find(plain), plain.size(), R"("volumeDb":-16,"fadeIn":0.5,"fadeOut":1,"duck":true)");
    p.options = R"("frameRate":30,)";
    fx.job.doc = frames_test::open(p, fx.project);
    fx.job.settings.audio = true;
    auto r = run(fx.job);
    ASSERT_TRUE(r) << r.error().debug();
    for (const auto& file : {*r->video, *r->sound}) {
        SCOPED_TRACE(file.filename().string());
        auto heard = kavro_media::audio::decode_sound_track(file, std::nullopt, 48'000, std::nullopt);
        ASSERT_TRUE(heard && *heard);
        for (const auto& channel : (*heard)->channels) {
            // Makes sure of three seconds of sound before the iterators below reach 120,000
            // samples in.
            ASSERT_GE(channel.size(), 144'000U);
            // From 1.0 s to 2.5 s: after the fade-in, which ends at 0.5 s, and before the
            // fade-out, which starts at 3 s. Measuring into a fade would lower the result.
            const std::vector<float> middle(channel.begin() + 48'000, channel.begin() + 120'000);
            // Each channel is measured alone, so a mono song must reach both at its full level.
            // The 0.3 dB leave room for the lossy codec in the video file.
            EXPECT_NEAR(20 * std::log10(hidden_rows::rms(middle)), -25, 0.3);
        }
    }
    fmt::print("{} {}\n", r->video->string(), r->sound->string());
}

// A range export sounds exactly as that stretch of the whole export: the clips' sound across the dissolve, the
// music and its end, each mixed from the clips sounding in the range only. A range between frames starts and ends
// on the frames the picture does, so the sound stays with it.
TEST(ExportJob, ARangeSoundsAsThatStretchOfTheWholeExport) {
    // The full export is made once and its sound file is the reference; each range is then cut
    // from it in samples and compared. The fixture suits this, with a dissolve round 1.5 s and
    // music that ends at 2 s, the places where mixing only the clips of the range could go wrong.
    DissolveWithMusic fx("range-sound");
    fx.job.settings.audio = true;
    auto whole = run(fx.job);
    ASSERT_TRUE(whole) << whole.error().debug();
    auto all = kavro_media::audio::decode_sound_track(*whole->sound, std::nullopt, 48'000, std::nullopt);
    ASSERT_TRUE(all && *all);
    // 0.25 s and 1.75 s fall on frames 7.5 and 52.5, between two frames, which tests that the
    // sound follows the rounded picture and not the times asked for.
    const struct { double from, to; } cases[] = {{1.0, 2.0}, {0.25, 1.75}, {1.5, 3.0}, {0.0, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{}–{} s", c.from, c.to));
        fx.job.range = std::make_pair(c.from, c.to);
        auto part = run(fx.job);
        ASSERT_TRUE(part) << part.error().debug();
        auto heard = kavro_media::audio::decode_sound_track(*part->sound, std::nullopt, 48'000, std::nullopt);
        ASSERT_TRUE(heard && *heard);
        ASSERT_EQ((*heard)->channels.size(), (*all)->channels.size());
        // Uses the same rounding as the export, so the expected start and length are those of the
        // picture. At 48 kHz and 30 fps a frame is exactly 1600 samples, so no fraction is lost in
        // the division.
        const auto [f0, f1] = frame_span(30, 3, fx.job.range);
        const auto first = static_cast<std::size_t>(f0 * 48'000 / 30);
        const auto n = static_cast<std::size_t>((f1 - f0) * 48'000 / 30);
        for (std::size_t ch = 0; ch < (*all)->channels.size(); ++ch) {
            const auto& got = (*heard)->channels[ch];
            const auto& want = (*all)->channels[ch];
            ASSERT_EQ(got.size(), n);
            // Keeps the comparison below inside the full track when a range reaches its end, as
            // 1.5 s to 3 s does.
            ASSERT_LE(first + n, want.size());
            float worst = 0;
            for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(got[i] - want[first + i]));
            // Two steps of a 16-bit sample, enough for rounding in the two files but far below any
            // audible shift or change of level.
            EXPECT_LE(worst, 2.0F / 32768) << "channel " << ch;
            // Two silent tracks would be equal as well, so the stretch must also hold sound.
            EXPECT_GT(hidden_rows::rms(got), 1e-3) << "the stretch is not silence";
        }
    }
}
