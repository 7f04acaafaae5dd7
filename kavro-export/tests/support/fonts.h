// The font book the export tests draw text with: DejaVu Sans (a Debian package installed by scripts/deps) as
// "sans-serif" and the fallback of every family.
#pragma once

#include "kavro_os/fs.h"
#include "kavro_text/fonts/book.h"
#include "kavro_text/fonts/face.h"
#include "kavro_text/live.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace export_test {

inline std::shared_ptr<const kavro_text::fonts::book::FontBook> dejavu_book() {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string file = kavro_os::read_all(path).value_or(std::string{});
    const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
    auto face =
        kavro_text::fonts::face::Face::create(bytes, 0, "DejaVu Sans", kavro_text::fonts::face::Fixed{400}, false);
    EXPECT_TRUE(face.has_value());
    auto book = std::make_shared<kavro_text::fonts::book::FontBook>();
    if (face) book->add(*face);
    book->set_generic("sans-serif", "DejaVu Sans");
    book->add_fallback("DejaVu Sans");
    return book;
}

/// Installs a text world over the DejaVu book for the life of the object.
struct WithTextWorld {
    WithTextWorld() {
        kavro_text::live::set_world(
            std::make_shared<const kavro_text::live::TextWorld>(kavro_text::live::TextWorld{dejavu_book()}));
    }
    ~WithTextWorld() { kavro_text::live::set_world(nullptr); }
    WithTextWorld(const WithTextWorld&) = delete;
    WithTextWorld& operator=(const WithTextWorld&) = delete;
};

}  // namespace export_test
