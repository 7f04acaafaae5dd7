#pragma once
// Importing the user's own font: the file is checked (a damaged or hostile file is refused with one sentence),
// kept in the data folder's fonts, added to the text world's fonts at once and given to the title the panel shows.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/error.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::text {

/// The font families the text world has, sorted without regard to case, each once.
[[nodiscard]] std::vector<std::string> font_families();

/// Serves a panel's request for font files (`TextUi::font_import_asked` of `text`): asks for one or more files,
/// imports them into `TextUi::fonts_folder` and hands the first family imported to the waiting font list
/// (`TextUi::font_wait`), or with none waiting uses it on the title the session shows. Each refused file is said.
void serve_font_import(const Services& host, Session& session, TextUi& text);

/// Imports the font file `file` into the own fonts folder and the text world: the family name it is listed under,
/// or the sentence that says why it was refused.
[[nodiscard]] tl::expected<std::string, EditorError> import_font(const TextUi& text, const std::filesystem::path& file);

/// What importing several font files did: the families added (each once, in the order of their files) and one line
/// per refused file ("{file name}: {why}").
struct FontImport {
    std::vector<std::string> families;
    std::vector<std::string> errors;
};

/// Imports each of `files` as `import_font` does, in order.
[[nodiscard]] FontImport import_font_files(TextUi& text, const std::vector<std::filesystem::path>& files);

/// The families of the own fonts folder, in the folder's order (read once, then kept in `TextUi::own_families`).
[[nodiscard]] const std::vector<std::string>& own_families(TextUi& text);

/// Removes own font family `family`: its files leave the own fonts folder and its faces the text world, so no
/// list offers it and titles that used it draw with the fallback. The sentence why it was not removed otherwise.
[[nodiscard]] tl::expected<void, EditorError> remove_font(TextUi& text, std::string_view family);

/// Removes the family a font list asked to remove and says what happened.
void serve_font_removal(Session& session, TextUi& text, std::string_view family);

}  // namespace kavro_editor::editor::text
