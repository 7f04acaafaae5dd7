// A template's layout over an open project: the template made of the document, and the fill of a new project.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "kavro_core/utc.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_editor/templates/page.h"
#include "kavro_text/live.h"
#include "kavro_text/template_layers.h"

namespace kavro_editor::templates {

namespace core = kavro_core::templates;

std::optional<VideoTemplate> template_of(const kavro_core::editor_doc::EditorDoc& doc, std::string id) {
    core::TemplateSource source;
    source.frame = doc.frame();
    source.orientation = doc.project.options.orientation;
    source.items = doc.project.items;
    source.overlays = doc.overlays;
    source.effects = doc.effects;
    source.music = doc.music;
    source.own = kavro_core::model::is_own(doc.project);
    return core::template_from(source, doc.project.name, std::move(id),
                               kavro_core::utc::rfc3339_ms(std::chrono::system_clock::now()));
}

namespace {

void fill_scenes(editor::EditorState& state, const FilledTemplate& use) {
    const VideoTemplate& t = use.video_template;
    auto cuts = core::filled_items(t, core::slot_visuals(use.visuals));
    if (cuts.empty()) {
        return;  // no scene got a picture or clip: the project keeps just the files added
    }
    auto fitted = core::fit_layers(t, cuts.back().end);
    state.edit(fmt::format("Made from the template \u201c{}\u201d", t.name), [&](editor::Snapshot s) {
        s.items = std::move(cuts);
        s.overlays = std::move(fitted.overlays);
        s.effects = std::move(fitted.effects);
        s.music = std::move(fitted.music);
        return s;
    });
}

// The end of the last cut that is not a gap; 0 for a track without one.
double last_shown_end(const editor::EditorState& state) {
    double end = 0;
    for (const auto& cut : state.doc.project.items) {
        if (!kavro_core::model::is_gap(cut)) end = cut.end;
    }
    return end;
}

void put_text_template(editor::EditorState& state, const TextTemplate& use) {
    const auto world = kavro_text::live::world();
    if (!world) {
        return;  // the fonts and the library are not in yet: the video keeps just its files
    }
    const auto& all = world->catalogue->templates;
    const auto entry = std::find_if(all.begin(), all.end(), [&](const auto& t) { return t.id == use.id; });
    if (entry == all.end()) {
        return;
    }
    const double length = kavro_text::template_layers::scene_duration(entry->scene);
    state.seek(use.ending ? std::max(last_shown_end(state) - length, 0.0) : 0.0);
    (void)editor::titles::add_text_template(state, *entry, state.text_ui.layer_counter);
}

}  // namespace

void fill(editor::EditorState& state, kavro_media::import::ReadFiles read, TemplateUse use, double photo_seconds) {
    if (const auto* text = std::get_if<TextTemplate>(&use)) {
        state.add_read(std::move(read), true, photo_seconds);
        put_text_template(state, *text);
        return;
    }
    state.add_read(std::move(read), false, photo_seconds);
    fill_scenes(state, std::get<FilledTemplate>(use));
}

}  // namespace kavro_editor::templates
