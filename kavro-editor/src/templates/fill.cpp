// A template's layout over an open project: the template made of the document, and the fill of a new project.
#include <fmt/format.h>

#include <chrono>

#include "kavro_core/utc.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/templates/page.h"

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

void fill(editor::EditorState& state, kavro_media::import::ReadFiles read, TemplateUse use, double photo_seconds) {
    state.add_read(std::move(read), false, photo_seconds);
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

}  // namespace kavro_editor::templates
