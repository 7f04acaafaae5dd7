// Arbitrary text as the CSS texts of fonts, colours and filters, and as a family name. Nothing may crash or
// hang; results are whatever the readers make of it.
#include "kavro_text/canvas/color.h"
#include "kavro_text/canvas/filter.h"
#include "kavro_text/fonts/book.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_text;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)fonts::book::parse_font(text);
    (void)fonts::book::key(text);
    (void)canvas::color::parse_color(text);
    (void)canvas::filter::parse_filter(text);
    return 0;
}
