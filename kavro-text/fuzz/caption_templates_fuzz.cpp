// Arbitrary bytes as the template JSON of a caption library item, laid out over a few words on two picture sizes
// and drawn at the start, middle and end of each page and through its entrance and exit. The same JSON may carry
// animation definitions ("anims": definition objects) and a track's animation choice ("choice"), which give the
// layout its motion. Nothing may crash or hang; every page has a finite, positive font size and lies in the time
// of its words.
#include "kavro_core/json.h"
#include "kavro_text/captions/draw.h"
#include "kavro_text/captions/motion.h"
#include "kavro_text/captions/settings.h"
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
    // Animation definitions become library items of their own ids.
    std::vector<boost::json::value> anim_items;
    std::vector<std::string> anim_ids;
    if (const auto* o = parsed->if_object())
        if (const auto* a = o->if_contains("anims"); a != nullptr && a->is_array())
            for (const auto& d : a->get_array()) {
                const auto* def = d.if_object();
                const auto* did = def != nullptr ? def->if_contains("id") : nullptr;
                anim_ids.push_back(std::string(anims::ANIM_ITEM_PREFIX) +
                                   (did != nullptr && did->is_string() ? std::string(did->get_string()) : ""));
                anim_items.push_back(boost::json::object{{"definition", d}});
            }
    std::vector<templates::ItemRef> items{{"caption", "", "builtin", &item, std::string_view(id)}};
    for (std::size_t i = 0; i < anim_items.size(); ++i)
        items.push_back({"animation", "", "builtin", &anim_items[i], std::string_view(anim_ids[i])});
    const auto lib = templates::CaptionLibrary::of(items);
    std::optional<settings::AnimChoice> choice;
    if (const auto* o = parsed->if_object())
        if (const auto* ch = o->if_contains("choice")) {
            const kavro_core::json::Value stored = boost::json::object{{"on", true}, {"template", id}, {"anim", *ch}};
            if (const auto s = settings::read_settings(&stored)) choice = s->anim;
        }
    const auto motion = motion::caption_motion(*lib.find(id), choice, lib.animations());
    const std::vector<TimedWord> words = {{"Hello", 0, 0.4, false},
                                          {"مرحبا", 0.5, 0.9, false},
                                          {"world.", 1.0, 1.3, false},
                                          {"42", 1.4, 1.6, false},
                                          {"again", 3.0, 3.5, false}};
    const auto input = track::track_input(words, std::nullopt, *lib.find(id), std::nullopt);
    for (const auto [w, h] : {std::pair{64.0, 36.0}, std::pair{36.0, 64.0}}) {
        auto laid = layout::layout_captions(input.words, input.look, *measure, input.extras, w, h);
        if (motion) laid.motion = std::make_shared<const motion::CaptionMotion>(*motion);
        auto c = canvas::Canvas::create(64, 64, book);
        if (!c) return 0;
        for (const auto& p : laid.pages) {
            if (!(p.size > 0) || !std::isfinite(p.size)) std::abort();
            if (!(p.start <= p.end)) std::abort();
            for (const double t : {p.start, p.start + 0.1, (p.start + p.end) / 2, p.end - 0.1, p.end - 1e-6})
                draw::draw_captions(*c, laid, t, 64, 64);
        }
    }
    return 0;
}
