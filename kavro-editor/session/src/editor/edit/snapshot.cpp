#include "kavro_editor/editor/edit/snapshot.h"

#include "kavro_core/work/disposer.h"

namespace kavro_editor::editor::edit {

void free_elsewhere(Snapshot&& s) {
    // One job for the whole program frees the snapshots editors hand over; it sleeps while there are none. Freeing
    // a long list's own table and elements takes a fraction of a millisecond per 10,000 elements: done there, it
    // never lengthens an edit.
    static kavro_core::work::Disposer<Snapshot> freeing;
    freeing.take(std::move(s));
}

Snapshot settings_of(const kavro_core::model::Options& options) {
    Snapshot s;
    s.frame = {options.orientation, options.frame, options.canvas, options.frame_rate};
    static_cast<kavro_core::kept_options::Values&>(s) = kavro_core::kept_options::values_of(options);
    return s;
}

Snapshot snapshot_of(const kavro_core::editor_doc::EditorDoc& doc) {
    Snapshot s = settings_of(doc.project.options);
    each_list([&](auto list) { list.of(s) = list.of(doc); });
    return s;
}

}  // namespace kavro_editor::editor::edit
