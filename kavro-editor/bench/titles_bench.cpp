// Titles in the whole editor, headless, with the machine's fonts: the Text tab's first screen of 40 look tiles
// drawn off the UI thread (goal: the longest UI frame while they appear under 16.7 ms), and typing into a title's
// words (goal: under 4 ms from a keystroke to the new picture of the title). The keystroke is measured twice: the
// title's own work (the edit, its measuring and the picture of the title at the frame's size), and the whole way to
// the preview showing the new frame over a 1080p clip, which adds the player's composite of the frame.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "kavro_core/edits/live_text.h"
#include "kavro_editor/editor/text/shelves.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_text/build.h"
#include "kavro_text/live.h"
#include "kavro_text/model.h"
#include "preview_editor.h"

using namespace kavro_editor;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

// The machine's fonts and a library of 40 text looks, loaded once.
void load_fonts_and_looks(const std::filesystem::path& data) {
    static const bool loaded = [&] {
        (void)kavro_text::live::load_world(data / "fonts");
        const auto world = kavro_text::live::world();
        kavro_core::library::Library library;
        static constexpr std::array<std::string_view, 8> COLOURS = {"#ff4d4d", "#ffd23f", "#22c55e", "#22d3ee",
                                                                    "#3d7bff", "#d63adf", "#ffffff", "#e9552b"};
        for (int i = 0; i < 40; ++i) {
            const std::string item = fmt::format(
                R"({{"kind":"text","name":"Look {}","group":"glow","appId":"look-{}","data":{{"kind":"style",)"
                R"("sample":"Look {}","look":{{"fill":{{"kind":"solid","color":"{}"}},)"
                R"("strokes":[{{"color":"#000000","width":{}}}],"shadows":[{{"color":"#000000","blur":12,"y":6}}]}}}}}})",
                i, i, i, COLOURS[i % COLOURS.size()], 2 + i % 6);
            if (auto kept = kavro_core::library::kept_item_of(*kavro_core::json::parse(item))) {
                library.items.push_back(std::make_shared<const kavro_core::library::KeptItem>(std::move(*kept)));
            }
        }
        kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
            kavro_text::live::TextWorld::of(world->fonts, library)));
        return true;
    }();
    (void)loaded;
}

