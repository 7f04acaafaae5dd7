// The transport against the curl tool on the same loopback server, in the same run.
//
// Goals: 1,000 small HTTPS requests through one client (connections reused) take at most 1.2× the time one curl
// process takes for the same 1,000 URLs (a --config list, keep-alive); a 1 GB download streams at no less than
// 80 % of `curl -o` to the same file system, with the resident memory growing by less than 16 MB. A stopped call
// returns within 100 ms.
#include "kavro_net/http.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/temp_folder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

using kavro_net::http::HttpClient;
using kavro_net::http::HttpOptions;
using kavro_net::http::HttpRequest;
using kavro_net::testing::Scheme;
using kavro_net::testing::TestServer;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs the curl tool (a benchmark's reference, never part of the program); false when it fails.
bool run_curl(const std::string& args) { return std::system(("curl -s " + args + " >/dev/null 2>&1").c_str()) == 0; }

// The field is matched at the start of a line and must include its colon, since the number is read
// right after it. atol skips the padding and stops at the unit: "VmRSS:   1234 kB" gives 1234. A
// field that is not found gives 0.
long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::char_traits<char>::length(field));
    return 0;
}

// Makes the peak resident size start again from the current one.
void reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    // The text may sit in the stream's buffer until the destructor closes it, so the reset is
    // certain only once this function has returned.
    clear << "5";
}

