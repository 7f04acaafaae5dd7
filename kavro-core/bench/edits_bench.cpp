// The undo history and the cut split on the large project (5,000 cuts, 2,000 layers, 500 music clips).
// Goal: recording an undo step, an undo, a redo and a split each under 1.7 ms.
#include "fixtures.h"
#include "kavro_core/edits/cuts.h"
#include "kavro_core/edits/history.h"
#include "kavro_core/edits/link.h"
#include "kavro_core/edits/markers.h"
#include "kavro_core/effects.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace kavro_core;

// The undoable lists of a document, copied whole: what the edit transaction keeps as the state before a change.
struct Lists {
    kavro_core::lists::List<model::Item> items;
    kavro_core::lists::List<overlays::Overlay> overlays;
    kavro_core::lists::List<music::MusicClip> music;
    kavro_core::lists::List<effects::EffectClip> effects;
    kavro_core::lists::List<edits::markers::Marker> markers;
};

// Every list of the large project as stored: layers and music read strictly, since load-time cleaning would
// keep only 100 layers and 50 music clips; the biggest snapshot the fixture gives.
const Lists& large_lists() {
    static const Lists lists = [] {
        auto value = json::parse(fixtures::large_project_text());
        if (!value) std::abort();
        auto project = model::read_project(std::move(*value));
        if (!project) std::abort();
        json::Kept& extra = project->extra;
        Lists l;
        l.items = std::move(project->items);
        l.overlays = overlays::read_overlays(json::Value(extra["overlays"])).value();
        l.music = music::read_music_clips(json::Value(extra["music"])).value();
        l.effects = effects::sanitize_effects(extra.if_contains("effects"), project->duration).clips;
        l.markers = edits::markers::sanitize_markers(extra.if_contains("markers"), project->duration);
        return l;
    }();
    return lists;
}

// Each history holds up to this many full copies of the large project; the editor's 200 would need gigabytes
// here. Once full, every record also frees the oldest snapshot, so the steady state is what is measured.
constexpr std::size_t BENCH_LIMIT = 20;

// The transaction's state before: a copy of the current lists.
void BM_SnapshotCopy(benchmark::State& state) {
    const Lists& lists = large_lists();
    for (auto _ : state) {
        Lists copy = lists;
        benchmark::DoNotOptimize(copy.items);
    }
}
BENCHMARK(BM_SnapshotCopy)->Unit(benchmark::kMillisecond);

// Recording a step: the copy of the current lists handed to `record`, which drops the oldest step when full.
void BM_RecordStep(benchmark::State& state) {
    const Lists& lists = large_lists();
    edits::history::History<Lists> history(BENCH_LIMIT);
    for (auto _ : state) history.record("Split", lists);
    benchmark::DoNotOptimize(history.undo_steps().data());
}
BENCHMARK(BM_RecordStep)->Unit(benchmark::kMillisecond);

// The history side alone: a snapshot moved in.
void BM_RecordMovedStep(benchmark::State& state) {
    const Lists& lists = large_lists();
    edits::history::History<Lists> history(BENCH_LIMIT);
    for (std::size_t i = 0; i < BENCH_LIMIT; ++i) history.record("Split", lists);
    for (auto _ : state) {
        state.PauseTiming();
        Lists copy = lists;
        state.ResumeTiming();
        history.record("Split", std::move(copy));
    }
}
BENCHMARK(BM_RecordMovedStep)->Unit(benchmark::kMillisecond);

