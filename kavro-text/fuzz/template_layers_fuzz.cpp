// Arbitrary JSON as a library template item: read as a template entry and made into layers in a few frames and
// time scales. Nothing may crash or hang; every layer has an id, lies on a lane, carries the group and spans
// finite times.
#include "support/dejavu_book.h"

#include "kavro_text/registry.h"
#include "kavro_text/template_layers.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace kavro_text;

fonts::book::BookPtr book() {
    static const fonts::book::BookPtr shared = test::dejavu_book();
    return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    boost::json::parse_options opts;
    opts.max_depth = 64;
    boost::system::error_code ec;
    const auto value = boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), ec, {}, opts);
    if (ec) return 0;
    // The item's own id when it names one, so that the entry can read.
    std::string id = "tpl";
    if (const auto* o = value.if_object()) {
        if (const auto* t = o->if_contains("template"); t != nullptr && t->is_object()) {
            if (const auto* i = t->get_object().if_contains("id"); i != nullptr && i->is_string()) {
                id = std::string(i->get_string());
            }
        }
    }
    const auto entry = registry::template_entry_of(id, "Fuzzed", value);
    const boost::json::value& scene = entry ? entry->scene : value;
    const std::size_t elements = template_layers::element_spans(scene).size();
    for (const char* frame : {"16:9", "9:16", "nonsense"}) {
        for (const double scale : {1.0, 0.25}) {
            int n = 0;
            const template_layers::IdMakers ids{[&] { return "v" + std::to_string(++n); },
                                                [&] { return "l" + std::to_string(n); }};
            const auto out = template_layers::template_overlays(book(), scene, {frame, {3}, "group-1", 2, scale}, ids);
            if (out.size() > elements) std::abort();
            for (const auto& o : out) {
                if (o.id.empty() || o.group() != std::optional<std::string_view>("group-1")) std::abort();
                if (!std::isfinite(o.start) || !std::isfinite(o.end)) std::abort();
            }
        }
    }
    (void)template_layers::scene_duration(scene);
    return 0;
}
