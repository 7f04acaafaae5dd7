// The library client's refresh of a 20,000-item index from a loopback server: the server's list fetched, read
// record by record, compared with the kept index and (when it changed) written to "index.json".
//
// Goal: a refresh of 20,000 items, changed or not, in under 500 ms on this machine's loopback.
#include "kavro_core/json.h"
#include "kavro_net/http.h"
#include "kavro_net/library_items.h"
#include "kavro_net_testing/library_server.h"
#include "kavro_os/temp_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

namespace account = kavro_net::account;
namespace lib = kavro_net::library;
using kavro_net::testing::LibraryServer;

// The library endpoints asked straight over the transport, as a signed-in account client would.
struct DirectApi final : lib::LibraryApi {
    explicit DirectApi(std::string base) : base_(std::move(base)) {}
    account::AccountResult<account::Reply> call(std::string_view method, std::string_view path, account::Body,
                                                account::ReplyAs) override {
        auto reply = http_.send({.url = base_ + std::string(path), .method = std::string(method)});
        if (!reply || reply->status != 200) return tl::make_unexpected(account::AccountError{"offline", "no"});
        auto parsed = kavro_core::json::parse(reply->body);
        return account::Reply(parsed ? *parsed : account::Value());
    }
    std::string base_;
    kavro_net::http::HttpClient http_{std::chrono::milliseconds(60'000)};
};

std::string index_of(std::size_t n, std::uint64_t version) {
    std::string out = "{\"items\":[";
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        out +=
            LibraryServer::listing(LibraryServer::id_of(i), i % 2 ? "effect" : "sticker", version, std::nullopt, i + 1);
    }
    return out + "]}";
}

void refresh_index(benchmark::State& state, bool changed) {
    kavro_net::testing::TestServer server;
    LibraryServer library(server);
    const std::string first = index_of(20'000, 1), second = index_of(20'000, 2);
    kavro_os::folders::TempFolder root("kavro-library-bench");
    auto pacer = std::make_shared<lib::Pacer>([] { return std::uint64_t{0}; }, [](std::uint64_t) {}, 1u << 30, 1);
    lib::KeptLibrary client(root.path(), std::make_shared<DirectApi>(server.url("")), pacer);
    library.set_index(first);
    (void)client.refresh();
    bool flip = false;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            library.set_index((flip = !flip) ? second : first);
            state.ResumeTiming();
        }
        auto result = client.refresh();
        if (!result || *result != changed) state.SkipWithError("the refresh did not do what was asked");
    }
    state.counters["items"] = 20'000;
}

void BM_RefreshChanged(benchmark::State& state) { refresh_index(state, true); }
void BM_RefreshUnchanged(benchmark::State& state) { refresh_index(state, false); }
BENCHMARK(BM_RefreshChanged)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
