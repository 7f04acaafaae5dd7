// The large fixture project (5,000 cuts, 2,000 layers, 500 music clips) as own footage open in an editor, for the
// benchmarks that time editor commands on it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <thread>

#include "../../kavro-core/tests/fixtures.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/state.h"

namespace bench_editor {

/// The index of the cut in the middle of the large project.
inline constexpr std::size_t MIDDLE_CUT = 2500;

/// The generated project's sizes at `cuts` cuts, with everything else grown alike (at 5,000 cuts, the large fixture's
/// own sizes). Its cuts are as short as they must be for the whole to stay within the latest end a video may have
/// (10 hours, with a tenth to spare; 0.6 s at 50,000 cuts), which opening holds every project to; 2 s up to 16,200.
inline kavro_core::fixtures::LargeSizes grown(int cuts) {
    const double fits = std::floor(kavro_core::model::LATEST_END * 0.9 / std::max(cuts, 1) * 10) / 10;
    return {cuts, cuts * 2 / 5, cuts / 10, cuts * 2, std::min(2.0, fits)};
}

/// The cut as far along the own-footage track of the project grown to `cuts` cuts as `MIDDLE_CUT` is along the
/// large fixture's.
inline std::size_t middle_cut_at(int cuts) {
    return MIDDLE_CUT * static_cast<std::size_t>(cuts) /
           static_cast<std::size_t>(kavro_core::fixtures::LargeSizes{}.cuts);
}

/// What the opening's job hands the editor of its project besides the document: the facts of its track and of its
/// clip lists, and the memory for copies of every cut made ready.
inline void as_opened(kavro_editor::editor::EditorState& state) {
    const auto& items = state.doc.project.items;
    state.know_track(items, kavro_core::own_track::facts_of(items));
    state.know_clips(kavro_editor::editor::SessionCore::KnownClips::of(state.doc));
    (void)kavro_core::lists::List<kavro_core::model::Item>::make_ready(items.size(), items.size());
}

/// Frames while a copy the quiet frames started is under way, until one takes it (the application draws one 50 ms
/// on), for at most 200 ms. The thread yields between them rather than sleeping, so that the edit timed next finds
/// its processor's caches as the quiet frames left them.
inline void take_copy(kavro_editor::editor::EditorState& state) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (state.copying() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
        (void)state.tidy();
    }
}

/// The large project (or the generated one of `sizes`) as own footage, its gaps closed as the magnet would have,
/// as the opening hands it over (`as_opened`); none when it does not read.
inline std::unique_ptr<kavro_editor::editor::EditorState> large_own_editor(
    const kavro_core::fixtures::LargeSizes& sizes = {}) {
    auto text = kavro_core::json::parse(kavro_core::fixtures::large_project_text(sizes));
    if (!text) {
        return nullptr;
    }
    auto valid = kavro_core::validate::validate(*text);
    if (!valid) {
        return nullptr;
    }
    kavro_core::model::Project project = valid->take_project();
    project.kind = kavro_core::model::Kind::Own;
    project.items = kavro_core::own_track::packed(std::move(project.items));
    project.duration = project.items.back().end;
    auto state = std::make_unique<kavro_editor::editor::EditorState>(
        "large-1", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nonexistent/large-1"), true);
    as_opened(*state);
    return state;
}

}  // namespace bench_editor
