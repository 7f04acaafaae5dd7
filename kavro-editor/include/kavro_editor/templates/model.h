#pragma once
// What the templates page, its filling window and the application pass between them: a kept template being filled
// with files, what a new project is made from, and the page's own state.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kavro_core/model.h"
#include "kavro_core/templates.h"

namespace kavro_editor::templates {

using kavro_core::templates::VideoTemplate;

/// A kept template being filled in the filling window: a copy of the template and one optional chosen file per
/// scene, in scene order (all empty at first).
struct Filling {
    VideoTemplate video_template;
    std::vector<std::optional<std::filesystem::path>> picks;

    /// A filling of `t` with every scene empty.
    [[nodiscard]] static Filling of(VideoTemplate t);
    /// Whether any scene has a file (the window's "Make the video" is enabled only then).
    [[nodiscard]] bool any_pick() const;
    bool operator==(const Filling&) const = default;
};

/// A kept template filled scene by scene, each scene with the picture or clip read from its chosen file (none: the
/// scene repeats the other files).
struct FilledTemplate {
    VideoTemplate video_template;
    std::vector<std::optional<kavro_core::model::Visual>> visuals;
};

/// A text template of the library (an intro or an ending, by its id) put at the start or the end of a new video
/// made of the chosen files.
struct TextTemplate {
    std::string id;
    bool ending = false;  ///< the template's category is "ending"
    bool operator==(const TextTemplate&) const = default;
};

/// What a new project is made from.
using TemplateUse = std::variant<FilledTemplate, TextTemplate>;

/// The templates page's state, kept by the application: the selected tab (0 own templates, 1 intros and endings)
/// and the template being filled, if any. The filling stays while other pages are shown.
struct TemplatesUi {
    std::uint8_t tab = 0;
    std::optional<Filling> filling;
};

/// The last component of a path as text (invalid UTF-8 replaced); empty when the path does not end in a file or
/// folder name ("/", "..").
[[nodiscard]] std::string file_name(const std::filesystem::path& path);

/// A fresh template id: "tpl-" and 12 lowercase hexadecimal digits (48 random bits).
[[nodiscard]] std::string new_template_id();

/// The files a filling reads: the chosen paths in scene order, each once (a path equal to one already taken, as
/// text or component by component, is skipped).
[[nodiscard]] std::vector<std::filesystem::path> distinct_picks(const Filling& filling);

/// Fills the empty scenes in scene order with the media files among `files` (in their order); scenes that have a
/// file keep it and files left over are dropped. Returns whether anything changed.
bool fill_several(Filling& filling, const std::vector<std::filesystem::path>& files);
/// Gives scene `scene` the first media file among `files`; nothing changes when there is none or no such scene.
bool choose_for(Filling& filling, std::size_t scene, const std::vector<std::filesystem::path>& files);

}  // namespace kavro_editor::templates
