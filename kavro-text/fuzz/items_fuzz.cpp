// Arbitrary JSON as a text, shape or chart item (and as text motions), laid out, planned and rasterised into a
// small frame. Nothing may crash or hang; pictures stay within the frame plus its allowance.
#include "support/dejavu_book.h"

#include "kavro_os/fs.h"
#include "kavro_text/charts.h"
#include "kavro_text/engine/motion.h"
#include "kavro_text/fonts/face.h"
#include "kavro_text/live.h"
#include "kavro_text/model/shape.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

using namespace kavro_text;

fonts::book::BookPtr book() {
    // Built on the first call and kept for the life of the process, so later inputs don't load the
    // fonts again.
    static const fonts::book::BookPtr shared = test::dejavu_book();
    return shared;
}

constexpr std::uint32_t FW = 96, FH = 54;

// No raster at all passes. Otherwise the buffer must hold exactly four bytes a pixel, and the
// picture may exceed the frame by 512 on each side: at most 1120 × 1078 for the 96 × 54 frame. The
// size_t factor keeps the product from wrapping at 32 bits.
void check(const std::optional<live::LiveRaster>& r) {
    if (!r) return;
    if (r->rgba.size() != std::size_t{r->width} * r->height * 4) std::abort();
    if (r->width > FW + 2 * 512 || r->height > FH + 2 * 512) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    boost::json::parse_options opts;
    // Deeper nesting comes back as a parse error, and the input ends at the check of ec.
    opts.max_depth = 64;
    boost::system::error_code ec;
    const auto value = boost::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), ec, {}, opts);
    if (ec) return 0;
    engine::motion::MotionBook motions;
    // Used where the input gives no number of that name; a number it does give is passed on
    // unclamped, zero and negative included.
    double t = 0.5, duration = 2, scale = 0.25;
    if (value.is_object()) {
        const auto& o = value.get_object();
        if (const auto* m = o.if_contains("motions"); m && m->is_array())
            motions = engine::motion::MotionBook::from_values(m->get_array());
        if (const auto* v = o.if_contains("t"); v && v->is_number()) t = v->to_number<double>();
        if (const auto* v = o.if_contains("duration"); v && v->is_number()) duration = v->to_number<double>();
        if (const auto* v = o.if_contains("scale"); v && v->is_number()) scale = v->to_number<double>();
    }
    const live::FindMotion find = [&motions](std::string_view id) { return motions.get(id); };
    live::Placement at;
    // Puts the item's origin at the frame's centre, (48, 27); at the default scale a 200 × 120 box
    // covers 50 × 30 pixels.
    at.place = canvas::Affine{scale, 0, 0, scale, FW / 2.0, FH / 2.0};
    at.frame_width = FW;
    at.frame_height = FH;
    at.t = t;
    at.duration = duration;
    if (auto text = model::glyphworks_graphic_of(value)) {
        const auto [w, h] = live::measure_live_text(book(), *text);
        at.rest_width = w;
        at.rest_height = h;
        at.box_width = w;
        check(live::raster_text(book(), find, *text, at));
    }
    // Replaces the measured sizes a text may have left in the placement, which shape and chart
    // share.
    at.rest_width = 200;
    at.rest_height = 120;
    at.box_width = 200;
    if (auto shape = model::glyphworks_shape_of(value)) check(live::raster_shape(book(), find, *shape, at));
    if (auto chart = charts::chart_of(value)) {
        check(live::raster_chart(book(), *chart, at));
        // Writing a chart out and reading it back must give an equal chart; a failed second read
        // is an empty optional, so it aborts too.
        if (charts::chart_of(chart->to_value()) != chart) std::abort();
    }
    return 0;
}
