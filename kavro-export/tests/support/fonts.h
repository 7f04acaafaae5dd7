// The font book the export tests draw text with: DejaVu Sans (a Debian package installed by scripts/deps) as
// "sans-serif" and the fallback of every family.
#pragma once

#include "support/dejavu_book.h"

#include "kavro_text/fonts/book.h"

#include <gtest/gtest.h>

namespace export_test {

inline kavro_text::fonts::book::BookPtr dejavu_book() {
    auto book = kavro_text::test::dejavu_book();
    EXPECT_TRUE(book->has_family("DejaVu Sans"));
    return book;
}

/// Installs a text world over the DejaVu book for the life of the object.
struct WithTextWorld : kavro_text::test::WithTextWorld {
    WithTextWorld() : kavro_text::test::WithTextWorld(dejavu_book()) {}
};

}  // namespace export_test
