/*
 * Turns the elements of a template scene into overlay layers for a frame of any size. Each element
 * is first made into a visual with a centre in design pixels, by shape_visual or text_visual, then
 * its times are moved to the playhead and its position is converted to fractions of the frame.
 * Elements that cannot be made, read back or timed are left out, so the result can be shorter than
 * the scene's list. The scene is only read; new ids come from the caller's makers.
 */
#include "kavro_text/template_layers.h"

#include "kavro_text/cards.h"
#include "kavro_text/live.h"
#include "kavro_text/model.h"

#include "detail/json_out.h"

#include <kavro_core/edits/live_text.h>
#include <kavro_core/library/registry.h>
#include <kavro_core/library/title_cards.h>
#include <kavro_core/templates.h>

#include <boost/json/object.hpp>

#include <cmath>
#include <optional>

namespace kavro_text::template_layers {

namespace json = boost::json;
namespace lt = kavro_core::edits::live_text;
namespace title_cards = kavro_core::library::title_cards;
using detail::float_or_null;
using kavro_core::overlays::Overlay;

namespace {

constexpr double DEGREES = 0.017453292519943295;

// A made visual, and its centre in design pixels.
struct Made {
    kavro_core::model::Visual visual;
    double x = 0;
    double y = 0;
};

// x and y are fractions of the design frame and rotation is in degrees. An element without a
// placement keeps these defaults.
struct Anchor {
    double x = 0, y = 0, scale = 1, rotation = 0;
};

Anchor anchor_of(const title_cards::ElementParts& element) {
    Anchor a;
    if (element.placement == nullptr) return a;
    const auto p = title_cards::placement_of(*element.placement);
    a.x = p.x.value_or(0);
    a.y = p.y.value_or(0);
    a.scale = p.scale.value_or(1);
    a.rotation = p.rotation.value_or(0);
    return a;
}

// The view points into v, so v must outlive it.
std::optional<std::string_view> text_member(const json::value& v, std::string_view key) {
    const auto* m = detail::member(v, key);
    return m != nullptr && m->is_string() ? std::optional<std::string_view>(m->get_string()) : std::nullopt;
}

Made shape_visual(const json::value& element, const title_cards::ElementParts& parts, const Anchor& a,
                  const IdMakers& ids) {
    json::value recipe = cards::shape_recipe_of(element);
    // The name is the recipe's label, else the element's shape, else empty. It may point into
    // `recipe`, which therefore has to live until the visual is made.
    const std::string_view name = text_member(recipe, "label").value_or(text_member(element, "shape").value_or(""));
    auto visual = lt::live_visual(ids.visual(), name, recipe, parts.width.value_or(0) * DESIGN_WIDTH,
                                  parts.height.value_or(0) * DESIGN_HEIGHT);
    return {std::move(visual), DESIGN_WIDTH * a.x, DESIGN_HEIGHT * a.y};
}

std::optional<Made> text_visual(const fonts::book::BookPtr& fonts, const json::value& element, const Anchor& a,
                                const IdMakers& ids) {
    json::value recipe = cards::text_recipe_of(element);
    // An element whose recipe gives no graphic makes no visual, and template_overlays skips it.
    const auto graphic = model::glyphworks_graphic_of(recipe);
    if (!graphic) return std::nullopt;
    const live::TextArea area = live::text_area(fonts, *graphic);
    const auto [mw, mh] = live::measure_live_text(fonts, *graphic);
    auto visual = lt::live_visual(ids.visual(), lt::live_text_name(graphic->text), recipe, mw, mh);
    // The box's centre away from the centre of the layout area, turned with the element.
    const double cx = a.scale * (area.box_x + area.box_w / 2 - area.wrap / 2);
    const double cy = a.scale * (area.box_y + area.box_h / 2 - area.height / 2);
    const double theta = a.rotation * DEGREES;
    return Made{std::move(visual), DESIGN_WIDTH * a.x + std::cos(theta) * cx - std::sin(theta) * cy,
                DESIGN_HEIGHT * a.y + std::sin(theta) * cx + std::cos(theta) * cy};
}

// The visual as the document reads it back; none when it does not read.
std::optional<kavro_core::model::Visual> readable(const kavro_core::model::Visual& v) {
    auto read = kavro_core::model::read_visual(kavro_core::model::write_visual(v));
    if (!read) return std::nullopt;
    return std::move(*read);
}

}  // namespace

double scene_duration(const json::value& scene) {
    const auto parts = kavro_core::library::registry::scene_of(scene);
    // A missing duration and one that is not a number both give the default.
    if (parts.duration == nullptr || !parts.duration->is_number()) return DEFAULT_DURATION;
    return parts.duration->to_number<double>();
}

std::vector<std::pair<double, double>> element_spans(const json::value& scene) {
    std::vector<std::pair<double, double>> out;
    const auto parts = kavro_core::library::registry::scene_of(scene);
    if (parts.elements == nullptr) return out;
    for (const auto& e : *parts.elements) {
        const auto element = title_cards::element_of(e);
        // Adds a pair for every element, with 0 for a missing time, so the index matches the
        // scene's list. The layers of template_overlays need not line up with it.
        out.emplace_back(element.start.value_or(0), element.end.value_or(0));
    }
    return out;
}

std::vector<Overlay> template_overlays(const fonts::book::BookPtr& fonts, const json::value& scene, const Placing& at,
                                       const IdMakers& ids) {
    std::vector<Overlay> out;
    const auto parts = kavro_core::library::registry::scene_of(scene);
    if (parts.elements == nullptr) return out;
    const auto [fw, fh] = lt::frame_pixels(at.frame);
    // The smaller ratio lets the whole design fit the frame; in a frame of other proportions it is
    // centred, with space left on two sides.
    const double k = std::min(fw / DESIGN_WIDTH, fh / DESIGN_HEIGHT);
    for (std::size_t i = 0; i < parts.elements->size(); ++i) {
        const json::value& e = (*parts.elements)[i];
        const auto element = title_cards::element_of(e);
        const Anchor a = anchor_of(element);
        std::optional<Made> made;
        if (element.type == "shape") {
            made = shape_visual(e, element, a, ids);
        } else {
            made = text_visual(fonts, e, a, ids);
        }
        if (!made) continue;
        auto visual = readable(made->visual);
        if (!visual) continue;
        // Element times are relative to the playhead: playhead 10, time scale 2 and start 1.5 give
        // 13.
        const double start = kavro_core::templates::round3(at.playhead + at.time_scale * element.start.value_or(0));
        const double end = kavro_core::templates::round3(at.playhead + at.time_scale * element.end.value_or(0));
        // Times too large to be held in milliseconds make no layer.
        if (!std::isfinite(start) || !std::isfinite(end)) continue;
        const auto [vw, vh] = lt::content_size(*visual);
        Overlay layer;
        // The layer id is taken after the last test that can skip the element, so skipped ones use
        // up none.
        layer.id = ids.layer();
        // Lanes go by the element's index in the scene, not by the layers made so far, so a
        // skipped element does not shift those after it. Past the end of the given lanes the index
        // itself is used.
        layer.lane = i < at.lanes.size() ? at.lanes[i] : i;
        layer.start = start;
        layer.end = end;
        layer.visual = std::move(*visual);
        kavro_core::json::set(layer.extra, "group", json::value(at.group));
        // x and y are offsets from the frame's centre as fractions of its width and height, so the
        // middle of the design gives 0. When the width sets k, the design's right edge gives 0.5.
        // The size for natural_scale comes from the visual as read back, the one stored in the
        // layer.
        kavro_core::json::set(layer.extra, "transform",
                              json::object{{"scale", float_or_null(k * a.scale * lt::natural_scale(vw, vh, fw, fh))},
                                           {"x", float_or_null((made->x - DESIGN_WIDTH / 2) * k / fw)},
                                           {"y", float_or_null((made->y - DESIGN_HEIGHT / 2) * k / fh)},
                                           {"rotation", float_or_null(a.rotation)}});
        out.push_back(std::move(layer));
    }
    return out;
}

}  // namespace kavro_text::template_layers
