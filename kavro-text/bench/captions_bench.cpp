// Speed of caption tracks: where a track of 45,000 words ends (asked by every edit of the captions), laying out a
// caption track of 3,000 heard words (about twenty minutes of speech), which a host does once per export or cover
// and a preview does whenever the captions change, and painting one 1080p page, which happens once per shown page.
//
// Goals: the layout well under one 60 Hz frame (16 ms) so that a host may make it on the interface thread; the
// page paint well under a frame's drawing time; the end well under a frame.
#include "kavro_text/captions.h"
#include "kavro_text/captions/burn.h"
#include "support.h"

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace kavro_text::captions;

kavro_core::model::Project long_track() {
    kavro_core::model::Project p;
    p.duration = 1200;
    boost::json::array words;
    const char* text[] = {"Well,", "this", "is", "a", "caption", "track", "with", "plenty", "of", "words."};
    for (int i = 0; i < 3000; ++i) {
        const double s = i * 0.4;
        words.push_back(boost::json::object{{"t", text[i % 10]}, {"s", s}, {"e", s + 0.3}});
    }
    boost::json::object settings{{"on", true}, {"template", "plain"}};
    settings["heard"] = boost::json::object{{"words", words}};
    p.options.extra["captions"] = settings;
    return p;
}

void BM_CaptionLayout3000Words(benchmark::State& st) {
    const auto project = long_track();
    for (auto _ : st) benchmark::DoNotOptimize(burn::shown_layouts(project));
}
BENCHMARK(BM_CaptionLayout3000Words)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where a caption track of 45,000 heard words with edits made on them ends (10,000 imported captions): what the
// edit transaction asks of the captions whenever they change.
void BM_CaptionsEnd45000Words(benchmark::State& st) {
    boost::json::array heard;
    boost::json::array edits;
    std::vector<TimedWord> words;
    for (int i = 0; i < 45000; ++i) {
        const double s = i * 0.6;
        const std::string text = "word" + std::to_string(i % 97);
        heard.push_back(boost::json::object{{"t", text}, {"s", s}, {"e", s + 0.5}});
        edits.push_back(boost::json::object{{"t", text}, {"s", s}, {"e", s + 0.5}, {"x", 1}, {"p", 1}});
        words.push_back(TimedWord{text, s, s + 0.5, false});
    }
    boost::json::object settings{{"on", true}, {"template", "plain"}};
    settings["heard"] = boost::json::object{{"lang", ""}, {"words", heard}};
    settings["edits"] = boost::json::object{{"for", words_signature(words)}, {"words", edits}};
    const boost::json::value value = settings;
    for (auto _ : st) benchmark::DoNotOptimize(captions_end_of(&value));
}
BENCHMARK(BM_CaptionsEnd45000Words)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptionPage1080p(benchmark::State& st) {
    const auto book = kavro_text::test::test_book();
    for (auto _ : st) benchmark::DoNotOptimize(burn::paint_page(book, "Well, this is a caption track", 1920, 1080));
}
BENCHMARK(BM_CaptionPage1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
