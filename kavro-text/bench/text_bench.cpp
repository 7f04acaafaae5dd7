// Speed of shaping and drawing a title, filling many small paths, and blurring a full-HD layer.
//
// Goals: a 40-character title in a 96 px face drawn into a 1920×1080 canvas in under 1 ms once its outlines
// are cached; a 20 px blur of a 1080p layer in under 15 ms at 8 cores; 10,000 small paths: reported.
#include "kavro_text/canvas.h"
#include "kavro_text/canvas/filter.h"
#include "support.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace kavro_text;

void BM_TitleDraw(benchmark::State& st) {
    auto book = test::test_book();
    auto canvas = canvas::Canvas::create(1920, 1080, book);
    canvas->set_font("bold 96px 'DejaVu Sans'");
    canvas->set_fill_color("#ffcc00");
    const char* title = "The quick brown fox jumps over lazy dogs";  // 40 characters
    canvas->fill_text(title, 100, 500);                              // first draw shapes and reads the outlines
    for (auto _ : st) {
        canvas->fill_text(title, 100, 500);
    }
}
BENCHMARK(BM_TitleDraw)->Unit(benchmark::kMicrosecond);

// The same title without darkening: glyphs filled straight into the canvas, no coverage tiles.
void BM_TitleDrawNoDarken(benchmark::State& st) {
    auto book = test::test_book();
    auto canvas = canvas::Canvas::create(1920, 1080, book);
    canvas->set_font("bold 96px 'DejaVu Sans'");
    canvas->state.no_darken = true;
    const char* title = "The quick brown fox jumps over lazy dogs";
    canvas->fill_text(title, 100, 500);
    for (auto _ : st) {
        canvas->fill_text(title, 100, 500);
    }
}
BENCHMARK(BM_TitleDrawNoDarken)->Unit(benchmark::kMicrosecond);

void BM_SmallPaths(benchmark::State& st) {
    auto canvas = canvas::Canvas::create(1920, 1080, nullptr);
    for (auto _ : st) {
        for (int i = 0; i < 10000; ++i) {
            double x = (i * 37) % 1900, y = (i * 53) % 1060;
            canvas->begin_path();
            canvas->move_to(x, y);
            canvas->line_to(x + 12, y + 3);
            canvas->line_to(x + 6, y + 14);
            canvas->close_path();
            canvas->set_fill_color(i % 2 ? "#336699" : "rgba(200, 40, 40, 0.6)");
            canvas->fill();
        }
    }
    st.SetItemsProcessed(st.iterations() * 10000);
}
BENCHMARK(BM_SmallPaths)->Unit(benchmark::kMillisecond);

void BM_Blur1080p(benchmark::State& st) {
    auto canvas = canvas::Canvas::create(1920, 1080, nullptr);
    canvas->set_fill_color("#2080ff");
    canvas->fill_rect(0, 0, 1920, 1080);
    canvas::Pixmap base = canvas->pixmap();
    canvas::Pixmap p = base;
    for (auto _ : st) {
        st.PauseTiming();
        std::copy(base.data.begin(), base.data.end(), p.data.begin());
        st.ResumeTiming();
        canvas::filter::blur({p.data.data(), p.width, p.height}, 20);
        benchmark::DoNotOptimize(p.data.data());
    }
}
BENCHMARK(BM_Blur1080p)->Unit(benchmark::kMillisecond);

}  // namespace
