// The cloud backup's upload of a 200 MB project to the stand-in maker's server (a program of its own, so that its
// memory is not counted here), beside `curl -T` of the same body to the same server in the same run.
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

void BM_CloudUploadOf200MBProject(benchmark::State& state) {
    const kavro_os::folders::TempFolder dir("kavro-cloud-bench");
    kavro_os::process::Command command{KAVRO_MAKER_SERVER_EXE, {"ada@example.com", "pw", "Ada"}, {}, {}};
    auto server = kavro_os::process::Child::start(command);
    if (!server) {
        state.SkipWithError(server.error().c_str());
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

    // About 200 MB of project text: a long list of cuts with names.
    json::Array items;
    for (int i = 0; i < 200'000; ++i) {
        items.emplace_back(json::Object{{"id", "cut-" + std::to_string(i)}, {"note", std::string(960, 'x')}});
    }
    const json::Value project(json::Object{
        {"id", "big"}, {"name", "Big"}, {"updatedAt", "2026-12-28T10:00:00Z"}, {"items", std::move(items)}});
    const json::Value media{json::Array{}};
    const auto body_file = dir / "body.json";
    std::uint64_t body_bytes = 0;
    {
        const std::string body = json::to_text(kavro_net::cloud::upload_body(project, media));
        body_bytes = body.size();
        std::ofstream(body_file, std::ios::binary) << body;
    }
    const auto token = account->access_token();
    double ours = 0, curl = 0, growth = 0;
    for (auto _ : state) {
        const double before = status_mib("VmRSS");
        {
            std::ofstream("/proc/self/clear_refs") << "5";  // starts the peak count again
        }
        auto start = Clock::now();
        const auto reply = api.put_project(project, media);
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
BENCHMARK(BM_CloudUploadOf200MBProject)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace cloud_bench
