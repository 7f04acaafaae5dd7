// Makes the projects of the screen-recording export benchmark (bench/screen-compare) as a person's recording makes
// them: a private 1920 × 1080 X server (Xvfb, as the capture tests start it) shows a desktop of a few windows, one of
// them typing lines while a square crosses another, the pointer glides about, clicks every 2 s and a key is pressed
// every second; the recorder takes it at 60 frames a second with its pointer track and keys, and a private sound
// server gives its two sound takes (the microphone and the computer's sound, a tone playing), as the editor records.
// The recording is then the first cut of four projects, a stock clip beside it and its takes on two music lanes as
// the editor places them: "bench-screen-plain" (no looks), "bench-screen-looks" (every look as the Screen page sets
// them: a zoom that follows the pointer, the pointer with its click rings and motion blur, the keystroke chips, the
// recording framed on its backdrop with its shadow), "bench-screen-zoom" (the following zoom alone) and
// "bench-screen-auto" (every look, with the automatic zooms planned from the recording's clicks, as a new recording
// gets them).
//   usage: kavro_bench_screen_projects <projects root> [seconds, default 32]
// Prints the three project folders, one a line.
#include "kavro_capture/screen.h"
#include "kavro_capture/sound.h"
#include "kavro_core/json.h"
#include "kavro_core/music.h"
#include "kavro_core/recording/screen.h"
#include "kavro_core/recording/track.h"
#include "kavro_core/recording/zoom.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"
#include "support/pulse.h"
#include "support/xvfb.h"

#include <X11/Xlib.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kavro_capture_testing::Pulse;
using kavro_capture_testing::xdotool;
using kavro_capture_testing::Xvfb;

constexpr int W = 1920, H = 1080;

// Where the pointer is `t` seconds in: an unhurried figure over most of the screen.
std::pair<int, int> pointer_at(double t) {
    return {static_cast<int>(W / 2 + 700 * std::sin(t * 0.9)), static_cast<int>(H / 2 + 380 * std::cos(t * 1.3))};
}

// The desktop until `stop`: three windows on a dark ground, lines of text typed into one of them, a square crossing
// another, and the pointer moved along `pointer_at` every 10 ms.
void desktop(const std::string& display, const std::atomic<bool>& stop) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return;
    const Window root = DefaultRootWindow(d);
    GC gc = XCreateGC(d, root, 0, nullptr);
    const auto fill = [&](unsigned long rgb, int x, int y, int w, int h) {
        XSetForeground(d, gc, rgb);
        XFillRectangle(d, root, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    };
    fill(0x1e2430, 0, 0, W, H);
    fill(0xf4f4f4, 80, 60, 900, 620);     // the editor window, typed into
    fill(0x2b2b2b, 1040, 120, 800, 460);  // the player window, a square crossing it
    fill(0xdde6f0, 300, 720, 1300, 300);  // a browser window, still
    fill(0x3a6ea5, 80, 60, 900, 32);
    fill(0x3a6ea5, 300, 720, 1300, 32);
    const auto start = std::chrono::steady_clock::now();
    int x = 0, line = 0, column = 0;
    const std::string text = "for (const auto& clip : timeline.clips()) { draw(clip, frame); }";
    for (int tick = 0; !stop.load(); ++tick) {
        fill(0x2b2b2b, 1060 + x, 300, 160, 160);
        x = (x + 6) % 600;
        fill(0xff8000, 1060 + x, 300, 160, 160);
        if (tick % 5 == 0) {  // a character every 50 ms, a new line at the end of each
            XSetForeground(d, gc, 0x202020);
            XDrawString(d, root, gc, 100 + column * 12, 120 + line * 22, &text[column], 1);
            if (++column == static_cast<int>(text.size())) {
                column = 0;
                if (++line == 24) {
                    line = 0;
                    fill(0xf4f4f4, 80, 92, 900, 588);
                }
            }
        }
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto [px, py] = pointer_at(t);
        XWarpPointer(d, None, root, 0, 0, 0, 0, px, py);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XFreeGC(d, gc);
    XCloseDisplay(d);
}

namespace rec = kavro_core::recording;

// The recording's look as the Screen page leaves it: the look the editor gives a new recording of an own project
// (framed on its backdrop, the pointer drawn), with the looks asked for turned on.
std::string screen_look(const std::string& which, double seconds, const fs::path& pointer) {
    std::vector<rec::zoom::Zoom> zooms;
    if (which == "auto") {
        // The zooms the recorder plans from the recording's clicks when it places it.
        if (const auto track = rec::track::PointerTrack::read(pointer))
            zooms = rec::zoom::plan_zooms(*track, {}, seconds);
    } else if (which != "plain") {
        rec::zoom::Zoom z;
        z.id = "z1";
        z.start = 0;
        z.end = seconds;
        z.follow = true;
        zooms.push_back(z);
    }
    const bool every = which == "looks" || which == "auto";
    auto look = rec::screen::new_look(std::move(zooms), every,
                                      every ? rec::screen::KeysMode::All : rec::screen::KeysMode::Off, every);
    return kavro_core::json::to_text(rec::screen::look_json(look));
}

// A take of the recording as a clip on music lane `lane`, placed as the editor places it: from the cut's start plus
// its offset, at full level.
kavro_core::json::Object sound_clip(const std::string& file, const std::string& title, double offset, double length,
                                    std::uint64_t lane) {
    kavro_core::music::MusicClip clip;
    clip.id = fmt::format("m{}", lane);
    clip.lane = lane;
    clip.start = std::max(0.0, offset);
    clip.end = clip.start + length;
    clip.track.source = "file";
    clip.track.url = "media/" + file;
    clip.track.title = title;
    clip.track.duration = length;
    kavro_core::json::set(clip.track.extra, "recording", kavro_core::json::Value("r1"));
    return kavro_core::music::write_music_clip(clip);
}

struct Take {
    fs::path file;
    std::string title;
    double offset = 0, length = 0;
};

// A stock clip of 1080p30 footage (FFmpeg's test pattern), made once beside the recording.
fs::path stock_clip(const fs::path& media) {
    const fs::path out = media / "stock.mp4";
    const auto ran = kavro_os::process::run_bounded(
        kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                          "testsrc2=size=1920x1080:rate=30", "-t", "6", "-c:v", "libx264", "-preset",
                                          "veryfast", "-pix_fmt", "yuv420p", out.string()}),
        120);
    return ran.end == kavro_os::process::Bounded::End::Exited && ran.exit_code == 0 ? out : fs::path{};
}

