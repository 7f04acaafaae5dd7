// Speed of the caption pipeline on a track of 10,000 words (about 70 minutes of speech) on a 1080p picture:
// - a first layout, with a new measurer that measures every word (goal: under 100 ms);
// - the layout made again after one word changed, with the widths kept by the process's measurer (goal: under
//   2 ms), which is what the player does after each caption edit;
// - the picture of one page of a karaoke template with a sliding entrance at 1080p while its words are spoken, as
//   the frame compositor asks for it, with and without a soft shadow under each word (goal: under 4 ms, a
//   quarter of a 60 Hz frame);
// - the picture of one page of a track animated letter by letter (a staggered pop entrance and a wave loop, the
//   spoken word slammed in) at 1080p through the page's time (the same goal).
#include "kavro_text/captions/draw.h"
#include "kavro_text/captions/motion.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/captions/track.h"
#include "support/dejavu_book.h"

#include <benchmark/benchmark.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace kavro_text;
using namespace kavro_text::captions;

std::vector<TimedWord> ten_thousand_words() {
    const char* text[] = {"Well,",  "this", "is",     "a",    "caption", "track",     "with",
                          "plenty", "of",   "words.", "Some", "longer",  "sentences", "follow",
                          "here,",  "and",  "then",   "a",    "pause."};
    std::vector<TimedWord> words;
    for (int i = 0; i < 10000; ++i) {
        const double s = i * 0.42 + (i % 19 == 18 ? 0.8 : 0);
        words.push_back({std::string(text[i % 19]) + (i % 7 == 0 ? std::to_string(i % 100) : ""), s, s + 0.3, false});
    }
    return words;
}

types::CaptionTemplate dejavu_plain_look() {
    auto t = *templates::plain_template();
    t.text.font_family = "DejaVu Sans";
    return t;
}

// With `letters`, every word is also measured letter by letter, as for a track whose animations move letters.
void BM_LayoutTenThousandWords(benchmark::State& st) {
    const auto book = test::dejavu_book();
    auto input = track::track_input(ten_thousand_words(), std::nullopt, dejavu_plain_look(), std::nullopt);
    input.extras.letters = st.range(0) != 0;
    for (auto _ : st) {
        auto m = layout::CanvasMeasure::over(book);
        benchmark::DoNotOptimize(layout::layout_captions(input.words, input.look, *m, input.extras, 1920, 1080));
    }
}
BENCHMARK(BM_LayoutTenThousandWords)->ArgName("letters")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RelayoutAfterOneWord(benchmark::State& st) {
    const auto book = test::dejavu_book();
    auto m = layout::CanvasMeasure::over(book);
    auto words = ten_thousand_words();
    const auto input = track::track_input(words, std::nullopt, dejavu_plain_look(), std::nullopt);
    const auto before = layout::layout_captions(input.words, input.look, *m, input.extras, 1920, 1080);
    int n = 0;
    for (auto _ : st) {
        st.PauseTiming();
        words[5000].text = "edit" + std::to_string(n++ % 50);
        const auto edited = track::track_input(words, std::nullopt, dejavu_plain_look(), std::nullopt);
        st.ResumeTiming();
        // As the layout cache does: the layout before the edit keeps the pages the edit leaves alone.
        benchmark::DoNotOptimize(
            layout::relayout_captions(before, input.words, edited.words, edited.look, *m, edited.extras, 1920, 1080));
    }
}
BENCHMARK(BM_RelayoutAfterOneWord)->Unit(benchmark::kMillisecond);

void BM_DrawAnimatedPage1080p(benchmark::State& st) {
    const auto book = test::dejavu_book();
    auto look = dejavu_plain_look();
    look.highlight.mode = "karaoke";
    look.upcoming = types::Upcoming{"#FFFFFF"};
    look.text.fill = "#FFE600";
    if (st.range(0) != 0) look.text.shadow = types::TextShadow{"#000000", 0.6, 0.04, 0.06, 0.2};
    look.animation.in = types::PageAnim{"slide", 400, "", 0.8, 0.5};
    auto m = layout::CanvasMeasure::over(book);
    const auto input = track::track_input(ten_thousand_words(), std::nullopt, look, std::nullopt);
    const auto laid = layout::layout_captions(input.words, input.look, *m, input.extras, 1920, 1080);
    const auto& page = laid.pages[laid.pages.size() / 2];
    double k = 0;
    for (auto _ : st) {
        const double t = page.start + (page.end - page.start) * (k = k > 0.95 ? 0 : k + 0.05);
        benchmark::DoNotOptimize(track::paint_at(laid, book, t, 1920, 1080));
    }
}
BENCHMARK(BM_DrawAnimatedPage1080p)->ArgName("soft_shadow")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawMovingLettersPage1080p(benchmark::State& st) {
    const auto book = test::dejavu_book();
    const auto look = dejavu_plain_look();
    anims::AnimDefs defs;
    for (auto [id, impl, params] :
         {std::tuple{"in-pop", "pop", anims::Params{{"unit", 2}}}, std::tuple{"loop-wave", "wave", anims::Params{}},
          std::tuple{"word-slam", "kineticSlam", anims::Params{}}}) {
        anims::AnimDef d;
        d.id = id;
        d.impl = impl;
        d.type = std::string(id).substr(0, std::string(id).find('-'));
        d.duration = 0.5;
        d.params = params;
        defs[id] = d;
    }
    settings::AnimChoice choice;
    choice.in = "in-pop";
    choice.loop = "loop-wave";
    choice.word = "word-slam";
    auto m = layout::CanvasMeasure::over(book);
    auto input = track::track_input(ten_thousand_words(), std::nullopt, look, std::nullopt);
    const auto motion = motion::caption_motion(look, choice, defs);
    // As the track's layout is made: the letters measured with the words.
    input.extras.letters = motion->letters;
    auto laid = layout::layout_captions(input.words, input.look, *m, input.extras, 1920, 1080);
    laid.motion = std::make_shared<const motion::CaptionMotion>(*motion);
    const auto& page = laid.pages[laid.pages.size() / 2];
    double k = 0;
    for (auto _ : st) {
        const double t = page.start + (page.end - page.start) * (k = k > 0.95 ? 0 : k + 0.05);
        benchmark::DoNotOptimize(track::paint_at(laid, book, t, 1920, 1080));
    }
}
BENCHMARK(BM_DrawMovingLettersPage1080p)->Unit(benchmark::kMillisecond);

}  // namespace
