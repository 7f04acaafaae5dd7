// Opening a content library folder of 5,000 kept items (the size a well-used library reaches), spread over the
// kinds as the maker's library is: one small item file each, a payload beside every fourth. Then what an accepted
// edit costs the library's use count: the library items of a large project counted (every edit counts the project
// after it) and the items it needs listed (each time the open project changed).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_core/library_uses/project.h"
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

// 5,000 cuts with transitions, filters and animations, 500 sticker and title layers, 200 effect clips and a shown
// caption track.
const kavro_core::json::Object& large_project() {
    static const kavro_core::json::Object project = [] {
        kavro_core::json::Array items;
        for (int i = 0; i < 5000; ++i) {
            items.push_back(kavro_core::json::Object{
                {"transitionIn", kavro_core::json::Object{{"type", fmt::format("t{}", i % 20)}}},
                {"filter", kavro_core::json::Object{{"id", fmt::format("kavro:look{}", i % 30)}}},
                {"animation", kavro_core::json::Object{{"in", kavro_core::json::Object{{"type", "pop"}}}}}});
        }
        kavro_core::json::Array overlays;
        for (int i = 0; i < 500; ++i) {
            const bool title = i % 2 == 0;
            kavro_core::json::Object graphic =
                title ? kavro_core::json::Object{{"kind", "glyphworks"},
                                                 {"lookId", fmt::format("look{}", i % 40)},
                                                 {"typography", kavro_core::json::Object{{"fontFamily", "Poppins"}}}}
                      : kavro_core::json::Object{{"kind", "shape"}, {"shape", fmt::format("s{}", i % 12)}};
            overlays.push_back(
                kavro_core::json::Object{{"visual", kavro_core::json::Object{{"graphic", std::move(graphic)}}}});
        }
        kavro_core::json::Array effects;
        for (int i = 0; i < 200; ++i)
            effects.push_back(kavro_core::json::Object{{"effect", fmt::format("qm:fx{}", i % 25)}});
        return kavro_core::json::Object{
            {"items", std::move(items)},
            {"effects", std::move(effects)},
            {"overlays", std::move(overlays)},
            {"captions", kavro_core::json::Object{{"on", true}, {"template", "bold"}, {"fontFamily", "Inter"}}},
        };
    }();
    return project;
}

void BM_UseCountsOfALargeProject(benchmark::State& state) {
    const auto& project = large_project();
    const kavro_core::library_uses::FontIdOf font_id = [](std::string_view family) {
        return std::optional<std::string>(fmt::format("font:{}", family));
    };
    for (auto _ : state) {
        auto counts = kavro_core::library_uses::use_counts(project, font_id, {});
        benchmark::DoNotOptimize(counts.data());
    }
}
BENCHMARK(BM_UseCountsOfALargeProject)->Unit(benchmark::kMillisecond);

void BM_UsedKeysOfALargeProject(benchmark::State& state) {
    const auto& project = large_project();
    for (auto _ : state) {
        auto keys = kavro_core::library_uses::used_keys(project);
        auto families = kavro_core::library_uses::used_font_families(project);
        benchmark::DoNotOptimize(keys.data());
        benchmark::DoNotOptimize(families.data());
    }
}
BENCHMARK(BM_UsedKeysOfALargeProject)->Unit(benchmark::kMillisecond);

}  // namespace
