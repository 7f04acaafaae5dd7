// Speed of recording the screen: 1080p at 30 frames a second of an Xvfb screen on which a square keeps moving,
// on two cores, next to the peer command that sets its goal, run in the same process and on the same cores so
// that both see the same machine load:
//   ffmpeg -f x11grab -framerate 30 -video_size 1920x1080 -i :N -c:v libx264 -preset veryfast
// Goals: no dropped frame (frame times from the file) and CPU time at most the peer's. KAVRO_RECORD_SECONDS sets
// the length of each recording (default 60). Beside the goals: where the pictures went (`screen::Counts`: taken,
// late, left out at a full queue) and the machine's load over the last minute, before and after.
#include "kavro_capture/screen.h"
#include "kavro_media/decode.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/paths.h"
#include "support/portal.h"
#include "support/xvfb.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using kavro_capture_testing::Xvfb;

double record_seconds() {
    const char* s = std::getenv("KAVRO_RECORD_SECONDS");
    return s != nullptr && std::atof(s) > 0 ? std::atof(s) : 60.0;
}

double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double load_now() {
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : 0.0;
}

void count_pictures(benchmark::State& state, const kavro_capture::screen::Recorded& done) {
    const auto& c = done.counts;
    state.counters["grabbed"] = double(c.grabbed);
    state.counters["late"] = double(c.late);
    state.counters["worst_late_ms"] = c.worst_late * 1000.0;
    state.counters["doubled"] = double(c.doubled);
    state.counters["queue_full"] = double(c.queue_full);
    state.counters["queue_peak"] = double(c.queue_peak);
    state.counters["cpu_grab_s"] = c.grab_cpu;
    state.counters["cpu_write_s"] = c.write_cpu;
}

// A 200-point square crossing the screen, one step every 10 ms, until `stop`.
void move_square(const std::string& display, const std::atomic<bool>& stop) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) return;
    const Window root = DefaultRootWindow(d);
    GC gc = XCreateGC(d, root, 0, nullptr);
    int x = 0;
    while (!stop.load()) {
        XSetForeground(d, gc, 0x202020);
        XFillRectangle(d, root, gc, x, 400, 200, 200);
        x = (x + 8) % 1720;
        XSetForeground(d, gc, 0xFF8000);
        XFillRectangle(d, root, gc, x, 400, 200, 200);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XFreeGC(d, gc);
    XCloseDisplay(d);
}

// The cores this process could run on when it began.
const cpu_set_t all_cores = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
}();

// The recording and the peer share two cores.
void two_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    CPU_SET(1, &set);
    sched_setaffinity(0, sizeof set, &set);
}