// Undo and redo as the editor drives them: it checks there is a step, hands its current state in by move and
// installs the one that comes back.
void BM_Undo(benchmark::State& state) {
    Lists current = large_lists();
    edits::history::History<Lists> history(BENCH_LIMIT);
    history.record("Split", large_lists());
    for (auto _ : state) {
        auto step = history.undo(std::move(current));
        current = std::move(step->snapshot);
        state.PauseTiming();
        auto back = history.redo(std::move(current));
        current = std::move(back->snapshot);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMicrosecond);

void BM_Redo(benchmark::State& state) {
    Lists current = large_lists();
    edits::history::History<Lists> history(BENCH_LIMIT);
    history.record("Split", large_lists());
    for (auto _ : state) {
        state.PauseTiming();
        auto step = history.undo(std::move(current));
        current = std::move(step->snapshot);
        state.ResumeTiming();
        auto back = history.redo(std::move(current));
        current = std::move(back->snapshot);
    }
}
BENCHMARK(BM_Redo)->Unit(benchmark::kMicrosecond);

// An undo handed a copy of the current state instead.
void BM_UndoWithCopy(benchmark::State& state) {
    Lists current = large_lists();
    edits::history::History<Lists> history(BENCH_LIMIT);
    history.record("Split", large_lists());
    for (auto _ : state) {
        auto step = history.undo(current);
        current = std::move(step->snapshot);
        state.PauseTiming();
        auto back = history.redo(current);
        current = std::move(back->snapshot);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoWithCopy)->Unit(benchmark::kMillisecond);

// A split of a cut in the middle of the track, on the transaction's working copy (moved in).
void BM_Split(benchmark::State& state) {
    kavro_core::lists::List<model::Item> items = large_lists().items;
    for (auto _ : state) {
        items = edits::cuts::split_at_frame(std::move(items), 2500, 5001.0, 30);
        state.PauseTiming();
        items.erase(items.begin() + 2501);  // back to the cut before the split
        items.set(2500, large_lists().items[2500]);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Split)->Unit(benchmark::kMicrosecond);

// The same split from a list the caller keeps: the list is copied first.
void BM_SplitCopied(benchmark::State& state) {
    const kavro_core::lists::List<model::Item>& items = large_lists().items;
    for (auto _ : state) {
        kavro_core::lists::List<model::Item> out = edits::cuts::split_at_frame(items, 2500, 5001.0, 30);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SplitCopied)->Unit(benchmark::kMillisecond);

// The linked split of the edit transaction: mark the cuts, split, follow.
void BM_LinkedSplit(benchmark::State& state) {
    const Lists& lists = large_lists();
    for (auto _ : state) {
        const edits::link::Tags tags = edits::link::tag_items(lists.items);
        kavro_core::lists::List<model::Item> split = edits::cuts::split_at_frame(lists.items, 2500, 5001.0, 30);
        edits::link::Followed followed = edits::link::follow_linked(
            lists.items, split, tags, lists.overlays, lists.music, lists.effects, {}, linkage::LinkKinds{});
        benchmark::DoNotOptimize(followed.overlays);
    }
}
BENCHMARK(BM_LinkedSplit)->Unit(benchmark::kMillisecond);

// For comparison, a snapshot that shares its lists: taking it and recording it copies five pointers.
struct SharedLists {
    std::shared_ptr<const kavro_core::lists::List<model::Item>> items;
    std::shared_ptr<const kavro_core::lists::List<overlays::Overlay>> overlays;
    std::shared_ptr<const kavro_core::lists::List<music::MusicClip>> music;
    std::shared_ptr<const kavro_core::lists::List<effects::EffectClip>> effects;
    std::shared_ptr<const kavro_core::lists::List<edits::markers::Marker>> markers;
};

void BM_RecordSharedStep(benchmark::State& state) {
    const Lists& lists = large_lists();
    const SharedLists current{std::make_shared<const kavro_core::lists::List<model::Item>>(lists.items),
                              std::make_shared<const kavro_core::lists::List<overlays::Overlay>>(lists.overlays),
                              std::make_shared<const kavro_core::lists::List<music::MusicClip>>(lists.music),
                              std::make_shared<const kavro_core::lists::List<effects::EffectClip>>(lists.effects),
                              std::make_shared<const kavro_core::lists::List<edits::markers::Marker>>(lists.markers)};
    edits::history::History<SharedLists> history(edits::history::EDITOR_LIMIT);
    for (auto _ : state) history.record("Split", current);
}
BENCHMARK(BM_RecordSharedStep)->Unit(benchmark::kMicrosecond);

// And a cut list whose cuts are shared: what a changed list would cost to copy.
void BM_SharedCutsCopy(benchmark::State& state) {
    std::vector<std::shared_ptr<const model::Item>> cuts;
    for (const model::Item& c : large_lists().items) cuts.push_back(std::make_shared<const model::Item>(c));
    for (auto _ : state) {
        std::vector<std::shared_ptr<const model::Item>> copy = cuts;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SharedCutsCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
