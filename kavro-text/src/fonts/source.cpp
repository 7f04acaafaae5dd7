/*
 * Fills a FontBook from the user's own folder, the project, the downloaded packs, the built-in
 * fonts and the system, in that order. The order decides conflicts: load_project_fonts passes over
 * a family the book already holds, so the user's own fonts come before the project's. build_book
 * runs each source under a guard that turns an exception into a sentence in `problems`. A single
 * font that cannot be read or parsed is skipped without a message.
 */
#include "kavro_text/fonts/source.h"

#include "detail/files.h"
#include "fonts/source_faces.h"
#include "kavro_text/fonts/own.h"

#include <kavro_core/json.h>
#include <kavro_core/project_fonts.h>

#include <fmt/format.h>

#include <exception>
#include <new>

namespace kavro_text::fonts::source {

namespace json = kavro_core::json;
namespace fs = std::filesystem;
using face::Face;
using face::FaceWeight;

OwnLoaded load_own(FontBook& book, const fs::path& folder, const OwnBounds& bounds) {
    OwnLoaded loaded;
    std::size_t held = 0;
    const auto stop = [&] {
        loaded.stopped = fmt::format(
            "Only {} of your own fonts were loaded: the rest would pass the {} faces or {} MB one start takes.",
            loaded.added, bounds.faces, bounds.bytes >> 20);
    };
    for (const auto& e : own::list_own_fonts(folder)) {
        auto family = json::str_of(e, "family");
        auto file = own::file_of(folder, e);
        if (!family || !file) {
            continue;
        }
        // Tested only once another usable entry turns up, so a folder with exactly the allowed
        // number of fonts ends without a message.
        if (loaded.added == bounds.faces) {
            stop();
            break;
        }
        auto bytes = detail::read_bounded(*file, own::MAX_OWN_FONT);
        if (!bytes) {
            continue;
        }
        auto face = Face::create(*bytes, 0, std::string(*family), weight_of(e), italic_of(e));
        if (!face) {
            continue;
        }
        // Checked on the unpacked data the face keeps, which is what stays in memory.
        if ((*face)->data->size() > bounds.bytes - held) {
            stop();
            break;
        }
        // Only a face that fits gets this far, so `held` stays within the bound and the
        // subtraction in the test above cannot wrap. With a bound of 100 and 70 held, a face of 30
        // is added and one of 31 ends the loading.
        held += (*face)->data->size();
        book.add(*face);
        ++loaded.added;
    }
    return loaded;
}

std::size_t load_project_fonts(FontBook& book, const fs::path& project, const boost::json::value& fonts) {
    if (!fonts.is_array()) {
        return 0;
    }
    std::size_t added = 0;
    for (const auto& element : fonts.as_array()) {
        if (!element.is_object()) {
            continue;
        }
        auto family = kavro_core::project_fonts::family_of(element);
        // Asked before this element adds its faces, so one element can bring several weights,
        // while a later element of the same family is skipped once a face has been added.
        if (!family || book.has_family(*family)) {
            continue;
        }
        const auto* faces = kavro_core::project_fonts::faces_of(element);
        if (!faces) {
            continue;
        }
        for (const auto& fv : *faces) {
            if (!fv.is_object()) {
                continue;
            }
            const auto face = kavro_core::project_fonts::face_of(fv.as_object());
            const auto file = face.file;
            // The path must lie under media/fonts/ by name and hold no "..", so it cannot step up
            // out of that folder. A file name such as a..b.ttf is turned down too.
            if (!file || file->size() < 12 || !file->starts_with("media/fonts/") ||
                file->find("..") != std::string_view::npos) {
                continue;
            }
            auto bytes = detail::read_bounded(project / std::string(*file), detail::MAX_FONT_FILE);
            if (bytes &&
                add_file(book, *bytes, 0, std::string(*family), weight_from(face.weight), italic_from(face.style))) {
                ++added;
            }
        }
    }
    return added;
}

namespace {

// Runs one source. Its failure (memory running out part-way) is said in one sentence; the faces it added stay and
// the later sources still run, so that a bad font folder costs its own fonts and never the program.
template <class Load>
void guarded(std::string_view what, std::vector<std::string>& problems, Load load) {
    // bad_alloc has to be caught first: it derives from std::exception, and the general clause
    // would take it and lose the reason.
    try {
        load();
    } catch (const std::bad_alloc&) {
        problems.push_back(fmt::format("{} could not be loaded: there was not enough memory.", what));
    } catch (const std::exception&) {
        problems.push_back(fmt::format("{} could not be loaded.", what));
    }
}

}  // namespace

Built build_book(const Places& places) {
    Built built{std::make_shared<FontBook>(), {}};
    FontBook& book = *built.book;
    auto& problems = built.problems;
    // An empty folder path means that the source is left out, which is not reported as a problem.
    if (!places.own_folder.empty()) {
        guarded("Your own fonts", problems, [&] {
            if (auto stopped = load_own(book, places.own_folder).stopped) {
                problems.push_back(std::move(*stopped));
            }
        });
    }
    if (!places.project_folder.empty()) {
        guarded("The project's fonts", problems,
                [&] { load_project_fonts(book, places.project_folder, places.project_fonts); });
    }
    if (!places.kept_folder.empty()) {
        guarded("The downloaded font packs", problems, [&] { load_kept(book, places.kept_folder); });
    }
    // The last two sources need no folder and run on each call, even when an earlier source has
    // failed.
    guarded("The built-in fonts", problems, [&] { load_ui(book); });
    guarded("The system's fonts", problems, [&] { load_system(book); });
    return built;
}

}  // namespace kavro_text::fonts::source
