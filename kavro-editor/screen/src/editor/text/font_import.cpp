/*
 * Adds the user's own font files to the fonts folder and to the live text world, and takes them
 * out again. The serve functions speak to the user, while the functions under them return names or
 * errors. A change goes to the folder first and then into a copied font book, which is published
 * in a copied world, so text drawn afterwards can use it. The family list cached in TextUi is
 * dropped after a change and read from the folder again when next asked for. Until a world exists,
 * import and removal both answer that fonts are loading.
 */
#include "kavro_editor/editor/text/font_import.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "kavro_core/utc.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/titles.h"
#include "kavro_os/fs.h"
#include "kavro_text/fonts/book.h"
#include "kavro_text/fonts/face.h"
#include "kavro_text/fonts/own.h"
#include "kavro_text/live.h"

namespace kavro_editor::editor::text {
namespace {

namespace own = kavro_text::fonts::own;
namespace face = kavro_text::fonts::face;

// The weight a font file declares: one weight, or its variable range.
face::FaceWeight declared_weight(const boost::json::value& w) {
    // A number is a fixed weight and an array of two numbers a range, so [100, 900] becomes
    // Range{100, 900}. Anything else counts as 400.
    if (w.is_number()) return face::Fixed{static_cast<float>(w.to_number<double>())};
    if (w.is_array() && w.get_array().size() == 2 && w.get_array()[0].is_number() && w.get_array()[1].is_number()) {
        return face::Range{static_cast<float>(w.get_array()[0].to_number<double>()),
                           static_cast<float>(w.get_array()[1].to_number<double>())};
    }
    return face::Fixed{400};
}

}  // namespace

// One name per family key, taken from the family's first face. The list is empty while there is no
// world or it has no fonts.
std::vector<std::string> font_families() {
    std::vector<std::string> out;
    const auto world = kavro_text::live::world();
    if (!world || !world->fonts) return out;
    std::set<std::string> seen;
    for (const auto& [key, faces] : world->fonts->families()) {
        if (faces.empty() || !seen.insert(key).second) continue;
        out.push_back(faces.front()->family);
    }
    // Sorted by the book's key for each name, not by the spelling that is shown.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return kavro_text::fonts::book::key(a) < kavro_text::fonts::book::key(b);
    });
    return out;
}

// Returns the family name the font was stored under, or a message ready to show. The checks run
// from cheap to costly, and nothing is stored until the file has been read and recognised as a
// font.
tl::expected<std::string, EditorError> import_font(const TextUi& text, const std::filesystem::path& file) {
    const auto world = kavro_text::live::world();
    if (!world) return tl::make_unexpected(EditorError{std::string(titles::FONTS_LOADING)});
    // A refused file is named, as every import names its files; a path without a file name is "font".
    const std::string shown = file.has_filename() ? file.filename().string() : std::string("font");
    const auto refused = [&](own::OwnFontError why) {
        return tl::make_unexpected(EditorError{fmt::format("{}: {}", shown, own::message(why))});
    };
    std::error_code ec;
    // A missing file and a folder are both refused here, through the error code and without an
    // exception.
    if (!std::filesystem::is_regular_file(file, ec)) return refused(own::OwnFontError::Damaged);
    // The size is checked before the contents are loaded. If it cannot be read, file_size returns
    // the largest possible value, so such a file is refused here as well.
    if (std::filesystem::file_size(file, ec) > own::MAX_OWN_FONT) return refused(own::OwnFontError::TooBig);
    const auto read = kavro_os::read_all(file, own::MAX_OWN_FONT);
    if (!read) return refused(own::OwnFontError::Damaged);
    // A view into `read`, not a copy, so `read` has to outlive its uses below.
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(read->data()), read->size()};
    const auto info = own::read_font_file(bytes);
    if (!info) return refused(info.error());
    const auto entry = own::add_own_font(text.fonts_folder, shown, bytes, font_families(),
                                         kavro_core::utc::rfc3339_ms(std::chrono::system_clock::now()));
    if (!entry) return refused(entry.error());
    // The name is taken from the stored entry, and the face is created under it, so the folder,
    // the book and the caller use the same one.
    const auto* family = entry->if_contains("family");
    if (family == nullptr || !family->is_string()) return refused(own::OwnFontError::Damaged);
    const std::string name(family->get_string());
    auto made = face::Face::create(bytes, 0, name, declared_weight(info->weight), info->italic);
    if (!made) return refused(own::OwnFontError::Damaged);
    // The world's fonts are shared read-only with drawing threads: a new book with the face replaces them.
    auto book = std::make_shared<kavro_text::fonts::book::FontBook>(*world->fonts);
    book->add(*made);
    // Only the copy is changed, and set_world comes last. A thread that still holds the old world
    // keeps a complete one, and none can see the book half updated.
    auto next = std::make_shared<kavro_text::live::TextWorld>(*world);
    next->fonts = std::move(book);
    kavro_text::live::set_world(std::move(next));
    return name;
}

