// Arbitrary JSON as library items (text looks, text motions, templates) read by the registry, and as a template
// scene and a motion built into preview cards drawn at a small size; the raw bytes as a search query. Nothing may
// crash or hang, and every picture has exactly the size asked for.
#include "support/dejavu_book.h"

#include "kavro_os/fs.h"
#include "kavro_text/cards.h"
#include "kavro_text/fonts/face.h"
#include "kavro_text/registry.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using namespace kavro_text;

fonts::book::BookPtr book() {
    static const fonts::book::BookPtr shared = test::dejavu_book();
    return shared;
}

constexpr std::uint32_t SIDE = 48;

void draw(const cards::CardScene& scene) {
    for (const double t : {scene.still_at, scene.play_from, scene.play_to}) {
        const auto picture = cards::draw_card(book(), {}, scene, SIDE, SIDE, t);
        if (!picture || picture->size() != std::size_t{SIDE} * SIDE * 4) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    boost::json::parse_options opts;
    opts.max_depth = 64;
    boost::system::error_code ec;
    const auto value = boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), ec, {}, opts);
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    (void)registry::matches_query(raw, {std::string(raw), "Glow & Neon"});
    (void)registry::cut(raw, 7);
    if (ec) return 0;
    if (auto preset = registry::look_preset_of("fx-fuzz", "Fuzz", "basic", value)) {
        draw(cards::look_card(*preset));
        (void)registry::filter_looks({*preset}, "all", raw);
    }
    if (const auto* m = value.is_object() ? value.get_object().if_contains("motion") : nullptr;
        m != nullptr && m->is_object() && m->get_object().contains("id") && m->get_object().at("id").is_string()) {
        const std::string id = "anim:text:" + std::string(m->get_object().at("id").get_string());
        if (auto entry = registry::motion_entry_of(id, value)) (void)registry::motion_categories({*entry});
    }
    if (auto tpl = registry::template_entry_of("tp-fuzz", "Fuzz", value))
        draw(cards::template_card(tpl->scene, tpl->preview));
    const cards::FindLook no_looks = [](std::string_view) { return std::optional<registry::LookPreset>(); };
    draw(cards::template_card(value, "checker"));
    draw(cards::phase_card(value, no_looks));
    draw(cards::loop_card(value, no_looks));
    return 0;
}
