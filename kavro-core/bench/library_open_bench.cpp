// Opening a content library folder of 5,000 kept items (the size a well-used library reaches), spread over the
// kinds as the maker's library is: one small item file each, a payload beside every fourth.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "kavro_core/library.h"
#include "kavro_os/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void BM_OpenLibraryOf5000Items(benchmark::State& state) {
    kavro_os::folders::TempFolder temp("kavro-library-bench");
    constexpr int ITEMS = 5000;
    for (int i = 0; i < ITEMS; ++i) {
        const std::string_view kind = kavro_core::library::KINDS[static_cast<std::size_t>(i) % 11];
        const fs::path dir = temp.path() / kind;
        fs::create_directories(dir);
        const std::string id = fmt::format("{:08x}-0000-4000-8000-{:012x}", i, i);
        std::ofstream(dir / fmt::format("{}@1.json", id)) << fmt::format(
            R"({{"item":{{"id":"{0}","kind":"{1}","name":"Item {2}","group":"g{3}","version":1,)"
            R"("shown":true,"appId":"app-{2}","origin":"panel","engine":"data","starter":false,)"
            R"("createdAt":"2026-01-01T00:00:00.000Z","file":null,)"
            R"("data":{{"preset":{{"id":"p{2}","layers":[{{"use":"blur","with":{{"radius":0.01}}}}]}}}}}}}})",
            id, kind, i, i % 7);
        if (i % 4 == 0) std::ofstream(dir / fmt::format("{}@1.file", id)) << "payload";
    }
    for (auto _ : state) {
        const auto library = kavro_core::library::Library::open(temp.path());
        if (library.items.size() != ITEMS) state.SkipWithError("not every item was read");
        benchmark::DoNotOptimize(library.items.data());
    }
}
BENCHMARK(BM_OpenLibraryOf5000Items)->Unit(benchmark::kMillisecond);

}  // namespace
