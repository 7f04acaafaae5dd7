/*
 * Reads the chroma and luma keys held in an item's JSON object into typed values and turns them
 * back into JSON. Reading is all or nothing: one required field that fails its check makes the
 * whole key come back empty, so callers get no half-filled key. The setters go the other way and
 * drop the member when they are given no key.
 */
#include "kavro_core/keying.h"

#include "kavro_core/look_num.h"

#include <cctype>

namespace kavro_core::keying {

namespace {

// Out-of-range numbers are pulled in, not refused: 130 is clamped to 100 and -5 to 0 before
// rounding. Only a number that look_num::finite does not yield gives nothing.
std::optional<double> whole_0_100(const json::Object& o, std::string_view key) {
    auto v = look_num::finite(o, key);
    if (!v) return std::nullopt;
    return look_num::round_up(look_num::clamp(*v, 0, 100), 1);
}

}  // namespace

bool is_hex(std::string_view text) {
    // The length test comes first, so text[0] and the loop's indexes exist. "#12ab34" passes,
    // while "#fff" fails with its four characters.
    if (text.size() != 7 || text[0] != '#') return false;
    for (std::size_t i = 1; i < 7; ++i) {
        if (look_num::hex_digit(text[i]) < 0) return false;
    }
    return true;
}

std::optional<ChromaKey> chroma_of(const json::Object& item) {
    const json::Object* o = look_num::object_at(item, CHROMA);
    if (!o) return std::nullopt;
    auto color = json::str_of(*o, "color");
    if (!color || !is_hex(*color)) return std::nullopt;
    auto intensity = whole_0_100(*o, "intensity"), shadow = whole_0_100(*o, "shadow"),
         feather = whole_0_100(*o, "feather");
    if (!intensity || !shadow || !feather) return std::nullopt;
    ChromaKey k;
    k.color = std::string(*color);
    // Upper case gives one spelling per colour, so "#12ab34" and "#12AB34" become equal strings.
    // The cast to unsigned char keeps the argument in the range toupper is defined for.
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
    o["intensity"] = look_num::number(key.intensity);
    o["shadow"] = look_num::number(key.shadow);
    o["feather"] = look_num::number(key.feather);
    if (key.off) o["off"] = true;
    return o;
}

void set_chroma(json::Object& item, const std::optional<ChromaKey>& key) {
    if (key) {
        json::set(item, CHROMA, chroma_json(*key));
    } else {
        json::remove(item, CHROMA);
    }
}

std::optional<LumaKey> luma_of(const json::Object& item) {
    const json::Object* o = look_num::object_at(item, LUMA);
    if (!o) return std::nullopt;
    auto mode = json::str_of(*o, "mode");
    // With just these two spellings let through, the mode fits in one bool, which luma_json can
    // turn back into the same word.
    if (!mode || (*mode != "light" && *mode != "dark")) return std::nullopt;
    auto level = whole_0_100(*o, "level"), soft = whole_0_100(*o, "soft");
    if (!level || !soft) return std::nullopt;
    return LumaKey{*level, *soft, *mode == "light", json::flag_of(*o, "off")};
}

json::Object luma_json(const LumaKey& key) {
    json::Object o;
    o["mode"] = key.light ? "light" : "dark";
    o["level"] = look_num::number(key.level);
    o["soft"] = look_num::number(key.soft);
    if (key.off) o["off"] = true;
    return o;
}

void set_luma(json::Object& item, const std::optional<LumaKey>& key) {
    if (key) {
        json::set(item, LUMA, luma_json(*key));
    } else {
        json::remove(item, LUMA);
    }
}

}  // namespace kavro_core::keying
