// A font book of DejaVu Sans alone (a Debian package installed by scripts/deps), for the tests, fuzzers and
// benchmarks of every library that draws text, and a guard that installs a text world over a book. It asserts
// nothing, so fuzzers can use it: a caller that needs the font checks `has_family("DejaVu Sans")`.
#pragma once

#include "kavro_os/fs.h"
#include "kavro_text/fonts/book.h"
#include "kavro_text/fonts/face.h"
#include "kavro_text/live.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace kavro_text::test {

/// The file of DejaVu Sans.
inline const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// DejaVu Sans (400) as "DejaVu Sans", "sans-serif" and the fallback of every family; without the face when the
/// file cannot be read or parsed.
inline fonts::book::BookPtr dejavu_book() {
    // The file is read once per process (a face keeps its own copy of the bytes); each book still gets a face of its
    // own, so no cache keyed on a face or a book is shared between callers.
    static const std::string file = kavro_os::read_all(DEJAVU).value_or(std::string{});
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
    auto book = std::make_shared<fonts::book::FontBook>();
    if (auto face = fonts::face::Face::create(bytes, 0, "DejaVu Sans", fonts::face::Fixed{400}, false)) {
        book->add(*face);
    }
    book->set_generic("sans-serif", "DejaVu Sans");
    book->add_fallback("DejaVu Sans");
    return book;
}

/// Installs a text world over `book` for the life of the object.
struct WithTextWorld {
    explicit WithTextWorld(fonts::book::BookPtr book) {
        live::set_world(std::make_shared<const live::TextWorld>(live::TextWorld{std::move(book)}));
    }
    ~WithTextWorld() { live::set_world(nullptr); }
    WithTextWorld(const WithTextWorld&) = delete;
    WithTextWorld& operator=(const WithTextWorld&) = delete;
};

}  // namespace kavro_text::test
