// The font book the export tests draw text with: DejaVu Sans (a Debian package installed by scripts/deps) as
// "sans-serif" and the fallback of every family.
#pragma once

#include "support/dejavu_book.h"

#include "kavro_render/live.h"
#include "kavro_text/fonts/book.h"
#include "kavro_text/live.h"

#include <gtest/gtest.h>

namespace frames_test {

inline kavro_text::fonts::book::BookPtr dejavu_book() {
    auto book = kavro_text::test::dejavu_book();
    EXPECT_TRUE(book->has_family("DejaVu Sans"));
    return book;
}

/// Installs a text world over the DejaVu book for the life of the object.
struct WithTextWorld : kavro_text::test::WithTextWorld {
    WithTextWorld() : kavro_text::test::WithTextWorld(dejavu_book()) {}
};

/// A text world and the reader of live graphics (titles, shapes, charts) for the life of the object.
struct WithGraphics : WithTextWorld {
    WithGraphics() { kavro_text::live::install_graphic_reader(); }
    ~WithGraphics() { kavro_render::live::set_graphic_reader(nullptr); }
    WithGraphics(const WithGraphics&) = delete;
    WithGraphics& operator=(const WithGraphics&) = delete;
};

}  // namespace frames_test
