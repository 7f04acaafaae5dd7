// The built-in text values. Integer and floating-point literals below are deliberate: 10.0 and 10 are written
// differently in the saved project, and projects hold these values unchanged.
#include "kavro_text/build.h"

#include "detail/json_out.h"
#include "kavro_core/library/registry.h"
#include "kavro_core/motion_slot.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <array>

namespace kavro_text::build {

namespace json = boost::json;
using detail::float_or_null;

namespace {

// One preset in compact form, turned into JSON by look_of_row. A row has at most one decoration,
// because extra picks a single case.
struct StyleRow {
    std::string_view id;
    std::string_view label;
    // Without a value the preset keeps the white fill that look supplies.
    std::optional<std::string_view> fill;
    // Decides what color applies to; width is read for Stroke alone, and None reads neither.
    enum class Extra { None, Stroke, Shadow, Box } extra = Extra::None;
    std::string_view color;  ///< of the stroke, shadow or box
    double width = 0;        ///< of the stroke
};

using E = StyleRow::Extra;
// The order here is the order preset_styles returns. A new row needs the array size raised too: a
// row too many does not compile, while a size too large leaves a blank preset at the end.
constexpr std::array<StyleRow, 12> STYLES{{
    {"ps-plain", "Plain", std::nullopt, E::None, "", 0},
    {"ps-white-outline", "White, black outline", std::nullopt, E::Stroke, "#000000", 10.0},
    {"ps-black-outline", "Black, white outline", "#111111", E::Stroke, "#ffffff", 10.0},
    {"ps-white-shadow", "White, shadow", std::nullopt, E::Shadow, "#000000", 0},
    {"ps-yellow", "Yellow", "#ffe14d", E::Stroke, "#111111", 10.0},
    {"ps-red", "Red", "#ff3b3b", E::Stroke, "#ffffff", 9.0},
    {"ps-orange", "Orange", "#ff8a1f", E::Stroke, "#ffffff", 9.0},
    {"ps-blue", "Blue", "#2f9bff", E::Stroke, "#ffffff", 9.0},
    {"ps-green", "Green", "#2ee86b", E::Stroke, "#111111", 10.0},
    {"ps-white-box", "On a white box", "#111111", E::Box, "#ffffff", 0},
    {"ps-black-box", "On a black box", std::nullopt, E::Box, "#111111", 0},
    {"ps-yellow-box", "On a yellow box", "#111111", E::Box, "#ffe14d", 0},
}};

// Collects just what differs from the defaults and leaves the rest to look. For ps-red, extra
// holds the fill #ff3b3b and one white stroke of width 9.0, while the opacity and the empty
// shadows and glows come from look.
json::value look_of_row(const StyleRow& row) {
    json::object extra;
    if (row.fill) extra["fill"] = solid(*row.fill);
    switch (row.extra) {
        case E::None:
            break;
        case E::Stroke:
            // Strokes and shadows are arrays even with one entry, whereas background is a single
            // object; part_on keeps to the same forms.
            extra["strokes"] = json::array{stroke(row.color, row.width)};
            break;
        case E::Shadow:
            extra["shadows"] = json::array{shadow(row.color, 0.0, 6.0, 14.0, 0.7)};
            break;
        case E::Box:
            extra["background"] = bg_box(row.color, 14.0, 26.0, 12.0);
            break;
    }
    return look(extra);
}

}  // namespace

std::vector<PresetStyle> preset_styles() {
    std::vector<PresetStyle> out;
    out.reserve(STYLES.size());
    for (const auto& row : STYLES) out.push_back({row.id, row.label, look_of_row(row)});
    return out;
}

// 150, 900 and the spacing 0 are integers and 1.12 is floating point; writing 150.0 would change
// what is saved.
json::value default_typography() {
    return json::object{{"fontFamily", "Montserrat"}, {"fontSize", 150},   {"fontWeight", 900},  {"italic", false},
                        {"underline", false},         {"align", "center"}, {"letterSpacing", 0}, {"lineHeight", 1.12},
                        {"textCase", "none"}};
}

json::value default_glyphworks(std::string_view text, double wrap) {
    json::value typography = default_typography();
    // A reference into typography, so the edits have to be done before that value is moved into
    // item.
    auto& t = typography.get_object();
    t["fontFamily"] = "Montserrat";
    // Weight 700 and size 96 replace 900 and 150; alignment, line height and the other entries
    // stay as default_typography set them.
    t["fontWeight"] = 700;
    t["fontSize"] = 96;
    json::object extra;
    extra["shadows"] = json::array{shadow("#000000", 0.0, 4.0, 12.0, 0.45)};
    json::object item;
    item["kind"] = "glyphworks";
    item["text"] = text;
    item["typography"] = std::move(typography);
    item["look"] = look(extra);
    item["wrap"] = float_or_null(wrap);
    return item;
}

// The defaults are set first and extra is merged into them afterwards, so a caller passes only the
// keys it wants different. The empty arrays keep strokes, shadows and glows present in a look that
// uses none of them.
json::value look(const json::value& extra) {
    json::object o;
    o["fill"] = solid("#ffffff");
    o["opacity"] = 1;
    o["strokes"] = json::array{};
    o["shadows"] = json::array{};
    o["glows"] = json::array{};
    detail::merge_into(o, extra);
    return o;
}

json::value solid(std::string_view color) {
    json::object o;
    o["kind"] = "solid";
    o["color"] = color;
    return o;
}

json::value stroke(std::string_view color, double width) {
    json::object o;
    o["color"] = color;
    o["width"] = float_or_null(width);
    return o;
}

json::value shadow(std::string_view color, double x, double y, double blur, std::optional<double> opacity) {
    json::object o;
    o["color"] = color;
    o["x"] = float_or_null(x);
    o["y"] = float_or_null(y);
    o["blur"] = float_or_null(blur);
    // Without an opacity the key is left out altogether, not stored as null or as 1.
    if (opacity) o["opacity"] = float_or_null(*opacity);
    return o;
}

json::value bg_box(std::string_view color, double radius, double pad_x, double pad_y) {
    json::object o;
    o["paint"] = solid(color);
    o["opacity"] = 1;
    o["radius"] = float_or_null(radius);
    o["padX"] = float_or_null(pad_x);
    o["padY"] = float_or_null(pad_y);
    o["mode"] = "box";
    return o;
}

// The numbers are written out here because shadow, stroke and bg_box take doubles: going through
// them would turn integers such as the blur 12 or padX 28 into floating-point values.
json::value part_on(std::string_view part) {
    if (part == "glows") {
        return json::array{json::object{{"color", "#7dd3fc"}, {"blur", 24}, {"opacity", 0.7}, {"strength", 1}}};
    }
    if (part == "shine") {
        return json::object{
            {"color", "#ffffff"}, {"width", 0.18}, {"angle", 20}, {"opacity", 0.55}, {"position", 0.35}};
    }
    if (part == "background") {
        return json::object{
            {"paint", solid("#000000")}, {"opacity", 0.8}, {"radius", 18}, {"padX", 28}, {"padY", 14}, {"mode", "box"}};
    }
    if (part == "strokes") return json::array{json::object{{"color", "#000000"}, {"width", 6}}};
    if (part == "shadows") {
        return json::array{json::object{{"color", "#000000"}, {"opacity", 0.6}, {"blur", 12}, {"x", 0}, {"y", 6}}};
    }
    if (part == "extrude") {
        return json::object{{"depth", 14}, {"angle", 55}, {"color", "#7c2d12"}, {"endColor", "#2a0e05"}};
    }
    if (part == "texture") {
        return json::object{{"id", "grain"}, {"opacity", 0.5}, {"blend", "overlay"}, {"scale", 1}};
    }
    // An unknown name gives JSON null, which cannot be mistaken for a part, since those are
    // objects or arrays.
    return nullptr;
}

namespace motion_slot = kavro_core::motion_slot;
namespace registry = kavro_core::library::registry;

// Builds a new slot from the parts motion_of finds in the entry. Parts that are found get copied,
// so the entry stays unchanged; a null pointer marks a part that is absent and needs a fallback.
json::value phase_slot_for(const json::value& entry) {
    const registry::MotionParts m = registry::motion_of(entry);
    json::value stagger;
    // A stagger from the entry is taken whole, with no gaps filled in. Otherwise the order is
    // forward and the amount 0.5, or 0.0 if the motion moves the whole target.
    if (m.stagger != nullptr)
        stagger = *m.stagger;
    else
        stagger = json::object{{motion_slot::ORDER, "forward"},
                               {motion_slot::AMOUNT, m.moves == registry::WHOLE_TARGET ? 0.0 : 0.5}};
    // boost::json objects keep keys in the order they were added, so reordering these assignments
    // reorders the keys when the slot is written out.
    json::object o;
    // An absent id is stored as null, so the key exists either way.
    o[motion_slot::ID] = m.id_as_stored != nullptr ? *m.id_as_stored : json::value(nullptr);
    o[motion_slot::DURATION] = m.duration != nullptr ? *m.duration : json::value(registry::PLAYED_DURATION);
    o[motion_slot::TARGET] = m.moves;
    o[motion_slot::STAGGER] = std::move(stagger);
    o[motion_slot::INTENSITY] = 1;
    o[motion_slot::CURSOR] = m.cursor;
    o[motion_slot::CURSOR_BLINK] = true;
    return o;
}

// Unlike a phase slot, a loop slot has a speed in place of a duration, and its order sits directly
// in the slot, not inside a stagger object.
json::value loop_slot_for(const json::value& entry) {
    const registry::MotionParts m = registry::motion_of(entry);
    json::object o;
    o[motion_slot::ID] = m.id_as_stored != nullptr ? *m.id_as_stored : json::value(nullptr);
    o[motion_slot::SPEED] = 1;
    o[motion_slot::INTENSITY] = 1;
    o[motion_slot::TARGET] = m.moves;
    o[motion_slot::ORDER] = m.order.value_or("forward");
    return o;
}

}  // namespace kavro_text::build
