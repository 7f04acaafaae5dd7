// Outside tool calls on the large fixture project (5,000 cuts, 2,000 layers, 500 music clips) over the MCP socket:
// 1,000 "get_state" calls from a client thread, one after another, while the UI thread runs the application's
// frame loop as the window does (it sleeps until woken). Goal: median under 5 ms a call, from the request's write
// to its answer's read.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../../kavro-core/tests/fixtures.h"
#include "home_setup.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_os/temp_folder.h"
#include "kavro_os/unix_socket.h"

namespace {

using Ms = std::chrono::duration<double, std::milli>;
namespace us = kavro_os::unix_socket;

void BM_McpGetStateOnLargeProject(benchmark::State& state) {
    const kavro_os::folders::TempFolder run("kavro-mcp-bench-run");
    ::setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
    bench_editor::HomeWithProject home(kavro_core::fixtures::large_project_text());
    if (!home.open_now()) {
        state.SkipWithError("the large project did not open");
        return;
    }
    kavro_editor::app::mcp_tools::put_settings(home.app->prefs(), {true, false, {"Bench"}, {}});
    home.window.frame(home.drive);
    const auto socket = home.app->mcp().hub().listening();
    if (!socket) {
        state.SkipWithError("the MCP server did not listen");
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

}  // namespace
