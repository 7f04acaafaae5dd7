/*
 * Carries an item's adjust settings between JSON and kavro_core, and turns them into slider
 * numbers. Brilliance has no slot of its own, so adjust_values spreads it over four other sliders;
 * with_enhance can then add its own amounts, and params scales the result to floats.
 */
#include "kavro_render/colour/adjust.h"

#include "detail/num.h"

namespace kavro_render::colour::adjust {

namespace {

using detail::clamp;

// Read by position with the result of index(key), so the order must match the one index uses, or
// sliders get the wrong names.
constexpr std::array<std::string_view, 20> LABELS = {
    "HDR look", "Backlight", "Colour boost", "Dehaze", "Soften", "Detail",  "Temp",    "Tint", "Saturation", "Exposure",
    "Contrast", "Highlight", "Shadow",       "Whites", "Blacks", "Sharpen", "Clarity", "Fade", "Vignette",   "Grain",
};

}  // namespace

std::optional<json::Object> adjust_of(const json::Object& item) { return kavro_core::adjust::cleaned_adjust(item); }

// A null adjust writes a default Adjust.
void set_adjust(json::Object& item, const json::Object* adjust) {
    kavro_core::adjust::put_adjust(item,
                                   adjust ? kavro_core::adjust::read_adjust(*adjust) : kavro_core::adjust::Adjust{});
}

Values adjust_values(const json::Value* adjust) {
    if (!adjust || !adjust->is_object()) return Values{};
    return adjust_values(kavro_core::adjust::read_adjust(adjust->get_object()));
}

Values adjust_values(const kavro_core::adjust::Adjust& adjust) {
    Values v = adjust.values;
    // Brilliance 50 adds 35 to shadow, 10 to blacks and 7.5 to saturation, and takes 22.5 off
    // highlight. A shadow already at 30 stops at 50.
    if (adjust.brilliance != 0) {
        const double x = adjust.brilliance;
        auto add = [&](std::string_view key, double amount) {
            double& slot = v[*index(key)];
            slot = clamp(slot + amount, -50, 50);
        };
        add("shadow", 0.7 * x);
        add("highlight", -0.45 * x);
        add("blacks", 0.2 * x);
        add("saturation", 0.15 * x);
    }
    return v;
}

Values with_enhance(Values values, double enhance) {
    double s = clamp(enhance / 100, 0, 1);
    // The negated test also returns the values untouched when s is NaN.
    if (!(s > 0)) return values;
    constexpr std::pair<std::string_view, double> AMOUNTS[] = {
        {"sharpen", 35}, {"detail", 25}, {"clarity", 12}, {"dehaze", 5}, {"colorBoost", 12}, {"contrast", 4},
    };
    for (auto [key, amount] : AMOUNTS) {
        auto [lo, hi] = range(key);
        double& slot = values[*index(key)];
        // Enhance 50 makes s 0.5, so sharpen gains 17.5 before its own range cuts it.
        slot = clamp(slot + s * amount, lo, hi);
    }
    return values;
}

Params params(const Values& values) {
    Params p{};
    // Divided by the upper bound, so a slider at its maximum gives 1.
    for (std::size_t i = 0; i < KEYS.size(); ++i) p[i] = static_cast<float>(values[i] / range(KEYS[i]).second);
    return p;
}

std::string_view adjust_label(std::string_view key) {
    if (auto i = index(key)) return LABELS[*i];
    if (key == "brilliance") return "Brilliance";
    return {};
}

}  // namespace kavro_render::colour::adjust
