// Drawing a card scene: the backdrop, then each element laid out at the scene's own size, planned at the card
// time and painted through the scene-to-picture fit.
#include "kavro_text/cards.h"

#include "kavro_core/library/title_cards.h"
#include "kavro_core/text.h"
#include "kavro_text/canvas/color.h"
#include "kavro_text/engine/compose.h"
#include "kavro_text/engine/paint.h"
#include "kavro_text/engine/place.h"
#include "kavro_text/engine/warp.h"
#include "kavro_text/layout.h"
#include "kavro_text/model.h"
#include "kavro_text/model/shape.h"

#include "detail/json_out.h"

#include <boost/json/object.hpp>

#include <algorithm>
#include <cmath>

namespace kavro_text::cards {

namespace json = boost::json;

namespace {

// Text that does not parse as a colour gives a default Rgba instead of an error, so callers can
// use the result directly.
canvas::Rgba colour(std::string_view css) { return canvas::color::parse_color(css).value_or(canvas::Rgba{}); }

// Fills the whole area with the darker base first, then lays the second colour over every other
// cell. The cell is a 24th of the shorter side, rounded, and at least 6: a 1920 by 1080 picture
// gets cells of 45, while a side of 100 would give 4 and is raised to 6. The lower bound also
// keeps the loop step above zero.
void paint_checker(canvas::Canvas& c, double w, double h) {
    c.set_fill(canvas::Solid{colour("#2b2b31")});
    c.fill_rect(0, 0, w, h);
    c.set_fill(canvas::Solid{colour("#1d1d22")});
    // Written as a negated test so that a height that is not a number returns here too.
    if (!(h > 0)) return;
    const double cell = std::max(std::round(std::min(w, h) / 24), 6.0);
    for (double y = 0; y < h; y += cell) {
        // y grows by whole cells, so the quotient is the row index. Odd rows start one cell in and
        // x moves two cells at a time, which makes the pattern alternate.
        const auto row = static_cast<long long>(y / cell);
        for (double x = row % 2 == 1 ? cell : 0; x < w; x += 2 * cell) c.fill_rect(x, y, cell, cell);
    }
}

// The three motion slots of an item over the element's span.
template <class Item>
engine::compose::MotionSlots slots_of(const Item& item, double start, double end) {
    // An empty slot becomes a null pointer. The others point into the item itself, so the item
    // must stay alive for as long as the slots are in use.
    return {item.in_ ? &*item.in_ : nullptr, item.loop_ ? &*item.loop_ : nullptr, item.out ? &*item.out : nullptr,
            start, end};
}

// Holds the scene by reference, so it must not outlive it. The scale s is the same one that
// to_picture carries, kept apart because draw_text needs it as a plain number.
struct Fit {
    const CardScene& scene;
    Affine to_picture;  ///< scene units to picture pixels
    double s = 1;       ///< picture pixels per scene unit
};

// Paints one shape element, or nothing when its recipe does not read as a shape, its clock is not
// live at t, or it is all but transparent. Sizes are worked out in scene units; the fit to pixels
// comes in only with the final matrix.
void draw_shape(canvas::Canvas& c, const FindMotion& find_motion, const Fit& fit, const json::value& e,
                const json::value& placement, double start, double end, double t) {
    const auto item = model::glyphworks_shape_of(shape_recipe_of(e));
    if (!item) return;
    const auto element = kavro_core::library::title_cards::element_of(e);
    // Width and height are fractions of the scene: 0.5 on a scene 1920 wide gives a box of 960. A
    // missing one gives a box of 0 on that side.
    const double bw = fit.scene.width * element.width.value_or(0);
    const double bh = fit.scene.height * element.height.value_or(0);
    // The seed is the length of the id in UTF-16 units, so it stays the same from frame to frame.
    // Ids of equal length share a seed, and an element with no id gets 0.
    const std::size_t seed = element.id ? kavro_core::text::utf16_length(*element.id) : 0;
    const auto plan = engine::compose::plan_shape(slots_of(*item, start, end), seed, find_motion, bw, bh, t);
    // The negated comparison also drops an opacity that is not a number.
    if (!plan.clock.live || !(plan.opacity > 0.001)) return;
    // This matrix takes the box to scene units, and the fit then takes those to picture pixels, so
    // the fit stands first in the product.
    const Affine m = element_matrix(placement, fit.scene.width, fit.scene.height, bw, bh);
    engine::paint::paint_planned_shape(c, *item, plan, engine::place::multiply(fit.to_picture, m), fit.scene.width,
                                       fit.scene.height);
}

// Text has no height of its own in the element: it is laid out first, and the height of that
// layout then goes into the matrix that centres it.
void draw_text(canvas::Canvas& c, const FindMotion& find_motion, const Fit& fit, const json::value& e,
               const json::value& placement, double start, double end, double t) {
    const auto item = model::glyphworks_graphic_of(text_recipe_of(e));
    if (!item) return;
    const auto p = kavro_core::library::title_cards::placement_of(placement);
    // The wrap width comes from the scene and not from the picture, so lines break at the same
    // places in a small tile and in a large one.
    const double wrap = fit.scene.width * p.box_width.value_or(DEFAULT_BOX_WIDTH);
    const auto layout = layout::get_layout(c.book_ptr(), item->text, item->typography, item->spans, wrap);
    if (layout->pieces.empty()) return;
    const auto plan = engine::compose::plan_text(slots_of(*item, start, end), *layout, find_motion, t);
    if (!plan.clock.live) return;
    const Affine m = element_matrix(placement, fit.scene.width, fit.scene.height, wrap, layout->height);
    // Picture pixels per layout unit, from the fit and the element's own scale together: a fit of
    // 0.5 with an element scale of 2 gives 1.
    const double k = fit.s * p.scale.value_or(1);
    engine::paint::TextPaintInput input;
    // The input keeps bare pointers to the look and the layout. Both belong to locals of this
    // function, which live until the paint call has returned.
    input.look = &item->look;
    input.layout = layout.get();
    input.letter_spacing = item->typography.letter_spacing;
    input.bubble = item->bubble;
    // A card bends text on its curve but never along a drawn path.
    if (!item->typography.vertical && item->typography.curve)
        input.warps = engine::warp::curve_warps(*layout, *item->typography.curve);
    input.underline = item->typography.underline;
    engine::paint::paint_planned_text(c, input, plan, engine::place::multiply(fit.to_picture, m),
                                      engine::paint::Quick::Yes, t, k);
}

}  // namespace

// Any name not listed here, "dark" among them, gets the dark radial gradient, so an unknown
// backdrop still paints something. "none" is the one name that leaves the canvas as it was.
void paint_backdrop(canvas::Canvas& c, std::string_view name, double w, double h) {
    c.save();
    // The transform is reset so that w and h count canvas pixels whatever the caller had set; the
    // restore at the end brings the caller's state back.
    c.state.transform = Affine{};
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    if (name == "none") {
        // Clear: nothing to paint.
    } else if (name == "light") {
        c.set_fill(canvas::Linear{0, 0, 0, fh, {{0.f, colour("#fafafa")}, {1.f, colour("#e4e4e7")}}});
        c.fill_rect(0, 0, w, h);
    } else if (name == "media" || name == "gradient") {
        c.set_fill(canvas::Linear{
            0, 0, fw, fh, {{0.f, colour("#1e3a8a")}, {0.55f, colour("#7c3aed")}, {1.f, colour("#db2777")}}});
        c.fill_rect(0, 0, w, h);
    } else if (name == "checker") {
        paint_checker(c, w, h);
    } else {
        // The centre sits a little above the middle. At 1920 by 1080 it is at 960, 486 with a
        // radius of about 1322.
        const auto cx = static_cast<float>(0.5 * w), cy = static_cast<float>(0.45 * h);
        c.set_fill(canvas::Radial{cx,
                                  cy,
                                  cx,
                                  cy,
                                  static_cast<float>(0.6 * std::hypot(w, h)),
                                  {{0.f, colour("#1d1d25")}, {1.f, colour("#09090c")}}});
        c.fill_rect(0, 0, w, h);
    }
    c.restore();
}

// Returns nothing only when the canvas cannot be made, which keeps that failure apart from the
// empty bytes of a picture with no pixels. Elements are painted in list order, so a later one
// covers an earlier one.
std::optional<std::vector<std::uint8_t>> draw_card(const fonts::book::BookPtr& fonts, const FindMotion& find_motion,
                                                   const CardScene& scene, std::uint32_t width, std::uint32_t height,
                                                   double t) {
    // The canvas raises a side of 0 to 1; a picture of no pixels has no bytes.
    if (width == 0 || height == 0) return std::vector<std::uint8_t>{};
    auto made = canvas::Canvas::create(width, height, fonts);
    if (!made) return std::nullopt;
    canvas::Canvas& c = *made;
    const double w = width, h = height;
    paint_backdrop(c, scene.backdrop, w, h);
    if (!scene.elements.empty()) {
        // The scene fitted into the picture, centred, keeping its proportions; a quotient that is not a number
        // is passed over.
        const double s = std::fmin(w / scene.width, h / scene.height);
        // Half of what is left over goes on each side. A 1920 by 1080 scene in a 400 by 400
        // picture has s of about 0.208 and fills 400 by 225, so ox is 0 and oy is 87.5.
        const double ox = (w - scene.width * s) / 2, oy = (h - scene.height * s) / 2;
        const Fit fit{scene, Affine{s, 0, 0, s, ox, oy}, s};
        for (const auto& e : scene.elements) {
            const auto element = kavro_core::library::title_cards::element_of(e);
            const json::value placement =
                element.placement != nullptr ? *element.placement : json::value(json::object{});
            // An element without times runs from 0 to 4.
            const double start = element.start.value_or(0), end = element.end.value_or(4);
            // Every type other than "shape" is tried as text, and draw_text drops it if its recipe
            // does not read as a text item.
            if (element.type == "shape")
                draw_shape(c, find_motion, fit, e, placement, start, end, t);
            else
                draw_text(c, find_motion, fit, e, placement, start, end, t);
        }
    }
    return c.rgba();
}

}  // namespace kavro_text::cards
