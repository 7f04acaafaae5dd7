// Makes the projects of the screen-recording export benchmark (bench/screen-compare) from a real recording: a
// private 1920 × 1080 X server (Xvfb, as the capture tests start it) shows a desktop of a few windows, one of them
// typing lines while a square crosses another, the pointer glides about, clicks every 2 s and a key is pressed every
// second; the recorder takes it at 60 frames a second with its pointer track and keys, as the editor records. The one
// recording is then the clip of three projects: "bench-screen-plain" (no looks), "bench-screen-looks" (every look:
// a zoom that follows the pointer, the pointer enlarged with motion blur, the keystroke badge, a laptop frame on a
// wallpaper backdrop) and "bench-screen-zoom" (the following zoom alone).
//   usage: kavro_bench_screen_projects <projects root> [seconds, default 32]
// Prints the three project folders, one a line.
#include "kavro_capture/screen.h"
#include "kavro_os/process.h"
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

namespace {

namespace fs = std::filesystem;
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

std::string screen_look(const std::string& which, double seconds) {
    if (which == "plain") return R"({"pointer":{"show":false}})";
    const std::string zoom =
        fmt::format(R"("zooms":[{{"id":"z1","start":0,"end":{},"scale":1.8,"follow":true}}])", seconds);
    if (which == "zoom") return fmt::format(R"({{"pointer":{{"show":false}},{}}})", zoom);
    return fmt::format(R"({{{},"pointer":{{"size":1.5,"blur":true,"smooth":50}},"keys":{{"show":"all"}},)"
                       R"("frame":{{"on":true,"device":"laptop","background":{{"kind":"wallpaper","id":"aurora"}}}}}})",
                       zoom);
}

// Writes the project `bench-screen-{which}` of the recording in `media`, its video and track linked in.
fs::path write_project(const fs::path& root, const std::string& which,
                       const kavro_capture::screen::Recorded& recorded) {
    const fs::path folder = root / fmt::format("bench-screen-{}", which);
    fs::remove_all(folder);
    fs::create_directories(folder / "media");
    fs::create_hard_link(recorded.video, folder / "media" / "rec.mp4");
    fs::create_hard_link(*recorded.pointer, folder / "media" / "rec.pointer.json");
    const double seconds = std::floor(recorded.length * 100) / 100;
    std::ofstream(folder / "project.json", std::ios::trunc) << fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"bench-screen-{}","name":"Bench screen {}",)"
        R"("createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.000Z","script":"",)"
        R"("options":{{"frameRate":30,"orientation":"landscape","quality":"1080p","mix":"mix","voice":null,)"
        R"("cutLengthMode":"free"}},"phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,)"
        R"("items":[{{"index":0,"start":0,"end":{},"phraseIndex":0,"visual":{{"id":"v0","kind":"video",)"
        R"("source":"local","localPath":"media/rec.mp4","width":{},"height":{},"durationSeconds":{},)"
        R"("pexelsId":0,"sourceUrl":"","thumbnailUrl":"","recording":"r1"}},"videoOffset":0,)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"","screen":{}}}],"duration":{},)"
        R"("overlays":[],"music":[]}})",
        which, which, seconds, recorded.width, recorded.height, recorded.length, screen_look(which, seconds), seconds);
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: kavro_bench_screen_projects <projects root> [seconds]\n", stderr);
        return 2;
    }
    const fs::path root = fs::absolute(argv[1]);
    const double seconds = argc > 2 ? std::atof(argv[2]) : 32;
    auto x = Xvfb::start(W, H);
    if (!x) {
        std::fputs("screen-projects: Xvfb could not be started\n", stderr);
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
    if (!done || !done->pointer) {
        std::fprintf(stderr, "screen-projects: %s\n",
                     done ? "the recording wrote no pointer track" : done.error().text().c_str());
        return 1;
    }
    std::fprintf(stderr, "screen-projects: %.2f s recorded, %llu frames, %llu dropped\n", done->length,
                 static_cast<unsigned long long>(done->frames), static_cast<unsigned long long>(done->dropped));
    for (const char* which : {"plain", "looks", "zoom"}) std::printf("%s\n", write_project(root, which, *done).c_str());
    return 0;
}