// Times the same thousand URLs through one client and through one curl process, one after the
// other in each iteration. Only the client's time is reported as the benchmark's time; curl's
// appears in the counters.
void BM_ThousandSmallHttpsRequests(benchmark::State& state) {
    TestServer server(Scheme::Https);
    kavro_os::folders::TempFolder folder("kavro-net-bench");
    const std::string url = server.url("/bytes/200");
    {
        // The inner block closes the file, so the whole list is on hand before curl reads it. Each
        // URL gets its own output entry because curl applies an output to one URL only.
        std::ofstream config(folder / "urls.cfg");
        for (int i = 0; i < 1000; ++i) config << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    }
    const std::string curl_args =
        "--cacert '" + server.ca_file().string() + "' --config '" + (folder / "urls.cfg").string() + "'";
    double client_s = 0, curl_s = 0;
    for (auto _ : state) {
        // A new client for each iteration starts without open connections, as the new curl process
        // does. It is built before the clock starts, while curl's time includes starting its
        // process.
        HttpClient client(HttpOptions{.timeout = 30s, .ca_file = server.ca_file()});
        auto start = Clock::now();
        for (int i = 0; i < 1000; ++i) {
            auto reply = client.send(HttpRequest{.url = url});
            // The body size is checked so that a quick error reply cannot pass for a fast request.
            if (!reply || reply->body.size() != 200) {
                state.SkipWithError("a request failed");
                return;
            }
        }
        const double ours = seconds_since(start);
        start = Clock::now();
        if (!run_curl(curl_args)) {
            state.SkipWithError("curl failed");
            return;
        }
        const double theirs = seconds_since(start);
        client_s += ours;
        curl_s += theirs;
        state.SetIterationTime(ours);
    }
    state.counters["client_s"] = client_s / static_cast<double>(state.iterations());
    state.counters["curl_s"] = curl_s / static_cast<double>(state.iterations());
    // A ratio of the totals equals the ratio of the averages, as the iteration count cancels out.
    // 1.1 s against 1.0 s gives 1.1; lower is better.
    state.counters["ratio_goal_le_1.2"] = client_s / curl_s;
}
// Manual time makes the library use what SetIterationTime was given, which keeps the curl run out
// of the result.
BENCHMARK(BM_ThousandSmallHttpsRequests)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Downloads the same gibibyte with the client and then with curl, into one folder so that both
// write to the same file system. The client's memory growth is taken from the kernel's peak count,
// which catches a short rise that a reading afterwards would miss.
void BM_OneGigabyteDownload(benchmark::State& state) {
    constexpr std::uint64_t SIZE = std::uint64_t{1} << 30;
    TestServer server;
    kavro_os::folders::TempFolder folder("kavro-net-bench");
    const std::string url = server.url("/stream/" + std::to_string(SIZE));
    HttpClient client(HttpOptions{.timeout = 600s, .download_timeout = 600s});
    double ours_s = 0, curl_s = 0, curl_flushed_s = 0;
    long growth_kb = 0;
    for (auto _ : state) {
        // The current size has to be read and the peak reset before the download; otherwise an
        // earlier peak would count as growth.
        const long before_kb = status_kb("VmRSS:");
        reset_peak();
        auto start = Clock::now();
        const auto reply = client.download(HttpRequest{.url = url}, folder / "ours.bin", SIZE);
        const double ours = seconds_since(start);
        // Keeps the largest growth of all iterations, read before curl runs.
        growth_kb = std::max(growth_kb, status_kb("VmHWM:") - before_kb);
        // The size is asked only after a successful reply, because file_size throws when the file
        // does not exist.
        if (!reply || std::filesystem::file_size(folder / "ours.bin") != SIZE) {
            state.SkipWithError("the download failed");
            return;
        }
        start = Clock::now();
        if (!run_curl("-o '" + (folder / "curl.bin").string() + "' '" + url + "'")) {
            state.SkipWithError("curl failed");
            return;
        }
        const double theirs = seconds_since(start);
        // The transport flushes what it downloaded to the disk before it keeps it; curl does not.
        start = Clock::now();
        // A read-only descriptor is enough here: fsync writes out the file's pending data,
        // whichever process wrote it.
        const int fd = ::open((folder / "curl.bin").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        const double flush = seconds_since(start);
        ours_s += ours;
        curl_s += theirs;
        curl_flushed_s += theirs + flush;
        // Removing both files makes every iteration create its files afresh and keeps disk use to
        // two of them.
        std::filesystem::remove(folder / "ours.bin");
        std::filesystem::remove(folder / "curl.bin");
        state.SetIterationTime(ours);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["client_MBps"] = static_cast<double>(SIZE) / 1e6 / (ours_s / n);
    state.counters["curl_MBps"] = static_cast<double>(SIZE) / 1e6 / (curl_s / n);
    // Speed is the inverse of time for equal sizes, so curl's time goes on top: 0.8 s for curl and
    // 1.0 s for the client give 0.8. Higher is better.
    state.counters["share_of_curl_goal_ge_0.8"] = curl_s / ours_s;
    state.counters["share_of_curl_and_fsync"] = curl_flushed_s / ours_s;
    state.counters["rss_growth_MB_goal_lt_16"] = static_cast<double>(growth_kb) / 1024.0;
}
BENCHMARK(BM_OneGigabyteDownload)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// Measures how long a running call takes to return after a stop is requested from another thread.
void BM_StopLatency(benchmark::State& state) {
    TestServer server;
    HttpClient client(HttpOptions{.timeout = 600s});
    double worst_ms = 0;
    std::size_t round = 0;
    for (auto _ : state) {
        ++round;
        // Both times are declared before the worker, which writes one of them. On an early return
        // the jthread is destroyed first, which requests a stop and joins while they still exist.
        Clock::time_point stopped_at;
        std::optional<Clock::time_point> returned_at;
        std::jthread worker([&](std::stop_token stop) {
            (void)client.send(HttpRequest{.url = server.url("/drip?ms=50")}, stop);
            // Taken inside the worker, so the time to end and join the thread is not counted.
            returned_at = Clock::now();
        });
        // The server lives through all iterations and its hits add up, so round 3 waits for the
        // third hit. Stopping before the request arrived would measure a call that had not got
        // going.
        if (!server.wait_for_hits("/drip", round)) {
            state.SkipWithError("the server was not reached");
            return;
        }
        stopped_at = Clock::now();
        worker.request_stop();
        worker.join();
        // The join above makes it safe to read what the worker wrote, and guarantees that the
        // optional is filled.
        const double ms = std::chrono::duration<double, std::milli>(*returned_at - stopped_at).count();
        // The goal holds for each call, so the slowest one is kept; an average could hide it.
        worst_ms = std::max(worst_ms, ms);
        // The library expects seconds: 12 ms is passed as 0.012.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms_goal_le_100"] = worst_ms;
}
BENCHMARK(BM_StopLatency)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
