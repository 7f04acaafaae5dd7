// Arbitrary bytes as a font file: loaded as a face (the first byte picks the collection index), filed in a
// book, a mixed string shaped with it, its glyph outlines read and the string drawn on a small canvas. Nothing
// may crash, hang or grow without bound.
#include "kavro_text/canvas.h"
#include "kavro_text/fonts/face.h"
#include "kavro_text/fonts/shape.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_text;
    if (size == 0) {
        return 0;
    }
    std::span<const std::uint8_t> bytes(data + 1, size - 1);
    (void)fonts::face::Face::name_family(bytes, data[0] % 3);
    auto face = fonts::face::Face::create(bytes, data[0] % 3, "Fuzz", fonts::face::Range{100, 900}, data[0] & 0x80);
    if (!face) {
        return 0;
    }
    auto book = std::make_shared<fonts::book::FontBook>();
    book->add(*face);
    fonts::book::FontSpec spec{{"Fuzz"}, 650, 24, true};
    auto shaped = fonts::shape::shape(*book, spec, "Ab fi हि 中 ‏שלום", fonts::shape::Direction::Ltr, 1.5f);
    for (const auto& g : shaped.glyphs) {
        (void)fonts::shape::outline(shaped.uses[g.use_index], g.id);
    }
    auto canvas = canvas::Canvas::create(64, 32, book);
    if (canvas) {
        canvas->set_font("bold 20px Fuzz");
        canvas->fill_text("Ab fi हि", 2, 24);
        canvas->set_font("300px Fuzz");
        canvas->stroke_text("A", -40, 200);
    }
    return 0;
}