void BM_RecordScreen1080p30(benchmark::State& state) {
    two_cores();
    auto x = Xvfb::start(1920, 1080);
    if (!x) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    const double seconds = record_seconds();
    for (auto _ : state) {
        kavro_os::folders::TempFolder dir("kavro-record-bench");
        std::atomic<bool> stop{false};
        std::thread painter([&] { move_square(x->display(), stop); });

        state.counters["load_before"] = load_now();
        const double before = cpu_seconds(RUSAGE_SELF);
        auto rec = kavro_capture::screen::start({dir.path(), "bench", x->display(), 30, true});
        if (!rec) {
            stop = true;
            painter.join();
            state.SkipWithError(rec.error().text().c_str());
            return;
        }
        while (rec->elapsed() < seconds) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto done = rec->stop();
        const double ours = cpu_seconds(RUSAGE_SELF) - before;

        const double children_before = cpu_seconds(RUSAGE_CHILDREN);
        kavro_os::process::Command peer;
        peer.program = "/usr/bin/ffmpeg";
        peer.args = {"-loglevel",
                     "error",
                     "-y",
                     "-f",
                     "x11grab",
                     "-framerate",
                     "30",
                     "-video_size",
                     "1920x1080",
                     "-i",
                     x->display(),
                     "-t",
                     std::to_string(seconds),
                     "-c:v",
                     "libx264",
                     "-preset",
                     "veryfast",
                     (dir.path() / "peer.mp4").string()};
        peer.env = kavro_os::process::parent_environment();
        peer.in = kavro_os::process::Stdio::Null;
        peer.out = kavro_os::process::Stdio::Null;
        peer.err = kavro_os::process::Stdio::Null;
        auto child = kavro_os::process::Child::start(peer);
        if (child) child->wait();
        const double theirs = cpu_seconds(RUSAGE_CHILDREN) - children_before;
        stop = true;
        painter.join();
        if (!done) {
            state.SkipWithError(done.error().text().c_str());
            return;
        }
        // Dropped frames from the file: every frame slot of its length holds a frame.
        const double expected = std::floor(done->duration * 30 + 0.5) + 1;
        state.counters["frames"] = double(done->frames);
        state.counters["dropped"] = double(done->dropped);
        state.counters["missing_in_file"] = expected - double(done->frames);
        state.counters["cpu_ours_s"] = ours;
        state.counters["cpu_ffmpeg_s"] = theirs;
        state.counters["cpu_ratio"] = theirs > 0 ? ours / theirs : 0;
        state.counters["load_after"] = load_now();
        count_pictures(state, *done);
    }
}
BENCHMARK(BM_RecordScreen1080p30)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same on a Wayland session: 1080p pictures at 30 a second from the stand-in desktop portal's PipeWire
// stream (its server and painter run in processes of their own); no peer command reads the same stream.
// "published" (what the stand-in sent) beside "grabbed" (what arrived) and "skipped" (gaps in the stand-in's
// numbers) tells pictures lost before the recorder from those the recorder lost.
void BM_RecordPortal1080p30(benchmark::State& state) {
    // The desktop (the stand-in, its PipeWire server and session manager) runs where the system puts it, as a
    // desktop does; the recorder on two cores.
    sched_setaffinity(0, sizeof all_cores, &all_cores);
    kavro_os::folders::TempFolder dir("kavro-record-bench");
    kavro_capture_testing::FakeDesktop desktop(kavro_test::paths::FAKE_SCREENCAST, dir.path(), {"--size=1920x1080"});
    two_cores();
    if (desktop.address().empty()) {
        state.SkipWithError("the stand-in desktop could not be started");
        return;
    }
    kavro_capture_testing::WaylandSession session(desktop.address());
    const double seconds = record_seconds();
    for (auto _ : state) {
        state.counters["load_before"] = load_now();
        const double before = cpu_seconds(RUSAGE_SELF);
        auto rec = kavro_capture::screen::start({dir.path() / "media", "bench", "", 30, false});
        if (!rec) {
            state.SkipWithError(rec.error().text().c_str());
            return;
        }
        while (rec->elapsed() < seconds && !rec->error()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto done = rec->stop();
        const double ours = cpu_seconds(RUSAGE_SELF) - before;
        if (!done) {
            state.SkipWithError(done.error().text().c_str());
            return;
        }
        const double expected = std::floor(done->duration * 30 + 0.5) + 1;
        state.counters["frames"] = double(done->frames);
        state.counters["dropped"] = double(done->dropped);
        state.counters["missing_in_file"] = expected - double(done->frames);
        state.counters["cpu_ours_s"] = ours;
        state.counters["cpu_per_recorded_s"] = done->length > 0 ? ours / done->length : 0;
        state.counters["load_after"] = load_now();
        count_pictures(state, *done);
        state.counters["still"] = double(done->counts.still);
        state.counters["timed"] = double(done->counts.timed);
        state.counters["skipped"] = double(done->counts.skipped);
        // What the stand-in published while the session was open (written when it is closed), beside what arrived.
        const auto published = dir.path() / "calls.txt.published";
        for (int i = 0; i < 100 && !std::filesystem::exists(published); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(published);
        double sent = 0;
        if (in >> sent) state.counters["published"] = sent;
        if (in >> sent) state.counters["refused_ticks"] = sent;
    }
}
BENCHMARK(BM_RecordPortal1080p30)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
