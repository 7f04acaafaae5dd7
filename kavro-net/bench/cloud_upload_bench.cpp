// The cloud backup's upload of a 200 MB and a 420 MiB project to the stand-in maker's server (a program of its own,
// so that its memory is not counted here), beside `curl -T` of the same body to the same server in the same run.
// The "HeldWhole" run sends the same body the way the upload did before it was written while sent: its whole text
// made first, for comparing the peak memory.
//
// Goal: the upload streams with flat memory (the resident size grows by less than 32 MB) at no less than 80 % of
// the speed of `curl -T`.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "kavro_core/json.h"
#include "kavro_net/account.h"
#include "kavro_net/cloud.h"
#include "kavro_net/store.h"
#include "kavro_os/process.h"
#include "kavro_os/temp_folder.h"

namespace cloud_bench {

using Clock = std::chrono::steady_clock;
namespace json = kavro_core::json;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
double status_mib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string name;
    double kb = 0;
    while (in >> name) {
        if (name == std::string(key) + ":") {
            in >> kb;
            return kb / 1024;
        }
        in.ignore(1 << 10, '\n');
    }
    return 0;
}

// The first line the child writes, within a minute.
std::string first_line(int fd) {
    std::string line;
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1) continue;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

// Uploads a project of about `mib` MiB of text, streamed (`CloudApi::put_project`) or with its text held whole.
void upload_run(benchmark::State& state, std::size_t mib, bool held_whole) {
    const kavro_os::folders::TempFolder dir("kavro-cloud-bench");
    kavro_os::process::Command command{KAVRO_MAKER_SERVER_EXE, {"ada@example.com", "pw", "Ada"}, {}, {}};
    auto server = kavro_os::process::Child::start(command);
    if (!server) {
        state.SkipWithError(server.error().message.c_str());
        return;
    }
    const std::string base = first_line(server->out_fd());
    const std::string limit = "cloud-limit 1099511627776\n";
    if (base.empty() || ::write(server->in_fd(), limit.data(), limit.size()) != static_cast<ssize_t>(limit.size())) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    auto account = std::make_shared<kavro_net::account::Account>(kavro_net::account::AccountOptions{
        .base = base,
        .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::seconds(300)),
        .store = std::make_shared<kavro_net::store::MemoryStore>(),
    });
    if (!account->sign_in("ada@example.com", "pw")) {
        state.SkipWithError("could not sign in");
        return;
    }
    const kavro_net::cloud::CloudApi api(account);

    // A long list of cuts with notes, some 990 bytes of text each.
    json::Array items;
    const std::size_t cuts = mib * 1'048'576 / 990;
    for (std::size_t i = 0; i < cuts; ++i) {
        items.emplace_back(json::Object{{"id", "cut-" + std::to_string(i)}, {"note", std::string(960, 'x')}});
    }
    const json::Value project(json::Object{
        {"id", "big"}, {"name", "Big"}, {"updatedAt", "2026-12-28T10:00:00Z"}, {"items", std::move(items)}});
    const json::Value media{json::Array{}};
    const auto body_file = dir / "body.json";
    std::uint64_t body_bytes = 0;
    {
        // Written piece by piece: a copy of the tree made here would stay in the heap and hide the growth measured.
        const auto body = kavro_net::cloud::upload_stream(project, media);
        body_bytes = body->size;
        std::ofstream out(body_file, std::ios::binary);
        auto reader = body->open();
        std::string piece(1 << 16, '\0');
        while (const std::size_t n = reader(piece.data(), piece.size()))
            out.write(piece.data(), static_cast<std::streamsize>(n));
    }
    const auto token = account->access_token();
    double ours = 0, curl = 0, growth = 0;
    for (auto _ : state) {
        const double before = status_mib("VmRSS");
        {
            std::ofstream("/proc/self/clear_refs") << "5";  // starts the peak count again
        }
        auto start = Clock::now();
        const auto reply =
            held_whole ? account->call("PUT", "/v1/cloud/projects/big",
                                       kavro_net::account::Body{kavro_net::cloud::upload_body(project, media)},
                                       kavro_net::account::ReplyAs::Json)
                       : api.put_project(project, media).map([](const auto&) { return kavro_net::account::Reply{}; });
        ours = seconds_since(start);
        growth = status_mib("VmHWM") - before;
        if (!reply) {
            state.SkipWithError(reply.error().message.c_str());
            break;
        }
        const std::string curl_line = "curl -sS -o /dev/null -X PUT -T '" + body_file.string() +
                                      "' -H 'content-type: application/json' -H 'authorization: Bearer " +
                                      token.value_or("") + "' '" + base + "/v1/cloud/projects/big'";
        start = Clock::now();
        const int rc = std::system(curl_line.c_str());
        curl = seconds_since(start);
        if (rc != 0) {
            state.SkipWithError("curl failed");
            break;
        }
        state.SetIterationTime(ours);
    }
    state.counters["body_MB"] = static_cast<double>(body_bytes) / 1e6;
    state.counters["rss_growth_MiB"] = growth;
    state.counters["ours_s"] = ours;
    state.counters["curl_s"] = curl;
    state.counters["speed_vs_curl"] = ours > 0 ? curl / ours : 0;
    server->close_in();
    server->wait();
}
void BM_CloudUploadOf200MBProject(benchmark::State& state) { upload_run(state, 191, false); }
void BM_CloudUploadOf420MiBProject(benchmark::State& state) { upload_run(state, 420, false); }
void BM_CloudUploadOf420MiBProjectHeldWhole(benchmark::State& state) { upload_run(state, 420, true); }
BENCHMARK(BM_CloudUploadOf200MBProject)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CloudUploadOf420MiBProject)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CloudUploadOf420MiBProjectHeldWhole)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace cloud_bench
