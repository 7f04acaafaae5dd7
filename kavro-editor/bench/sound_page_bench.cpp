// A Sound page slider drag, from the set call to the change being in the premix the output plays. Goal: each step
// of the drag heard within 100 ms (the premix mixes again only the span of the changed cut).
//
// The project is five minutes of 60 cuts, each 5 s of a tone video with stereo sound, made at run time. Each
// iteration is one step of a volume drag on the middle cut: `set_clip_volume`, then the wait until the remix worker
// has installed the premix asked for last.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "kavro_core/json.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/state.h"
#include "kavro_export/premix.h"
#include "kavro_os/folders.h"
#include "preview_editor.h"

namespace sound_page_bench {
namespace {

using namespace kavro_editor;
using Clock = std::chrono::steady_clock;

constexpr int CUTS = 60;
constexpr double CUT_SECONDS = 5;

std::unique_ptr<editor::EditorState> tone_project(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "media");
    if (!bench_editor::ffmpeg(folder / "media" / "tone.mp4", {"-f",
                                                              "lavfi",
                                                              "-i",
                                                              "color=c=blue:size=160x90:rate=30:duration=60",
                                                              "-f",
                                                              "lavfi",
                                                              "-i",
                                                              "sine=frequency=440:sample_rate=48000:duration=60",
                                                              "-filter_complex",
                                                              "[1:a]pan=stereo|c0=c0|c1=c0[a]",
                                                              "-map",
                                                              "0:v",
                                                              "-map",
                                                              "[a]",
                                                              "-c:v",
                                                              "libx264",
                                                              "-preset",
                                                              "ultrafast",
                                                              "-pix_fmt",
                                                              "yuv420p",
                                                              "-c:a",
                                                              "aac",
                                                              "-shortest"})) {
        return nullptr;
    }
    std::string items;
    for (int i = 0; i < CUTS; ++i) {
        items += fmt::format(
            R"({}{{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"c","kind":"video","pexelsId":0,)"
            R"("sourceUrl":"media/tone.mp4","localPath":"media/tone.mp4","width":160,"height":90}},)"
            R"("videoOffset":{},"motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":"",)"
            R"("sound":{{"volumeDb":0}}}})",
            i == 0 ? "" : ",", i, i * CUT_SECONDS, (i + 1) * CUT_SECONDS, (i % 11) * CUT_SECONDS);
    }
    const std::string text = fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"b1","name":"Tone","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"duration":{}}})",
        items, CUTS * CUT_SECONDS);
    auto value = kavro_core::json::parse(text);
    if (!value) return nullptr;
    auto valid = kavro_core::validate::validate(*value);
    if (!valid) return nullptr;
    auto doc = kavro_core::editor_doc::EditorDoc::make(valid->take_project(), folder);
    return std::make_unique<editor::EditorState>("b1", std::move(doc), true);
}

// Waits until the premix asked for last is installed, so that the output plays it; false when it never is.
bool mixed(const editor::EditorState& state) {
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (state.sound.installed_mix() < state.sound.remixes() || !state.sound.ready()) {
        if (Clock::now() > give_up) return false;
        std::this_thread::yield();
    }
    return true;
}

void BM_SoundPageVolumeDrag(benchmark::State& bench) {
    const auto data = kavro_os::folders::fresh_temp_dir("kavro-sound-page-bench");
    auto state = tone_project(data / "b1");
    if (state == nullptr) {
        bench.SkipWithError("the tone project could not be made");
        return;
    }
    state->sound.remix(state->doc, state->editing.muted);
    if (!mixed(*state)) {
        bench.SkipWithError("the first premix never came");
        return;
    }
    const editor::details::Target cut = editor::details::Cut{CUTS / 2};
    double volume = 0;
    for (auto _ : bench) {
        volume = volume <= -20 ? 0 : volume - 0.5;
        // A drag steps about once a frame: the next step comes 16 ms after the last one was heard.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        const auto start = Clock::now();
        if (!editor::sound_panels::set_clip_volume(*state, cut, volume)) {
            bench.SkipWithError("the volume was not set");
            break;
        }
        if (!mixed(*state)) {
            bench.SkipWithError("the premix never came");
            break;
        }
        bench.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.reset();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
// The premixer alone on the same edit, on this thread: how long the remix takes and how much of the soundtrack it
// mixed again (`remixed`: samples per channel; `whole`: mixed from scratch).
void BM_PremixOneCutVolume(benchmark::State& bench) {
    const auto data = kavro_os::folders::fresh_temp_dir("kavro-sound-page-bench");
    auto state = tone_project(data / "b1");
    if (state == nullptr) {
        bench.SkipWithError("the tone project could not be made");
        return;
    }
    kavro_export::sound::Premixer premixer;
    (void)premixer.mix(state->doc, 48000, state->editing.muted);
    const editor::details::Target cut = editor::details::Cut{CUTS / 2};
    double volume = 0, remixed = 0, whole = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        volume = volume <= -20 ? 0 : volume - 0.5;
        (void)editor::sound_panels::set_clip_volume(*state, cut, volume);
        bench.ResumeTiming();
        const auto mixed = premixer.mix(state->doc, 48000, state->editing.muted);
        remixed += static_cast<double>(mixed.remixed);
        whole += mixed.whole ? 1 : 0;
    }
    bench.counters["remixed"] = benchmark::Counter(remixed, benchmark::Counter::kAvgIterations);
    bench.counters["whole"] = benchmark::Counter(whole, benchmark::Counter::kAvgIterations);
    state.reset();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_PremixOneCutVolume)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK(BM_SoundPageVolumeDrag)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
}  // namespace sound_page_bench
