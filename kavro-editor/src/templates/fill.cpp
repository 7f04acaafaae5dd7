// A template's layout over an open project: the template made of the document, and the fill of a new project.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "kavro_core/utc.h"
#include "kavro_editor/editor/session.h"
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

void fill_scenes(editor::Session& session, const FilledTemplate& use) {
    const VideoTemplate& t = use.video_template;
    auto cuts = core::filled_items(t, core::slot_visuals(use.visuals));
    if (cuts.empty()) {
        return;  // no scene got a picture or clip: the project keeps just the files added
    }
    auto fitted = core::fit_layers(t, cuts.back().end);
    session.edit({.label = fmt::format("Made from the template \u201c{}\u201d", t.name)}, [&](editor::Snapshot s) {
        s.items = std::move(cuts);
        s.overlays = std::move(fitted.overlays);
        s.effects = std::move(fitted.effects);
        s.music = std::move(fitted.music);
        return s;
    });
}

// The end of the last cut that is not a gap; 0 for a track without one.
double last_shown_end(const editor::Session& session) {
    double end = 0;
    for (const auto& cut : session.doc.project.items) {
        if (!kavro_core::model::is_gap(cut)) end = cut.end;
    }
    return end;
}

void put_text_template(editor::Session& session, std::uint64_t& layer_counter, const TextTemplate& use) {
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
    session.seek(use.ending ? std::max(last_shown_end(session) - length, 0.0) : 0.0);
    (void)editor::titles::add_text_template(session, *entry, layer_counter);
}

}  // namespace

void fill(editor::Session& session, std::uint64_t& layer_counter, kavro_media::import::ReadFiles read, TemplateUse use,
          double photo_seconds) {
    if (const auto* text = std::get_if<TextTemplate>(&use)) {
        session.add_read(std::move(read), true, photo_seconds);
        put_text_template(session, layer_counter, *text);
        return;
    }
    session.add_read(std::move(read), false, photo_seconds);
    fill_scenes(session, std::get<FilledTemplate>(use));
}

}  // namespace kavro_editor::templates
