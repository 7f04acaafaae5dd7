// Filling a font book: the user's own fonts, the fonts kept with a project, downloaded font packs, the
// built-in Devanagari faces and the system's fonts (through fontconfig), with generic names and fallbacks.
// Every source is quiet: what cannot be read is skipped; each returns the number of faces it added.
#pragma once

#include "kavro_text/fonts/book.h"

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace kavro_text::fonts::source {

using book::FontBook;

/// The fonts listed in "index.json" of the user's fonts folder.
std::size_t load_own(FontBook& book, const std::filesystem::path& folder);
/// A project's "fonts" list: files under "media/fonts/" of the project folder; families the book already
/// has are skipped whole.
std::size_t load_project_fonts(FontBook& book, const std::filesystem::path& project, const boost::json::value& fonts);
/// The newest version of every kept font pack in the "font" subfolder of the library's kept-items folder.
std::size_t load_kept(FontBook& book, const std::filesystem::path& kept);
/// One font pack: a zip holding "font.json" and the files it names.
std::size_t load_pack(FontBook& book, std::span<const std::uint8_t> zip);
/// The built-in "Kavro Devanagari" family (400 and 600).
std::size_t load_ui(FontBook& book);
/// The system's faces of the generic families and of the fallbacks for other scripts and emoji, then the
/// generic names ("system-ui", "-apple-system", "sans-serif", "serif", "monospace") and the fallbacks.
std::size_t load_system(FontBook& book);
/// The path to open for a system font file; the path itself here.
[[nodiscard]] std::filesystem::path system_file(const std::filesystem::path& path);

/// Where the file of the built-in Devanagari faces is.
[[nodiscard]] std::filesystem::path devanagari_file();

/// A book filled in the text world's order: own fonts, the project's, kept packs, built-in, system.
struct Places {
    std::filesystem::path own_folder;      ///< empty: none
    std::filesystem::path project_folder;  ///< empty: no project open
    boost::json::value project_fonts;      ///< the project's "fonts" value
    std::filesystem::path kept_folder;     ///< empty: none
};
[[nodiscard]] std::shared_ptr<FontBook> build_book(const Places& places);

}  // namespace kavro_text::fonts::source
