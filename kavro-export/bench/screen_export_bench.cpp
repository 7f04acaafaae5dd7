// The export of a 1080p screen recording, plain (argument 0) and with every look as the Screen page leaves them (1):
// the recording framed on its backdrop with its shadow, the pointer with its click rings and motion blur, the
// keystroke chips and a zoom that follows the pointer, held against the recording's edges and corners much of the
// time; 2 the following zoom alone, whose moving, enlarged picture
// costs the encoder more than the plain one (the floor under the every-look export's time). The second argument is the
// length in seconds. Both run in the same process, so both see the same machine load; the time that counts is the
// processor time of the whole process.
//
// Goal: the every-look export ≤ 1.3 × the plain export of the same 60 s clip.
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/recording/screen.h"
#include "kavro_export/job.h"
#include "kavro_export/settings.h"
#include "kavro_os/process.h"
#include "kavro_render/screen.h"
#include "kavro_text/screen.h"

#include <benchmark/benchmark.h>

#include "support/dejavu_book.h"

#include "screen_recording.h"

#include <fmt/format.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int RATE = 30;

// A 1080p recording of `seconds` in the temporary folder, made once, with a pointer gliding about and clicking every
// 2 s while a key is pressed every second.
fs::path recording_folder(int seconds) {
    return kavro_render::bench::screen_recording(fmt::format("kavro-screen-export-bench-{}", seconds), seconds, RATE);
}

std::string screen_look(std::int64_t which, int seconds) {
    if (which == 0) return R"({"pointer":{"show":false}})";
    if (which == 2)
        return fmt::format(R"({{"pointer":{{"show":false}},)"
                           R"("zooms":[{{"id":"z1","start":0,"end":{},"scale":1.8,"follow":true}}]}})",
                           seconds);
    namespace rec = kavro_core::recording;
    rec::zoom::Zoom follow;
    follow.id = "z1";
    follow.end = seconds;
    follow.follow = true;
    return kavro_core::json::to_text(
        rec::screen::look_json(rec::screen::new_look({follow}, true, rec::screen::KeysMode::All, true)));
}

kavro_core::editor_doc::EditorDoc project(const fs::path& folder, std::int64_t which, int seconds) {
    const std::string text = fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Bench","createdAt":"2026-01-01T00:00:00.000Z",)"
        R"("updatedAt":"2026-01-01T00:00:00.000Z","script":"","options":{{"frameRate":{},"orientation":"landscape",)"
        R"("quality":"1080p","mix":"mix","voice":null,"cutLengthMode":"free"}},"phrases":[],"keywords":[],)"
        R"("words":[],"candidatesByPhrase":[],"seed":1,"items":[{{"index":0,"start":0,"end":{},"phraseIndex":0,)"
        R"("visual":{{"id":"v0","kind":"video","source":"local","localPath":"media/rec.mp4","recording":"r1"}},)"
        R"("videoOffset":0,"motion":null,"keyword":"","screen":{}}}],"duration":{},"overlays":[],"music":[]}})",
        RATE, seconds, screen_look(which, seconds), seconds);
    auto read = kavro_core::model::read_project(kavro_core::json::parse(text).value());
    return kavro_core::editor_doc::EditorDoc::make(std::move(*read), folder);
}

void BM_ScreenExport1080p(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(1));
    const fs::path folder = recording_folder(seconds);
    if (folder.empty()) {
        state.SkipWithError("ffmpeg could not make the recording");
        return;
    }
    kavro_text::test::WithTextWorld world(kavro_text::test::dejavu_book());
    kavro_text::screen::install_painters();
    kavro_export::job::ExportJob job;
    job.doc = project(folder, state.range(0), seconds);
    job.settings = kavro_export::settings::ExportSettings::defaults("1080p", RATE);
    job.folder = folder / "out";
    const std::atomic<bool> cancel{false};
    kavro_export::job::ExportResult last;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(job.folder);
        fs::create_directories(job.folder);
        job.name = fmt::format("screen {}", run++);
        state.ResumeTiming();
        auto done = kavro_export::job::run_with(
            job, std::nullopt, job.name, [](const kavro_export::job::Progress&) {}, cancel);
        if (!done) {
            state.SkipWithError(done.error().message.c_str());
            break;
        }
        last = std::move(*done);
    }
    // How the frames were drawn: on the processor, split (the picture in its planes, the GPU drawing what lies
    // over it) and on the GPU whole.
    const auto& t = last.timing;
    state.counters["frames"] = static_cast<double>(t.frames);
    state.counters["cpu"] = static_cast<double>(t.cpu_frames);
    state.counters["split"] = static_cast<double>(t.split_frames);
    state.counters["gpu"] = static_cast<double>(t.frames - t.cpu_frames - t.split_frames);
    state.counters["gpu_s"] = t.gpu;
    state.counters["draw_s"] = t.draw;
    kavro_render::screen::set_painters(nullptr);
    fs::remove_all(job.folder);
}

}  // namespace

BENCHMARK(BM_ScreenExport1080p)
    ->ArgsProduct({{0, 1, 2}, {20, 60}})
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
