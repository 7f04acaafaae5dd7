#pragma once
// The templates page (the user's kept video templates and the library's intros and endings), the filling window in
// which a kept template's scenes get their files, and the fill of a new project made from a template.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/editor_doc.h"
#include "kavro_editor/templates/model.h"
#include "kavro_editor/theme.h"
#include "kavro_editor/ui.h"
#include "kavro_media/import.h"

namespace kavro_editor::app {
class PageServices;
}
namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::templates {

/// Draws the templates page in `rect` and carries out its actions (the application draws it while its page is
/// the templates page): the tabs, the kept templates with their "Use" and remove buttons, and the filling window
/// while a filling is open.
void page(app::PageServices& app, const ui::Ui& ui, const ui::Rect& rect);

/// The filling window's answer of one frame.
struct FillAnswer {
    enum class Action : std::uint8_t { Several, Make, Cancel, Choose, Clear };
    Action action = Action::Cancel;
    std::size_t scene = 0;  ///< "Choose" and "Clear": the scene's index
    bool operator==(const FillAnswer&) const = default;
};

/// The card's rectangle for `scenes` scenes on a screen `screen`: min(width − 40, 560) wide, 170 + 52 × min(n, 8)
/// high, centred.
[[nodiscard]] ui::Rect filling_card(const ui::Rect& screen, std::size_t scenes);

/// Draws the filling window over `screen` with its card at `card` from a copy of the filling, in the templates
/// page's colours (`night`), and answers with at most one action; `escape` is whether Escape was pressed in this
/// frame.
[[nodiscard]] std::optional<FillAnswer> filling_window(const ui::Ui& ui, const ui::Rect& screen, const ui::Rect& card,
                                                       bool night, const Filling& filling, bool escape);

/// The template of the open document, named after the project and made now; none for a document that cannot be a
/// template (not own footage, or no scene with a picture or clip).
[[nodiscard]] std::optional<VideoTemplate> template_of(const kavro_core::editor_doc::EditorDoc& doc, std::string id);

/// Fills a new project made from a template, once its editor is open: the files read go into the media bin, and
/// the scenes' cuts with the template's fitted layers, effect clips and music replace the project's as one undoable
/// step "Made from the template “{name}”". When no scene got a picture or clip only the files are added.
/// A text template's project: the pictures and videos read go into the bin and onto the main track, then the
/// template's layers are added at 0 for an intro, or ending with the last cut for an ending (`add_text_template`,
/// which says its own refusals, numbering the layers on from `layer_counter`); a template no longer in the catalogue
/// adds nothing.
void fill(editor::Session& session, std::uint64_t& layer_counter, kavro_media::import::ReadFiles read, TemplateUse use,
          double photo_seconds);

}  // namespace kavro_editor::templates