void BM_TextTabFirstScreen(benchmark::State& bench) {
    bench_editor::PreviewEditor ed(2);
    if (ed.state == nullptr) {
        bench.SkipWithError("the project did not open");
        return;
    }
    load_fonts_and_looks(ed.data);
    double longest = 0;
    std::size_t tiles = 0;
    for (auto _ : bench) {
        ed.state->text_ui.tiles = std::make_shared<editor::text::tiles::TileShelf>();
        ed.state->left_tab = 2;
        // A tall, wide left panel: its first screen holds 40 tiles.
        ed.state->left_width = 620;
        ed.state->timeline_height = 120;
        ed.state->text_ui.view = static_cast<std::size_t>(editor::text::shelves::Shelf::Styles);
        ed.frame();
        ed.frame();
        if (ed.state->text_ui.view != static_cast<std::size_t>(editor::text::shelves::Shelf::Styles)) {
            bench.SkipWithError("the Styles shelf did not stay open");
            return;
        }
        longest = 0;
        const auto give_up = Clock::now() + std::chrono::seconds(60);
        while (ed.state->text_ui.tiles->pending() > 0 && Clock::now() < give_up) {
            const auto t0 = Clock::now();
            ed.frame();
            longest = std::max(longest, Ms(Clock::now() - t0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the rest of a 60 Hz frame
        }
        tiles = ed.state->text_ui.tiles->made();
    }
    bench.counters["longest_frame_ms"] = longest;
    bench.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_TextTabFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(3);

// One keystroke: the words grow by a letter (and shrink back every tenth), measured to the title's new picture.
struct Typing {
    bench_editor::PreviewEditor ed{4};
    std::string id;
    std::string words = "Big summer sale";
    int n = 0;

    Typing() {
        if (ed.state == nullptr) return;
        load_fonts_and_looks(ed.data);
        ed.state->seek(1);
        id = editor::titles::add_text(*ed.state, std::nullopt, ed.state->text_ui.layer_counter).value_or("");
    }
    kavro_text::edits::TextPatch next() {
        words = ++n % 10 == 0 ? std::string("Big summer sale") : words + static_cast<char>('a' + n % 26);
        kavro_text::edits::TextPatch p;
        p.text = words;
        return p;
    }
    void key() { (void)editor::titles::change_text(*ed.state, id, next(), "title-words"); }
    // A keystroke in the words box: the typed words are shown in the player, not yet written.
    void typed() { editor::titles::preview_title(*ed.state, id, next()); }
};

// The edit alone: the patch, measuring the new words and the undo step.
void BM_KeystrokeEdit(benchmark::State& bench) {
    Typing t;
    if (t.id.empty()) {
        bench.SkipWithError("no title was added");
        return;
    }
    for (auto _ : bench) t.key();
}
BENCHMARK(BM_KeystrokeEdit)->Unit(benchmark::kMillisecond);

void BM_KeystrokeToTitlePicture(benchmark::State& bench) {
    Typing t;
    if (t.id.empty()) {
        bench.SkipWithError("no title was added");
        return;
    }
    const auto world = kavro_text::live::world();
    for (auto _ : bench) {
        t.key();
        const auto& layer = *std::find_if(t.ed.state->doc.overlays.begin(), t.ed.state->doc.overlays.end(),
                                          [&](const auto& o) { return o.id == t.id; });
        const auto item = kavro_text::model::glyphworks_graphic_of(*kavro_core::edits::live_text::title_recipe(layer));
        const double w = *kavro_core::json::num_of(layer.visual.extra, "width");
        const double h = *kavro_core::json::num_of(layer.visual.extra, "height");
        kavro_text::live::Placement at;
        const double s = std::min(1920 / w, 1080 / h) * 0.5;
        at.place = {s, 0, 0, s, 960, 540};
        at.frame_width = 1920;
        at.frame_height = 1080;
        at.rest_width = w;
        at.rest_height = h;
        at.t = 1;
        at.duration = 5;
        at.box_width = w;
        benchmark::DoNotOptimize(kavro_text::live::raster_text(world->fonts, world->find_motion(), *item, at));
    }
}
BENCHMARK(BM_KeystrokeToTitlePicture)->Unit(benchmark::kMillisecond);

// Times `step` of the words box up to the player's picture showing its words, settled.
void step_to_preview(benchmark::State& bench, void (Typing::*step)()) {
    Typing t;
    if (t.id.empty() || !t.ed.settle()) {
        bench.SkipWithError("no title was added");
        return;
    }
    for (auto _ : bench) {
        const auto shown = t.ed.state->player.shown_count();
        const auto t0 = Clock::now();
        (t.*step)();
        t.ed.frame();
        while (t.ed.state->player.shown_count() == shown || !t.ed.state->player.settled()) {
            if (Clock::now() - t0 > std::chrono::seconds(5)) {
                bench.SkipWithError("the player never showed the typed words");
                return;
            }
            std::this_thread::yield();
            t.ed.frame();
        }
        bench.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
}

// A keystroke written as an edit to the player's picture showing it.
void BM_KeystrokeToPreview(benchmark::State& bench) { step_to_preview(bench, &Typing::key); }
BENCHMARK(BM_KeystrokeToPreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

// A keystroke in the words box to the player's picture showing the typed words (the words are written only when
// the box lets go); goal < 4 ms.
void BM_TypedWordsToPreview(benchmark::State& bench) { step_to_preview(bench, &Typing::typed); }
BENCHMARK(BM_TypedWordsToPreview)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

}  // namespace
