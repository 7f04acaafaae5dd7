// A tool call's round trip through the bridge on an idle UI thread: the turn thread's call, the UI thread taking it
// at its next frame, running it and answering. Goal: well under two frames (33 ms at 60 frames a second).
#include <benchmark/benchmark.h>

#include <atomic>
#include <boost/json/parse.hpp>
#include <thread>

#include "kavro_ai/tools/bridge.h"

namespace {

using namespace kavro_ai::tools;

struct Answer : ToolHost {
    ToolOutcome call(std::string_view, const boost::json::value& args) override {
        return ToolOutcome::done(args, "done");
    }
};

void BM_BridgeRoundTrip(benchmark::State& state) {
    auto [bridge, queue] = ToolBridge::make();
    std::atomic<bool> done{false};
    // The UI thread: one frame every millisecond, each taking every waiting call.
    std::jthread ui([&, q = std::move(queue)]() mutable {
        Answer host;
        while (!done.load()) {
            q.serve(host);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto args = boost::json::parse(R"({"scope":"cut","type":"dissolve","duration":0.5,"cut":3})");
    for (auto _ : state) {
        benchmark::DoNotOptimize(bridge.call_checked("set_transitions", args, std::chrono::seconds(30)));
    }
    done.store(true);
}
BENCHMARK(BM_BridgeRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckArgsOfTheLargestTool(benchmark::State& state) {
    const auto args = boost::json::parse(
        R"({"on":true,"template":"bold-pop","size":1.2,"position":80,"text_color":"#FFFFFF","font":"inter","case":"upper","rotation":3,"stroke":true,"stroke_color":"#000000","stroke_width":12,"curve":-10})");
    for (auto _ : state) benchmark::DoNotOptimize(check_args("set_captions", args));
}
BENCHMARK(BM_CheckArgsOfTheLargestTool);

}  // namespace
