/*
 * Puts a preset's speed curve on one video cut and adds an effect clip around the moment where
 * that curve slows hardest. The moment comes from ramp_hit and moves to a nearby beat if
 * nearest_beat finds one. Both new lists are returned as a pair or not at all, so the curve never
 * lands without its effect.
 */
#include "kavro_core/edits/velocity.h"

#include "kavro_core/edits/effects.h"

#include <algorithm>
#include <cmath>

namespace kavro_core::edits::velocity {

namespace {

struct Preset {
    std::string_view name;
    std::string_view curve;
    std::string_view effect;
    double intensity;
};

constexpr Preset PRESETS[] = {
    {"blur", "bullet", "blur", 70}, {"flash", "hero", "flash", 80}, {"shake", "montage", "shake", 70}};

double round_6(double x) { return std::floor(x * 1'000'000 + 0.5) / 1'000'000; }

}  // namespace

double ramp_hit(const std::vector<speed::CurvePoint>& points) {
    if (points.empty()) return 0;
    double hit = points.front().position;
    double best = 0;
    for (std::size_t k = 1; k < points.size(); ++k) {
        const double drop = points[k - 1].speed - points[k].speed;
        // The small margin keeps the earliest of equal drops. Speeds 1, 5, 0.5, 1 at positions 0,
        // 0.4, 0.6, 1 drop most by 4.5, giving 0.5; a curve that never slows gives its first
        // position.
        if (drop > best + 1e-9) {
            hit = (points[k - 1].position + points[k].position) * 0.5;
            best = drop;
        }
    }
    return hit;
}

std::optional<double> nearest_beat(const std::vector<double>& beats, double target, double lowest, double highest) {
    std::optional<double> found;
    for (double beat : beats) {
        if (!(beat >= lowest && beat <= highest && std::abs(beat - target) <= 0.5)) continue;
        // Strictly nearer, so on a tie the beat listed first stays.
        if (!found || std::abs(beat - target) < std::abs(*found - target)) found = beat;
    }
    return found;
}

std::optional<std::pair<lists::List<model::Item>, lists::List<kavro_core::effects::EffectClip>>> apply_velocity(
    const lists::List<model::Item>& cuts, const lists::List<kavro_core::effects::EffectClip>& effects,
    const std::vector<double>& beats, std::size_t index, std::string_view preset, clip_speed::Timing timing,
    std::string effect_id, double latest_end) {
    const auto p =
        std::find_if(std::begin(PRESETS), std::end(PRESETS), [&](const Preset& x) { return x.name == preset; });
    if (p == std::end(PRESETS)) return std::nullopt;
    // The gap and the empty visual are ruled out before `kind` is read through the visual.
    if (index >= cuts.size() || model::is_gap(cuts[index]) || !cuts[index].shot().visual ||
        cuts[index].shot().visual->kind != "video") {
        return std::nullopt;
    }
    lists::List<model::Item> items = clip_speed::set_curve(cuts, index, p->curve, timing);
    const model::Item& cut = items[index];
    const auto curve = speed::curve_of(model::shown(cut));
    if (!curve) return std::nullopt;
    const double s = cut.start;
    const double e = cut.end;
    // Curve positions are fractions of the cut, scaled here to its start and end.
    double hit = s + ramp_hit(curve->points) * (e - s);
    if (auto beat = nearest_beat(beats, hit, s, e)) hit = *beat;
    // Runs from 0.15 before the hit to 0.35 after it, kept inside the cut: a hit at 4 in a cut
    // from 2 to 6 gives 3.85 to 4.35.
    const double start = round_6(std::max(s, hit - 0.15));
    const double end = round_6(std::min(e, hit + 0.35));
    const double limit = std::max(latest_end, items.empty() ? 0.0 : items.back().end);

    // Copied because `effect_id` is moved away in the next call, while the edit below still needs
    // it to find the clip.
    const std::string id = effect_id;
    auto added = edits::effects::add_effect(effects, p->effect, std::move(effect_id), std::nullopt, start, limit);
    if (!added || end - start < 0.1) return std::nullopt;
    added->edit_if([&](const kavro_core::effects::EffectClip& clip) { return clip.id == id; },
                   [&](kavro_core::effects::EffectClip& clip) {
                       clip.start = start;
                       clip.end = end;
                       clip.intensity = p->intensity;
                   });
    return std::pair{std::move(items), std::move(*added)};
}

}  // namespace kavro_core::edits::velocity
