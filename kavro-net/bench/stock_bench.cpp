// A stock search answer of 80 hits read into visuals, on a worker as the library panel does it. Goal: a whole round
// trip against the loopback stand-in, parse and tile, under 20 ms.
#include <benchmark/benchmark.h>

#include "kavro_net/stock.h"
#include "kavro_net_testing/fake_http.h"
#include "kavro_net_testing/stock_sites.h"

namespace {

constexpr std::size_t HITS = 80;

void BM_ParseEightyClips(benchmark::State& state) {
    const std::string body =
        kavro_net::testing::answer_of("videos", HITS, kavro_net::testing::pexels_video_hit, "https://m.example");
    for (auto _ : state) {
        auto fake = std::make_shared<kavro_net::testing::FakeHttp>();
        fake->answer(kavro_net::http::HttpReply{200, "application/json", std::nullopt, body});
        kavro_net::stock::StockClient client(fake, kavro_net::stock::Endpoints{});
        auto found = client.pexels("k", "sea", true, "landscape", "1080p");
        if (!found || found->size() != HITS) state.SkipWithError("not every hit was read");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ParseEightyClips)->Unit(benchmark::kMillisecond);

void BM_RoundTripEightyClips(benchmark::State& state) {
    // Plain bytes: the test server's own gzip of a JSON answer would dominate the figure.
    kavro_net::testing::StockSites sites(HITS, {}, kavro_net::testing::AnswerType::Bytes);
    kavro_net::http::HttpOptions options;
    options.ca_file = sites.ca_file();
    auto transport = std::make_shared<kavro_net::http::HttpClient>(options);
    kavro_net::stock::Endpoints at{sites.base(), sites.base(), sites.base(), sites.base(), sites.base(), {}};
    kavro_net::stock::StockClient client(transport, at);
    for (auto _ : state) {
        auto found = client.pexels("k", "sea", true, "landscape", "1080p");
        if (!found || found->size() != HITS) state.SkipWithError("not every hit was read");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_RoundTripEightyClips)->Unit(benchmark::kMillisecond);

}  // namespace
