/*
 * Makes a shape from a kind and a colour: first a graphic object with a size, then a name read
 * back from that graphic, then a visual with a fresh id, and at last a layer through place_layer.
 * The name is derived from the stored fields and not from the kind asked for, so a graphic from
 * elsewhere can be named the same way. That ties the two together: a change to the fields written
 * for a kind has to be matched where the name is worked out.
 */
#include "kavro_editor/editor/stickers/actions.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cmath>

#include "kavro_core/edits/live_text.h"
#include "kavro_core/shape_graphic.h"
#include "kavro_text/shapes.h"

// Live shapes: a shape's graphic, size and name, and placing a new one as a layer.
namespace kavro_editor::editor::stickers {
namespace {

namespace json = kavro_core::json;
namespace model = kavro_core::model;

// A clock set before 1970 gives 0 and not a negative number, which live_shape_visual couldn't
// validly cast to an unsigned integer.
double millis_now() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return ms > 0 ? static_cast<double>(ms) : 0;
}

// Shared by all shapes made in this run, so two made in the same millisecond still get different
// numbers.
std::atomic<std::uint64_t> shape_counter{0};

double three_places(double v) { return std::floor(v * 1000 + 0.5) / 1000; }

}  // namespace

// Closed shapes take their paint from the outline choice. The two line kinds return before that:
// they are always a stroke without paint, so the outline choice has no effect on them.
LiveShape live_shape_for(std::string_view kind, std::string_view colour, Outline outline) {
    json::Object g{{"kind", "glyphworks-shape"}, {"opacity", 1}, {"radius", 0}};
    // An outlined shape has a stroke and its paint set to none; a filled one has solid paint and
    // no stroke at all.
    auto fill = [&] {
        if (outline == Outline::Yes) {
            json::set(g, "paint", json::Object{{"kind", "none"}});
            json::set(g, "stroke", json::Object{{"color", colour}, {"width", 24.0}});
        } else {
            json::set(g, "paint", json::Object{{"kind", "solid"}, {"color", colour}});
        }
    };
    if (kind == "line" || kind == "lineArrow") {
        const bool arrow = kind == "lineArrow";
        json::set(g, "shape", "path");
        json::set(g, "points", json::Array{json::Array{0, 0.5}, json::Array{1, 0.5}});
        json::set(g, "closed", false);
        json::set(g, "paint", json::Object{{"kind", "none"}});
        json::Object stroke{{"color", colour}, {"width", 16.0}};
        // Only the end gets a cap, and this one field is what makes live_shape_name say "Line
        // arrow" and not "Line".
        if (arrow) stroke["end"] = "arrow";
        json::set(g, "stroke", std::move(stroke));
        return {std::move(g), 600, arrow ? 80.0 : 40.0};
    }
    fill();
    // Both kinds are stored as "rect" and differ only in the radius, 80 or 0, which is how the
    // name tells them apart later.
    if (kind == "square" || kind == "rounded") {
        json::set(g, "shape", "rect");
        json::set(g, "radius", kind == "rounded" ? 80.0 : 0.0);
        return {std::move(g), 400, 400};
    }
    if (kind == "circle") {
        json::set(g, "shape", "ellipse");
        return {std::move(g), 400, 400};
    }
    // Any other kind is stored under its own name. If no outline is known for it, or its bounds
    // are flat, it keeps 400 by 400.
    json::set(g, "shape", json::Value(kind));
    double w = 400, h = 400;
    if (const auto cmds = kavro_text::shapes::unit(kind)) {
        const auto b = kavro_text::shapes::bounds_of(*cmds);
        const double bw = b[2] - b[0], bh = b[3] - b[1];
        if (bw > 0 && bh > 0) {
            // The longer side stays 400 and the other follows the outline's proportions. Bounds of
            // 1 by 0.8 give a ratio of 1.25 and a height of 320; a ratio of 0.5 gives a width of
            // 200.
            const double r = bw / bh;
            if (r >= 1) {
                h = three_places(400 / r);
            } else {
                w = three_places(400 * r);
            }
        }
    }
    return {std::move(g), w, h};
}

std::string shape_name(std::string_view kind) {
    static constexpr std::pair<std::string_view, std::string_view> NAMES[] = {{"line", "Line"},
                                                                              {"lineArrow", "Line arrow"},
                                                                              {"arrow", "Arrow"},
                                                                              {"triangle", "Triangle"},
                                                                              {"rounded", "Rounded square"},
                                                                              {"square", "Square"},
                                                                              {"circle", "Circle"},
                                                                              {"heart", "Heart"},
                                                                              {"star", "Star"}};
    for (const auto& [k, name] : NAMES) {
        if (k == kind) return std::string(name);
    }
    return "Shape";
}

// A label that isn't empty wins over everything else. After it the stored shape decides; the names
// that live_shape_for rewrites ("ellipse", "path", "rect") are handled here and the rest go to
// shape_name.
std::string live_shape_name(const json::Value& graphic) {
    const json::Object* g = graphic.if_object();
    if (g == nullptr) return "Shape";
    const auto live = kavro_core::shape_graphic::live_shape_of(*g);
    if (live.label && !live.label->empty()) return std::string(*live.label);
    const auto shape = live.shape;
    if (!shape) return "Shape";
    if (*shape == "ellipse") return "Circle";
    if (*shape == "path") {
        if (live.closed) return "Drawn shape";
        std::optional<std::string_view> cap;
        // The start cap is looked at only when there is no end cap, so a line with some other cap
        // at its end is a "Line" even if its start has an arrow.
        if (live.stroke) cap = live.stroke->end ? live.stroke->end : live.stroke->start;
        return cap == std::optional<std::string_view>("arrow") ? "Line arrow" : "Line";
    }
    if (*shape == "rect") {
        const auto r = live.radius;
        return r && *r > 0 ? "Rounded square" : "Square";
    }
    return shape_name(*shape);
}

std::optional<model::Visual> live_shape_visual(const json::Value& graphic, double width, double height) {
    const std::uint64_t n = shape_counter.fetch_add(1);
    // Time and counter are written in hex with nothing between them: 0x18f and 2 give
    // "shape-18f2".
    const std::string id = fmt::format("shape-{:x}{:x}", static_cast<std::uint64_t>(millis_now()), n);
    model::Visual v = kavro_core::edits::live_text::live_visual(id, live_shape_name(graphic), graphic, width, height);
    // Written out and read back, so the layer gets the visual as a saved project would give it,
    // and one that read_visual refuses is turned away here.
    json::Object whole = model::write_visual(v);
    auto read = model::read_visual(std::move(whole));
    if (!read) return std::nullopt;
    return std::move(*read);
}

// A refused visual returns nothing without a message; place_layer gives its own messages for the
// limits.
std::optional<std::string> add_live_shape(Session& s, std::string_view kind, std::string_view colour, Outline outline,
                                          const Spot& at) {
    LiveShape shape = live_shape_for(kind, colour, outline);
    const std::string name = live_shape_name(shape.graphic);
    auto visual = live_shape_visual(shape.graphic, shape.width, shape.height);
    if (!visual) return std::nullopt;
    return place_layer(s, std::move(*visual), name, std::nullopt, at);
}
}  // namespace kavro_editor::editor::stickers