// Writes the project `bench-screen-{which}` of the recording in `media`, its files linked in.
fs::path write_project(const fs::path& root, const std::string& which, const kavro_capture::screen::Recorded& recorded,
                       const std::vector<Take>& takes, const fs::path& stock) {
    const fs::path folder = root / fmt::format("bench-screen-{}", which);
    fs::remove_all(folder);
    fs::create_directories(folder / "media");
    fs::create_hard_link(recorded.video, folder / "media" / "rec.mp4");
    fs::create_hard_link(*recorded.pointer, folder / "media" / "rec.pointer.json");
    const double seconds = std::floor(recorded.length * 100) / 100;
    kavro_core::json::Array music;
    for (std::size_t k = 0; k < takes.size(); ++k) {
        fs::create_hard_link(takes[k].file, folder / "media" / takes[k].file.filename());
        music.emplace_back(sound_clip(takes[k].file.filename().string(), takes[k].title, takes[k].offset,
                                      std::min(takes[k].length, seconds), k));
    }
    std::string beside;
    double duration = seconds;
    if (!stock.empty()) {
        fs::create_hard_link(stock, folder / "media" / "stock.mp4");
        duration = seconds + 6;
        beside = fmt::format(
            R"(,{{"index":1,"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"v1","kind":"video","source":"local",)"
            R"("localPath":"media/stock.mp4","width":1920,"height":1080,"durationSeconds":6,"pexelsId":0,)"
            R"("sourceUrl":"","thumbnailUrl":""}},"videoOffset":0,)"
            R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
            seconds, duration);
    }
    std::ofstream(folder / "project.json", std::ios::trunc) << fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"bench-screen-{}","name":"Bench screen {}",)"
        R"("createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z","script":"",)"
        R"("options":{{"frameRate":30,"orientation":"landscape","quality":"1080p","mix":"mix","voice":null,)"
        R"("cutLengthMode":"free"}},"phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,)"
        R"("items":[{{"index":0,"start":0,"end":{},"phraseIndex":0,"visual":{{"id":"v0","kind":"video",)"
        R"("source":"local","localPath":"media/rec.mp4","width":{},"height":{},"durationSeconds":{},)"
        R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":"","recording":"r1"}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"","screen":{}}}{}],"duration":{},)"
        R"("overlays":[],"music":{}}})",
        which, which, seconds, recorded.width, recorded.height, recorded.length,
        screen_look(which, seconds, *recorded.pointer), beside, duration,
        kavro_core::json::to_text(kavro_core::json::Value(std::move(music))));
    return folder;
}

}  // namespace

