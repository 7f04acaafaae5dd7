// Arbitrary bytes as a pointer document and as a look's zoom list: reading never fails loudly, every per-time
// answer stays within its range, and planned zooms keep their promises.
#include "kavro_core/json.h"
#include "kavro_core/recording/keys.h"
#include "kavro_core/recording/track.h"
#include "kavro_core/recording/zoom.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace kavro_core::recording;

void check_track(const track::PointerTrack& t) {
    if (t.samples.size() != t.follow_path.size() || t.click_times.size() != t.click_points.size()) std::abort();
    for (std::size_t i = 1; i < t.samples.size(); ++i)
        if (!(t.samples[i].time >= t.samples[i - 1].time)) std::abort();
    const double end = t.samples.empty() ? 1 : std::min(t.samples.back().time + 2, 1e6);
    for (double time : {-1.0, 0.0, end / 3, end / 2, end}) {
        const double a = t.idle_alpha(time);
        const double b = t.bounce(time);
        if (!(a >= 0 && a <= 1) || !(b >= 0.75 && b <= 1.17)) std::abort();
        if (const auto p = t.pinned_at(0.6, time); p && !(std::isfinite(p->x) && std::isfinite(p->y))) std::abort();
        if (const auto v = t.follow_in_view(0, time, end, 2.5); v && !(v->x >= 0.2 && v->x <= 0.8)) std::abort();
        for (int mode : {1, 2})
            if (const auto k = track::keys_shown(t.keys, t.os, mode, time);
                k && !(k->alpha >= 0 && k->alpha <= 1 && k->pop >= 0 && k->pop <= 1 && !k->text.empty()))
                std::abort();
        (void)t.shape_at(time);
        (void)t.cursor_at(time);
    }
    for (const auto& z : zoom::plan_zooms(t, {}, end)) {
        if (!(z.end - z.start >= 1.8 - 1e-3) || !(z.x >= 0 && z.x <= 1 && z.y >= 0 && z.y <= 1)) std::abort();
        if (z.scale != 1.25 && z.scale != 1.5 && z.scale != 1.8) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto v = kavro_core::json::parse(text);
    if (!v) return 0;
    if (const auto t = track::PointerTrack::from_json(*v)) check_track(*t);
    const auto zooms = zoom::zooms_of(*v);
    for (const auto& z : zooms) {
        if (!(z.end - z.start >= 0.05) || z.scale < 1.1 || z.scale > 5) std::abort();
        (void)zoom::zoom_json(z);
    }
    for (double time : {0.0, 1.0, 5.5, 30.0}) {
        const auto s = zoom::state_at(zooms, nullptr, time);
        if (!(s.amount >= 0 && s.amount <= 1) || !std::isfinite(s.scale)) std::abort();
    }
    return 0;
}
