// The application's template flows: keeping the open project as a template, and making a new project from a
// filled template on a job whose result fills the project's editor once it is open.
#include <fmt/format.h>

#include <algorithm>

#include "kavro_core/json.h"
#include "kavro_core/presets_folder.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/templates/page.h"

namespace kavro_editor::app {

void append(ReadFiles& into, ReadFiles part) {
    std::move(part.visuals.begin(), part.visuals.end(), std::back_inserter(into.visuals));
    std::move(part.bin_entries.begin(), part.bin_entries.end(), std::back_inserter(into.bin_entries));
    std::move(part.failed.begin(), part.failed.end(), std::back_inserter(into.failed));
    std::move(part.sounds.begin(), part.sounds.end(), std::back_inserter(into.sounds));
}

void KavroApp::take_shared_presets() {
    if (const auto said = prefs_.take_folder_presets(folders_.data)) toast(*said, true);
}

void KavroApp::remove_template(std::string_view id) {
    std::erase_if(prefs_.templates, [&](const kavro_core::templates::VideoTemplate& t) { return t.id == id; });
    save_prefs();
}

void KavroApp::save_as_template() {
    if (!editor_) {
        return;
    }
    auto made = templates::template_of(session()->doc, templates::new_template_id());
    if (!made) {
        toast("Only a video of your own with pictures or clips can be a template.", true);
        return;
    }
    const std::string name = made->name;
    prefs_.templates = kavro_core::templates::keep_template(std::move(prefs_.templates), std::move(*made));
    save_prefs();
    toast(fmt::format("Saved as a template: {}", name), false);
}

void KavroApp::fill_template(templates::Filling filling) {
    const auto settings = prefs::edit_settings(prefs_);
    std::vector<std::filesystem::path> files = templates::distinct_picks(filling);
    busy_ = adding(files.size());
    jobs_.run(waker(),
              [store = store_, fps = settings.default_fps, files = std::move(files), filling = std::move(filling)] {
                  // The project is made here too: naming it lists the store, and its folder and file are written with
                  // fsync.
                  auto made = store->create_own_at(next_project_name(*store), filling.video_template.frame, fps);
                  if (!made) {
                      return Done{done::Made{"", false, made.error().message}};
                  }
                  const std::string id = made->id;
                  // Each file on its own, always copied in, so that each scene knows the picture or clip its file gave.
                  ReadFiles all;
                  std::vector<std::optional<kavro_core::model::Visual>> gave(files.size());
                  for (std::size_t i = 0; i < files.size(); ++i) {
                      ReadFiles part = store->read_files(id, {files[i]}, kavro_media::import::BIN_LIMIT,
                                                         kavro_media::import::Placement::Copy);
                      if (!part.visuals.empty()) {
                          gave[i] = part.visuals.front();
                      }
                      append(all, std::move(part));
                  }
                  templates::FilledTemplate use{filling.video_template, {}};
                  for (const auto& pick : filling.picks) {
                      std::optional<kavro_core::model::Visual> visual;
                      if (pick) {
                          const auto at = std::find_if(files.begin(), files.end(), [&](const std::filesystem::path& f) {
                              return f == *pick || kavro_core::presets_folder::same(f, *pick);
                          });
                          if (at != files.end()) {
                              visual = gave[static_cast<std::size_t>(at - files.begin())];
                          }
                      }
                      use.visuals.push_back(std::move(visual));
                  }
                  return Done{done::Template{id, std::move(all), std::move(use)}};
              });
}

void KavroApp::use_template(templates::TextTemplate use) {
    auto files = dialogs_.pick_media();
    std::erase_if(files, [](const std::filesystem::path& p) { return !is_media(p); });
    if (files.empty()) {
        return;  // a cancelled choice, or one without pictures and videos
    }
    const std::optional<std::string> shape =
        prefs_.next_shape == "original" ? std::nullopt : std::optional<std::string>(prefs_.next_shape);
    const auto settings = prefs::edit_settings(prefs_);
    const auto placement =
        settings.link_media ? kavro_media::import::Placement::Link : kavro_media::import::Placement::Copy;
    busy_ = adding(files.size());
    jobs_.run(waker(), [store = store_, shape, fps = settings.default_fps, files = std::move(files), placement,
                        use = std::move(use)] {
        // Made on the job: naming the project lists the store, and its folder and file are written with fsync.
        auto made = store->create_own_at(next_project_name(*store),
                                         shape ? std::optional<std::string_view>(*shape) : std::nullopt, fps);
        if (!made) {
            return Done{done::Made{"", false, made.error().message}};
        }
        const std::string id = made->id;
        ReadFiles read = store->read_files(id, files, kavro_media::import::BIN_LIMIT, placement);
        return Done{done::Template{id, std::move(read), use}};
    });
}

void KavroApp::take_template(done::Template made) {
    refresh_later();
    // The files left out are said here, once; the editor is given only what was read.
    for (std::size_t i = 0; i < made.read.failed.size() && i < 3; ++i) {
        toast(made.read.failed[i].line(" wasn\u2019t added: "), true);
    }
    made.read.failed.clear();
    const std::string id = made.id;
    pending_fill_ = std::move(made);
    open(id);
}

}  // namespace kavro_editor::app
