// One 1080p frame of a screen recording drawn whole, as the player draws it: argument 0 the plain recording, 1 with
// its looks — a wallpaper backdrop, a laptop frame, the pointer with motion blur, the keystroke badge and a zoom
// that follows the pointer — and 2–5 each look alone; 6 the following zoom on a clip with motion blur. Frames are drawn
// in order, the pointer moving between them, so no frame is one the drawer has just drawn.
//
// What a frame first showing the device pays once is made as the frames come to it (at frame 31, when the zoom first
// leaves a corner of the recording in sight): the wallpaper (90 ms on a loaded machine) and the device drawn once at
// the zoom's largest scale (about 180 ms), which then serves every place the zoom moves or holds it at while the
// recording fills the frame; the GPU renderer is started meanwhile, from the first zoomed frame. The default run
// (about 100 frames) pays them once, so its frame is a few milliseconds above the steady one of a run through the
// whole 10 s (`--benchmark_min_time=5`).
//
// Goal: the looks' frame < 8 ms on lavapipe at 8 cores (the player's budget).

#include <benchmark/benchmark.h>

#include "support/dejavu_book.h"

#include "screen_recording.h"

#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_os/process.h"
#include "kavro_render/frames.h"
#include "kavro_render/screen.h"
#include "kavro_text/screen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int SECONDS = 10;
constexpr int RATE = 30;

// A 10 s 1080p recording in the temporary folder, made once, with a pointer gliding about and clicking every 2 s
// while a key is pressed every second.
fs::path recording_folder() { return kavro_render::bench::screen_recording("kavro-screen-frame-bench", SECONDS, RATE); }

// The screen look of each argument: 0 none, 1 every look together, then each look alone (2 the laptop frame on
// its wallpaper, 3 the blurred pointer, 4 the following zoom, 5 the keystroke badge) to show what each costs; 6 the
// following zoom again, its clip with motion blur.
std::string screen_look(std::int64_t which) {
    switch (which) {
        case 0:
            return R"({"pointer":{"show":false}})";
        case 1:
            return R"({"zooms":[{"id":"z1","start":0,"end":10,"scale":1.8,"follow":true}],)"
                   R"("pointer":{"size":1.5,"blur":true,"smooth":50},"keys":{"show":"all"},)"
                   R"("frame":{"on":true,"device":"laptop","background":{"kind":"wallpaper","id":"aurora"}}})";
        case 2:
            return R"({"pointer":{"show":false},)"
                   R"("frame":{"on":true,"device":"laptop","background":{"kind":"wallpaper","id":"aurora"}}})";
        case 3:
            return R"({"pointer":{"size":1.5,"blur":true,"smooth":50}})";
        case 4:
        case 6:
            return R"({"pointer":{"show":false},"zooms":[{"id":"z1","start":0,"end":10,"scale":1.8,"follow":true}]})";
        case 5:
            return R"({"pointer":{"show":false},"keys":{"show":"all"}})";
        default:
            return "{}";
    }
}

kavro_core::editor_doc::EditorDoc project(const fs::path& folder, std::int64_t which) {
    const std::string screen = screen_look(which);
    // Eight samples a frame across the frame's time, each the zoom at its own moment.
    const std::string blur = which == 6 ? R"(,"motionBlur":{"amount":100,"direction":"both","samples":8})" : "";
    const std::string text = fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Bench","createdAt":"2026-01-01T00:00:00.000Z",)"
        R"("updatedAt":"2026-01-01T00:00:00.000Z","script":"","options":{{"frameRate":{},"orientation":"landscape",)"
        R"("quality":"1080p","mix":"mix","voice":null,"cutLengthMode":"free"}},"phrases":[],"keywords":[],)"
        R"("words":[],"candidatesByPhrase":[],"seed":1,"items":[{{"index":0,"start":0,"end":{},"phraseIndex":0,)"
        R"("visual":{{"id":"v0","kind":"video","source":"local","localPath":"media/rec.mp4","recording":"r1"}},)"
        R"("videoOffset":0,"motion":null,"keyword":"","screen":{}{}}}],"duration":{},"overlays":[],"music":[]}})",
        RATE, SECONDS, screen, blur, SECONDS);
    auto read = kavro_core::model::read_project(kavro_core::json::parse(text).value());
    return kavro_core::editor_doc::EditorDoc::make(std::move(*read), folder);
}

void BM_ScreenFrame1080p(benchmark::State& state) {
    const fs::path folder = recording_folder();
    if (folder.empty()) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    kavro_text::test::WithTextWorld world(kavro_text::test::dejavu_book());
    kavro_text::screen::install_painters();
    const auto doc = project(folder, state.range(0));
    const auto shown = kavro_render::frames::Project::of(doc);
    kavro_render::frames::FrameDrawer drawer(1920, 1080, kavro_render::sources::Ahead::Yes);
    std::int64_t frame = 0;
    // The first frame builds the pipelines; it is not what the player pays per frame.
    if (!drawer.draw(shown, frame++, RATE)) {
        state.SkipWithError("the frame could not be drawn");
        return;
    }
    const kavro_render::frames::Timing first = drawer.timing();
    for (auto _ : state) {
        auto drawn = drawer.draw(shown, frame, RATE);
        if (!drawn) {
            state.SkipWithError(drawn.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(drawn->rgba);
        frame = (frame + 1) % (SECONDS * RATE);
    }
    // Where a frame's time goes, in milliseconds a frame: decoding, planning, the GPU's own work and the read-back.
    const auto& t = drawer.timing();
    const double n = static_cast<double>(std::max<std::int64_t>(t.frames - first.frames, 1));
    state.counters["read_ms"] = 1000 * (t.read - first.read) / n;
    state.counters["plan_ms"] = 1000 * (t.plan - first.plan) / n;
    state.counters["gpu_ms"] = 1000 * (t.gpu - first.gpu) / n;
    state.counters["upload_ms"] = 1000 * (t.upload - first.upload) / n;
    state.counters["copy_ms"] = 1000 * (t.copy - first.copy) / n;
    kavro_render::screen::set_painters(nullptr);
}

}  // namespace

BENCHMARK(BM_ScreenFrame1080p)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
