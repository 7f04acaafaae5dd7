/*
 * Builds the editor's document from a stored project and writes it back as JSON. `make` cleans the
 * lists kept in the project's extra keys and derives the script lines and transition windows;
 * `data` lays the current lists over the written project, then works out the required features and
 * schema version from the result.
 */
#include "kavro_core/editor_doc.h"

#include "kavro_core/frame_grid.h"
#include "kavro_core/requires.h"

#include <boost/json/monotonic_resource.hpp>

namespace kavro_core::editor_doc {

namespace {

// Null when the project has no such key.
const json::Value* kept(const model::Project& p, std::string_view key) { return p.extra.if_contains(key); }

// Sets a list key, or removes it when the list is empty; both follow the document's key-order rules.
template <class List, class Write>
void put_list(json::Object& o, std::string_view key, const List& list, Write write) {
    // An empty list takes the key out, so a value already under it does not survive.
    if (list.empty()) {
        json::remove(o, key);
    } else {
        json::set(o, key, write(list));
    }
}

}  // namespace

EditorDoc EditorDoc::make(model::Project project, std::filesystem::path folder) {
    EditorDoc doc;
    const double duration = project.duration;

    auto overlays = overlays::sanitize_overlays(kept(project, "overlays"), duration);
    doc.overlays = std::move(overlays.overlays);
    auto music = music::sanitize_music_clips(kept(project, "music"), duration);
    doc.music = std::move(music.clips);
    auto effects = effects::sanitize_effects(kept(project, "effects"), duration);
    doc.effects = std::move(effects.clips);
    doc.dropped = overlays.dropped + music.dropped + effects.dropped;
    doc.said = std::move(overlays.said);
    doc.said.add(music.said);
    doc.said.add(effects.said);
    // Has to come after `doc.said` is assigned, since that assignment would replace anything noted
    // here earlier. Markers add nothing to `dropped`.
    doc.markers =
        edits::markers::sanitize_markers(kept(project, "markers"), duration, edits::markers::new_marker_id, &doc.said);

    doc.words = lines::words_of(project.words);
    doc.phrases = lines::phrases_of(project.phrases);
    doc.spans = lines::line_spans(doc.phrases, doc.words);
    for (const lines::ScriptPhrase& p : doc.phrases) doc.line_starts.insert(p.word_start);

    // The project is moved only once everything above has read it, and before `refresh_windows`,
    // which reads it from the document.
    doc.project = std::move(project);
    doc.folder = std::move(folder);
    doc.refresh_windows();
    return doc;
}

// Computed from the items, frame rate and duration, so a change to any of these leaves `windows`
// out of date until this runs again.
void EditorDoc::refresh_windows() { windows = transitions::Windows(project.items, frame_rate(), project.duration); }

json::Value EditorDoc::data() const {
    // The written document is built in one monotonic resource: allocating and freeing its many small
    // objects one by one would cost more than everything else in saving.
    json::Object o =
        model::write_project(project, boost::json::make_shared_resource<boost::json::monotonic_resource>());
    put_list(o, "overlays", overlays, overlays::write_overlays);
    put_list(o, "music", music, music::write_music_clips);
    put_list(o, "effects", effects, effects::write_effect_clips);
    put_list(o, "markers", markers, edits::markers::write_markers);

    static const std::vector<std::string> NONE;
    const std::vector<std::string>& stored = project.requires_ ? *project.requires_ : NONE;
    // The old names leave the document before its features are worked out and are handed over
    // separately as `stored`. This follows the lists, so the features are judged on their final
    // content.
    json::remove(o, "requires");
    json::Value out(std::move(o));
    std::vector<std::string> features = requires_::requires_of(out, stored);
    // Needs `features` whole, so it comes before the loop below moves the names out.
    const std::uint8_t version = requires_::schema_version_of(out, features);
    json::Object& obj = out.get_object();
    json::set(obj, "schemaVersion", static_cast<std::int64_t>(version));
    if (!features.empty()) {
        // Shares the document's storage; with a different one, putting the array into the object
        // would copy it instead of moving it.
        json::Array names(obj.storage());
        names.reserve(features.size());
        for (std::string& f : features) names.emplace_back(std::move(f));
        json::set(obj, "requires", std::move(names));
    }
    return out;
}

std::string EditorDoc::frame() const {
    const model::Options& o = project.options;
    // A stored frame wins over the orientation, and any orientation other than "portrait" gives
    // 16:9.
    if (o.frame) return *o.frame;
    return o.orientation == "portrait" ? "9:16" : "16:9";
}

double EditorDoc::frame_rate() const {
    // A missing rate takes the default, and a stored one passes through `usable_rate` just the
    // same.
    return frame_grid::usable_rate(project.options.frame_rate.value_or(frame_grid::DEFAULT_RATE));
}

}  // namespace kavro_core::editor_doc
