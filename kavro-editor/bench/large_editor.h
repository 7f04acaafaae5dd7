// The large fixture project (5,000 cuts, 2,000 layers, 500 music clips) as own footage open in an editor, for the
// benchmarks that time editor commands on it.
#pragma once

#include <cstddef>
#include <memory>

#include "../../kavro-core/tests/fixtures.h"
#include "kavro_core/own_track.h"
#include "kavro_core/validate.h"
#include "kavro_editor/editor/state.h"

namespace bench_editor {

/// The index of the cut in the middle of the large project.
inline constexpr std::size_t MIDDLE_CUT = 2500;

/// The generated project's sizes at `cuts` cuts, with everything else grown alike (at 5,000 cuts, the large fixture's
/// own sizes).
inline kavro_core::fixtures::LargeSizes grown(int cuts) { return {cuts, cuts * 2 / 5, cuts / 10, cuts * 2}; }

/// The cut as far along the own-footage track of the project grown to `cuts` cuts as `MIDDLE_CUT` is along the
/// large fixture's.
inline std::size_t middle_cut_at(int cuts) {
    return MIDDLE_CUT * static_cast<std::size_t>(cuts) /
           static_cast<std::size_t>(kavro_core::fixtures::LargeSizes{}.cuts);
}

/// The large project (or the generated one of `sizes`) as own footage, its gaps closed as the magnet would have;
/// none when it does not read.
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
    return std::make_unique<kavro_editor::editor::EditorState>(
        "large-1", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nonexistent/large-1"), true);
}

}  // namespace bench_editor
