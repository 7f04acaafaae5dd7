// The project store on real folders: saving and opening the large project against validating it in memory plus
// writing or reading its bytes, and listing a root of 1,000 projects cold and cached.
//
// Goals: save and open each under 4x their peer; listing 1,000 cached projects under one 60 Hz frame (16 ms).
// Opening a project file takes at most ten times the file's size in memory at its peak, text included, however
// its text is laid out: run `BM_OpenAFileOf` one argument at a time under `/usr/bin/time -v` (its own set-up, which
// makes and writes the text, holds some twice the text).
#include "fixtures.h"
#include "kavro_core/fsx.h"
#include "kavro_core/store.h"
#include "kavro_core/validate.h"
#include "kavro_os/temp_folder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace kavro_core;
namespace fs = std::filesystem;

/// A fresh folder for one benchmark, removed at its end.
class Folder : public kavro_os::folders::TempFolder {
  public:
    Folder() : TempFolder("kavro-store-bench") {}
};

const json::Value& large_document() {
    static const json::Value doc = *json::parse(fixtures::large_project_text());
    return doc;
}

void write_plain(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

utc::Clock fixed_clock() {
    return [] { return utc::from_unix_ms(1'767'225'600'000); };
}

// Peer of the save: validate the document in memory, print it and write the bytes (no flush).
void BM_ValidateAndWriteLarge(benchmark::State& state) {
    Folder dir;
    const json::Value& doc = large_document();
    for (auto _ : state) {
        auto valid = validate::validate(doc);
        write_plain(dir.path() / "project.json", json::to_text(json::Value(valid->take_data())));
    }
}
BENCHMARK(BM_ValidateAndWriteLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole save: validation, conflict check, backup link, atomic write with its flushes.
void BM_StoreSaveLarge(benchmark::State& state) {
    Folder dir;
    const json::Value& doc = large_document();
    fs::create_directories(dir.path() / "large-1");
    write_plain(dir.path() / "large-1" / "project.json", json::to_text(doc));
    store::Store store(dir.path(), fixed_clock());
    if (!store.open("large-1")) state.SkipWithError("the large project does not open");
    for (auto _ : state) {
        auto saved = store.save("large-1", doc);
        if (!saved) state.SkipWithError(saved.error().message.c_str());
    }
}
BENCHMARK(BM_StoreSaveLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer of the open: read the bytes, parse and validate them.
void BM_ReadAndValidateLarge(benchmark::State& state) {
    Folder dir;
    write_plain(dir.path() / "project.json", json::to_text(large_document()));
    for (auto _ : state) {
        auto doc = fsx::read_json(dir.path() / "project.json");
        auto valid = validate::validate(*doc);
        benchmark::DoNotOptimize(valid);
    }
}
BENCHMARK(BM_ReadAndValidateLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreOpenLarge(benchmark::State& state) {
    Folder dir;
    fs::create_directories(dir.path() / "large-1");
    write_plain(dir.path() / "large-1" / "project.json", json::to_text(large_document()));
    store::Store store(dir.path(), fixed_clock());
    for (auto _ : state) {
        auto opened = store.open("large-1");
        if (!opened) state.SkipWithError(opened.error().message.c_str());
        benchmark::DoNotOptimize(opened);
    }
}
BENCHMARK(BM_StoreOpenLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A root of `n` empty own-footage projects, written directly.
void fill_root(const fs::path& root, int n) {
    for (int i = 0; i < n; ++i) {
        std::string id = fmt::format("project-{}", i);
        auto doc = store::empty_own_project(id, fmt::format("Project {}", i), utc::from_unix_ms(1'767'225'600'000 + i),
                                            std::nullopt);
        fs::create_directories(root / id);
        write_plain(root / id / "project.json", json::to_text(json::Value(std::move(doc))));
    }
}

void BM_ListCold(benchmark::State& state) {
    Folder dir;
    fill_root(dir.path(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        store::Store store(dir.path(), fixed_clock());
        auto rows = store.list();
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ListCold)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListCached(benchmark::State& state) {
    Folder dir;
    fill_root(dir.path(), static_cast<int>(state.range(0)));
    store::Store store(dir.path(), fixed_clock());
    (void)store.list();
    for (auto _ : state) {
        auto rows = store.list();
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ListCached)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A project file of about `mb` megabytes: the largest real project's lists grown to that size (`Real`), or an empty
// project with one list of zeros (`Zeros`) or of lists of a zero (`Nested`), whose trees would take some thirty and
// some fifteen times their text.
enum class Layout { Real, Zeros, Nested };

std::string file_of(Layout layout, std::size_t mb) {
    if (layout == Layout::Real) {
        const int cuts = static_cast<int>(mb * 1'600);
        return fixtures::large_project_text({cuts, cuts * 2 / 5, cuts / 10, cuts * 2});
    }
    std::string text = json::to_text(
        json::Value(store::empty_own_project("large-1", "Dense", utc::from_unix_ms(1'767'225'600'000), std::nullopt)));
    text.pop_back();
    const std::string_view element = layout == Layout::Zeros ? "0" : "[0]";
    text += R"(,"noise":[)";
    text += element;
    text.reserve(mb << 20);
    while (text.size() + element.size() + 3 < (mb << 20)) (text += ',') += element;
    text += "]}";
    return text;
}

void BM_OpenAFileOf(benchmark::State& state) {
    const auto layout = static_cast<Layout>(state.range(0));
    Folder dir;
    fs::create_directories(dir.path() / "large-1");
    {
        const std::string text = file_of(layout, static_cast<std::size_t>(state.range(1)));
        write_plain(dir.path() / "large-1" / "project.json", text);
        state.counters["file_mb"] = static_cast<double>(text.size()) / 1e6;
    }
    store::Store store(dir.path(), fixed_clock());
    for (auto _ : state) {
        auto opened = store.open("large-1");
        if (layout == Layout::Real && !opened) state.SkipWithError(opened.error().message.c_str());
        benchmark::DoNotOptimize(opened);
    }
}
BENCHMARK(BM_OpenAFileOf)
    ->ArgNames({"layout", "mb"})
    ->Args({0, 31})
    ->Args({1, 7})
    ->Args({1, 60})
    ->Args({2, 60})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
