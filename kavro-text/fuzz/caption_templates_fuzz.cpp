// Arbitrary bytes as the template JSON of a caption library item, laid out over a few words on two picture sizes
// and drawn at the start, middle and end of each page. Nothing may crash or hang; every page has a finite,
// positive font size and lies in the time of its words.
#include "kavro_core/json.h"
#include "kavro_text/captions/draw.h"
#include "kavro_text/captions/templates.h"
#include "kavro_text/captions/track.h"
#include "support/dejavu_book.h"

#include <boost/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_text;
    using namespace kavro_text::captions;
    static const auto book = test::dejavu_book();
    static auto measure = layout::CanvasMeasure::over(book);
    if (!measure) return 0;
    auto parsed = kavro_core::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    std::string id = "fuzz";
    if (const auto* o = parsed->if_object())
        if (const auto* t = o->if_contains("id"); t != nullptr && t->is_string()) id = std::string(t->get_string());
    const boost::json::value item = boost::json::object{{"template", *parsed}};
    const auto lib = templates::CaptionLibrary::of({{"caption", "", "builtin", &item, std::string_view(id)}});
    const std::vector<TimedWord> words = {{"Hello", 0, 0.4, false},
                                          {"مرحبا", 0.5, 0.9, false},
                                          {"world.", 1.0, 1.3, false},
                                          {"42", 1.4, 1.6, false},
                                          {"again", 3.0, 3.5, false}};
    const auto input = track::track_input(words, std::nullopt, *lib.find(id), std::nullopt);
    for (const auto [w, h] : {std::pair{64.0, 36.0}, std::pair{36.0, 64.0}}) {
        const auto laid = layout::layout_captions(input.words, input.look, *measure, input.extras, w, h);
        auto c = canvas::Canvas::create(64, 64, book);
        if (!c) return 0;
        for (const auto& p : laid.pages) {
            if (!(p.size > 0) || !std::isfinite(p.size)) std::abort();
            if (!(p.start <= p.end)) std::abort();
            for (const double t : {p.start, (p.start + p.end) / 2, p.end - 1e-6})
                draw::draw_captions(*c, laid, t, 64, 64);
        }
    }
    return 0;
}
