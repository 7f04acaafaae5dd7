// Filling a font book: the user's own fonts, the fonts kept with a project, downloaded font packs, the
// built-in Devanagari faces and the system's fonts (through fontconfig), with generic names and fallbacks.
// Every source is quiet: what cannot be read is skipped; each returns the number of faces it added (the own fonts
// also say when their bounds left fonts out), and filling a whole book turns a source's failure into a sentence.
#pragma once

#include "kavro_text/fonts/book.h"

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavro_text::fonts::source {

using book::FontBook;

/// The most own fonts one filling of a book takes: faces, and the unpacked font data they keep in memory. Far above
/// what people import (a large collection is some hundreds of faces of 50 to 800 KB; 256 MB still holds seventeen
/// of the largest fonts an import takes), and a limit on what a damaged or hand-edited index can make every start
/// hold: an index listing one 760 KB font 20,000 times once grew the program until it aborted.
inline constexpr std::size_t MAX_OWN_FACES = 1000;
inline constexpr std::size_t MAX_OWN_BYTES = std::size_t{256} << 20;

/// The most the own fonts may take.
struct OwnBounds {
    std::size_t faces = MAX_OWN_FACES;
    std::size_t bytes = MAX_OWN_BYTES;  ///< unpacked font data the faces keep
};

/// What loading the own fonts came to.
struct OwnLoaded {
    std::size_t added = 0;               ///< faces added to the book
    std::optional<std::string> stopped;  ///< the sentence for the log when a bound left later fonts out
};

/// The fonts listed in "index.json" of the user's fonts folder (each once, see `own::list_own_fonts`), in index
/// order until the next face would pass `bounds`.
[[nodiscard]] OwnLoaded load_own(FontBook& book, const std::filesystem::path& folder, const OwnBounds& bounds = {});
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
/// A filled book and, for the log, one sentence for each source that stopped short: a bound reached, or a failure
/// (memory running out) that ended the source while the later ones still ran.
struct Built {
    std::shared_ptr<FontBook> book;
    std::vector<std::string> problems;
};
/// Never throws for a source's failure.
[[nodiscard]] Built build_book(const Places& places);

}  // namespace kavro_text::fonts::source
