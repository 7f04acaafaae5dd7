// Outside tool calls over the MCP socket, from a client thread one after another, while the UI thread runs the
// application's frame loop as the window does (it sleeps until woken), each timed from the request's write to its
// answer's read. On the large fixture project (5,000 cuts, 2,000 layers, 500 music clips): 1,000 "get_state" calls
// (goal: median under 5 ms a call). On a project of 500 cuts whose captions are on over 10,000 words (or one), heard,
// imported from a file or the script's own: a speed change of a cut in the middle and its "undo", 40 times (goal:
// the undo's answer within a 60 Hz frame, 16.7 ms, median, as with one word; the script's 10,000 words, one run of
// words with no sentence end, took 224-238 ms before their lines were cut in one pass, and 7.7-10.7 ms after).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../../kavro-core/tests/fixtures.h"
#include "home_setup.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_os/temp_folder.h"
#include "kavro_os/unix_socket.h"

namespace {

using Ms = std::chrono::duration<double, std::milli>;
namespace us = kavro_os::unix_socket;

// The application with the project of `text` open and its MCP server listening to "Bench"; none (and the benchmark
// skipped) when either did not happen.
std::optional<std::filesystem::path> open_and_listen(benchmark::State& state, bench_editor::HomeWithProject& home) {
    if (!home.open_now()) {
        state.SkipWithError("the project did not open");
        return std::nullopt;
    }
    kavro_editor::app::mcp_tools::put_settings(home.app->prefs(), {true, false, {"Bench"}, {}});
    home.window.frame(home.drive);
    auto socket = home.app->mcp().hub().listening();
    if (!socket) {
        state.SkipWithError("the MCP server did not listen");
        return std::nullopt;
    }
    return *socket;
}

void BM_McpGetStateOnLargeProject(benchmark::State& state) {
    const kavro_os::folders::TempFolder run("kavro-mcp-bench-run");
    ::setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
    bench_editor::HomeWithProject home(kavro_core::fixtures::large_project_text());
    const auto socket = open_and_listen(state, home);
    if (!socket) {
        return;
    }
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::vector<double> ms;
        std::string failure;
        std::thread client([&] {
            auto stream = us::connect(*socket);
            if (!stream) {
                failure = stream.error().message;
                done = true;
                return;
            }
            us::LineReader lines(stream->fd(), 64u << 20);
            std::string line;
            (void)stream->write_line(
                R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"clientInfo":{"name":"Bench"}}})");
            (void)lines.next(line);
            for (int i = 1; i <= 1000 && failure.empty(); ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                (void)stream->write_line(fmt::format(
                    R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"get_state"}}}})", i));
                if (lines.next(line) != us::LineReader::Status::Line ||
                    line.find("\"isError\":false") == std::string::npos) {
                    failure = line;
                }
                ms.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
            }
            done = true;
            home.window.waker()();
        });
        while (!done) {
            (void)home.window.wait_for_frame(std::chrono::milliseconds(3000));
            home.window.frame(home.drive);
        }
        client.join();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
        state.counters["max_ms"] = ms.back();
    }
}
BENCHMARK(BM_McpGetStateOnLargeProject)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A speed change of cut 250 and its undo over MCP, 40 rounds, on 500 cuts with captions of `state.range(0)` words,
// heard (`state.range(1)` 0), imported from a file (1) or the script's own (2): the undo's answer's median, spread and
// each call's counters.
void BM_McpUndoOnCaptionedProject(benchmark::State& state) {
    const kavro_os::folders::TempFolder run("kavro-mcp-bench-run");
    ::setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
    // An own video's captions are words heard of their own: here sentences of five words of 0.05 s each, a sentence
    // every half second from the start.
    std::string text = kavro_core::fixtures::large_project_text({500, 200, 50, 0});
    std::string captions = R"("captions":{"on":true,"template":"plain","heard":{"lang":"en","words":[)";
    for (std::int64_t w = 0; w < state.range(0); ++w) {
        const double start = static_cast<double>(w / 5) * 0.5 + static_cast<double>(w % 5) * 0.05;
        fmt::format_to(std::back_inserter(captions), R"({}{{"t":"w{}{}","s":{},"e":{}}})", w == 0 ? "" : ",", w % 7,
                       w % 5 == 4 ? "." : "", start, start + 0.04);
    }
    captions += "]}},";
    const std::string options = R"("options":{)";
    text.insert(text.find(options) + options.size(), captions);
    // With imported captions the project holds none of its own; with the script's words as its captions, the words
    // are the project's own (in ten-word phrases), shown as the main captions.
    if (state.range(1) == 2) {
        text = kavro_core::fixtures::large_project_text({500, 200, 50, static_cast<int>(state.range(0))});
        text.insert(text.find(options) + options.size(), R"("captions":{"on":true,"template":"plain"},)");
    }
    bench_editor::HomeWithProject home(state.range(1) == 1 ? kavro_core::fixtures::large_project_text({500, 200, 50, 0})
                                                           : text);
    const auto socket = open_and_listen(state, home);
    if (!socket) {
        return;
    }
    if (state.range(1) == 1) {
        // The same words as captions of four imported from a file.
        std::vector<kavro_editor::editor::captions::Cue> cues;
        for (std::int64_t k = 0; k * 4 < state.range(0); ++k) {
            const double start = static_cast<double>(k) * 0.4;
            cues.push_back({start, start + 0.3, fmt::format("w{} w{} w{} w{}.", k % 7, k % 5, k % 3, k % 11)});
        }
        if (!kavro_editor::editor::captions::import_cues(*home.app->editor(), 0, cues)) {
            state.SkipWithError("the captions were not taken");
            return;
        }
        home.window.frame(home.drive);
    }
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::vector<double> edit_ms;
        std::vector<double> undo_ms;
        std::string failure;
        std::thread client([&] {
            auto stream = us::connect(*socket);
            if (!stream) {
                failure = stream.error().message;
                done = true;
                return;
            }
            us::LineReader lines(stream->fd(), 64u << 20);
            std::string line;
            (void)stream->write_line(
                R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"clientInfo":{"name":"Bench"}}})");
            (void)lines.next(line);
            const auto call = [&](int id, std::string_view tool, std::string_view args, std::vector<double>& ms) {
                const auto t0 = std::chrono::steady_clock::now();
                (void)stream->write_line(fmt::format(
                    R"({{"jsonrpc":"2.0","id":{},"method":"tools/call","params":{{"name":"{}","arguments":{}}}}})", id,
                    tool, args));
                if (lines.next(line) != us::LineReader::Status::Line ||
                    line.find("\"isError\":false") == std::string::npos) {
                    failure = line;
                }
                ms.push_back(Ms(std::chrono::steady_clock::now() - t0).count());
            };
            for (int i = 0; i < 40 && failure.empty(); ++i) {
                call(2 * i + 1, "set_clip", R"({"cut":250,"speed":2})", edit_ms);
                if (failure.empty()) call(2 * i + 2, "undo", "{}", undo_ms);
            }
            done = true;
            home.window.waker()();
        });
        while (!done) {
            (void)home.window.wait_for_frame(std::chrono::milliseconds(3000));
            home.window.frame(home.drive);
        }
        client.join();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        std::sort(edit_ms.begin(), edit_ms.end());
        std::sort(undo_ms.begin(), undo_ms.end());
        state.counters["edit_median_ms"] = edit_ms[edit_ms.size() / 2];
        state.counters["undo_median_ms"] = undo_ms[undo_ms.size() / 2];
        state.counters["undo_p10_ms"] = undo_ms[undo_ms.size() / 10];
        state.counters["undo_p90_ms"] = undo_ms[undo_ms.size() * 9 / 10];
    }
}
BENCHMARK(BM_McpUndoOnCaptionedProject)
    ->Args({1, 0})
    ->Args({10000, 0})
    ->Args({1, 1})
    ->Args({10000, 1})
    ->Args({1, 2})
    ->Args({10000, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