// The folder is read on the first call and the result kept in `text`. The returned reference
// points into that cache, so it must not be held across an import or a removal, which reset it.
const std::vector<std::string>& own_families(TextUi& text) {
    if (!text.own_families) {
        std::vector<std::string> out;
        for (const auto& entry : own::list_own_fonts(text.fonts_folder)) {
            const auto* family = entry.if_contains("family");
            if (family == nullptr || !family->is_string()) continue;
            // Each family once, letter case aside ("Inter" and "INTER"): the spelling met first stays.
            const std::string_view name = family->get_string();
            const auto same = [&](const std::string& kept) {
                return std::ranges::equal(kept, name, [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                });
            };
            if (std::none_of(out.begin(), out.end(), same)) out.emplace_back(name);
        }
        text.own_families = std::move(out);
    }
    return *text.own_families;
}

tl::expected<void, EditorError> remove_font(TextUi& text, std::string_view family) {
    const auto world = kavro_text::live::world();
    if (!world) return tl::make_unexpected(EditorError{std::string(titles::FONTS_LOADING)});
    const std::size_t removed = own::remove_own_family(text.fonts_folder, family);
    // Reset before the count is looked at: if nothing was removed, the cached list may be out of
    // date too.
    text.own_families.reset();
    if (removed == 0) {
        return tl::make_unexpected(EditorError{fmt::format("The font {} is not one of your fonts any more.", family)});
    }
    // As with an import: a new book without the family replaces the shared one.
    auto book = std::make_shared<kavro_text::fonts::book::FontBook>(*world->fonts);
    (void)book->remove_family(family);
    auto next = std::make_shared<kavro_text::live::TextWorld>(*world);
    next->fonts = std::move(book);
    kavro_text::live::set_world(std::move(next));
    return {};
}

// Says exactly one message, whether the removal worked or not.
void serve_font_removal(Session& session, TextUi& text, std::string_view family) {
    const auto done = remove_font(text, family);
    session.say(done ? fmt::format("Removed the font {}.", family) : done.error().message);
}

// A file that fails adds its message and the rest still go in. Several files of one family, such
// as regular and bold, give a single name.
FontImport import_font_files(TextUi& text, const std::vector<std::filesystem::path>& files) {
    FontImport out;
    for (const auto& file : files) {
        auto family = import_font(text, file);
        if (!family) {
            out.errors.push_back(std::move(family.error().message));
        } else if (std::find(out.families.begin(), out.families.end(), *family) == out.families.end()) {
            out.families.push_back(std::move(*family));
        }
    }
    // If no file went in, the cached list is left as it is.
    if (!out.families.empty()) text.own_families.reset();
    return out;
}

void serve_font_import(const Services& host, Session& session, TextUi& text) {
    // The request is cleared as it is read, so one request opens one dialog even though this is
    // called again later.
    if (!std::exchange(text.font_import_asked, false)) return;
    // A waiting list gets the family; nothing else waits once this import is over.
    const auto wait = std::exchange(text.font_wait, std::nullopt);
    const auto picked = host.dialogs.ask(
        {kavro_os::dialogs::Kind::OpenMany, "Import fonts", {{"Fonts", {"ttf", "otf", "woff", "woff2"}}}, ""});
    if (auto problem = host.dialogs.take_problem()) {
        session.say(*problem);
        return;
    }
    // Nothing was chosen: the import ends without a message, and the wait taken above stays
    // cleared.
    if (picked.empty()) return;
    const FontImport done = import_font_files(text, picked);
    for (const auto& error : done.errors) session.say(error);
    if (done.families.empty()) return;
    const std::string& first = done.families.front();
    const auto& pick = session.editing.pick;
    // A waiting list comes before the selected overlay, so only one of them receives a font.
    // Either way it is the first family imported; the others are just added.
    if (wait) {
        // The wait is put back with the family filled in, keeping the list it was for.
        text.font_wait = FontWait{wait->list, first};
    } else if (pick.overlay) {
        // The patch carries the font family alone.
        kavro_text::edits::TextPatch p;
        p.typography = kavro_core::json::Object{{"fontFamily", first}};
        (void)titles::change_text(session, *pick.overlay, p);
    }
    for (const auto& family : done.families) session.say(fmt::format("Added the font {}.", family));
}

}  // namespace kavro_editor::editor::text
