#include "detail/num.h"
#include "kavro_render/colour/chroma.h"
#include "kavro_render/colour/luma.h"

#include <cctype>
#include <cmath>

namespace kavro_render::colour {

namespace json = kavro_core::json;

namespace {

std::optional<double> whole_0_100(const json::Object& o, std::string_view key) {
    auto v = detail::finite(o, key);
    if (!v) return std::nullopt;
    return detail::round_up(detail::clamp(*v, 0, 100), 1);
}

}  // namespace

namespace chroma {

bool is_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (std::size_t i = 1; i < 7; ++i) {
        if (detail::hex_digit(text[i]) < 0) return false;
    }
    return true;
}

std::optional<ChromaKey> chroma_of(const json::Object& item) {
    const json::Object* o = detail::object_at(item, "chroma");
    if (!o) return std::nullopt;
    auto color = json::str_of(*o, "color");
    if (!color || !is_hex(*color)) return std::nullopt;
    auto intensity = whole_0_100(*o, "intensity"), shadow = whole_0_100(*o, "shadow"),
         feather = whole_0_100(*o, "feather");
    if (!intensity || !shadow || !feather) return std::nullopt;
    ChromaKey k;
    k.color = std::string(*color);
    for (char& c : k.color) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    k.intensity = *intensity;
    k.shadow = *shadow;
    k.feather = *feather;
    k.off = json::flag_of(*o, "off");
    return k;
}

json::Object chroma_json(const ChromaKey& key) {
    json::Object o;
    o["color"] = key.color;
    o["intensity"] = detail::number(key.intensity);
    o["shadow"] = detail::number(key.shadow);
    o["feather"] = detail::number(key.feather);
    if (key.off) o["off"] = true;
    return o;
}

void set_chroma(json::Object& item, const std::optional<ChromaKey>& key) {
    if (key) {
        json::set(item, "chroma", chroma_json(*key));
    } else {
        json::remove(item, "chroma");
    }
}

std::optional<KeyParams> key_params(const ChromaKey& key) {
    if (key.off || !(key.intensity > 0) || !is_hex(key.color)) return std::nullopt;
    std::uint32_t rgb = 0;
    for (std::size_t i = 1; i < 7; ++i) rgb = rgb * 16 + static_cast<std::uint32_t>(detail::hex_digit(key.color[i]));
    const double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
    KeyParams p;
    p.cb = -0.168736 * r - 0.331264 * g + 0.5 * b;
    p.cr = 0.5 * r - 0.418688 * g - 0.081312 * b;
    p.norm = 1 / std::max(std::sqrt(p.cb * p.cb + p.cr * p.cr), 0.05);
    p.i = key.intensity / 100;
    p.f = 0.02 + key.feather * 0.48 / 100;
    p.p = 0.02 + key.shadow * 0.78 / 100;
    return p;
}

}  // namespace chroma

namespace luma {

std::optional<LumaKey> luma_of(const json::Object& item) {
    const json::Object* o = detail::object_at(item, "luma");
    if (!o) return std::nullopt;
    auto mode = json::str_of(*o, "mode");
    if (!mode || (*mode != "light" && *mode != "dark")) return std::nullopt;
    auto level = whole_0_100(*o, "level"), soft = whole_0_100(*o, "soft");
    if (!level || !soft) return std::nullopt;
    return LumaKey{*level, *soft, *mode == "light", json::flag_of(*o, "off")};
}

json::Object luma_json(const LumaKey& key) {
    json::Object o;
    o["mode"] = key.light ? "light" : "dark";
    o["level"] = detail::number(key.level);
    o["soft"] = detail::number(key.soft);
    if (key.off) o["off"] = true;
    return o;
}

void set_luma(json::Object& item, const std::optional<LumaKey>& key) {
    if (key) {
        json::set(item, "luma", luma_json(*key));
    } else {
        json::remove(item, "luma");
    }
}

std::optional<LumaParams> luma_params(const LumaKey& key) {
    if (key.off || !(key.level > 0)) return std::nullopt;
    const double v = key.level * 0.6 / 100;
    const double soft = key.soft * 0.4 / 100 + 0.01;
    return key.light ? LumaParams{1 - v, -soft} : LumaParams{v, soft};
}

}  // namespace luma

}  // namespace kavro_render::colour