// The microphone and the computer's sound, each opened on the recording's clock as the editor opens them.
std::vector<std::pair<std::string, kavro_capture::sound::Recorder>> start_sounds(
    const std::shared_ptr<kavro_capture::clock::SharedClock>& clock) {
    std::vector<std::pair<std::string, kavro_capture::sound::Recorder>> sounds;
    for (const auto& [source, title] : {std::pair<std::string, std::string>{"", "Voiceover 1"},
                                        {std::string(kavro_capture::sound::SYSTEM_SOUND), "Computer sound"}}) {
        kavro_capture::sound::Spec spec;
        spec.source = source;
        auto opened = kavro_capture::sound::start(spec, clock);
        if (!opened) {
            std::fprintf(stderr, "screen-projects: %s\n", opened.error().text().c_str());
            continue;
        }
        sounds.emplace_back(title, std::move(*opened));
    }
    return sounds;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: kavro_bench_screen_projects <projects root> [seconds]\n", stderr);
        return 2;
    }
    const fs::path root = fs::absolute(argv[1]);
    const double seconds = argc > 2 ? std::atof(argv[2]) : 32;
    auto x = Xvfb::start(W, H);
    auto pulse = Pulse::start();
    if (!x || !pulse) {
        std::fputs(x ? "screen-projects: the sound server could not be started\n"
                     : "screen-projects: Xvfb could not be started\n",
                   stderr);
        return 1;
    }
    std::atomic<bool> stop{false};
    std::thread painter([&] { desktop(x->display(), stop); });
    const fs::path media = root / "bench-screen-recording";
    fs::remove_all(media);
    kavro_capture::screen::Spec spec{media, "rec", x->display(), 60, true};
    spec.pointer = true;
    spec.keys = true;
    auto rec = kavro_capture::screen::start(spec);
    if (!rec) {
        stop = true;
        painter.join();
        std::fprintf(stderr, "screen-projects: %s\n", rec.error().text().c_str());
        return 1;
    }
    auto sounds = start_sounds(rec->clock());
    // The computer plays a tone for as long as the recording runs.
    std::thread tone([&] {
        while (!stop.load() && pulse->play_tone(440, 1)) {
        }
    });
    // A click every 2 s and a key every second, until the recording is long enough.
    for (int s = 1; rec->elapsed() < seconds; ++s) {
        while (rec->elapsed() < s && rec->elapsed() < seconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        xdotool(x->display(), {"key", s % 2 ? "k" : "ctrl+s"});
        if (s % 2 == 0) xdotool(x->display(), {"click", "1"});
    }
    auto done = rec->stop();
    stop = true;
    painter.join();
    tone.join();
    if (!done || !done->pointer) {
        std::fprintf(stderr, "screen-projects: %s\n",
                     done ? "the recording wrote no pointer track" : done.error().text().c_str());
        return 1;
    }
    // The sounds are cut to exactly the picture's span, as the editor cuts them.
    std::vector<Take> takes;
    const kavro_capture::sound::Span span{done->first_frame, done->first_frame + done->length};
    for (auto& [title, recorder] : sounds) {
        // Named as the editor names a project's sound files, which the project keeps when it is opened.
        const fs::path file = media / fmt::format("music-{}.wav", takes.empty() ? "5e6c0be0c001" : "5e6c0be0c002");
        if (auto take = recorder.stop(file, span); take && take->duration > 0)
            takes.push_back({file, title, take->start - done->first_frame, take->duration});
    }
    std::fprintf(stderr, "screen-projects: %.2f s recorded, %llu frames, %llu dropped, %zu sound takes\n", done->length,
                 static_cast<unsigned long long>(done->frames), static_cast<unsigned long long>(done->dropped),
                 takes.size());
    const fs::path stock = stock_clip(media);
    for (const char* which : {"plain", "looks", "zoom", "auto"})
        std::printf("%s\n", write_project(root, which, *done, takes, stock).c_str());
    return 0;
}
