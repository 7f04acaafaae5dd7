#include "kavro_render/colour/adjust.h"

#include "detail/num.h"

namespace kavro_render::colour::adjust {

namespace {

using detail::clamp;

constexpr std::array<std::string_view, 20> LABELS = {
    "HDR look", "Backlight", "Colour boost", "Dehaze", "Soften", "Detail",  "Temp",    "Tint", "Saturation", "Exposure",
    "Contrast", "Highlight", "Shadow",       "Whites", "Blacks", "Sharpen", "Clarity", "Fade", "Vignette",   "Grain",
};

json::Object clean(const json::Object& adjust) {
    json::Object out;
    auto put = [&](std::string_view key) {
        auto v = detail::finite(adjust, key);
        if (!v) return;
        auto [lo, hi] = range(key);
        double r = detail::round_up(clamp(*v, lo, hi), 1);
        if (r != 0) out[key] = static_cast<std::int64_t>(r);
    };
    for (std::string_view key : KEYS) put(key);
    put("brilliance");
    return out;
}

}  // namespace

std::optional<json::Object> adjust_of(const json::Object& item) {
    const json::Object* a = detail::object_at(item, "adjust");
    if (!a) return std::nullopt;
    json::Object out = clean(*a);
    if (out.empty()) return std::nullopt;
    return out;
}

void set_adjust(json::Object& item, const json::Object* adjust) {
    json::Object cleaned = adjust ? clean(*adjust) : json::Object{};
    if (cleaned.empty()) {
        json::remove(item, "adjust");
    } else {
        json::set(item, "adjust", std::move(cleaned));
    }
}

Values adjust_values(const json::Value* adjust) {
    Values v{};
    if (!adjust || !adjust->is_object()) return v;
    const json::Object& o = adjust->get_object();
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (auto n = detail::finite(o, KEYS[i])) {
            auto [lo, hi] = range(KEYS[i]);
            v[i] = clamp(*n, lo, hi);
        }
    }
    auto b = detail::finite(o, "brilliance");
    if (b && *b != 0) {
        double x = clamp(*b, -50, 50);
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
    if (!(s > 0)) return values;
    constexpr std::pair<std::string_view, double> AMOUNTS[] = {
        {"sharpen", 35}, {"detail", 25}, {"clarity", 12}, {"dehaze", 5}, {"colorBoost", 12}, {"contrast", 4},
    };
    for (auto [key, amount] : AMOUNTS) {
        auto [lo, hi] = range(key);
        double& slot = values[*index(key)];
        slot = clamp(slot + s * amount, lo, hi);
    }
    return values;
}

Params params(const Values& values) {
    Params p{};
    for (std::size_t i = 0; i < KEYS.size(); ++i) p[i] = static_cast<float>(values[i] / range(KEYS[i]).second);
    return p;
}

std::string_view adjust_label(std::string_view key) {
    if (auto i = index(key)) return LABELS[*i];
    if (key == "brilliance") return "Brilliance";
    return {};
}

std::optional<std::size_t> index(std::string_view key) {
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (KEYS[i] == key) return i;
    }
    return std::nullopt;
}

std::pair<double, double> range(std::string_view key) {
    constexpr std::string_view ONE_SIDED[] = {"hdr",    "backlight", "colorBoost", "dehaze", "soften",
                                              "detail", "sharpen",   "clarity",    "fade",   "grain"};
    for (std::string_view k : ONE_SIDED) {
        if (k == key) return {0, 100};
    }
    return {-50, 50};
}

}  // namespace kavro_render::colour::adjust
