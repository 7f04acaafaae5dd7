/*
 * Converts stabilization settings between item JSON and a struct holding a strength and a motion
 * path. Reading takes the record as a whole or not at all, so later code never meets a half-filled
 * path. Writing uses the same keys and nesting below the item's own key.
 */
#include "kavro_core/stabilize.h"

#include "kavro_core/look_num.h"

#include <cmath>

namespace kavro_core::stabilize {

// A strength outside 0 to 100 is clamped, but a missing one, or a path with a bad rate, start,
// size or list, rejects everything.
std::optional<Stabilize> stabilize_of(const json::Object& item) {
    const json::Object* o = look_num::object_at(item, STABILIZE);
    if (o == nullptr) return std::nullopt;
    const auto strength = look_num::finite(*o, "strength");
    const json::Object* p = look_num::object_at(*o, "path");
    if (!strength || p == nullptr) return std::nullopt;
    const auto fps = look_num::finite(*p, "fps");
    const auto t0 = look_num::finite(*p, "t0");
    const auto w = look_num::finite(*p, "w");
    const auto h = look_num::finite(*p, "h");
    const auto size_ok = [](const std::optional<double>& v) { return v && *v >= 8 && *v <= 1024; };
    if (!fps || *fps <= 0 || *fps > 240 || !t0 || *t0 < 0 || !size_ok(w) || !size_ok(h)) return std::nullopt;
    const json::Value* m = p->if_contains("m");
    if (m == nullptr || !m->is_array()) return std::nullopt;
    const json::Array& list = m->get_array();
    // The path numbers come in groups of four: 12 values make three groups, 10 are refused, and an
    // empty list is accepted.
    if (list.size() > MOST_PATH_NUMBERS || list.size() % 4 != 0) return std::nullopt;
    Stabilize s;
    s.strength = look_num::round_up(look_num::clamp(*strength, 0, 100), 1);
    s.path.fps = *fps;
    s.path.t0 = *t0;
    s.path.w = *w;
    s.path.h = *h;
    s.path.m.reserve(list.size());
    for (const json::Value& v : list) {
        const auto n = look_num::finite(v);
        // Skipping a bad value would shift all later groups of four, so it rejects the record.
        if (!n) return std::nullopt;
        s.path.m.push_back(*n);
    }
    return s;
}

json::Object stabilize_json(const Stabilize& settings) {
    const auto& path = settings.path;
    json::Object p;
    p["fps"] = look_num::number(path.fps);
    p["t0"] = look_num::number(path.t0);
    p["w"] = look_num::number(path.w);
    p["h"] = look_num::number(path.h);
    json::Array m;
    m.reserve(path.m.size());
    for (const double v : path.m) m.push_back(look_num::number(v));
    p["m"] = std::move(m);
    json::Object o;
    o["strength"] = look_num::number(settings.strength);
    o["path"] = std::move(p);
    return o;
}

}  // namespace kavro_core::stabilize
